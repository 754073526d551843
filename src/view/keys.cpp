// The navigation keys of the view (arrows, pages, Home, End, Ctrl+Left) and
// the view-mode commands. The line and page keys go to the scroll bars,
// which answer with WM_VSCROLL and WM_HSCROLL as a click would.
#include "view/view.h"
#include "view/view_internal.h"

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

BOOL ShowEnd(HWND hwnd) {
    if (!vs.fLoadComplete) {
        if (!WaitForViewRows(~0ull))
            return FALSE;
        ShowIndexFull(hwnd);
    }
    const ULONGLONG ullPage = RowsPerWindow();
    const BOOL fMoved = ShowPlace(vs.ullRows > ullPage ? vs.ullRows - ullPage : 0, 0);
    if (fMoved && WrapActive())
        WrapShowEnd();
    InvalidateAll(hwnd);
    return fMoved;
}

MRESULT ViewChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fsFlags = SHORT1FROMMP(mp1);
    if (!(fsFlags & KC_VIRTUALKEY))
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    BOOL fKeyDown = !(fsFlags & KC_KEYUP);

    switch (SHORT2FROMMP(mp2)) {
    case VK_UP:
    case VK_DOWN:
        if (fFileLoaded && (fsFlags & KC_CTRL) && WrapActive()) {
            if (fKeyDown)
                WrapLineStep(hwnd, SHORT2FROMMP(mp2) == VK_DOWN);
            return 0;
        }
        [[fallthrough]];
    case VK_PAGEUP:
    case VK_PAGEDOWN:
        if (!fFileLoaded)
            return 0;
        return WinSendMsg(hwndVScroll, WM_CHAR, mp1, mp2);

    case VK_RIGHT:
        return WinSendMsg(hwndHScroll, WM_CHAR, mp1, mp2);

    case VK_LEFT:
        if (!fFileLoaded)
            return 0;
        if (!(fsFlags & KC_CTRL))
            return WinSendMsg(hwndHScroll, WM_CHAR, mp1, mp2);
        if (fKeyDown) {
            if (vs.ulHorzOffset != 0) {
                ShowPlace(vs.ullTopRow, 0);
                InvalidateAll(hwnd);
            } else {
                WinAlarm(HWND_DESKTOP, WA_NOTE);
            }
        }
        return 0;

    case VK_HOME:
        if (fFileLoaded && fKeyDown) {
            ShowPlace(0, 0);
            InvalidateAll(hwnd);
            NoteViewPlace(TRUE);
        }
        return 0;

    case VK_END:
        if (fFileLoaded && fKeyDown && ShowEnd(hwnd))
            NoteViewPlace(TRUE);
        return 0;

    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
}

BOOL ViewCommand(HWND hwnd, USHORT usCmd) {
    if (ReloadCommand(hwnd, usCmd))
        return TRUE;
    if (usCmd == IDM_WRAP) {
        if (QueryViewMode() != VIEW_HEX)
            WrapCommand(hwnd);
        return TRUE;
    }
    if (usCmd < IDM_VIEW_TEXT || usCmd > IDM_VIEW_HEX)
        return FALSE;
    ViewMode lNew = static_cast<ViewMode>(usCmd - IDM_VIEW_TEXT);
    if (lNew == QueryViewMode())
        return TRUE;

    ViewMode lOld = QueryViewMode();
    SetViewMode(lNew);
    vs.ullTopSub = 0;
    if (lNew == VIEW_HEX || lOld == VIEW_HEX) {
        // Hex rows and lines are numbered differently: keep the same bytes
        // at the top and drop the hit, whose row belongs to the old numbering.
        RefreshExtent();
        vs.ulHorzOffset = 0;
        ConvertTopRow(&vs.ullTopRow, lNew == VIEW_HEX);
        fHitMarked = FALSE;
        fGotoMarked = FALSE;
    }
    // The selection's places belong to the rows of the old view.
    ClearSelection();
    InvalidateAll(hwnd);
    return TRUE;
}
