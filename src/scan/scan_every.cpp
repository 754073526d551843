// Every hit of a forward scan, in row order: the rows from the start row
// (or only the listed ones) up to the end row, each hit (or, inverted,
// each row without one) handed to the sink. A loaded file is cut into
// stretches that a few workers scan at once, each into a buffer of its
// own; the calling thread hands the buffers to the sink one after the
// other in row order, and makes the progress notes, so that the sink hears
// one call at a time. Workers run at most a few stretches ahead of the
// sink: a slow sink holds up the workers, not the memory.
#include "scan/scan_internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr ULONGLONG CB_STRETCH_DEFAULT = 8ull << 20;
constexpr ULONGLONG C_STRETCHES_MAX = 1u << 20;
// Listed rows a stretch of a refine takes, at least.
constexpr ULONGLONG C_LISTED_STRETCH = 16384;
// Listed rows read from the list at a time.
constexpr ULONGLONG C_LISTED_BATCH = 1024;

enum class Every { NONE, END, STOPPED };

// The rows in [ullFrom, ullEnd) past which nothing is left to test: ~0
// stands for no end.
ULONGLONG LastOf(ULONGLONG ullEnd) {
    return ullEnd == ~0ull ? ~0ull : ullEnd - 1;
}

// Every hit (fInvert: every row without one) among the rows from ullFrom
// up to ullEnd (not included; ~0: as far as the file goes), each to emit
// in row order; END when the file ended before ullEnd. One run of rows
// for each hit: the way for sparse hits and every view. psr (may be
// null): the worker's reader.
template <class Emit>
Every EveryByHit(ScanRun& job, RowMatcher& matcher, BulkPlan& plan, ULONGLONG ullFrom,
                 ULONGLONG ullEnd, const std::function<bool()>& fnStop,
                 const std::function<bool()>& fnNotes, Emit&& emit, StretchRead* psr) {
    ULONGLONG r = ullFrom;
    while (r < ullEnd) {
        StretchResult res;
        ScanStretch(job, matcher, plan, r, LastOf(ullEnd), fnStop, fnNotes, res, psr);
        if (res.fStopped)
            return Every::STOPPED;
        // A hit past the end (a run of rows may go past it) is not this
        // scan's; the rows before the hit, or up to the end, hold none.
        const bool fHit = res.fFound && res.ullRow < ullEnd;
        const ULONGLONG ullNoneTo = fHit       ? res.ullRow
                                    : res.fEnd ? std::min(res.ullEndAt, ullEnd)
                                               : ullEnd;
        if (job.fInvert) {
            for (ULONGLONG ull = r; ull < ullNoneTo; ++ull) {
                if (((ull - r) & 0xFFFF) == 0xFFFF && job.Cancelled())
                    return Every::STOPPED;
                if (!emit(ull, 0))
                    return Every::STOPPED;
            }
        }
        if (!fHit)
            return res.fEnd && !res.fFound ? Every::END : Every::NONE;
        if (!job.fInvert && !emit(res.ullRow, res.ullColumn))
            return Every::STOPPED;
        if (res.ullRow == ~0ull)
            return Every::END;
        r = res.ullRow + 1;
    }
    return Every::NONE;
}

// What the run finder of a text view's rows found: each row it tested, by
// its place among the run's rows, and the rows the run holds by their
// ends.
struct RunTested {
    ULONG iRow;
    ULONG ulColumn;
    bool fHit;
};
struct RunCollect {
    const BulkPlan* pPlan = nullptr;
    RowMatcher* pMatcher = nullptr;
    // Only these rows are tested (null: each row holding a candidate); the
    // run's first row is ullFirst.
    const ULONGLONG* pullListed = nullptr;
    size_t cListed = 0;
    ULONGLONG ullFirst = 0;
    bool fInvert = false;  // every row counts: the rows are counted whatever was found
    std::vector<RunTested> vTested;
    ULONG cRows = 0;
    bool fCounted = false;  // cRows holds the run's rows (not when nothing was tested)
    bool fGiveUp = false;   // the run is to be scanned the other way
};

