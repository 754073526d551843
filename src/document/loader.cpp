// The file loader and the reader thread: the file is read block by block
// and only its line index stays in memory; rows are read again through the
// block cache when they are shown or searched.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <memory>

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

}  // namespace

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

// ReadNextBlock's work. *pfLoading tells whether the file is still open
// after the block. The reader thread (fReader) that ends the loading also
// counts itself out under the same hold of the lock: once the file is
// closed, StopReader returns and the document may be freed and reopened,
// so the thread must not take the lock again.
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
    if (ib < doc.cbFile && pb) {
        cbWant = static_cast<ULONG>(
            std::min<ULONGLONG>(std::min<ULONG>(cbBlock, READ_BLOCK), doc.cbFile - ib));
        rc = DosReadAt(doc.hFile, ib, pb, cbWant, &cbGot);
        if (!doc.fIndexFull && cbGot > 0) {
            ULONG fPending = doc.fPendingStart;
            ScanLineStarts(pb, cbGot, ib, &fPending, AppendStarts, &sink);
            doc.fPendingStart = fPending;
        }
    }

    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    PublishLines(&doc.index);
    doc.cLines = sink.cLines;
    doc.cchWidest = sink.cchWidest;
    if (sink.fFull)
        doc.fIndexFull = TRUE;
    doc.cbRead = ib + cbGot;
    // A short read or an error: the file ends where its data ended.
    const bool fEnd = rc != NO_ERROR || cbGot < cbWant || doc.cbRead >= doc.cbFile;
    if (fEnd) {
        CloseDocFile();  // posts the progress itself
        if (fReader)
            doc.cReaders.fetch_sub(1);
    } else {
        DosPostEventSem(doc.hevProgress);
    }
    *pfLoading = !fEnd;
    DosReleaseMutexSem(doc.hmtxDoc);
    return (rc == NO_ERROR && cbGot == cbWant) ? TRUE : FALSE;
}

}  // namespace

BOOL ReadNextBlock(ULONG cbBlock) {
    bool fLoading;
    return ReadBlock(cbBlock, false, &fLoading);
}

BOOL ReadNextPage() {
    return ReadNextBlock(READ_PAGE);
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
        bool fLoading;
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

void FreeDocument() {
    if (DocSemaphoresReady())
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    // Callers still reading the cache or the index without the lock
    // finish first; none can start while the lock is held.
    WaitUnpinned();
    CloseDocFile();
    CloseBlockCache();
    if (doc.hfRows != HFILE_NONE) {
        DosClose(doc.hfRows);
        doc.hfRows = HFILE_NONE;
    }
    FreeLineIndex(&doc.index);
    doc.cbFile = 0;
    doc.cbRead = 0;
    doc.cLines = 0;
    doc.cchWidest = 0;
    doc.fIndexFull = FALSE;
    doc.fPendingStart = PENDING_NONE;
    if (doc.hmtxDoc)
        DosReleaseMutexSem(doc.hmtxDoc);
}

USHORT OpenDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady) {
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
    if (rc == NO_ERROR && fs.cbFile == 0)
        rc = ERROR_NOT_ENOUGH_MEMORY;
    if (rc == NO_ERROR)
        rc = DosDupHandle(hFile, &hfRows);
    LineIndex liNew;
    if (rc == NO_ERROR && !AllocLineIndex(&liNew, fs.cbFile))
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
    OpenBlockCache(hfRows, fs.cbFile);

    // The line budget cannot be met once the index is full: the rest is
    // left to the reader. Small blocks first, so that the first screen of a
    // huge file costs what that of a small one does; large ones for a budget
    // far into the file (a place to restore).
    if (ullLineBudget > 1) {
        while (doc.cLines < ullLineBudget && !doc.fIndexFull &&
               ReadNextBlock(doc.cbRead < READ_BLOCK ? READ_PAGE : READ_BLOCK)) {
        }
    }
    doc.fStopReader = FALSE;
    DosResetEventSem(doc.hevWake, nullptr);
    if (pullLinesReady)
        *pullLinesReady = doc.cLines;

    if (doc.hFile != HFILE_NONE) {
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
    DosReleaseMutexSem(doc.hmtxDoc);
    return NO_ERROR;
}
