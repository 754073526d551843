// The scan of a loaded file split over a few threads. The rows from the
// start row on are cut into stretches of about a few MB of the file; each
// worker takes the next stretch, and the first stretch in scan order that
// ends the scan (with a hit, or at the end) gives the answer. A worker
// leaves its stretch once an earlier one has ended the scan, so the work
// past the answer is at most a run of rows per worker.
#include "scan/scan_internal.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr ULONG C_WORKERS_DEFAULT = 6;
constexpr ULONGLONG CB_STRETCH_DEFAULT = 8ull << 20;
constexpr ULONGLONG C_STRETCHES_MAX = 1u << 20;

std::atomic<ULONG> cWorkersSet{0};
std::atomic<ULONGLONG> cbStretchSet{0};

struct Slot {
    StretchResult res;
    bool fLimitHit = false;
};

struct Shared {
    ScanRun* pJob = nullptr;
    ULONGLONG cRows = 0;
    ULONGLONG cPerStretch = 1;
    ULONG cStretches = 0;
    std::atomic<ULONG> iNext{0};
    // The earliest stretch that ended the scan so far.
    std::atomic<ULONG> iFirstEnd{0xFFFFFFFFu};
    std::vector<Slot> vSlot;
    // Stretches 0 to iAllDone - 1 are done: the worker on stretch iAllDone
    // notes the progress.
    std::mutex mtxDone;
    std::vector<bool> vfDone;
    std::atomic<ULONG> iAllDone{0};
};

// The first row of stretch i and its bound (its last row in scan order).
void StretchRows(const Shared& sh, ULONG i, ULONGLONG* pullFrom, ULONGLONG* pullBound) {
    const ScanRun& job = *sh.pJob;
    const ULONGLONG cOff = i * sh.cPerStretch;
    const bool fLast = i + 1 == sh.cStretches;
    if (job.fReverse) {
        *pullFrom = job.ullStartRow - cOff;
        *pullBound = fLast ? 0 : job.ullStartRow - cOff - sh.cPerStretch + 1;
    } else {
        *pullFrom = job.ullStartRow + cOff;
        // The last stretch goes on as far as the file does.
        *pullBound = fLast ? ~0ull : job.ullStartRow + cOff + sh.cPerStretch - 1;
    }
}

void Worker(Shared& sh, SearchTarget& tgt) {
    ScanRun& job = *sh.pJob;
    // Each worker its own matcher and plan: their buffers and compiled
    // records serve one match at a time.
    RowMatcher matcher(tgt, job.ulCodePage, job.lMode);
    BulkPlan plan = PlanBulk(tgt, job.ulCodePage, job.lMode, job.fReverse);
    StretchRead reader;
    for (;;) {
        const ULONG i = sh.iNext.fetch_add(1);
        if (i >= sh.cStretches || i > sh.iFirstEnd.load())
            return;
        ULONGLONG ullFrom = 0, ullBound = 0;
        StretchRows(sh, i, &ullFrom, &ullBound);
        matcher.fLimitHit = false;
        Slot& slot = sh.vSlot[i];
        ScanStretch(
            job, matcher, plan, ullFrom, ullBound,
            [&sh, i] { return sh.iFirstEnd.load(std::memory_order_relaxed) < i; },
            [&sh, i] { return sh.iAllDone.load(std::memory_order_relaxed) == i; }, slot.res,
            &reader);
        {
            std::lock_guard<std::mutex> lock(sh.mtxDone);
            sh.vfDone[i] = true;
            ULONG iAll = sh.iAllDone.load();
            while (iAll < sh.cStretches && sh.vfDone[iAll])
                ++iAll;
            sh.iAllDone.store(iAll);
        }
        slot.fLimitHit = matcher.fLimitHit;
        if (slot.res.fFound || slot.res.fEnd) {
            ULONG iOld = sh.iFirstEnd.load();
            while (i < iOld && !sh.iFirstEnd.compare_exchange_weak(iOld, i)) {
            }
        }
    }
}

}  // namespace

ULONG ScanWorkersSet() {
    return cWorkersSet.load();
}
ULONGLONG ScanStretchBytesSet() {
    return cbStretchSet.load();
}

void SetScanThreads(ULONG cWorkers, ULONGLONG cbStretch) {
    cWorkersSet.store(cWorkers);
    cbStretchSet.store(cbStretch);
}

