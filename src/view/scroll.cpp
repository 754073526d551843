// The view's place in the document and the scroll bars that show it: the
// view state, the bars' ranges, the loading timer that re-ranges them, the
// scroll messages, and the operations through which the rest of the viewer
// puts the view somewhere (ShowPlace, CenterOnRow). Rows are 64-bit
// unsigned over their whole range (no document has 2^63 rows, so a step
// is clamped in signed 64-bit arithmetic), and a range longer than the
// platform's bars take is mapped onto the bar in 128-bit products, exact
// at both ends.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/doscalls/doscalls.h"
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

// Clamps a step so that pos + d stays within 0 to ullMax.
long long ClampStep(long long d, ULONGLONG ullPos, ULONGLONG ullMax) {
    const long long llPos = static_cast<long long>(std::min<ULONGLONG>(ullPos, LLONG_MAX));
    const long long llMax = static_cast<long long>(std::min<ULONGLONG>(ullMax, LLONG_MAX));
    return std::max<long long>(-llPos, std::min<long long>(d, llMax - llPos));
}

// a * b / c, with the product in 128 bits (c > 0, the result fits).
ULONGLONG MulDiv(ULONGLONG a, ULONGLONG b, ULONGLONG c) {
    return static_cast<ULONGLONG>(static_cast<unsigned __int128>(a) * b / c);
}

}  // namespace

ULONG RowsPerWindow() {
    return static_cast<ULONG>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());
}

void RefreshExtent() {
    QueryDocExtent(&vs.ullRows, &vs.ulWidth, &vs.fLoadComplete);
    // A compressed file still being decoded is still being read.
    if (vs.fLoadComplete && SpoolStillComing())
        vs.fLoadComplete = FALSE;
}

void InvalidateAll(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

namespace {

// The warning box of string ids, whose one number (%llu, given twice for
// a string that shows it in two forms) is ull.
void WarnWithNumber(HWND hwnd, ULONG ids, ULONGLONG ull) {
    CHAR szFormat[256];
    CHAR szText[320];
    LoadResString(ids, szFormat, sizeof szFormat);
    std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long long>(ull),
                  static_cast<unsigned long long>(ull));
    WinMessageBox(HWND_DESKTOP, hwnd, szText, pszAppTitle, 0, MB_OK | MB_WARNING);
}

}  // namespace

// Tells the user once per file that its index could not hold every line.
void ShowIndexFull(HWND hwnd) {
    ULONGLONG cLines = 0;
    if (vs.fIndexFullShown || !QueryIndexFull(&cLines))
        return;
    vs.fIndexFullShown = TRUE;
    WarnWithNumber(hwnd, IDS_INDEXFULL, cLines);
}

// Tells the user once per file where its record structure broke.
void ShowRecordBreak(HWND hwnd) {
    ULONGLONG ullBreak = 0;
    if (vs.fBreakTold || !QueryRecordBreak(&ullBreak))
        return;
    vs.fBreakTold = TRUE;
    WarnWithNumber(hwnd, IDS_RECBREAK, ullBreak);
}

SHORT ViewRowPitch() {
    return vs.cyRow > 0 ? vs.cyRow : 1;
}

USHORT ScrollBarPos(ULONGLONG ullPosition, ULONGLONG ullLimit) {
    if (ullLimit <= SCROLL_BAR_MAX)
        return static_cast<USHORT>(std::min(ullPosition, ullLimit));
    return static_cast<USHORT>(MulDiv(std::min(ullPosition, ullLimit), SCROLL_BAR_MAX, ullLimit));
}

ULONGLONG ScrollPosFromBar(USHORT usBarPos, ULONGLONG ullLimit) {
    if (ullLimit <= SCROLL_BAR_MAX)
        return std::min<ULONGLONG>(usBarPos, ullLimit);
    // Rounded up: the first position the bar shows at usBarPos, so the bar
    // ends are the view's ends and the bar position comes back unchanged.
    const ULONGLONG ullBar = std::min<ULONGLONG>(usBarPos, SCROLL_BAR_MAX);
    const unsigned __int128 u = static_cast<unsigned __int128>(ullBar) * ullLimit;
    return static_cast<ULONGLONG>((u + SCROLL_BAR_MAX - 1) / SCROLL_BAR_MAX);
}

