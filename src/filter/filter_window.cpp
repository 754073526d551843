// The filter window: a frame of its own beside the main window whose client
// lists the matching lines, each its line number in a column on the left
// and the row as the main window draws it in a child window on the right.
// It fetches only the rows it shows; keys, the mouse, the scroll bars, the
// pop-up menu and Copy act on entries of the list.
#include "filter/filter.h"
#include "filter/filter_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "history/history.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

// Keeps one record per open filter window in vWindows, and both window procedures find it again by
// window handle for each message. Keys, mouse and scroll bars change iCursor, iTop or ulHorzOffset
// in that record; SetUpBars then brings the values into range and the windows are invalidated to
// be painted from them. New matches come in through UM_FILTERHITS, which the timer also sends
// while a scan runs. WM_DESTROY ends in Forget, which frees the record, so nothing may touch the
// pointer after that.
#define FILTER_CLASS      "kivFilter"
#define FILTER_ROWS_CLASS "kivFilterRows"
#define ID_ROWS           1

// The profile's record of the filter window's place (screen pels).
#define PRF_KEY_FILTER "FilterWindow"

namespace {

// Owns the records, in the order the windows were opened. Each is held by unique_ptr, so its
// address stays the same when the vector grows, and the raw pointers in pLastUsed and pParent stay
// valid until Forget erases the record.
std::vector<std::unique_ptr<FilterWindow>> vWindows;
// Not an owner: Forget clears it when the window it points to goes.
FilterWindow* pLastUsed = nullptr;

// The place the last filter window had: a new one opens there.
struct FilterPlace {
    // Written to the profile as raw bytes and accepted again only if the size matches, so a change
    // of these fields has to reckon with records already saved.
    LONG x, y, cx, cy;
};

// At least 1, because the row height is used as a divisor in VisibleEntries and EntryAt.
SHORT RowPitch() {
    return std::max<SHORT>(vs.cyRow, 1);
}

// Whole rows only: a client 100 pels high with rows of 16 gives 6, and the 4 pels left over are
// not counted. ForEachShown adds the partly visible row itself.
ULONGLONG VisibleEntries(const FilterWindow* pfw) {
    return static_cast<ULONGLONG>(std::max<SHORT>(pfw->cyClient, 0) / RowPitch());
}

// The largest iTop that still fills the window: 100 entries with 6 visible give 94. It is 0 when
// the whole list fits, which SetUpBars takes as the sign to disable the bar.
ULONGLONG TopLimit(const FilterWindow* pfw) {
    const ULONGLONG c = pfw->list.Count(), v = VisibleEntries(pfw);
    return c > v ? c - v : 0;
}

// The width of the number column: the digits of the largest number shown
// and a cell to spare.
LONG NumberColumn(const FilterWindow* pfw) {
    const ULONGLONG c = pfw->list.Count();
    // Rows count from 0 but are shown from 1, hence the + 1. An empty list is measured as if its
    // largest number were 1.
    const ULONGLONG ullLast = c ? pfw->ullLastRow + 1 : 1;
    CHAR sz[24];
    const int cDigits =
        std::snprintf(sz, sizeof sz, "%llu", static_cast<unsigned long long>(ullLast));
    // At least three digits, so the column keeps its width until a fourth is needed. A last row of
    // 1233 is shown as 1234: 4 digits and the spare cell make 5 cells.
    return (std::max(cDigits, 3) + 1) * std::max<LONG>(vs.cxAveChar, 1);
}

HWND RowsWindow(const FilterWindow* pfw) {
    return WinWindowFromID(pfw->hwndClient, ID_ROWS);
}

// The rows window has the client's bottom edge and height, so a y in one is the same y in the
// other; FilterMouse relies on that. The width used is kept in cxNumbers, so that UM_FILTERHITS
// can tell when longer numbers need a wider column.
void PlaceRowsWindow(FilterWindow* pfw) {
    const LONG x = NumberColumn(pfw);
    pfw->cxNumbers = x;
    WinSetWindowPos(RowsWindow(pfw), NULLHANDLE, x, 0, std::max<LONG>(pfw->cxClient - x, 0),
                    pfw->cyClient, SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

// Bar positions for list positions: up to 0xFFFF exactly, beyond mapped.
USHORT BarPos(ULONGLONG ull, ULONGLONG ullLimit) {
    if (ullLimit <= 0xFFFF)
        return static_cast<USHORT>(ull);
    // The product is taken in 128 bits because a list position times 0xFFFF may not fit in 64.
    // With a limit of 131070, position 65535 becomes 32767.
    return static_cast<USHORT>(static_cast<unsigned __int128>(std::min(ull, ullLimit)) * 0xFFFF /
                               ullLimit);
}
ULONGLONG PosFromBar(USHORT us, ULONGLONG ullLimit) {
    if (ullLimit <= 0xFFFF)
        return std::min<ULONGLONG>(us, ullLimit);
    // The way back from BarPos is coarse on long lists: with a limit of 131070, bar position 32767
    // gives 65534, and each step of the bar is two entries.
    return static_cast<ULONGLONG>(static_cast<unsigned __int128>(us) * ullLimit / 0xFFFF);
}

// To be called after a change to the list, the client's size, the text width or either offset. It
// also clamps iTop and ulHorzOffset, so callers may set them past the end and leave the correction
// to this function.
void SetUpBars(FilterWindow* pfw) {
    const ULONGLONG ullLimit = TopLimit(pfw);
    pfw->iTop = std::min(pfw->iTop, ullLimit);
    WinSendMsg(pfw->hwndVScroll, SBM_SETSCROLLBAR, MPFROMSHORT(BarPos(pfw->iTop, ullLimit)),
               MPFROM2SHORT(0, static_cast<USHORT>(std::min<ULONGLONG>(ullLimit, 0xFFFF))));
    const ULONGLONG c = pfw->list.Count(), v = VisibleEntries(pfw);
    // The 1 is there for an empty list in a window with no room for a row.
    const ULONGLONG ullLarger = std::max<ULONGLONG>({c, v, 1});
    // The thumb's two sizes must fit in 16 bits, so both are scaled down together once the larger
    // exceeds 0xFFFF. 40 visible of 1000 pass unchanged; 40 of 131070 become 20 of 65535.
    const ULONGLONG ullScale = ullLarger > 0xFFFF ? ullLarger : 0xFFFF;
    WinSendMsg(pfw->hwndVScroll, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(std::max<ULONGLONG>(1, v * 0xFFFF / ullScale)),
                            static_cast<USHORT>(c * 0xFFFF / ullScale)),
               MPVOID);
    WinEnableWindow(pfw->hwndVScroll, ullLimit != 0);
    const LONG cxAve = std::max<LONG>(vs.cxAveChar, 1);
    const LONG cxText = std::max<LONG>(pfw->cxClient - NumberColumn(pfw), 0);
    // ulWidth counts average character cells while ulHorzOffset counts pels, so the width is
    // converted before the two are compared.
    const ULONGLONG cxWidth = static_cast<ULONGLONG>(pfw->ulWidth) * cxAve;
    const ULONG ulHorzMax = static_cast<ULONG>(
        std::min<ULONGLONG>(cxWidth > ULONGLONG(cxText) ? cxWidth - cxText : 0, 0x7FFFFFFF));
    pfw->ulHorzOffset = std::min(pfw->ulHorzOffset, ulHorzMax);
    WinSendMsg(pfw->hwndHScroll, SBM_SETSCROLLBAR,
               MPFROMSHORT(BarPos(pfw->ulHorzOffset, ulHorzMax)),
               MPFROM2SHORT(0, static_cast<USHORT>(std::min<ULONG>(ulHorzMax, 0xFFFF))));
    WinEnableWindow(pfw->hwndHScroll, ulHorzMax != 0);
}

// The numbers and the text are painted by two windows, so a change of cursor, selection or top
// entry has to invalidate both.
void Invalidate(FilterWindow* pfw) {
    WinInvalidateRect(pfw->hwndClient, nullptr, TRUE);
    WinInvalidateRect(RowsWindow(pfw), nullptr, FALSE);
}

// The cursor at entry i, the list scrolled to show it; fExtend keeps the
// selection's anchor (Shift), otherwise the selection goes.
void MoveCursor(FilterWindow* pfw, ULONGLONG i, BOOL fExtend) {
    const ULONGLONG c = pfw->list.Count();
    if (c == 0)
        return;
    // Lets callers overshoot: End passes the largest 64-bit number and Page Down simply adds a
    // page.
    i = std::min(i, c - 1);
    // The anchor is taken from the old cursor before iCursor changes, so the entry where Shift was
    // first used belongs to the selection. Later extending moves leave the anchor alone.
    if (fExtend && !pfw->fSelection) {
        pfw->iAnchor = pfw->iCursor;
        pfw->fSelection = TRUE;
    } else if (!fExtend) {
        pfw->fSelection = FALSE;
    }
    pfw->iCursor = i;
    // Counts as one entry even when no whole row fits, so that the cursor's entry still becomes
    // the top one. With 6 visible and iTop at 10, moving to entry 16 sets iTop to 11, the smallest
    // scroll that shows it.
    const ULONGLONG v = std::max<ULONGLONG>(VisibleEntries(pfw), 1);
    if (i < pfw->iTop)
        pfw->iTop = i;
    else if (i >= pfw->iTop + v)
        pfw->iTop = i - v + 1;
    SetUpBars(pfw);
    Invalidate(pfw);
}

// Both ends are inclusive and in ascending order, whichever way the selection was drawn. With no
// selection the range is the cursor's entry alone, which is why Copy works without one.
void SelectionRange(const FilterWindow* pfw, ULONGLONG* piFrom, ULONGLONG* piTo) {
    if (pfw->fSelection) {
        *piFrom = std::min(pfw->iAnchor, pfw->iCursor);
        *piTo = std::max(pfw->iAnchor, pfw->iCursor);
    } else {
        *piFrom = *piTo = pfw->iCursor;
    }
}

BOOL Selected(const FilterWindow* pfw, ULONGLONG i) {
    if (!pfw->fSelection)
        return FALSE;
    ULONGLONG iFrom = 0, iTo = 0;
    SelectionRange(pfw, &iFrom, &iTo);
    return i >= iFrom && i <= iTo;
}

// The entry under y pels of the client (or of the rows window), clamped to
// the list.
ULONGLONG EntryAt(const FilterWindow* pfw, LONG y) {
    // Window coordinates grow upwards, while entries run down from the top edge. In a client 100
    // pels high with rows of 16, y = 90 is 9 pels from the top and so entry iTop; y = 80 is 19
    // pels down and so iTop + 1.
    const LONG yFromTop = pfw->cyClient - 1 - y;
    // A y above the top edge means the entry before iTop, and one below the bottom edge an entry
    // past the last visible, so MoveCursor scrolls the list during such a drag. The sum is signed
    // because iTop may be 0.
    const long long ll =
        static_cast<long long>(pfw->iTop) + (yFromTop < 0 ? -1 : yFromTop / RowPitch());
    const ULONGLONG c = pfw->list.Count();
    if (ll < 0 || c == 0)
        return 0;
    return std::min<ULONGLONG>(static_cast<ULONGLONG>(ll), c - 1);
}

// The rows of the entries on screen; painting either part asks for them.
template <typename F>
void ForEachShown(const FilterWindow* pfw, F&& fn) {
    const ULONGLONG c = pfw->list.Count();
    // One more than the whole rows, for the row cut off at the bottom edge. Its y is then
    // negative: with a height of 100 and rows of 16, the seventh row lies at -12.
    const ULONGLONG v = VisibleEntries(pfw) + 1;
    const LONG h = RowPitch();
    for (ULONGLONG k = 0; k < v && pfw->iTop + k < c; ++k) {
        const ULONGLONG i = pfw->iTop + k;
        const LONG yTop = pfw->cyClient - static_cast<LONG>(k) * h;
        // fn gets the entry's index in the list, the row's number in the source and the row's
        // bottom edge, which is what the drawing calls take as y.
        fn(i, pfw->list.At(i), yTop - h);
    }
}

void FillRow(HPS hps, LONG yBottom, LONG cx, LONG lColor) {
    RECTL rcl = {0, yBottom, cx, yBottom + RowPitch()};
    WinFillRect(hps, &rcl, lColor);
}

// The cursor's entry: a line under it.
void DrawCursorLine(HPS hps, const FilterWindow* pfw, ULONGLONG i, LONG yBottom, LONG cx) {
    if (i != pfw->iCursor || pfw->list.Count() == 0)
        return;
    RECTL rcl = {0, yBottom, cx, yBottom + 1};
    WinFillRect(hps, &rcl, Selected(pfw, i) ? lBackColor : lForeColor);
}

MRESULT PaintNumbers(FilterWindow* pfw) {
    RECTL rcl{};
    HPS hps = WinBeginPaint(pfw->hwndClient, NULLHANDLE, &rcl);
    WinFillRect(hps, &rcl, lBackColor);
    SHORT cxEm = vs.cxEmInc, cxAve = vs.cxAveChar, cxMax = vs.cxMaxChar, cy = vs.cyRow;
    SelectViewFont(hps, &cxEm, &cxAve, &cxMax, &cy);
    GpiSetCp(hps, 850);
    const LONG cxColumn = NumberColumn(pfw);
    ForEachShown(pfw, [&](ULONGLONG i, ULONGLONG ullRow, LONG y) {
        const BOOL fSel = Selected(pfw, i);
        if (fSel)
            FillRow(hps, y, cxColumn, lForeColor);
        GpiSetColor(hps, fSel ? lBackColor : lForeColor);
        GpiSetBackMix(hps, BM_LEAVEALONE);
        GpiSetMix(hps, FM_OVERPAINT);
        CHAR sz[24];
        const int cch =
            std::snprintf(sz, sizeof sz, "%llu", static_cast<unsigned long long>(ullRow + 1));
        // Right-aligned with one cell free before the text: in a column of 32 pels with cells of
        // 8, "42" starts at 8 and ends at 24.
        POINTL ptl = {cxColumn - (cch + 1) * std::max<LONG>(cxAve, 1), y};
        GpiCharStringAt(hps, &ptl, cch, sz);
        DrawCursorLine(hps, pfw, i, y, cxColumn);
    });
    RestoreViewFont(hps);
    WinEndPaint(hps);
    return 0;
}

MRESULT PaintText(FilterWindow* pfw, HWND hwnd) {
    RECTL rcl{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    WinFillRect(hps, &rcl, lBackColor);
    RECTL rclWin{};
    WinQueryWindowRect(hwnd, &rclWin);
    const LONG cx = rclWin.xRight - rclWin.xLeft;
    SHORT cxEm = vs.cxEmInc, cxAve = vs.cxAveChar, cxMax = vs.cxMaxChar, cy = vs.cyRow;
    SelectViewFont(hps, &cxEm, &cxAve, &cxMax, &cy);
    // Collected in a local while rows are drawn and stored after painting has ended, so the offset
    // does not change between two rows of one pass.
    ULONG ulWidth = pfw->ulWidth;
    ForEachShown(pfw, [&](ULONGLONG i, ULONGLONG ullRow, LONG y) {
        const BOOL fSel = Selected(pfw, i);
        // The main view's hit keeps its mark here too.
        const BOOL fHit = fHitMarked && ullHitRow == ullRow;
        // Selection and hit each exchange the colours, and both together cancel out, so the hit
        // still stands out among selected rows.
        const BOOL fSwap = fSel != fHit;
        if (fSwap)
            FillRow(hps, y, cx, lForeColor);
        GpiSetColor(hps, fSwap ? lBackColor : lForeColor);
        GpiSetBackColor(hps, fSwap ? lForeColor : lBackColor);
        GpiSetMix(hps, FM_OVERPAINT);
        GpiSetBackMix(hps, BM_LEAVEALONE);
        // The main view's highlights and marks, on the rows in their own
        // colours; a selected row or the hit's keeps its exchanged ones.
        ulWidth = std::max(
            ulWidth, DrawShownRow(hps, y, ullRow, pfw->ulHorzOffset, cx, fSwap ? 0 : RowPitch()));
        DrawCursorLine(hps, pfw, i, y, cx);
    });
    RestoreViewFont(hps);
    WinEndPaint(hps);
    // The width is known only from rows already drawn, so the horizontal bar's range grows as
    // longer rows come into view.
    if (ulWidth != pfw->ulWidth) {
        pfw->ulWidth = ulWidth;
        SetUpBars(pfw);
    }
    return 0;
}

void ShowChosen(FilterWindow* pfw) {
    if (pfw->list.Count() == 0)
        return;
    NoteFilterUsed(pfw);
    // The list holds row numbers of the source, so the entry under the cursor is translated before
    // the main view is asked to show it.
    FilterShowRow(pfw, pfw->list.At(pfw->iCursor));
}

void Refine(FilterWindow* pfw) {
    // A copy, so that a cancelled dialog leaves this window's own request as it was.
    FilterRequest req = pfw->req;
    // Read before the dialog runs, because pfw may be gone afterwards. The check after it looks
    // the handle up in vWindows and compares pointers without reading through pfw.
    const HWND hwndList = pfw->hwndClient;
    // The source may have been closed while the dialog was up.
    if (!RunFilterDialog(hwndClient, &req) || FilterWindowOf(hwndList) != pfw)
        return;
    OpenFilterWindow(hwndClient, req, pfw);
}

void Copy(FilterWindow* pfw, BOOL fNumbers) {
    const std::string str = FilterCopyText(pfw, fNumbers);
    // With nothing to copy, the clipboard is not even opened and keeps its contents.
    if (str.empty() || !WinOpenClipbrd(NULLHANDLE))
        return;
    WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(str.c_str()), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(NULLHANDLE);
}

// Returns TRUE for a key it used and 0 for a key release or a key it has no use for. Ctrl with a
// letter arrives as a character and is dealt with first; the rest are virtual keys.
MRESULT FilterChar(FilterWindow* pfw, MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP)
        return 0;
    const BOOL fShift = (fs & KC_SHIFT) != 0;
    if ((fs & KC_CHAR) && (fs & KC_CTRL)) {
        switch (SHORT1FROMMP(mp2)) {
        case 'f':
            Refine(pfw);
            return MRFROMSHORT(TRUE);
        case 'c':
            Copy(pfw, FALSE);
            return MRFROMSHORT(TRUE);
        default:
            break;
        }
    }
    if (!(fs & KC_VIRTUALKEY))
        return 0;
    const ULONGLONG v = std::max<ULONGLONG>(VisibleEntries(pfw), 1);
    const ULONGLONG i = pfw->iCursor;
    switch (SHORT2FROMMP(mp2)) {
    case VK_UP:
        MoveCursor(pfw, i > 0 ? i - 1 : 0, fShift);
        break;
    case VK_DOWN:
        MoveCursor(pfw, i + 1, fShift);
        break;
    case VK_PAGEUP:
        MoveCursor(pfw, i > v ? i - v : 0, fShift);
        break;
    case VK_PAGEDOWN:
        MoveCursor(pfw, i + v, fShift);
        break;
    case VK_HOME:
        MoveCursor(pfw, 0, fShift);
        break;
    case VK_END:
        MoveCursor(pfw, ~0ull, fShift);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // The scroll bar gets the key itself and answers with WM_HSCROLL, so the offset is changed
        // in one place, FilterHScroll.
        WinSendMsg(pfw->hwndHScroll, WM_CHAR, mp1, mp2);
        break;
    case VK_NEWLINE:
    case VK_ENTER:
        ShowChosen(pfw);
        break;
    case VK_INSERT:
        if (fs & KC_CTRL)
            Copy(pfw, FALSE);
        break;
    // The main window's own keys do there what they do here: F3 ends the
    // program, F5 reads the file again, F8 and Shift+F8 step through this
    // filter's lines.
    case VK_F3:
        // Posted, not sent, so this handler has returned before the main window starts to shut
        // down.
        WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_EXIT),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        break;
    case VK_F5:
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_RELOAD),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        break;
    case VK_F8:
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(fShift ? IDM_SEARCHPREV : IDM_SEARCHNEXT),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        break;
    case VK_ESC:
        // Esc stops the count; once it has ended, it closes the window.
        if (FilterRunning(pfw)) {
            StopFilter(pfw);
            UpdateFilterTitle(pfw);
        } else {
            // Posted for the same reason as F3: WM_CLOSE leads to Forget, which frees pfw while
            // callers further up would still be using it.
            WinPostMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
        }
        break;
    default:
        return 0;
    }
    return MRFROMSHORT(TRUE);
}

