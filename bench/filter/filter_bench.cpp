// The filter's scans over a log made by run.sh (KV_BENCH_LOG), page cache
// warm: every matching line of a literal matching 0.1 % of the lines, one
// matching 10 %, two regular expressions, a target matching every line,
// and a refine of the 10 % list; each the median of a few runs, with the
// matches, the list's bytes a match and the process's peak memory during
// the scan above what it held as the scan started (the lists of earlier
// scans kept aside but for the 10 % one). Prints one JSON object a line.
#include "scan/line_list.h"
#include "scan/scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/doscalls/doscalls.h"

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long StatusBytes(const char* pszKey) {
    std::ifstream in("/proc/self/status");
    std::string strLine;
    const std::string strKey = std::string(pszKey) + ":";
    while (std::getline(in, strLine))
        if (strLine.rfind(strKey, 0) == 0)
            return std::atoll(strLine.c_str() + strKey.size()) * 1024;
    return -1;
}

// The peak from now on starts at what the process holds now, the heap
// that earlier scans freed given back first.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// str as a JSON string's contents.
std::string Json(const std::string& str) {
    std::string strOut;
    for (char ch : str) {
        if (ch == '\\' || ch == '"')
            strOut += '\\';
        strOut += ch;
    }
    return strOut;
}

struct ListSink : ScanSink {
    std::shared_ptr<LineList> spList = std::make_shared<LineList>();
    Clock::time_point tStart;
    double dFirstScreenMs = -1;  // when the 60th match came
    bool Hit(ULONGLONG ullRow, ULONGLONG) override {
        spList->Append(ullRow);
        if (spList->Count() == 60)
            dFirstScreenMs =
                std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
        return true;
    }
    void Done(const ScanResult&) override {}
};

struct Case {
    const char* pszName;
    const char* pszTarget;
    BOOL fRegExp;
    bool fRefine;  // over the list of the 10 % literal
};

}  // namespace

int main() {
    const char* pszLog = std::getenv("KV_BENCH_LOG");
    const int cRuns = std::getenv("KV_BENCH_RUNS") ? std::atoi(std::getenv("KV_BENCH_RUNS")) : 3;
    // KV_SCAN_WORKERS: the scan's workers (default: the engine's own).
    if (const char* psz = std::getenv("KV_SCAN_WORKERS"))
        SetScanThreads(static_cast<ULONG>(std::atoi(psz)), 0);
    SetReadPace(0, FALSE);
    ULONGLONG ullReady = 0;
    if (!pszLog || OpenDocument(pszLog, 51, &ullReady) != 0) {
        std::fprintf(stderr, "filter_bench: KV_BENCH_LOG not set or not readable\n");
        return 1;
    }
    ULONGLONG cRows = 0;
    for (;;) {
        ULONG w;
        BOOL f = FALSE;
        QueryDocExtent(&cRows, &w, &f);
        if (f)
            break;
        DosSleep(5);
    }
    const long long cbStart = StatusBytes("VmRSS");
    std::printf("{\"rows\": %llu, \"start_rss\": %lld}\n", static_cast<unsigned long long>(cRows),
                cbStart);
    const Case cases[] = {
        {"literal 0.1%", "ZQXJ", FALSE, false},
        {"literal 10%", "throttled", FALSE, false},
        {"\\d{3}-\\d{4}", "\\d{3}-\\d{4}", TRUE, false},
        {"\\w+\\s+ERROR\\s+\\w+", "\\w+\\s+ERROR\\s+\\w+", TRUE, false},
        {"every line", "request", FALSE, false},
        {"refine of 10% by ERROR", "ERROR", FALSE, true},
    };
    std::shared_ptr<const LineList> spTenth;
    for (const Case& c : cases) {
        std::vector<double> vdMs;
        double dFirstMs = -1;
        ULONGLONG cMatches = 0;
        size_t cbList = 0;
        long long cbPeak = 0;
        for (int i = 0; i < cRuns; ++i) {
            ScanJob job;
            job.strTarget = c.pszTarget;
            job.fRegExp = c.fRegExp;
            job.fCaseSensitive = TRUE;
            job.ulCodePage = 1208;
            job.want = SCAN_EVERY;
            if (c.fRefine)
                job.spOnlyRows = spTenth;
            auto spSink = std::make_shared<ListSink>();
            ResetPeak();
            const long long cbBefore = StatusBytes("VmRSS");
            spSink->tStart = Clock::now();
            // On a thread of its own, as the filter window starts it.
            auto spControl = StartScan(job, spSink);
            while (spControl && !spControl->Ended())
                DosSleep(1);
            vdMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - spSink->tStart).count());
            cbPeak = std::max(cbPeak, StatusBytes("VmHWM") - cbBefore);
            cMatches = spSink->spList->Count();
            cbList = spSink->spList->BytesUsed();
            if (i == 0 || spSink->dFirstScreenMs < dFirstMs)
                dFirstMs = spSink->dFirstScreenMs;
            if (std::string(c.pszTarget) == "throttled")
                spTenth = spSink->spList;
        }
        std::sort(vdMs.begin(), vdMs.end());
        std::printf(
            "{\"name\": \"%s\", \"ms\": %.1f, \"ms_min\": %.1f, \"ms_max\": %.1f, "
            "\"matches\": %llu, \"list_bytes\": %zu, \"peak_above_start\": %lld, "
            "\"first_screen_ms\": %.1f}\n",
            Json(c.pszName).c_str(), vdMs[vdMs.size() / 2], vdMs.front(), vdMs.back(),
            static_cast<unsigned long long>(cMatches), cbList, cbPeak, dFirstMs);
        std::fflush(stdout);
    }
    StopReader();
    FreeDocument();
    return 0;
}
