// The document's own record (doc, defined in doc_state.cpp) and what its
// sources share: the loader, the reader, the index, the block cache and the
// formatter. Not for other subsystems; the library's tests and the
// benchmarks may include it.
#pragma once

#include "document/document.h"

#include <algorithm>
#include <atomic>
#include <chrono>

// ---------------------------------------------------------------------------
// The document record
// ---------------------------------------------------------------------------

// The line index: where each line starts, for lines of any length in files
// of any size, in groups of LINE_GROUP lines and chunks of LINE_CHUNK lines
// (line_index.cpp tells how). Chunks are never moved once allocated:
// readers on other threads use every entry below a count they read without
// copying or locking the storage.
struct LineIndex {
    PBYTE* ppbChunks = nullptr;  // cChunks chunk pointers, sized at the open
    ULONGLONG cChunks = 0;
    // Entries written; readers use the published count (release/acquire)
    // or a count read under the document's lock.
    std::atomic<ULONGLONG> cPublished{0};
    // The writer's side, used by the reader thread only.
    ULONGLONG cWritten = 0;
    ULONGLONG ullLast = 0;   // start of the last line written
    PBYTE pbNext = nullptr;  // where the next delta goes
    ULONGLONG cbDeltas = 0;  // delta bytes written
    // The run code that whole groups of lines of ullSharedDelta bytes each
    // share (their records point to it), or null.
    const BYTE* pbShared = nullptr;
    ULONGLONG ullSharedDelta = 0;
    // Chunks whose lines are all of one length (empty lines) hold no memory
    // of their own: their table entry is UniformChunk() and their first
    // line's start and the length are here, two entries per chunk of the
    // table (allocated when the first is needed; cUniform of them).
    ULONGLONG* pullUniform = nullptr;
    ULONGLONG cUniform = 0;
    // Rows of this many bytes each (fixed-length records): row r starts at
    // r times it, and the index holds no entries; 0 for an index of entries.
    ULONG cbFixed = 0;
};

// The one loaded file. The fields up to cLines are guarded by hmtxDoc (the
// reader thread writes them under it); index entries below cLines never
// change once published, so readers use them after releasing the lock.
struct Document {
    HFILE hFile = HFILE_NONE;   // the reader's handle, open while loading; HFILE_NONE = complete
    HFILE hfRows = HFILE_NONE;  // the same file for the block cache, open while the document lives
    ULONGLONG cbFile = 0;       // size taken at open: never read past
    ULONGLONG cbRead = 0;       // bytes read and indexed so far; where the document ends
    ULONG cchWidest = 0;        // widest line measured so far (an estimate)
    ULONGLONG cLines = 0;       // lines the text views show: at least 1 with a file
    BOOL fIndexFull = FALSE;    // memory ran out: later lines are not indexed
    LineIndex index;
    HMTX hmtxDoc = NULLHANDLE;
    BOOL fStopReader = FALSE;
    std::atomic<ViewMode> lViewMode{VIEW_TEXT};  // read without the lock
    ULONG fPendingStart = PENDING_NONE;          // the reader's scanner state

    // How rows are framed (RECFM_LINES: by the line-end scanner; any other
    // format by the record framer, whose state the reader keeps in framer).
    // Rows from ullBreakRow on are lines: the records' structure broke at
    // ullBreak. Row 0 starts at ullFirstText: an RDW or BDW lies before the
    // first record's text. Guarded by hmtxDoc like the counts.
    RecordFormat rf;
    RecordFramer framer;
    ULONGLONG ullBreakRow = ~0ull;
    ULONGLONG ullBreak = 0;
    BOOL fBroken = FALSE;
    ULONGLONG ullFirstText = 0;
    ULONG ulEncoding = DOCENC_BYTES;  // DOCENC_*: how the rows' text is read

