// Wrapped lines: a line longer than the window goes on in the screen rows
// below it. Here are the cut of a shown row into screen rows (at the
// window's width in cells, after a blank where one is near), the layouts
// of the lines on screen (computed for them alone and kept while the
// document stands still), the view's place among screen rows (the top line
// and where in it the top screen row starts) and the scroll messages and
// keys that move it. The scroll bar stays a map of lines.
//
// A row too long to fetch whole is cut in pieces of WRAP_PIECE positions,
// each laid out on its own, so that a place deep inside a line of
// gigabytes costs one piece's layout, never a pass over the line (parts
// are fetched from positions within 32 bits: 4 GiB into a line).
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"

namespace {

// TRUE for the combining marks, which stay with the character before them.
bool IsCombining(ULONG c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

void WrapShownChars(const std::vector<ShownChar>& vChars, ULONG cch, ULONG cchPrefix, ULONG cCells,
                    BOOL fFirstPiece, std::vector<WrapRow>& vRows) {
    vRows.clear();
    const ULONG cIndent = cchPrefix;
    // The text's width in a continuation row: at least one cell.
    const ULONG cText = cCells > cIndent + 1 ? cCells - cIndent : 1;
    ULONG ichStart = 0;  // the row being filled begins here
    ULONG cUsed = 0;     // its cells so far
    ULONG cRoom = fFirstPiece ? std::max(cCells, cIndent + 1) : cText;
    LONG iBreak = -1;  // after this character index the row may end
    ULONG ichBreak = 0, cAtBreak = 0;
    ULONG iRowFirst = 0;  // index of the row's first character
    for (ULONG i = 0; i < vChars.size(); ++i) {
        const ShownChar& c = vChars[i];
        const ULONG cCellsOf = static_cast<ULONG>(GpiQueryCharCells(c.ulChar));
        const BOOL fText = c.ib >= (fFirstPiece ? cchPrefix : 0);
        if (cUsed + cCellsOf > cRoom && i > iRowFirst && !IsCombining(c.ulChar)) {
            if (c.ulChar == ' ' && fText) {
                // A blank that does not fit ends the row it would have
                // overrun, unseen past the edge.
                vRows.push_back({ichStart, c.ib + c.cb});
                ichStart = c.ib + c.cb;
                cUsed = 0;
                iRowFirst = i + 1;
                iBreak = -1;
                cRoom = cText;
                continue;
            }
            // After the last blank when it leaves the row at least half
            // full, else just before this character.
            if (iBreak >= 0 && cAtBreak * 2 >= cRoom) {
                vRows.push_back({ichStart, ichBreak});
                ichStart = ichBreak;
                cUsed -= cAtBreak;
                iRowFirst = static_cast<ULONG>(iBreak) + 1;
            } else {
                vRows.push_back({ichStart, c.ib});
                ichStart = c.ib;
                cUsed = 0;
                iRowFirst = i;
            }
            iBreak = -1;
            cRoom = cText;
            // What moved down may itself overrun a row no wider than it.
            if (cUsed + cCellsOf > cRoom && i > iRowFirst) {
                vRows.push_back({ichStart, c.ib});
                ichStart = c.ib;
                cUsed = 0;
                iRowFirst = i;
            }
        }
        cUsed += cCellsOf;
        if (c.ulChar == ' ' && fText) {
            iBreak = static_cast<LONG>(i);
            ichBreak = c.ib + c.cb;
            cAtBreak = cUsed;
        }
    }
    if (ichStart < cch || vRows.empty())
        vRows.push_back({ichStart, cch});
}

void WrapChars(PCCH pch, ULONG cch, LONG ichText, ULONG cchPrefix, ULONG cCells, BOOL fFirstPiece,
               std::vector<WrapRow>& vRows) {
    std::vector<ShownChar> vChars;
    ShownChars(pch, cch, vChars, ichText);
    WrapShownChars(vChars, cch, cchPrefix, cCells, fFirstPiece, vRows);
}

BOOL WrapActive() {
    return fWrapLines && QueryViewMode() != VIEW_HEX;
}

ULONG WrapCells() {
    const LONG cxCell = std::max<LONG>(vs.cxEmInc, 1);
    return static_cast<ULONG>(std::max<LONG>(vs.cxClient, 0) / cxCell) > 0
               ? static_cast<ULONG>(std::max<LONG>(vs.cxClient, 0) / cxCell)
               : 1;
}

ULONG WrapPrefixCells(ULONGLONG ullRow) {
    if (QueryViewMode() != VIEW_LINENUM)
        return 0;
    ULONG c = 3;  // the last digit, the colon and the blank
    for (unsigned long long ull = static_cast<unsigned long long>(ullRow) + 1; ull >= 10; ull /= 10)
        ++c;
    return c;
}

namespace {

// The layout of one piece of a line: its screen rows in positions of the
// shown row.
struct WrapPiece {
    bool fUsed = false;
    ULONGLONG ullRow = 0;
    ULONGLONG ullPiece = 0;  // which piece of the row (0 for a whole row)
    BOOL fLast = TRUE;       // no piece of the row follows
    BOOL fWhole = TRUE;      // the row fetched whole: this one piece holds it
    std::vector<WrapRow> vRows;
    // What the layout depends on besides the row.
    ULONG cCells = 0;
    USHORT usCp = 0;
    TabRule tabs;
    LONG lMode = 0;
    ULONG ulTick = 0;
};

// Enough for every line a window shows, so that the painter's passes and
// the keys find the screen's layouts again.
constexpr int WRAP_PIECES = 192;
WrapPiece aPieces[WRAP_PIECES];
ULONG ulPieceTick = 0;

// The piece ullPiece of row ullRow laid out, from the cache or afresh;
// null when the row cannot be fetched or the row has no such piece.
const WrapPiece* PieceOf(ULONGLONG ullRow, ULONGLONG ullPiece) {
    const ULONG cCells = WrapCells();
    WrapPiece* pOldest = &aPieces[0];
    for (WrapPiece& p : aPieces) {
        if (p.fUsed && p.ullRow == ullRow && p.ullPiece == ullPiece && p.cCells == cCells &&
            p.usCp == usCodePage && p.tabs == ShownTabRule() && p.lMode == QueryViewMode()) {
            p.ulTick = ++ulPieceTick;
            return &p;
        }
        if (!p.fUsed || (pOldest->fUsed && p.ulTick < pOldest->ulTick))
            pOldest = &p;
    }
    const ULONGLONG ichFrom = ullPiece * WRAP_PIECE;
    if (ichFrom > 0xFFFFFFFFull)
        return nullptr;
    ShownPart part{};
    if (!FetchShownPart(ullRow, static_cast<ULONG>(ichFrom), WRAP_PIECE + 4, &part))
        return nullptr;
    const ULONG cchPrefix = WrapPrefixCells(ullRow);
    WrapPiece& p = *pOldest;
    std::vector<ShownChar> vChars;
    if (part.ichText < 0) {
        // A row fetched whole: one piece.
        if (ullPiece != 0)
            return nullptr;
        ShownChars(part.pch, part.cch, vChars);
        WrapShownChars(vChars, part.cch, cchPrefix, cCells, TRUE, p.vRows);
        p.fLast = TRUE;
        p.fWhole = TRUE;
    } else {
        // The characters that begin within this piece's positions.
        ShownChars(part.pch, part.cch, vChars, part.ichText);
        const ULONGLONG ichEnd = ichFrom + WRAP_PIECE;
        ULONG cchIn = part.cch;
        for (const ShownChar& c : vChars)
            if (part.ichFirst + c.ib >= ichEnd) {
                cchIn = c.ib;
                break;
            }
        while (!vChars.empty() && part.ichFirst + vChars.back().ib >= ichEnd)
            vChars.pop_back();
        if (cchIn == 0 && ullPiece > 0)
            return nullptr;
        WrapShownChars(vChars, cchIn, cchPrefix, cCells, ullPiece == 0, p.vRows);
        for (WrapRow& r : p.vRows) {
            r.ichFrom += part.ichFirst;
            r.ichTo += part.ichFirst;
        }
        p.fLast = part.ichFirst + part.cch < ichEnd;
        p.fWhole = FALSE;
    }
    p.fUsed = true;
    p.ullRow = ullRow;
    p.ullPiece = ullPiece;
    p.cCells = cCells;
    p.usCp = usCodePage;
    p.tabs = ShownTabRule();
    p.lMode = QueryViewMode();
    p.ulTick = ++ulPieceTick;
    return &p;
}

// The screen row of a piece's layout, as the walk hands it out.
BOOL TakeRow(const WrapPiece* p, ULONG iRow, ScreenRow* pRow) {
    if (!p || iRow >= p->vRows.size())
        return FALSE;
    pRow->ullRow = p->ullRow;
    pRow->ullPiece = p->ullPiece;
    pRow->iRow = iRow;
    pRow->ichFrom = p->vRows[iRow].ichFrom;
    pRow->ichTo = p->vRows[iRow].ichTo;
    pRow->fFirst = p->ullPiece == 0 && iRow == 0;
    pRow->cIndent = pRow->fFirst ? 0 : WrapPrefixCells(p->ullRow);
    pRow->fLast = p->fLast && iRow + 1 == p->vRows.size();
    return TRUE;
}

// The last screen row of a line: of its last piece, found from the row's
// length as far as it is known.
BOOL LastRowOf(ULONGLONG ullRow, ScreenRow* pRow) {
    const WrapPiece* p = PieceOf(ullRow, 0);
    if (!p)
        return FALSE;
    if (!p->fLast) {
        ShownPart part{};
        ULONGLONG ullPiece = 0;
        if (FetchShownPart(ullRow, 0, 4, &part) && part.cchRow > 0)
            ullPiece = (part.cchRow - 1) / WRAP_PIECE;
        // A part is fetched from a position within 32 bits: the wrapped view
        // reaches 4 GiB into a line.
        ullPiece = std::min<ULONGLONG>(ullPiece, 0xFFFFFFFFull / WRAP_PIECE);
        const WrapPiece* pLast = nullptr;
        for (ULONGLONG k = ullPiece + 1; k-- > 0 && !pLast;)
            pLast = PieceOf(ullRow, k);
        if (!pLast)
            return FALSE;
        p = pLast;
    }
    return TakeRow(p, static_cast<ULONG>(p->vRows.size() - 1), pRow);
}

}  // namespace

void ForgetWrapLayout() {
    for (WrapPiece& p : aPieces)
        p.fUsed = false;
}

void RefreshWrapLayout() {
    // Rows still arriving may grow; what was laid out for them is dropped
    // until the document has stood still since.
    static ULONGLONG ullRowsSeen = 0;
    static BOOL fCompleteSeen = FALSE;
    if (!vs.fLoadComplete || !fCompleteSeen || vs.ullRows != ullRowsSeen)
        ForgetWrapLayout();
    ullRowsSeen = vs.ullRows;
    fCompleteSeen = vs.fLoadComplete;
}

BOOL WrapAtEnd() {
    RefreshWrapLayout();
    const ULONG cPage = RowsPerWindow();
    std::vector<ScreenRow> vRows;
    WrapScreenRows(cPage + 1, vRows);
    return vRows.size() <= cPage;
}

BOOL WrapRowAt(ULONGLONG ullRow, ULONGLONG ich, ScreenRow* pRow) {
    const WrapPiece* p = PieceOf(ullRow, 0);
    if (!p)
        return FALSE;
    if (!p->fWhole && ich >= WRAP_PIECE) {
        p = PieceOf(ullRow, ich / WRAP_PIECE);
        // Past the row's end (it became shorter, or the place is stale).
        if (!p)
            return LastRowOf(ullRow, pRow);
    }
    ULONG i = 0;
    while (i + 1 < p->vRows.size() && p->vRows[i + 1].ichFrom <= ich)
        ++i;
    return TakeRow(p, i, pRow);
}

BOOL NextScreenRow(ScreenRow* pRow) {
    if (!pRow->fLast) {
        const WrapPiece* p = PieceOf(pRow->ullRow, pRow->ullPiece);
        if (p && pRow->iRow + 1 < p->vRows.size())
            return TakeRow(p, pRow->iRow + 1, pRow);
        if (p && !p->fLast && TakeRow(PieceOf(pRow->ullRow, pRow->ullPiece + 1), 0, pRow))
            return TRUE;
    }
    if (pRow->ullRow + 1 >= vs.ullRows)
        return FALSE;
    return TakeRow(PieceOf(pRow->ullRow + 1, 0), 0, pRow);
}

BOOL PrevScreenRow(ScreenRow* pRow) {
    if (pRow->iRow > 0)
        return TakeRow(PieceOf(pRow->ullRow, pRow->ullPiece), pRow->iRow - 1, pRow);
    if (pRow->ullPiece > 0) {
        const WrapPiece* p = PieceOf(pRow->ullRow, pRow->ullPiece - 1);
        return p && TakeRow(p, static_cast<ULONG>(p->vRows.size() - 1), pRow);
    }
    if (pRow->ullRow == 0)
        return FALSE;
    return LastRowOf(pRow->ullRow - 1, pRow);
}

void WrapScreenRows(ULONG cMax, std::vector<ScreenRow>& vRows) {
    vRows.clear();
    ScreenRow r{};
    if (cMax == 0 || vs.ullRows == 0 || !WrapRowAt(vs.ullTopRow, vs.ullTopSub, &r))
        return;
    vRows.push_back(r);
    while (vRows.size() < cMax && NextScreenRow(&r))
        vRows.push_back(r);
}

void WrapSnapTop() {
    if (vs.ullTopRow >= vs.ullRows) {
        vs.ullTopSub = 0;
        return;
    }
    ScreenRow r{};
    if (vs.ullTopSub != 0 && WrapRowAt(vs.ullTopRow, vs.ullTopSub, &r))
        vs.ullTopSub = r.ichFrom;
}

long long WrapMove(long long d) {
    ScreenRow r{};
    if (vs.ullRows == 0 || !WrapRowAt(vs.ullTopRow, vs.ullTopSub, &r))
        return 0;
    long long llMoved = 0;
    for (; d > 0 && NextScreenRow(&r); --d)
        ++llMoved;
    for (; d < 0 && PrevScreenRow(&r); ++d)
        --llMoved;
    // The last screen row stops at the window's bottom: no empty rows below
    // the end while there are rows above the top.
    const ULONG cPage = std::max<ULONG>(RowsPerWindow(), 1);
    ScreenRow rEnd = r;
    ULONG cBelow = 1;
    while (cBelow < cPage && NextScreenRow(&rEnd))
        ++cBelow;
    for (; cBelow < cPage && PrevScreenRow(&r); ++cBelow)
        --llMoved;
    vs.ullTopRow = r.ullRow;
    vs.ullTopSub = r.ichFrom;
    return llMoved;
}

void WrapShowEnd() {
    RefreshWrapLayout();
    if (vs.ullRows == 0)
        return;
    ScreenRow r{};
    if (!LastRowOf(vs.ullRows - 1, &r))
        return;
    const ULONG cPage = std::max<ULONG>(RowsPerWindow(), 1);
    for (ULONG c = 1; c < cPage && PrevScreenRow(&r); ++c) {
    }
    vs.ullTopRow = r.ullRow;
    vs.ullTopSub = r.ichFrom;
}

namespace {

// Where character ulColumn of a row as fetched (a search hit's column: tabs
// not expanded, a UTF-8 sequence one character) lies in the row as shown.
// A row too long to fetch whole keeps the column as it is.
ULONGLONG ShownPosOfColumn(ULONGLONG ullRow, ULONGLONG ullColumn) {
    std::vector<CHAR> ach(0x10000);
    ULONG cb = 0;
    if (FetchRow(ullRow, ach.data(), static_cast<ULONG>(ach.size()), &cb) != 0 || cb > ach.size())
        return ullColumn;
    // Tabs as the shown row expands them (ShownTabRule): each byte is a
    // position, but a tab as many as its blanks.
    const TabRule rule = ShownTabRule();
    TabColumns cols;
    ULONGLONG ullPos = 0, ullChars = 0;
    for (ULONG ib = 0; ib < cb && ullChars < ullColumn; ++ullChars) {
        const ULONG n = CharLength(ach.data() + ib, cb - ib, usCodePage);
        for (ULONG k = 0; k < n; ++k) {
            const ULONG cchBlanks = TakeTabByte(rule, &cols, static_cast<BYTE>(ach[ib + k]));
            ullPos += cchBlanks != 0 ? cchBlanks : 1;
        }
        ib += n;
    }
    return ullPos;
}

}  // namespace

void WrapCenterOn(ULONGLONG ullRow, ULONGLONG ullColumn) {
    RefreshWrapLayout();
    vs.ullTopRow = std::min(ullRow, vs.ullRows > 0 ? vs.ullRows - 1 : 0);
    vs.ullTopSub = 0;
    ScreenRow r{};
    if (!WrapRowAt(vs.ullTopRow, ShownPosOfColumn(vs.ullTopRow, ullColumn), &r))
        return;
    vs.ullTopSub = r.ichFrom;
    // Half a window above the hit's screen row (kept off the end).
    WrapMove(-static_cast<long long>(RowsPerWindow() / 2));
}

namespace {

// Shows the place moved by llMoved screen rows: the window scrolled when
// some of it stays in view, else drawn afresh.
void ShowMoved(HWND hwnd, long long llMoved) {
    if (llMoved == 0)
        return;
    const long long llPage = std::max<long long>(1, RowsPerWindow());
    if (llMoved > -llPage - 1 && llMoved < llPage + 1)
        WinScrollWindow(hwnd, 0, static_cast<LONG>(llMoved) * ViewRowPitch(), nullptr, nullptr,
                        NULLHANDLE, nullptr, SW_INVALIDATERGN);
    else
        InvalidateAll(hwnd);
    WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(ScrollBarPos(vs.ullTopRow, vs.ullVertMax)),
               MPVOID);
    WinUpdateWindow(hwnd);
    NoteViewPlace(TRUE);
}

// Rows a step from the top line ullTop needs read: a window's worth of
// lines below the line it reaches.
ULONGLONG RowsBelow(ULONGLONG ullTop) {
    const ULONGLONG ullPage = RowsPerWindow();
    return ullTop > ~0ull - ullPage - 1 ? ~0ull : ullTop + ullPage + 1;
}

}  // namespace

MRESULT WrapVScroll(HWND hwnd, MPARAM mp2) {
    const long long llPage = std::max<long long>(1, RowsPerWindow());
    long long d = ScrollStep(SHORT2FROMMP(mp2), llPage);
    switch (SHORT2FROMMP(mp2)) {
    case SB_SLIDERTRACK: {
        // The slider stands for the lines: its line at the top, from its start.
        const ULONGLONG ullRow = ScrollPosFromBar(SHORT1FROMMP(mp2), vs.ullVertMax);
        if (ullRow == vs.ullTopRow && vs.ullTopSub == 0)
            return 0;
        if (!vs.fLoadComplete && !WaitForViewRows(RowsBelow(ullRow)))
            return 0;
        vs.ullTopRow = std::min(ullRow, vs.ullRows > 0 ? vs.ullRows - 1 : 0);
        vs.ullTopSub = 0;
        RefreshWrapLayout();
        WrapMove(0);
        InvalidateAll(hwnd);
        NoteViewPlace(TRUE);
        return 0;
    }
    default:
        if (d == 0)
            return 0;
        break;
    }
    RefreshWrapLayout();
    const ULONGLONG ullTop = vs.ullTopRow, ullSub = vs.ullTopSub;
    long long llMoved = WrapMove(d);
    // A step into rows not read yet waits for them instead of stopping at
    // what is read; given up, the view stays where it was.
    if (d > 0 && llMoved < d && !vs.fLoadComplete) {
        vs.ullTopRow = ullTop;
        vs.ullTopSub = ullSub;
        if (!WaitForViewRows(RowsBelow(vs.ullRows)))
            return 0;
        RefreshWrapLayout();
        llMoved = WrapMove(d);
    }
    ShowMoved(hwnd, llMoved);
    return 0;
}

void WrapLineStep(HWND hwnd, BOOL fDown) {
    RefreshWrapLayout();
    ULONGLONG ullRow = vs.ullTopRow;
    if (fDown) {
        if (ullRow + 1 >= vs.ullRows && !vs.fLoadComplete && !WaitForViewRows(RowsBelow(ullRow)))
            return;
        if (ullRow + 1 >= vs.ullRows) {
            WinAlarm(HWND_DESKTOP, WA_NOTE);
            return;
        }
        ++ullRow;
    } else if (vs.ullTopSub == 0) {
        if (ullRow == 0) {
            WinAlarm(HWND_DESKTOP, WA_NOTE);
            return;
        }
        --ullRow;
    }
    if (fDown && !vs.fLoadComplete && !WaitForViewRows(RowsBelow(ullRow)))
        return;
    vs.ullTopRow = ullRow;
    vs.ullTopSub = 0;
    RefreshWrapLayout();
    WrapMove(0);
    InvalidateAll(hwnd);
    NoteViewPlace(TRUE);
}

void WrapCommand(HWND hwnd) {
    fWrapLines = !fWrapLines;
    vs.ullTopSub = 0;
    vs.ulHorzOffset = 0;
    ForgetWrapLayout();
    SetUpVertBar();
    SetUpHorzBar();
    InvalidateAll(hwnd);
}
