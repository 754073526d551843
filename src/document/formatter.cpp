// The line formatter: a row of the document in each view mode.
#include "document/document.h"
#include "document/doc_internal.h"
#include "document/hex_row.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>
#include <string.h>

namespace {

ULONG CchDecimal(ULONGLONG ull) {
    ULONG cch = 1;
    while (ull >= 10) {
        ull /= 10;
        ++cch;
    }
    return cch;
}

// The last line of a full index may hold every later line: its end is
// searched for so far at most.
constexpr ULONG CB_FULL_LAST_SCAN = 64UL << 20;

// The end of the text of the row [ibStart, ibEnd), which is the last row of
// a full index: the first CR or LF, looked for block by block.
ULONGLONG FindTextEnd(ULONGLONG ibStart, ULONGLONG ibEnd) {
    const ULONGLONG ibLimit = std::min<ULONGLONG>(ibEnd, ibStart + CB_FULL_LAST_SCAN);
    ULONGLONG ib = ibStart;
    while (ib < ibLimit) {
        ULONG cbHave = 0;
        ULONG iSlot = 0;
        const BYTE* pb = PinBlockAt(ib, &cbHave, &iSlot);
        if (!pb)
            return ib;
        const ULONG cb = static_cast<ULONG>(std::min<ULONGLONG>(cbHave, ibLimit - ib));
        const BYTE* pbEol = FindLineEnd(pb, pb + cb);
        UnpinBlock(iSlot);
        ib += static_cast<ULONGLONG>(pbEol - pb);
        if (pbEol != pb + cb || cb == 0)
            return ib;
    }
    return ibLimit;
}

// The text of a record row of cbRow bytes at ibStart (its framing
// excluded): a fixed record is all text, an EBCDIC line ends before its NL
// or LF, a variable record is as long as its RDW, just before it, says.
ULONGLONG RecordTextBytes(const RecordFormat& rf, ULONGLONG ibStart, ULONGLONG cbRow) {
    switch (rf.ulFormat) {
    case RECFM_EBCDIC: {
        BYTE b = 0;
        if (cbRow > 0 && ReadDocBytes(ibStart + cbRow - 1, &b, 1) == 1 &&
            (b == EBCDIC_NL || b == EBCDIC_LF))
            return cbRow - 1;
        return cbRow;
    }
    case RECFM_VAR:
    case RECFM_VARBLK: {
        BYTE abRdw[RDW_BYTES];
        if (ibStart < RDW_BYTES || ReadDocBytes(ibStart - RDW_BYTES, abRdw, RDW_BYTES) != RDW_BYTES)
            return 0;
        return std::min<ULONGLONG>(RecordTextLength(abRdw, rf.flVariant), cbRow);
    }
    default:
        return cbRow;
    }
}

USHORT FetchTextRow(ULONGLONG ullRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength,
                    bool fLineNum) {
    TextRowSpan span;
    if (!PinTextRow(ullRow, &span))
        return DOC_FAILED;
    const ULONGLONG ibStart = span.ibStart, ibEnd = span.ibEnd;

    ULONG cbPrefix = 0;
    ULONG cb = 0;
    if (fLineNum) {
        char achPrefix[LINE_PREFIX_MAX];
        cbPrefix = LineNumberPrefix(ullRow, achPrefix);
        // A capacity shorter than the prefix gets as much of it as fits.
        cb = std::min<ULONG>(cbPrefix, cbCapacity);
        std::memcpy(pchRow, achPrefix, cb);
    }
    const ULONG cbRoom = cbCapacity - cb;
    ULONGLONG cbText;
    ULONG cbCopied = 0;
    const ULONGLONG cbRow = ibEnd > ibStart ? ibEnd - ibStart : 0;
    if (IsUtf16(span.ulEncoding) && !span.fRecord) {
        // Its characters as UTF-8.
        cbText = FetchUtf16Text(span, pchRow + cb, cbRoom, &cbCopied);
    } else if (!span.fLastOfFull && !span.fRecord && cbRow <= cbRoom) {
        // The whole row with its terminator fits: one read, and the text
        // ends at the terminator in its last two bytes.
        cbCopied =
            ReadDocBytes(ibStart, reinterpret_cast<PBYTE>(pchRow + cb), static_cast<ULONG>(cbRow));
        const BYTE* pbRow = reinterpret_cast<const BYTE*>(pchRow + cb);
        const ULONG ibTail = cbCopied >= 2 ? cbCopied - 2 : 0;
        cbText = static_cast<ULONG>(FindLineEnd(pbRow + ibTail, pbRow + cbCopied) - pbRow);
        cbCopied = static_cast<ULONG>(cbText);
    } else {
        cbText = TextRowEnd(span) - ibStart;
    }
    if (cbCopied == 0 && cbText != 0 && cbRoom != 0) {
        const ULONG cbWant = static_cast<ULONG>(std::min<ULONGLONG>(cbText, cbRoom));
        cbCopied = ReadDocBytes(ibStart, reinterpret_cast<PBYTE>(pchRow + cb), cbWant);
        // Bytes the file no longer holds end the row.
        if (cbCopied < cbWant)
            cbText = cbCopied;
    }
    UnpinDocument();
    // A row the file lost since it was indexed (found by this very read):
    // no such row any more.
    if (CacheCutAt() <= ibStart && ibStart < ibEnd)
        return DOC_FAILED;
    const unsigned long long cbWhole = static_cast<unsigned long long>(cbPrefix) + cbText;
    *pcbLength = static_cast<ULONG>(std::min<unsigned long long>(cbWhole, 0xFFFFFFFFull));
    return 0;
}

USHORT FetchHexRow(ULONGLONG ullRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength) {
    if (cbCapacity < HEX_ROW_WIDTH) {
        *pcbLength = HEX_ROW_WIDTH;
        return DOC_FAILED;
    }
    // Rows past the last possible offset hold no byte.
    if (ullRow > ~0ull / 16)
        return DOC_FAILED;
    const ULONGLONG ullOffset = ullRow * 16;
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    // A hex row is read where it lies, whether the reader has got there or
    // not; bytes a shrunken file no longer has are not shown.
    const ULONGLONG ibDocEnd = HexEnd();
    if (ullOffset >= ibDocEnd) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);

