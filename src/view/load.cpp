// Opening a file for the view: the document is opened with a budget of
// lines, the view starts at its beginning or at a remembered place, and the
// search hit of the previous file is dropped. The only writer of fFileLoaded.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "state/state.h"

namespace {

// The budget counts lines, also for a hex view being restored; past the
// last row it simply asks for every row there can be.
ULONG BudgetFor(ULONG ulTopRow) {
    return ulTopRow == NO_ROW
               ? LINE_BUDGET
               : static_cast<ULONG>(std::min<unsigned long long>(
                     static_cast<unsigned long long>(ulTopRow) + LINE_BUDGET, 0xFFFFFFFFull));
}

// The view's state for a document just opened with ulReady lines.
void TakeDocument(ULONG ulReady) {
    ReleaseLongRowBuffer();
    vs.ulRows = ulReady;
    vs.fLoadComplete = FALSE;
    vs.fIndexFullShown = FALSE;
    ShowPlace(0, 0);
    fHitMarked = FALSE;
    ulHitRow = 0;
    ulHitColumn = 0;
    fFileLoaded = TRUE;
}

}  // namespace

BOOL LoadFile(PCSZ pszName, ULONG ulTopRow) {
    ULONG ulReady = vs.ulRows;
    ForgetFileNotes();
    if (OpenDocument(pszName, BudgetFor(ulTopRow), &ulReady) != 0) {
        // The engine keeps the previous document when a file cannot be
        // opened, but the view has let it go: its rows are not read again.
        StopReader();
        FreeDocument();
        fFileLoaded = FALSE;
        UnwatchShownFile();
        return FALSE;
    }
    TakeDocument(ulReady);
    WatchShownFile(hwndClient);
    return TRUE;
}

BOOL ReloadFile(HWND hwnd, ULONG ulTopRow, ULONG ulHorzOffset) {
    ULONG ulReady = vs.ulRows;
    if (ReopenDocument(szCurrentFile, BudgetFor(ulTopRow), &ulReady) != 0)
        return FALSE;
    TakeDocument(ulReady);
    ShowPlace(ulTopRow == NO_ROW ? 0 : ulTopRow, ulHorzOffset);
    SetViewMode(lViewMode);
    RefreshExtent();
    SetUpVertBar();
    SetUpHorzBar();
    InvalidateAll(hwnd);
    WatchShownFile(hwnd);
    // The loading timer re-ranges the bars while the rest is read.
    ApplyTitleRule();
    return TRUE;
}

BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONG ulTopRow, ULONG ulHorzOffset, ViewMode lMode) {
    const BOOL fLoaded = LoadFile(pszName, ulTopRow);
    // A file that did not load keeps its place and mode all the same, so
    // that it goes back on the list where it was left.
    if (!fLoaded || ulTopRow != NO_ROW)
        ShowPlace(ulTopRow, ulHorzOffset);
    else
        ShowPlace(vs.ulTopRow, ulHorzOffset);
    lViewMode = lMode;
    SetViewMode(lMode);
    InvalidateAll(hwndClient);
    return fLoaded;
}

void ShowNoFile() {
    fFileLoaded = FALSE;
}