MRESULT FilterVScroll(FilterWindow* pfw, MPARAM mp2) {
    const ULONGLONG v = std::max<ULONGLONG>(VisibleEntries(pfw), 1);
    const ULONGLONG ullLimit = TopLimit(pfw);
    ULONGLONG iTop = pfw->iTop;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
        iTop = iTop > 0 ? iTop - 1 : 0;
        break;
    case SB_LINEDOWN:
        iTop = iTop + 1;
        break;
    case SB_PAGEUP:
        iTop = iTop > v ? iTop - v : 0;
        break;
    case SB_PAGEDOWN:
        iTop = iTop + v;
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
        // The bar reports 16 bits, so its position is mapped back with the same limit SetUpBars
        // used to set it.
        iTop = PosFromBar(SHORT1FROMMP(mp2), ullLimit);
        break;
    default:
        return 0;
    }
    pfw->iTop = std::min(iTop, ullLimit);
    SetUpBars(pfw);
    Invalidate(pfw);
    return 0;
}

MRESULT FilterHScroll(FilterWindow* pfw, MPARAM mp2) {
    const LONG cxAve = std::max<LONG>(vs.cxAveChar, 1);
    // A page is the visible text width, without the number column, and at least one cell, so that
    // paging still moves in a very narrow window.
    const LONG cxPage = std::max<LONG>(pfw->cxClient - NumberColumn(pfw), cxAve);
    long long ll = pfw->ulHorzOffset;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT:
        ll -= cxAve;
        break;
    case SB_LINERIGHT:
        ll += cxAve;
        break;
    case SB_PAGELEFT:
        ll -= cxPage;
        break;
    case SB_PAGERIGHT:
        ll += cxPage;
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: {
        const ULONGLONG cxWidth = static_cast<ULONGLONG>(pfw->ulWidth) * cxAve;
        ll = static_cast<long long>(
            PosFromBar(SHORT1FROMMP(mp2), cxWidth > ULONGLONG(cxPage) ? cxWidth - cxPage : 0));
        break;
    }
    default:
        return 0;
    }
    // Only keeps the value within what ulHorzOffset can hold; SetUpBars then brings it down to the
    // real end of the text.
    pfw->ulHorzOffset = static_cast<ULONG>(std::clamp<long long>(ll, 0, 0x7FFFFFFF));
    SetUpBars(pfw);
    // The number column does not scroll sideways, so only the text is painted again.
    WinInvalidateRect(RowsWindow(pfw), nullptr, FALSE);
    return 0;
}

