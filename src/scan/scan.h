// The scan engine: a target looked for in the document's rows as the view
// shows them, on a thread of its own or the caller's. A job is a value; the
// results go to a sink the caller gives, never to a window.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/record_format.h"
#include "platform/pmdef.h"
#include "scan/line_list.h"

// What a scan reports: the first hit, every hit, or only their number.
enum ScanWant { SCAN_FIRST, SCAN_EVERY, SCAN_COUNT };

// One scan, copied into it; never shared with the caller.
struct ScanJob {
    std::string strTarget;  // UTF-8 as typed
    BOOL fRegExp = FALSE;
    BOOL fCaseSensitive = FALSE;
    ULONG ulCodePage = 850;
    // Must be the document's mode (QueryViewMode): the rows come in it.
    ViewMode lMode = VIEW_TEXT;
    // How the rows were framed (QueryDocRecordFormat); carried, not read.
    ULONG ulRecFormat = RECFM_LINES;
    ULONGLONG ullStartRow = 0;
    BOOL fReverse = FALSE;
    BOOL fNothingLeft = FALSE;  // a reverse continuation after row 0: ends at once, not found
    ScanWant want = SCAN_FIRST;
    // The three below are SCAN_EVERY's going forward (fReverse FALSE),
    // whose hits reach the sink in row order however many threads scan.
    BOOL fInvert = FALSE;  // SCAN_EVERY: rows that do NOT match (each a Hit at column 0)
    // SCAN_EVERY: only these rows are tested (refine); null: every row. No
    // one may append to the list while the scan runs.
    std::shared_ptr<const LineList> spOnlyRows;
    ULONGLONG ullEndRow = ~0ull;  // SCAN_EVERY: stop before this row
};

// How far a scan has come: the row it is at, the rows indexed and the share
// of the file read (per mille) as it last asked the document.
struct ScanProgress {
    ULONGLONG ullStartRow = 0;
    ULONGLONG ullRowNow = 0;
    ULONGLONG ullRowsKnown = 0;
    ULONG ulReadPermille = 0;
};

struct ScanResult {
    BOOL fFound = FALSE;  // the first hit (SCAN_EVERY: the first of them)
    ULONGLONG ullRow = 0;
    ULONGLONG ullColumn = 0;
    ULONGLONG cHits = 0;  // SCAN_EVERY, SCAN_COUNT
    BOOL fCancelled = FALSE;
    BOOL fLimitHit = FALSE;  // a row was given up at the pattern's limits
};

// Where a scan's results go. Called one call at a time: on the scan's
// thread (the caller's for RunScan), except Progress, which a threaded
// scan's stretch worker may make.
class ScanSink {
public:
    virtual ~ScanSink() = default;
    // Each hit in scan order (at most one a row); false stops the scan.
    virtual bool Hit(ULONGLONG /*ullRow*/, ULONGLONG /*ullColumn*/) { return true; }
    // SCAN_COUNT: the number of hits, once, before Done.
    virtual void Count(ULONGLONG /*cHits*/) {}
    // Now and then.
    virtual void Progress(const ScanProgress& /*prog*/) {}
    // Once, last, also after a cancel.
    virtual void Done(const ScanResult& result) = 0;
};

// The caller's handle on a scan running on its own thread.
class ScanControl {
public:
    // The scan stops before its next row (or window of a long row).
    void Cancel() { m_fCancel.store(true); }
    bool Cancelled() const { return m_fCancel.load(); }
    // The sink has heard Done and the scan holds it no longer.
    bool Ended() const { return m_fEnded.load(std::memory_order_acquire); }
    std::atomic<bool> m_fCancel{false};
    std::atomic<bool> m_fEnded{false};
};

// Starts the scan on a thread of its own; the scan holds spSink until Done.
// Null when no thread could be started (the sink then hears nothing).
std::shared_ptr<ScanControl> StartScan(const ScanJob& job, std::shared_ptr<ScanSink> spSink);
// The scan on the calling thread; pfCancel (may be null) stops it.
void RunScan(const ScanJob& job, ScanSink& sink, const std::atomic<bool>* pfCancel = nullptr);
// Scan threads started and not ended yet.
ULONG ScanThreadsRunning();
// Workers and bytes of file per stretch for the threaded scan of a loaded
// file; 0 keeps the default, one worker scans on the calling thread only
// (tests, benchmarks).
void SetScanThreads(ULONG cWorkers, ULONGLONG cbStretch);

// Every occurrence of a scan's target in a row as the view draws it (the
// formatted row with its tabs expanded, in the job's code page and mode):
// the painter's highlights. The target is prepared once; FindAll may then
// be called for each row shown. Matches as the scan's row matcher does
// (literal with or without case, or the regular expression); the places
// are byte positions in the row given.
class ShownRowFinder {
public:
    ShownRowFinder();
    ~ShownRowFinder();
    ShownRowFinder(const ShownRowFinder&) = delete;
    ShownRowFinder& operator=(const ShownRowFinder&) = delete;
    // Takes the job's target, case, mode and code page; FALSE, and nothing
    // found after it, for an empty target or a pattern that does not
    // compile.
    BOOL Prepare(const ScanJob& job);
    BOOL Ready() const;
    // Calls pfn(pv, ib, cb) for each occurrence in the cch bytes at pch,
    // from the left, not overlapping; an empty match of a pattern is passed
    // over. pfn returns false to stop.
    using FoundFn = bool (*)(PVOID pv, ULONG ib, ULONG cb);
    void FindAll(const CHAR* pch, ULONG cch, FoundFn pfn, PVOID pv);

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};
