// The scan engine's parts, shared by its files, its tests and the
// benchmarks: the target and the row matcher, the finders over runs of
// rows and the plan that picks one, and the scan's stretches.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/pmdef.h"
#include "platform/regexput/regexput.h"
#include "scan/scan.h"

// ------------------------------------------------------------- matching

// The target of one scan, prepared once.
struct SearchTarget {
    std::string strText;  // UTF-8 as typed
    BOOL fRegExp = FALSE;
    BOOL fCaseSensitive = FALSE;
    std::shared_ptr<REGEXP> spCompiled;  // regular-expression mode only
    bool fAscii = false;                 // every character of the target is ASCII
    bool fFoldHazard = false;            // holds k or s: a UTF-8 sign folds to them
    std::string strLowerAscii;           // fAscii: the target in small letters
    std::vector<ULONG> vulFolded;        // the target's characters, case-folded
};
void PrepareTarget(SearchTarget& tgt, PCSZ pszText, BOOL fRegExp, BOOL fCaseSensitive,
                   std::shared_ptr<REGEXP> spCompiled);

// The first occurrence of the bytes of strT among the cb bytes at pch, or
// null: memchr for the first byte, then the rest compared; rows are short,
// so this beats a searcher with a set-up per call.
const char* FindBytes(const char* pch, size_t cb, const std::string& strT);
// The position of the first occurrence of the case-folded target among the
// cchRow case-folded characters of the row, or -1. NUL is a character.
LONG FindNoCase(const ULONG* pulRow, ULONG cchRow, const ULONG* pulTarget, ULONG cchTarget);
// The same over bytes, both ASCII-folded (the fast path).
LONG FindNoCaseAscii(const char* pchRow, ULONG cbRow, const char* pchLower, ULONG cbTarget);

// Tests formatted rows against a target as the characters the view shows
// for them; its buffers grow with the longest row and are reused.
class RowMatcher {
public:
    RowMatcher(const SearchTarget& tgt, ULONG ulCodePage, ViewMode lMode);
    // TRUE on a match, with its column: characters of the shown row before
    // it, a tab counting as one. fGeneral: never take the byte fast path.
    BOOL Test(const char* pchRow, ULONG cbRow, PULONG pulColumn, bool fGeneral = false);
    // Test for a window of a row too long to be tested whole: the cb bytes
    // at pch, whose first ibFrom bytes are only context (a match starts at
    // ibFrom or later) and whose first cbGenerated are the formatter's
    // prefix (the row's first window only). fRowEnd: the window ends where
    // the row does. The column counts the characters from ibFrom.
    BOOL TestWindow(const char* pch, ULONG cb, ULONG ibFrom, ULONG cbGenerated, bool fRowEnd,
                    PULONG pulColumn);
    // A test of this matcher gave up at the pattern's limits.
    bool fLimitHit = false;

private:
    void FileSpan(const char* pchRow, ULONG cbRow, PULONG pichFile, PULONG pcchFile);
    // Decodes the row into m_strUtf8 after its first cbKeep bytes.
    void DecodeUtf8(const char* pchRow, ULONG cbRow, ULONG cbKeep = 0);
    void DecodeFolded(const char* pchRow, ULONG cbRow);
    ULONG ColumnOfByte(const char* pchRow, ULONG cbRow, ULONG ibMatch);
    static ULONG ColumnOfUtf8(const char* pch, ULONG ib);

    const SearchTarget& m_tgt;
    ULONG m_ulCodePage;
    ViewMode m_lMode;
    bool m_fFast;           // the code page keeps ASCII and the target is ASCII
    std::string m_strUtf8;  // the row decoded, m_cbUtf8 bytes
    ULONG m_cbUtf8 = 0;
    std::vector<ULONG> m_vulChars;  // the row decoded and folded, m_cchChars
    ULONG m_cchChars = 0;
    // TestWindow: the generated prefix's length in the bytes being tested,
    // in place of the one read from them; -1 otherwise.
    LONG m_lFixedSpan = -1;
};

// The part of a formatted row that is the file's own bytes.
void SearchFileSpan(ViewMode lMode, const char* pchRow, ULONG cbLength, PULONG pichStart,
                    PULONG pcchFile);

