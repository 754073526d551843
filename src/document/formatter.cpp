// The line formatter: a row of the document in each view mode.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string.h>

namespace {

// Two lower-case hex digits and the character-column glyph of every byte.
struct HexTables {
    std::array<std::array<char, 2>, 256> digits{};
    std::array<char, 256> glyph{};
    constexpr HexTables() {
        constexpr char kDigits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            digits[b][0] = kDigits[b >> 4];
            digits[b][1] = kDigits[b & 15];
            glyph[b] = (b < 32 || b == 0x80) ? '.' : static_cast<char>(b);
        }
    }
};
constexpr HexTables kHex;

void PutHex16(char* pch, ULONG ul) {
    const auto& hi = kHex.digits[(ul >> 8) & 0xFF];
    const auto& lo = kHex.digits[ul & 0xFF];
    pch[0] = hi[0];
    pch[1] = hi[1];
    pch[2] = lo[0];
    pch[3] = lo[1];
}

ULONG CchDecimal(ULONG ul) {
    ULONG cch = 1;
    while (ul >= 10) {
        ul /= 10;
        ++cch;
    }
    return cch;
}

USHORT FetchTextRow(ULONG ulRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength, bool fLineNum) {
    if (!LockWhenRead([ulRow] { return ulRow >= doc.cLines; }))
        return DOC_FAILED;
    const bool fHave = ulRow < doc.cLines;
    const bool fLast = ulRow + 1 >= doc.cLines;
    const bool fIndexFull = doc.fIndexFull;
    ULONG ulStart = 0;
    ULONG ulEnd = 0;
    if (fHave) {
        ulStart = LineStart(ulRow);
        // The last indexed line ends where reading has got to, never in
        // the zero-filled pages not read yet.
        ulEnd = fLast ? doc.cbRead : LineStart(ulRow + 1);
        if (ulEnd > doc.cbRead)
            ulEnd = doc.cbRead;
        if (ulStart > ulEnd)
            ulStart = ulEnd;
    }
    const BYTE* pbBuffer = doc.pbBuffer;
    if (!fHave) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    // The copy runs without the lock: the pin keeps the buffer until it
    // is done, also when the window's thread opens another file meanwhile.
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);

    // The text ends at the line's terminator. Inside the index a line's
    // terminator is all that lies between its text and the next line's
    // start, and the last line can only end in one; only a full index
    // leaves further lines in its last one, which is searched.
    const BYTE* pbLine = pbBuffer + ulStart;
    const BYTE* pbEol;
    if (fLast && fIndexFull)
        pbEol = FindLineEnd(pbLine, pbBuffer + ulEnd);
    else
        pbEol =
            FindLineEnd(pbBuffer + std::max(ulStart, ulEnd >= 2 ? ulEnd - 2 : 0), pbBuffer + ulEnd);
    const ULONG cbText = static_cast<ULONG>(pbEol - pbLine);

    ULONG cbPrefix = 0;
    ULONG cb = 0;
    if (fLineNum) {
        // "%u: " of the line number, built by hand: snprintf would cost
        // more than the rest of the row.
        char achPrefix[16];
        char* pch = achPrefix + sizeof achPrefix;
        *--pch = ' ';
        *--pch = ':';
        for (unsigned long long ull = static_cast<unsigned long long>(ulRow) + 1;; ull /= 10) {
            *--pch = static_cast<char>('0' + ull % 10);
            if (ull < 10)
                break;
        }
        cbPrefix = static_cast<ULONG>(achPrefix + sizeof achPrefix - pch);
        // A capacity shorter than the prefix gets as much of it as fits.
        cb = std::min<ULONG>(cbPrefix, cbCapacity);
        std::memcpy(pchRow, pch, cb);
    }
    const ULONG cbCopy = std::min<ULONG>(cbText, cbCapacity - cb);
    if (cbCopy)
        std::memcpy(pchRow + cb, pbLine, cbCopy);
    UnpinDocument();
    const unsigned long long cbWhole = static_cast<unsigned long long>(cbPrefix) + cbText;
    *pcbLength = static_cast<ULONG>(std::min<unsigned long long>(cbWhole, 0xFFFFFFFFull));
    return 0;
}

