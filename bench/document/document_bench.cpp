// The document engine's own work: scanning and indexing a file in memory, formatting
// rows in each mode, and opening a small and a huge file. The files are made
// by run.sh and named by the environment:
//   KV_BENCH_64M  64 MiB of at most 65536 lines
//   KV_BENCH_1M   1 MiB of text
//   KV_BENCH_1G   1 GiB, sparse after its first MiB
//   KV_BENCH_65K  65000 lines; KV_BENCH_50M  50 million lines (of seq)
//   KV_BENCH_LOG70  64 MiB of log lines of about 70 bytes
#include "document/document.h"
#include "document/doc_internal.h"

#include "document/hex_row.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

std::string FileFromEnv(const char* pszVar) {
    const char* psz = std::getenv(pszVar);
    return psz ? psz : "";
}

std::vector<BYTE> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

long ResidentKiB() {
    long cPages = 0;
    long cResident = 0;
    if (FILE* pf = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(pf, "%ld %ld", &cPages, &cResident) != 2)
            cResident = 0;
        std::fclose(pf);
    }
    return cResident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void WaitComplete() {
    for (;;) {
        ULONGLONG ullRows;
        ULONG ulWidth;
        BOOL fComplete = FALSE;
        QueryDocExtent(&ullRows, &ulWidth, &fComplete);
        if (fComplete)
            return;
        DosSleep(1);
    }
}

bool OpenComplete(const std::string& path) {
    SetReadPace(0, FALSE);
    ULONGLONG ullReady = 0;
    if (OpenDocument(path.c_str(), 51, &ullReady) != 0)
        return false;
    WaitComplete();
    return true;
}

// The bytes of the file the environment variable names, read once; null
// (and the benchmark skipped) when there are none.
const std::vector<BYTE>* Bytes(benchmark::State& state, const char* pszVar) {
    static std::vector<std::pair<std::string, std::vector<BYTE>>> v;
    for (auto& [strVar, data] : v)
        if (strVar == pszVar)
            return &data;
    v.emplace_back(pszVar, ReadWhole(FileFromEnv(pszVar)));
    if (v.back().second.empty()) {
        state.SkipWithError((std::string(pszVar) + " not set or empty").c_str());
        return nullptr;
    }
    return &v.back().second;
}

// The scan and the index over the bytes in memory, in the reader's blocks:
// each block scanned into the index's codes, then appended, as the reader
// does.
void IndexBytes(benchmark::State& state, const char* pszVar) {
    const std::vector<BYTE>* pData = Bytes(state, pszVar);
    if (!pData || pData->empty())
        return;
    const std::vector<BYTE>& data = *pData;
    const ULONG cb = static_cast<ULONG>(data.size());
    LineIndex li;
    std::vector<BYTE> vbCodes(READ_BLOCK + 64);
    StretchLines sl;
    sl.pbCodes = vbCodes.data();
    for (auto _ : state) {
        state.PauseTiming();
        AllocLineIndex(&li, cb);
        state.ResumeTiming();
        ULONG fPending = PENDING_NONE;
        ULONG cchWidest = 0;
        for (ULONG ul = 0; ul < cb; ul += READ_BLOCK) {
            sl.ullOrigin = ul > 0 ? ul - 1 : 0;
            sl.Reset();
            ScanStretchLines(data.data() + ul, std::min<ULONG>(READ_BLOCK, cb - ul), ul, &fPending,
                             &sl);
            sl.Close();
            AppendStretchLines(&li, &sl, sl.ullOrigin, &cchWidest);
        }
        PublishLines(&li);
        benchmark::DoNotOptimize(li.cWritten);
    }
    state.counters["lines"] = static_cast<double>(li.cWritten);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cb);
    FreeLineIndex(&li);
}

