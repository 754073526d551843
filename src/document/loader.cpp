// The file loader and the reader thread: the file is read block by block
// and only its line index stays in memory; rows are read again through the
// block cache when they are shown or searched.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

Document doc;

namespace {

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
        ULONGLONG d = pull[i] - ps->ullLast;
        if (d > 1)
            d -= 2;
        if (d > ps->cchWidest)
            ps->cchWidest = d > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(d);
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

// The formats whose rows are line starts found by a scanner, which the
// hurried reader runs on pieces beside each other; the others go through
// the framer, in the file's order.
bool FramedByScanner(ULONG ulFormat) {
    return ulFormat == RECFM_LINES || ulFormat == RECFM_EBCDIC;
}

// The scanner of the document's format (set at the open, before the reader
// and its workers start).
PFNSCANSTARTS pfnScanStarts = ScanLineStarts;

RecordFormat& NextFormat() {
    static RecordFormat rf;
    return rf;
}

}  // namespace

void SetDocRecordFormat(const RecordFormat* prf) {
    NextFormat() = prf ? *prf : RecordFormat{};
}

void QueryDocRecordFormat(RecordFormat* prf) {
    if (!prf || !DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    *prf = doc.rf;
    DosReleaseMutexSem(doc.hmtxDoc);
}

BOOL QueryRecordBreak(ULONGLONG* pullBreak) {
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return FALSE;
    const BOOL fBroken = doc.fBroken;
    if (pullBreak)
        *pullBreak = doc.ullBreak;
    DosReleaseMutexSem(doc.hmtxDoc);
    return fBroken;
}

// The lock and the two events exist for the life of the process; a
// function-local static makes their creation safe from any thread.
BOOL DocSemaphoresReady() {
    static const bool fReady = [] {
        return DosCreateMutexSem(nullptr, &doc.hmtxDoc, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevProgress, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevWake, 0, FALSE) == NO_ERROR;
    }();
    return fReady ? TRUE : FALSE;
}

BOOL QueryIndexFull(ULONGLONG* pcLines) {
    if (!DocSemaphoresReady())
        return FALSE;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const BOOL fFull = doc.fIndexFull;
    if (pcLines)
        *pcLines = doc.cLines;
    DosReleaseMutexSem(doc.hmtxDoc);
    return fFull;
}

USHORT QueryDocBytes(ULONGLONG* pcbRead, ULONGLONG* pcbFile) {
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    if (pcbRead)
        *pcbRead = DocEnd();
    if (pcbFile)
        *pcbFile = doc.cbFile;
    DosReleaseMutexSem(doc.hmtxDoc);
    return 0;
}

// ---------------------------------------------------------------------------
// Loading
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
constexpr ULONG SCAN_WORKERS = 4;
constexpr ULONG PIECES_AHEAD = 2 * SCAN_WORKERS;  // pieces in flight
constexpr ULONG RUN_PIECES = 64;                  // pieces a run reads before the reader looks up

struct Piece {
    // The job
    HFILE hf = HFILE_NONE;
    ULONGLONG ib = 0;
    ULONG cbWant = 0;
    bool fScan = true;
    // What it found: starts relative to ib, found as if no block came
    // before (the reader adds what the previous piece left open).
    ULONG cbGot = 0;
    APIRET rc = NO_ERROR;
    ULONG fPendingOut = PENDING_NONE;
    BYTE bFirst = 0;
    std::vector<ULONG> vStarts;
    bool fDone = false;
};

BOOL KeepPieceStarts(const ULONGLONG* pull, ULONG c, PVOID pv) {
    auto* pp = static_cast<Piece*>(pv);
    for (ULONG i = 0; i < c; ++i)
        pp->vStarts.push_back(static_cast<ULONG>(pull[i]));
    return TRUE;
}

// The workers live with the process and wait for pieces.
class ScanPool {
public:
    ScanPool() {
        for (ULONG i = 0; i < SCAN_WORKERS; ++i)
            std::thread([this] { Work(); }).detach();
    }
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
        std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[READ_BLOCK]);
        for (;;) {
            Piece* pp;
            {
                std::unique_lock<std::mutex> lock(mtx_);
                cvWork_.wait(lock, [this] { return !q_.empty(); });
                pp = q_.front();
                q_.pop_front();
            }
            pp->cbGot = 0;
            pp->vStarts.clear();
            pp->fPendingOut = PENDING_NONE;
            pp->rc = pb ? DosReadAt(pp->hf, pp->ib, pb.get(), pp->cbWant, &pp->cbGot)
                        : ERROR_NOT_ENOUGH_MEMORY;
            if (pp->cbGot > 0) {
                pp->bFirst = pb[0];
                if (pp->fScan)
                    pfnScanStarts(pb.get(), pp->cbGot, 0, &pp->fPendingOut, KeepPieceStarts, pp);
            }
            std::lock_guard<std::mutex> lock(mtx_);
            pp->fDone = true;
            cvDone_.notify_all();
        }
    }
    std::mutex mtx_;
    std::condition_variable cvWork_;
    std::condition_variable cvDone_;
    std::deque<Piece*> q_;
};

