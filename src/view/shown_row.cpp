// A document row drawn and told as the main window shows it, for the
// viewer's other windows (the filter's list), and the count of documents
// the view has shown.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "platform/pmgpi/pmgpi.h"
#include "state/state.h"

namespace {

ULONG ulDocumentSerial = 0;

// Characters of a long row fetched around the window: the window's width
// in average characters, four times over for proportional fonts, and some
// to spare on either side.
constexpr ULONG CCH_SPARE = 8;

}  // namespace

void NoteNewDocument() {
    ++ulDocumentSerial;
}

ULONG ShownDocumentSerial() {
    return ulDocumentSerial;
}

ULONG DrawShownRow(HPS hps, LONG y, ULONGLONG ullRow, ULONG ulHorzOffset, LONG cxClient,
                   LONG cyDecorate) {
    const LONG cxMargin = std::max<LONG>(vs.cxMaxChar, 1);
    ULONG cch = 0, cchWhole = 0;
    if (FetchExpandedRow(ullRow, &cch, &cchWhole)) {
        if (cyDecorate > 0)
            DrawDecoratedRow(hps, ullRow, RowBuffer(), cch, -1, 0, ulHorzOffset, y, cyDecorate,
                             cxClient, cxMargin);
        else if (cch > 0)
            DrawRow(hps, y, RowBuffer(), cch, ulHorzOffset, cxClient, cxMargin);
        return cchWhole;
    }
    // A row too long to fetch whole: the part around the window, placed
    // where the average character width puts it.
    const LONG cxPitch = std::max<LONG>(vs.cxAveChar, 1);
    const ULONG ichLeft = ulHorzOffset / static_cast<ULONG>(cxPitch);
    const ULONG ichFrom = ichLeft > CCH_SPARE ? ichLeft - CCH_SPARE : 0;
    const ULONG cchWant =
        static_cast<ULONG>(std::max<LONG>(cxClient, 0) / cxPitch) * 4 + 2 * CCH_SPARE;
    ShownPart part{};
    if (!FetchShownPart(ullRow, ichFrom, cchWant, &part) || part.cch == 0)
        return 0;
    const ULONG ulX0 = part.ichFirst * static_cast<ULONG>(cxPitch);
    const ULONG ulOffset = ulHorzOffset > ulX0 ? ulHorzOffset - ulX0 : 0;
    if (cyDecorate > 0)
        DrawDecoratedRow(hps, ullRow, part.pch, part.cch, part.ichText, 0, ulOffset, y, cyDecorate,
                         cxClient, cxMargin);
    else
        DrawRow(hps, y, part.pch, part.cch, ulOffset, cxClient, cxMargin, part.ichText);
    return part.cchRow;
}

std::string ShownRowText(ULONGLONG ullRow, ULONG cbLimit) {
    std::string str;
    std::vector<ShownChar> vChars;
    for (ULONG ich = 0; str.size() < cbLimit;) {
        ShownPart part{};
        if (!FetchShownPart(ullRow, ich, 0x10000, &part) || part.cch == 0)
            break;
        ShownChars(part.pch, part.cch, vChars, part.ichText);
        for (const ShownChar& c : vChars)
            AppendUtf8(str, c.ulChar);
        const ULONG ichNext = part.ichFirst + part.cch;
        if (part.ichText < 0 || ichNext <= ich)
            break;  // the row was whole
        ich = ichNext;
    }
    return str;
}
