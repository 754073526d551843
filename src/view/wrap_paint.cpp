// The wrapped view on screen: its screen rows drawn from the view's place
// down, the selection across them, and the row and character under the
// pointer. Only the rows on screen are fetched and laid out (wrap.cpp), so
// a line of gigabytes costs what the window shows of it.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "platform/pmgpi/pmgpi.h"
#include "state/state.h"

namespace {

// The screen rows a window of cyClient pels shows, the partly shown one at
// the bottom included.
ULONG ScreenRowsShown(SHORT cyClient, LONG h) {
    return static_cast<ULONG>(std::max<SHORT>(cyClient, 0) / h) + 1;
}

LONG CellPitch() {
    return std::max<LONG>(vs.cxEmInc, 1);
}

// The characters of one screen row fetched: pch and cch its own, ichText
// where the file's text starts in them. One fetch serves the screen rows
// that follow in the same line: a row fetched whole, or of a longer one a
// part that reaches over several screen rows (the last fetch stays in the
// painter's buffer while the screen rows are drawn).
struct RowText {
    PCCH pch = nullptr;
    ULONG cch = 0;
    LONG ichText = 0;
};

struct FetchedRow {
    BOOL fHave = FALSE;
    ULONGLONG ullRow = 0;
    ShownPart part{};
};

// What a part of a long line takes at a time.
constexpr ULONG CCH_SCREEN_PART = 0x4000;

BOOL FetchScreenRow(const ScreenRow& r, FetchedRow& fr, RowText* pText) {
    const BOOL fCovers = fr.fHave && fr.ullRow == r.ullRow && r.ichFrom >= fr.part.ichFirst &&
                         r.ichTo <= static_cast<ULONGLONG>(fr.part.ichFirst) + fr.part.cch;
    if (!fCovers) {
        fr.fHave = FALSE;
        if (r.ichFrom > 0xFFFFFFFFull)
            return FALSE;
        const ULONGLONG cchWant =
            std::clamp<ULONGLONG>(r.ichTo - r.ichFrom + 4, CCH_SCREEN_PART, WRAP_PIECE + 4);
        if (!FetchShownPart(r.ullRow, static_cast<ULONG>(r.ichFrom), static_cast<ULONG>(cchWant),
                            &fr.part))
            return FALSE;
        fr.ullRow = r.ullRow;
        fr.fHave = TRUE;
    }
    const ULONGLONG ichFirst = fr.part.ichFirst;
    const ULONGLONG ichEnd = ichFirst + fr.part.cch;
    const ULONGLONG ichFrom = std::clamp<ULONGLONG>(r.ichFrom, ichFirst, ichEnd);
    const ULONGLONG ichTo = std::clamp<ULONGLONG>(r.ichTo, ichFrom, ichEnd);
    pText->pch = fr.part.pch + (ichFrom - ichFirst);
    pText->cch = static_cast<ULONG>(ichTo - ichFrom);
    pText->ichText = r.fFirst ? static_cast<LONG>(WrapPrefixCells(r.ullRow)) : 0;
    return TRUE;
}

}  // namespace

void PaintWrappedRows(HPS hps, SHORT cyClient, LONG h, const RECTL* prclUpdate, ULONGLONG ullOnly,
                      LONG cxMargin) {
    std::vector<ScreenRow> vRows;
    WrapScreenRows(ScreenRowsShown(cyClient, h), vRows);
    FetchedRow fr{};
    for (size_t i = 0; i < vRows.size(); ++i) {
        const ScreenRow& r = vRows[i];
        // The baseline lies on the lower edge of the row's cell.
        const LONG y = cyClient - static_cast<LONG>(i + 1) * h;
        if (prclUpdate ? (y >= prclUpdate->yTop || y + h <= prclUpdate->yBottom)
                       : r.ullRow != ullOnly)
            continue;
        RowText t{};
        if (FetchScreenRow(r, fr, &t))
            DrawShownText(hps, static_cast<LONG>(r.cIndent) * CellPitch(), y, t.pch, t.cch,
                          t.ichText, cxMargin);
    }
}

void PaintWrappedSelection(HPS hps, const SelPoint& spFrom, const SelPoint& spTo, LONG h) {
    std::vector<ScreenRow> vRows;
    WrapScreenRows(ScreenRowsShown(vs.cyClient, h), vRows);
    FetchedRow fr{};
    for (size_t i = 0; i < vRows.size(); ++i) {
        const ScreenRow& r = vRows[i];
        if (r.ullRow < spFrom.ullRow || r.ullRow > spTo.ullRow)
            continue;
        const ULONGLONG ichSelFrom = r.ullRow == spFrom.ullRow ? spFrom.ib : 0;
        const ULONGLONG ichSelTo = r.ullRow == spTo.ullRow ? spTo.ib : ~0ull;
        const ULONGLONG ichFrom = std::max(ichSelFrom, r.ichFrom);
        const ULONGLONG ichTo = std::min(ichSelTo, r.ichTo);
        if (ichFrom >= ichTo)
            continue;
        RowText t{};
        if (!FetchScreenRow(r, fr, &t))
            continue;
        const LONG y = vs.cyClient - static_cast<LONG>(i + 1) * h;
        DrawShownTextPart(hps, static_cast<LONG>(r.cIndent) * CellPitch(), y, t.pch, t.cch,
                          static_cast<ULONG>(ichFrom - r.ichFrom),
                          static_cast<ULONG>(ichTo - r.ichFrom), t.ichText);
    }
}

SelPoint WrapPointAt(HPS hps, SHORT x, SHORT y) {
    SelPoint sp{};
    const LONG h = ViewRowPitch();
    const long long llIndex = (static_cast<long long>(vs.cyClient) - 1 - y) >= 0
                                  ? (static_cast<long long>(vs.cyClient) - 1 - y) / h
                                  : -1;
    std::vector<ScreenRow> vRows;
    WrapScreenRows(static_cast<ULONG>(std::clamp<long long>(llIndex, 0, 0x10000)) + 1, vRows);
    if (vRows.empty())
        return sp;
    ScreenRow r = vRows.back();
    // Above the window: the screen row above it; below the rows: the end.
    if (llIndex < 0) {
        PrevScreenRow(&r);
    } else if (static_cast<size_t>(llIndex) >= vRows.size()) {
        sp.ullRow = r.ullRow;
        sp.ib = static_cast<ULONG>(std::min<ULONGLONG>(r.ichTo, 0xFFFFFFFFull));
        return sp;
    }
    sp.ullRow = r.ullRow;
    FetchedRow fr{};
    RowText t{};
    if (!FetchScreenRow(r, fr, &t))
        return sp;
    const long long llX =
        static_cast<long long>(x) - static_cast<long long>(r.cIndent) * CellPitch();
    const ULONG ib = ShownByteAtX(hps, t.pch, t.cch, llX, t.ichText);
    sp.ib = static_cast<ULONG>(std::min<ULONGLONG>(r.ichFrom + ib, 0xFFFFFFFFull));
    return sp;
}