// The first candidate from the start of a row: FindInSpan's answer, a
// pattern's without looking for high bytes again (the run has none).
ULONG FindFromRow(const BulkPlan& plan, const BYTE* pb, ULONG cb, PULONG pibHit) {
    if (plan.kind != BulkPlan::PATTERN)
        return FindInSpan(pb, cb, FALSE, const_cast<BulkPlan*>(&plan), pibHit);
    REGEXP* pre = plan.spCompiled.get();
    const char* pch = reinterpret_cast<const char*>(pb);
    if (!pre)
        return SPAN_GIVEUP;
    if (!RegExecute(pre, pch, cb, nullptr, nullptr))
        return RegLimitReached() ? SPAN_GIVEUP : SPAN_NONE;
    *pibHit = static_cast<ULONG>(pre->pchMatch - pch);
    return SPAN_HIT;
}

// The run finder: the text view's rows of a run (LF, CR LF or a lone CR
// ends each; the last may have no end), tested where a candidate is (or
// where listed), all in one go; SPAN_NONE always, the answers in pv.
ULONG CollectInRun(const BYTE* pb, ULONG cb, BOOL /*fReverse*/, PVOID pv, PULONG /*pibHit*/) {
    RunCollect& rc = *static_cast<RunCollect*>(pv);
    // Whether any row ends in a CR: looked at once a row end is wanted.
    int iCR = -1;
    auto HasCR = [&] {
        if (iCR < 0)
            iCR = std::memchr(pb, '\r', cb) != nullptr ? 1 : 0;
        return iCR == 1;
    };
    if (rc.pPlan && rc.pPlan->kind == BulkPlan::PATTERN && HasHighByteSpan(pb, cb)) {
        rc.fGiveUp = true;
        return SPAN_NONE;
    }
    // The end of the row from ib and the length of its terminator.
    auto RowEnd = [&](ULONG ib, ULONG* pcbEnd) -> ULONG {
        if (!HasCR()) {
            const auto* p = static_cast<const BYTE*>(std::memchr(pb + ib, '\n', cb - ib));
            *pcbEnd = p ? 1 : 0;
            return p ? static_cast<ULONG>(p - pb) : cb;
        }
        for (ULONG i = ib; i < cb; ++i) {
            if (pb[i] == '\n' || pb[i] == '\r') {
                *pcbEnd = pb[i] == '\r' && i + 1 < cb && pb[i + 1] == '\n' ? 2 : 1;
                return i;
            }
        }
        *pcbEnd = 0;
        return cb;
    };
    auto Test = [&](ULONG ib, ULONG ibEnd, ULONG iRow) {
        ULONG ulColumn = 0;
        const bool fHit = rc.pMatcher->Test(reinterpret_cast<const char*>(pb + ib), ibEnd - ib,
                                            &ulColumn) != FALSE;
        rc.vTested.push_back({iRow, fHit ? ulColumn : 0, fHit});
        return fHit;
    };
    ULONG ib = 0;  // where row iRow starts
    ULONG iRow = 0;
    if (rc.pullListed) {
        for (size_t k = 0; k < rc.cListed && ib < cb; ++k) {
            const ULONGLONG ullWant = rc.pullListed[k] - rc.ullFirst;
            ULONG cbEnd = 0;
            ULONG ibEnd = RowEnd(ib, &cbEnd);
            while (iRow < ullWant && cbEnd != 0) {
                ib = ibEnd + cbEnd;
                ++iRow;
                if (ib >= cb)
                    break;
                ibEnd = RowEnd(ib, &cbEnd);
            }
            if (iRow < ullWant || ib >= cb)
                break;
            Test(ib, ibEnd, iRow);
            ib = ibEnd + cbEnd;
            ++iRow;
            if (cbEnd == 0)
                break;
        }
    } else {
        while (ib < cb) {
            ULONG ibHit = 0;
            const ULONG ul = FindFromRow(*rc.pPlan, pb + ib, cb - ib, &ibHit);
            if (ul == SPAN_NONE)
                break;
            if (ul != SPAN_HIT) {
                rc.fGiveUp = true;
                return SPAN_NONE;
            }
            const ULONG ibCand = ib + ibHit;
            ULONG cbEnd = 0;
            ULONG ibEnd = RowEnd(ib, &cbEnd);
            // The row that holds the candidate (a terminator is its row's).
            while (cbEnd != 0 && ibEnd + cbEnd <= ibCand) {
                ib = ibEnd + cbEnd;
                ++iRow;
                ibEnd = RowEnd(ib, &cbEnd);
            }
            // Tested whole: the next candidate is looked for past it.
            Test(ib, ibEnd, iRow);
            ib = ibEnd + cbEnd;
            ++iRow;
            if (cbEnd == 0)
                break;
        }
    }
    // The rest of the rows, counted; not needed where nothing was found.
    rc.fCounted = rc.fInvert || !rc.vTested.empty();
    if (!rc.fCounted)
        return SPAN_NONE;
    if (ib < cb) {
        if (!HasCR()) {
            iRow += static_cast<ULONG>(std::count(pb + ib, pb + cb, '\n'));
            iRow += pb[cb - 1] != '\n' ? 1 : 0;
        } else {
            while (ib < cb) {
                ULONG cbEnd = 0;
                ib = RowEnd(ib, &cbEnd) + cbEnd;
                ++iRow;
                if (cbEnd == 0)
                    break;
            }
        }
    }
    rc.cRows = iRow;
    return SPAN_NONE;
}

