// The scan over a log of a few GB that the document reads through its
// block cache, on one thread and on several, for targets with case and
// without; beside it memchr over the same bytes mapped in memory, on one
// thread. The file is made by run.sh and named by KV_BENCH_LOG; its last
// line holds the targets, the other lines none.
#include "scan/scan_internal.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string LogPath() {
    const char* psz = std::getenv("KV_BENCH_LOG");
    return psz ? psz : "";
}

bool OpenWhole() {
    static bool fOpen = false;
    if (fOpen)
        return true;
    SetReadPace(0, FALSE);
    ULONGLONG ullReady = 0;
    if (OpenDocument(LogPath().c_str(), 51, &ullReady) != 0)
        return false;
    for (;;) {
        ULONGLONG r;
        ULONG w;
        BOOL f = FALSE;
        QueryDocExtent(&r, &w, &f);
        if (f)
            return fOpen = true;
        DosSleep(5);
    }
}

struct Target {
    const char* pszText;
    BOOL fRegExp;
    BOOL fCase;
};
// The default search ignores case; a target of rare letters, one of letters
// common in text, and one the log does not hold.
const Target kTargets[] = {
    {"XYZZY", FALSE, TRUE},             // 0
    {"\\d{3}-\\d{4}", TRUE, TRUE},      // 1
    {"ZQXJ-END-MARKER", FALSE, TRUE},   // 2
    {"ZQXJ-END-MARKER", FALSE, FALSE},  // 3
    {"abcdefghijklmno", FALSE, TRUE},   // 4
    {"abcdefghijklmno", FALSE, FALSE},  // 5
    {"xyzzy", FALSE, FALSE},            // 6
};

// range(0): the target; range(1): the workers (1: the scan on its thread).
void BM_BigScan(benchmark::State& state) {
    if (!OpenWhole()) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    const Target& t = kTargets[state.range(0)];
    const char* pszTarget = t.pszText;
    const BOOL fRegExp = t.fRegExp;
    SetScanThreads(static_cast<ULONG>(state.range(1)), 0);
    std::shared_ptr<REGEXP> sp;
    if (fRegExp)
        sp = std::shared_ptr<REGEXP>(RegCompile(pszTarget), RegRelease);
    BOOL fFound = FALSE;
    for (auto _ : state) {
        ScanRun job;
        PrepareTarget(job.target, pszTarget, fRegExp, t.fCase, sp);
        job.ulCodePage = 1208;
        RunScan(job);
        fFound = job.fFound;
        benchmark::DoNotOptimize(job.ullRow);
    }
    SetScanThreads(0, 0);
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    state.counters["found"] = fFound;
    state.counters["file_bytes"] = static_cast<double>(cbRead);
    state.SetBytesProcessed(static_cast<int64_t>(cbRead) * state.iterations());
}
BENCHMARK(BM_BigScan)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// \d{3}-\d{4} in the hex view, where the chain is looked for among the
// file's bytes and only candidate rows are formatted; range(0): the
// workers (1: the scan on its thread).
void BM_BigHexScan(benchmark::State& state) {
    if (!OpenWhole()) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    SetScanThreads(static_cast<ULONG>(state.range(0)), 0);
    SetViewMode(VIEW_HEX);
    std::shared_ptr<REGEXP> sp(RegCompile("\\d{3}-\\d{4}"), RegRelease);
    BOOL fFound = FALSE;
    for (auto _ : state) {
        ScanRun job;
        PrepareTarget(job.target, "\\d{3}-\\d{4}", TRUE, TRUE, sp);
        job.ulCodePage = 1208;
        job.lMode = VIEW_HEX;
        RunScan(job);
        fFound = job.fFound;
        benchmark::DoNotOptimize(job.ullRow);
    }
    SetViewMode(VIEW_TEXT);
    SetScanThreads(0, 0);
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    state.counters["found"] = fFound;
    state.SetBytesProcessed(static_cast<int64_t>(cbRead) * state.iterations());
}
BENCHMARK(BM_BigHexScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// memchr for a byte the log does not hold over the file mapped in memory.
void BM_MemchrMapped(benchmark::State& state) {
    const int fd = ::open(LogPath().c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    const size_t cb = static_cast<size_t>(st.st_size);
    void* pv = ::mmap(nullptr, cb, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (pv == MAP_FAILED) {
        state.SkipWithError("cannot map the file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(pv, '\x01', cb));
    ::munmap(pv, cb);
    state.SetBytesProcessed(static_cast<int64_t>(cb) * state.iterations());
}
BENCHMARK(BM_MemchrMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