// Button 1: the cursor to the entry, Shift extends; a drag selects the
// entries it passes; a double click shows the entry in the main view.
MRESULT FilterMouse(FilterWindow* pfw, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The cast to SHORT keeps the sign, since y can be negative when the mouse is below the
    // window.
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    switch (msg) {
    case WM_BUTTON1DOWN:
        WinSetFocus(HWND_DESKTOP, pfw->hwndClient);
        NoteFilterUsed(pfw);
        MoveCursor(pfw, EntryAt(pfw, y), (SHORT2FROMMP(mp2) & KC_SHIFT) != 0);
        // A plain press has just dropped the selection. It starts a new one anchored here, so that
        // the mouse moves that follow extend it from the entry pressed.
        if (!pfw->fSelection) {
            pfw->iAnchor = pfw->iCursor;
            pfw->fSelection = TRUE;  // one entry until the drag moves
        }
        pfw->fDragging = TRUE;
        return MRFROMSHORT(TRUE);
    case WM_MOUSEMOVE:
        if (pfw->fDragging)
            MoveCursor(pfw, EntryAt(pfw, y), TRUE);
        break;
    case WM_BUTTON1UP:
        pfw->fDragging = FALSE;
        // The mouse was released on the entry where it was pressed: a click, not a drag. The
        // selection of one entry goes and just the cursor remains.
        if (pfw->fSelection && pfw->iAnchor == pfw->iCursor) {
            pfw->fSelection = FALSE;
            Invalidate(pfw);
        }
        return MRFROMSHORT(TRUE);
    case WM_BUTTON1DBLCLK:
        pfw->fDragging = FALSE;
        pfw->fSelection = FALSE;
        MoveCursor(pfw, EntryAt(pfw, y), FALSE);
        ShowChosen(pfw);
        return MRFROMSHORT(TRUE);
    default:
        break;
    }
    return 0;
}