// ------------------------------------------------------------- many rows at once

// How a scan may search runs of rows (SearchRows) and test only the rows
// holding a candidate, where that gives the row-by-row answer.
// A run of byte classes that every match of a pattern holds: position k
// takes the bytes of class aiPos[k]. Digits, word and space characters
// also take every byte from 0x80 up (a character beyond ASCII may be one).
struct ClassChain {
    enum ClassKind : BYTE { DIGIT, WORD, SPACE, BYTE_ONLY };
    struct Class {
        ClassKind kind;
        BYTE b;  // BYTE_ONLY
        bool operator==(const Class&) const = default;
    };
    static constexpr ULONG kMaxPos = 32;
    static constexpr ULONG kMaxClasses = 6;
    Class aClass[kMaxClasses]{};
    ULONG cClasses = 0;
    BYTE aiPos[kMaxPos]{};
    ULONG cPos = 0;
};
// The longest useful chain of the pattern, read conservatively; FALSE when
// none is sure (alternatives at the top, option settings, verbs, ...).
bool AnalyseClassChain(const std::string& strPattern, ClassChain& chain);
// The first (fReverse: the last) place in cb bytes where the chain starts.
const BYTE* FindClassChain(const BYTE* pb, size_t cb, const ClassChain& chain, bool fReverse);

// A literal prepared for the finder over runs of bytes (FindNeedle). Each
// byte of the run stands in for the character it shows; bytes showing the
// same character (with case ignored: the same after folding) share the
// stand-in, and the needle is made of stand-ins. The two places of the
// needle whose bytes are rarest in text are tested first, each against the
// one or two bytes that can be there.
struct LiteralNeedle {
    std::string strBytes;   // the needle as stand-ins
    BYTE abStandIn[256]{};  // the stand-in of each byte
    bool fPlain = true;     // every byte stands in for itself
    ULONG aiAnchor[2]{};    // the places tested first
    BYTE abAnchor[2][2]{};  // the bytes each of them takes
    bool fKelvin = false;   // UTF-8, case ignored: a Kelvin sign (E2 84 AA)
    bool fLongS = false;    // or a long s (C5 BF) also makes a candidate
};
// Prepares the needle for the UTF-8 text str as the row test would find it
// in the file's bytes under ulCodePage (fNoCase: case ignored): an ASCII
// text in a page that keeps ASCII by ASCII letters, under UTF-8 also with
// the signs that fold to k and s; any text in a single-byte page through
// the page's characters. FALSE where the bytes cannot tell (a text beyond
// ASCII under UTF-8, a character no byte shows, an empty text).
bool PrepareNeedle(LiteralNeedle& n, const std::string& str, bool fNoCase, ULONG ulCodePage);
// The first (fReverse: the last) place in cb bytes where the needle occurs,
// or with fKelvin or fLongS where such a sign starts; none in fewer bytes
// than the needle has, which no match fits in.
const BYTE* FindNeedle(const BYTE* pb, size_t cb, const LiteralNeedle& n, bool fReverse);
// FindNeedle with the vectors named, where the processor has them (else
// the best it has): the plain loop, SSE2, AVX2. FindNeedle takes the best.
enum FinderVectors { FINDER_PLAIN, FINDER_SSE2, FINDER_AVX2 };
const BYTE* FindNeedleUsing(FinderVectors fv, const BYTE* pb, size_t cb, const LiteralNeedle& n,
                            bool fReverse);
// How often each byte of ulCodePage occurs in typical text, roughly.
void PageByteFrequencies(ULONG ulCodePage, USHORT ausCount[256]);

