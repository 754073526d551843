// What the main window asks of the filter: the Filter command, F8 and
// Shift+F8 through the filter's lines, the document's changes, and the end.
#include "filter/filter.h"
#include "filter/filter_internal.h"

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

namespace {

// The last request: the next dialog starts from it.
FilterRequest reqLast;

}  // namespace

BOOL FilterCommand(HWND hwndMainClient, USHORT usCmd) {
    if (usCmd != IDM_FILTER)
        return FALSE;
    if (!fFileLoaded)
        return TRUE;
    FilterRequest req = reqLast;
    if (!RunFilterDialog(hwndMainClient, &req))
        return TRUE;
    reqLast = req;
    OpenFilterWindow(hwndMainClient, req, nullptr);
    return TRUE;
}

void FilterShowRow(FilterWindow* pfw, ULONGLONG ullRow) {
    // A row beyond the rows read is waited for; given up, the view stays.
    // The window is served meanwhile and may have been closed.
    const HWND hwndList = pfw->hwndClient;
    if (!CenterOnRow(ullRow, 0))
        return;
    pfw = FilterWindowOf(hwndList);
    ullHitRow = ullRow;
    ullHitColumn = 0;
    fHitMarked = TRUE;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    // The list follows: its cursor on the row shown.
    const ULONGLONG i = pfw ? pfw->list.LowerBound(ullRow) : 0;
    if (pfw && i < pfw->list.Count() && pfw->list.At(i) == ullRow)
        MoveFilterCursor(pfw, i);
    for (FilterWindow* p : FilterWindows())
        WinInvalidateRect(p->hwndClient, nullptr, TRUE);
}

BOOL FilterStep(HWND, BOOL fForward) {
    FilterWindow* pfw = LastUsedFilter();
    if (!pfw)
        return FALSE;
    const LineList& list = pfw->list;
    // From the row the main view marks, or its top row.
    const ULONGLONG ullFrom = fHitMarked ? ullHitRow : vs.ullTopRow;
    ULONGLONG i = 0;
    if (fForward) {
        i = list.LowerBound(fHitMarked ? ullFrom + 1 : ullFrom);
    } else {
        i = list.LowerBound(ullFrom);
        i = i > 0 ? i - 1 : list.Count();
    }
    if (i >= list.Count()) {
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        return TRUE;
    }
    FilterShowRow(pfw, list.At(i));
    return TRUE;
}

void FilterYieldKeys() {
    ForgetLastUsedFilter();
}

void FilterDocumentChanged() {
    // Sources first: a refined filter restarts after its parent did.
    for (FilterWindow* pfw : FilterWindows())
        if (!pfw->pParent)
            ExtendFilter(pfw);
    for (FilterWindow* pfw : FilterWindows())
        if (pfw->pParent)
            ExtendFilter(pfw);
}

void FilterRepaint() {
    for (FilterWindow* pfw : FilterWindows()) {
        WinInvalidateRect(pfw->hwndClient, nullptr, TRUE);
        WinUpdateWindow(pfw->hwndClient);
    }
}