USHORT FetchHexRow(ULONG ulRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength) {
    if (cbCapacity < HEX_ROW_WIDTH) {
        *pcbLength = HEX_ROW_WIDTH;
        return DOC_FAILED;
    }
    // Rows past the last byte of a 4 GiB file do not exist.
    if (ulRow > 0xFFFFFFFFul / 16)
        return DOC_FAILED;
    const ULONG ulOffset = ulRow * 16;
    if (!LockWhenRead([ulOffset] { return ulOffset >= doc.cbRead; }))
        return DOC_FAILED;
    // cbRead, not the size at open: bytes a shrunken file never delivered
    // are not shown.
    const ULONG cbRead = doc.cbRead;
    const BYTE* pbBuffer = doc.pbBuffer;
    if (ulOffset >= cbRead) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);

    const ULONG cb = std::min<ULONG>(16, cbRead - ulOffset);
    const BYTE* pb = pbBuffer + ulOffset;
    char* pch = pchRow;
    std::memset(pch, ' ', HEX_ROW_WIDTH);
    PutHex16(pch + 1, ulOffset >> 16);
    pch[5] = ':';
    PutHex16(pch + 6, ulOffset & 0xFFFF);
    for (ULONG i = 0; i < cb; ++i) {
        const auto& d = kHex.digits[pb[i]];
        pch[12 + 3 * i] = d[0];
        pch[13 + 3 * i] = d[1];
        pch[62 + i] = kHex.glyph[pb[i]];
    }
    if (cb >= 8)
        pch[35] = '-';
    UnpinDocument();
    pch[61] = '*';
    pch[78] = '*';
    *pcbLength = HEX_ROW_WIDTH;
    return 0;
}

}  // namespace

USHORT FetchRow(ULONG ulRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength) {
    if (!pcbLength || (!pchRow && cbCapacity))
        return DOC_FAILED;
    switch (doc.lViewMode.load(std::memory_order_relaxed)) {
    case VIEW_HEX:
        return FetchHexRow(ulRow, pchRow, cbCapacity, pcbLength);
    case VIEW_LINENUM:
        return FetchTextRow(ulRow, pchRow, cbCapacity, pcbLength, true);
    default:
        return FetchTextRow(ulRow, pchRow, cbCapacity, pcbLength, false);
    }
}

void WaitForWholeRow(ULONG ulRow) {
    bool fLocked;
    if (doc.lViewMode.load(std::memory_order_relaxed) == VIEW_HEX) {
        // Pages are whole hex rows; only the end of the file cuts one.
        const unsigned long long ullEnd = (static_cast<unsigned long long>(ulRow) + 1) * 16;
        fLocked = LockWhenRead(
            [ullEnd] { return std::min<unsigned long long>(ullEnd, doc.ulFileSize) > doc.cbRead; });
    } else {
        fLocked = LockWhenRead([ulRow] { return !doc.fIndexFull && ulRow + 1 >= doc.cLines; });
    }
    if (fLocked)
        DosReleaseMutexSem(doc.hmtxDoc);
}

