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
#include "state/state.h"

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
BOOL GrowRowBuffer(ULONG cbNeeded, ULONG cbKeep) {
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
    const BOOL fHex = lViewMode == VIEW_HEX;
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

// The code page the formatter's own text (line-number prefix; hex offset,
// pairs, separators and stars) is drawn in, whatever the file's: that text
// is printable ASCII, which code page 850 shows as itself.
constexpr USHORT CP_GENERATED = 850;

// TRUE for the pages that show printable ASCII as itself (the PC pages and
// UTF-8): a row in them is drawn whole in one page.
BOOL ShowsAsciiAsItself(USHORT usCp) {
    switch (usCp) {
    case 437:
    case 850:
    case 860:
    case 863:
    case 865:
    case 1208:
        return TRUE;
    default:
        return FALSE;
    }
}

// A stretch of a row drawn in one code page: up to ichEnd.
struct TextRun {
    ULONG ichEnd;
    USHORT usCp;
};
// The prefix or the hex row's generated text around its 16 bytes, each of
// which may be a run of its own.
constexpr int MAX_RUNS = 2 * 16 + 3;

// Splits a row into the runs of its code pages: the file's own bytes in the
// chosen page, the rest in ASCII. In the hex view every byte of the
// character column keeps to its cell, so under UTF-8 it shows as in 850
// (as invalid UTF-8 does); a "." there stands in for a control byte and is
// drawn as the ASCII "." (in an EBCDIC page the byte 0x2E is a control
// code too). A part of a row says where its file's text starts (ichText);
// a whole row (ichText < 0) is looked at.
int RowRuns(const CHAR* pch, ULONG cch, LONG ichText, TextRun* aRuns) {
    const BOOL fHex = lViewMode == VIEW_HEX;
    const USHORT usFileCp = (fHex && usCodePage == 1208) ? CP_GENERATED : usCodePage;
    if (ShowsAsciiAsItself(usFileCp)) {
        aRuns[0] = {cch, usFileCp};
        return 1;
    }
    ULONG ichStart = 0, cchFile = 0;
    if (ichText >= 0) {
        ichStart = std::min(static_cast<ULONG>(ichText), cch);
        cchFile = cch - ichStart;
    } else {
        QueryFileSpan(static_cast<ViewMode>(lViewMode), pch, cch, &ichStart, &cchFile);
    }
    int cRuns = 0;
    auto add = [&](ULONG ichEnd, USHORT usCp) {
        if (cRuns > 0 && aRuns[cRuns - 1].usCp == usCp)
            aRuns[cRuns - 1].ichEnd = ichEnd;
        else if (cRuns < MAX_RUNS)
            aRuns[cRuns++] = {ichEnd, usCp};
    };
    if (ichStart > 0)
        add(ichStart, CP_GENERATED);
    if (fHex) {
        for (ULONG i = 0; i < cchFile; ++i)
            add(ichStart + i + 1, pch[ichStart + i] == '.' ? CP_GENERATED : usFileCp);
    } else if (cchFile > 0) {
        add(ichStart + cchFile, usFileCp);
    }
    if (ichStart + cchFile < cch)
        add(cch, CP_GENERATED);
    return cRuns;
}

// The length of the piece of at most GPI_MAXCHARSTRING characters from ich
// up to ichEnd: under UTF-8 it ends before a character, never inside one,
// so that each piece measures on its own what it draws in the row.
LONG PieceLength(const CHAR* pch, ULONG ich, ULONG ichEnd, USHORT usCp) {
    ULONG cchPiece = std::min<ULONG>(ichEnd - ich, GPI_MAXCHARSTRING);
    if (usCp == 1208 && ich + cchPiece < ichEnd) {
        ULONG cchCut = cchPiece;
        while (cchCut > GPI_MAXCHARSTRING - 4 &&
               (static_cast<BYTE>(pch[ich + cchCut]) & 0xC0) == 0x80)
            --cchCut;
        if ((static_cast<BYTE>(pch[ich + cchCut]) & 0xC0) != 0x80)
            cchPiece = cchCut;
    }
    return static_cast<LONG>(cchPiece);
}

// Draws one row's characters with its left edge ulOffset pels left of the
// window, run by run in their code pages and in pieces of at most
// GPI_MAXCHARSTRING, each continuing where the previous one ended. The
// pieces that end left of the window are only measured (a cell to spare for
// a glyph that overhangs), those right of it not even that: a long row
// costs the measuring up to the window and the window's own characters.
// ichText as for RowRuns.
void DrawRow(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, LONG cxClient,
             LONG cxMargin, LONG ichText = -1, LONG xLeft = 0) {
    TextRun aRuns[MAX_RUNS];
    const int cRuns = RowRuns(pch, cch, ichText, aRuns);
    long long llX = static_cast<long long>(xLeft) - static_cast<long long>(ulOffset);
    BOOL fMeasuring = ulOffset > 0;  // still left of the window
    BOOL fPlaced = FALSE;            // the first piece drawn has set the position
    if (fMeasuring)
        GpiSetMix(hps, FM_LEAVEALONE);
    ULONG ich = 0;
    for (int iRun = 0; iRun < cRuns; ++iRun) {
        const ULONG ichEnd = aRuns[iRun].ichEnd;
        const USHORT usCp = aRuns[iRun].usCp;
        if (static_cast<USHORT>(GpiQueryCp(hps)) != usCp)
            GpiSetCp(hps, usCp);
        while (ich < ichEnd) {
            const LONG cchPiece = PieceLength(pch, ich, ichEnd, usCp);
            if (fMeasuring) {
                POINTL ptl = {0, y};
                if (GpiCharStringAt(hps, &ptl, cchPiece, pch + ich) == GPI_ERROR ||
                    !GpiQueryCurrentPosition(hps, &ptl)) {
                    GpiSetMix(hps, FM_OVERPAINT);
                    return;
                }
                if (llX + ptl.x + cxMargin <= 0) {
                    llX += ptl.x;
                    ich += static_cast<ULONG>(cchPiece);
                    continue;
                }
                // This piece reaches into the window: draw it.
                fMeasuring = FALSE;
                GpiSetMix(hps, FM_OVERPAINT);
            }
            if (!fPlaced) {
                POINTL ptl = {static_cast<LONG>(llX), y};
                if (GpiCharStringAt(hps, &ptl, cchPiece, pch + ich) == GPI_ERROR)
                    return;
                fPlaced = TRUE;
            } else {
                POINTL ptl = {0, y};
                if (GpiQueryCurrentPosition(hps, &ptl) && ptl.x > cxClient + cxMargin)
                    return;
                if (GpiCharString(hps, cchPiece, pch + ich) == GPI_ERROR)
                    return;
            }
            ich += static_cast<ULONG>(cchPiece);
        }
    }
    if (fMeasuring)
        GpiSetMix(hps, FM_OVERPAINT);
}

// Rows of the text views up to this many bytes, and characters with their
// tabs expanded, are fetched and drawn whole, exactly in any font. Longer
// ones are drawn from a part fetched around the window (DrawLongRow): a
// whole multi-gigabyte row would cost its length in memory and measuring
// on every paint.
constexpr ULONG CCH_WHOLE_ROW = 0x10000;

// Fetches row ullRow whole into the row buffer with its tabs expanded,
// growing the buffer as the row needs: the row's length in *pcch, and in
// *pcchWhole its length with every tab expanded (more than the buffer
// holds only when memory ran out: the row is then cut). FALSE, without
// the row, for a text row longer than CCH_WHOLE_ROW.
BOOL FetchExpandedRow(ULONGLONG ullRow, PULONG pcch, PULONG pcchWhole) {
    *pcch = 0;
    *pcchWhole = 0;
    ULONG cb = 0;
    if (FetchRow(ullRow, pchRow, cbRowBuffer, &cb) != 0)
        return TRUE;
    const BOOL fText = lViewMode != VIEW_HEX;
    if (fText && cb > CCH_WHOLE_ROW)
        return FALSE;
    if (cb > cbRowBuffer && GrowRowBuffer(cb, 0) && FetchRow(ullRow, pchRow, cbRowBuffer, &cb) != 0)
        cb = 0;
    cb = std::min(cb, cbRowBuffer);
    ULONG cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, usTabWidth);
    if (fText && cchWhole > CCH_WHOLE_ROW)
        return FALSE;
    if (cchWhole > cb && GrowRowBuffer(cchWhole, cb))
        cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, usTabWidth);
    *pcch = cb;
    *pcchWhole = cchWhole;
    return TRUE;
}

