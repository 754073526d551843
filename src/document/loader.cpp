// The file loader: the open, the budget, reopen and extend. The open does
// everything that can fail first and only then drops the document shown
// before; it frames the rows in the format asked for (or found), reads the
// line budget in small blocks and leaves the rest to the reader thread
// (reader.cpp). A file that grows is extended: a little growth is read at
// once, more by a reader started again. Also here: the record format in
// force, the end of the run, and what the document holds so far. Only the
// line index stays in memory; rows are read again through the block cache
// when they are shown or searched.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

RecordFormat& NextFormat() {
    static RecordFormat rf;
    return rf;
}

BOOL fNextGrows = FALSE;

}  // namespace

void SetDocInputGrows(BOOL fGrows) {
    fNextGrows = fGrows;
}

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
    doc.ulEncoding = DOCENC_BYTES;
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
    if (rc == NO_ERROR && fs.cbFile == 0 && !fNextGrows) {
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
    doc.ulEncoding = ResolveEncoding(hFile, fs.cbFile, doc.rf.ulFormat);
    SetRowScanner(doc.rf.ulFormat, doc.ulEncoding);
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
