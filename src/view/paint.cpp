// Painting of the client area: the background, the rows from the top row
// down shifted left by the horizontal offset, and the search hit's row again
// in exchanged colours. Every paint measures the cell anew and re-ranges the
// scroll bars, so any change of the view shows by invalidating the window.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "platform/doscalls/doscalls.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"

namespace {

// How often a paint that waits for the reader looks at its progress: short,
// since the hurried reader fills a window's rows in moments.
constexpr ULONG ROW_WAIT_POLL = 10;
// The most of one line the first paint waits for (see WaitForRows).
constexpr ULONGLONG ROW_WAIT_BYTES = 1ull << 20;

// While the file is still arriving, hold the paint until the rows that fill
// the window can be fetched or loading ends. In the hex view the row count
// comes from the file's size, so the rows' bytes, not their count, decide,
// down to the partly shown row at the bottom. The reader is hurried while
// the window waits, and the wait looks at its progress often, so that it
// lasts as long as the reading and no longer.
void WaitForRows(SHORT cyClient, SHORT cyPitch) {
    // A paint while the view waits for the reader draws what is read: the
    // place has its rows, and a window grown meanwhile fills in later.
    if (ViewWaiting())
        return;
    BOOL fPointer = !SelectViewFontWaitPointer();
    if (fPointer)
        SetPointer(SPTR_WAIT);
    const BOOL fHex = QueryViewMode() == VIEW_HEX;
    const ULONGLONG ullEnough = vs.ullTopRow +
                                static_cast<ULONGLONG>(std::max<SHORT>(cyClient, 0) / cyPitch) +
                                (fHex ? 1 : 0);
    BOOL fHurried = FALSE;
    for (;;) {
        BOOL fComplete = FALSE;
        ULONGLONG ullRead = 0;
        // A document that cannot be asked (its lock timed out) is not waited
        // for: its rows then draw as empty.
        if (QueryDocExtent(&vs.ullRows, &vs.ulWidth, &fComplete) != 0 ||
            QueryRowsRead(&ullRead) != 0)
            break;
        const ULONGLONG ullNeed = fHex ? std::min(ullEnough, vs.ullRows) : ullEnough;
        if (fComplete || ullRead >= ullNeed)
            break;
        // A line still being read that is already longer than any window
        // shows is drawn as far as it goes: the rows after it may lie
        // gigabytes further on, and the loading timer draws them once read.
        ULONGLONG cbOpenRow = 0;
        if (!fHex && ullRead > vs.ullTopRow && QueryOpenRowBytes(&cbOpenRow) == 0 &&
            cbOpenRow >= ROW_WAIT_BYTES)
            break;
        if (!fHurried) {
            HurryReader(TRUE);
            fHurried = TRUE;
        }
        DosSleep(ROW_WAIT_POLL);
    }
    if (fHurried)
        HurryReader(FALSE);
    if (fPointer)
        SetPointer(SPTR_ARROW);
}

// Draws a row longer than CCH_WHOLE_ROW from the part of it around the
// window.
void DrawLongRow(HPS hps, LONG y, LONG h, ULONGLONG ullRow, const LongRowPitch& lrp, LONG cxMargin,
                 BOOL fDecorate) {
    ShownPart part{};
    long long llX0 = 0;
    if (!FetchWindowPart(ullRow, lrp, &part, &llX0))
        return;
    const LONG cxClient = std::max<LONG>(vs.cxClient, 0);
    const ULONG ulOffset = static_cast<ULONG>(vs.ulHorzOffset - llX0);
    if (fDecorate)
        DrawDecoratedRow(hps, ullRow, part.pch, part.cch, part.ichText, 0, ulOffset, y, h, cxClient,
                         cxMargin);
    else
        DrawRow(hps, y, part.pch, part.cch, ulOffset, cxClient, cxMargin, part.ichText);
}

}  // namespace

BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, ULONGLONG ullRow, BOOL fExtraRow) {
    SHORT cxEmInc = vs.cxEmInc, cxAveChar = vs.cxAveChar;
    SHORT cxMaxChar = vs.cxMaxChar, cyPitch = vs.cyRow;
    SelectViewFont(hps, &cxEmInc, &cxAveChar, &cxMaxChar, &cyPitch);
    LONG h = cyPitch > 0 ? cyPitch : 1;
    const LongRowPitch lrp = PitchOfLongRows(hps, cxEmInc, cxAveChar);

    if (!vs.fLoadComplete)
        WaitForRows(cyClient, static_cast<SHORT>(h));

    if (WrapActive()) {
        vs.cxEmInc = cxEmInc;
        PaintWrappedRows(hps, cyClient, h, prclUpdate, ullRow, std::max<LONG>(cxMaxChar, 1));
        RestoreViewFont(hps);
        vs.cxAveChar = cxAveChar;
        vs.cyRow = cyPitch;
        vs.cxMaxChar = cxMaxChar;
        return TRUE;
    }

    // Signed row numbers: no document has 2^63 rows (a hex row holds 16
    // bytes), and the sums below may go below the top.
    const long long llTop = static_cast<long long>(vs.ullTopRow);
    long long llFirst, llEnd;
    if (prclUpdate) {
        llFirst = std::max<long long>(0, llTop + (cyClient - prclUpdate->yTop) / h);
        llEnd = llTop + (cyClient - prclUpdate->yBottom) / h + 1;
    } else {
        llFirst = static_cast<long long>(ullRow);
        llEnd = llFirst + 1;
    }
    llEnd = std::min<long long>(llEnd, static_cast<long long>(vs.ullRows));

    LONG y = static_cast<LONG>(cyClient - (llFirst - llTop) * h);
    if (fExtraRow && llFirst > 0) {
        llFirst -= 1;
        y += h;
    }

    // The rows of the window get their highlights and marks; the hit's
    // row drawn again in exchanged colours keeps to them.
    const BOOL fDecorate = prclUpdate != nullptr;
    for (long long r = llFirst; r < llEnd; ++r) {
        // The baseline lies on the lower edge of the row's cell.
        y -= h;
        ULONG cch = 0, cchWhole = 0;
        const ULONGLONG ullRowNow = static_cast<ULONGLONG>(r);
        if (!FetchExpandedRow(ullRowNow, &cch, &cchWhole)) {
            DrawLongRow(hps, y, h, ullRowNow, lrp, std::max<LONG>(cxMaxChar, 1), fDecorate);
            continue;
        }
        if (cchWhole > vs.ulWidth)
            vs.ulWidth = cchWhole;
        if (fDecorate)
            DrawDecoratedRow(hps, ullRowNow, RowBuffer(), cch, -1, 0, vs.ulHorzOffset, y, h,
                             vs.cxClient, std::max<LONG>(cxMaxChar, 1));
        else if (cch > 0)
            DrawRow(hps, y, RowBuffer(), cch, vs.ulHorzOffset, vs.cxClient,
                    std::max<LONG>(cxMaxChar, 1));
    }

    RestoreViewFont(hps);
    vs.cxAveChar = cxAveChar;
    vs.cyRow = cyPitch;
    vs.cxEmInc = cxEmInc;
    vs.cxMaxChar = cxMaxChar;
    return TRUE;
}

MRESULT ViewPaint(HWND hwnd) {
    RECTL rclUpdate{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpdate);

    GpiSetColor(hps, lForeColor);
    GpiSetMix(hps, FM_OVERPAINT);
    GpiSetBackColor(hps, lBackColor);
    GpiSetBackMix(hps, BM_LEAVEALONE);
    WinFillRect(hps, &rclUpdate, lBackColor);

    // Wrapped rows are drawn from a place at the start of a screen row of
    // the window as it is now.
    if (fFileLoaded && WrapActive()) {
        RefreshWrapLayout();
        WrapSnapTop();
    }

    if (fFileLoaded)
        PaintRows(hps, vs.cyClient, &rclUpdate, 0, TRUE);

    vs.ulVisibleRows = static_cast<ULONG>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());

    // The hit is marked only in a whole row: one in the partly visible row
    // at the bottom stays unmarked.
    // Go to's line is marked the same way.
    const struct {
        BOOL fMarked;
        ULONGLONG ullRow;
    } aMarks[] = {{fHitMarked, ullHitRow}, {fGotoMarked, ullGotoMarkRow}};
    for (const auto& mark : aMarks) {
        if (fFileLoaded && mark.fMarked && mark.ullRow >= vs.ullTopRow &&
            (WrapActive() || mark.ullRow - vs.ullTopRow < vs.ulVisibleRows)) {
            GpiSetColor(hps, lBackColor);
            GpiSetBackColor(hps, lForeColor);
            GpiSetBackMix(hps, BM_OVERPAINT);
            PaintRows(hps, vs.cyClient, nullptr, mark.ullRow, FALSE);
        }
    }

    if (fFileLoaded)
        PaintSelection(hps);

    WinEndPaint(hps);

    if (fFileLoaded) {
        SetUpHorzBar();
        SetUpVertBar();
        NoteViewPlace(FALSE);
        // A rotated set's title names the part now at the top.
        NoteTopPart();
    }
    UpdateStatusLine();
    return 0;
}