// Whether the text view's rows can be scanned a run at a time here.
bool RunsOfRows(const ScanRun& job, const BulkPlan* pPlan) {
    if (job.lMode != VIEW_TEXT)
        return false;
    return !pPlan || pPlan->kind == BulkPlan::LITERAL || pPlan->kind == BulkPlan::PATTERN ||
           pPlan->kind == BulkPlan::CLASSES;
}

// EveryByHit for the text view a run of rows at a time: one look at the
// document for each run however many hits it holds. A run the finder
// cannot answer for, and rows SearchRows leaves to be fetched, go the
// other way. psr (may be null; never where emit takes the document's
// lock): the worker's reader, whose pieces serve the runs where it can.
template <class Emit>
Every EveryInRows(ScanRun& job, RowMatcher& matcher, BulkPlan& plan, ULONGLONG ullFrom,
                  ULONGLONG ullEnd, const std::function<bool()>& fnStop,
                  const std::function<bool()>& fnNotes, Emit&& emit, StretchRead* psr) {
    if (!RunsOfRows(job, &plan))
        return EveryByHit(job, matcher, plan, ullFrom, ullEnd, fnStop, fnNotes, emit, psr);
    struct Releaser {
        StretchRead* p;
        ~Releaser() {
            if (p)
                p->Release();
        }
    } releaser{psr};
    const ULONGLONG cbPiece = ScanPieceBytes();
    RunCollect rc;
    rc.pPlan = &plan;
    rc.pMatcher = &matcher;
    rc.fInvert = job.fInvert != FALSE;
    ULONG cUntilNote = 0;
    for (ULONGLONG r = ullFrom; r < ullEnd;) {
        if (job.Cancelled() || (fnStop && fnStop()))
            return Every::STOPPED;
        if (psr && !psr->Holds(r) && !psr->Refuses()) {
            psr->Release();
            psr->Load(job.lMode, r, FALSE, LastOf(ullEnd), cbPiece);
        }
        const bool fHeld = psr && psr->Holds(r);
        if (!fnNotes || fnNotes()) {
            job.ullRowNow.store(r, std::memory_order_relaxed);
            // The extent not while the reader pins the document.
            if (++cUntilNote >= 64 && !fHeld) {
                cUntilNote = 0;
                NoteExtent(job);
            }
        }
        rc.vTested.clear();
        rc.cRows = 0;
        rc.fCounted = false;
        rc.fGiveUp = false;
        RowSpan rs{};
        if (fHeld)
            psr->Rows(r, FALSE, SCAN_SPAN, CollectInRun, &rc, &rs);
        else if (SearchRows(r, FALSE, SCAN_SPAN, CollectInRun, &rc, &rs) != 0)
            return Every::END;
        const ULONGLONG cRun = rs.ullLast - rs.ullFirst + 1;
        if (rs.ulResult != SPAN_NONE || rc.fGiveUp || (rc.fCounted && rc.cRows != cRun) ||
            rs.ullFirst != r) {
            // One row on its own, or the run's rows each as its hits come.
            const ULONGLONG ullTo =
                std::min(ullEnd, rs.ulResult == SPAN_PERROW ? r + 1 : rs.ullLast + 1);
            const Every every = EveryByHit(job, matcher, plan, r, std::max(ullTo, r + 1), fnStop,
                                           fnNotes, emit, psr);
            if (every != Every::NONE)
                return every;
            r = std::max(ullTo, r + 1);
            continue;
        }
        ULONGLONG ullNext = r;  // inverted: the first row not yet given
        for (const RunTested& t : rc.vTested) {
            const ULONGLONG ullRow = r + t.iRow;
            if (ullRow >= ullEnd)
                break;
            if (!t.fHit)
                continue;
            if (job.fInvert) {
                for (; ullNext < ullRow; ++ullNext)
                    if (!emit(ullNext, 0))
                        return Every::STOPPED;
                ullNext = ullRow + 1;
            } else if (!emit(ullRow, t.ulColumn)) {
                return Every::STOPPED;
            }
        }
        const ULONGLONG ullRunEnd = std::min(ullEnd, rs.ullLast + 1);
        if (job.fInvert)
            for (; ullNext < ullRunEnd; ++ullNext)
                if (!emit(ullNext, 0))
                    return Every::STOPPED;
        r = rs.ullLast + 1;
    }
    return Every::NONE;
}