ScanPool& Pool() {
    static ScanPool* p = new ScanPool;  // lives with the process
    return *p;
}

// Appends what piece pp found to the index through the sink, after what the
// previous piece left open in *pfPending.
void MergePiece(Piece* pp, ULONG* pfPending, IndexSink* ps) {
    if (!pp->fScan || pp->cbGot == 0)
        return;
    ULONGLONG aull[512];
    ULONG c = 0;
    // A terminator at the previous piece's end starts a line here, unless
    // it was a CR whose LF opens this piece: the LF's own start stands.
    if (*pfPending != PENDING_NONE && !(*pfPending == PENDING_CR && pp->bFirst == 10))
        aull[c++] = pp->ib;
    for (ULONG ul : pp->vStarts) {
        aull[c++] = pp->ib + ul;
        if (c == 512) {
            if (!AppendStarts(aull, c, ps))
                return;
            c = 0;
        }
    }
    if (c)
        AppendStarts(aull, c, ps);
    *pfPending = pp->fPendingOut;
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
        IndexSink sink{&doc.index, doc.index.cWritten, doc.cchWidest, doc.index.ullLast};
        *pfLoading = PublishRead(sink, ibRun, true, true);
        return;
    }
    static Piece aPiece[PIECES_AHEAD];  // the reader thread's own
    ScanPool& pool = Pool();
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
    while (cSubmitted < std::min(cPieces, PIECES_AHEAD))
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
            for (ULONG j = k + 1; j < cSubmitted; ++j)
                pool.Wait(&aPiece[j % PIECES_AHEAD]);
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
            break;
        }
        if (cSubmitted < cPieces)
            SubmitNext();
    }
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
        if (fHurried && FramedByScanner(doc.rf.ulFormat))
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

namespace {

std::atomic<bool> fLeftBehind{false};

}  // namespace

BOOL EndDocument(ULONG ulMaxWait) {
    if (!DocSemaphoresReady())
        return TRUE;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    if (doc.hFile != HFILE_NONE) {
        doc.fStopReader = TRUE;
        DosPostEventSem(doc.hevWake);
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulMaxWait);
        while (doc.hFile != HFILE_NONE && std::chrono::steady_clock::now() < tEnd) {
            DosResetEventSem(doc.hevProgress, nullptr);
            DosReleaseMutexSem(doc.hmtxDoc);
            DosWaitEventSem(doc.hevProgress, std::min<ULONG>(ulMaxWait, ROW_POLL));
            DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        }
    }
    // The reader still reading, or a search still copying out of the cache:
    // nothing of theirs is freed under them.
    const bool fBusy = doc.hFile != HFILE_NONE || doc.cPins.load() != 0;
    DosReleaseMutexSem(doc.hmtxDoc);
    if (fBusy) {
        fLeftBehind = true;
        return FALSE;
    }
    FreeDocument();
    return TRUE;
}

BOOL DocumentLeftBehind() {
    return fLeftBehind.load() ? TRUE : FALSE;
}

