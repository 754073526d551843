// The document: the one loaded file, read through a bounded cache of
// blocks while it stays on disk, its compact line index, the reader thread
// that indexes the rest of the file after the open, and the formatting of a
// row in each view mode.
//
// Threads: OpenDocument, StopReader, FreeDocument, SetViewMode and
// ExpandTabs belong to the window's thread. FetchRow, QueryDocExtent and
// ConvertTopRow may be called from any thread (the painter and the search
// thread at the same time); they wait for rows the reader has not reached
// yet. The readers return 0 for success and DOC_FAILED (0xFFFF) for failure.
//
// Byte offsets, sizes, rows and row counts are 64-bit: the text views reach
// every line of any file and the hex view every byte.
#pragma once

#include <atomic>

#include "document/record_format.h"
#include "platform/doscalls/doscalls.h"
#include "platform/pmdef.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
#define READ_PAGE     4096         // block read at the open, for the first screen at once
#define READ_REST     65536        // block the resting reader reads after each rest
#define READ_BLOCK    (1UL << 20)  // block read while someone waits, or with pace 0
#define OPEN_READ_MAX (4UL << 20)  // most the open reads for its line budget
#define HEX_ROW_WIDTH 79           // characters of a hex row
#define ROW_BUFFER    2048         // first size of a caller's row buffer; rows may be longer

// Most of a file that reports no size (those of /proc) that is read and
// shown; such files are small.
#define SIZELESS_READ_MAX (64ull << 20)

#define LOCK_TIMEOUT 20000  // ms a reader waits for the document's lock
#define ROW_POLL     1000   // ms a wait for progress lasts at most before it looks again
#define READ_PACE    40     // ms the resting reader waits between blocks of READ_REST
#define READER_STACK 10240  // the reader thread's stack

#define DOC_FAILED 0xFFFF  // result of a reader that did not succeed

#define HFILE_NONE ((HFILE)-1)  // Document.hFile when no file is open

// A followed file: the bytes it may gain over the open's size that the line
// index keeps room for (a table entry per LINE_CHUNK lines, untouched until
// used), and the growth read at once on the caller's thread rather than by
// a new reader thread.
#define LINE_GROWTH_ROOM (1ull << 38)
#define GROWTH_READ_NOW  (16ull * READ_BLOCK)

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
using ViewMode = LONG;
using PCCH = const CHAR*;
#define VIEW_TEXT    0  // lines of the file
#define VIEW_LINENUM 1  // lines, each with its line number in front
#define VIEW_HEX     2  // 16-byte slices: row r covers offsets 16r to 16r+15

// The line index's shape (line_index.cpp tells how it works): lines go in
// groups of LINE_GROUP, the index grows in chunks of LINE_CHUNK lines, and a
// line's delta takes at most LINE_DELTA_MAX bytes.
#define LINE_GROUP_SHIFT 7
#define LINE_GROUP       (1UL << LINE_GROUP_SHIFT)
#define LINE_CHUNK_SHIFT 16
#define LINE_CHUNK       (1UL << LINE_CHUNK_SHIFT)  // lines of a chunk
#define LINE_DELTA_MAX   9                          // bytes of the longest delta

// The line-end scanner's state carried from one block to the next.
#define PENDING_NONE 0
#define PENDING_LF   1  // the block ended with a terminator
#define PENDING_CR   2  // the block ended with a CR that an LF may complete

// ---------------------------------------------------------------------------
// Loader, line index and reader thread
// ---------------------------------------------------------------------------

// Opens pszName and, once it is open, stops the previous reader, frees the
// previous document and makes the file the document: reads until at least
// ullLineBudget lines are indexed, the file ends or OPEN_READ_MAX bytes are
// read, whichever comes first, starts the reader
// thread for the rest and returns 0 with *pullLinesReady = cLines.
// An empty file is a document of one empty line; a file that reports size
// 0 but has content (those of /proc) is read to its end at the open (at
// most SIZELESS_READ_MAX bytes) and shown as it was then.
// Failures: the platform's error code (2, 3, 5, ...), or 8 when the index
// or the copy of a sizeless file cannot be allocated; the document
// shown before stays as it was (StopReader then FreeDocument drop it). A
// reader thread that cannot be started is replaced by reading the rest at
// once.
USHORT OpenDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady);

// OpenDocument for a file shown before under the same name (rotated, cut,
// reloaded); an empty one grows as the file is written.
USHORT ReopenDocument(PCSZ pszName, ULONGLONG ullLineBudget, ULONGLONG* pullLinesReady);

