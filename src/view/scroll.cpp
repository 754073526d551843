// The view's place in the document and what moves it: opening a file for the
// view, the scroll bars, the loading timer, the navigation keys and the
// view-mode commands. Positions are 16-bit unsigned over their whole range;
// steps are clamped in 32-bit arithmetic so that documents of up to 65535
// rows scroll correctly.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/resource.h"
#include "state/state.h"

ViewState vs;

namespace {

// The largest value a scroll bar limit (and a position) can take.
constexpr LONG LIMIT_MAX = 0xFFFF;

SHORT CharPitch()
{
    return vs.cxMaxChar > 0 ? vs.cxMaxChar : 1;
}

USHORT RowsPerWindow()
{
    return static_cast<USHORT>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());
}

void RefreshExtent()
{
    QueryDocExtent(&vs.usRows, &vs.usWidth, &vs.fLoadComplete);
}

void RefreshWhileLoading()
{
    if (!vs.fLoadComplete) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
    }
}

// Clamps a step so that pos + d stays within 0 to lMax.
LONG ClampStep(LONG d, LONG lPos, LONG lMax)
{
    return std::max(-lPos, std::min(d, lMax - lPos));
}

void InvalidateAll(HWND hwnd)
{
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace

SHORT ViewRowPitch()
{
    return vs.cyRow > 0 ? vs.cyRow : 1;
}

void SetScrollBar(HWND hwndBar, USHORT usTotal, USHORT usUnit,
                  USHORT usVisible, PUSHORT pusPosition, PUSHORT pusLimit)
{
    LONG lLimit = (static_cast<LONG>(usTotal) - static_cast<LONG>(usVisible)) * usUnit;
    lLimit = std::clamp<LONG>(lLimit, 0, LIMIT_MAX);
    USHORT usLimit = static_cast<USHORT>(lLimit);
    USHORT usPos = std::min(*pusPosition, usLimit);

    WinSendMsg(hwndBar, SBM_SETSCROLLBAR, MPFROMSHORT(usPos), MPFROM2SHORT(0, usLimit));
    WinSendMsg(hwndBar, SBM_SETTHUMBSIZE, MPFROM2SHORT(usVisible, usTotal), MPVOID);
    WinEnableWindow(hwndBar, usLimit != 0);

    *pusPosition = usPos;
    *pusLimit = usLimit;
}

void SetUpVertBar()
{
    SetScrollBar(hwndVScroll, vs.usRows, 1, RowsPerWindow(), &vs.usTopRow, &vs.usVertMax);
}

void SetUpHorzBar()
{
    USHORT usVisible = static_cast<USHORT>(std::max<SHORT>(vs.cxClient, 0) / CharPitch());
    SetScrollBar(hwndHScroll, vs.usWidth, static_cast<USHORT>(CharPitch()), usVisible,
                 &vs.usHorzOffset, &vs.usHorzMax);
}

BOOL LoadFile(PCSZ pszName, USHORT usTopRow)
{
    // The budget counts lines, also for a hex view being restored; past the
    // last row it simply asks for every row there can be.
    LONG lBudget = usTopRow == NO_ROW ? LINE_BUDGET
                                      : std::min<LONG>(LONG{usTopRow} + LINE_BUDGET, 0xFFFF);
    USHORT usReady = vs.usRows;
    if (OpenDocument(pszName, static_cast<USHORT>(lBudget), &usReady) != 0) {
        // The previous document is gone either way.
        fFileLoaded = FALSE;
        return FALSE;
    }
    vs.usRows = usReady;
    vs.fLoadComplete = FALSE;
    vs.usHorzOffset = 0;
    vs.usTopRow = 0;
    fHitMarked = FALSE;
    usHitRow = 0;
    usHitColumn = 0;
    fFileLoaded = TRUE;
    return TRUE;
}

BOOL LoadFile(HWND hwndClient, PCSZ pszName, USHORT usTopRow,
              USHORT usHorzOffset, ViewMode lMode)
{
    BOOL fLoaded = LoadFile(pszName, usTopRow);
    if (fLoaded) {
        if (usTopRow != NO_ROW)
            vs.usTopRow = usTopRow;
        vs.usHorzOffset = usHorzOffset;
        lViewMode = lMode;
        SetViewMode(lMode);
    }
    InvalidateAll(hwndClient);
    return fLoaded;
}

MRESULT ViewSize(HWND, MPARAM, MPARAM mp2)
{
    vs.cxClient = static_cast<SHORT>(SHORT1FROMMP(mp2));
    vs.cyClient = static_cast<SHORT>(SHORT2FROMMP(mp2));
    vs.usVisibleRows = RowsPerWindow();
    if (fFileLoaded) {
        if (!vs.fLoadComplete)
            RefreshExtent();
        SetUpHorzBar();
        SetUpVertBar();
    } else {
        WinEnableWindow(hwndVScroll, FALSE);
        WinEnableWindow(hwndHScroll, FALSE);
    }
    return 0;
}

MRESULT ViewTimer(HWND hwnd, MPARAM, MPARAM)
{
    // The tick that finds loading complete still re-ranges the bars; the
    // next one stops the timer.
    if (!vs.fLoadComplete) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
    } else {
        WinStopTimer(hab, hwnd, TID_LOADING);
    }
    return 0;
}

