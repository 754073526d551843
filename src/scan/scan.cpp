// The scan: walks the rows from the start row in the scan's direction,
// testing each one, on a thread of its own or the caller's, and hands what
// it finds to the caller's sink. Each scan has its own run record: a scan
// that was cancelled stops before its next row and never touches the state
// of a later scan.
#include "scan/scan_internal.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/doscalls/doscalls.h"
#include "platform/utf8cut.h"

namespace {

// The reader reads without its rests while a scan runs: the user waits
// behind the progress dialog for the rows still to come.
struct Hurry {
    Hurry() { HurryReader(TRUE); }
    ~Hurry() { HurryReader(FALSE); }
};

}  // namespace

void SearchFileSpan(ViewMode lMode, const char* pchRow, ULONG cbLength, PULONG pichStart,
                    PULONG pcchFile) {
    QueryFileSpan(lMode, pchRow, cbLength, pichStart, pcchFile);
}

USHORT SearchFetchRow(ULONGLONG ullRow, std::vector<char>& buf, PULONG pcbLength, bool fWhole) {
    // The one place the search reads the document. FetchRow reports a
    // row's whole length: a row longer than the buffer grows it and is
    // fetched again, so the buffer settles at the longest row.
    if (buf.size() < ROW_BUFFER)
        buf.resize(ROW_BUFFER);
    // A row still being read is tested once it is whole: its part read so
    // far could end inside the target.
    if (fWhole)
        WaitForWholeRow(ullRow);
    for (;;) {
        ULONG cb = 0;
        const USHORT us = FetchRow(ullRow, buf.data(), static_cast<ULONG>(buf.size()), &cb);
        if (us != 0 || cb <= buf.size() || cb > LONG_ROW) {
            *pcbLength = cb;
            return us;
        }
        buf.resize(cb);
    }
}