// The same on a few threads, as the hurried reader's pieces: each thread
// scans pieces of READ_BLOCK into their codes, one thread appends them in
// the file's order as they come (in memory: no read).
void IndexBytesThreaded(benchmark::State& state, const char* pszVar) {
    const std::vector<BYTE>* pData = Bytes(state, pszVar);
    if (!pData || pData->empty())
        return;
    const std::vector<BYTE>& data = *pData;
    const ULONG cb = static_cast<ULONG>(data.size());
    const ULONG cThreads = static_cast<ULONG>(state.range(0));
    const ULONG cPieces = (cb + READ_BLOCK - 1) / READ_BLOCK;
    struct Piece {
        std::vector<BYTE> vbCodes = std::vector<BYTE>(READ_BLOCK + 64);
        StretchLines sl;
        std::atomic<bool> fDone{false};
    };
    std::vector<Piece> vPiece(cPieces);
    LineIndex li;
    // The threads live through the runs, as the reader's do: each run they
    // are woken by a new generation and take pieces until none is left.
    std::atomic<ULONG> ulGeneration{0};
    std::atomic<ULONG> iNext{cPieces};
    std::atomic<bool> fEnd{false};
    std::vector<std::thread> vt;
    for (ULONG t = 0; t < cThreads; ++t)
        vt.emplace_back([&] {
            for (ULONG ulSeen = 0;;) {
                ulGeneration.wait(ulSeen);
                ulSeen = ulGeneration.load();
                if (fEnd.load())
                    return;
                for (ULONG i; (i = iNext.fetch_add(1)) < cPieces;) {
                    Piece& p = vPiece[i];
                    ULONG fPending = PENDING_NONE;
                    p.sl.ullOrigin = 0;
                    p.sl.Reset();
                    ScanStretchLines(data.data() + i * READ_BLOCK,
                                     std::min<ULONG>(READ_BLOCK, cb - i * READ_BLOCK), 0, &fPending,
                                     &p.sl);
                    p.sl.Close();
                    p.fDone.store(true, std::memory_order_release);
                }
            }
        });
    for (auto _ : state) {
        state.PauseTiming();
        AllocLineIndex(&li, cb);
        for (Piece& p : vPiece) {
            p.sl.pbCodes = p.vbCodes.data();
            p.fDone.store(false);
        }
        state.ResumeTiming();
        iNext.store(0);
        ulGeneration.fetch_add(1);
        ulGeneration.notify_all();
        // Every line here ends in LF: no piece leaves a start to the next.
        ULONG cchWidest = 0;
        for (ULONG i = 0; i < cPieces; ++i) {
            while (!vPiece[i].fDone.load(std::memory_order_acquire))
                std::this_thread::yield();
            AppendStretchLines(&li, &vPiece[i].sl, static_cast<ULONGLONG>(i) * READ_BLOCK,
                               &cchWidest);
        }
        PublishLines(&li);
        benchmark::DoNotOptimize(li.cWritten);
    }
    fEnd.store(true);
    ulGeneration.fetch_add(1);
    ulGeneration.notify_all();
    for (std::thread& t : vt)
        t.join();
    state.counters["lines"] = static_cast<double>(li.cWritten);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cb);
    FreeLineIndex(&li);
}

void BM_IndexLines(benchmark::State& state) {
    IndexBytes(state, "KV_BENCH_64M");
}
BENCHMARK(BM_IndexLines)->Unit(benchmark::kMillisecond);

// The scan alone on log lines of about 70 bytes (KV_BENCH_LOG70), its
// starts kept in a small ring as the reader's hand-over would take them;
// the whole index on the same bytes; and the peer in memory, a memchr loop
// counting the same LFs.
struct StartRing {
    ULONGLONG aull[4096];
    ULONGLONG c = 0;
};
BOOL KeepStarts(const ULONGLONG* pull, ULONG c, PVOID pv) {
    auto* pr = static_cast<StartRing*>(pv);
    for (ULONG i = 0; i < c; ++i)
        pr->aull[pr->c++ & 4095] = pull[i];
    return TRUE;
}