MRESULT ViewVScroll(HWND hwnd, MPARAM, MPARAM mp2)
{
    RefreshWhileLoading();

    LONG lTop = vs.usTopRow;
    LONG lPage = std::max<LONG>(1, RowsPerWindow());
    LONG d = 0;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:     d = -1; break;
    case SB_LINEDOWN:   d = 1; break;
    case SB_PAGEUP:     d = -lPage; break;
    case SB_PAGEDOWN:   d = lPage; break;
    case SB_SLIDERTRACK: d = LONG{SHORT1FROMMP(mp2)} - lTop; break;
    default:            break;
    }
    d = ClampStep(d, lTop, vs.usVertMax);

    if (d != 0) {
        vs.usTopRow = static_cast<USHORT>(lTop + d);
        WinScrollWindow(hwnd, 0, d * ViewRowPitch(), nullptr, nullptr, NULLHANDLE, nullptr,
                        SW_INVALIDATERGN);
        WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(vs.usTopRow), MPVOID);
        WinUpdateWindow(hwnd);
    }
    return 0;
}

MRESULT ViewHScroll(HWND hwnd, MPARAM, MPARAM mp2)
{
    RefreshWhileLoading();

    LONG lOffset = vs.usHorzOffset;
    LONG d = 0;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT:   d = -LONG{vs.cxEmInc}; break;
    case SB_LINERIGHT:  d = vs.cxEmInc; break;
    case SB_PAGELEFT:   d = -8 * LONG{vs.cxMaxChar}; break;
    case SB_PAGERIGHT:  d = 8 * LONG{vs.cxMaxChar}; break;
    case SB_SLIDERTRACK: d = LONG{SHORT1FROMMP(mp2)} - lOffset; break;
    default:            break;
    }
    d = ClampStep(d, lOffset, vs.usHorzMax);

    if (d != 0) {
        vs.usHorzOffset = static_cast<USHORT>(lOffset + d);
        WinScrollWindow(hwnd, -d, 0, nullptr, nullptr, NULLHANDLE, nullptr, SW_INVALIDATERGN);
        WinSendMsg(hwndHScroll, SBM_SETPOS, MPFROMSHORT(vs.usHorzOffset), MPVOID);
    }
    return 0;
}

MRESULT ViewChar(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    USHORT fsFlags = SHORT1FROMMP(mp1);
    if (!(fsFlags & KC_VIRTUALKEY))
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    BOOL fKeyDown = !(fsFlags & KC_KEYUP);

    switch (SHORT2FROMMP(mp2)) {
    case VK_UP:
    case VK_DOWN:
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
            if (vs.usHorzOffset != 0) {
                vs.usHorzOffset = 0;
                InvalidateAll(hwnd);
            } else {
                WinAlarm(HWND_DESKTOP, WA_NOTE);
            }
        }
        return 0;

    case VK_HOME:
        if (fFileLoaded && fKeyDown) {
            vs.usHorzOffset = 0;
            vs.usTopRow = 0;
            InvalidateAll(hwnd);
        }
        return 0;

    case VK_END:
        if (fFileLoaded && fKeyDown) {
            if (!vs.fLoadComplete) {
                // The one place besides painting that waits for the reader.
                SetPointer(SPTR_WAIT);
                HurryReader(TRUE);
                for (;;) {
                    RefreshExtent();
                    if (vs.fLoadComplete)
                        break;
                    DosSleep(500);
                }
                HurryReader(FALSE);
                SetUpVertBar();
                SetUpHorzBar();
                SetPointer(SPTR_ARROW);
            }
            vs.usTopRow = static_cast<USHORT>(
                std::max<LONG>(0, LONG{vs.usRows} - RowsPerWindow()));
            vs.usHorzOffset = 0;
            InvalidateAll(hwnd);
        }
        return 0;

    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
}

BOOL ViewCommand(HWND hwnd, USHORT usCmd)
{
    if (usCmd < IDM_VIEW_TEXT || usCmd > IDM_VIEW_HEX)
        return FALSE;
    ViewMode lNew = static_cast<ViewMode>(usCmd - IDM_VIEW_TEXT);
    if (lNew == lViewMode)
        return TRUE;

    ViewMode lOld = lViewMode;
    lViewMode = lNew;
    SetViewMode(lNew);
    if (lNew == VIEW_HEX || lOld == VIEW_HEX) {
        // Hex rows and lines are numbered differently: keep the same bytes
        // at the top and drop the hit, whose row belongs to the old numbering.
        RefreshExtent();
        vs.usHorzOffset = 0;
        ConvertTopRow(&vs.usTopRow, lNew == VIEW_HEX);
        fHitMarked = FALSE;
    }
    InvalidateAll(hwnd);
    return TRUE;
}