// How a long row is placed: a fixed-pitch font in a single-byte page puts
// character i at i cells, exactly where the whole row would have it; in
// other fonts and under UTF-8 the part starts where the average character
// width puts the offset, as near as can be known without measuring the row
// up to there.
struct LongRowPitch {
    LONG cxPitch;    // pels a character is taken to take
    BOOL fCells;     // exact: one cell a character
    ULONG cchSpare;  // characters fetched beyond the window on either side
};

LongRowPitch PitchOfLongRows(HPS hps, SHORT cxEmInc, SHORT cxAveChar) {
    FONTMETRICS fm{};
    const BOOL fFixed =
        GpiQueryFontMetrics(hps, sizeof fm, &fm) && (fm.fsType & FM_TYPE_FIXED) != 0;
    if (fFixed && usCodePage != 1208 && cxEmInc > 0)
        return {cxEmInc, TRUE, 2};
    // Proportional glyphs may be far narrower than the average: room for
    // four times as many characters as the average fills the window with.
    return {std::max<LONG>(cxAveChar, 1), FALSE, 8};
}

// Under UTF-8 a part of a row may begin inside a character (it then
// begins after it) and, short of the row's end, end inside one (it then
// ends before it): the bytes to leave out at its start, and its length.
void TrimPartToCharacters(const RowPart& rp, ULONGLONG ichFrom, PULONG pichSkip, PULONG pcch) {
    ULONG ich = 0, cch = rp.cchPart;
    if (usCodePage == 1208) {
        while (ich < cch && ich < 3 && ich >= rp.cchPrefix &&
               (static_cast<BYTE>(pchRow[ich]) & 0xC0) == 0x80)
            ++ich;
        if (ichFrom + cch < rp.cchRow) {
            for (ULONG i = cch; i > ich && i + 4 > cch; --i) {
                const BYTE b = static_cast<BYTE>(pchRow[i - 1]);
                if ((b & 0xC0) == 0x80)
                    continue;
                const ULONG n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
                if (i - 1 + n > cch)
                    cch = i - 1;
                break;
            }
        }
    }
    *pichSkip = ich;
    *pcch = std::max(cch, ich);
}

