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

// The painter's own row buffer. Kept apart from the title text so that a
// paint never overwrites what the frame was last given as its title.
CHAR achRow[ROW_BUFFER];

// While the file is still arriving, hold the paint until the rows that fill
// the window exist or loading ends.
void WaitForRows(SHORT cyClient, SHORT cyPitch)
{
    BOOL fPointer = !SelectViewFontWaitPointer();
    if (fPointer)
        SetPointer(SPTR_WAIT);
    LONG lLast = static_cast<LONG>(vs.usTopRow) + cyClient / cyPitch - 1;
    // Rows are 16-bit: no more than 65535 can ever exist.
    lLast = std::min<LONG>(lLast, 65534);
    BOOL fHurried = FALSE;
    for (;;) {
        BOOL fComplete = FALSE;
        if (QueryDocExtent(&vs.usRows, &vs.usWidth, &fComplete) == 0 &&
            (static_cast<LONG>(vs.usRows) > lLast || fComplete))
            break;
        if (!fHurried) {
            HurryReader(TRUE);
            fHurried = TRUE;
        }
        DosSleep(1000);
    }
    if (fHurried)
        HurryReader(FALSE);
    if (fPointer)
        SetPointer(SPTR_ARROW);
}

// Draws one row's characters at (x, y) in pieces of at most 512, each
// piece continuing where the previous one ended.
void DrawRow(HPS hps, LONG x, LONG y, const CHAR* pch, USHORT cch)
{
    POINTL ptl = {x, y};
    LONG cchDone = std::min<LONG>(cch, GPI_MAXCHARSTRING);
    if (GpiCharStringAt(hps, &ptl, cchDone, pch) == GPI_ERROR)
        return;
    while (cchDone < cch) {
        LONG cchPiece = std::min<LONG>(cch - cchDone, GPI_MAXCHARSTRING);
        if (GpiCharString(hps, cchPiece, pch + cchDone) == GPI_ERROR)
            return;
        cchDone += cchPiece;
    }
}

} // namespace

BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, USHORT usRow,
               BOOL fExtraRow)
{
    SHORT cxEmInc = vs.cxEmInc, cxAveChar = vs.cxAveChar;
    SHORT cxMaxChar = vs.cxMaxChar, cyPitch = vs.cyRow;
    SelectViewFont(hps, &cxEmInc, &cxAveChar, &cxMaxChar, &cyPitch);
    LONG h = cyPitch > 0 ? cyPitch : 1;

    if (!vs.fLoadComplete)
        WaitForRows(cyClient, static_cast<SHORT>(h));

    // Row numbers in 32 bits: the sums below pass 65535 near the end of a
    // long document.
    LONG lTop = vs.usTopRow;
    LONG lFirst, lEnd;
    if (prclUpdate) {
        lFirst = std::max<LONG>(0, lTop + (cyClient - prclUpdate->yTop) / h);
        lEnd = lTop + (cyClient - prclUpdate->yBottom) / h + 1;
    } else {
        lFirst = usRow;
        lEnd = lFirst + 1;
    }
    lEnd = std::min<LONG>(lEnd, vs.usRows);

    LONG x = -static_cast<LONG>(vs.usHorzOffset);
    LONG y = cyClient - (lFirst - lTop) * h;
    if (fExtraRow && lFirst > 0) {
        lFirst -= 1;
        y += h;
    }

    for (LONG r = lFirst; r < lEnd; ++r) {
        // The baseline lies on the lower edge of the row's cell.
        y -= h;
        USHORT cch = 0;
        if (FetchRow(static_cast<USHORT>(r), achRow, ROW_BUFFER, &cch) != 0)
            cch = 0;
        ExpandTabs(achRow, &cch, usTabWidth);
        if (cch > vs.usWidth)
            vs.usWidth = cch;
        if (cch > 0)
            DrawRow(hps, x, y, achRow, cch);
    }

    RestoreViewFont(hps);
    vs.cxAveChar = cxAveChar;
    vs.cyRow = cyPitch;
    vs.cxEmInc = cxEmInc;
    vs.cxMaxChar = cxMaxChar;
    return TRUE;
}

MRESULT ViewPaint(HWND hwnd)
{
    RECTL rclUpdate{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpdate);

    GpiSetColor(hps, lForeColor);
    GpiSetMix(hps, FM_OVERPAINT);
    GpiSetBackColor(hps, lBackColor);
    GpiSetBackMix(hps, BM_LEAVEALONE);
    WinFillRect(hps, &rclUpdate, lBackColor);

    if (fFileLoaded)
        PaintRows(hps, vs.cyClient, &rclUpdate, 0, TRUE);

    vs.usVisibleRows = static_cast<USHORT>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());

    // The hit is marked only in a whole row: one in the partly visible row
    // at the bottom stays unmarked.
    if (fFileLoaded && fHitMarked && usHitRow >= vs.usTopRow &&
        static_cast<LONG>(usHitRow) < static_cast<LONG>(vs.usTopRow) + vs.usVisibleRows) {
        GpiSetColor(hps, lBackColor);
        GpiSetBackColor(hps, lForeColor);
        GpiSetBackMix(hps, BM_OVERPAINT);
        PaintRows(hps, vs.cyClient, nullptr, usHitRow, FALSE);
    }

    WinEndPaint(hps);

    if (fFileLoaded) {
        SetUpHorzBar();
        SetUpVertBar();
    }
    return 0;
}
