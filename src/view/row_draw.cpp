// A shown row: fetched with tabs expanded, cut into runs of one code page,
// drawn in pieces. The painter, the selection and the copy take their rows
// from here, so that each shows and measures the characters the others do.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "platform/utf8cut.h"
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
    case CP_UTF8:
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
    const BOOL fHex = QueryViewMode() == VIEW_HEX;
    const USHORT usFileCp = (fHex && usCodePage == CP_UTF8) ? CP_GENERATED : usCodePage;
    if (ShowsAsciiAsItself(usFileCp)) {
        aRuns[0] = {cch, usFileCp};
        return 1;
    }
    ULONG ichStart = 0, cchFile = 0;
    if (ichText >= 0) {
        ichStart = std::min(static_cast<ULONG>(ichText), cch);
        cchFile = cch - ichStart;
    } else {
        QueryFileSpan(QueryViewMode(), pch, cch, &ichStart, &cchFile);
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
    const ULONG cch = ichEnd - ich;
    // A run of stray continuation bytes longer than a character is cut
    // where the limit falls: a piece is never empty.
    if (usCp == CP_UTF8)
        return static_cast<LONG>(kv::Utf8FitLengthNear(pch + ich, cch, GPI_MAXCHARSTRING, 4));
    return static_cast<LONG>(std::min<ULONG>(cch, GPI_MAXCHARSTRING));
}

// Rows of the text views up to this many bytes, and characters with their
// tabs expanded, are fetched and drawn whole, exactly in any font. Longer
// ones are drawn from a part fetched around the window (DrawLongRow): a
// whole multi-gigabyte row would cost its length in memory and measuring
// on every paint.
constexpr ULONG CCH_WHOLE_ROW = 0x10000;

