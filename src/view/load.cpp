// Opening a file for the view: the document is opened with a budget of
// lines, the view starts at its beginning or at a remembered place, and the
// search hit of the previous file is dropped. The only writer of fFileLoaded.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "state/state.h"

BOOL LoadFile(PCSZ pszName, ULONGLONG ullTopRow) {
    // The budget counts lines, also for a hex view being restored; past the
    // last row it simply asks for every row there can be.
    const ULONGLONG ullBudget = ullTopRow == NO_ROW               ? LINE_BUDGET
                                : ullTopRow > ~0ull - LINE_BUDGET ? ~0ull
                                                                  : ullTopRow + LINE_BUDGET;
    ULONGLONG ullReady = vs.ullRows;
    if (OpenDocument(pszName, ullBudget, &ullReady) != 0) {
        // The engine keeps the previous document when a file cannot be
        // opened, but the view has let it go: its rows are not read again.
        StopReader();
        FreeDocument();
        fFileLoaded = FALSE;
        return FALSE;
    }
    ReleaseLongRowBuffer();
    vs.ullRows = ullReady;
    vs.fLoadComplete = FALSE;
    vs.fIndexFullShown = FALSE;
    ShowPlace(0, 0);
    fHitMarked = FALSE;
    ullHitRow = 0;
    ClearSelection();
    ulHitColumn = 0;
    fFileLoaded = TRUE;
    return TRUE;
}

BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset,
              ViewMode lMode) {
    const BOOL fLoaded = LoadFile(pszName, ullTopRow);
    // The mode first: a place in rows not read yet is waited for in the
    // rows of its own mode.
    lViewMode = lMode;
    SetViewMode(lMode);
    // A file that did not load keeps its place and mode all the same, so
    // that it goes back on the list where it was left.
    if (!fLoaded || ullTopRow != NO_ROW)
        ShowPlace(ullTopRow, ulHorzOffset);
    else
        ShowPlace(vs.ullTopRow, ulHorzOffset);
    InvalidateAll(hwndClient);
    return fLoaded;
}

void ShowNoFile() {
    fFileLoaded = FALSE;
}
