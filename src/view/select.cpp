// Selecting with the mouse and copying: button 1 drags a selection across
// the rows as shown, a double click takes a word, a third click the row,
// Shift+click extends. The selection goes to the primary selection when a
// click or drag ends, and to the clipboard on Copy.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

SelPoint spAnchor{};
SelPoint spCaret{};
BOOL fSelection = FALSE;  // anchor and caret hold a selection (maybe empty)
// Select All: the selection runs from the start to the end of the document,
// however much of it is read (the caret is the last row known).
BOOL fToEnd = FALSE;
BOOL fDragging = FALSE;
// The double click just before, for a third click on the same row.
std::chrono::steady_clock::time_point tDouble{};
ULONGLONG ullDoubleRow = 0;
BOOL fDoubleArmed = FALSE;

bool Before(const SelPoint& a, const SelPoint& b) {
    return a.ullRow < b.ullRow || (a.ullRow == b.ullRow && a.ib < b.ib);
}

// The row and the character boundary under a point of the client window; a
// point above or below the window is in the row there, left of the rows'
// edge at their start.
SelPoint PointAt(HWND hwnd, SHORT x, SHORT y) {
    const LONG h = ViewRowPitch();
    const long long llRow = static_cast<long long>(vs.ullTopRow) +
                            ((static_cast<long long>(vs.cyClient) - 1 - y) >= 0
                                 ? (static_cast<long long>(vs.cyClient) - 1 - y) / h
                                 : -1);
    SelPoint sp{};
    if (vs.ullRows == 0)
        return sp;
    sp.ullRow = static_cast<ULONG>(std::clamp<long long>(llRow, 0, vs.ullRows - 1));
    HPS hps = WinGetPS(hwnd);
    if (!hps)
        return sp;
    SHORT cxEmInc = vs.cxEmInc, cxAveChar = vs.cxAveChar, cxMaxChar = vs.cxMaxChar,
          cyRow = vs.cyRow;
    SelectViewFont(hps, &cxEmInc, &cxAveChar, &cxMaxChar, &cyRow);
    // Measured in the part of the row the window shows, where it is drawn.
    ShownPart part{};
    long long llX0 = 0;
    if (WrapActive())
        sp = WrapPointAt(hps, x, y);
    else if (FetchShownPartAtWindow(hps, sp.ullRow, &part, &llX0))
        sp.ib = part.ichFirst + ShownByteAtX(hps, part.pch, part.cch,
                                             static_cast<long long>(x) + vs.ulHorzOffset - llX0,
                                             part.ichText);
    RestoreViewFont(hps);
    WinReleasePS(hps);
    return sp;
}

// A selection's end at the end of its row, however long the row is.
constexpr ULONG ROW_END = 0xFFFFFFFF;
// How much of a long row a copy fetches at a time.
constexpr ULONG COPY_PART = 0x10000;
// How far from the pointer a double click in a long row looks for the
// word's ends.
constexpr ULONG WORD_REACH = 1024;

bool IsWordChar(ULONG ulChar) {
    if (ulChar >= 0x80)
        return ulChar != 0xA0;
    return (ulChar >= '0' && ulChar <= '9') || (ulChar >= 'A' && ulChar <= 'Z') ||
           (ulChar >= 'a' && ulChar <= 'z') || ulChar == '_';
}

void AppendUtf8(std::string& str, ULONG c) {
    if (c == 0)
        c = ' ';  // a NUL would end the text for the receiver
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

// Puts the text in format ulFmt; FALSE when the clipboard could not be had.
BOOL Offer(const std::string& str, ULONG ulFmt) {
    if (!WinOpenClipbrd(NULLHANDLE))
        return FALSE;
    const BOOL f =
        WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(str.c_str()), ulFmt, CFI_POINTER);
    WinCloseClipbrd(NULLHANDLE);
    return f;
}

// The selection as the primary selection, as X programs do when a
// selection is made; a huge one waits for Copy, which tells its limit.
void OfferPrimary() {
    SelPoint spFrom{}, spTo{};
    if (!QuerySelection(&spFrom, &spTo) || spTo.ullRow - spFrom.ullRow > 100000)
        return;
    ULONG cRows = 0;
    BOOL fCut = FALSE;
    const std::string str = SelectedText(COPY_LIMIT, &cRows, &fCut);
    if (!fCut)
        Offer(str, CF_PRIMARY);
}