namespace {

// Where a scan goes after the rows down to or up to ullRow; FALSE at the end.
bool StepRow(ULONGLONG& r, ULONGLONG ullRow, BOOL fReverse) {
    if (fReverse) {
        if (ullRow == 0)
            return false;
        r = ullRow - 1;
    } else {
        if (ullRow == ~0ull)
            return false;
        r = ullRow + 1;
    }
    return true;
}

enum class RowResult { NONE, FOUND, END, STOPPED };

// Under UTF-8 a window starts and ends at a character: the place ib of the
// cb bytes at pch moved forward past the bytes that continue one.
ULONG CharStart(ULONG ulCodePage, const char* pch, ULONG cb, ULONG ib) {
    if (ulCodePage != CP_UTF8)
        return ib;
    const ULONG cbMost = ib < cb ? std::min<ULONG>(3, cb - ib) : 0;
    return static_cast<ULONG>(kv::Utf8SkipContinuation(pch, ib, cbMost));
}

// The characters among the cb bytes at pch (bytes, but under UTF-8).
ULONGLONG CharsIn(ULONG ulCodePage, const char* pch, ULONG cb) {
    if (ulCodePage != CP_UTF8)
        return cb;
    ULONG cContinuing = 0;
    for (ULONG i = 0; i < cb; ++i)
        cContinuing += kv::Utf8IsContinuation(static_cast<UCHAR>(pch[i])) ? 1 : 0;
    return cb - cContinuing;
}

// A row too long to be tested whole, tested window by window: each window
// takes LONG_ROW_WINDOW bytes from where the last one ended, with up to
// LONG_ROW_OVERLAP bytes before them as context and as many after them
// for a match that starts in the window and ends beyond it. A cancel is
// seen between windows.
RowResult TestLongRow(StretchResult& res, RowMatcher& matcher, std::vector<char>& buf, ULONGLONG r,
                      ULONG ulCodePage, const ScanRun& job) {
    const ULONG cbMost = LONG_ROW_WINDOW + 2 * LONG_ROW_OVERLAP;
    if (buf.size() < cbMost)
        buf.resize(cbMost);
    ULONGLONG ib = 0;        // where this window's own bytes start in the row
    ULONGLONG ullChars = 0;  // the row's characters before ib
    for (;;) {
        if (job.Cancelled())
            return RowResult::STOPPED;
        const ULONG cbContext = static_cast<ULONG>(std::min<ULONGLONG>(ib, LONG_ROW_OVERLAP));
        RowPart rp{};
        // Tabs stay as they are: a tab is one character of the row tested.
        if (FetchRowPart(r, ib - cbContext, 0, buf.data(), cbMost, &rp) != 0)
            return RowResult::END;
        const ULONG cb = rp.cchPart;
        if (cb <= cbContext)
            return RowResult::NONE;
        const bool fRowEnd = ib - cbContext + cb >= rp.cchRow;
        ULONG cbTest = cb;
        if (!fRowEnd && ulCodePage == CP_UTF8) {
            // The window ends before its last character, which may go on
            // past it; the next window holds it whole.
            ULONG ib1 = cb - 1;
            while (ib1 > cbContext && cb - ib1 < 4 &&
                   kv::Utf8IsContinuation(static_cast<UCHAR>(buf[ib1])))
                --ib1;
            cbTest = ib1;
        }
        ULONG ulColumn = 0;
        if (matcher.TestWindow(buf.data(), cbTest, cbContext, rp.cchPrefix, fRowEnd, &ulColumn)) {
            res.fFound = true;
            res.ullRow = r;
            res.ullColumn = ullChars + ulColumn;
            return RowResult::FOUND;
        }
        if (fRowEnd)
            return RowResult::NONE;
        const ULONG ibNext = CharStart(ulCodePage, buf.data(), cbTest,
                                       std::min<ULONG>(cbContext + LONG_ROW_WINDOW, cbTest));
        // Bytes the file no longer holds end the row.
        if (ibNext <= cbContext)
            return RowResult::NONE;
        ullChars += CharsIn(ulCodePage, buf.data() + cbContext, ibNext - cbContext);
        ib += ibNext - cbContext;
    }
}

RowResult TestRow(StretchResult& res, RowMatcher& matcher, std::vector<char>& buf, ULONGLONG r,
                  LoadWatch& lw, const ScanRun& job) {
    ULONG cb = 0;
    // A row that cannot be fetched is the end: past the last row once
    // loading has ended (the forward end follows the growing file), no
    // document, or the lock not obtained.
    if (SearchFetchRow(r, buf, &cb, lw.MayBeCut()) != 0)
        return RowResult::END;
    if (cb > buf.size())
        return TestLongRow(res, matcher, buf, r, job.ulCodePage, job);
    ULONG ulColumn = 0;
    if (!matcher.Test(buf.data(), cb, &ulColumn))
        return RowResult::NONE;
    res.fFound = true;
    res.ullRow = r;
    res.ullColumn = ulColumn;
    return RowResult::FOUND;
}

// The hex rows from ullRow on (fReverse: back) as a run of the file's
// bytes, in the rows SearchRows would report.
USHORT SearchHexRows(ULONGLONG ullRow, BOOL fReverse, BulkPlan& plan, RowSpan& rs) {
    if (ullRow >= ~0ull / 16)
        return DOC_FAILED;
    const ULONGLONG ib = (fReverse ? ullRow + 1 : ullRow) * 16;
    ByteSpan bs{};
    // Back from a row the file does not reach is the end, as its fetch is.
    if (SearchBytes(ib, fReverse, SCAN_SPAN, FindInHexBytes, &plan, &bs) != 0 ||
        bs.ibEnd <= ullRow * 16)
        return DOC_FAILED;
    rs.ulResult = bs.ulResult;
    rs.ullHitRow = bs.ibHit / 16;
    rs.ullLast = (bs.ibEnd - 1) / 16;
    // Forward runs start at a row; one back may start inside its first
    // row, which the next run then holds whole.
    rs.ullFirst = (bs.ibFirst + 15) / 16;
    if (rs.ullFirst > rs.ullLast) {
        rs.ullFirst = rs.ullLast;
        if (rs.ulResult == SPAN_NONE)
            rs.ulResult = SPAN_GIVEUP;
    }
    return 0;
}

// Whether the scan has gone past ullBound after the rows up to ullRow.
bool PastBound(ULONGLONG ullRow, ULONGLONG ullBound, BOOL fReverse) {
    return fReverse ? ullRow <= ullBound : ullRow >= ullBound;
}

}  // namespace

