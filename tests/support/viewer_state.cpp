/*
 * Puts the viewer's global state back to its starting values so one test leaves nothing behind for
 * the next. ResetViewerState does the full reset and calls ResetSettings, which assigns only
 * settings and file globals and ends nothing that is running.
 */
#include "support/viewer_state.h"

#include "document/document.h"
#include "history/history.h"
#include "open/open.h"
#include "open/open_internal.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

#include "support/testseam/testseam.h"

void ResetSettings() {
    lForeColor = CLR_PALEGRAY;
    lBackColor = CLR_BLACK;
    usTabWidth = 8;
    fTabStops = FALSE;
    rcFile = RecordChoice{};
    rcGlobal = RecordChoice{};
    usCodePage = 0;
    SetViewMode(VIEW_TEXT);
    fWrapLines = FALSE;
    fatLoaded = FATTRS{};
    fatChosen = FATTRS{};
    usFontSize = 10;
    pfatActive = nullptr;
    fSettingsRead = FALSE;
    fFileLoaded = FALSE;
    szCurrentFile[0] = '\0';
}

void ResetViewerState() {
    // One handle left set is enough, so a start that got only part of the way is ended too.
    if (hwndFrame || hmq || hab)
        EndApplication();
    StopReader();
    FreeDocument();
    SetReadPace(READ_PACE, TRUE);
    HistoryClear();

    hwndHelp = NULLHANDLE;
    iArgC = 0;
    ppszArgV = nullptr;
    // The copies the last creation made stay owned by the shell, which
    // gives them back at the next creation.
    static CHAR szEmpty[1] = "";
    // Static, so the six pointers stay valid after the return; they share one byte and must not be
    // written through.
    pszAppTitle = pszTitleFormat = pszOpenTitle = szEmpty;
    pszSearchResult = pszNotFound = pszProfileError = szEmpty;

    szTitle[0] = '\0';
    ResetSettings();

    fHitMarked = FALSE;
    SetSearchHighlight("", FALSE, FALSE);
    SetHighlights(nullptr, 0);
    SetMarks(nullptr, 0);
    fGotoMarked = FALSE;
    fStatusLine = TRUE;
    ullHitRow = 0;
    ullHitColumn = 0;

    vs = ViewState{};
    fBringToTop = TRUE;
    szBackupFile[0] = '\0';

    // Null fails no key, and 0 restores the 64 MiB limit.
    PrfTestFailWritesOf(nullptr);
    PrfTestSetProfileLimit(0);
    TestSeamReset();
}