void Select(HWND hwnd, const SelPoint& spA, const SelPoint& spC) {
    fToEnd = FALSE;
    spAnchor = spA;
    spCaret = spC;
    fSelection = TRUE;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

BOOL QuerySelection(SelPoint* pspFrom, SelPoint* pspTo) {
    if (fSelection && fToEnd) {
        if (!fFileLoaded || vs.ullRows == 0)
            return FALSE;
        spCaret = {vs.ullRows - 1, ROW_END};
    }
    if (!fSelection || !fFileLoaded ||
        (spAnchor.ullRow == spCaret.ullRow && spAnchor.ib == spCaret.ib))
        return FALSE;
    const bool fAnchorFirst = Before(spAnchor, spCaret);
    *pspFrom = fAnchorFirst ? spAnchor : spCaret;
    *pspTo = fAnchorFirst ? spCaret : spAnchor;
    return TRUE;
}

void SelectAll(HWND hwnd) {
    if (!fFileLoaded)
        return;
    Select(hwnd, {0, 0}, {0, 0});
    fToEnd = TRUE;
    fDragging = FALSE;
    fDoubleArmed = FALSE;
    // Of a file still being read, the primary selection would be a part;
    // a file larger than the copy's limit waits for Copy, which reads it.
    ULONGLONG cbFile = 0;
    if (vs.fLoadComplete && QueryDocBytes(nullptr, &cbFile) == 0 && cbFile <= COPY_LIMIT)
        OfferPrimary();
}

void ClearSelection() {
    fToEnd = FALSE;
    fSelection = FALSE;
    fDragging = FALSE;
    fDoubleArmed = FALSE;
}

void CancelDrag() {
    fDragging = FALSE;
    fDoubleArmed = FALSE;
}

std::string SelectedText(ULONG cbLimit, PULONG pcRows, PBOOL pfCut) {
    std::string str;
    *pcRows = 0;
    *pfCut = FALSE;
    SelPoint spFrom{}, spTo{};
    if (!QuerySelection(&spFrom, &spTo))
        return str;
    std::vector<ShownChar> vChars;
    std::string strRow;
    for (ULONGLONG r = spFrom.ullRow;; ++r) {
        const ULONG ibFrom = r == spFrom.ullRow ? spFrom.ib : 0;
        const ULONG ibTo = r == spTo.ullRow ? spTo.ib : ROW_END;
        strRow.clear();
        // A long row part by part, up to the end of the selection in it.
        for (ULONG ich = ibFrom; ich < ibTo && str.size() + strRow.size() <= cbLimit;) {
            ShownPart part{};
            if (!FetchShownPart(r, ich, COPY_PART, &part) || part.cch == 0)
                break;
            ShownChars(part.pch, part.cch, vChars, part.ichText);
            for (const ShownChar& c : vChars) {
                const ULONG ib = part.ichFirst + c.ib;
                if (ib >= ibFrom && ib < ibTo)
                    AppendUtf8(strRow, c.ulChar);
            }
            const ULONG ichNext = part.ichFirst + part.cch;
            if (part.ichText < 0 || ichNext <= ich)
                break;  // the row was whole
            ich = ichNext;
        }
        if (r != spTo.ullRow)
            strRow += '\n';
        if (str.size() + strRow.size() > cbLimit) {
            *pfCut = TRUE;
            break;
        }
        str += strRow;
        ++*pcRows;
        if (r == spTo.ullRow)
            break;
    }
    return str;
}

namespace {

// Rows the document should have read before a copy of everything is taken
// again: enough, at the mean length of the rows read, for the copy's limit
// (at least twice the rows there are).
ULONGLONG RowsForCopy() {
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    const ULONGLONG ullRows = std::max<ULONGLONG>(vs.ullRows, 1);
    ULONGLONG ullWanted = ullRows * 2;
    if (cbRead > 0 && cbRead < COPY_LIMIT)
        ullWanted = std::max(
            ullWanted,
            static_cast<ULONGLONG>(static_cast<unsigned __int128>(ullRows) * COPY_LIMIT / cbRead) +
                1);
    return ullWanted;
}

}  // namespace

void CopySelection(HWND hwnd) {
    SelPoint spFrom{}, spTo{};
    if (!QuerySelection(&spFrom, &spTo))
        return;
    const BOOL fLarge = fToEnd || spTo.ullRow - spFrom.ullRow > 10000;
    if (fLarge)
        SetPointer(SPTR_WAIT);
    ULONG cRows = 0;
    BOOL fCut = FALSE;
    std::string str = SelectedText(COPY_LIMIT, &cRows, &fCut);
    // Everything of a file still being read: the rows up to the limit are
    // waited for (Esc gives the copy up), so that a copy short of the limit
    // is the whole file. The hex view knows all its rows.
    while (fToEnd && !fCut && !vs.fLoadComplete && QueryViewMode() != VIEW_HEX &&
           !QueryIndexFull(nullptr)) {
        str.clear();
        if (!WaitForViewRows(RowsForCopy())) {
            SetPointer(SPTR_ARROW);
            return;
        }
        SetPointer(SPTR_WAIT);
        str = SelectedText(COPY_LIMIT, &cRows, &fCut);
    }
    Offer(str, CF_TEXT);
    if (fLarge)
        SetPointer(SPTR_ARROW);
    if (fCut) {
        CHAR szFormat[192] = "", szText[256] = "", szCaption[32] = "";
        LoadResString(IDS_COPYCUT, szFormat, sizeof szFormat);
        LoadResString(IDS_COPY, szCaption, sizeof szCaption);
        std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long>(cRows));
        WinMessageBox(HWND_DESKTOP, hwnd, szText, szCaption, 0, MB_OK | MB_WARNING);
    }
}