// Whether the file the next OpenDocument or ReopenDocument reads only grows
// (a pipe's spool; the window's thread; FALSE until set): one empty at the
// open is empty and grows as it is written, never read as a sizeless file.
void SetDocInputGrows(BOOL fGrows);

// SetDocRecordFormat's further formats: RECFM_AUTOMATIC takes what
// DetectRecordFormat finds in the file's first bytes;
// RECFM_UNLESS_LINES (the default for a file shown in an EBCDIC code page)
// does so too: the EBCDIC guess needs a sample without CR or LF, and a
// descriptor chain holding over the whole sample is taken even where CR
// or LF bytes occur (in lengths and binary fields).
#define RECFM_AUTOMATIC    5
#define RECFM_UNLESS_LINES 6

// How the next OpenDocument reads the text of a file framed by its line
// ends: DOCENC_BYTES, each byte as the code page says; DOCENC_UTF8, the
// same with a UTF-8 byte-order mark at the start left out of row 0;
// DOCENC_UTF16LE and DOCENC_UTF16BE, lines ended by CR and LF units and
// rows given as UTF-8 (a mark of the same order left out), the hex view
// still showing the bytes. With fDetect a file whose first bytes
// DetectTextEncoding finds to be UTF-16 or UTF-8 with a mark is read so
// instead. Other record formats read bytes. The window's thread.
#define DOCENC_BYTES   0
#define DOCENC_UTF8    1
#define DOCENC_UTF16LE 2
#define DOCENC_UTF16BE 3
void SetDocEncoding(ULONG ulEncoding, BOOL fDetect);
// The encoding in force for the document.
ULONG QueryDocEncoding();

// The encoding of text whose first cb bytes are at pb (the first
// DETECT_SAMPLE are looked at): a byte-order mark (FF FE, FE FF, EF BB BF)
// says it; else UTF-16 when at least 95 % of the 16-bit units hold a text
// byte (a printable one, tab, CR, LF, FF) beside a zero, on the same side
// for all of them. DOCENC_BYTES otherwise (binary data with zeros in it).
ULONG DetectTextEncoding(const BYTE* pb, ULONG cb);

// Converts cb bytes of UTF-16 to UTF-8 at pchOut (room for cb / 2 * 3 + 3
// bytes) and returns the bytes written: a surrogate without its partner,
// and half a unit at the end, become U+FFFD.
ULONG Utf16ToUtf8(const BYTE* pb, ULONG cb, BOOL fBigEndian, PCH pchOut);

// The record format the next OpenDocument frames its rows in (the
// window's thread; RECFM_LINES until set), and the one in force (never
// RECFM_AUTOMATIC: what it found).
void SetDocRecordFormat(const RecordFormat* prf);
void QueryDocRecordFormat(RecordFormat* prf);

// TRUE when the document's record structure broke (an RDW or BDW that did
// not hold, or a record cut short): *pullBreak is where; the rows from
// there on are the file's lines.
BOOL QueryRecordBreak(ULONGLONG* pullBreak);

// Returns when no file is open any more (the reader has closed it).
void StopReader();

// The end of the run: asks the reader to stop and frees the document once
// it has, waiting at most ulMaxWait ms. A reader (or a search) still inside
// a read then, as on a slow or hung file system, is left to it with the
// document it uses, which stays as it is until the process ends: FALSE,
// and DocumentLeftBehind says so. TRUE when the document was freed.
BOOL EndDocument(ULONG ulMaxWait);
// TRUE while a document EndDocument could not free is still in use by
// threads left inside their reads; the process ends without them (no
// destructor of the process's own may run under them).
BOOL DocumentLeftBehind();

// Closes hFile if it is open and sets it to HFILE_NONE (caller holds the
// lock or is the only user of the document).
void CloseDocFile();

// CloseDocFile, then releases the cache, its handle and the index: every
// row reads as absent afterwards.
void FreeDocument();

// Reads and indexes the next block of READ_PAGE bytes under the document's
// lock, which the caller must not hold (tests hand the held reader blocks so).
BOOL ReadNextPage();

// Reads and indexes the next block of at most cbBlock bytes; FALSE when
// nothing is left or the read failed (the file is then closed). A short
// read (the file shrank) or a read error indexes the bytes it got and ends
// the document there. Called by the reader thread, and by the open before
// the thread exists.
BOOL ReadNextBlock(ULONG cbBlock);

// TRUE when the line index cannot grow (memory ran out): the text views
// show only the *pcLines lines indexed so far (the hex view still reaches
// every byte).
BOOL QueryIndexFull(ULONGLONG* pcLines);