    // Posted after every block and when the file is closed: the waits for
    // rows and StopReader wake on it.
    HEV hevProgress = NULLHANDLE;
    // Posted by StopReader, SetReadPace and HurryReader so that the reader
    // need not finish its rest first.
    HEV hevWake = NULLHANDLE;
    // ms between blocks (0: none; SEM_INDEFINITE_WAIT: until woken), and
    // whether the reader runs at the lowest priority.
    std::atomic<ULONG> ulReadPace{READ_PACE};
    std::atomic<BOOL> fReadLowPriority{TRUE};
    // Callers that hold the window's thread until rows arrive (HurryReader):
    // while there are any, the reader reads READ_BLOCK after READ_BLOCK
    // without resting.
    std::atomic<ULONG> cHurry{0};
    // Reader threads that have not ended yet, counted under hmtxDoc: at
    // most one, and none once StopReader has returned.
    std::atomic<LONG> cReaders{0};
    // Callers using the block cache or the index after releasing hmtxDoc (a
    // row being copied, a run of rows being searched): FreeDocument waits
    // until there are none.
    std::atomic<ULONG> cPins{0};
    // Hashes of the file's first and last blocks up to cbSigned bytes, taken
    // when they were read: bytes already shown that change mean the file
    // was rewritten (window's thread only).
    ULONGLONG ullSigFirst = 0;
    ULONGLONG ullSigLast = 0;
    ULONGLONG cbSigned = 0;
};

extern Document doc;

// Where line ullLine starts. The caller holds hmtxDoc, or ullLine is below a
// cLines it read under the lock (or below the index's published count).
ULONGLONG LineStart(ULONGLONG ullLine);

// Creates the document's lock and events once (doc_state.cpp); FALSE when
// that failed.
BOOL DocSemaphoresReady();

// The first CR or LF in [pb, pbEnd), or pbEnd.
const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd);

// ---------------------------------------------------------------------------
// Line-end scanner
// ---------------------------------------------------------------------------

// Receives the line starts a scanner found, in order, in batches; FALSE
// when it takes no more (the scan then stops).
using PFNLINESTARTS = BOOL (*)(const ULONGLONG* pullStarts, ULONG cStarts, PVOID pv);

// The step that finds where rows start: scans the cb bytes at pb, which lie
// at ibBlock in the file and follow the bytes of the previous call, hands
// every row start to pfnSink and carries what the block's end leaves open
// in *pfPending (PENDING_*; PENDING_NONE before the first block). A start
// at the block's very end is held back in *pfPending, so that a terminator
// ending the file starts no further row. FALSE when the sink refused.
// This scanner splits lines at CR LF, a lone CR and a lone LF; another row
// format plugs in as another function of the same shape.
BOOL ScanLineStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                    PFNLINESTARTS pfnSink, PVOID pv);
// The same for EBCDIC line ends: NL (0x15) and LF (0x25), each one byte
// (never PENDING_CR). Kept with the record framer (record_format.cpp).
BOOL ScanEbcdicStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                      PFNLINESTARTS pfnSink, PVOID pv);
using PFNSCANSTARTS = BOOL (*)(const BYTE*, ULONG, ULONGLONG, PULONG, PFNLINESTARTS, PVOID);
// The same for UTF-16 line ends: CR LF, CR and LF as 16-bit units at even
// offsets of the file; a unit split by the block's edge is carried in
// *pfPending beside PENDING_* (utf16_text.cpp).
BOOL ScanUtf16LeStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                       PFNLINESTARTS pfnSink, PVOID pv);
BOOL ScanUtf16BeStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                       PFNLINESTARTS pfnSink, PVOID pv);

// ---------------------------------------------------------------------------
// Reader thread (reader.cpp): what the loader uses of it
// ---------------------------------------------------------------------------

// The most threads that read and scan pieces of READ_BLOCK for the
// hurried reader, beside it (no more than the processor runs at once).
#define PIECE_WORKERS 8

// The reader's own buffer of READ_BLOCK bytes, or null when it cannot be
// allocated (the reader thread, or the open before it exists, is its only
// user).
PBYTE ReadBuffer();
// The record framer's sink for the document's rows (InitRecordFramer's
// pfnSink); the reader points the framer at its state block by block.
void AppendRecord(const RecordSpan* prs, PVOID pv);
// Takes the line-end scanner of the format ulFormat for the reader and its
// piece workers (the open, before they start).
void SetRowScanner(ULONG ulFormat, ULONG ulEncoding = DOCENC_BYTES);
// Starts the reader thread for the rest of the open file (the caller holds
// the lock); without a thread the rest is read at once.
void StartReader();

// ---------------------------------------------------------------------------
// Line index
// ---------------------------------------------------------------------------

// One chunk of the index (LINE_CHUNK lines: their groups and deltas), of
// cb bytes, zero-filled, or null when memory has run out; and its release.
// Kept in a source of their own.
PVOID AllocLineChunk(ULONG cb);
void FreeLineChunk(PVOID pv);