struct BulkPlan {
    // HEX_COLUMN: the hex view, where strNeedle (or, without one, the
    // chain) can only match inside the character column; its runs are the
    // file's bytes (SearchBytes).
    enum Kind { NONE, LITERAL, PATTERN, CLASSES, HEX_COLUMN };
    Kind kind = NONE;
    std::string strNeedle;  // LITERAL, HEX_COLUMN: the text looked for (UTF-8)
    bool fNoCase = false;
    std::shared_ptr<REGEXP> spCompiled;  // PATTERN; CLASSES with fVerify
    ClassChain chain;                    // CLASSES
    // CLASSES: the lines around a place the chain starts are run through
    // the pattern before they count as a candidate.
    bool fVerify = false;
    // LITERAL, HEX_COLUMN with a text: strNeedle as the page's bytes.
    LiteralNeedle needle;
};
// The plan for a scan of tgt in lMode under ulCodePage, fReverse or not.
BulkPlan PlanBulk(const SearchTarget& tgt, ULONG ulCodePage, ViewMode lMode, BOOL fReverse);
// Read conservatively: the longest run of plain ASCII characters that every
// match of the pattern holds ("" when none is sure), and whether a run over
// many rows finds a candidate in or before every row the pattern matches.
void AnalysePattern(const std::string& strPattern, std::string& strLiteral, bool& fSpanSafe);
// The first (fReverse: the last) place in cb bytes where the cbN bytes of
// the needle occur; fNoCase: the needle is in small letters and ASCII
// capitals in the bytes match them.
const BYTE* FindLiteral(const BYTE* pb, size_t cb, const BYTE* pN, size_t cbN, bool fNoCase,
                        bool fReverse);
// Whether any of the cb bytes at pb is 0x80 or above.
bool HasHighByteSpan(const BYTE* pb, size_t cb);
// The span finder of SearchRows for a BulkPlan (pv).
ULONG FindInSpan(const BYTE* pb, ULONG cb, BOOL fReverse, PVOID pv, PULONG pibHit);
// The byte finder of SearchBytes for a HEX_COLUMN plan (pv): the needle
// whole inside one hex row of 16 bytes.
ULONG FindInHexBytes(const BYTE* pb, ULONG cb, ULONGLONG ibBase, BOOL fReverse, PVOID pv,
                     PULONG pibHit);
// Bytes a scan hands the finder at a time: a cancel is seen between them.
#define SCAN_SPAN (256 * 1024)
// A row longer than LONG_ROW bytes is tested in windows of LONG_ROW_WINDOW
// bytes, each with LONG_ROW_OVERLAP bytes of the row before it (context:
// lookbehind, \b) and after it (a match that starts in the window and ends
// beyond it); a cancel is seen between windows. A match longer than the
// overlap is tested against the row cut at the window's end: $ does not
// match at the cut, but a pattern that can match a shorter text there is
// found (its start is a place the row matches the shorter text).
#define LONG_ROW         (4ul << 20)
#define LONG_ROW_WINDOW  (4ul << 20)
#define LONG_ROW_OVERLAP (64ul << 10)

// ------------------------------------------------------------- the scan

// One scan as the engine runs it: the job's target prepared, its cancel
// flag and its result. Its maker reads the result only after the scan; the
// scan writes only here and to its sink.
struct ScanRun {
    SearchTarget target;
    ULONG ulCodePage = 850;
    ViewMode lMode = VIEW_TEXT;
    ULONGLONG ullStartRow = 0;
    BOOL fReverse = FALSE;
    BOOL fNothingLeft = FALSE;  // a reverse continuation after row 0
    ScanWant want = SCAN_FIRST;
    BOOL fInvert = FALSE;                        // SCAN_EVERY: the rows that do not match
    std::shared_ptr<const LineList> spOnlyRows;  // SCAN_EVERY: only these rows
    ULONGLONG ullEndRow = ~0ull;                 // SCAN_EVERY: not this row nor any after
    ScanSink* pSink = nullptr;                   // may be null (tests, benchmarks)
    std::atomic<bool> fCancel{false};
    // The flag the scan looks at: fCancel unless its caller gives one.
    const std::atomic<bool>* pfCancel = &fCancel;
    bool Cancelled() const { return pfCancel->load(std::memory_order_relaxed); }
    // The row the scan has come to; the scan writes it as it goes, nothing
    // waits for it.
    std::atomic<ULONGLONG> ullRowNow{0};
    // The rows indexed and the share of the file read (per mille), as the
    // scan last asked the document: a reader of the progress never waits
    // for its lock, which a scan may hold for a long run of rows.
    std::atomic<ULONGLONG> ullRowsKnown{0};
    std::atomic<ULONG> ulReadPermille{0};
    // Set while a call of the sink's Progress runs: the threaded scan's
    // workers call it one at a time, and skip a note rather than wait.
    std::atomic_flag fInProgress = ATOMIC_FLAG_INIT;
    BOOL fFound = FALSE;
    ULONGLONG ullRow = 0;
    ULONGLONG ullColumn = 0;
    ULONGLONG cHits = 0;  // SCAN_EVERY, SCAN_COUNT
    BOOL fLimitHit = FALSE;
};