// The bytes read so far and the file's size at the open (either may be
// null). 0, or DOC_FAILED when the lock was not obtained in time.
USHORT QueryDocBytes(ULONGLONG* pcbRead, ULONGLONG* pcbFile);

// What the file on disk has become since the document last looked
// (CheckDocFile, the window's thread).
#define DOC_UNCHANGED 0  // the same bytes, no more of them
#define DOC_GREW      1  // longer, the bytes shown unchanged: the new ones are being indexed
#define DOC_REPLACED  2  // shorter, or bytes already shown differ: to be opened afresh

// Compares the document's file (the handle it holds, whatever its name now
// leads to) with what was read: its size, and a hash of its first and last
// blocks. A longer file is extended (ExtendDocument). DOC_UNCHANGED also
// without a document.
ULONG CheckDocFile();

// The file has grown to cbNow bytes: the reader goes on past the size taken
// at the open (a reader that had finished is started again; a little growth
// is indexed before this returns). 0, or DOC_FAILED.
USHORT ExtendDocument(ULONGLONG cbNow);

// The reader thread's body.
void ReaderThread();

// The reader's rest between blocks in ms and its priority: READ_PACE at the
// lowest priority by default, a block of READ_REST after each rest (about
// 1.6 MB a second: a file of a few MB is indexed in seconds). Tests and benchmarks read at full
// speed (0, FALSE); SEM_INDEFINITE_WAIT holds the reader until the pace is set again or the reader
// is stopped. Takes effect at once, also on a reader that is resting.
void SetReadPace(ULONG ulPaceMs, BOOL fLowPriority);

// Called in pairs (TRUE, then FALSE) around a wait of the window's thread
// for the reader: in between the reader reads block after block of
// READ_BLOCK without its rest, so that the End key on a large file waits for
// the disk only. The pace comes back with the last FALSE.
void HurryReader(BOOL fHurry);

// TRUE while some caller of HurryReader has not yet given its FALSE.
BOOL ReaderHurried();

// ---------------------------------------------------------------------------
// Line formatter
// ---------------------------------------------------------------------------

// Formats row ullRow in the current view mode into pchRow, never writing
// more than cbCapacity bytes, and sets *pcbLength to the row's whole length,
// also when that is more than cbCapacity (a caller then grows its buffer and
// fetches again). 0 on success, DOC_FAILED when the lock was not obtained
// within LOCK_TIMEOUT or the row does not exist; in the hex view a capacity
// below HEX_ROW_WIDTH fails too, writing nothing, with *pcbLength =
// HEX_ROW_WIDTH. In the text views it waits while the row is not read yet
// and the file is still loading; a hex row is read where it lies.
USHORT FetchRow(ULONGLONG ullRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength);

// How the tabs of a row are expanded: each into usWidth blanks (the
// default), or with fStops to the next column that is a multiple of
// usWidth, as a terminal does. Columns are counted from the row's start,
// a line-number prefix included; under UTF-8 (fUtf8) a character takes
// one column whatever its bytes, as the painter splits the row: a lead
// byte 0xC2 to 0xF4 with its continuation bytes, every other byte alone.
// Width 0: tabs stay; width 1: one blank each, in either mode.
struct TabRule {
    USHORT usWidth = 8;
    BOOL fStops = FALSE;
    BOOL fUtf8 = FALSE;
    TabRule(USHORT usTabWidth = 8, BOOL fTabStops = FALSE, BOOL fUtf8Page = FALSE)
        : usWidth(usTabWidth), fStops(fTabStops && usTabWidth > 1), fUtf8(fUtf8Page) {}
    bool operator==(const TabRule&) const = default;
};

// Columns counted byte by byte as a row is expanded under a TabRule: the
// one place that knows how wide a tab is where it stands.
struct TabColumns {
    ULONGLONG ullColumn = 0;  // columns of the characters finished so far
    BYTE cbSeq = 0;           // bytes of an unfinished UTF-8 character taken
    BYTE cbNeed = 0;          // its length; 0 when none is open
    bool operator==(const TabColumns&) const = default;
};
// The blanks a tab becomes at the columns c has reached (c is then past
// the tab). A byte that is no tab: takes it and returns 0.
ULONG TakeTabByte(const TabRule& rule, TabColumns* pc, BYTE b);
// Ends the row: an unfinished UTF-8 character counts a column a byte.
void EndTabColumns(TabColumns* pc);

// A part of a row of the text views: what FetchRowPart wrote.
struct RowPart {
    ULONG cchPart;    // characters written
    ULONG cchPrefix;  // of them, the generated line-number prefix in front
    // The row's length in characters with its tabs expanded: exact when
    // fExact, else at least this (tabs not looked at yet count one each).
    ULONGLONG cchRow;
    BOOL fExact;
};