// An index for a file of cbFile bytes (it never holds more lines than
// bytes) with line 0 at offset 0; FALSE when it cannot be allocated.
BOOL AllocLineIndex(LineIndex* pli, ULONGLONG cbFile);
// Releases the storage of *pli (the caller is its only user).
void FreeLineIndex(LineIndex* pli);
// Hands the storage of *pliFrom to *pliTo, which must be empty.
void MoveLineIndex(LineIndex* pliTo, LineIndex* pliFrom);
// Appends a line start (above the last); FALSE when memory ran out.
// The writer only; readers see it once published.
BOOL AppendLineStart(LineIndex* pli, ULONGLONG ullStart);
// Makes the entries written so far visible to readers that go by the
// published count.
void PublishLines(LineIndex* pli);
// Where line ull starts; ull below a count the caller may use.
ULONGLONG IndexLineStart(const LineIndex* pli, ULONGLONG ull);
// The last line in [ullLow, ullHigh) that starts at or before ib; the caller
// knows that line ullLow does.
ULONGLONG LineOfOffset(const LineIndex* pli, ULONGLONG ib, ULONGLONG ullLow, ULONGLONG ullHigh);
// The bytes the index's entries take in memory.
ULONGLONG LineIndexBytes(const LineIndex* pli);

// The codes of a line's delta, in the index and in a stretch's lines: 1 to
// LINE_DELTA_DIRECT stand for themselves; LINE_DELTA_2 to LINE_DELTA_8 are
// followed by 2, 3, 4 or 8 bytes of it, least significant first; LINE_RUN
// by a count n (LINE_RUN_MIN to LINE_RUN_MAX) and one delta, which n lines
// in a row have (a run of empty lines). A run never takes more bytes than
// its lines one by one would, so the deltas of a stretch never take more
// bytes than the stretch.
#define LINE_DELTA_DIRECT 250
#define LINE_DELTA_2      251
#define LINE_DELTA_3      252
#define LINE_DELTA_4      253
#define LINE_DELTA_8      254
#define LINE_RUN          255
#define LINE_RUN_MIN      3
#define LINE_RUN_MAX      255

// Writes the delta d at pb; returns where the next code goes.
inline PBYTE PutLineDelta(PBYTE pb, ULONGLONG d) {
    if (d <= LINE_DELTA_DIRECT) {
        *pb++ = static_cast<BYTE>(d);
        return pb;
    }
    ULONG cb;
    if (d <= 0xFFFF) {
        *pb++ = LINE_DELTA_2;
        cb = 2;
    } else if (d <= 0xFFFFFF) {
        *pb++ = LINE_DELTA_3;
        cb = 3;
    } else if (d <= 0xFFFFFFFFull) {
        *pb++ = LINE_DELTA_4;
        cb = 4;
    } else {
        *pb++ = LINE_DELTA_8;
        cb = 8;
    }
    for (ULONG i = 0; i < cb; ++i, d >>= 8)
        *pb++ = static_cast<BYTE>(d);
    return pb;
}

// The line starts the scan of one stretch of the file found, in the order
// found, as the index's codes: the first code is the first start's distance
// from the stretch's start, each further one the distance from the start
// before; equal distances in a row go as runs. Ready to be appended to the
// index in one step (AppendStretchLines) by the one writer, while the scan
// itself runs on any thread.
struct StretchLines {
    PBYTE pbCodes = nullptr;  // room for the stretch's bytes and 64 more (the owner's)
    ULONGLONG ullOrigin = 0;  // the offset the scan's starts count from (its owner sets it)
    ULONG cbCodes = 0;
    ULONG ibLast = 0;  // the last start taken, from the stretch's start
    ULONG ulRun = 0;   // the open run: cRun starts, each ulRun after the one before
    ULONG cRun = 0;

