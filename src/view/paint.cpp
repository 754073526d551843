// Painting of the client area: the background, the rows from the top row
// down shifted left by the horizontal offset, and the search hit's row again
// in exchanged colours. Every paint measures the cell anew and re-ranges the
// scroll bars, so any change of the view shows by invalidating the window.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/doscalls/doscalls.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "shell/shell.h"

namespace {

// The painter's own row buffer, kept apart from the title text so that a
// paint never overwrites what the frame was last given as its title. It
// starts at ROW_BUFFER bytes and grows when a longer row comes; it stays
// grown, so that painting allocates nothing in the common case.
CHAR achFirstRow[ROW_BUFFER];
PCH pchRow = achFirstRow;
ULONG cbRowBuffer = ROW_BUFFER;

// Grows the buffer to hold cbNeeded bytes, keeping its first cbKeep; FALSE
// (the buffer unchanged) when memory runs out.
BOOL GrowRowBuffer(ULONG cbNeeded, ULONG cbKeep)
{
    if (cbNeeded <= cbRowBuffer)
        return TRUE;
    // Half as much again, so that a row growing while it loads does not
    // reallocate on every paint.
    unsigned long long cbNew = std::max<unsigned long long>(
        cbNeeded, static_cast<unsigned long long>(cbRowBuffer) + cbRowBuffer / 2);
    cbNew = std::min<unsigned long long>(cbNew, 0xFFFFFFFFull);
    PCH pchNew = new (std::nothrow) CHAR[cbNew];
    if (!pchNew)
        return FALSE;
    std::memcpy(pchNew, pchRow, std::min(cbKeep, cbRowBuffer));
    if (pchRow != achFirstRow)
        delete[] pchRow;
    pchRow = pchNew;
    cbRowBuffer = static_cast<ULONG>(cbNew);
    return TRUE;
}

// While the file is still arriving, hold the paint until the rows that fill
// the window exist or loading ends.
void WaitForRows(SHORT cyClient, SHORT cyPitch)
{
    BOOL fPointer = !SelectViewFontWaitPointer();
    if (fPointer)
        SetPointer(SPTR_WAIT);
    const unsigned long long ullLast =
        static_cast<unsigned long long>(vs.ulTopRow) + std::max<SHORT>(cyClient, 0) / cyPitch;
    // No more rows than 32 bits count can ever exist.
    const ULONG ulEnough = static_cast<ULONG>(std::min<unsigned long long>(ullLast, 0xFFFFFFFFull));
    BOOL fHurried = FALSE;
    for (;;) {
        BOOL fComplete = FALSE;
        if (QueryDocExtent(&vs.ulRows, &vs.ulWidth, &fComplete) == 0 &&
            (vs.ulRows >= ulEnough || fComplete))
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

// The length of the piece of at most GPI_MAXCHARSTRING characters from ich:
// under UTF-8 it ends before a character, never inside one, so that each
// piece measures on its own what it draws in the row.
LONG PieceLength(const CHAR* pch, ULONG ich, ULONG cch)
{
    ULONG cchPiece = std::min<ULONG>(cch - ich, GPI_MAXCHARSTRING);
    if (usCodePage == 1208 && ich + cchPiece < cch) {
        ULONG cchCut = cchPiece;
        while (cchCut > GPI_MAXCHARSTRING - 4 && (static_cast<BYTE>(pch[ich + cchCut]) & 0xC0) == 0x80)
            --cchCut;
        if ((static_cast<BYTE>(pch[ich + cchCut]) & 0xC0) != 0x80)
            cchPiece = cchCut;
    }
    return static_cast<LONG>(cchPiece);
}

// Draws one row's characters with its left edge ulOffset pels left of the
// window, in pieces of at most GPI_MAXCHARSTRING, each continuing where
// the previous one ended. The pieces that end left of the window are only
// measured (a cell to spare for a glyph that overhangs), those right of it
// not even that: a long row costs the measuring up to the window and the
// window's own characters.
void DrawRow(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, LONG cxClient,
             LONG cxMargin)
{
    ULONG ich = 0;
    long long llX = -static_cast<long long>(ulOffset);
    if (ulOffset > 0) {
        GpiSetMix(hps, FM_LEAVEALONE);
        while (ich < cch) {
            const LONG cchPiece = PieceLength(pch, ich, cch);
            POINTL ptl = {0, y};
            if (GpiCharStringAt(hps, &ptl, cchPiece, pch + ich) == GPI_ERROR ||
                !GpiQueryCurrentPosition(hps, &ptl))
                break;
            if (llX + ptl.x + cxMargin > 0)
                break;
            llX += ptl.x;
            ich += static_cast<ULONG>(cchPiece);
        }
        GpiSetMix(hps, FM_OVERPAINT);
    }
    if (ich >= cch)
        return;
    POINTL ptl = {static_cast<LONG>(llX), y};
    LONG cchPiece = PieceLength(pch, ich, cch);
    if (GpiCharStringAt(hps, &ptl, cchPiece, pch + ich) == GPI_ERROR)
        return;
    ich += static_cast<ULONG>(cchPiece);
    while (ich < cch) {
        if (GpiQueryCurrentPosition(hps, &ptl) && ptl.x > cxClient + cxMargin)
            return;
        cchPiece = PieceLength(pch, ich, cch);
        if (GpiCharString(hps, cchPiece, pch + ich) == GPI_ERROR)
            return;
        ich += static_cast<ULONG>(cchPiece);
    }
}

// Fetches row ulRow whole into the row buffer with its tabs expanded,
// growing the buffer as the row needs; the row's length, and in
// *pcchWhole its length with every tab expanded (more than the buffer
// holds only when memory ran out: the row is then cut).
ULONG FetchExpandedRow(ULONG ulRow, PULONG pcchWhole)
{
    ULONG cb = 0;
    if (FetchRow(ulRow, pchRow, cbRowBuffer, &cb) != 0) {
        *pcchWhole = 0;
        return 0;
    }
    if (cb > cbRowBuffer && GrowRowBuffer(cb, 0) && FetchRow(ulRow, pchRow, cbRowBuffer, &cb) != 0)
        cb = 0;
    cb = std::min(cb, cbRowBuffer);
    ULONG cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, usTabWidth);
    if (cchWhole > cb && GrowRowBuffer(cchWhole, cb))
        cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, usTabWidth);
    *pcchWhole = cchWhole;
    return cb;
}

} // namespace

