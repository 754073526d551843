// The engine on large files, one file per run (a fresh process, so that the
// peak resident memory is this file's):
//   engine_bench FILE
// prints, as "name value" lines: the open to the first screen (50 rows
// fetched), End (the reader hurried until the last line is indexed, then
// the last row fetched), the resident memory at start, its peak and what it
// is right after End, the index's bytes per line, and FetchRow of random rows, each in a
// block not cached yet (cold) and again (warm), and the repaint of 60 rows
// after a jump to a random place.
#include "document/document.h"
#ifndef KV_BENCH_BASE
#include "document/doc_internal.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows as the engine measured counts them (the whole-file engine: 32 bits).
#ifdef KV_BENCH_BASE
using BenchRows = ULONG;
#else
using BenchRows = ULONGLONG;
#endif

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// VmRSS or VmHWM of this process in KiB.
long StatusKiB(const char* pszField) {
    long l = 0;
    if (FILE* pf = std::fopen("/proc/self/status", "r")) {
        char sz[256];
        const std::size_t cch = std::strlen(pszField);
        while (std::fgets(sz, sizeof sz, pf))
            if (std::strncmp(sz, pszField, cch) == 0)
                l = std::atol(sz + cch + 1);
        std::fclose(pf);
    }
    return l;
}

bool Complete() {
    ULONG ulWidth = 0;
    BenchRows ulRows = 0;
    BOOL fComplete = FALSE;
    QueryDocExtent(&ulRows, &ulWidth, &fComplete);
    return fComplete;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_bench FILE\n");
        return 2;
    }
    const char* pszFile = argv[1];
    static char achRow[1 << 16];
    ULONG cb = 0;
    std::printf("rss_start_kib %ld\n", StatusKiB("VmRSS:"));

    // The window's budget and the default pace, as at a real open.
    SetReadPace(READ_PACE, TRUE);
    double t0 = Now();
    BenchRows ulReady = 0;
    if (OpenDocument(pszFile, 51, &ulReady) != 0) {
        std::fprintf(stderr, "cannot open %s\n", pszFile);
        return 1;
    }
    for (ULONG ul = 0; ul < 50; ++ul)
        FetchRow(ul, achRow, sizeof achRow, &cb);
    std::printf("open_first_screen_ms %.3f\n", (Now() - t0) * 1000);

    // End: the window hurries the reader and waits for the whole file.
    t0 = Now();
    HurryReader(TRUE);
    while (!Complete())
        DosSleep(1);
    HurryReader(FALSE);
    ULONG ulWidth = 0;
    BenchRows ulRows = 0;
    BOOL fComplete = FALSE;
    QueryDocExtent(&ulRows, &ulWidth, &fComplete);
    FetchRow(ulRows - 1, achRow, sizeof achRow, &cb);
    std::printf("end_ms %.1f\n", (Now() - t0) * 1000);
    std::printf("lines %lu\n", static_cast<unsigned long>(ulRows));
    std::printf("rss_peak_kib %ld\n", StatusKiB("VmHWM:"));
    // What the process holds once End has painted: the index and what else
    // stays with the document, the reading's own buffers given back.
    std::printf("rss_end_kib %ld\n", StatusKiB("VmRSS:"));
#ifndef KV_BENCH_BASE
    std::printf("index_bytes_per_line %.3f\n",
                static_cast<double>(LineIndexBytes(&doc.index)) / ulRows);
#endif

    // Random rows: the first fetch of each reads its block, the second
    // finds it cached.
    std::mt19937_64 rng(20);
    std::vector<ULONG> vul(2000);
    for (ULONG& ul : vul)
        ul = static_cast<ULONG>(rng() % ulRows);
    t0 = Now();
    for (ULONG ul : vul)
        FetchRow(ul, achRow, ROW_BUFFER, &cb);
    std::printf("fetch_random_cold_ns %.0f\n", (Now() - t0) * 1e9 / vul.size());
    // Warm: 200 of them, whose blocks the cache holds at once.
    vul.resize(200);
    for (ULONG ul : vul)
        FetchRow(ul, achRow, ROW_BUFFER, &cb);
    t0 = Now();
    for (int i = 0; i < 500; ++i)
        for (ULONG ul : vul)
            FetchRow(ul, achRow, ROW_BUFFER, &cb);
    std::printf("fetch_random_warm_ns %.0f\n", (Now() - t0) * 1e9 / (500.0 * vul.size()));
    // A jump to a random place and the 60 rows of its screen.
    double dJump = 0;
    for (int i = 0; i < 200; ++i) {
        const ULONG ulTop = static_cast<ULONG>(rng() % (ulRows > 60 ? ulRows - 60 : 1));
        t0 = Now();
        for (ULONG ul = ulTop; ul < ulTop + 60 && ul < ulRows; ++ul)
            FetchRow(ul, achRow, ROW_BUFFER, &cb);
        dJump += Now() - t0;
    }
    std::printf("jump_repaint_us %.2f\n", dJump * 1e6 / 200);
    StopReader();
    FreeDocument();
    return 0;
}
