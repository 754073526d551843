// The view's place in the document and the scroll bars that show it: the
// view state, the bars' ranges, the loading timer that re-ranges them, the
// scroll messages, and the operations through which the rest of the viewer
// puts the view somewhere (ShowPlace, CenterOnRow). Positions are 32-bit
// unsigned over their whole range; steps are clamped in 64-bit arithmetic,
// and a range longer than the platform's bars take is mapped onto the bar.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstdio>

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

ViewState vs;

namespace {

SHORT CharPitch() {
    return vs.cxMaxChar > 0 ? vs.cxMaxChar : 1;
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

}  // namespace

ULONG RowsPerWindow() {
    return static_cast<ULONG>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());
}

void RefreshExtent() {
    QueryDocExtent(&vs.ulRows, &vs.ulWidth, &vs.fLoadComplete);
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

// Tells the user once per file where its record structure broke.
void ShowRecordBreak(HWND hwnd) {
    ULONGLONG ullBreak = 0;
    if (vs.fBreakTold || !QueryRecordBreak(&ullBreak))
        return;
    vs.fBreakTold = TRUE;
    CHAR szFormat[256];
    CHAR szText[320];
    LoadResString(IDS_RECBREAK, szFormat, sizeof szFormat);
    std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long long>(ullBreak),
                  static_cast<unsigned long long>(ullBreak));
    WinMessageBox(HWND_DESKTOP, hwnd, szText, pszAppTitle, 0, MB_OK | MB_WARNING);
}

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

void ShowPlace(ULONG ulTopRow, ULONG ulHorzOffset) {
    vs.ulTopRow = ulTopRow;
    vs.ulHorzOffset = ulHorzOffset;
}

void CenterOnRow(ULONG ulRow, ULONG ulColumn) {
    const LONG cyRow = std::max<LONG>(vs.cyRow, 1);
    const LONG cxAve = std::max<LONG>(vs.cxAveChar, 1);
    const ULONG ulPage = static_cast<ULONG>(std::max<LONG>(vs.cyClient, 0) / cyRow);
    const ULONG ulHalf = ulPage / 2;
    ULONG ulTop = ulRow >= ulHalf ? ulRow - ulHalf : 0;
    // A scan may have read past what the loading timer last showed the
    // view: take the count as it is now, or the row would be clamped away.
    ULONG ulRowsNow = 0, ulWidth = 0;
    BOOL fComplete = FALSE;
    if (QueryDocExtent(&ulRowsNow, &ulWidth, &fComplete) == 0 && ulRowsNow > vs.ulRows)
        vs.ulRows = ulRowsNow;
    const ULONG ulRows = vs.ulRows;
    if (ulRows >= ulPage && ulTop > ulRows - ulPage)
        ulTop = ulRows - ulPage;
    const LONG cxClient = std::max<LONG>(vs.cxClient, 0);
    const ULONG ulColumns = static_cast<ULONG>(cxClient / cxAve);
    ULONG ulOffset = 0;
    if (ulColumn >= ulColumns) {
        const long long llOffset = static_cast<long long>(ulColumn) * cxAve - cxClient / 2;
        ulOffset = static_cast<ULONG>(std::clamp<long long>(llOffset, 0, 0xFFFFFFFFll));
    }
    ShowPlace(ulTop, ulOffset);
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
    ShowRecordBreak(hwnd);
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