// The same over the listed rows with indices from iFrom up to iEnd (not
// included) that lie before ullEnd: in the text view the runs of rows that
// hold them, each listed row tested in the run; else (and where a run
// cannot be taken) each row fetched and tested alone.
template <class Emit>
Every EveryListed(ScanRun& job, RowMatcher& matcher, ULONGLONG iFrom, ULONGLONG iEnd,
                  ULONGLONG ullEnd, const std::function<bool()>& fnStop,
                  const std::function<bool()>& fnNotes, Emit&& emit) {
    const LineList& ll = *job.spOnlyRows;
    std::vector<char> buf;
    std::vector<ULONGLONG> vullRows(C_LISTED_BATCH);
    LoadWatch lw;
    ULONG cUntilNote = 0;
    const bool fRuns = RunsOfRows(job, nullptr);
    // The file's bytes a row, about: how long a run to ask for.
    double dBytesPerRow = 80;
    {
        ULONGLONG cRows = 0, cbRead = 0;
        ULONG w = 0;
        BOOL f = FALSE;
        if (QueryDocExtent(&cRows, &w, &f) == 0 && QueryDocBytes(&cbRead, nullptr) == 0 &&
            cRows > 0)
            dBytesPerRow = static_cast<double>(cbRead) / static_cast<double>(cRows) + 1;
    }
    RunCollect rc;
    rc.pMatcher = &matcher;
    // Row ullRow fetched and tested alone; false: the scan ends (*pEvery).
    auto OneRow = [&](ULONGLONG ullRow, Every* pEvery) {
        StretchResult res;
        ScanOneRow(job, matcher, buf, ullRow, lw, res);
        if (res.fStopped || res.fEnd) {
            *pEvery = res.fEnd ? Every::END : Every::STOPPED;
            return false;
        }
        if (res.fFound != (job.fInvert != FALSE) && !emit(ullRow, res.fFound ? res.ullColumn : 0)) {
            *pEvery = Every::STOPPED;
            return false;
        }
        return true;
    };
    for (ULONGLONG i = iFrom; i < iEnd;) {
        const ULONGLONG cBatch = std::min(C_LISTED_BATCH, iEnd - i);
        ll.CopyRows(i, cBatch, vullRows.data());
        for (ULONGLONG k = 0; k < cBatch;) {
            const ULONGLONG ullRow = vullRows[k];
            if (ullRow >= ullEnd)
                return Every::NONE;
            if (job.Cancelled() || (fnStop && fnStop()))
                return Every::STOPPED;
            if (!fnNotes || fnNotes()) {
                job.ullRowNow.store(ullRow, std::memory_order_relaxed);
                if (++cUntilNote >= 256) {
                    cUntilNote = 0;
                    NoteExtent(job);
                }
            }
            Every every = Every::NONE;
            if (!fRuns) {
                if (!OneRow(ullRow, &every))
                    return every;
                ++k;
                continue;
            }
            // A run long enough for the next few listed rows.
            const ULONGLONG ullReach = vullRows[std::min<ULONGLONG>(k + 31, cBatch - 1)];
            const double dBytes = static_cast<double>(ullReach - ullRow + 1) * dBytesPerRow;
            const ULONG cbSpan = static_cast<ULONG>(std::clamp(dBytes, 4096.0, double(SCAN_SPAN)));
            rc.pullListed = vullRows.data() + k;
            rc.cListed = static_cast<size_t>(cBatch - k);
            rc.ullFirst = ullRow;
            rc.vTested.clear();
            rc.cRows = 0;
            rc.fGiveUp = false;
            RowSpan rs{};
            if (SearchRows(ullRow, FALSE, cbSpan, CollectInRun, &rc, &rs) != 0)
                return Every::END;
            if (rs.ulResult != SPAN_NONE || rc.fGiveUp || rs.ullFirst != ullRow ||
                rc.cRows != rs.ullLast - rs.ullFirst + 1 || rc.vTested.empty()) {
                if (!OneRow(ullRow, &every))
                    return every;
                ++k;
                continue;
            }
            for (const RunTested& t : rc.vTested) {
                const ULONGLONG ullAt = ullRow + t.iRow;
                if (ullAt >= ullEnd)
                    return Every::NONE;
                if (t.fHit != (job.fInvert != FALSE) && !emit(ullAt, t.ulColumn))
                    return Every::STOPPED;
            }
            k += rc.vTested.size();
        }
        i += cBatch;
    }
    return Every::NONE;
}