namespace {

// What RECFM_AUTOMATIC and RECFM_UNLESS_LINES come to for the file hf of
// cbFile bytes, read at its start; the other formats as they are.
RecordFormat ResolveFormat(HFILE hf, ULONGLONG cbFile) {
    RecordFormat rf = NextFormat();
    if (rf.ulFormat != RECFM_AUTOMATIC && rf.ulFormat != RECFM_UNLESS_LINES)
        return rf;
    PBYTE pb = ReadBuffer();
    ULONG cbGot = 0;
    const ULONG cbWant = static_cast<ULONG>(std::min<ULONGLONG>(cbFile, DETECT_FIXED_SAMPLE));
    if (!pb || DosReadAt(hf, 0, pb, cbWant, &cbGot) != NO_ERROR)
        return RecordFormat{};
    // A descriptor chain that holds over the sample is taken also where a
    // length or a field holds the byte of a CR or an LF, as binary data
    // sets often do; a guess of EBCDIC line ends needs none anyway.
    return DetectRecordFormat(pb, cbGot, cbFile);
}

// Fixed-length records need no index: row r starts at r times the length,
// and the rows are the size divided by it, rounded up (one empty row for an
// empty file, as the framer gives). Nothing is left to read: the rows are
// read where they lie. The caller holds the lock.
void CountFixedRecords() {
    const ULONG cbLrecl = doc.rf.ulLrecl;
    const ULONGLONG cb = doc.cbFile;
    doc.index.cbFixed = cbLrecl;
    doc.cLines = std::max<ULONGLONG>(1, cb / cbLrecl + (cb % cbLrecl != 0 ? 1 : 0));
    doc.framer.cRecords = doc.cLines;
    doc.cchWidest = static_cast<ULONG>(std::min<ULONGLONG>(cbLrecl, cb));
    doc.cbRead = cb;
    CloseDocFile();
}

void ResetRecordState() {
    doc.rf = RecordFormat{};
    doc.framer = RecordFramer{};
    doc.ullBreakRow = ~0ull;
    doc.ullBreak = 0;
    doc.fBroken = FALSE;
    doc.ullFirstText = 0;
}

}  // namespace

void FreeDocument() {
    if (DocSemaphoresReady())
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    // Callers still reading the cache or the index without the lock
    // finish first; none can start while the lock is held.
    WaitUnpinned();
    fLeftBehind = false;
    CloseDocFile();
    CloseBlockCache();
    if (doc.hfRows != HFILE_NONE) {
        DosClose(doc.hfRows);
        doc.hfRows = HFILE_NONE;
    }
    FreeLineIndex(&doc.index);
    ForgetRowMarks();
    doc.cbFile = 0;
    doc.cbRead = 0;
    doc.cLines = 0;
    doc.cchWidest = 0;
    doc.fIndexFull = FALSE;
    doc.fPendingStart = PENDING_NONE;
    doc.cbSigned = 0;
    ResetRecordState();
    if (doc.hmtxDoc)
        DosReleaseMutexSem(doc.hmtxDoc);
}