// What one stretch of a scan came to: a hit, the end (no row beyond, or
// the document failed), a stop (cancelled, or fnStop), or none of these
// when it tested every row up to its bound.
struct StretchResult {
    bool fFound = false;
    bool fEnd = false;
    bool fStopped = false;
    ULONGLONG ullRow = 0;
    ULONGLONG ullColumn = 0;
    ULONGLONG ullEndAt = 0;  // fEnd: the row that is not there
};
// Rows of a loaded file of lines read by a scan worker straight from the
// file into a buffer of its own (stretch_read.cpp), a piece of a few MB at
// a time: no block cache, no lock a run of rows. While it holds a piece
// the document is pinned, so its holder takes no lock of the document's
// (no fetch of a row, no look at its extent) until Release.
class StretchRead {
public:
    StretchRead() = default;
    ~StretchRead() { Release(); }
    StretchRead(const StretchRead&) = delete;
    StretchRead& operator=(const StretchRead&) = delete;
    // Reads about cbWant bytes of whole rows from ullRow on (fReverse:
    // back), none past ullBound (inclusive): true when it holds ullRow
    // then. False (nothing held) where rows are read through the document
    // only: not text rows of lines in bytes or UTF-8, the row not all read
    // yet, a row longer than the piece, bytes the file no longer holds.
    bool Load(ViewMode lMode, ULONGLONG ullRow, BOOL fReverse, ULONGLONG ullBound,
              ULONGLONG cbWant);
    void Release();
    // The document's rows are never read so (their format, their encoding,
    // the mode): Load need not be asked again.
    bool Refuses() const { return m_fRefuses; }
    bool Holds(ULONGLONG ullRow) const {
        return m_fHeld && ullRow >= m_ullFirst && ullRow <= m_ullLast;
    }
    // SearchRows over the rows held: from ullRow (held) on, or back, about
    // cbSpan bytes of them, whole, to pfnFind; never past the rows held.
    void Rows(ULONGLONG ullRow, BOOL fReverse, ULONG cbSpan, PFNSPANFIND pfnFind, PVOID pv,
              RowSpan* prs);
    // Row ullRow (held) as FetchRow gives it in the mode loaded: false for
    // a row longer than LONG_ROW, which is to be read through the document.
    bool Row(ULONGLONG ullRow, const char** ppch, PULONG pcb);

private:
    ULONGLONG RowStart(ULONGLONG ullRow) const;  // in the file; ullRow held or one past
    std::vector<BYTE> m_buf;
    std::vector<char> m_row;  // the numbered view's rows
    DocRowsView m_view{};
    ViewMode m_lMode = VIEW_TEXT;
    bool m_fHeld = false;
    bool m_fRefuses = false;
    ULONGLONG m_ullFirst = 0, m_ullLast = 0;  // the rows held
    ULONGLONG m_ibFirst = 0, m_ibEnd = 0;     // their bytes in the file
};
// Whether rows may still be cut by the reader: looked at again now and then,
// so that a scan of a loaded file does not take the lock twice a row.
struct LoadWatch {
    bool fLoading = true;
    ULONG cUntilLook = 0;
    bool MayBeCut();
};
// Row ullRow tested alone as a scan tests it (a long row window by
// window): a hit in res, or res.fEnd (no such row), or res.fStopped.
void ScanOneRow(ScanRun& job, RowMatcher& matcher, std::vector<char>& buf, ULONGLONG ullRow,
                LoadWatch& lw, StretchResult& res);
