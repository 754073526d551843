// Opening a file for the view: the document is opened with a budget of
// lines, the view starts at its beginning or at a remembered place, and the
// search hit of the previous file is dropped. The only writer of fFileLoaded.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "state/state.h"

namespace {

bool IsEbcdicCodePage(USHORT us) {
    switch (us) {
    case 37:
    case 273:
    case 274:
    case 277:
    case 278:
    case 280:
    case 282:
    case 284:
    case 285:
    case 297:
    case 500:
        return true;
    default:
        return false;
    }
}

}  // namespace

ULONG RecordChoiceInForce() {
    if (!rcFile.fChosen && rcFile.ulFormat == RECFM_LINES && IsEbcdicCodePage(usCodePage))
        return RECFM_AUTOMATIC;
    return rcFile.ulFormat;
}

void ApplyRecordChoice() {
    RecordFormat rf;
    rf.ulFormat = rcFile.ulFormat;
    rf.ulLrecl = rcFile.ulLrecl;
    rf.flVariant = rcFile.flVariant;
    // The default under an EBCDIC page: Automatic for a file without CR or LF.
    if (rf.ulFormat != RECFM_AUTOMATIC && RecordChoiceInForce() == RECFM_AUTOMATIC)
        rf.ulFormat = RECFM_UNLESS_LINES;
    SetDocRecordFormat(&rf);
}

BOOL LoadFile(PCSZ pszName, ULONG ulTopRow) {
    // The budget counts lines, also for a hex view being restored; past the
    // last row it simply asks for every row there can be.
    ULONG ulBudget =
        ulTopRow == NO_ROW
            ? LINE_BUDGET
            : static_cast<ULONG>(std::min<unsigned long long>(
                  static_cast<unsigned long long>(ulTopRow) + LINE_BUDGET, 0xFFFFFFFFull));
    ULONG ulReady = vs.ulRows;
    ApplyRecordChoice();
    vs.fBreakTold = FALSE;
    if (OpenDocument(pszName, ulBudget, &ulReady) != 0) {
        // The engine keeps the previous document when a file cannot be
        // opened, but the view has let it go: its rows are not read again.
        StopReader();
        FreeDocument();
        fFileLoaded = FALSE;
        return FALSE;
    }
    ReleaseLongRowBuffer();
    vs.ulRows = ulReady;
    vs.fLoadComplete = FALSE;
    vs.fIndexFullShown = FALSE;
    ShowPlace(0, 0);
    fHitMarked = FALSE;
    ulHitRow = 0;
    ulHitColumn = 0;
    fFileLoaded = TRUE;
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