namespace {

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

USHORT OpenFileAsDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady) {
    if (!DocSemaphoresReady())
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!pszName)
        return ERROR_FILE_NOT_FOUND;

    // Everything that can fail comes first: a file that cannot be shown
    // leaves the document shown so far as it is.
    HFILE hFile = HFILE_NONE;
    ULONG ulAction = 0;
    APIRET rc =
        DosOpen(pszName, &hFile, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL, nullptr);
    if (rc != NO_ERROR)
        return static_cast<USHORT>(rc);
    FILESTATUS3L fs{};
    rc = DosQueryFileInfo(hFile, FIL_STANDARDL, &fs, sizeof fs);
    HFILE hfRows = HFILE_NONE;
    if (rc == NO_ERROR && fs.cbFile == 0) {
        // Empty, or a file that reports no size but has content (those of
        // /proc): read to its end once, and shown as it was then. A file
        // that is really empty stays the document's, to grow as it is
        // written.
        HFILE hfCopy = HFILE_NONE;
        ULONGLONG cbCopy = 0;
        BOOL fCut = FALSE;
        rc = DosCopyToMemory(hFile, SIZELESS_READ_MAX, &hfCopy, &cbCopy, &fCut);
        if (rc == NO_ERROR && cbCopy == 0) {
            DosClose(hfCopy);
        } else if (rc == NO_ERROR) {
            DosClose(hFile);
            hFile = hfCopy;
            fs.cbFile = cbCopy;
        }
    }
    if (rc == NO_ERROR)
        rc = DosDupHandle(hFile, &hfRows);
    LineIndex liNew;
    // Room in the chunk table for the lines the file may gain while it is
    // followed; untouched room costs no memory.
    if (rc == NO_ERROR && !AllocLineIndex(&liNew, fs.cbFile + LINE_GROWTH_ROOM))
        rc = ERROR_NOT_ENOUGH_MEMORY;
    if (rc == NO_ERROR && !ReadBuffer())
        rc = ERROR_NOT_ENOUGH_MEMORY;
    if (rc != NO_ERROR) {
        FreeLineIndex(&liNew);
        if (hfRows != HFILE_NONE)
            DosClose(hfRows);
        DosClose(hFile);
        return static_cast<USHORT>(rc);
    }

    StopReader();
    FreeDocument();
    // No other thread reads the new document before the lock is released;
    // it is held anyway so that the hand-over to the reader is ordered.
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    MoveLineIndex(&doc.index, &liNew);
    doc.hFile = hFile;
    doc.hfRows = hfRows;
    doc.cbFile = fs.cbFile;
    doc.cbRead = 0;
    doc.cLines = 1;
    doc.cchWidest = 0;
    doc.fIndexFull = FALSE;
    doc.fPendingStart = PENDING_NONE;
    ResetRecordState();
    doc.rf = ResolveFormat(hFile, fs.cbFile);
    InitRecordFramer(&doc.framer, &doc.rf, AppendRecord, nullptr);
    doc.rf = doc.framer.rf;  // an out-of-range length or format as the framer took it
    pfnScanStarts = doc.rf.ulFormat == RECFM_EBCDIC ? ScanEbcdicStarts : ScanLineStarts;
    OpenBlockCache(hfRows, fs.cbFile);
    NoteDocSignature();
    if (doc.rf.ulFormat == RECFM_FIXED)
        CountFixedRecords();

    // The line budget cannot be met once the index is full: the rest is
    // left to the reader. Small blocks first, so that the first screen of a
    // huge file costs what that of a small one does. Nor is more than
    // OPEN_READ_MAX read here, so that a file of a few long lines (or one
    // line of gigabytes) opens at once too: the rest of a budget far into
    // the file (a place to restore) is what the view's waits hurry the
    // reader for.
    if (ullLineBudget > 1) {
        while (doc.cLines < ullLineBudget && !doc.fIndexFull && doc.cbRead < OPEN_READ_MAX &&
               ReadNextBlock(doc.cbRead < READ_BLOCK ? READ_PAGE : READ_BLOCK)) {
        }
    }
    doc.fStopReader = FALSE;
    DosResetEventSem(doc.hevWake, nullptr);
    if (pullLinesReady)
        *pullLinesReady = doc.cLines;

    if (doc.hFile != HFILE_NONE)
        StartReader();
    DosReleaseMutexSem(doc.hmtxDoc);
    return NO_ERROR;
}

}  // namespace

USHORT OpenDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady) {
    return OpenFileAsDocument(pszName, ullLineBudget, pullLinesReady);
}

USHORT ReopenDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady) {
    return OpenFileAsDocument(pszName, ullLineBudget, pullLinesReady);
}

USHORT ExtendDocument(ULONGLONG cbNow) {
    if (!DocSemaphoresReady())
        return DOC_FAILED;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    if (doc.hfRows == HFILE_NONE || cbNow <= doc.cbFile) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return 0;
    }
    const ULONGLONG cbOld = doc.cbFile;
    doc.cbFile = cbNow;
    GrowBlockCache(cbNow);
    if (doc.index.cbFixed != 0) {
        // Fixed-length records: counted again, nothing to read.
        CountFixedRecords();
        DosPostEventSem(doc.hevProgress);
        DosReleaseMutexSem(doc.hmtxDoc);
        return 0;
    }
    if (doc.hFile != HFILE_NONE) {
        // The reader is still at work: it goes on to the new size.
        DosPostEventSem(doc.hevWake);
        DosReleaseMutexSem(doc.hmtxDoc);
        return 0;
    }
    // The reader had finished: a new one takes a handle of its own.
    HFILE hFile = HFILE_NONE;
    if (DosDupHandle(doc.hfRows, &hFile) != NO_ERROR) {
        doc.cbFile = cbOld;
        GrowBlockCache(cbOld);
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    doc.hFile = hFile;
    doc.fStopReader = FALSE;
    if (cbNow - doc.cbRead <= GROWTH_READ_NOW) {
        // A few lines of a log: indexed at once, so that they show without
        // waiting for a thread.
        while (ReadNextBlock(READ_BLOCK)) {
        }
        DosReleaseMutexSem(doc.hmtxDoc);
        return 0;
    }
    StartReader();
    DosReleaseMutexSem(doc.hmtxDoc);
    return 0;
}