bool LoadWatch::MayBeCut() {
    if (fLoading && cUntilLook-- == 0) {
        ULONGLONG r;
        ULONG w;
        BOOL fComplete = FALSE;
        fLoading = QueryDocExtent(&r, &w, &fComplete) != 0 || !fComplete;
        cUntilLook = 1024;
    }
    return fLoading;
}

void ScanOneRow(ScanRun& job, RowMatcher& matcher, std::vector<char>& buf, ULONGLONG ullRow,
                LoadWatch& lw, StretchResult& res) {
    res = StretchResult{};
    const RowResult rr = TestRow(res, matcher, buf, ullRow, lw, job);
    res.fEnd = rr == RowResult::END;
    res.fStopped = rr == RowResult::STOPPED;
    if (res.fEnd)
        res.ullEndAt = ullRow;
}

void NoteProgress(ScanRun& job) {
    if (!job.pSink || job.fInProgress.test_and_set(std::memory_order_acquire))
        return;
    ScanProgress prog;
    prog.ullStartRow = job.ullStartRow;
    prog.ullRowNow = job.ullRowNow.load(std::memory_order_relaxed);
    prog.ullRowsKnown = job.ullRowsKnown.load(std::memory_order_relaxed);
    prog.ulReadPermille = job.ulReadPermille.load(std::memory_order_relaxed);
    job.pSink->Progress(prog);
    job.fInProgress.clear(std::memory_order_release);
}

void NoteExtent(ScanRun& job) {
    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    ULONGLONG cbRead = 0, cbFile = 0;
    if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) != 0 || QueryDocBytes(&cbRead, &cbFile) != 0)
        return;
    const ULONG ulPermille =
        fComplete || cbFile == 0
            ? 1000
            : static_cast<ULONG>(std::min<ULONGLONG>(cbRead, cbFile) * 1000 / cbFile);
    job.ulReadPermille.store(ulPermille, std::memory_order_relaxed);
    job.ullRowsKnown.store(ullRows, std::memory_order_relaxed);
    NoteProgress(job);
}

