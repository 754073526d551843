// The scan's own work over a loaded log, in each view mode, for each kind of
// target; the finders alone over the log in memory; a catastrophic pattern
// per row; and a scan over a file still loading. The file is made by run.sh and named by
// KV_BENCH_LOG; its last line holds every target, the other lines none.
#include "scan/scan_internal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string LogPath() {
    const char* psz = std::getenv("KV_BENCH_LOG");
    return psz ? psz : "";
}

bool OpenWhole(const std::string& path) {
    SetReadPace(0, FALSE);
    ULONGLONG ullReady = 0;
    if (OpenDocument(path.c_str(), 51, &ullReady) != 0)
        return false;
    for (;;) {
        ULONG w;
        ULONGLONG r;
        BOOL f = FALSE;
        QueryDocExtent(&r, &w, &f);
        if (f)
            return true;
        DosSleep(1);
    }
}

// Bytes of the file that the rows of the mode cover.
double FileBytesCovered(ViewMode lMode) {
    (void)lMode;
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    return static_cast<double>(cbRead);
}

struct Kind {
    const char* pszTarget;
    BOOL fRegExp;
    BOOL fCase;
};
const Kind kKinds[] = {
    {"XYZZY", FALSE, TRUE},                 // 0 literal
    {"xyzzy", FALSE, FALSE},                // 1 case ignored
    {"\\d{3}-\\d{4}", TRUE, TRUE},          // 2
    {"\\w+\\s+ERROR\\s+\\w+", TRUE, TRUE},  // 3
};

// state.range(0): the kind; range(1): the view mode.
void BM_Scan(benchmark::State& state) {
    static bool fOpen = false;
    if (!fOpen && !(fOpen = OpenWhole(LogPath()))) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    const Kind& k = kKinds[state.range(0)];
    const ViewMode lMode = static_cast<ViewMode>(state.range(1));
    SetViewMode(lMode);
    std::shared_ptr<REGEXP> sp;
    if (k.fRegExp)
        sp = std::shared_ptr<REGEXP>(RegCompile(k.pszTarget), RegRelease);
    BOOL fFound = FALSE;
    for (auto _ : state) {
        ScanRun job;
        PrepareTarget(job.target, k.pszTarget, k.fRegExp, k.fCase, sp);
        job.ulCodePage = 1208;
        job.lMode = lMode;
        RunScan(job);
        fFound = job.fFound;
        benchmark::DoNotOptimize(job.ullRow);
    }
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL f;
    QueryDocExtent(&ullRows, &ulWidth, &f);
    state.counters["rows"] = ullRows;
    state.counters["found"] = fFound;
    state.counters["file_bytes"] = FileBytesCovered(lMode);
    state.SetBytesProcessed(static_cast<int64_t>(FileBytesCovered(lMode)) * state.iterations());
    SetViewMode(VIEW_TEXT);
}
BENCHMARK(BM_Scan)
    ->ArgsProduct({{0, 1, 2, 3}, {VIEW_TEXT}})
    ->Args({0, VIEW_LINENUM})
    ->Args({0, VIEW_HEX})
    ->Args({2, VIEW_LINENUM})
    ->Args({2, VIEW_HEX})
    ->Args({3, VIEW_HEX})
    ->Unit(benchmark::kMillisecond);

// The limit the scan is measured against: memchr for a byte the log does
// not hold, over the same bytes read into memory.
void BM_MemchrScan(benchmark::State& state) {
    std::string str;
    if (std::FILE* pf = std::fopen(LogPath().c_str(), "rb")) {
        char ach[1 << 16];
        for (size_t cb; (cb = std::fread(ach, 1, sizeof ach, pf)) > 0;)
            str.append(ach, cb);
        std::fclose(pf);
    }
    if (str.empty()) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(str.data(), '\x01', str.size()));
    state.SetBytesProcessed(static_cast<int64_t>(str.size()) * state.iterations());
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

