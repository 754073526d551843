// How wide a tab is where it stands: the one rule that the formatter's
// ExpandTabs and the long-row parts of row_part.cpp both follow, so that
// the painter, the selection and Copy see the same columns.
#include "document/document.h"

namespace {

// The length of the UTF-8 character a lead byte opens, as the painter
// splits a row; 0 for a byte that stands alone.
BYTE SequenceLength(BYTE b) {
    if (b < 0xC2 || b > 0xF4)
        return 0;
    return b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace

void EndTabColumns(TabColumns* pc) {
    // A character cut short shows each of its bytes alone.
    if (pc->cbNeed != 0) {
        pc->ullColumn += pc->cbSeq;
        pc->cbNeed = 0;
        pc->cbSeq = 0;
    }
}

ULONG TakeTabByte(const TabRule& rule, TabColumns* pc, BYTE b) {
    if (pc->cbNeed != 0) {
        if ((b & 0xC0) == 0x80) {
            if (++pc->cbSeq == pc->cbNeed) {
                ++pc->ullColumn;
                pc->cbNeed = 0;
                pc->cbSeq = 0;
            }
            return 0;
        }
        EndTabColumns(pc);
    }
    if (b == '\t' && rule.usWidth != 0) {
        const ULONG cchBlanks =
            rule.fStops ? rule.usWidth - static_cast<ULONG>(pc->ullColumn % rule.usWidth)
                        : rule.usWidth;
        pc->ullColumn += cchBlanks;
        return cchBlanks;
    }
    if (rule.fUtf8) {
        if (const BYTE cb = SequenceLength(b); cb != 0) {
            pc->cbNeed = cb;
            pc->cbSeq = 1;
            return 0;
        }
    }
    ++pc->ullColumn;
    return 0;
}