    void Reset() {
        cbCodes = 0;
        ibLast = 0;
        ulRun = 0;
        cRun = 0;
    }
    // A start at ib from the stretch's start, above the last.
    void Add(ULONG ib) {
        const ULONG d = ib - ibLast;
        ibLast = ib;
        if (d == ulRun) {
            ++cRun;
            return;
        }
        // A line unlike the one before it (most of a log's): one byte.
        if (cRun == 1 && ulRun <= LINE_DELTA_DIRECT)
            pbCodes[cbCodes++] = static_cast<BYTE>(ulRun);
        else
            Close();
        ulRun = d;
        cRun = 1;
    }
    // Writes the open run's codes (the end of the scan: nothing is open after).
    void Close() {
        PBYTE pb = pbCodes + cbCodes;
        while (cRun >= LINE_RUN_MIN) {
            const ULONG c = cRun < LINE_RUN_MAX ? cRun : LINE_RUN_MAX;
            *pb++ = LINE_RUN;
            *pb++ = static_cast<BYTE>(c);
            pb = PutLineDelta(pb, ulRun);
            cRun -= c;
        }
        for (; cRun > 0; --cRun)
            pb = PutLineDelta(pb, ulRun);
        cbCodes = static_cast<ULONG>(pb - pbCodes);
    }
};

// A sink for the scanners (PFNLINESTARTS) that keeps the starts in the
// StretchLines pv, counted from its ullOrigin (at most 4 GiB before them).
BOOL KeepStretchStarts(const ULONGLONG* pullStarts, ULONG cStarts, PVOID pv);
// The scan of a block with the bytes' line ends (what ScanLineStarts finds,
// with the same arguments), straight into *psl; the caller closes it.
void ScanStretchLines(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                      StretchLines* psl);
// Appends the starts of *psl (closed), which count from ibStretch, to the
// index, and widens *pcchWidest to the widest line among them (the width
// estimate: a line's bytes less two for its terminator). FALSE when memory
// ran out: the lines before stay appended.
BOOL AppendStretchLines(LineIndex* pli, const StretchLines* psl, ULONGLONG ibStretch,
                        PULONG pcchWidest);
// The width estimate of a line of d bytes, terminator included.
inline ULONG LineWidthEstimate(ULONGLONG d) {
    if (d > 1)
        d -= 2;
    return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(d);
}

// ---------------------------------------------------------------------------
// Block cache
// ---------------------------------------------------------------------------
#define CACHE_BLOCK_SHIFT 16
#define CACHE_BLOCK       (1UL << CACHE_BLOCK_SHIFT)  // 64 KiB
#define CACHE_BLOCKS      512                         // 32 MiB in all

// Starts caching the file hf of cbFile bytes (the document's own handle);
// the previous cache must have been closed.
void OpenBlockCache(HFILE hf, ULONGLONG cbFile);
// Forgets every block and the handle (no caller may be using the cache).
void CloseBlockCache();
// The file now holds cbFile bytes: a block cut short by the old end is read
// again when next asked for.
void GrowBlockCache(ULONGLONG cbFile);
// Copies the cb bytes at ib into pb from the cache, reading the blocks that
// are missing. Returns the bytes copied: fewer when the file has lost them
// (a short read or a read error), and the document is then cut there.
ULONG ReadDocBytes(ULONGLONG ib, PBYTE pb, ULONG cb);
// The bytes of the cached block holding ib, from ib on: *pcb of them (0
// when none could be read), valid until UnpinBlock(*piSlot).
const BYTE* PinBlockAt(ULONGLONG ib, PULONG pcb, PULONG piSlot);
void UnpinBlock(ULONG iSlot);
// The offset where the file was found to end short of its size at the open
// (a short read or a read error), or the size at the open.
ULONGLONG CacheCutAt();

// Takes the hashes of the first and last blocks of the document's bytes
// (the caller holds the lock; hfRows and cbFile are set).
void NoteDocSignature();

// ---------------------------------------------------------------------------
// Text rows (formatter)
// ---------------------------------------------------------------------------

// Where a text row's bytes lie: from its start to the next row's start or
// where the document ends.
struct TextRowSpan {
    ULONGLONG ibStart;
    ULONGLONG ibEnd;
    bool fLastOfFull;  // the last row of a full index: its text ends at its first line end
    bool fRecord;      // a record's row: its text ends as its format says
    RecordFormat rf;
    ULONG ulEncoding;  // DOCENC_*
};
// Waits as FetchRow does for row ullRow of the text views, finds its bytes
// and pins the document (the caller unpins); false, nothing pinned, when
// the row does not exist or the lock was not obtained.
bool PinTextRow(ULONGLONG ullRow, TextRowSpan* pspan);

