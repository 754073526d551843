// Framing records beside the line index's scan, over 1 GiB made here in
// memory and fed in blocks as a reader hands them on:
//   BM_LineScan     the line index's scan (ScanLineStarts) of ASCII lines ending in LF
//   BM_FrameLines   the framer's CR/LF rule on the same bytes
//   BM_FrameEbcdic  the same lines in EBCDIC, ending in NL (0x15)
//   BM_FrameVB      a variable blocked data set (BDWs, RDWs, blocks of 27998)
//   BM_Engine*      the whole engine indexing each of these as a file on
//                   disk (written once to $TMPDIR, read warm from the page
//                   cache): OpenDocument with the record format, the reader
//                   at full speed, until the load is complete
// Each records every start it finds in a small ring, as an index would.
// The block size (bytes) is the benchmark's argument.
#include "document/doc_internal.h"
#include "document/document.h"
#include "document/record_format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t FILE_BYTES = std::size_t(1) << 30;
constexpr std::size_t RING = 4096;  // starts kept: the index's writes without its memory

enum class Kind { None, Ascii, Ebcdic, Blocked };

std::vector<BYTE> g_vb;
Kind g_kind = Kind::None;

struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint64_t operator()() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// Lines of 20 to 120 letters and blanks; the same lengths for both codes.
void MakeText(bool fEbcdic) {
    static const char achAscii[] = "abcdefghij klmnopqr stuvwxyz ABCDEFGHIJ 0123456789";
    Rng rng;
    BYTE abMap[256];
    for (int i = 0; i < 256; ++i)
        abMap[i] = static_cast<BYTE>(i);
    if (fEbcdic) {
        const char* pszFrom = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 ";
        const BYTE abTo[] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93,
                             0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                             0xA8, 0xA9, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1,
                             0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x40};
        for (std::size_t i = 0; pszFrom[i]; ++i)
            abMap[static_cast<BYTE>(pszFrom[i])] = abTo[i];
    }
    const BYTE bEnd = fEbcdic ? 0x15 : '\n';
    std::size_t p = 0;
    while (p < FILE_BYTES) {
        std::size_t n = 20 + rng() % 101;
        if (n > FILE_BYTES - p - 1)
            n = FILE_BYTES - p - 1;
        for (std::size_t i = 0; i < n; ++i)
            g_vb[p + i] = abMap[static_cast<BYTE>(achAscii[rng() % (sizeof achAscii - 1)])];
        p += n;
        g_vb[p++] = bEnd;
    }
}

// Blocks of at most 27998 bytes holding records of 20 to 300 data bytes.
void MakeBlocked() {
    Rng rng;
    std::size_t p = 0;
    const std::size_t cbBlockMax = 27998;
    while (FILE_BYTES - p >= 4 + 4 + 300) {
        const std::size_t ulBlock = p;
        p += 4;
        while (p - ulBlock + 4 + 300 <= cbBlockMax && FILE_BYTES - p >= 4 + 300) {
            const std::size_t n = 20 + rng() % 281;
            const std::size_t total = n + 4;
            g_vb[p] = static_cast<BYTE>(total >> 8);
            g_vb[p + 1] = static_cast<BYTE>(total);
            g_vb[p + 2] = 0;
            g_vb[p + 3] = 0;
            std::memset(&g_vb[p + 4], 0xC1 + static_cast<int>(n % 9), n);
            p += total;
        }
        const std::size_t cb = p - ulBlock;
        g_vb[ulBlock] = static_cast<BYTE>(cb >> 8);
        g_vb[ulBlock + 1] = static_cast<BYTE>(cb);
        g_vb[ulBlock + 2] = 0;
        g_vb[ulBlock + 3] = 0;
    }
    g_vb.resize(p);
}

const std::vector<BYTE>& Data(Kind kind) {
    if (g_kind != kind) {
        g_vb.assign(FILE_BYTES, 0);
        if (kind == Kind::Blocked)
            MakeBlocked();
        else
            MakeText(kind == Kind::Ebcdic);
        g_kind = kind;
    }
    return g_vb;
}

struct Ring {
    ULONGLONG aull[RING];
    ULONGLONG c = 0;
};

void Keep(const RecordSpan* prs, PVOID pv) {
    Ring* pr = static_cast<Ring*>(pv);
    pr->aull[pr->c++ & (RING - 1)] = prs->ullText;
}

// The line index's own scanner, handing its starts on in batches as the
// reader does.
BOOL KeepStarts(const ULONGLONG* pull, ULONG c, PVOID pv) {
    Ring* pr = static_cast<Ring*>(pv);
    for (ULONG i = 0; i < c; ++i)
        pr->aull[pr->c++ & (RING - 1)] = pull[i];
    return TRUE;
}

