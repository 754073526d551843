// The line formatter: a row of the document in each view mode.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Two lower-case hex digits and the character-column glyph of every byte.
struct HexTables {
    std::array<std::array<char, 2>, 256> digits {};
    std::array<char, 256> glyph {};
    constexpr HexTables()
    {
        constexpr char kDigits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            digits[b][0] = kDigits[b >> 4];
            digits[b][1] = kDigits[b & 15];
            glyph[b] = (b < 32 || b == 0x80) ? '.' : static_cast<char>(b);
        }
    }
};
constexpr HexTables kHex;

void PutHex16(char* pch, ULONG ul)
{
    const auto& hi = kHex.digits[(ul >> 8) & 0xFF];
    const auto& lo = kHex.digits[ul & 0xFF];
    pch[0] = hi[0];
    pch[1] = hi[1];
    pch[2] = lo[0];
    pch[3] = lo[1];
}

// Takes the lock (at most LOCK_TIMEOUT) and, while fMissing() holds and the
// file is still loading, lets the reader go on until it has got further.
// Returns with the lock held, or FALSE without it.
template <class Missing>
bool LockWhenRead(Missing fMissing)
{
    if (!DocSemaphoresReady())
        return false;
    if (DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return false;
    while (fMissing() && doc.hFile != HFILE_NONE) {
        // Reset under the lock: a page read after this wakes the wait below.
        DosResetEventSem(doc.hevProgress, nullptr);
        DosReleaseMutexSem(doc.hmtxDoc);
        DosWaitEventSem(doc.hevProgress, ROW_POLL);
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    }
    return true;
}

ULONG CchDecimal(ULONG ul)
{
    ULONG cch = 1;
    while (ul >= 10) {
        ul /= 10;
        ++cch;
    }
    return cch;
}

USHORT FetchTextRow(USHORT usRow, PCH pchRow, USHORT cbCapacity, PUSHORT pcbLength, bool fLineNum)
{
    if (!LockWhenRead([usRow] { return usRow >= doc.cLines; }))
        return DOC_FAILED;
    const bool fHave = usRow < doc.cLines;
    ULONG ulStart = 0;
    ULONG ulEnd = 0;
    if (fHave) {
        ulStart = doc.pulLineStart[usRow];
        // The last indexed line ends where reading has got to, never in
        // the zero-filled pages not read yet.
        ulEnd = usRow + 1u < doc.cLines ? doc.pulLineStart[usRow + 1] : doc.cbRead;
        if (ulEnd > doc.cbRead)
            ulEnd = doc.cbRead;
        if (ulStart > ulEnd)
            ulStart = ulEnd;
    }
    const BYTE* pbBuffer = doc.pbBuffer;
    DosReleaseMutexSem(doc.hmtxDoc);
    if (!fHave)
        return DOC_FAILED;

    ULONG cb = 0;
    if (fLineNum) {
        // "%u: " of the line number, built by hand: snprintf would cost
        // more than the rest of the row.
        char achPrefix[16];
        char* pch = achPrefix + sizeof achPrefix;
        *--pch = ' ';
        *--pch = ':';
        for (ULONG ul = usRow + 1u; ; ul /= 10) {
            *--pch = static_cast<char>('0' + ul % 10);
            if (ul < 10)
                break;
        }
        const ULONG cch = static_cast<ULONG>(achPrefix + sizeof achPrefix - pch);
        // A capacity shorter than the prefix gets as much of it as fits.
        cb = std::min<ULONG>(cch, cbCapacity);
        std::memcpy(pchRow, pch, cb);
    }
    const BYTE* pbLine = pbBuffer + ulStart;
    const ULONG cbRoom = cbCapacity - cb;
    const BYTE* pbStop = pbLine + std::min<ULONG>(ulEnd - ulStart, cbRoom);
    const BYTE* pbEol = FindLineEnd(pbLine, pbStop);
    const ULONG cbText = static_cast<ULONG>(pbEol - pbLine);
    std::memcpy(pchRow + cb, pbLine, cbText);
    *pcbLength = static_cast<USHORT>(cb + cbText);
    return 0;
}

USHORT FetchHexRow(USHORT usRow, PCH pchRow, USHORT cbCapacity, PUSHORT pcbLength)
{
    if (cbCapacity < HEX_ROW_WIDTH)
        return DOC_FAILED;
    const ULONG ulOffset = static_cast<ULONG>(usRow) * 16;
    if (!LockWhenRead([ulOffset] { return ulOffset >= doc.cbRead; }))
        return DOC_FAILED;
    // cbRead, not the size at open: bytes a shrunken file never delivered
    // are not shown.
    const ULONG cbRead = doc.cbRead;
    const BYTE* pbBuffer = doc.pbBuffer;
    DosReleaseMutexSem(doc.hmtxDoc);
    if (ulOffset >= cbRead)
        return DOC_FAILED;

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
    pch[61] = '*';
    pch[78] = '*';
    *pcbLength = HEX_ROW_WIDTH;
    return 0;
}

} // namespace

