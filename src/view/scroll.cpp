// The view's place in the document and what moves it: opening a file for the
// view, the scroll bars, the loading timer, the navigation keys and the
// view-mode commands. Positions are 32-bit unsigned over their whole range;
// steps are clamped in 64-bit arithmetic, and a range longer than the
// platform's bars take is mapped onto the bar.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstdio>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/resource.h"
#include "state/state.h"

ViewState vs;

namespace {

SHORT CharPitch() {
    return vs.cxMaxChar > 0 ? vs.cxMaxChar : 1;
}

ULONG RowsPerWindow() {
    return static_cast<ULONG>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());
}

void RefreshExtent() {
    QueryDocExtent(&vs.ulRows, &vs.ulWidth, &vs.fLoadComplete);
}

void RefreshWhileLoading() {
    if (!vs.fLoadComplete) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
    }
}

// Clamps a step so that pos + d stays within 0 to ulMax.
long long ClampStep(long long d, ULONG ulPos, ULONG ulMax) {
    return std::max<long long>(-static_cast<long long>(ulPos),
                               std::min<long long>(d, static_cast<long long>(ulMax) - ulPos));
}

void InvalidateAll(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Tells the user once per file that its index could not hold every line.
void ShowIndexFull(HWND hwnd) {
    ULONG cLines = 0;
    if (vs.fIndexFullShown || !QueryIndexFull(&cLines))
        return;
    vs.fIndexFullShown = TRUE;
    CHAR szFormat[256];
    CHAR szText[320];
    LoadResString(IDS_INDEXFULL, szFormat, sizeof szFormat);
    std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long>(cLines));
    WinMessageBox(HWND_DESKTOP, hwnd, szText, pszAppTitle, 0, MB_OK | MB_WARNING);
}

}  // namespace

SHORT ViewRowPitch() {
    return vs.cyRow > 0 ? vs.cyRow : 1;
}

USHORT ScrollBarPos(ULONG ulPosition, ULONG ulLimit) {
    if (ulLimit <= SCROLL_BAR_MAX)
        return static_cast<USHORT>(std::min(ulPosition, ulLimit));
    const unsigned long long ull = std::min(ulPosition, ulLimit);
    return static_cast<USHORT>(ull * SCROLL_BAR_MAX / ulLimit);
}

ULONG ScrollPosFromBar(USHORT usBarPos, ULONG ulLimit) {
    if (ulLimit <= SCROLL_BAR_MAX)
        return std::min<ULONG>(usBarPos, ulLimit);
    // Rounded up: the first position the bar shows at usBarPos, so the bar
    // ends are the view's ends and the bar position comes back unchanged.
    const unsigned long long ull = std::min<unsigned long long>(usBarPos, SCROLL_BAR_MAX);
    return static_cast<ULONG>((ull * ulLimit + SCROLL_BAR_MAX - 1) / SCROLL_BAR_MAX);
}

void SetScrollBar(HWND hwndBar, ULONG ulTotal, ULONG ulUnit, ULONG ulVisible, PULONG pulPosition,
                  PULONG pulLimit) {
    long long llLimit = (static_cast<long long>(ulTotal) - static_cast<long long>(ulVisible)) *
                        static_cast<long long>(ulUnit);
    llLimit = std::clamp<long long>(llLimit, 0, 0xFFFFFFFFll);
    const ULONG ulLimit = static_cast<ULONG>(llLimit);
    const ULONG ulPos = std::min(*pulPosition, ulLimit);

    // The thumb keeps its proportion when the counts are scaled to 16 bits.
    ULONG ulThumbVisible = ulVisible;
    ULONG ulThumbTotal = ulTotal;
    const ULONG ulLarger = std::max(ulVisible, ulTotal);
    if (ulLarger > SCROLL_BAR_MAX) {
        ulThumbVisible = static_cast<ULONG>(std::max<unsigned long long>(
            1, static_cast<unsigned long long>(ulVisible) * SCROLL_BAR_MAX / ulLarger));
        ulThumbTotal = static_cast<ULONG>(static_cast<unsigned long long>(ulTotal) *
                                          SCROLL_BAR_MAX / ulLarger);
    }
    const USHORT usBarLimit = static_cast<USHORT>(std::min<ULONG>(ulLimit, SCROLL_BAR_MAX));
    WinSendMsg(hwndBar, SBM_SETSCROLLBAR, MPFROMSHORT(ScrollBarPos(ulPos, ulLimit)),
               MPFROM2SHORT(0, usBarLimit));
    WinSendMsg(hwndBar, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(ulThumbVisible), static_cast<USHORT>(ulThumbTotal)),
               MPVOID);
    WinEnableWindow(hwndBar, ulLimit != 0);

    *pulPosition = ulPos;
    *pulLimit = ulLimit;
}

void SetUpVertBar() {
    SetScrollBar(hwndVScroll, vs.ulRows, 1, RowsPerWindow(), &vs.ulTopRow, &vs.ulVertMax);
}

void SetUpHorzBar() {
    ULONG ulVisible = static_cast<ULONG>(std::max<SHORT>(vs.cxClient, 0) / CharPitch());
    SetScrollBar(hwndHScroll, vs.ulWidth, static_cast<ULONG>(CharPitch()), ulVisible,
                 &vs.ulHorzOffset, &vs.ulHorzMax);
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
    if (OpenDocument(pszName, ulBudget, &ulReady) != 0) {
        // The previous document is gone either way.
        fFileLoaded = FALSE;
        return FALSE;
    }
    ReleaseLongRowBuffer();
    vs.ulRows = ulReady;
    vs.fLoadComplete = FALSE;
    vs.fIndexFullShown = FALSE;
    vs.ulHorzOffset = 0;
    vs.ulTopRow = 0;
    fHitMarked = FALSE;
    ulHitRow = 0;
    ulHitColumn = 0;
    fFileLoaded = TRUE;
    return TRUE;
}

BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONG ulTopRow, ULONG ulHorzOffset, ViewMode lMode) {
    BOOL fLoaded = LoadFile(pszName, ulTopRow);
    if (fLoaded) {
        if (ulTopRow != NO_ROW)
            vs.ulTopRow = ulTopRow;
        vs.ulHorzOffset = ulHorzOffset;
        lViewMode = lMode;
        SetViewMode(lMode);
    }
    InvalidateAll(hwndClient);
    return fLoaded;
}

MRESULT ViewSize(HWND, MPARAM, MPARAM mp2) {
    vs.cxClient = static_cast<SHORT>(SHORT1FROMMP(mp2));
    vs.cyClient = static_cast<SHORT>(SHORT2FROMMP(mp2));
    vs.ulVisibleRows = RowsPerWindow();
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

MRESULT ViewTimer(HWND hwnd, MPARAM, MPARAM) {
    // The tick that finds loading complete still re-ranges the bars; the
    // next one stops the timer.
    if (!vs.fLoadComplete) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
    } else {
        WinStopTimer(hab, hwnd, TID_LOADING);
    }
    ShowIndexFull(hwnd);
    return 0;
}

MRESULT ViewVScroll(HWND hwnd, MPARAM, MPARAM mp2) {
    RefreshWhileLoading();

    const ULONG ulTop = vs.ulTopRow;
    const long long llPage = std::max<long long>(1, RowsPerWindow());
    long long d = 0;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
        d = -1;
        break;
    case SB_LINEDOWN:
        d = 1;
        break;
    case SB_PAGEUP:
        d = -llPage;
        break;
    case SB_PAGEDOWN:
        d = llPage;
        break;
    case SB_SLIDERTRACK:
        d = static_cast<long long>(ScrollPosFromBar(SHORT1FROMMP(mp2), vs.ulVertMax)) - ulTop;
        break;
    default:
        break;
    }
    d = ClampStep(d, ulTop, vs.ulVertMax);

    if (d != 0) {
        vs.ulTopRow = static_cast<ULONG>(ulTop + d);
        // A step of a window or more moves every pixel out: draw afresh.
        if (d > -llPage - 1 && d < llPage + 1)
            WinScrollWindow(hwnd, 0, static_cast<LONG>(d) * ViewRowPitch(), nullptr, nullptr,
                            NULLHANDLE, nullptr, SW_INVALIDATERGN);
        else
            InvalidateAll(hwnd);
        WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(ScrollBarPos(vs.ulTopRow, vs.ulVertMax)),
                   MPVOID);
        WinUpdateWindow(hwnd);
    }
    return 0;
}

MRESULT ViewHScroll(HWND hwnd, MPARAM, MPARAM mp2) {
    RefreshWhileLoading();

    const ULONG ulOffset = vs.ulHorzOffset;
    long long d = 0;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT:
        d = -static_cast<long long>(vs.cxEmInc);
        break;
    case SB_LINERIGHT:
        d = vs.cxEmInc;
        break;
    case SB_PAGELEFT:
        d = -8 * static_cast<long long>(vs.cxMaxChar);
        break;
    case SB_PAGERIGHT:
        d = 8 * static_cast<long long>(vs.cxMaxChar);
        break;
    case SB_SLIDERTRACK:
        d = static_cast<long long>(ScrollPosFromBar(SHORT1FROMMP(mp2), vs.ulHorzMax)) - ulOffset;
        break;
    default:
        break;
    }
    d = ClampStep(d, ulOffset, vs.ulHorzMax);

    if (d != 0) {
        vs.ulHorzOffset = static_cast<ULONG>(ulOffset + d);
        const long long llWide = std::max<SHORT>(vs.cxClient, 0);
        if (d > -llWide && d < llWide)
            WinScrollWindow(hwnd, static_cast<LONG>(-d), 0, nullptr, nullptr, NULLHANDLE, nullptr,
                            SW_INVALIDATERGN);
        else
            InvalidateAll(hwnd);
        WinSendMsg(hwndHScroll, SBM_SETPOS,
                   MPFROMSHORT(ScrollBarPos(vs.ulHorzOffset, vs.ulHorzMax)), MPVOID);
    }
    return 0;
}

MRESULT ViewChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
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
            if (vs.ulHorzOffset != 0) {
                vs.ulHorzOffset = 0;
                InvalidateAll(hwnd);
            } else {
                WinAlarm(HWND_DESKTOP, WA_NOTE);
            }
        }
        return 0;

    case VK_HOME:
        if (fFileLoaded && fKeyDown) {
            vs.ulHorzOffset = 0;
            vs.ulTopRow = 0;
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
                ShowIndexFull(hwnd);
            }
            const ULONG ulPage = RowsPerWindow();
            vs.ulTopRow = vs.ulRows > ulPage ? vs.ulRows - ulPage : 0;
            vs.ulHorzOffset = 0;
            InvalidateAll(hwnd);
        }
        return 0;

    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
}

BOOL ViewCommand(HWND hwnd, USHORT usCmd) {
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
        vs.ulHorzOffset = 0;
        ConvertTopRow(&vs.ulTopRow, lNew == VIEW_HEX);
        fHitMarked = FALSE;
    }
    InvalidateAll(hwnd);
    return TRUE;
}