void BM_ScanLog70(benchmark::State& state) {
    const std::vector<BYTE>* pData = Bytes(state, "KV_BENCH_LOG70");
    if (!pData || pData->empty())
        return;
    const std::vector<BYTE>& data = *pData;
    const ULONG cb = static_cast<ULONG>(data.size());
    static StartRing ring;
    for (auto _ : state) {
        ring.c = 1;
        ULONG fPending = PENDING_NONE;
        for (ULONG ul = 0; ul < cb; ul += READ_BLOCK)
            ScanLineStarts(data.data() + ul, std::min<ULONG>(READ_BLOCK, cb - ul), ul, &fPending,
                           KeepStarts, &ring);
        benchmark::DoNotOptimize(ring.aull);
    }
    state.counters["lines"] = static_cast<double>(ring.c);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cb);
}
BENCHMARK(BM_ScanLog70)->Unit(benchmark::kMillisecond);

void BM_IndexLog70(benchmark::State& state) {
    IndexBytes(state, "KV_BENCH_LOG70");
}
BENCHMARK(BM_IndexLog70)->Unit(benchmark::kMillisecond);

// state.range(0): the threads, as many as the reader's piece workers.
void BM_IndexLog70Threads(benchmark::State& state) {
    IndexBytesThreaded(state, "KV_BENCH_LOG70");
}
BENCHMARK(BM_IndexLog70Threads)->Arg(PIECE_WORKERS)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemchrLog70(benchmark::State& state) {
    const std::vector<BYTE>* pData = Bytes(state, "KV_BENCH_LOG70");
    if (!pData || pData->empty())
        return;
    const std::vector<BYTE>& data = *pData;
    ULONGLONG c = 0;
    for (auto _ : state) {
        c = 0;
        const BYTE* pb = data.data();
        const BYTE* pbEnd = pb + data.size();
        while (const void* pv = std::memchr(pb, '\n', static_cast<std::size_t>(pbEnd - pb))) {
            ++c;
            pb = static_cast<const BYTE*>(pv) + 1;
        }
        benchmark::DoNotOptimize(c);
    }
    state.counters["lines"] = static_cast<double>(c);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_MemchrLog70)->Unit(benchmark::kMillisecond);