void ScanStretch(ScanRun& job, RowMatcher& matcher, BulkPlan& plan, ULONGLONG ullFrom,
                 ULONGLONG ullBound, const std::function<bool()>& fnStop,
                 const std::function<bool()>& fnNotes, StretchResult& res, StretchRead* psr) {
    res = StretchResult{};
    // The reader lets the document go whatever way the stretch ends.
    struct Releaser {
        StretchRead* p;
        ~Releaser() {
            if (p)
                p->Release();
        }
    } releaser{psr};
    const bool fTryRead = psr && plan.kind != BulkPlan::NONE && plan.kind != BulkPlan::HEX_COLUMN;
    const ULONGLONG cbPiece = ScanPieceBytes();
    std::vector<char> buf;
    LoadWatch lw;
    const BOOL fReverse = job.fReverse;
    ULONGLONG r = ullFrom;
    ULONG cUntilNote = 0;
    auto Note = [&](ULONGLONG ull) {
        if (fnNotes && !fnNotes())
            return;
        job.ullRowNow.store(ull, std::memory_order_relaxed);
        // Now and then, and never under the document's lock, nor while the
        // reader pins the document (it looked at the extent as it loaded).
        if (++cUntilNote >= 4096 && !(psr && psr->Holds(ull))) {
            cUntilNote = 0;
            NoteExtent(job);
        } else {
            NoteProgress(job);
        }
    };
    // Every exit but a hit and a stop is the end, or the bound reached.
    auto Step = [&](ULONGLONG ullDone) {
        if (PastBound(ullDone, ullBound, fReverse))
            return false;
        if (!StepRow(r, ullDone, fReverse)) {
            res.fEnd = true;
            return false;
        }
        return true;
    };
    for (;;) {
        Note(r);
        if (job.Cancelled() || (fnStop && fnStop())) {
            res.fStopped = true;
            return;
        }
        if (plan.kind == BulkPlan::NONE) {
            const RowResult rr = TestRow(res, matcher, buf, r, lw, job);
            res.fEnd = rr == RowResult::END;
            res.fStopped = rr == RowResult::STOPPED;
            res.ullEndAt = r;
            if (rr != RowResult::NONE || !Step(r))
                return;
            continue;
        }
        // Runs of rows; only a row holding a candidate is tested, and its
        // own test gives the answer and the column. The reader's piece
        // serves them where it can, else the document.
        if (fTryRead && !psr->Holds(r) && !psr->Refuses()) {
            psr->Release();
            if (!fnNotes || fnNotes())
                NoteExtent(job);
            psr->Load(job.lMode, r, fReverse, ullBound, cbPiece);
        }
        const bool fHeld = psr && psr->Holds(r);
        if (!fHeld && (!fnNotes || fnNotes()))
            NoteExtent(job);
        RowSpan rs{};
        if (fHeld) {
            // A literal takes the whole piece at once: its rows looked up
            // once, and a cancel still seen within a fraction of a ms.
            psr->Rows(r, fReverse, plan.kind == BulkPlan::LITERAL ? ULONG(cbPiece) : SCAN_SPAN,
                      FindInSpan, &plan, &rs);
        } else if ((plan.kind == BulkPlan::HEX_COLUMN
                        ? SearchHexRows(r, fReverse, plan, rs)
                        : SearchRows(r, fReverse, SCAN_SPAN, FindInSpan, &plan, &rs)) != 0) {
            res.fEnd = true;
            res.ullEndAt = r;
            return;
        }
        // A row tested from the piece: none past it ends the scan there.
        auto TestHeld = [&](ULONGLONG ullRow) {
            if (psr && psr->Holds(ullRow)) {
                const char* pch = nullptr;
                ULONG cb = 0;
                if (psr->Row(ullRow, &pch, &cb)) {
                    ULONG ulColumn = 0;
                    if (!matcher.Test(pch, cb, &ulColumn))
                        return RowResult::NONE;
                    res.fFound = true;
                    res.ullRow = ullRow;
                    res.ullColumn = ulColumn;
                    return RowResult::FOUND;
                }
                // A row tested in windows fetches them from the document.
                psr->Release();
            }
            return TestRow(res, matcher, buf, ullRow, lw, job);
        };
        if (rs.ulResult == SPAN_HIT || rs.ulResult == SPAN_PERROW) {
            const RowResult rr = TestHeld(rs.ullHitRow);
            res.fEnd = rr == RowResult::END;
            res.fStopped = rr == RowResult::STOPPED;
            res.ullEndAt = rs.ullHitRow;
            if (rr != RowResult::NONE || !Step(rs.ullHitRow))
                return;
            continue;
        }
        if (rs.ulResult == SPAN_GIVEUP) {
            for (ULONGLONG ull = fReverse ? rs.ullLast : rs.ullFirst;;) {
                Note(ull);
                if (job.Cancelled()) {
                    res.fStopped = true;
                    return;
                }
                const RowResult rr = TestHeld(ull);
                if (rr != RowResult::NONE) {
                    res.fEnd = rr == RowResult::END;
                    res.ullEndAt = ull;
                    res.fStopped = rr == RowResult::STOPPED;
                    return;
                }
                if (ull == (fReverse ? rs.ullFirst : rs.ullLast))
                    break;
                ull = fReverse ? ull - 1 : ull + 1;
            }
        }
        if (!Step(fReverse ? rs.ullFirst : rs.ullLast))
            return;
    }
}

void RunScan(ScanRun& job) {
    job.fFound = FALSE;
    job.cHits = 0;
    // Nothing searched yet: the progress starts at the start row.
    job.ullRowNow.store(job.ullStartRow, std::memory_order_relaxed);
    NoteExtent(job);
    if (job.fNothingLeft)
        return;
    Hurry hurry;
    if (job.want == SCAN_FIRST && (RunScanThreaded(job) || RunScanAhead(job)))
        return;
    if (job.want == SCAN_EVERY && !job.fReverse) {
        RunScanEvery(job);
        return;
    }
    RowMatcher matcher(job.target, job.ulCodePage, job.lMode);
    BulkPlan plan = PlanBulk(job.target, job.ulCodePage, job.lMode, job.fReverse);
    StretchResult res;
    StretchRead reader;
    const ULONGLONG ullBound = job.fReverse ? 0 : ~0ull;
    ScanStretch(job, matcher, plan, job.ullStartRow, ullBound, nullptr, nullptr, res, &reader);
    job.fFound = res.fFound ? TRUE : FALSE;
    job.ullRow = res.ullRow;
    job.ullColumn = res.ullColumn;
    // Every hit: on from the row after each one (at most one a row), until
    // the end, a cancel, or the sink has heard enough.
    while (job.want != SCAN_FIRST && res.fFound) {
        ++job.cHits;
        if (job.want == SCAN_EVERY && job.pSink && !job.pSink->Hit(res.ullRow, res.ullColumn))
            break;
        ULONGLONG ullNext = 0;
        if (!StepRow(ullNext, res.ullRow, job.fReverse))
            break;
        ScanStretch(job, matcher, plan, ullNext, ullBound, nullptr, nullptr, res, &reader);
    }
    job.fLimitHit = matcher.fLimitHit ? TRUE : FALSE;
}

