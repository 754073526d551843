// The search's own records and steps, shared by its files and its tests;
// the records' instances are request.cpp.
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

#define CCHSEARCHTEXT 1024

// What to look for; one instance for the program run, never stored.
struct SearchRequest {
    CHAR szText[CCHSEARCHTEXT];  // as typed, NUL-terminated
    BOOL fReverse;
    BOOL fFromTop;
    BOOL fCaseSensitive;
    BOOL fRegExp;
    PREGEXP pCompiled;  // the record of szText, or null
};
extern SearchRequest srq;

// The search's two flags. The hit itself is the shared one (ullHitRow,
// ullHitColumn and fHitMarked, state/state.h): the progress dialog writes
// the row and column of a found hit, PublishHit marks it.
struct SearchState {
    BOOL fContinue;   // the next scan starts beyond the hit
    BOOL fCancelled;  // the user stopped the last scan
};
extern SearchState sst;

// Releases the compiled record.
void ReleaseCompiled();
// Compiles szText into pCompiled; FALSE when it does not compile. The
// record only tells the dialog whether the pattern is good: each scan
// compiles its own.
BOOL CompileTarget();

// One scan of the search with its progress dialog: the job, and the sink
// that keeps what the scan tells for the dialog. The dialog gets it as its
// creation parameter; the scan holds it until Done, so it outlives both.
struct SearchRun : ScanSink, std::enable_shared_from_this<SearchRun> {
    ScanJob job;                // made by MakeScanJob
    HWND hwndDlg = NULLHANDLE;  // set in WM_INITDLG before the start
    std::shared_ptr<ScanControl> spControl;
    std::atomic<ULONGLONG> ullRowNow{0};
    std::atomic<ULONGLONG> ullRowsKnown{0};
    std::atomic<ULONG> ulReadPermille{0};
    ScanResult result;  // read only after fDone (acquire)
    std::atomic<bool> fDone{false};
    // Relaxed stores: the dialog's timer shows the last ones.
    void Progress(const ScanProgress& prog) override;
    // The result, fDone (release), then UM_SEARCHDONE to the dialog unless
    // the scan was cancelled.
    void Done(const ScanResult& r) override;
};

// ------------------------------------------------------------- dialogs
MRESULT EXPENTRY SrchDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY SrchingDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY FoundDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// How often the progress dialog shows how far its scan has come.
#define TID_PROGRESS      1
#define PROGRESS_INTERVAL 250
// The progress text of a scan from ullStart that has come to ullNow, in
// pszOut: rows searched and, when it can be told, the share of the file.
// ullRows: the rows indexed (0: not known), ulReadPermille: the share of the
// file read.
void FormatProgress(ULONGLONG ullStart, ULONGLONG ullNow, BOOL fReverse, ULONGLONG ullRows,
                    ULONG ulReadPermille, PSZ pszOut, ULONG cbOut);

// Makes the job of the next scan from the request, the view and the state;
// fOpposite: in the direction other than the request's (Previous).
ScanJob MakeScanJob(BOOL fOpposite = FALSE);

void RunSearch(HWND hwnd, USHORT usCmd);

// Go to: the dialog, and the number typed in it (a line from 1, or with
// fHex an offset in hex: 1A2B, 0x1A2B or 0000:1A2B); FALSE when it is none.
MRESULT EXPENTRY GotoDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL ParseGotoText(PCSZ psz, BOOL fHex, ULONGLONG* pullValue);
// Runs the dialog and puts the line (the row of the offset) in the middle
// of the window, waiting for it while the file loads; past the end the
// last row, and a box says so.
void GotoCommand(HWND hwnd);

// The shared hit: marks the search's hit for the painter and the menus.
void PublishHit(BOOL fMarked);