// Formats the characters ichFrom onward of text row ullRow, with its tabs
// expanded as ExpandTabs does under rule, into pchPart: at
// most cchCapacity of them, fewer where the row ends; a part may begin
// inside a tab's blanks. Reads only the bytes the part needs; to find
// where character ichFrom lies it keeps, per recently used row and tab
// rule, the column at every 64 KiB of the row's bytes, learnt the first
// time the row is reached that far (tabs of width 0 or 1 need nothing).
// Waits for the row like FetchRow; DOC_FAILED as FetchRow fails, and in
// the hex view (its rows are short: FetchRow gives them whole).
USHORT FetchRowPart(ULONGLONG ullRow, ULONGLONG ichFrom, const TabRule& rule, PCH pchPart,
                    ULONG cchCapacity, RowPart* prp);

// Waits, while the file is loading, until row ullRow of the current mode is
// read to its end: FetchRow gives the last line indexed so far as far as it
// has been read, which suits the painter but would let a search test half
// a row. Returns at once when the row is whole, when loading has ended,
// and for the last line of a full index (it grows until the end); and
// after ulMaxWait ms at the latest (a wait of the window's thread, which
// answers the user in between).
void WaitForWholeRow(ULONGLONG ullRow, ULONG ulMaxWait = SEM_INDEFINITE_WAIT);

// Rows and widest row (characters) in the current mode, and whether loading
// is complete. 0, or DOC_FAILED when the lock was not obtained within
// LOCK_TIMEOUT (outputs unchanged).
USHORT QueryDocExtent(ULONGLONG* pullRows, PULONG pulWidth, PBOOL pfComplete);

// The rows of the current mode that FetchRow gives without waiting for the
// reader: the lines indexed so far, or every hex row (the hex view reads its
// bytes where they lie, read by the reader or not). 0, or DOC_FAILED when the
// lock was not obtained within LOCK_TIMEOUT (*pullRows unchanged).
USHORT QueryRowsRead(ULONGLONG* pullRows);

// How much of the last line indexed so far has been read while the file is
// still loading (0 once it is complete): a line that may go on. 0, or
// DOC_FAILED when the lock was not obtained within LOCK_TIMEOUT.
USHORT QueryOpenRowBytes(ULONGLONG* pcbRead);

// The mode rows are formatted in from now on.
void SetViewMode(ViewMode lMode);

// The mode rows are formatted in now (any thread).
ViewMode QueryViewMode();

// Converts a top row of the text modes to the hex row holding the line's
// first byte (fToHex TRUE), or a hex row to the first line starting at or
// after its offset (FALSE; 0 when none does).
void ConvertTopRow(ULONGLONG* pullRow, BOOL fToHex);

// The part of a row formatted in lMode (cbLength bytes at pchRow, tabs
// expanded or not) that is the file's own bytes: *pcchFile characters from
// *pichStart. Everything else is text the formatter generated, always
// ASCII: the line-number prefix; in a hex row the offset, the hex pairs,
// blanks, "-" and the two "*", so that the file's part is the character
// column (its "." stand in for control bytes). A row cut inside its prefix
// has no file part (*pichStart = cbLength, *pcchFile = 0).
void QueryFileSpan(ViewMode lMode, PCCH pchRow, ULONG cbLength, PULONG pichStart, PULONG pcchFile);

// Expands the tabs of a fetched row in place as rule says: each into
// exactly its width in blanks, or to the next stop (0: tabs stay; 1: one
// blank each). *pcbLength is the row's length
// before and after; the row may grow up to cbCapacity bytes: the first tab
// that would take it further stays, as do all after it. Returns the length
// the row has with every tab expanded (more than *pcbLength when some
// stayed, so that the caller can grow its buffer and call again), at most
// 0xFFFFFFFF. The tab width is the caller's setting.
ULONG ExpandTabs(PCH pchRow, PULONG pcbLength, ULONG cbCapacity, const TabRule& rule);

// ---------------------------------------------------------------------------
// Rows searched as one run of bytes
// ---------------------------------------------------------------------------

// Results of a span finder and of SearchRows.
#define SPAN_NONE   0  // nothing in the rows searched
#define SPAN_HIT    1  // a candidate: its row is to be tested on its own
#define SPAN_GIVEUP 2  // the finder cannot answer for these rows: test each
#define SPAN_PERROW 3  // the start row cannot be searched so: test it alone