namespace {

std::atomic<ULONG> cScansRunning{0};

// The run of a job: its target prepared, and the compiled record of its
// own. FALSE when the pattern does not compile.
bool MakeRun(const ScanJob& job, ScanRun& run) {
    std::shared_ptr<REGEXP> spCompiled;
    if (job.fRegExp) {
        PREGEXP pre = RegCompile(job.strTarget.c_str());
        if (!pre)
            return false;
        spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
    }
    PrepareTarget(run.target, job.strTarget.c_str(), job.fRegExp, job.fCaseSensitive,
                  std::move(spCompiled));
    run.ulCodePage = job.ulCodePage;
    run.lMode = job.lMode;
    run.ullStartRow = job.ullStartRow;
    run.fReverse = job.fReverse;
    run.fNothingLeft = job.fNothingLeft;
    run.want = job.want;
    run.fInvert = job.fInvert;
    run.spOnlyRows = job.spOnlyRows;
    run.ullEndRow = job.ullEndRow;
    return true;
}

// The whole scan of job for sink, Done included.
void ScanFor(const ScanJob& job, ScanSink& sink, const std::atomic<bool>* pfCancel) {
    ScanRun run;
    run.pSink = &sink;
    if (pfCancel)
        run.pfCancel = pfCancel;
    ScanResult result;
    // A pattern that does not compile matches nothing.
    if (MakeRun(job, run)) {
        RunScan(run);
        result.fFound = run.fFound;
        result.ullRow = run.ullRow;
        result.ullColumn = run.ullColumn;
        result.cHits = run.cHits;
        result.fLimitHit = run.fLimitHit;
    }
    result.fCancelled = run.Cancelled() ? TRUE : FALSE;
    if (job.want == SCAN_FIRST && result.fFound && !result.fCancelled) {
        result.cHits = 1;
        sink.Hit(result.ullRow, result.ullColumn);
    }
    if (job.want == SCAN_COUNT)
        sink.Count(result.cHits);
    sink.Done(result);
}

// What a scan thread is handed: its own copy of the job, the sink it holds
// until Done, and the caller's handle.
struct ThreadArg {
    ScanJob job;
    std::shared_ptr<ScanSink> spSink;
    std::shared_ptr<ScanControl> spControl;
};

void ScanThread(PVOID pArg) {
    std::unique_ptr<ThreadArg> pHeld(static_cast<ThreadArg*>(pArg));
    ScanFor(pHeld->job, *pHeld->spSink, &pHeld->spControl->m_fCancel);
    // The sink goes before the scan counts as ended: nothing of the thread
    // touches it after that.
    pHeld->spSink.reset();
    pHeld->spControl->m_fEnded.store(true, std::memory_order_release);
    pHeld.reset();
    cScansRunning.fetch_sub(1);
}

}  // namespace

void RunScan(const ScanJob& job, ScanSink& sink, const std::atomic<bool>* pfCancel) {
    ScanFor(job, sink, pfCancel);
}

ULONG ScanThreadsRunning() {
    return cScansRunning.load();
}

std::shared_ptr<ScanControl> StartScan(const ScanJob& job, std::shared_ptr<ScanSink> spSink) {
    auto spControl = std::make_shared<ScanControl>();
    auto* pArg = new ThreadArg{job, std::move(spSink), spControl};
    cScansRunning.fetch_add(1);
    TID tid = 0;
    if (DosCreateThread(&tid, ScanThread, pArg, CREATE_READY, SCAN_STACK) != NO_ERROR) {
        delete pArg;
        cScansRunning.fetch_sub(1);
        return nullptr;
    }
    return spControl;
}