void SetScrollBar(HWND hwndBar, ULONGLONG ullTotal, ULONG ulUnit, ULONG ulVisible,
                  ULONGLONG* pullPosition, ULONGLONG* pullLimit) {
    const unsigned __int128 uLimit =
        ullTotal > ulVisible ? static_cast<unsigned __int128>(ullTotal - ulVisible) * ulUnit : 0;
    const ULONGLONG ullLimit = uLimit > ~0ull ? ~0ull : static_cast<ULONGLONG>(uLimit);
    const ULONGLONG ullPos = std::min(*pullPosition, ullLimit);

    // The thumb keeps its proportion when the counts are scaled to 16 bits.
    ULONGLONG ullThumbVisible = ulVisible;
    ULONGLONG ullThumbTotal = ullTotal;
    const ULONGLONG ullLarger = std::max<ULONGLONG>(ulVisible, ullTotal);
    if (ullLarger > SCROLL_BAR_MAX) {
        ullThumbVisible = std::max<ULONGLONG>(1, MulDiv(ulVisible, SCROLL_BAR_MAX, ullLarger));
        ullThumbTotal = MulDiv(ullTotal, SCROLL_BAR_MAX, ullLarger);
    }
    const USHORT usBarLimit = static_cast<USHORT>(std::min<ULONGLONG>(ullLimit, SCROLL_BAR_MAX));
    WinSendMsg(hwndBar, SBM_SETSCROLLBAR, MPFROMSHORT(ScrollBarPos(ullPos, ullLimit)),
               MPFROM2SHORT(0, usBarLimit));
    WinSendMsg(
        hwndBar, SBM_SETTHUMBSIZE,
        MPFROM2SHORT(static_cast<USHORT>(ullThumbVisible), static_cast<USHORT>(ullThumbTotal)),
        MPVOID);
    WinEnableWindow(hwndBar, ullLimit != 0);

    *pullPosition = ullPos;
    *pullLimit = ullLimit;
}

void SetUpVertBar() {
    // Wrapped, the bar is a map of the lines: any line may be the top one.
    SetScrollBar(hwndVScroll, EstimatedRows(), 1, WrapActive() ? 1 : RowsPerWindow(), &vs.ullTopRow,
                 &vs.ullVertMax);
}

void SetUpHorzBar() {
    ULONG ulVisible = static_cast<ULONG>(std::max<SHORT>(vs.cxClient, 0) / CharPitch());
    // Pels stay 32-bit: the widest row of 2^32 - 1 characters is cut there.
    ULONGLONG ullOffset = vs.ulHorzOffset;
    ULONGLONG ullMax = 0;
    // Wrapped lines leave nothing to scroll sideways.
    SetScrollBar(hwndHScroll, WrapActive() ? 0 : vs.ulWidth, static_cast<ULONG>(CharPitch()),
                 ulVisible, &ullOffset, &ullMax);
    vs.ulHorzMax = static_cast<ULONG>(std::min<ULONGLONG>(ullMax, 0xFFFFFFFFull));
    vs.ulHorzOffset = static_cast<ULONG>(std::min<ULONGLONG>(ullOffset, vs.ulHorzMax));
}

namespace {

// Rows the view needs to show ullTop at the top with a window of rows
// below it.
ULONGLONG RowsForTop(ULONGLONG ullTop) {
    const ULONGLONG ullPage = RowsPerWindow();
    return ullTop > ~0ull - ullPage ? ~0ull : ullTop + ullPage;
}

}  // namespace

long long ScrollStep(USHORT usCmd, long long llPage) {
    switch (usCmd) {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return 1;
    case SB_PAGEUP:
        return -llPage;
    case SB_PAGEDOWN:
        return llPage;
    default:
        return 0;
    }
}

BOOL ShowPlace(ULONGLONG ullTopRow, ULONG ulHorzOffset) {
    // The hex view's rows come from the file's size, known from the open;
    // the painter waits for their bytes.
    if (fFileLoaded && ullTopRow > 0 && QueryViewMode() != VIEW_HEX &&
        !WaitForViewRows(RowsForTop(ullTopRow)))
        return FALSE;
    vs.ullTopRow = ullTopRow;
    vs.ullTopSub = 0;
    vs.ulHorzOffset = WrapActive() ? 0 : ulHorzOffset;
    return TRUE;
}

