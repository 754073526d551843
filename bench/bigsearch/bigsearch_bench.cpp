// The scan over a log of a few GB, on one thread and on several, for
// targets with case and without, and a pattern in the hex view; beside it
// memchr over the same bytes mapped in memory, on one thread, and the
// machine's own pace for the scan's way of reading: pread of 1 MiB into a
// buffer of each thread's own, then memchr over it, on as many threads as
// the scan takes. The file is made by run.sh and named by KV_BENCH_LOG;
// its last line holds the targets, the other lines none.
#include "scan/scan_internal.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string LogPath() {
    const char* psz = std::getenv("KV_BENCH_LOG");
    return psz ? psz : "";
}

// The log is open and loaded whole.
bool fOpen = false;

bool OpenWhole() {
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

// The first search right after the open, the line index still being
// built by the reader at full speed: open, then the scan for the literal
// from row 0 (what a user sees who searches at once). Runs after the
// others, which keep the loaded document.
void BM_FirstScanWhileLoading(benchmark::State& state) {
    SetReadPace(0, FALSE);
    StopReader();
    FreeDocument();
    fOpen = false;
    BOOL fFound = FALSE;
    ULONGLONG cbFile = 0;
    for (auto _ : state) {
        ULONGLONG ullReady = 0;
        if (OpenDocument(LogPath().c_str(), 51, &ullReady) != 0) {
            state.SkipWithError("KV_BENCH_LOG not set or not readable");
            return;
        }
        ScanRun job;
        PrepareTarget(job.target, kTargets[0].pszText, FALSE, TRUE, nullptr);
        job.ulCodePage = 1208;
        RunScan(job);
        fFound = job.fFound;
        benchmark::DoNotOptimize(job.ullRow);
        state.PauseTiming();
        QueryDocBytes(nullptr, &cbFile);
        StopReader();
        FreeDocument();
        state.ResumeTiming();
    }
    state.counters["found"] = fFound;
    state.SetBytesProcessed(static_cast<int64_t>(cbFile) * state.iterations());
}
BENCHMARK(BM_FirstScanWhileLoading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The literal scan of the loaded log with the page cache dropped before
// each run (root only; bench/bigcold runs it on a log larger than memory).
void BM_BigScanCold(benchmark::State& state) {
    if (!std::getenv("KV_BENCH_COLD")) {
        state.SkipWithError("KV_BENCH_COLD not set (bench/bigcold/run.sh)");
        return;
    }
    if (!OpenWhole()) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
        const bool fDropped = fd >= 0 && ::write(fd, "1", 1) == 1;
        if (fd >= 0)
            ::close(fd);
        if (!fDropped) {
            state.SkipWithError("cannot drop the page cache (root only)");
            return;
        }
        state.ResumeTiming();
        ScanRun job;
        PrepareTarget(job.target, kTargets[0].pszText, FALSE, TRUE, nullptr);
        job.ulCodePage = 1208;
        RunScan(job);
        benchmark::DoNotOptimize(job.ullRow);
    }
    state.SetBytesProcessed(static_cast<int64_t>(cbRead) * state.iterations());
}
BENCHMARK(BM_BigScanCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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

// The scan's threads by default (scan_threads.cpp), for the peer below.
ULONG ScanThreadsDefault() {
    return std::min(6u, std::max(1u, std::thread::hardware_concurrency()));
}

// range(0): threads (0: as many as the scan takes). Each takes the next
// MiB of the file, reads it with pread into its own buffer and looks for
// a byte the log does not hold.
void BM_PreadMemchr(benchmark::State& state) {
    const int fd = ::open(LogPath().c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        state.SkipWithError("KV_BENCH_LOG not set or not readable");
        return;
    }
    const ULONG cThreads =
        state.range(0) ? static_cast<ULONG>(state.range(0)) : ScanThreadsDefault();
    constexpr size_t CB = 1u << 20;
    const size_t cb = static_cast<size_t>(st.st_size);
    const size_t cPieces = (cb + CB - 1) / CB;
    std::atomic<size_t> cFound{0};
    for (auto _ : state) {
        std::atomic<size_t> iNext{0};
        auto Work = [&] {
            std::vector<char> buf(CB);
            for (;;) {
                const size_t i = iNext.fetch_add(1);
                if (i >= cPieces)
                    return;
                const ssize_t cbGot = ::pread(fd, buf.data(), CB, static_cast<off_t>(i * CB));
                if (cbGot > 0 && std::memchr(buf.data(), '\x01', static_cast<size_t>(cbGot)))
                    cFound.fetch_add(1);
            }
        };
        std::vector<std::thread> v;
        for (ULONG t = 1; t < cThreads; ++t)
            v.emplace_back(Work);
        Work();
        for (std::thread& t : v)
            t.join();
    }
    ::close(fd);
    state.counters["threads"] = cThreads;
    benchmark::DoNotOptimize(cFound.load());
    state.SetBytesProcessed(static_cast<int64_t>(cb) * state.iterations());
}
BENCHMARK(BM_PreadMemchr)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