ULONG ScanWorkersWanted() {
    const ULONG cWorkers = cWorkersSet.load();
    if (cWorkers != 0)
        return cWorkers;
    return std::min(C_WORKERS_DEFAULT, std::max(1u, std::thread::hardware_concurrency()));
}

bool WorkerTargets(const SearchTarget& tgt, ULONG cWorkers, std::vector<SearchTarget>& vTarget) {
    vTarget.assign(std::max(1u, cWorkers), tgt);
    for (SearchTarget& t : vTarget) {
        if (!t.fRegExp)
            continue;
        PREGEXP pre = RegCompile(t.strText.c_str());
        if (!pre)
            return false;
        t.spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
    }
    return true;
}

ULONG RunWorkers(ULONG cWorkers, const std::function<void(ULONG w, ULONG cRunning)>& fnWork) {
    std::vector<std::thread> vThread;
    for (ULONG w = 1; w < cWorkers; ++w) {
        try {
            vThread.emplace_back(fnWork, w, 0u);
        } catch (const std::system_error&) {
            break;  // fewer workers: the calling thread is one of them
        }
    }
    const ULONG cRunning = static_cast<ULONG>(vThread.size()) + 1;
    fnWork(0, cRunning);
    for (std::thread& t : vThread)
        t.join();
    return cRunning;
}

bool RunScanThreaded(ScanRun& job) {
    ULONG cWorkers = ScanWorkersWanted();
    if (cWorkers < 2)
        return false;
    // Rows tested one by one take the document's lock each: threads
    // would only queue on it.
    if (PlanBulk(job.target, job.ulCodePage, job.lMode, job.fReverse).kind == BulkPlan::NONE)
        return false;
    ULONGLONG cbStretch = cbStretchSet.load();
    if (cbStretch == 0)
        cbStretch = CB_STRETCH_DEFAULT;
    ULONGLONG cRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    ULONGLONG cbRead = 0;
    if (QueryDocExtent(&cRows, &ulWidth, &fComplete) != 0 || !fComplete || cRows == 0 ||
        QueryDocBytes(&cbRead, nullptr) != 0 || cbRead == 0 || job.ullStartRow >= cRows)
        return false;
    Shared sh;
    sh.pJob = &job;
    sh.cRows = cRows;
    // Rows in proportion to bytes (a product that could overflow is not
    // needed exactly).
    const long double ldPer = static_cast<long double>(cRows) * cbStretch / cbRead;
    sh.cPerStretch = ldPer < 1 ? 1 : ldPer > cRows ? cRows : static_cast<ULONGLONG>(ldPer);
    const ULONGLONG cToScan = job.fReverse ? job.ullStartRow + 1 : cRows - job.ullStartRow;
    // A slot per stretch: past C_STRETCHES_MAX of them the stretches grow.
    sh.cPerStretch = std::max(sh.cPerStretch, (cToScan + C_STRETCHES_MAX - 1) / C_STRETCHES_MAX);
    sh.cStretches = static_cast<ULONG>((cToScan + sh.cPerStretch - 1) / sh.cPerStretch);
    if (sh.cStretches < 2)
        return false;
    cWorkers = std::min(cWorkers, sh.cStretches);
    // The workers' own targets, each with its compiled record.
    std::vector<SearchTarget> vTarget;
    if (!WorkerTargets(job.target, cWorkers, vTarget))
        return false;
    sh.vSlot.resize(sh.cStretches);
    sh.vfDone.resize(sh.cStretches);
    RunWorkers(cWorkers, [&sh, &vTarget](ULONG w, ULONG) { Worker(sh, vTarget[w]); });

    job.fFound = FALSE;
    bool fLimit = false;
    for (ULONG i = 0; i < sh.cStretches; ++i) {
        const Slot& slot = sh.vSlot[i];
        fLimit = fLimit || slot.fLimitHit;
        if (slot.res.fStopped)
            break;  // cancelled: nobody reads the answer
        if (slot.res.fFound) {
            job.fFound = TRUE;
            job.ullRow = slot.res.ullRow;
            job.ullColumn = slot.res.ullColumn;
            break;
        }
        if (slot.res.fEnd)
            break;
    }
    job.fLimitHit = fLimit ? TRUE : FALSE;
    return true;
}