// One menu for all filter windows. It stays loaded after it has been shown and is destroyed when
// the next one is asked for.
HWND hwndFilterPopup = NULLHANDLE;

MRESULT FilterContextMenu(FilterWindow* pfw, MPARAM mp1, MPARAM mp2) {
    if (hwndFilterPopup)
        WinDestroyWindow(hwndFilterPopup);
    hwndFilterPopup = WinLoadMenu(pfw->hwndClient, NULLHANDLE, ID_FILTERMENU);
    if (!hwndFilterPopup)
        return 0;
    const BOOL fEmpty = pfw->list.Count() == 0;
    SetItemAttr(hwndFilterPopup, IDM_FILTERSHOW, MIA_DISABLED, fEmpty);
    SetItemAttr(hwndFilterPopup, IDM_FILTERCOPY, MIA_DISABLED, fEmpty);
    SetItemAttr(hwndFilterPopup, IDM_FILTERCOPYNUM, MIA_DISABLED, fEmpty);
    LONG x = SHORT1FROMMP(mp1), y = SHORT2FROMMP(mp1);
    // Set when the menu was asked for from the keyboard; there is no mouse position then, so it
    // opens in the middle of the client.
    if (SHORT2FROMMP(mp2)) {
        x = pfw->cxClient / 2;
        y = pfw->cyClient / 2;
    }
    WinPopupMenu(pfw->hwndClient, pfw->hwndClient, hwndFilterPopup, x, y, 0,
                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
    return 0;
}

MRESULT FilterCommandMsg(FilterWindow* pfw, USHORT usCmd) {
    switch (usCmd) {
    case IDM_FILTERSHOW:
        ShowChosen(pfw);
        break;
    case IDM_FILTERCOPY:
        Copy(pfw, FALSE);
        break;
    case IDM_FILTERCOPYNUM:
        Copy(pfw, TRUE);
        break;
    case IDM_FILTERREFINE:
        Refine(pfw);
        break;
    default:
        break;
    }
    return 0;
}

// The order matters: the scan is stopped and the place saved while the record and its frame handle
// can still be read, and only then is the record freed. Windows refined from this one stay open
// and merely lose their pParent.
void Forget(FilterWindow* pfw) {
    StopFilter(pfw);
    if (pLastUsed == pfw)
        pLastUsed = nullptr;
    // A refined filter outlives nothing of its source.
    for (auto& up : vWindows)
        if (up->pParent == pfw)
            up->pParent = nullptr;
    // Refined windows open beside their source, so their place is not worth keeping. One whose
    // source has closed already counts as a window of its own and is saved.
    if (!pfw->pParent)
        SaveFilterPlace(pfw);
    std::erase_if(vWindows, [pfw](const auto& up) { return up.get() == pfw; });
    // The status line tells the matches of a filter window still open.
    if (vWindows.empty())
        SetStatusFilterMatches(FALSE, 0);
    else
        SetStatusFilterMatches(TRUE, vWindows.back()->list.Count());
}

MRESULT EXPENTRY FilterWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FilterWindow* pfw = FilterWindowOf(hwnd);
    // True while the window is being created, before its handle is in the record, and again after
    // Forget; such messages get the default treatment.
    if (!pfw)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT:
        return PaintNumbers(pfw);
    case WM_SIZE:
        pfw->cxClient = static_cast<SHORT>(SHORT1FROMMP(mp2));
        pfw->cyClient = static_cast<SHORT>(SHORT2FROMMP(mp2));
        PlaceRowsWindow(pfw);
        SetUpBars(pfw);
        return 0;
    case WM_CHAR:
        NoteFilterUsed(pfw);
        return FilterChar(pfw, mp1, mp2);
    case WM_VSCROLL:
        return FilterVScroll(pfw, mp2);
    case WM_HSCROLL:
        return FilterHScroll(pfw, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_MOUSEMOVE:
        return FilterMouse(pfw, msg, mp1, mp2);
    case WM_CONTEXTMENU:
        return FilterContextMenu(pfw, mp1, mp2);
    case WM_COMMAND:
        return FilterCommandMsg(pfw, SHORT1FROMMP(mp1));
    case UM_FILTERHITS: {
        // These three describe the list as it was and must be taken before TakeFilterHits adds to
        // it. iBottom includes the partly visible row, so a match landing there is painted too.
        const ULONGLONG cBefore = pfw->list.Count();
        const BOOL fAtEnd = pfw->iTop >= TopLimit(pfw);
        const ULONGLONG iBottom = pfw->iTop + VisibleEntries(pfw) + 1;
        if (TakeFilterHits(pfw)) {
            // Following: a list shown to its end goes on showing it.
            if (fAtEnd && cBefore > VisibleEntries(pfw))
                pfw->iTop = TopLimit(pfw);
            // Longer numbers widen their column, wherever the new rows are.
            const BOOL fWider = NumberColumn(pfw) != pfw->cxNumbers;
            if (fWider)
                PlaceRowsWindow(pfw);
            // Matches added below the visible part leave the picture as it is, so a long scan does
            // not repaint the window at each tick.
            if (cBefore < iBottom || fAtEnd || fWider)
                Invalidate(pfw);
            SetUpBars(pfw);
        }
        UpdateFilterTitle(pfw);
        // Checked after the hits were taken, so the last ones are in the list before the timer
        // stops.
        if (!FilterRunning(pfw))
            WinStopTimer(hab, hwnd, TID_FILTER);
        return 0;
    }
    case WM_TIMER:
        // While a scan runs: the rows it found since, and the title.
        if (SHORT1FROMMP(mp1) == TID_FILTER)
            WinSendMsg(hwnd, UM_FILTERHITS, MPVOID, MPVOID);
        return 0;
    case WM_CLOSE:
        // Destroying the frame takes the client with it; the client's WM_DESTROY then frees the
        // record.
        WinDestroyWindow(pfw->hwndFrame);
        return 0;
    case WM_DESTROY:
        WinStopTimer(hab, hwnd, TID_FILTER);
        // pfw is freed in here and must not be used afterwards.
        Forget(pfw);
        return 0;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The rows window: paints the text; the mouse is the client's.
MRESULT EXPENTRY FilterRowsWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The record is filed under the client's handle, so the rows window looks it up through its
    // parent.
    FilterWindow* pfw = FilterWindowOf(WinQueryWindow(hwnd, QW_PARENT));
    if (!pfw)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT:
        return PaintText(pfw, hwnd);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_MOUSEMOVE:
        return FilterMouse(pfw, msg, mp1, mp2);
    case WM_CONTEXTMENU:
        return FilterContextMenu(pfw, mp1, mp2);
    case WM_CHAR:
        // Sent to the client and not straight to FilterChar, so that the key also marks this
        // filter as the last used.
        return WinSendMsg(pfw->hwndClient, msg, mp1, mp2);
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Returns null for a handle that is no filter client. Callers use this as the test of whether a
// window still exists.
FilterWindow* FilterWindowOf(HWND hwndClient) {
    for (auto& up : vWindows)
        if (up->hwndClient == hwndClient)
            return up.get();
    return nullptr;
}

// A snapshot of plain pointers, so a caller can go through it while windows open; a pointer in it
// is dead once its window closes.
std::vector<FilterWindow*> FilterWindows() {
    std::vector<FilterWindow*> v;
    for (auto& up : vWindows)
        v.push_back(up.get());
    return v;
}

FilterWindow* LastUsedFilter() {
    return pLastUsed;
}

void NoteFilterUsed(FilterWindow* pfw) {
    pLastUsed = pfw;
}

// Drops any selection and scrolls the entry into view; an index past the end goes to the last
// entry.
void MoveFilterCursor(FilterWindow* pfw, ULONGLONG i) {
    MoveCursor(pfw, i, FALSE);
}

void ForgetLastUsedFilter() {
    pLastUsed = nullptr;
}

// Returns null if a class cannot be registered or the frame cannot be created. pParent is the
// filter being refined, or null; it decides where the window opens and whether its place is saved.
FilterWindow* OpenFilterWindow(HWND, const FilterRequest& req, FilterWindow* pParent) {
    static BOOL fRegistered = FALSE;
    if (!fRegistered) {
        if (!WinRegisterClass(hab, FILTER_CLASS, FilterWndProc, CS_CLIPCHILDREN | CS_SIZEREDRAW,
                              0) ||
            !WinRegisterClass(hab, FILTER_ROWS_CLASS, FilterRowsWndProc, CS_SIZEREDRAW, 0))
            return nullptr;
        fRegistered = TRUE;
    }
    auto up = std::make_unique<FilterWindow>();
    FilterWindow* pfw = up.get();
    pfw->req = req;
    pfw->pParent = pParent;
    vWindows.push_back(std::move(up));
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
               FCF_VERTSCROLL | FCF_HORZSCROLL;
    HWND hwndNewClient = NULLHANDLE;
    pfw->hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, FILTER_CLASS, "", 0, NULLHANDLE, 0,
                                        &hwndNewClient);
    if (!pfw->hwndFrame) {
        // The new record is still the last one, since it was pushed just before the frame was
        // created.
        vWindows.pop_back();
        return nullptr;
    }
    // From here on FilterWndProc finds the record, so it must come before the rows window is
    // created and before the first size is set.
    pfw->hwndClient = hwndNewClient;
    WinSetOwner(pfw->hwndFrame, hwndFrame);
    // The help table knows the filter windows by this id.
    WinSetWindowUShort(pfw->hwndFrame, QWS_ID, ID_FILTERWINDOW);
    pfw->hwndVScroll = WinWindowFromID(pfw->hwndFrame, FID_VERTSCROLL);
    pfw->hwndHScroll = WinWindowFromID(pfw->hwndFrame, FID_HORZSCROLL);
    // Created without a size; the WM_SIZE that follows from PlaceFilterWindow gives it its place
    // through PlaceRowsWindow.
    WinCreateWindow(pfw->hwndClient, FILTER_ROWS_CLASS, "", WS_VISIBLE, 0, 0, 0, 0, pfw->hwndClient,
                    HWND_TOP, ID_ROWS, nullptr, nullptr);
    RestartFilter(pfw);
    UpdateFilterTitle(pfw);
    // Placed before it is shown, so the window does not appear somewhere else first.
    PlaceFilterWindow(pfw, hwndFrame);
    WinShowWindow(pfw->hwndFrame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, pfw->hwndFrame);
    WinSetFocus(HWND_DESKTOP, pfw->hwndClient);
    NoteFilterUsed(pfw);
    return pfw;
}

void CloseFilterWindows() {
    while (!vWindows.empty()) {
        // Copied out, because the record is normally freed while WinDestroyWindow runs. Comparing
        // the count afterwards makes sure each turn removes a record and the loop ends.
        const HWND hwnd = vWindows.back()->hwndFrame;
        const size_t cBefore = vWindows.size();
        WinDestroyWindow(hwnd);
        if (vWindows.size() == cBefore)
            vWindows.pop_back();  // its destruction did not reach the client
    }
    pLastUsed = nullptr;
}

void SaveFilterPlace(const FilterWindow* pfw) {
    SWP swp{};
    // If the position cannot be read or is empty, the place saved earlier is kept.
    if (!WinQueryWindowPos(pfw->hwndFrame, &swp) || swp.cx <= 0 || swp.cy <= 0)
        return;
    const FilterPlace fp = {swp.x, swp.y, swp.cx, swp.cy};
    PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILTER, &fp, sizeof fp);
}