// The part of a row longer than CCH_WHOLE_ROW around the window: the
// characters from a little left of the window's left edge to a little past
// its right one, placed as the painter draws them (the cost is the
// window's width whatever the row's length). FALSE when there is none.
BOOL FetchWindowPart(ULONGLONG ullRow, const LongRowPitch& lrp, ShownPart* pPart,
                     long long* pllX0) {
    const ULONG ulOffset = vs.ulHorzOffset;
    const LONG cxClient = std::max<LONG>(vs.cxClient, 0);
    const ULONGLONG ullLeft = ulOffset / static_cast<ULONG>(lrp.cxPitch);
    const ULONGLONG ichFrom = ullLeft > lrp.cchSpare ? ullLeft - lrp.cchSpare : 0;
    ULONG cchWant = static_cast<ULONG>(cxClient / lrp.cxPitch) + 2 * lrp.cchSpare + 2;
    if (!lrp.fCells)
        cchWant *= 4;
    if (!GrowRowBuffer(cchWant, 0))
        cchWant = cbRowBuffer;
    RowPart rp{};
    if (FetchRowPart(ullRow, ichFrom, usTabWidth, pchRow, cchWant, &rp) != 0)
        return FALSE;
    vs.ulWidth = static_cast<ULONG>(std::clamp<ULONGLONG>(rp.cchRow, vs.ulWidth, 0xFFFFFFFFull));
    ULONG ich = 0, cch = 0;
    TrimPartToCharacters(rp, ichFrom, &ich, &cch);
    if (ich >= cch)
        return FALSE;
    *pPart = {pchRow + ich, cch - ich,
              static_cast<ULONG>(std::min<ULONGLONG>(ichFrom + ich, 0xFFFFFFFFull)),
              static_cast<ULONG>(std::min<ULONGLONG>(rp.cchRow, 0xFFFFFFFFull)),
              static_cast<LONG>(rp.cchPrefix > ich ? rp.cchPrefix - ich : 0)};
    *pllX0 = static_cast<long long>(ichFrom * static_cast<ULONG>(lrp.cxPitch));
    return TRUE;
}

