// The reader thread: reads the file block by block beside the window,
// indexes the lines of each block and rests between blocks at the pace it
// is given.
//
// Resting, it reads a block of READ_REST after each rest of the pace
// (READ_PACE ms at the lowest priority unless set otherwise), so a file of
// a few MB is indexed in seconds without taking the disk or a core from
// the user. What a block holds is found and appended to the index without
// the lock and published under it (PublishRead): the counts, the widest
// line and the bytes read, then a post of hevProgress, on which the waits
// for rows wake. The block that completes the file closes the reader's
// handle and counts the reader out under the same hold of the lock: once
// StopReader has returned, the thread touches nothing of the document.
//
// Hurried (a caller of HurryReader holds the window's thread, or the pace
// is 0), it rests no more. Lines are then read in runs of up to RUN_PIECES
// pieces of READ_BLOCK: the piece pool's workers read twice as many pieces
// as there are workers at once and scan each, as if nothing came before it,
// straight into the index's codes (StretchLines), and the reader appends
// them in the file's order, a piece's codes in one step, carrying what one
// piece's end left open into the next (a CR whose LF opens the next
// piece), so that it alone writes the index, as when resting. A resting
// block goes the same way on the reader's thread. Records have one framer
// and go block by block in the file's order.
//
// StopReader, SetReadPace and HurryReader post hevWake, so that a resting
// reader need not finish its rest. The stop is seen before the next block;
// a run asked to stop keeps what it merged, and the pieces still reading
// finish before the handle is closed.
//
// Two pools of threads, on purpose. The piece pool's workers live with
// the process and work only while the reader is hurried; the scan
// engine's stretch workers are started and joined for one scan, and only
// over a file that has finished loading. So the two do not compete for the
// cores, and one pool for both would need a scheduler of its own in the
// document (below the scan) or in the platform, to mend nothing.
#include "document/doc_internal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The reader's own buffer for one block (the reader thread, or the open
// before the thread exists, is its only user).
PBYTE ReadBuffer() {
    static PBYTE pb = [] {
        PVOID pv = nullptr;
        return DosAllocMem(&pv, READ_BLOCK, PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR
                   ? static_cast<PBYTE>(pv)
                   : nullptr;
    }();
    return pb;
}

namespace {

// What the scan of one block found, published after it.
struct IndexSink {
    LineIndex* pli;
    ULONGLONG cLines;  // entries written, including those of this block
    ULONG cchWidest;
    ULONGLONG ullLast;
    bool fFull = false;
};

BOOL AppendStarts(const ULONGLONG* pull, ULONG c, PVOID pv) {
    auto* ps = static_cast<IndexSink*>(pv);
    for (ULONG i = 0; i < c; ++i) {
        if (!AppendLineStart(ps->pli, pull[i])) {
            ps->fFull = true;
            return FALSE;
        }
        // The width estimate discounts two terminator bytes; the painter
        // widens the view to what it actually draws.
        ps->cchWidest = std::max(ps->cchWidest, LineWidthEstimate(pull[i] - ps->ullLast));
        ps->ullLast = pull[i];
        ++ps->cLines;
    }
    return TRUE;
}

// The record framer's sink: each record's text start is a row start; the
// first record's goes to ullFirstText, row 0 being at offset 0 in the index.
struct RecordSink {
    IndexSink* ps;
    RecordFramer* pfr;
    ULONGLONG cRecords;     // records the index holds, with this block's
    ULONGLONG ullBreakRow;  // the first row framed after the break
    ULONGLONG ullFirstText;
};

}  // namespace

void AppendRecord(const RecordSpan* prs, PVOID pv) {
    auto* prk = static_cast<RecordSink*>(pv);
    IndexSink* ps = prk->ps;
    if (ps->fFull)
        return;
    if (prk->pfr->fBroken && prk->ullBreakRow == ~0ull)
        prk->ullBreakRow = prk->cRecords;
    if (prk->cRecords == 0) {
        // The index keeps 0 for row 0; later rows' deltas count from it.
        prk->ullFirstText = prs->ullText;
    } else if (!AppendLineStart(ps->pli, prs->ullText)) {
        ps->fFull = true;
        return;
    } else {
        ++ps->cLines;
    }
    ++prk->cRecords;
    if (prs->cbText > ps->cchWidest)
        ps->cchWidest = prs->cbText > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(prs->cbText);
}

namespace {

// The formats whose rows are line starts found by a scanner, which the
// hurried reader runs on pieces beside each other; the others go through
// the framer, in the file's order.
bool FramedByScanner(ULONG ulFormat) {
    return ulFormat == RECFM_LINES || ulFormat == RECFM_EBCDIC;
}

// The scanner of the document's format (set at the open, before the reader
// and its workers start).
PFNSCANSTARTS pfnScanStarts = ScanLineStarts;

}  // namespace

void SetRowScanner(ULONG ulFormat, ULONG ulEncoding) {
    pfnScanStarts = ulFormat == RECFM_EBCDIC ? ScanEbcdicStarts : ScanLineStarts;
    if (ulFormat == RECFM_LINES && ulEncoding == DOCENC_UTF16LE)
        pfnScanStarts = ScanUtf16LeStarts;
    else if (ulFormat == RECFM_LINES && ulEncoding == DOCENC_UTF16BE)
        pfnScanStarts = ScanUtf16BeStarts;
}

namespace {

// Scans a block into *psl (closed after): the bytes' scanner straight into
// the codes, another through its sink.
void ScanStretch(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending, StretchLines* psl) {
    psl->Reset();
    if (pfnScanStarts == ScanLineStarts)
        ScanStretchLines(pb, cb, ibBlock, pfPending, psl);
    else
        pfnScanStarts(pb, cb, ibBlock, pfPending, KeepStretchStarts, psl);
    psl->Close();
}

// Appends the starts of *psl, counted from ibFrom, through the sink.
void AppendStretch(const StretchLines* psl, ULONGLONG ibFrom, IndexSink* ps) {
    if (!AppendStretchLines(ps->pli, psl, ibFrom, &ps->cchWidest))
        ps->fFull = true;
    ps->cLines = ps->pli->cWritten;
    ps->ullLast = ps->pli->ullLast;
}

// Room for the codes of one block of the resting reader (its thread, or the
// open before it, is the only user), or null.
PBYTE BlockCodes() {
    static PBYTE pb = [] {
        PVOID pv = nullptr;
        return DosAllocMem(&pv, READ_BLOCK + 64, PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR
                   ? static_cast<PBYTE>(pv)
                   : nullptr;
    }();
    return pb;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
void CloseDocFile() {
    if (doc.hFile != HFILE_NONE) {
        DosClose(doc.hFile);
        doc.hFile = HFILE_NONE;
        if (doc.hevProgress)
            DosPostEventSem(doc.hevProgress);
    }
}

namespace {

// Makes what the reader found up to ibRead visible: the lines, the widest,
// the bytes read. fShort: the file ended early there (a short read or an
// error). Returns whether the file is still being loaded; *pfStop whether
// the reader is asked to stop. The reader thread
// (fReader) that ends the loading also counts itself out under the same
// hold of the lock: once the file is closed, StopReader returns and the
// document may be freed and reopened, so the thread must not take the lock
// again.
bool PublishRead(const IndexSink& sink, ULONGLONG ibRead, bool fShort, bool fReader,
                 bool* pfStop = nullptr, const RecordSink* prk = nullptr) {
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    if (pfStop)
        *pfStop = doc.fStopReader != FALSE;
    PublishLines(&doc.index);
    doc.cLines = sink.cLines;
    doc.cchWidest = sink.cchWidest;
    if (sink.fFull)
        doc.fIndexFull = TRUE;
    if (prk) {
        doc.ullBreakRow = prk->ullBreakRow;
        doc.ullFirstText = prk->ullFirstText;
        doc.fBroken = doc.framer.fBroken;
        doc.ullBreak = doc.framer.ullBreak;
    }
    doc.cbRead = ibRead;
    const bool fEnd = fShort || doc.cbRead >= doc.cbFile;
    if (fEnd) {
        CloseDocFile();  // posts the progress itself
        if (fReader)
            doc.cReaders.fetch_sub(1);
    } else {
        DosPostEventSem(doc.hevProgress);
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    return !fEnd;
}

// ReadNextBlock's work. *pfLoading tells whether the file is still open
// after the block.
BOOL ReadBlock(ULONG cbBlock, bool fReader, bool* pfLoading) {
    // Only the reader (or the open before it) changes hFile and cbRead, so
    // it reads them without the lock; the read and the scan run without it
    // too, and only what they found is published under it.
    *pfLoading = false;
    if (doc.hFile == HFILE_NONE)
        return FALSE;
    PBYTE pb = ReadBuffer();
    const ULONGLONG ib = doc.cbRead;
    ULONG cbWant = 0;
    ULONG cbGot = 0;
    APIRET rc = ERROR_READ_FAULT;
    IndexSink sink{&doc.index, doc.index.cWritten, doc.cchWidest, doc.index.ullLast};
    // The size grows while the file is followed (ExtendDocument): taken
    // under the lock.
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const ULONGLONG cbFile = doc.cbFile;
    DosReleaseMutexSem(doc.hmtxDoc);
    const bool fRecords = !FramedByScanner(doc.rf.ulFormat);
    RecordSink rsink{&sink, &doc.framer, doc.framer.cRecords, doc.ullBreakRow, doc.ullFirstText};
    doc.framer.pvSink = &rsink;
    if (ib < cbFile && pb) {
        cbWant = static_cast<ULONG>(
            std::min<ULONGLONG>(std::min<ULONG>(cbBlock, READ_BLOCK), cbFile - ib));
        rc = DosReadAt(doc.hFile, ib, pb, cbWant, &cbGot);
        if (!doc.fIndexFull && cbGot > 0) {
            if (fRecords) {
                FrameRecords(&doc.framer, pb, cbGot, ib);
            } else if (PBYTE pbCodes = BlockCodes()) {
                // The starts found count from the byte before the block: a
                // UTF-16 unit the block's edge split starts there.
                StretchLines sl;
                sl.pbCodes = pbCodes;
                sl.ullOrigin = ib > 0 ? ib - 1 : 0;
                ULONG fPending = doc.fPendingStart;
                ScanStretch(pb, cbGot, ib, &fPending, &sl);
                doc.fPendingStart = fPending;
                AppendStretch(&sl, sl.ullOrigin, &sink);
            } else {
                ULONG fPending = doc.fPendingStart;
                pfnScanStarts(pb, cbGot, ib, &fPending, AppendStarts, &sink);
                doc.fPendingStart = fPending;
            }
        }
    }
    // The framer hands on the last record once the file has ended.
    if (fRecords && !doc.fIndexFull && (rc != NO_ERROR || cbGot < cbWant || ib + cbGot >= cbFile))
        FinishRecords(&doc.framer);

    doc.framer.pvSink = nullptr;
    *pfLoading = PublishRead(sink, ib + cbGot, rc != NO_ERROR || cbGot < cbWant, fReader, nullptr,
                             fRecords ? &rsink : nullptr);
    return (rc == NO_ERROR && cbGot == cbWant) ? TRUE : FALSE;
}

// Hurried reading: pieces of READ_BLOCK read and scanned by a few worker
// threads at once, their starts appended to the index in the file's order
// by the reader, which alone writes the index as before.
constexpr ULONG PIECES_AHEAD = 2 * PIECE_WORKERS;  // the most pieces in flight
constexpr ULONG RUN_PIECES = 64;                   // pieces a run reads before the reader looks up

struct Piece {
    // The job
    HFILE hf = HFILE_NONE;
    ULONGLONG ib = 0;
    ULONG cbWant = 0;
    bool fScan = true;
    PBYTE pbRead = nullptr;  // READ_BLOCK bytes, read into
    // What it found: the starts as the index's codes, counted from ib and
    // found as if no block came before (the reader adds what the previous
    // piece left open).
    ULONG cbGot = 0;
    APIRET rc = NO_ERROR;
    ULONG fPendingOut = PENDING_NONE;
    BYTE bFirst = 0;
    BYTE bSecond = 0;
    StretchLines sl;
    bool fDone = false;
};

// The workers live with the process and wait for pieces.
class PiecePool {
public:
    // As many workers as PIECE_WORKERS, or as the processor runs threads
    // (2 at least); twice as many pieces in flight.
    PiecePool() {
        const ULONG cCores = std::thread::hardware_concurrency();
        cWorkers_ = std::clamp<ULONG>(cCores, 2, PIECE_WORKERS);
        for (ULONG i = 0; i < cWorkers_; ++i)
            std::thread([this] { Work(); }).detach();
    }
    ULONG PiecesAhead() const { return 2 * cWorkers_; }
    void Submit(Piece* pp) {
        std::lock_guard<std::mutex> lock(mtx_);
        pp->fDone = false;
        q_.push_back(pp);
        cvWork_.notify_one();
    }
    void Wait(Piece* pp) {
        std::unique_lock<std::mutex> lock(mtx_);
        cvDone_.wait(lock, [pp] { return pp->fDone; });
    }

private:
    void Work() {
        for (;;) {
            Piece* pp;
            {
                std::unique_lock<std::mutex> lock(mtx_);
                cvWork_.wait(lock, [this] { return !q_.empty(); });
                pp = q_.front();
                q_.pop_front();
            }
            pp->cbGot = 0;
            pp->sl.Reset();
            pp->fPendingOut = PENDING_NONE;
            pp->rc = DosReadAt(pp->hf, pp->ib, pp->pbRead, pp->cbWant, &pp->cbGot);
            if (pp->cbGot > 0) {
                pp->bFirst = pp->pbRead[0];
                pp->bSecond = pp->cbGot > 1 ? pp->pbRead[1] : 0;
                if (pp->fScan)
                    ScanStretch(pp->pbRead, pp->cbGot, 0, &pp->fPendingOut, &pp->sl);
            }
            std::lock_guard<std::mutex> lock(mtx_);
            pp->fDone = true;
            cvDone_.notify_all();
        }
    }
    ULONG cWorkers_ = 0;
    std::mutex mtx_;
    std::condition_variable cvWork_;
    std::condition_variable cvDone_;
    std::deque<Piece*> q_;
};

PiecePool& Pool() {
    static PiecePool* p = new PiecePool;  // lives with the process
    return *p;
}

// Appends what piece pp found to the index through the sink, after what the
// previous piece left open in *pfPending.
void MergePiece(Piece* pp, ULONG* pfPending, IndexSink* ps) {
    if (!pp->fScan || pp->cbGot == 0)
        return;
    // A terminator at the previous piece's end starts a line here, unless
    // it was a CR whose LF opens this piece: the LF's own start stands.
    const bool fLfFirst = doc.ulEncoding == DOCENC_UTF16LE   ? pp->bFirst == 10 && pp->bSecond == 0
                          : doc.ulEncoding == DOCENC_UTF16BE ? pp->bFirst == 0 && pp->bSecond == 10
                                                             : pp->bFirst == 10;
    if (*pfPending != PENDING_NONE && !(*pfPending == PENDING_CR && fLfFirst)) {
        const ULONGLONG ull = pp->ib;
        if (!AppendStarts(&ull, 1, ps))
            return;
    }
    AppendStretch(&pp->sl, pp->ib, ps);
    *pfPending = pp->fPendingOut;
}

// The pieces of the hurried reader with their buffers, while it reads
// (the reader thread's own); the buffers are released when it rests or
// the file is complete, so that they do not stay in memory with the
// document.
Piece aPiece[PIECES_AHEAD];

bool PieceBuffers() {
    for (Piece& p : aPiece) {
        PVOID pvRead = p.pbRead;
        PVOID pvCodes = p.sl.pbCodes;
        if (!pvRead &&
            DosAllocMem(&pvRead, READ_BLOCK, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
            return false;
        p.pbRead = static_cast<PBYTE>(pvRead);
        if (!pvCodes &&
            DosAllocMem(&pvCodes, READ_BLOCK + 64, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
            return false;
        p.sl.pbCodes = static_cast<PBYTE>(pvCodes);
    }
    return true;
}

void FreePieceBuffers() {
    for (Piece& p : aPiece) {
        DosFreeMem(p.pbRead);
        DosFreeMem(p.sl.pbCodes);
        p.pbRead = nullptr;
        p.sl.pbCodes = nullptr;
    }
}

// Up to RUN_PIECES pieces, read and indexed in parallel, each published as
// soon as it is merged. The file handle is closed only after every piece
// reading from it is done.
void ReadRun(bool* pfLoading) {
    *pfLoading = false;
    if (doc.hFile == HFILE_NONE)
        return;
    const ULONGLONG ibRun = doc.cbRead;
    const ULONGLONG cbLeft = doc.cbFile > ibRun ? doc.cbFile - ibRun : 0;
    const ULONG cPieces =
        static_cast<ULONG>(std::min<ULONGLONG>(RUN_PIECES, (cbLeft + READ_BLOCK - 1) / READ_BLOCK));
    if (cPieces == 0) {
        FreePieceBuffers();
        IndexSink sink{&doc.index, doc.index.cWritten, doc.cchWidest, doc.index.ullLast};
        *pfLoading = PublishRead(sink, ibRun, true, true);
        return;
    }
    if (!PieceBuffers()) {
        // No memory for the pieces: block by block on this thread.
        FreePieceBuffers();
        ReadBlock(READ_BLOCK, true, pfLoading);
        return;
    }
    PiecePool& pool = Pool();
    ULONG cSubmitted = 0;
    auto SubmitNext = [&] {
        Piece& p = aPiece[cSubmitted % PIECES_AHEAD];
        p.hf = doc.hFile;
        p.ib = ibRun + static_cast<ULONGLONG>(cSubmitted) * READ_BLOCK;
        p.cbWant = static_cast<ULONG>(std::min<ULONGLONG>(READ_BLOCK, doc.cbFile - p.ib));
        p.fScan = !doc.fIndexFull;
        pool.Submit(&p);
        ++cSubmitted;
    };
    while (cSubmitted < std::min(cPieces, pool.PiecesAhead()))
        SubmitNext();
    IndexSink sink{&doc.index, doc.index.cWritten, doc.cchWidest, doc.index.ullLast};
    for (ULONG k = 0; k < cPieces; ++k) {
        Piece& p = aPiece[k % PIECES_AHEAD];
        pool.Wait(&p);
        if (!doc.fIndexFull && !sink.fFull) {
            ULONG fPending = doc.fPendingStart;
            MergePiece(&p, &fPending, &sink);
            doc.fPendingStart = fPending;
        }
        const bool fShort = p.rc != NO_ERROR || p.cbGot < p.cbWant;
        const ULONGLONG ibRead = p.ib + p.cbGot;
        if (fShort || ibRead >= doc.cbFile) {
            // The last piece of the file, or where it ended early: the
            // pieces still reading finish before the handle is closed.
            // Their buffers go before the file is closed: once it is, the
            // next document's reader may start.
            for (ULONG j = k + 1; j < cSubmitted; ++j)
                pool.Wait(&aPiece[j % PIECES_AHEAD]);
            FreePieceBuffers();
            *pfLoading = PublishRead(sink, ibRead, fShort, true);
            return;
        }
        bool fStop = false;
        PublishRead(sink, ibRead, false, true, &fStop);
        if (fStop) {
            // The reader is asked to stop: what was merged stands, the rest
            // is dropped once no worker reads the file any more.
            for (ULONG j = k + 1; j < cSubmitted; ++j)
                pool.Wait(&aPiece[j % PIECES_AHEAD]);
            FreePieceBuffers();
            break;
        }
        if (cSubmitted < cPieces)
            SubmitNext();
    }
    // A reader that rests from here on does not keep the pieces' memory.
    if (!doc.cHurry.load() && doc.ulReadPace.load() != 0)
        FreePieceBuffers();
    *pfLoading = true;
}

}  // namespace

BOOL ReadNextBlock(ULONG cbBlock) {
    bool fLoading;
    return ReadBlock(cbBlock, false, &fLoading);
}

BOOL ReadNextPage() {
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const BOOL fRead = ReadNextBlock(READ_PAGE);
    DosReleaseMutexSem(doc.hmtxDoc);
    return fRead;
}

void ReaderThread() {
    for (;;) {
        if (doc.fReadLowPriority.load())
            DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, PRTYD_MINIMUM, 0);
        const ULONG ulPace = doc.cHurry.load() ? 0 : doc.ulReadPace.load();
        if (ulPace != 0) {
            DosWaitEventSem(doc.hevWake, ulPace);  // woken early by StopReader and HurryReader
            DosResetEventSem(doc.hevWake, nullptr);
        }
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        if (doc.fStopReader || doc.hFile == HFILE_NONE) {
            CloseDocFile();
            doc.cReaders.fetch_sub(1);
            DosReleaseMutexSem(doc.hmtxDoc);
            return;
        }
        DosReleaseMutexSem(doc.hmtxDoc);
        // Resting, a small block after each rest; hurried, large ones.
        const bool fHurried = doc.cHurry.load() || doc.ulReadPace.load() == 0;
        // The block that completes the file closes it and ends the reader
        // (ReadBlock counts it out). Resting once more would let the next
        // open's StopReader see no reader and this one go on with the next
        // file beside its own reader.
        // Records are framed in the file's order by the one framer: no
        // pieces scanned beside each other for them.
        bool fLoading;
        // Pieces scan on their own from a unit's start: a UTF-16 file read
        // to an odd offset (it grew so) goes on block by block.
        if (fHurried && FramedByScanner(doc.rf.ulFormat) &&
            !(IsUtf16(doc.ulEncoding) && (doc.cbRead & 1) != 0))
            ReadRun(&fLoading);
        else
            ReadBlock(fHurried ? READ_BLOCK : READ_REST, true, &fLoading);
        if (!fLoading)
            return;  // nothing of the document may be touched from here on
    }
}

void SetReadPace(ULONG ulPaceMs, BOOL fLowPriority) {
    doc.ulReadPace.store(ulPaceMs);
    doc.fReadLowPriority.store(fLowPriority);
    if (DocSemaphoresReady())
        DosPostEventSem(doc.hevWake);
}

void HurryReader(BOOL fHurry) {
    if (!fHurry) {
        // The reader sees the pace again before its next rest; waking it
        // here would have it read a block it was not asked for.
        ULONG c = doc.cHurry.load();
        while (c > 0 && !doc.cHurry.compare_exchange_weak(c, c - 1)) {
        }
        return;
    }
    doc.cHurry.fetch_add(1);
    if (DocSemaphoresReady())
        DosPostEventSem(doc.hevWake);
}

BOOL ReaderHurried() {
    return doc.cHurry.load() != 0;
}

void StopReader() {
    if (!DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    if (doc.hFile != HFILE_NONE) {
        doc.fStopReader = TRUE;
        DosPostEventSem(doc.hevWake);
        while (doc.hFile != HFILE_NONE) {
            DosResetEventSem(doc.hevProgress, nullptr);
            DosReleaseMutexSem(doc.hmtxDoc);
            DosWaitEventSem(doc.hevProgress, ROW_POLL);
            DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        }
    }
    DosReleaseMutexSem(doc.hmtxDoc);
}

// Starts the reader thread for the rest of the open file (the caller holds
// the lock).
void StartReader() {
    doc.cReaders.fetch_add(1);
    if (DosCreateThread(
            nullptr, [](PVOID) { ReaderThread(); }, nullptr, CREATE_READY, READER_STACK) !=
        NO_ERROR) {
        doc.cReaders.fetch_sub(1);
        // Without a reader the document would never complete: read the
        // rest now.
        while (ReadNextBlock(READ_BLOCK)) {
        }
    }
}