void BM_LineScan(benchmark::State& state) {
    const std::vector<BYTE>& vb = Data(Kind::Ascii);
    const std::size_t cbBlock = static_cast<std::size_t>(state.range(0));
    static Ring ring;
    for (auto _ : state) {
        ring.c = 1;
        ULONG fPending = PENDING_NONE;
        for (std::size_t off = 0; off < vb.size(); off += cbBlock) {
            const ULONG cb = static_cast<ULONG>(std::min(cbBlock, vb.size() - off));
            ScanLineStarts(vb.data() + off, cb, off, &fPending, KeepStarts, &ring);
        }
        benchmark::DoNotOptimize(ring.aull);
    }
    state.counters["records"] = static_cast<double>(ring.c);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vb.size()));
}

void Frame(benchmark::State& state, Kind kind, ULONG ulFormat) {
    const std::vector<BYTE>& vb = Data(kind);
    const std::size_t cbBlock = static_cast<std::size_t>(state.range(0));
    static Ring ring;
    RecordFormat rf;
    rf.ulFormat = ulFormat;
    RecordFramer fr;
    bool fBroken = false;
    for (auto _ : state) {
        ring.c = 0;
        InitRecordFramer(&fr, &rf, Keep, &ring);
        for (std::size_t off = 0; off < vb.size(); off += cbBlock) {
            const std::size_t cb = std::min(cbBlock, vb.size() - off);
            FrameRecords(&fr, vb.data() + off, static_cast<ULONG>(cb), off);
        }
        FinishRecords(&fr);
        fBroken |= fr.fBroken != FALSE;
        benchmark::DoNotOptimize(ring.aull);
    }
    if (fBroken)
        state.SkipWithError("the data set did not frame whole");
    state.counters["records"] = static_cast<double>(ring.c);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vb.size()));
}

void BM_FrameLines(benchmark::State& state) {
    Frame(state, Kind::Ascii, RECFM_LINES);
}
void BM_FrameEbcdic(benchmark::State& state) {
    Frame(state, Kind::Ebcdic, RECFM_EBCDIC);
}
void BM_FrameVB(benchmark::State& state) {
    Frame(state, Kind::Blocked, RECFM_VARBLK);
}

// The data set of kind as a file, written once per process and removed at
// its end.
const std::string& FileOf(Kind kind) {
    static std::string astr[4];
    std::string& str = astr[static_cast<int>(kind)];
    if (!str.empty())
        return str;
    const char* pszDir = std::getenv("TMPDIR");
    str = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/kivpm_records_bench_" +
          std::to_string(static_cast<int>(kind)) + ".bin";
    const std::vector<BYTE>& vb = Data(kind);
    if (FILE* pf = std::fopen(str.c_str(), "wb")) {
        std::fwrite(vb.data(), 1, vb.size(), pf);
        std::fclose(pf);
    }
    static std::string* const pastr = astr;
    static const int iRegistered = std::atexit([] {
        for (int i = 0; i < 4; ++i)
            if (!pastr[i].empty())
                std::remove(pastr[i].c_str());
    });
    (void)iRegistered;
    return str;
}

void Engine(benchmark::State& state, Kind kind, ULONG ulFormat) {
    const std::string& str = FileOf(kind);
    ULONGLONG cbFile = 0;
    ULONGLONG cRows = 0;
    RecordFormat rf;
    rf.ulFormat = ulFormat;
    SetReadPace(0, FALSE);
    for (auto _ : state) {
        SetDocRecordFormat(&rf);
        ULONGLONG ullReady = 0;
        if (OpenDocument(str.c_str(), 1, &ullReady) != 0) {
            state.SkipWithError("the file did not open");
            return;
        }
        for (BOOL fComplete = FALSE; !fComplete;) {
            QueryDocExtent(&cRows, nullptr, &fComplete);
            if (!fComplete)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        QueryDocBytes(nullptr, &cbFile);
        if (QueryRecordBreak(nullptr))
            state.SkipWithError("the data set did not frame whole");
        StopReader();
        FreeDocument();
    }
    state.counters["records"] = static_cast<double>(cRows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cbFile));
}

void BM_EngineVB(benchmark::State& state) {
    Engine(state, Kind::Blocked, RECFM_VARBLK);
}
void BM_EngineEbcdic(benchmark::State& state) {
    Engine(state, Kind::Ebcdic, RECFM_EBCDIC);
}
void BM_EngineLines(benchmark::State& state) {
    Engine(state, Kind::Ascii, RECFM_LINES);
}

}  // namespace

// The line scan and the framer on the same bytes one after the other, so
// that the text is made once.
BENCHMARK(BM_LineScan)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLines)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEbcdic)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameVB)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineVB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineEbcdic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLines)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