// Tests the rows of job's mode from ullFrom in job's direction until a hit,
// the end, a stop, or once every row up to ullBound (inclusive; ~0 forward
// or 0 back: no bound) is tested. A run of rows may take it past the
// bound: a hit found there is still the first one after ullFrom.
// fnStop (may be empty) is asked before each run of rows; the progress is
// noted in job while fnNotes (empty: always) says so.
// psr (may be null): the worker's reader, whose pieces serve the runs of
// rows where it can; released when the stretch returns.
void ScanStretch(ScanRun& job, RowMatcher& matcher, BulkPlan& plan, ULONGLONG ullFrom,
                 ULONGLONG ullBound, const std::function<bool()>& fnStop,
                 const std::function<bool()>& fnNotes, StretchResult& res,
                 StretchRead* psr = nullptr);
// The scan of a loaded file over a few threads, each taking the next
// stretch of rows, the first stretch in scan order that ends the scan
// giving the answer: exactly the answer of a scan on one thread. FALSE
// (nothing done) where it does not pay: rows tested one by one, a file
// still loading, a file of one stretch, one core.
bool RunScanThreaded(ScanRun& job);
// The first hit of a forward scan of a file still loading, found by
// reading the bytes ahead of the line index and counting their lines
// (scan_ahead.cpp); FALSE (nothing done) where its lines would not be the
// rows: another mode, format or encoding, a file loaded, a plan of none.
bool RunScanAhead(ScanRun& job);
// The workers a threaded scan takes: what SetScanThreads set, else a few,
// no more than the cores.
ULONG ScanWorkersWanted();
// The workers' own copies of a target, each with its compiled record (a
// record serves one match at a time); FALSE when a pattern does not
// compile.
bool WorkerTargets(const SearchTarget& tgt, ULONG cWorkers, std::vector<SearchTarget>& vTarget);
// Runs fnWork(w, cRunning) for w from 0 to cWorkers - 1 at once, w 0 on
// the calling thread, and returns once all have: the workers of every
// threaded scan. Fewer run where no more threads can be started (never
// none): worker 0, called last, hears in cRunning how many run (the others
// hear 0). Returns that number.
ULONG RunWorkers(ULONG cWorkers, const std::function<void(ULONG w, ULONG cRunning)>& fnWork);
// What SetScanThreads set (0: the default).
ULONG ScanWorkersSet();
ULONGLONG ScanStretchBytesSet();
// The bytes a worker reads at a time (StretchRead::Load): a piece that
// stays in the core's cache while it is searched; smaller where the
// stretches are set smaller.
ULONGLONG ScanPieceBytes();
// SCAN_EVERY forward: every hit (fInvert: every row without one) from the
// start row, of the listed rows only where the job lists them, up to its
// end row, handed to the sink in row order; over a few threads where the
// file is loaded and that pays, with the answer of one thread.
void RunScanEvery(ScanRun& job);
// Its threaded part: FALSE (nothing done) where threads do not pay: one
// core, a file still loading or of one stretch, rows tested one by one
// (each takes the document's lock) unless only listed rows are.
bool RunScanEveryThreaded(ScanRun& job);
// The scan's body on the calling thread: SCAN_FIRST leaves its one result
// in job, the others also call job's sink for each hit. Neither calls Done.
void RunScan(ScanRun& job);
// The stack a scan thread asks for: decoding buffers live on the heap, but
// the window layer, PCRE2's interpreter and its JIT's setup need room.
#define SCAN_STACK (256 * 1024)

// The row access of the search: row ullRow of the current mode, whole,
// into buf (grown as needed); 0 or DOC_FAILED. A row longer than LONG_ROW
// is not fetched whole: *pcbLength is then more than buf holds (its length,
// at most 0xFFFFFFFF), and the row is to be read in parts. fWhole: a row the reader
// has read only part of is waited for until it is whole.
USHORT SearchFetchRow(ULONGLONG ullRow, std::vector<char>& buf, PULONG pcbLength,
                      bool fWhole = true);

// The scan's look at the document for its progress.
void NoteExtent(ScanRun& job);
// Tells job's sink how far the scan has come (one call at a time).
void NoteProgress(ScanRun& job);