    BYTE ab[16];
    const ULONG cb = ReadDocBytes(
        ullOffset, ab, static_cast<ULONG>(std::min<ULONGLONG>(16, ibDocEnd - ullOffset)));
    UnpinDocument();
    if (cb == 0)
        return DOC_FAILED;
    FormatHexRow(ab, cb, ullOffset, pchRow);
    *pcbLength = HEX_ROW_WIDTH;
    return 0;
}

}  // namespace

bool PinTextRow(ULONGLONG ullRow, TextRowSpan* pspan) {
    if (!LockWhenRead([ullRow] { return ullRow >= doc.cLines; }))
        return false;
    if (ullRow >= doc.cLines) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return false;
    }
    const bool fLast = ullRow + 1 >= doc.cLines;
    // The last indexed line ends where reading has got to, and no row goes
    // past what the file still holds.
    const ULONGLONG ibDocEnd = DocEnd();
    const ULONGLONG ibStart = ullRow == 0 ? doc.ullFirstText : LineStart(ullRow);
    ULONGLONG ibEnd = fLast ? ibDocEnd : LineStart(ullRow + 1);
    ibEnd = std::min(ibEnd, ibDocEnd);
    if (ibStart >= ibDocEnd && ibDocEnd < doc.cbRead) {
        // The file lost this row since it was indexed.
        DosReleaseMutexSem(doc.hmtxDoc);
        return false;
    }
    pspan->ibStart = ibStart;
    pspan->ibEnd = ibEnd;
    pspan->fLastOfFull = fLast && doc.fIndexFull;
    pspan->fRecord = doc.rf.ulFormat != RECFM_LINES && ullRow < doc.ullBreakRow;
    pspan->rf = doc.rf;
    pspan->ulEncoding = doc.ulEncoding;
    // The copy runs without the lock: the pin keeps the cache and the index
    // until it is done, also when the window's thread opens another file.
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);
    return true;
}

ULONGLONG TextRowEnd(const TextRowSpan& span) {
    const ULONGLONG ibStart = span.ibStart, ibEnd = span.ibEnd;
    if (span.fRecord)
        return ibStart + RecordTextBytes(span.rf, ibStart, ibEnd > ibStart ? ibEnd - ibStart : 0);
    if (IsUtf16(span.ulEncoding))
        return Utf16TextEnd(ibStart, ibEnd, span.ulEncoding == DOCENC_UTF16BE);
    if (span.fLastOfFull)
        return FindTextEnd(ibStart, ibEnd);
    // Inside the index a line's terminator is all that lies between its
    // text and the next line's start.
    const ULONGLONG cbRow = ibEnd > ibStart ? ibEnd - ibStart : 0;
    BYTE abTail[2] = {};
    const ULONG cbTail = static_cast<ULONG>(std::min<ULONGLONG>(2, cbRow));
    const ULONG cbGot = ReadDocBytes(ibEnd - cbTail, abTail, cbTail);
    ULONGLONG cbText =
        cbRow - cbTail + static_cast<ULONGLONG>(FindLineEnd(abTail, abTail + cbGot) - abTail);
    if (cbGot < cbTail)
        cbText = std::min<ULONGLONG>(cbText, CacheCutAt() > ibStart ? CacheCutAt() - ibStart : 0);
    return ibStart + cbText;
}