// One stretch's hits, kept until the sink has heard them.
struct Slot {
    std::vector<ULONGLONG> vullRow;
    std::vector<ULONGLONG> vullColumn;
    Every every = Every::NONE;
    bool fDone = false;
    bool fLimitHit = false;
};

struct Shared {
    ScanRun* pJob = nullptr;
    bool fListed = false;
    // Stretch i: rows (fListed: list indices) from ullFirst + i * cPer, cPer
    // of them (the last one up to ullLast, not included).
    ULONGLONG ullFirst = 0;
    ULONGLONG ullLast = 0;
    ULONGLONG cPer = 1;
    ULONG cStretches = 0;
    ULONG cAhead = 1;  // stretches past the one the sink is at a worker may take
    std::atomic<ULONG> iNext{0};
    std::atomic<ULONG> iFirstEnd{0xFFFFFFFFu};
    std::atomic<bool> fStop{false};
    std::mutex mtx;
    std::condition_variable cvDone;  // a stretch is done
    std::condition_variable cvRoom;  // the sink has moved on
    ULONG iSink = 0;                 // under mtx
    std::vector<Slot> vSlot;         // a slot's hits: its worker's until fDone
};

void Worker(Shared& sh, SearchTarget& tgt) {
    ScanRun& job = *sh.pJob;
    RowMatcher matcher(tgt, job.ulCodePage, job.lMode);
    BulkPlan plan = PlanBulk(tgt, job.ulCodePage, job.lMode, FALSE);
    // Its hits go to the slot, never to the sink: the reader may serve.
    StretchRead reader;
    for (;;) {
        const ULONG i = sh.iNext.fetch_add(1);
        if (i >= sh.cStretches)
            return;
        {
            std::unique_lock<std::mutex> lock(sh.mtx);
            while (i >= sh.iSink + sh.cAhead && !sh.fStop.load() && !job.Cancelled())
                sh.cvRoom.wait_for(lock, std::chrono::milliseconds(20));
        }
        Slot& slot = sh.vSlot[i];
        Every every = Every::STOPPED;
        if (!sh.fStop.load() && i <= sh.iFirstEnd.load()) {
            const ULONGLONG ullFrom = sh.ullFirst + i * sh.cPer;
            const ULONGLONG ullTo = i + 1 == sh.cStretches ? sh.ullLast : ullFrom + sh.cPer;
            auto fnStop = [&sh, i] {
                return sh.fStop.load(std::memory_order_relaxed) ||
                       sh.iFirstEnd.load(std::memory_order_relaxed) < i;
            };
            // The calling thread makes the notes.
            auto fnNotes = [] { return false; };
            auto emit = [&slot](ULONGLONG ullRow, ULONGLONG ullColumn) {
                slot.vullRow.push_back(ullRow);
                slot.vullColumn.push_back(ullColumn);
                return true;
            };
            matcher.fLimitHit = false;
            every = sh.fListed ? EveryListed(job, matcher, ullFrom, ullTo, job.ullEndRow, fnStop,
                                             fnNotes, emit)
                               : EveryInRows(job, matcher, plan, ullFrom, ullTo, fnStop, fnNotes,
                                             emit, &reader);
            slot.fLimitHit = matcher.fLimitHit;
        }
        if (every == Every::END) {
            ULONG iOld = sh.iFirstEnd.load();
            while (i < iOld && !sh.iFirstEnd.compare_exchange_weak(iOld, i)) {
            }
        }
        std::lock_guard<std::mutex> lock(sh.mtx);
        slot.every = every;
        slot.fDone = true;
        sh.cvDone.notify_all();
    }
}