// ---------------------------------------------------------------------------
// UTF-16 text (utf16_text.cpp)
// ---------------------------------------------------------------------------
bool IsUtf16(ULONG ulEncoding);
// The encoding the open takes for the file hf of cbFile bytes framed in
// ulFormat (SetDocEncoding's choice, or what its first bytes say); sets
// doc.ullFirstText past the byte-order mark of that encoding. The caller
// holds the lock.
ULONG ResolveEncoding(HFILE hf, ULONGLONG cbFile, ULONG ulFormat);
// Where the text of the UTF-16 line [ibStart, ibEnd) ends: before its CR
// LF, CR or LF unit (the document pinned).
ULONGLONG Utf16TextEnd(ULONGLONG ibStart, ULONGLONG ibEnd, bool fBigEndian);
// The text of a UTF-16 row as UTF-8: at most cbRoom bytes of it to pchOut
// (*pcbOut of them); returns its whole length, which *ppchAll (if asked)
// then holds, kept until the thread converts its next row. The document
// pinned.
ULONGLONG FetchUtf16Text(const TextRowSpan& span, PCH pchOut, ULONG cbRoom, ULONG* pcbOut,
                         const CHAR** ppchAll = nullptr);
// Where the row's text ends, before its terminator (the caller pins).
ULONGLONG TextRowEnd(const TextRowSpan& span);
// The line-number prefix of row ullRow ("%llu: " of ullRow + 1), written to pchPrefix
// (room for LINE_PREFIX_MAX: the 20 digits of any 64-bit number and more); returns its length.
#define LINE_PREFIX_MAX 24
ULONG LineNumberPrefix(ULONGLONG ullRow, PCH pchPrefix);
// Forgets what FetchRowPart learnt of the rows (the document is freed).
void ForgetRowMarks();

// ---------------------------------------------------------------------------
// Waits and pins
// ---------------------------------------------------------------------------

// Where the document's bytes end for a reader: what the reader has read,
// less whatever the file has lost since (the caller holds the lock).
inline ULONGLONG DocEnd() {
    const ULONGLONG ibCut = CacheCutAt();
    return doc.cbRead < ibCut ? doc.cbRead : ibCut;
}

// The end of what the hex view shows: the file stays on disk, so its rows
// need not wait for the reader; while the file is loading they reach the
// size taken at the open (a shorter read shows fewer bytes), afterwards
// what was read. The caller holds hmtxDoc.
inline ULONGLONG HexEnd() {
    if (doc.hFile == HFILE_NONE)
        return DocEnd();
    const ULONGLONG ibCut = CacheCutAt();
    return doc.cbFile < ibCut ? doc.cbFile : ibCut;
}

// Takes the lock (at most LOCK_TIMEOUT) and, while fMissing() holds and the
// file is still loading, lets the reader go on until it has got further,
// for at most ulMaxWait ms in all (SEM_INDEFINITE_WAIT: until then).
// Each wait wakes on the reader's progress; ROW_POLL only bounds it in case
// a post is missed. Returns with the lock held, or FALSE without it.
template <class Missing>
bool LockWhenRead(Missing fMissing, ULONG ulMaxWait = SEM_INDEFINITE_WAIT) {
    if (!DocSemaphoresReady())
        return false;
    if (DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return false;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulMaxWait);
    while (fMissing() && doc.hFile != HFILE_NONE) {
        ULONG ulWait = ROW_POLL;
        if (ulMaxWait != SEM_INDEFINITE_WAIT) {
            const auto tNow = std::chrono::steady_clock::now();
            if (tNow >= tEnd)
                break;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - tNow).count() + 1;
            ulWait = static_cast<ULONG>(std::min<long long>(ms, ROW_POLL));
        }
        // Reset under the lock: a block published after this wakes the wait.
        DosResetEventSem(doc.hevProgress, nullptr);
        DosReleaseMutexSem(doc.hmtxDoc);
        DosWaitEventSem(doc.hevProgress, ulWait);
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    }
    return true;
}

// Users of the cache and the index after the lock is released. A pin is
// taken under hmtxDoc, so FreeDocument, which holds the lock, waits only for
// the pins already taken, and none can be added meanwhile.
inline void PinDocument() {
    doc.cPins.fetch_add(1, std::memory_order_relaxed);
}
inline void UnpinDocument() {
    if (doc.cPins.fetch_sub(1, std::memory_order_release) == 1)
        doc.cPins.notify_all();
}
// The caller holds hmtxDoc.
inline void WaitUnpinned() {
    for (ULONG c = doc.cPins.load(std::memory_order_acquire); c != 0;
         c = doc.cPins.load(std::memory_order_acquire))
        doc.cPins.wait(c, std::memory_order_acquire);
}