ULONG LineNumberPrefix(ULONGLONG ullRow, PCH pchPrefix) {
    // "%llu: " of the line number, built by hand: snprintf would cost more
    // than the rest of the row.
    char ach[LINE_PREFIX_MAX];
    char* pch = ach + sizeof ach;
    *--pch = ' ';
    *--pch = ':';
    for (unsigned long long ull = static_cast<unsigned long long>(ullRow) + 1;; ull /= 10) {
        *--pch = static_cast<char>('0' + ull % 10);
        if (ull < 10)
            break;
    }
    const ULONG cb = static_cast<ULONG>(ach + sizeof ach - pch);
    std::memcpy(pchPrefix, pch, cb);
    return cb;
}

USHORT FetchRow(ULONGLONG ullRow, PCH pchRow, ULONG cbCapacity, PULONG pcbLength) {
    if (!pcbLength || (!pchRow && cbCapacity))
        return DOC_FAILED;
    switch (doc.lViewMode.load(std::memory_order_relaxed)) {
    case VIEW_HEX:
        return FetchHexRow(ullRow, pchRow, cbCapacity, pcbLength);
    case VIEW_LINENUM:
        return FetchTextRow(ullRow, pchRow, cbCapacity, pcbLength, true);
    default:
        return FetchTextRow(ullRow, pchRow, cbCapacity, pcbLength, false);
    }
}

void WaitForWholeRow(ULONGLONG ullRow, ULONG ulMaxWait) {
    bool fLocked;
    if (doc.lViewMode.load(std::memory_order_relaxed) == VIEW_HEX) {
        // Blocks are whole hex rows; only the end of the file cuts one.
        const ULONGLONG ullEnd = ullRow >= ~0ull / 16 ? ~0ull : (ullRow + 1) * 16;
        fLocked = LockWhenRead(
            [ullEnd] { return std::min<ULONGLONG>(ullEnd, doc.cbFile) > doc.cbRead; }, ulMaxWait);
    } else {
        fLocked = LockWhenRead([ullRow] { return !doc.fIndexFull && ullRow + 1 >= doc.cLines; },
                               ulMaxWait);
    }
    if (fLocked)
        DosReleaseMutexSem(doc.hmtxDoc);
}

namespace {

ULONGLONG HexRows(ULONGLONG cb) {
    return cb / 16 + (cb % 16 ? 1 : 0);
}

}  // namespace