MRESULT ViewButton1Down(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!fFileLoaded)
        return WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    const SelPoint sp = PointAt(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    const auto tNow = std::chrono::steady_clock::now();
    const auto msDouble = std::chrono::milliseconds(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME));
    if (fDoubleArmed && sp.ullRow == ullDoubleRow && tNow - tDouble <= msDouble) {
        // A third click: the whole row.
        fDoubleArmed = FALSE;
        ShownPart part{};
        const BOOL fShown = FetchShownPart(sp.ullRow, 0, 1, &part);
        Select(hwnd, {sp.ullRow, 0},
               {sp.ullRow, !fShown            ? 0
                           : part.ichText < 0 ? part.cch
                                              : ROW_END});
        OfferPrimary();
        return WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    }
    fDoubleArmed = FALSE;
    if ((SHORT2FROMMP(mp2) & KC_SHIFT) && fSelection)
        Select(hwnd, spAnchor, sp);
    else
        Select(hwnd, sp, sp);
    fDragging = TRUE;
    return WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
}

MRESULT ViewButton1DblClk(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!fFileLoaded)
        return WinDefWindowProc(hwnd, WM_BUTTON1DBLCLK, mp1, mp2);
    const SelPoint sp = PointAt(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    // In a long row, the word within the characters around the pointer.
    ShownPart part{};
    if (!FetchShownPart(sp.ullRow, sp.ib > WORD_REACH ? sp.ib - WORD_REACH : 0, 2 * WORD_REACH,
                        &part))
        part = {nullptr, 0, 0, 0, -1};
    std::vector<ShownChar> vChars;
    ShownChars(part.pch, part.cch, vChars, part.ichText);
    for (ShownChar& c : vChars)
        c.ib += part.ichFirst;
    // The character under the pointer: the one the boundary starts, or the
    // last one at the row's end.
    size_t i = 0;
    while (i < vChars.size() && vChars[i].ib + vChars[i].cb <= sp.ib)
        ++i;
    ULONG ibFrom = sp.ib, ibTo = sp.ib;
    if (i < vChars.size() && IsWordChar(vChars[i].ulChar)) {
        size_t iFirst = i, iLast = i;
        while (iFirst > 0 && IsWordChar(vChars[iFirst - 1].ulChar))
            --iFirst;
        while (iLast + 1 < vChars.size() && IsWordChar(vChars[iLast + 1].ulChar))
            ++iLast;
        ibFrom = vChars[iFirst].ib;
        ibTo = vChars[iLast].ib + vChars[iLast].cb;
    } else if (i < vChars.size()) {
        ibFrom = vChars[i].ib;
        ibTo = vChars[i].ib + vChars[i].cb;
    }
    Select(hwnd, {sp.ullRow, ibFrom}, {sp.ullRow, ibTo});
    fDragging = FALSE;
    fDoubleArmed = TRUE;
    tDouble = std::chrono::steady_clock::now();
    ullDoubleRow = sp.ullRow;
    OfferPrimary();
    return WinDefWindowProc(hwnd, WM_BUTTON1DBLCLK, mp1, mp2);
}

MRESULT ViewMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (fDragging && fFileLoaded) {
        const SHORT y = SHORT2FROMMP(mp1);
        // Beyond the top or bottom edge the view follows a row at a time.
        if (y < 0 || y >= vs.cyClient)
            WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                       MPFROM2SHORT(0, y < 0 ? SB_LINEDOWN : SB_LINEUP));
        const SelPoint sp = PointAt(hwnd, SHORT1FROMMP(mp1), y);
        if (sp.ullRow != spCaret.ullRow || sp.ib != spCaret.ib)
            Select(hwnd, spAnchor, sp);
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT ViewButton1Up(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (fDragging) {
        fDragging = FALSE;
        OfferPrimary();
    }
    return WinDefWindowProc(hwnd, WM_BUTTON1UP, mp1, mp2);
}

// The selection, in colours of its own: white on dark blue (the hit mark
// exchanges the view's two colours, so the two never look alike), or
// black on cyan when the view itself uses dark blue.
void PaintSelection(HPS hps) {
    SelPoint spFrom{}, spTo{};
    if (!QuerySelection(&spFrom, &spTo))
        return;
    const ULONG ulVisible = RowsPerWindow() + 1;
    const ULONGLONG ullFirst = std::max(spFrom.ullRow, vs.ullTopRow);
    const unsigned long long ullEnd =
        std::min<unsigned long long>(static_cast<unsigned long long>(spTo.ullRow) + 1,
                                     static_cast<unsigned long long>(vs.ullTopRow) + ulVisible);
    if (ullFirst >= ullEnd)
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
    for (unsigned long long r = ullFirst; !WrapActive() && r < ullEnd; ++r) {
        // The part of the row the painter drew, where it drew it.
        ShownPart part{};
        long long llX0 = 0;
        ULONG cch = 0, cchWhole = 0;
        if (FetchExpandedRow(r, &cch, &cchWhole))
            part = {RowBuffer(), cch, 0, cch, -1};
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