// Looks among the cb bytes at pb, which are whole lines of the text view
// with their terminators, for the first candidate (fReverse: the last one)
// and sets *pibHit to where it starts.
using PFNSPANFIND = ULONG (*)(const BYTE* pb, ULONG cb, BOOL fReverse, PVOID pv, PULONG pibHit);

struct RowSpan {
    ULONG ulResult;      // SPAN_*
    ULONGLONG ullFirst;  // the rows the bytes covered, ullFirst to ullLast
    ULONGLONG ullLast;
    ULONGLONG ullHitRow;  // SPAN_HIT: the row the candidate starts in
};

// Hands pfnFind the bytes of whole text rows from ullRow onward (fReverse:
// from ullRow back), about cbSpan of them but at least row ullRow, and maps
// a candidate to its row through the line index. Only complete rows are
// searched: while the file is loading it waits, hurried like FetchRow, for
// the row after ullRow to be indexed. The last row of a full index, which
// may hold further lines, is left to FetchRow (SPAN_PERROW). DOC_FAILED as
// FetchRow fails for ullRow: no such row once loading has ended, no
// document, or the lock not obtained in time.
USHORT SearchRows(ULONGLONG ullRow, BOOL fReverse, ULONG cbSpan, PFNSPANFIND pfnFind, PVOID pv,
                  RowSpan* prs);

// Looks among the cb bytes of the file at pb, which lie at offset ibBase,
// for the first candidate (fReverse: the last one) and sets *pibHit to
// where it starts in pb.
using PFNBYTEFIND = ULONG (*)(const BYTE* pb, ULONG cb, ULONGLONG ibBase, BOOL fReverse, PVOID pv,
                              PULONG pibHit);

struct ByteSpan {
    ULONG ulResult;     // SPAN_NONE, SPAN_HIT or SPAN_GIVEUP
    ULONGLONG ibFirst;  // the bytes handed over, ibFirst up to ibEnd
    ULONGLONG ibEnd;
    ULONGLONG ibHit;  // SPAN_HIT: the candidate's offset in the file
};

// Hands pfnFind a run of the file's own bytes from offset ib on (fReverse:
// the bytes before ib), at most cbSpan of them and never past the cache
// block holding the first one (the last one, in reverse), as the hex view
// shows them: while the file loads, up to its size at the open.
// DOC_FAILED at the end (no byte at ib, or none before it), with no
// document, or the lock not obtained in time.
USHORT SearchBytes(ULONGLONG ib, BOOL fReverse, ULONG cbSpan, PFNBYTEFIND pfnFind, PVOID pv,
                   ByteSpan* pbs);

// ---------------------------------------------------------------------------
// Rows for a scan that reads the file itself (doc_offsets.cpp)
// ---------------------------------------------------------------------------

// What PinDocRows took under the document's lock. The rows below cRows
// start where DocRowStart says; those below cComplete end at their
// terminator (or the document's end), their text all read.
struct DocRowsView {
    HFILE hf;               // the document's handle (DosReadAt), open while pinned
    ULONGLONG cRows;        // lines indexed
    ULONGLONG cComplete;    // of them, the lines whose text is all read
    ULONGLONG ibEnd;        // where the text views' bytes end (read, and still in the file)
    ULONGLONG ibHexEnd;     // where the hex view's bytes end
    ULONGLONG cbFile;       // the file's size as the document takes it
    ULONGLONG ibFirstText;  // row 0's text starts here (past a byte-order mark or descriptor)
    ULONG ulFormat;         // RECFM_*
    ULONG ulEncoding;       // DOCENC_*
    ULONG cbFixed;          // fixed-length rows of this many bytes; 0: an index of lines
    BOOL fComplete;         // loading has ended
    BOOL fIndexFull;
};
// Takes the view and pins the document (UnpinDocRows releases it): the
// handle and the index stay until then. 0, or DOC_FAILED (nothing pinned)
// with no document or the lock not obtained in time.
USHORT PinDocRows(DocRowsView* pv);
void UnpinDocRows();
// While pinned: where line ullRow (below the view's cRows) starts, and
// the last line in [ullLow, ullHigh) starting at or before ib (line
// ullLow does; ullHigh at most cRows).
ULONGLONG DocRowStart(ULONGLONG ullRow);
ULONGLONG DocRowOfOffset(ULONGLONG ib, ULONGLONG ullLow, ULONGLONG ullHigh);
// The numbered view's prefix of row ullRow as FetchRow puts it in front of
// the line, written to pchPrefix (room for DOC_PREFIX_MAX); its length.
#define DOC_PREFIX_MAX 24
ULONG DocLinePrefix(ULONGLONG ullRow, PCH pchPrefix);