// Under UTF-8 a part of a row may begin inside a character (it then
// begins after it) and, short of the row's end, end inside one (it then
// ends before it): the bytes to leave out at its start, and its length.
void TrimPartToCharacters(const RowPart& rp, ULONGLONG ichFrom, PULONG pichSkip, PULONG pcch) {
    ULONG ich = 0, cch = rp.cchPart;
    if (usCodePage == CP_UTF8) {
        if (ich >= rp.cchPrefix)
            ich =
                static_cast<ULONG>(kv::Utf8SkipContinuation(pchRow, ich, std::min<ULONG>(cch, 3)));
        if (ichFrom + cch < rp.cchRow) {
            for (ULONG i = cch; i > ich && i + 4 > cch; --i) {
                const BYTE b = static_cast<BYTE>(pchRow[i - 1]);
                if (kv::Utf8IsContinuation(b))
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

}  // namespace

ULONG CharLength(const CHAR* pch, ULONG cb, USHORT usCp) {
    const BYTE b = static_cast<BYTE>(pch[0]);
    if (usCp != CP_UTF8 || b < 0xC2 || b > 0xF4)
        return 1;
    const ULONG n = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n > cb)
        return 1;
    for (ULONG i = 1; i < n; ++i)
        if (!kv::Utf8IsContinuation(static_cast<BYTE>(pch[i])))
            return 1;
    return n;
}

PCCH RowBuffer() {
    return pchRow;
}

// Draws one row's characters with its left edge ulOffset pels left of the
// window, run by run in their code pages and in pieces of at most
// GPI_MAXCHARSTRING, each continuing where the previous one ended. The
// pieces that end left of the window are only measured (a cell to spare for
// a glyph that overhangs), those right of it not even that: a long row
// costs the measuring up to the window and the window's own characters.
// ichText as for RowRuns.
void DrawRow(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, LONG cxClient,
             LONG cxMargin, LONG ichText, LONG xLeft) {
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
                if (llX + ptl.x + cxMargin <= xLeft) {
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
    const BOOL fText = QueryViewMode() != VIEW_HEX;
    if (fText && cb > CCH_WHOLE_ROW)
        return FALSE;
    if (cb > cbRowBuffer && GrowRowBuffer(cb, 0) && FetchRow(ullRow, pchRow, cbRowBuffer, &cb) != 0)
        cb = 0;
    cb = std::min(cb, cbRowBuffer);
    ULONG cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, ShownTabRule());
    if (fText && cchWhole > CCH_WHOLE_ROW)
        return FALSE;
    if (cchWhole > cb && GrowRowBuffer(cchWhole, cb))
        cchWhole = ExpandTabs(pchRow, &cb, cbRowBuffer, ShownTabRule());
    *pcch = cb;
    *pcchWhole = cchWhole;
    return TRUE;
}

LongRowPitch PitchOfLongRows(HPS hps, SHORT cxEmInc, SHORT cxAveChar) {
    FONTMETRICS fm{};
    const BOOL fFixed =
        GpiQueryFontMetrics(hps, sizeof fm, &fm) && (fm.fsType & FM_TYPE_FIXED) != 0;
    if (fFixed && usCodePage != CP_UTF8 && cxEmInc > 0)
        return {cxEmInc, TRUE, 2};
    // Proportional glyphs may be far narrower than the average: room for
    // four times as many characters as the average fills the window with.
    return {std::max<LONG>(cxAveChar, 1), FALSE, 8};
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
    if (FetchRowPart(ullRow, ichFrom, ShownTabRule(), pchRow, cchWant, &rp) != 0)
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

// The part of a row from ichFrom to ichTo (byte positions at characters)
// drawn where the whole row puts it: the characters before it are only
// measured.
void DrawRowPart(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, ULONG ichFrom,
                 ULONG ichTo, LONG ichText, LONG xLeft) {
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

void DrawRowSpans(HPS hps, LONG y, LONG cyRow, const CHAR* pch, ULONG cch, ULONG ulOffset,
                  LONG ichText, LONG xLeft, LONG cxRight, LONG cxMargin, const ColorSpan* aSpans,
                  ULONG cSpans) {
    // The spans' edges measured in one pass (measuring lays no glyphs
    // out), their backgrounds filled, then the row drawn over them once.
    TextRun aRuns[MAX_RUNS];
    const int cRuns = RowRuns(pch, cch, ichText, aRuns);
    POINTL ptl = {xLeft - static_cast<LONG>(std::min<ULONG>(ulOffset, 0x7FFFFFFF)), y};
    GpiMove(hps, &ptl);
    GpiSetMix(hps, FM_LEAVEALONE);
    ULONG ich = 0, iEdge = 0;
    LONG xFrom = ptl.x;
    const ULONG cEdges = 2 * cSpans;
    auto edge = [&](ULONG i) { return i % 2 ? aSpans[i / 2].ichTo : aSpans[i / 2].ichFrom; };
    for (int iRun = 0; iRun < cRuns && iEdge < cEdges; ++iRun) {
        const ULONG ichEnd = aRuns[iRun].ichEnd;
        const USHORT usCp = aRuns[iRun].usCp;
        if (static_cast<USHORT>(GpiQueryCp(hps)) != usCp)
            GpiSetCp(hps, usCp);
        while (iEdge < cEdges) {
            const ULONG ichEdge = std::min(edge(iEdge), cch);
            if (ich < ichEdge && ich < ichEnd) {
                const LONG cchPiece = PieceLength(pch, ich, std::min(ichEdge, ichEnd), usCp);
                if (GpiCharString(hps, cchPiece, pch + ich) == GPI_ERROR)
                    break;
                ich += static_cast<ULONG>(cchPiece);
                continue;
            }
            if (ich < ichEdge)
                break;  // on in the next run
            GpiQueryCurrentPosition(hps, &ptl);
            if (iEdge % 2 == 0) {
                xFrom = ptl.x;
            } else if (ptl.x > xLeft) {
                RECTL rcl = {std::max(xFrom, xLeft), y, std::min(ptl.x, cxRight), y + cyRow};
                if (rcl.xLeft < rcl.xRight)
                    WinFillRect(hps, &rcl, aSpans[iEdge / 2].lBack);
            }
            ++iEdge;
            if (ptl.x > cxRight)
                iEdge = cEdges;
        }
    }
    GpiSetMix(hps, FM_OVERPAINT);
    DrawRow(hps, y, pch, cch, ulOffset, cxRight, cxMargin, ichText, xLeft);
}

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
        FetchRowPart(ullRow, ichFrom, ShownTabRule(), pchRow, cchWant, &rp) != 0)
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

// A character (Unicode) appended as UTF-8; NUL as a blank, since it would
// end the text for the receiver.
void AppendUtf8(std::string& str, ULONG c) {
    if (c == 0)
        c = ' ';
    if (c < 0x80) {
        str += static_cast<char>(c);
    } else if (c < 0x800) {
        str += static_cast<char>(0xC0 | (c >> 6));
        str += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        str += static_cast<char>(0xE0 | (c >> 12));
        str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        str += static_cast<char>(0xF0 | (c >> 18));
        str += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (c & 0x3F));
    }
}