// Hands one hit to the sink; false when the sink has heard enough.
bool Deliver(ScanRun& job, ULONGLONG ullRow, ULONGLONG ullColumn) {
    if (job.cHits++ == 0) {
        job.fFound = TRUE;
        job.ullRow = ullRow;
        job.ullColumn = ullColumn;
    }
    return !job.pSink || job.pSink->Hit(ullRow, ullColumn);
}

}  // namespace

bool RunScanEveryThreaded(ScanRun& job) {
    ULONG cWorkers = ScanWorkersWanted();
    if (cWorkers < 2)
        return false;
    ULONGLONG cRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    ULONGLONG cbRead = 0;
    if (QueryDocExtent(&cRows, &ulWidth, &fComplete) != 0 || !fComplete || cRows == 0 ||
        QueryDocBytes(&cbRead, nullptr) != 0 || cbRead == 0 || job.ullStartRow >= cRows)
        return false;
    Shared sh;
    sh.pJob = &job;
    sh.fListed = job.spOnlyRows != nullptr;
    if (sh.fListed) {
        const LineList& ll = *job.spOnlyRows;
        sh.ullFirst = ll.LowerBound(job.ullStartRow);
        sh.ullLast = ll.LowerBound(std::min(job.ullEndRow, cRows));
        if (sh.ullLast <= sh.ullFirst)
            return false;
        sh.cPer = std::max(C_LISTED_STRETCH, (sh.ullLast - sh.ullFirst) / (cWorkers * 8));
    } else {
        if (PlanBulk(job.target, job.ulCodePage, job.lMode, FALSE).kind == BulkPlan::NONE)
            return false;
        ULONGLONG cbStretch = ScanStretchBytesSet();
        if (cbStretch == 0)
            cbStretch = CB_STRETCH_DEFAULT;
        sh.ullFirst = job.ullStartRow;
        // The last stretch goes on as far as the file does, up to the end row.
        sh.ullLast = job.ullEndRow;
        const ULONGLONG cToScan = std::min(job.ullEndRow, cRows) - job.ullStartRow;
        const long double ldPer = static_cast<long double>(cRows) * cbStretch / cbRead;
        sh.cPer = ldPer < 1 ? 1 : ldPer > cRows ? cRows : static_cast<ULONGLONG>(ldPer);
        sh.cPer = std::max(sh.cPer, (cToScan + C_STRETCHES_MAX - 1) / C_STRETCHES_MAX);
    }
    const ULONGLONG cToScan =
        sh.fListed ? sh.ullLast - sh.ullFirst : std::min(job.ullEndRow, cRows) - job.ullStartRow;
    if (cToScan == 0)
        return false;
    sh.cStretches = static_cast<ULONG>((cToScan + sh.cPer - 1) / sh.cPer);
    if (sh.cStretches < 2)
        return false;
    cWorkers = std::min(cWorkers, sh.cStretches);
    sh.cAhead = 2 * cWorkers;
    std::vector<SearchTarget> vTarget;
    if (!WorkerTargets(job.target, cWorkers, vTarget))
        return false;
    sh.vSlot.resize(sh.cStretches);
    // The calling thread (worker 0) hands the stretches' hits to the sink
    // in row order, the others scan them.
    bool fLimit = false;
    bool fNoWorkers = false;
    RunWorkers(cWorkers + 1, [&](ULONG w, ULONG cRunning) {
        if (w != 0) {
            Worker(sh, vTarget[w - 1]);
            return;
        }
        if (cRunning < 2) {
            fNoWorkers = true;
            return;
        }
        for (ULONG i = 0; i < sh.cStretches && !sh.fStop.load(); ++i) {
            Slot& slot = sh.vSlot[i];
            {
                std::unique_lock<std::mutex> lock(sh.mtx);
                while (!slot.fDone) {
                    sh.cvDone.wait_for(lock, std::chrono::milliseconds(20));
                    if (!slot.fDone) {
                        lock.unlock();
                        NoteProgress(job);
                        lock.lock();
                    }
                }
            }
            fLimit = fLimit || slot.fLimitHit;
            if (slot.every == Every::STOPPED && job.Cancelled())
                break;
            for (size_t k = 0; k < slot.vullRow.size(); ++k) {
                if (!Deliver(job, slot.vullRow[k], slot.vullColumn[k])) {
                    sh.fStop.store(true);
                    break;
                }
            }
            std::vector<ULONGLONG>().swap(slot.vullRow);
            std::vector<ULONGLONG>().swap(slot.vullColumn);
            {
                std::lock_guard<std::mutex> lock(sh.mtx);
                sh.iSink = i + 1;
                sh.cvRoom.notify_all();
            }
            if (slot.every != Every::NONE)
                break;
            job.ullRowNow.store(
                sh.fListed ? job.spOnlyRows->At(sh.ullFirst +
                                                std::min<ULONGLONG>((i + 1) * sh.cPer, cToScan - 1))
                           : sh.ullFirst + (i + 1) * sh.cPer,
                std::memory_order_relaxed);
            NoteExtent(job);
        }
        std::lock_guard<std::mutex> lock(sh.mtx);
        sh.fStop.store(true);
        sh.cvRoom.notify_all();
    });
    if (fNoWorkers)
        return false;
    job.fLimitHit = fLimit ? TRUE : FALSE;
    return true;
}

void RunScanEvery(ScanRun& job) {
    if (job.ullEndRow <= job.ullStartRow)
        return;
    if (RunScanEveryThreaded(job))
        return;
    RowMatcher matcher(job.target, job.ulCodePage, job.lMode);
    auto emit = [&job](ULONGLONG ullRow, ULONGLONG ullColumn) {
        return Deliver(job, ullRow, ullColumn);
    };
    if (job.spOnlyRows) {
        const LineList& ll = *job.spOnlyRows;
        EveryListed(job, matcher, ll.LowerBound(job.ullStartRow), ll.Count(), job.ullEndRow,
                    nullptr, nullptr, emit);
    } else {
        BulkPlan plan = PlanBulk(job.target, job.ulCodePage, job.lMode, FALSE);
        // The sink hears each hit as it comes: no reader pins the document
        // meanwhile.
        EveryInRows(job, matcher, plan, job.ullStartRow, job.ullEndRow, nullptr, nullptr, emit,
                    nullptr);
    }
    job.fLimitHit = matcher.fLimitHit ? TRUE : FALSE;
}