// Draws a row longer than CCH_WHOLE_ROW from the part of it around the
// window.
void DrawLongRow(HPS hps, LONG y, ULONGLONG ullRow, const LongRowPitch& lrp, LONG cxMargin) {
    ShownPart part{};
    long long llX0 = 0;
    if (!FetchWindowPart(ullRow, lrp, &part, &llX0))
        return;
    const LONG cxClient = std::max<LONG>(vs.cxClient, 0);
    DrawRow(hps, y, part.pch, part.cch, static_cast<ULONG>(vs.ulHorzOffset - llX0), cxClient,
            cxMargin, part.ichText);
}

// The length of the character at pch (at most cb bytes) as the painter
// splits the row: under UTF-8 a whole valid sequence, otherwise one byte.
ULONG CharLength(const CHAR* pch, ULONG cb, USHORT usCp) {
    const BYTE b = static_cast<BYTE>(pch[0]);
    if (usCp != 1208 || b < 0xC2 || b > 0xF4)
        return 1;
    const ULONG n = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n > cb)
        return 1;
    for (ULONG i = 1; i < n; ++i)
        if ((static_cast<BYTE>(pch[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The part of a row from ichFrom to ichTo (byte positions at characters)
// drawn where the whole row puts it: the characters before it are only
// measured.
void DrawRowPart(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, ULONG ichFrom,
                 ULONG ichTo, LONG ichText, LONG xLeft = 0) {
    TextRun aRuns[MAX_RUNS];
    const int cRuns = RowRuns(pch, cch, ichText, aRuns);
    ichTo = std::min(ichTo, cch);
    POINTL ptl = {xLeft - static_cast<LONG>(std::min<ULONG>(ulOffset, 0x7FFFFFFF)), y};
    GpiMove(hps, &ptl);
    ULONG ich = 0;
    for (int iRun = 0; iRun < cRuns && ich < ichTo; ++iRun) {
        const ULONG ichEnd = std::min(aRuns[iRun].ichEnd, ichTo);
        const USHORT usCp = aRuns[iRun].usCp;
        if (static_cast<USHORT>(GpiQueryCp(hps)) != usCp)
            GpiSetCp(hps, usCp);
        while (ich < ichEnd) {
            const BOOL fShow = ich >= ichFrom;
            const ULONG ichStop = fShow ? ichEnd : std::min(ichEnd, ichFrom);
            const LONG cchPiece = PieceLength(pch, ich, ichStop, usCp);
            GpiSetMix(hps, fShow ? FM_OVERPAINT : FM_LEAVEALONE);
            GpiSetBackMix(hps, fShow ? BM_OVERPAINT : BM_LEAVEALONE);
            if (GpiCharString(hps, cchPiece, pch + ich) == GPI_ERROR)
                return;
            ich += static_cast<ULONG>(cchPiece);
        }
    }
}

}  // namespace

void DrawShownText(HPS hps, LONG x, LONG y, PCCH pch, ULONG cch, LONG ichText, LONG cxMargin) {
    if (cch > 0)
        DrawRow(hps, y, pch, cch, 0, std::max<LONG>(vs.cxClient, 0), cxMargin, ichText, x);
}

void DrawShownTextPart(HPS hps, LONG x, LONG y, PCCH pch, ULONG cch, ULONG ichFrom, ULONG ichTo,
                       LONG ichText) {
    DrawRowPart(hps, y, pch, cch, 0, ichFrom, ichTo, ichText, x);
}

BOOL FetchShownPart(ULONGLONG ullRow, ULONG ichFrom, ULONG cchWant, ShownPart* pPart) {
    // Either fetch may grow, and so move, the buffer: the part is handed out
    // where it ends up, never where it was before.
    *pPart = {pchRow, 0, 0, 0, -1};
    ULONG cch = 0, cchWhole = 0;
    if (FetchExpandedRow(ullRow, &cch, &cchWhole)) {
        *pPart = {pchRow, cch, 0, cch, -1};
        return TRUE;
    }
    // A row too long to fetch whole: the part asked for.
    cchWant = std::clamp<ULONG>(cchWant, 4, CCH_WHOLE_ROW);
    RowPart rp{};
    if (!GrowRowBuffer(cchWant, 0) ||
        FetchRowPart(ullRow, ichFrom, usTabWidth, pchRow, cchWant, &rp) != 0)
        return FALSE;
    ULONG ich = 0;
    TrimPartToCharacters(rp, ichFrom, &ich, &cch);
    *pPart = {pchRow + ich, cch - ich, ichFrom + ich,
              static_cast<ULONG>(std::min<ULONGLONG>(rp.cchRow, 0xFFFFFFFFull)),
              static_cast<LONG>(rp.cchPrefix > ich ? rp.cchPrefix - ich : 0)};
    return TRUE;
}

BOOL FetchShownPartAtWindow(HPS hps, ULONGLONG ullRow, ShownPart* pPart, long long* pllX0) {
    *pllX0 = 0;
    ULONG cch = 0, cchWhole = 0;
    if (FetchExpandedRow(ullRow, &cch, &cchWhole)) {
        *pPart = {pchRow, cch, 0, cch, -1};
        return TRUE;
    }
    *pPart = {pchRow, 0, 0, 0, -1};
    return FetchWindowPart(ullRow, PitchOfLongRows(hps, vs.cxEmInc, vs.cxAveChar), pPart, pllX0);
}

void ShownChars(PCCH pch, ULONG cch, std::vector<ShownChar>& vChars, LONG ichText) {
    vChars.clear();
    TextRun aRuns[MAX_RUNS];
    const int cRuns = RowRuns(pch, cch, ichText, aRuns);
    ULONG ich = 0;
    for (int iRun = 0; iRun < cRuns; ++iRun) {
        const USHORT usCp = aRuns[iRun].usCp;
        while (ich < aRuns[iRun].ichEnd) {
            const ULONG cb = CharLength(pch + ich, aRuns[iRun].ichEnd - ich, usCp);
            ULONG ulChar = 0;
            if (GpiDecodeCpToUtf32(usCp, reinterpret_cast<const UCHAR*>(pch + ich), cb, CPD_SHOWN,
                                   &ulChar) != 1)
                ulChar = static_cast<BYTE>(pch[ich]);
            vChars.push_back({ich, cb, ulChar, usCp});
            ich += cb;
        }
    }
}

ULONG ShownByteAtX(HPS hps, PCCH pch, ULONG cch, long long llX, LONG ichText) {
    if (llX <= 0)
        return 0;
    std::vector<ShownChar> vChars;
    ShownChars(pch, cch, vChars, ichText);
    GpiSetMix(hps, FM_LEAVEALONE);
    GpiSetBackMix(hps, BM_LEAVEALONE);
    POINTL ptl = {0, 0};
    GpiMove(hps, &ptl);
    LONG xStart = 0;
    ULONG ulResult = cch;
    for (const ShownChar& c : vChars) {
        if (static_cast<USHORT>(GpiQueryCp(hps)) != c.usCp)
            GpiSetCp(hps, c.usCp);
        if (GpiCharString(hps, static_cast<LONG>(c.cb), pch + c.ib) == GPI_ERROR ||
            !GpiQueryCurrentPosition(hps, &ptl))
            break;
        // Left of a character's middle is before it.
        if (llX < (static_cast<long long>(xStart) + ptl.x) / 2 + 1) {
            ulResult = c.ib;
            break;
        }
        xStart = ptl.x;
    }
    GpiSetMix(hps, FM_OVERPAINT);
    return ulResult;
}

void ReleaseLongRowBuffer() {
    // A buffer grown for a very long row is not kept for the next file.
    if (pchRow != achFirstRow && cbRowBuffer > 0x100000) {
        delete[] pchRow;
        pchRow = achFirstRow;
        cbRowBuffer = ROW_BUFFER;
    }
}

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

    for (long long r = llFirst; r < llEnd; ++r) {
        // The baseline lies on the lower edge of the row's cell.
        y -= h;
        ULONG cch = 0, cchWhole = 0;
        if (!FetchExpandedRow(static_cast<ULONGLONG>(r), &cch, &cchWhole)) {
            DrawLongRow(hps, y, static_cast<ULONGLONG>(r), lrp, std::max<LONG>(cxMaxChar, 1));
            continue;
        }
        if (cchWhole > vs.ulWidth)
            vs.ulWidth = cchWhole;
        if (cch > 0)
            DrawRow(hps, y, pchRow, cch, vs.ulHorzOffset, vs.cxClient,
                    std::max<LONG>(cxMaxChar, 1));
    }

    RestoreViewFont(hps);
    vs.cxAveChar = cxAveChar;
    vs.cyRow = cyPitch;
    vs.cxEmInc = cxEmInc;
    vs.cxMaxChar = cxMaxChar;
    return TRUE;
}

// The selection, in colours of its own: white on dark blue (the hit mark
// exchanges the view's two colours, so the two never look alike), or
// black on cyan when the view itself uses dark blue.
void PaintSelection(HPS hps) {
    SelPoint spFrom{}, spTo{};
    if (!QuerySelection(&spFrom, &spTo))
        return;
    const ULONG ulVisible = RowsPerWindow() + 1;
    const ULONGLONG ulFirst = std::max(spFrom.ullRow, vs.ullTopRow);
    const unsigned long long ullEnd =
        std::min<unsigned long long>(static_cast<unsigned long long>(spTo.ullRow) + 1,
                                     static_cast<unsigned long long>(vs.ullTopRow) + ulVisible);
    if (ulFirst >= ullEnd)
        return;
    const BOOL fBlue = lForeColor == CLR_DARKBLUE || lBackColor == CLR_DARKBLUE;
    SHORT cxEmInc = vs.cxEmInc, cxAveChar = vs.cxAveChar;
    SHORT cxMaxChar = vs.cxMaxChar, cyPitch = vs.cyRow;
    SelectViewFont(hps, &cxEmInc, &cxAveChar, &cxMaxChar, &cyPitch);
    const LONG h = cyPitch > 0 ? cyPitch : 1;
    GpiSetColor(hps, fBlue ? CLR_BLACK : CLR_WHITE);
    GpiSetBackColor(hps, fBlue ? CLR_CYAN : CLR_DARKBLUE);
    const LongRowPitch lrp = PitchOfLongRows(hps, cxEmInc, cxAveChar);
    if (WrapActive())
        PaintWrappedSelection(hps, spFrom, spTo, h);
    for (unsigned long long r = ulFirst; !WrapActive() && r < ullEnd; ++r) {
        // The part of the row the painter drew, where it drew it.
        ShownPart part{};
        long long llX0 = 0;
        ULONG cch = 0, cchWhole = 0;
        if (FetchExpandedRow(r, &cch, &cchWhole))
            part = {pchRow, cch, 0, cch, -1};
        else if (!FetchWindowPart(r, lrp, &part, &llX0))
            continue;
        const ULONG ichEnd = part.ichFirst + part.cch;
        const ULONG ichFrom = std::max(r == spFrom.ullRow ? spFrom.ib : 0, part.ichFirst);
        const ULONG ichTo = std::min(r == spTo.ullRow ? spTo.ib : ichEnd, ichEnd);
        if (ichFrom >= ichTo)
            continue;
        const LONG y =
            static_cast<LONG>(vs.cyClient - (static_cast<long long>(r) - vs.ullTopRow + 1) * h);
        DrawRowPart(hps, y, part.pch, part.cch, static_cast<ULONG>(vs.ulHorzOffset - llX0),
                    ichFrom - part.ichFirst, ichTo - part.ichFirst, part.ichText);
    }
    GpiSetMix(hps, FM_OVERPAINT);
    GpiSetBackMix(hps, BM_LEAVEALONE);
    RestoreViewFont(hps);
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
    if (fFileLoaded && fHitMarked && ullHitRow >= vs.ullTopRow &&
        (WrapActive() || ullHitRow - vs.ullTopRow < vs.ulVisibleRows)) {
        GpiSetColor(hps, lBackColor);
        GpiSetBackColor(hps, lForeColor);
        GpiSetBackMix(hps, BM_OVERPAINT);
        PaintRows(hps, vs.cyClient, nullptr, ullHitRow, FALSE);
    }

    if (fFileLoaded)
        PaintSelection(hps);

    WinEndPaint(hps);

    if (fFileLoaded) {
        SetUpHorzBar();
        SetUpVertBar();
        NoteViewPlace(FALSE);
    }
    return 0;
}