USHORT QueryDocExtent(PULONG pulRows, PULONG pulWidth, PBOOL pfComplete) {
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    const bool fComplete = doc.hFile == HFILE_NONE;
    ULONG cRows;
    unsigned long long cchWidth;
    const ViewMode lMode = doc.lViewMode.load(std::memory_order_relaxed);
    if (lMode == VIEW_HEX) {
        // Once loading has ended, a file that delivered less than its size
        // has only the rows it delivered.
        const ULONG cb = fComplete ? doc.cbRead : doc.ulFileSize;
        cRows = cb / 16 + (cb % 16 ? 1 : 0);
        cchWidth = HEX_ROW_WIDTH;
    } else {
        cRows = doc.cLines;
        cchWidth = doc.cchWidest;
        if (lMode == VIEW_LINENUM && doc.cLines > 0)
            cchWidth += CchDecimal(doc.cLines) + 2;
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    if (pulRows)
        *pulRows = cRows;
    if (pulWidth)
        *pulWidth = static_cast<ULONG>(std::min<unsigned long long>(cchWidth, 0xFFFFFFFFull));
    if (pfComplete)
        *pfComplete = fComplete ? TRUE : FALSE;
    return 0;
}

USHORT QueryRowsRead(PULONG pulRows) {
    if (!pulRows || !DocSemaphoresReady() ||
        DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    ULONG cRows;
    if (doc.lViewMode.load(std::memory_order_relaxed) == VIEW_HEX)
        cRows = doc.cbRead / 16 + (doc.cbRead % 16 ? 1 : 0);
    else
        cRows = doc.cLines;
    DosReleaseMutexSem(doc.hmtxDoc);
    *pulRows = cRows;
    return 0;
}

void SetViewMode(ViewMode lMode) {
    doc.lViewMode.store(lMode);
}

void ConvertTopRow(PULONG pulRow, BOOL fToHex) {
    if (!pulRow || !DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const ULONG cLines = doc.ppulLineStart ? doc.cLines : 0;
    ULONG ulRow = 0;
    if (fToHex) {
        if (*pulRow < cLines)
            ulRow = LineStart(*pulRow) / 16;
    } else if (*pulRow <= 0xFFFFFFFFul / 16) {
        // The first line starting at or after the row's offset: a binary
        // search over the chunks, which are in order.
        const ULONG ulTarget = *pulRow * 16;
        ULONG ulLow = 0;
        ULONG ulHigh = cLines;
        while (ulLow < ulHigh) {
            const ULONG ulMid = ulLow + (ulHigh - ulLow) / 2;
            if (LineStart(ulMid) < ulTarget)
                ulLow = ulMid + 1;
            else
                ulHigh = ulMid;
        }
        if (ulLow < cLines)
            ulRow = ulLow;
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    *pulRow = ulRow;
}

void QueryFileSpan(ViewMode lMode, PCCH pchRow, ULONG cbLength, PULONG pichStart, PULONG pcchFile) {
    ULONG ichStart = 0;
    ULONG cchFile = cbLength;
    if (!pchRow) {
        ichStart = cbLength;
        cchFile = 0;
    } else if (lMode == VIEW_LINENUM) {
        // The prefix is digits, a colon and a blank.
        ULONG ich = 0;
        while (ich < cbLength && pchRow[ich] >= '0' && pchRow[ich] <= '9')
            ++ich;
        if (ich + 2 <= cbLength && ich > 0 && pchRow[ich] == ':' && pchRow[ich + 1] == ' ') {
            ichStart = ich + 2;
            cchFile = cbLength - ichStart;
        } else {
            ichStart = cbLength;
            cchFile = 0;
        }
    } else if (lMode == VIEW_HEX) {
        // The character column holds as many characters as the row has
        // bytes, and a byte's pair is never blank.
        ichStart = std::min<ULONG>(62, cbLength);
        cchFile = 0;
        while (cchFile < 16 && 13 + 3 * cchFile < cbLength && 62 + cchFile < cbLength &&
               pchRow[12 + 3 * cchFile] != ' ')
            ++cchFile;
    }
    if (pichStart)
        *pichStart = ichStart;
    if (pcchFile)
        *pcchFile = cchFile;
}

ULONG ExpandTabs(PCH pchRow, PULONG pcbLength, ULONG cbCapacity, USHORT usTabWidth) {
    if (!pchRow || !pcbLength)
        return 0;
    const ULONG cb = *pcbLength;
    if (cb == 0 || usTabWidth == 0)
        return cb;
    if (usTabWidth == 1) {
        std::replace(pchRow, pchRow + cb, '\t', ' ');
        return cb;
    }
    // One pass counts the tabs that fit and the length with all of them,
    // a second moves the text back to front, so that the row is expanded
    // in time linear in its length whatever its number of tabs.
    const ULONG cchGrow = usTabWidth - 1u;
    unsigned long long cbAll = cb;
    ULONG cbFit = cb;
    ULONG ichStop = cb;  // the first tab that stays, or cb
    for (const char* pch = static_cast<const char*>(std::memchr(pchRow, '\t', cb)); pch;
         pch = static_cast<const char*>(std::memchr(pch + 1, '\t', cb - (pch + 1 - pchRow)))) {
        cbAll += cchGrow;
        if (ichStop == cb) {
            if (cbFit <= cbCapacity && cbCapacity - cbFit >= cchGrow)
                cbFit += cchGrow;
            else
                ichStop = static_cast<ULONG>(pch - pchRow);
        }
    }
    if (cbFit != cb) {
        // Text from the first tab that stays moves as it is.
        const ULONG cbTail = cb - ichStop;
        std::memmove(pchRow + cbFit - cbTail, pchRow + ichStop, cbTail);
        ULONG ichTo = cbFit - cbTail;
        ULONG ichEnd = ichStop;
        while (ichEnd > 0) {
            const char* pchTab = static_cast<const char*>(::memrchr(pchRow, '\t', ichEnd));
            const ULONG ichSeg = pchTab ? static_cast<ULONG>(pchTab - pchRow) + 1 : 0;
            const ULONG cbSeg = ichEnd - ichSeg;
            ichTo -= cbSeg;
            std::memmove(pchRow + ichTo, pchRow + ichSeg, cbSeg);
            if (!pchTab)
                break;
            ichTo -= usTabWidth;
            std::memset(pchRow + ichTo, ' ', usTabWidth);
            ichEnd = ichSeg - 1;
        }
        *pcbLength = cbFit;
    }
    return static_cast<ULONG>(std::min<unsigned long long>(cbAll, 0xFFFFFFFFull));
}