USHORT FetchRow(USHORT usRow, PCH pchRow, USHORT cbCapacity, PUSHORT pcbLength)
{
    if (!pcbLength || (!pchRow && cbCapacity))
        return DOC_FAILED;
    switch (doc.lViewMode.load(std::memory_order_relaxed)) {
    case VIEW_HEX:
        return FetchHexRow(usRow, pchRow, cbCapacity, pcbLength);
    case VIEW_LINENUM:
        return FetchTextRow(usRow, pchRow, cbCapacity, pcbLength, true);
    default:
        return FetchTextRow(usRow, pchRow, cbCapacity, pcbLength, false);
    }
}

USHORT QueryDocExtent(PUSHORT pusRows, PUSHORT pusWidth, PBOOL pfComplete)
{
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    const bool fComplete = doc.hFile == HFILE_NONE;
    ULONG cRows;
    ULONG cchWidth;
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
    // 16-bit counts: too many is reported as the most there can be.
    if (pusRows)
        *pusRows = static_cast<USHORT>(std::min<ULONG>(cRows, 0xFFFF));
    if (pusWidth)
        *pusWidth = static_cast<USHORT>(std::min<ULONG>(cchWidth, 0xFFFF));
    if (pfComplete)
        *pfComplete = fComplete ? TRUE : FALSE;
    return 0;
}

void SetViewMode(ViewMode lMode)
{
    doc.lViewMode.store(lMode);
}

void ConvertTopRow(PUSHORT pusRow, BOOL fToHex)
{
    if (!pusRow || !DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const ULONG* pul = doc.pulLineStart;
    const ULONG cLines = pul ? doc.cLines : 0;
    USHORT usRow = 0;
    if (fToHex) {
        // A line past the first MiB maps to the hex view's last row, not to
        // a row wrapped round to the top.
        if (*pusRow < cLines)
            usRow = static_cast<USHORT>(std::min<ULONG>(pul[*pusRow] / 16, 0xFFFF));
    } else {
        const ULONG ulTarget = static_cast<ULONG>(*pusRow) * 16;
        const ULONG* pulAt = std::lower_bound(pul, pul + cLines, ulTarget);
        if (pulAt != pul + cLines)
            usRow = static_cast<USHORT>(pulAt - pul);
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    *pusRow = usRow;
}

void ExpandTabs(PCH pchRow, PUSHORT pcbLength, USHORT usTabWidth)
{
    if (!pchRow || !pcbLength || *pcbLength == 0 || usTabWidth == 0)
        return;
    ULONG cb = *pcbLength;
    if (usTabWidth == 1) {
        std::replace(pchRow, pchRow + cb, '\t', ' ');
        return;
    }
    for (ULONG i = 0; i < cb; ++i) {
        if (pchRow[i] != '\t')
            continue;
        if (cb + usTabWidth >= ROW_BUFFER)
            break;
        std::memmove(pchRow + i + usTabWidth, pchRow + i + 1, cb - i - 1);
        std::memset(pchRow + i, ' ', usTabWidth);
        cb += usTabWidth - 1u;
        i += usTabWidth - 1u;
    }
    *pcbLength = static_cast<USHORT>(cb);
}