// Every row of the 1 MiB file in one mode.
void BM_FetchRow(benchmark::State& state) {
    const ViewMode lMode = static_cast<ViewMode>(state.range(0));
    if (!OpenComplete(FileFromEnv("KV_BENCH_1M"))) {
        state.SkipWithError("KV_BENCH_1M cannot be opened");
        return;
    }
    SetViewMode(lMode);
    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    QueryDocExtent(&ullRows, &ulWidth, &fComplete);
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    const ULONG cRows = static_cast<ULONG>(ullRows);
    char achRow[ROW_BUFFER];
    for (auto _ : state) {
        for (ULONG ul = 0; ul < cRows; ++ul) {
            ULONG cb = 0;
            FetchRow(ul, achRow, ROW_BUFFER, &cb);
            benchmark::DoNotOptimize(achRow);
            benchmark::DoNotOptimize(cb);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cRows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cbRead);
    state.counters["rows"] = cRows;
    StopReader();
    FreeDocument();
    SetViewMode(VIEW_TEXT);
}
BENCHMARK(BM_FetchRow)
    ->Arg(VIEW_TEXT)
    ->Arg(VIEW_LINENUM)
    ->Arg(VIEW_HEX)
    ->Unit(benchmark::kMicrosecond);

// OpenDocument with the window's budget and the default pace; the time of
// the open alone, and the resident memory it adds.
void BM_OpenDocument(benchmark::State& state, const char* pszVar) {
    const std::string path = FileFromEnv(pszVar);
    SetReadPace(READ_PACE, TRUE);
    long lRssAdded = 0;
    for (auto _ : state) {
        const long lBefore = ResidentKiB();
        const auto t0 = std::chrono::steady_clock::now();
        ULONGLONG ullReady = 0;
        const USHORT usResult = OpenDocument(path.c_str(), 51, &ullReady);
        const auto t1 = std::chrono::steady_clock::now();
        lRssAdded = ResidentKiB() - lBefore;
        if (usResult != 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        StopReader();
        FreeDocument();
    }
    state.counters["rss_kib"] = static_cast<double>(lRssAdded);
}
// What End waits for on a large file: the reader at its normal pace, hurried
// by the window's wait, loading the rest of 64 MiB after the open.
void BM_HurriedLoad(benchmark::State& state) {
    const std::string path = FileFromEnv("KV_BENCH_64M");
    for (auto _ : state) {
        SetReadPace(READ_PACE, TRUE);
        ULONGLONG ullReady = 0;
        if (OpenDocument(path.c_str(), 51, &ullReady) != 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        HurryReader(TRUE);
        WaitComplete();
        HurryReader(FALSE);
        state.PauseTiming();
        StopReader();
        FreeDocument();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HurriedLoad)->Unit(benchmark::kMillisecond);

// Open, then End (the window waiting for the whole file with the reader
// hurried), on a file of 65000 lines and on one of 50 million: the open
// must not grow with the file, End grows only by the indexing itself. The
// index's memory per line is counted once the file is complete.
void BM_OpenAndEnd(benchmark::State& state, const char* pszVar) {
    const std::string path = FileFromEnv(pszVar);
    double dOpen = 0;
    double dEnd = 0;
    double dBytesPerLine = 0;
    double cLines = 0;
    for (auto _ : state) {
        SetReadPace(READ_PACE, TRUE);
        const auto t0 = std::chrono::steady_clock::now();
        ULONGLONG ullReady = 0;
        if (OpenDocument(path.c_str(), 51, &ullReady) != 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        HurryReader(TRUE);
        WaitComplete();
        HurryReader(FALSE);
        const auto t2 = std::chrono::steady_clock::now();
        dOpen = std::chrono::duration<double, std::milli>(t1 - t0).count();
        dEnd = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        const double cbIndex = static_cast<double>(LineIndexBytes(&doc.index));
        cLines = doc.cLines;
        dBytesPerLine = cbIndex / doc.cLines;
        StopReader();
        FreeDocument();
    }
    state.counters["open_ms"] = dOpen;
    state.counters["end_ms"] = dEnd;
    state.counters["lines"] = cLines;
    state.counters["index_bytes_per_line"] = dBytesPerLine;
}
BENCHMARK_CAPTURE(BM_OpenAndEnd, 65K, "KV_BENCH_65K")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndEnd, 50M, "KV_BENCH_50M")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(BM_OpenDocument, 1M, "KV_BENCH_1M")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenDocument, 1G, "KV_BENCH_1G")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The hex row from its bytes in memory: the table-driven formatter beside a
// bare C one of the same 79 characters (nibbles through a digit string).
void BareHexRow(const BYTE* pb, ULONG cb, ULONGLONG ullOffset, char* pch) {
    static const char kDigits[] = "0123456789abcdef";
    std::memset(pch, ' ', HEX_ROW_WIDTH);
    for (int i = 0; i < 4; ++i) {
        pch[1 + i] = kDigits[(ullOffset >> (28 - 4 * i)) & 15];
        pch[6 + i] = kDigits[(ullOffset >> (12 - 4 * i)) & 15];
    }
    pch[5] = ':';
    for (ULONG i = 0; i < cb; ++i) {
        pch[12 + 3 * i] = kDigits[pb[i] >> 4];
        pch[13 + 3 * i] = kDigits[pb[i] & 15];
        pch[62 + i] = (pb[i] < 32 || pb[i] == 0x80) ? '.' : static_cast<char>(pb[i]);
    }
    if (cb >= 8)
        pch[35] = '-';
    pch[61] = '*';
    pch[78] = '*';
}

// state.range(0): 0 the table-driven formatter, 1 the bare one.
void BM_HexRowFormat(benchmark::State& state) {
    std::vector<BYTE> vb(1 << 20);
    uint32_t u = 1;
    for (BYTE& b : vb)
        b = static_cast<BYTE>((u = u * 1103515245u + 12345u) >> 24);
    char ach[HEX_ROW_WIDTH];
    const auto pfn = state.range(0) == 0 ? FormatHexRow : BareHexRow;
    for (auto _ : state) {
        for (ULONG ib = 0; ib < vb.size(); ib += 16) {
            pfn(vb.data() + ib, 16, ib, ach);
            benchmark::DoNotOptimize(ach);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(vb.size()) * state.iterations());
}
BENCHMARK(BM_HexRowFormat)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