BOOL CenterOnRow(ULONGLONG ullRow, ULONGLONG ullColumn) {
    const LONG cyRow = std::max<LONG>(vs.cyRow, 1);
    const LONG cxAve = std::max<LONG>(vs.cxAveChar, 1);
    const ULONGLONG ullPage = static_cast<ULONG>(std::max<LONG>(vs.cyClient, 0) / cyRow);
    const ULONGLONG ullHalf = ullPage / 2;
    ULONGLONG ullTop = ullRow >= ullHalf ? ullRow - ullHalf : 0;
    // A scan may have read past what the loading timer last showed the
    // view: take the count as it is now, or the row would be clamped away;
    // the rows below the hit that centre it are waited for.
    ULONGLONG ullRowsNow = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    if (QueryDocExtent(&ullRowsNow, &ulWidth, &fComplete) == 0 && ullRowsNow > vs.ullRows)
        vs.ullRows = ullRowsNow;
    if (fFileLoaded && QueryViewMode() != VIEW_HEX && !WaitForViewRows(RowsForTop(ullTop)))
        return FALSE;
    if (WrapActive()) {
        vs.ulHorzOffset = 0;
        WrapCenterOn(ullRow, ullColumn);
        return TRUE;
    }
    const ULONGLONG ullRows = vs.ullRows;
    if (ullRows >= ullPage && ullTop > ullRows - ullPage)
        ullTop = ullRows - ullPage;
    const LONG cxClient = std::max<LONG>(vs.cxClient, 0);
    const ULONG ulColumns = static_cast<ULONG>(cxClient / cxAve);
    ULONG ulOffset = 0;
    if (ullColumn >= ulColumns) {
        // A column far into a long row: the view's offset ends within 32 bits.
        const ULONGLONG ullPels = std::min<ULONGLONG>(ullColumn, 0xFFFFFFFFull) * cxAve;
        const long long llOffset = static_cast<long long>(ullPels) - cxClient / 2;
        ulOffset = static_cast<ULONG>(std::clamp<long long>(llOffset, 0, 0xFFFFFFFFll));
    }
    vs.ullTopRow = ullTop;
    vs.ullTopSub = 0;
    vs.ulHorzOffset = ulOffset;
    return TRUE;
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
    // A watched file keeps the timer: it is looked at once a second. While
    // the view waits, the tick only shows how far the reader has got.
    if (ViewWaiting()) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
        UpdateStatusLine();
        return 0;
    }
    if (WatchingShownFile())
        CheckShownFile(hwnd);
    else if (!vs.fLoadComplete) {
        RefreshExtent();
        SetUpVertBar();
        SetUpHorzBar();
    } else {
        WinStopTimer(hab, hwnd, TID_LOADING);
    }
    UpdateStatusLine();
    ShowIndexFull(hwnd);
    ShowRecordBreak(hwnd);
    return 0;
}

MRESULT ViewVScroll(HWND hwnd, MPARAM, MPARAM mp2) {
    RefreshWhileLoading();
    if (WrapActive())
        return WrapVScroll(hwnd, mp2);

    const ULONGLONG ullTop = vs.ullTopRow;
    const long long llPage = std::max<long long>(1, RowsPerWindow());
    long long d = ScrollStep(SHORT2FROMMP(mp2), llPage);
    switch (SHORT2FROMMP(mp2)) {
    case SB_SLIDERTRACK:
        // The slider at the bottom of a file still being read: its end,
        // waited for as End waits (the estimate need not meet it).
        if (!vs.fLoadComplete && QueryViewMode() != VIEW_HEX && vs.ullVertMax > 0 &&
            SHORT1FROMMP(mp2) >= ScrollBarPos(vs.ullVertMax, vs.ullVertMax)) {
            if (!WaitForViewRows(~0ull))
                return 0;
            RefreshWhileLoading();
            d = static_cast<long long>(std::min<ULONGLONG>(vs.ullVertMax, LLONG_MAX)) -
                static_cast<long long>(ullTop);
            break;
        }
        d = static_cast<long long>(ScrollPosFromBar(SHORT1FROMMP(mp2), vs.ullVertMax)) -
            static_cast<long long>(ullTop);
        break;
    default:
        break;
    }
    // A step into rows not read yet waits for them instead of stopping at
    // what is read (the hex view's rows are all known from the open); the
    // slider maps the estimated rows of the whole file, so a drag to its
    // middle waits for the middle. Given up, the view stays where it was.
    const BOOL fReading = !vs.fLoadComplete && QueryViewMode() != VIEW_HEX;
    if (d > 0 && ullTop + static_cast<ULONGLONG>(d) > ReadTopMax() && fReading &&
        !WaitForViewRows(RowsForTop(ullTop + static_cast<ULONGLONG>(d))))
        return 0;
    // Still reading (the index is full, or the estimate ran ahead): no
    // further than the rows read.
    d = ClampStep(
        d, ullTop,
        fReading ? std::min(vs.ullVertMax, std::max(ReadTopMax(), ullTop)) : vs.ullVertMax);

    if (d != 0) {
        vs.ullTopRow = static_cast<ULONGLONG>(static_cast<long long>(ullTop) + d);
        // A step of a window or more moves every pixel out: draw afresh.
        if (d > -llPage - 1 && d < llPage + 1)
            WinScrollWindow(hwnd, 0, static_cast<LONG>(d) * ViewRowPitch(), nullptr, nullptr,
                            NULLHANDLE, nullptr, SW_INVALIDATERGN);
        else
            InvalidateAll(hwnd);
        WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(ScrollBarPos(vs.ullTopRow, vs.ullVertMax)),
                   MPVOID);
        WinUpdateWindow(hwnd);
        NoteViewPlace(TRUE);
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