void PlaceFilterWindow(FilterWindow* pfw, HWND hwndMainFrame) {
    const LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    FilterPlace fp{};
    ULONG cb = sizeof fp;
    // A refined filter opens a little below and right of its source.
    if (pfw->pParent) {
        SWP swp{};
        WinQueryWindowPos(pfw->pParent->hwndFrame, &swp);
        // y grows upwards, so subtracting 24 moves the window down.
        WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, swp.x + 24, swp.y - 24, swp.cx, swp.cy,
                        SWP_MOVE | SWP_SIZE);
        return;
    }
    // A saved place is used only if the record has the right size, the window is more than 50 pels
    // each way and some of it lies on the screen. With x = -200 and a width of 300, 100 pels still
    // show and it is accepted; at x = -300 it is not.
    if (PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILTER, &fp, &cb) &&
        cb == sizeof fp && fp.cx > 50 && fp.cy > 50 && fp.x < cxScreen && fp.y < cyScreen &&
        fp.x + fp.cx > 0 && fp.y + fp.cy > 0) {
        WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, fp.x, fp.y, fp.cx, fp.cy, SWP_MOVE | SWP_SIZE);
        return;
    }
    // Beside the main window where the screen has room, else below it,
    // else over its lower half.
    SWP swp{};
    WinQueryWindowPos(hwndMainFrame, &swp);
    const LONG cxWant = std::max<LONG>(swp.cx / 2, 300), cyWant = std::max<LONG>(swp.cy / 2, 200);
    LONG x = swp.x, y = swp.y, cx = swp.cx, cy = cyWant;
    // On a screen 1920 wide, a main window at x = 100 and 1000 wide wants 500 more: 1600 fits, so
    // the filter opens at 1100 with the main window's height. At 1400 wide it would need 2200, and
    // the place below is tried.
    if (swp.x + swp.cx + cxWant <= cxScreen) {
        x = swp.x + swp.cx;
        cx = cxWant;
        cy = swp.cy;
        y = swp.y;
    } else if (swp.y - cyWant >= 0) {
        y = swp.y - cyWant;
    } else {
        // y is the bottom edge, so the same y with the smaller height covers the lower part of the
        // main window.
        y = swp.y;
    }
    WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

std::string FilterCopyText(const FilterWindow* pfw, BOOL fNumbers) {
    std::string str;
    const ULONGLONG c = pfw->list.Count();
    if (c == 0)
        return str;
    ULONGLONG iFrom = 0, iTo = 0;
    SelectionRange(pfw, &iFrom, &iTo);
    const ULONG cbLimit = 64ul * 1024 * 1024;
    // The size is tested before each row, so a very large selection is cut between rows, and the
    // last row added may take the text past the limit.
    for (ULONGLONG i = iFrom; i <= iTo && i < c && str.size() < cbLimit; ++i) {
        const ULONGLONG ullRow = pfw->list.At(i);
        // The number shown in the column, then a tab, so the two parts can be told apart when
        // pasted.
        if (fNumbers) {
            CHAR sz[32];
            std::snprintf(sz, sizeof sz, "%llu\t", static_cast<unsigned long long>(ullRow + 1));
            str += sz;
        }
        str += ShownRowText(ullRow, cbLimit);
        str += '\n';
    }
    return str;
}