void ReleaseLongRowBuffer()
{
    // A buffer grown for a very long row is not kept for the next file.
    if (pchRow != achFirstRow && cbRowBuffer > 0x100000) {
        delete[] pchRow;
        pchRow = achFirstRow;
        cbRowBuffer = ROW_BUFFER;
    }
}

BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, ULONG ulRow,
               BOOL fExtraRow)
{
    SHORT cxEmInc = vs.cxEmInc, cxAveChar = vs.cxAveChar;
    SHORT cxMaxChar = vs.cxMaxChar, cyPitch = vs.cyRow;
    SelectViewFont(hps, &cxEmInc, &cxAveChar, &cxMaxChar, &cyPitch);
    LONG h = cyPitch > 0 ? cyPitch : 1;

    if (!vs.fLoadComplete)
        WaitForRows(cyClient, static_cast<SHORT>(h));

    // Row numbers in 64 bits: the sums below pass 32 bits near the end of
    // the longest documents.
    const long long llTop = vs.ulTopRow;
    long long llFirst, llEnd;
    if (prclUpdate) {
        llFirst = std::max<long long>(0, llTop + (cyClient - prclUpdate->yTop) / h);
        llEnd = llTop + (cyClient - prclUpdate->yBottom) / h + 1;
    } else {
        llFirst = ulRow;
        llEnd = llFirst + 1;
    }
    llEnd = std::min<long long>(llEnd, vs.ulRows);

    LONG y = static_cast<LONG>(cyClient - (llFirst - llTop) * h);
    if (fExtraRow && llFirst > 0) {
        llFirst -= 1;
        y += h;
    }

    for (long long r = llFirst; r < llEnd; ++r) {
        // The baseline lies on the lower edge of the row's cell.
        y -= h;
        ULONG cchWhole = 0;
        const ULONG cch = FetchExpandedRow(static_cast<ULONG>(r), &cchWhole);
        if (cchWhole > vs.ulWidth)
            vs.ulWidth = cchWhole;
        if (cch > 0)
            DrawRow(hps, y, pchRow, cch, vs.ulHorzOffset, vs.cxClient, std::max<LONG>(cxMaxChar, 1));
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

    vs.ulVisibleRows = static_cast<ULONG>(std::max<SHORT>(vs.cyClient, 0) / ViewRowPitch());

    // The hit is marked only in a whole row: one in the partly visible row
    // at the bottom stays unmarked.
    if (fFileLoaded && fHitMarked && ulHitRow >= vs.ulTopRow &&
        ulHitRow - vs.ulTopRow < vs.ulVisibleRows) {
        GpiSetColor(hps, lBackColor);
        GpiSetBackColor(hps, lForeColor);
        GpiSetBackMix(hps, BM_OVERPAINT);
        PaintRows(hps, vs.cyClient, nullptr, ulHitRow, FALSE);
    }

    WinEndPaint(hps);

    if (fFileLoaded) {
        SetUpHorzBar();
        SetUpVertBar();
    }
    return 0;
}