// The finders alone over the log read into memory, in runs of SCAN_SPAN
// bytes as a scan hands them over: the literals with case and without (one
// of rare letters, one of common ones, one the log does not hold), and the
// hex view's finder for a chain of classes. range(0): the target.
struct FinderCase {
    const char* pszTarget;
    BOOL fRegExp;
    BOOL fCase;
    ViewMode lMode;
};
const FinderCase kFinderCases[] = {
    {"XYZZY", FALSE, TRUE, VIEW_TEXT},             // 0
    {"xyzzy", FALSE, FALSE, VIEW_TEXT},            // 1
    {"ZQXJ-END-MARKER", FALSE, TRUE, VIEW_TEXT},   // 2
    {"ZQXJ-END-MARKER", FALSE, FALSE, VIEW_TEXT},  // 3
    {"abcdefghijklmno", FALSE, TRUE, VIEW_TEXT},   // 4
    {"abcdefghijklmno", FALSE, FALSE, VIEW_TEXT},  // 5
    {"\\d{3}-\\d{4}", TRUE, TRUE, VIEW_HEX},       // 6
};
void BM_Finder(benchmark::State& state) {
    static std::string str;
    if (str.empty())
        if (std::FILE* pf = std::fopen(LogPath().c_str(), "rb")) {
            char ach[1 << 16];
            for (size_t cb; (cb = std::fread(ach, 1, sizeof ach, pf)) > 0;)
                str.append(ach, cb);
            std::fclose(pf);
        }
    if (str.empty()) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    const FinderCase& c = kFinderCases[state.range(0)];
    std::shared_ptr<REGEXP> sp;
    if (c.fRegExp)
        sp = std::shared_ptr<REGEXP>(RegCompile(c.pszTarget), RegRelease);
    SearchTarget tgt;
    PrepareTarget(tgt, c.pszTarget, c.fRegExp, c.fCase, sp);
    BulkPlan plan = PlanBulk(tgt, 1208, c.lMode, FALSE);
    if (plan.kind == BulkPlan::NONE) {
        state.SkipWithError("no plan");
        return;
    }
    const auto* pb = reinterpret_cast<const BYTE*>(str.data());
    const size_t cb = str.size();
    ULONGLONG cHits = 0;
    for (auto _ : state) {
        cHits = 0;
        for (size_t ib = 0; ib < cb;) {
            const ULONG cbRun = static_cast<ULONG>(std::min<size_t>(SCAN_SPAN, cb - ib));
            ULONG ibHit = 0;
            const ULONG ul = c.lMode == VIEW_HEX
                                 ? FindInHexBytes(pb + ib, cbRun, ib, FALSE, &plan, &ibHit)
                                 : FindInSpan(pb + ib, cbRun, FALSE, &plan, &ibHit);
            if (ul == SPAN_HIT) {
                ++cHits;
                ib += ibHit + 1;
            } else {
                ib += cbRun;
            }
        }
        benchmark::DoNotOptimize(cHits);
    }
    state.counters["candidates"] = static_cast<double>(cHits);
    state.SetBytesProcessed(static_cast<int64_t>(cb) * state.iterations());
}
BENCHMARK(BM_Finder)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// One row of the catastrophic kind, tested as the scan tests it.
void BM_CatastrophicRow(benchmark::State& state) {
    SearchTarget tgt;
    std::shared_ptr<REGEXP> sp(RegCompile("^(a+)+$"), RegRelease);
    PrepareTarget(tgt, "^(a+)+$", TRUE, TRUE, sp);
    RowMatcher m(tgt, 1208, VIEW_TEXT);
    const std::string str = std::string(30, 'a') + "!";
    for (auto _ : state) {
        ULONG ul = 0;
        benchmark::DoNotOptimize(m.Test(str.data(), static_cast<ULONG>(str.size()), &ul));
    }
    state.counters["limit_hit"] = m.fLimitHit;
}
BENCHMARK(BM_CatastrophicRow)->Unit(benchmark::kMicrosecond);

// Opening the file at the reader's resting pace and scanning at once: the
// scan hurries the reader, so this takes about the read time.
void BM_ScanWhileLoading(benchmark::State& state) {
    const std::string path = LogPath();
    for (auto _ : state) {
        state.PauseTiming();
        StopReader();
        FreeDocument();
        SetViewMode(VIEW_TEXT);
        state.ResumeTiming();
        SetReadPace(READ_PACE, TRUE);
        ULONGLONG ullReady = 0;
        if (OpenDocument(path.c_str(), 51, &ullReady) != 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        ScanRun job;
        PrepareTarget(job.target, "XYZZY", FALSE, TRUE, nullptr);
        job.ulCodePage = 1208;
        RunScan(job);
        benchmark::DoNotOptimize(job.fFound);
    }
    SetReadPace(0, FALSE);
}
BENCHMARK(BM_ScanWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