USHORT QueryDocExtent(ULONGLONG* pullRows, PULONG pulWidth, PBOOL pfComplete) {
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    const bool fComplete = doc.hFile == HFILE_NONE;
    ULONGLONG cRows;
    unsigned long long cchWidth;
    const ViewMode lMode = doc.lViewMode.load(std::memory_order_relaxed);
    if (lMode == VIEW_HEX) {
        // Once loading has ended, a file that delivered less than its size
        // has only the rows it delivered.
        cRows = HexRows(fComplete ? DocEnd() : doc.cbFile);
        cchWidth = HEX_ROW_WIDTH;
    } else {
        cRows = doc.cLines;
        cchWidth = doc.cchWidest;
        // Measured in bytes: a UTF-16 character takes two (the units of a
        // terminator one more than the estimate discounts).
        if (IsUtf16(doc.ulEncoding))
            cchWidth = cchWidth / 2;
        if (lMode == VIEW_LINENUM && doc.cLines > 0)
            cchWidth += CchDecimal(doc.cLines) + 2;
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    if (pullRows)
        *pullRows = cRows;
    if (pulWidth)
        *pulWidth = static_cast<ULONG>(std::min<unsigned long long>(cchWidth, 0xFFFFFFFFull));
    if (pfComplete)
        *pfComplete = fComplete ? TRUE : FALSE;
    return 0;
}

USHORT QueryRowsRead(ULONGLONG* pullRows) {
    if (!pullRows || !DocSemaphoresReady() ||
        DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    ULONGLONG cRows;
    if (doc.lViewMode.load(std::memory_order_relaxed) == VIEW_HEX)
        cRows = HexRows(HexEnd());
    else
        cRows = doc.cLines;
    DosReleaseMutexSem(doc.hmtxDoc);
    *pullRows = cRows;
    return 0;
}

USHORT QueryOpenRowBytes(ULONGLONG* pcbRead) {
    if (!pcbRead || !DocSemaphoresReady() ||
        DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    ULONGLONG cb = 0;
    if (doc.hFile != HFILE_NONE && doc.cLines > 0 && doc.index.ppbChunks)
        cb = doc.cbRead - LineStart(doc.cLines - 1);
    DosReleaseMutexSem(doc.hmtxDoc);
    *pcbRead = cb;
    return 0;
}

void SetViewMode(ViewMode lMode) {
    doc.lViewMode.store(lMode);
}

ViewMode QueryViewMode() {
    return doc.lViewMode.load(std::memory_order_relaxed);
}

void ConvertTopRow(ULONGLONG* pullRow, BOOL fToHex) {
    if (!pullRow || !DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const ULONGLONG cLines = doc.index.ppbChunks ? doc.cLines : 0;
    ULONGLONG ullRow = 0;
    if (fToHex) {
        if (*pullRow < cLines)
            ullRow = LineStart(*pullRow) / 16;
    } else if (cLines > 0) {
        // The first line starting at or after the row's offset.
        const ULONGLONG ullTarget = *pullRow > ~0ull / 16 ? ~0ull : *pullRow * 16;
        const ULONGLONG ull = LineOfOffset(&doc.index, ullTarget, 0, cLines);
        if (LineStart(ull) == ullTarget)
            ullRow = ull;
        else if (ull + 1 < cLines)
            ullRow = ull + 1;
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    *pullRow = ullRow;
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

namespace {

// ExpandTabs to the next stop: a tab's blanks depend on the columns before
// it, so the row is expanded front to back into a buffer kept for the
// thread and copied back.
ULONG ExpandTabsToStops(PCH pchRow, PULONG pcbLength, ULONG cbCapacity, const TabRule& rule) {
    const ULONG cb = *pcbLength;
    if (!std::memchr(pchRow, '\t', cb))
        return cb;
    thread_local std::vector<char> vchOut;
    TabColumns cols;
    unsigned long long cbAll = 0;
    ULONG cbOut = 0;
    ULONG ibStop = cb;  // the first tab that stays: from it the row stays as it is
    try {
        vchOut.resize(std::max<ULONG>(cb, std::min(cbCapacity, cb + 64 * rule.usWidth)));
    } catch (const std::bad_alloc&) {
        ibStop = 0;  // no room to expand into: every tab stays
    }
    for (ULONG ib = 0; ib < cb; ++ib) {
        const ULONG cchBlanks = TakeTabByte(rule, &cols, static_cast<BYTE>(pchRow[ib]));
        cbAll += cchBlanks != 0 ? cchBlanks : 1;
        if (ibStop != cb)
            continue;
        if (cchBlanks == 0) {
            vchOut[cbOut++] = pchRow[ib];
            continue;
        }
        // The blanks and the rest of the row unexpanded must fit.
        const unsigned long long cbNeed =
            cbOut + static_cast<unsigned long long>(cchBlanks) + (cb - ib - 1);
        if (cbNeed > cbCapacity) {
            ibStop = ib;
            continue;
        }
        if (vchOut.size() < cbNeed) {
            try {
                vchOut.resize(std::min<unsigned long long>(cbCapacity, 2 * cbNeed));
            } catch (const std::bad_alloc&) {
                ibStop = ib;
                continue;
            }
        }
        std::memset(vchOut.data() + cbOut, ' ', cchBlanks);
        cbOut += cchBlanks;
    }
    // The rest from the tab that stays moves right by what the tabs before
    // it grew (every byte gives at least one character: cbOut >= ibStop).
    std::memmove(pchRow + cbOut, pchRow + ibStop, cb - ibStop);
    if (cbOut != 0)
        std::memcpy(pchRow, vchOut.data(), cbOut);
    *pcbLength = cbOut + (cb - ibStop);
    return static_cast<ULONG>(std::min<unsigned long long>(cbAll, 0xFFFFFFFFull));
}

}  // namespace

ULONG ExpandTabs(PCH pchRow, PULONG pcbLength, ULONG cbCapacity, const TabRule& rule) {
    if (!pchRow || !pcbLength)
        return 0;
    const ULONG cb = *pcbLength;
    const USHORT usTabWidth = rule.usWidth;
    if (cb == 0 || usTabWidth == 0)
        return cb;
    if (rule.fStops)
        return ExpandTabsToStops(pchRow, pcbLength, cbCapacity, rule);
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
