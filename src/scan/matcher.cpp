// Matching a formatted row as the characters the view shows: the text the
// formatter generates is ASCII, the file's own bytes go through the code
// page. Where the target is ASCII and the page keeps ASCII, the raw bytes
// give the same answer and are matched directly.
#include "scan/scan_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/utf8cut.h"

namespace {

// Characters of a UTF-8 text (valid, as typed in the entry field).
void Utf8ToChars(const std::string& str, std::vector<ULONG>& vul) {
    vul.clear();
    const auto* pb = reinterpret_cast<const UCHAR*>(str.data());
    const size_t cb = str.size();
    // Each turn takes one character: the lead byte gives its length and top bits, and each
    // continuation byte adds six more. The bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    for (size_t i = 0; i < cb;) {
        const UCHAR b = pb[i];
        ULONG ch;
        size_t n;
        if (b < 0x80) {
            ch = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            ch = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            ch = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            ch = b & 0x07;
            n = 4;
        } else {
            ch = b;
            n = 1;
        }
        // A sequence that would run past the end is taken as one byte, so the loop below reads
        // nothing beyond the string.
        if (i + n > cb)
            n = 1;
        for (size_t k = 1; k < n; ++k)
            ch = (ch << 6) | (pb[i + k] & 0x3F);
        vul.push_back(ch);
        i += n;
    }
}

constexpr char LowerAscii(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

}  // namespace

// Works out once what the row tests need from the target. A null pszText becomes an empty text,
// for which a literal search matches no row.
void PrepareTarget(SearchTarget& tgt, PCSZ pszText, BOOL fRegExp, BOOL fCaseSensitive,
                   std::shared_ptr<REGEXP> spCompiled) {
    tgt.strText = pszText ? pszText : "";
    tgt.fRegExp = fRegExp;
    tgt.fCaseSensitive = fCaseSensitive;
    tgt.spCompiled = fRegExp ? std::move(spCompiled) : nullptr;
    tgt.fAscii =
        !HasHighByteSpan(reinterpret_cast<const BYTE*>(tgt.strText.data()), tgt.strText.size());
    // Only A to Z change, so this form keeps the length of strText and leaves bytes from 0x80 up
    // as they are.
    tgt.strLowerAscii = tgt.strText;
    for (char& ch : tgt.strLowerAscii)
        ch = LowerAscii(ch);
    // Looked up in the lowered text, so that K and S count as well.
    tgt.fFoldHazard = tgt.strLowerAscii.find_first_of("ks") != std::string::npos;
    // Folded with the same function DecodeFolded applies to rows, so that FindNoCase can compare
    // plain numbers.
    Utf8ToChars(tgt.strText, tgt.vulFolded);
    for (ULONG& ul : tgt.vulFolded)
        ul = GpiFoldCase(ul);
}

// Jumps from one occurrence of the first byte to the next and compares the rest there. An empty
// strT finds nothing.
const char* FindBytes(const char* pch, size_t cb, const std::string& strT) {
    const size_t cbT = strT.size();
    if (cbT == 0 || cb < cbT)
        return nullptr;
    const char ch0 = strT[0];
    const char* p = pch;
    // The last place a match can start: with cb 10 and cbT 3 it is pch + 7. The length test above
    // keeps the subtraction from wrapping.
    const char* pLast = pch + (cb - cbT);
    while (p <= pLast) {
        p = static_cast<const char*>(std::memchr(p, ch0, static_cast<size_t>(pLast - p) + 1));
        if (!p)
            return nullptr;
        if (std::memcmp(p + 1, strT.data() + 1, cbT - 1) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

// Both sides must be folded already. The result counts characters, not bytes, and is -1 when there
// is no match.
LONG FindNoCase(const ULONG* pulRow, ULONG cchRow, const ULONG* pulTarget, ULONG cchTarget) {
    if (cchRow == 0 || cchTarget == 0 || cchRow < cchTarget)
        return -1;
    const ULONG ul0 = pulTarget[0];
    for (ULONG p = 0; p + cchTarget <= cchRow; ++p) {
        if (pulRow[p] != ul0)
            continue;
        if (std::equal(pulTarget + 1, pulTarget + cchTarget, pulRow + p + 1))
            return static_cast<LONG>(p);
    }
    return -1;
}

// pchLower must be in small letters already, since only the row's side is folded while comparing.
// Returns a byte offset, or -1.
LONG FindNoCaseAscii(const char* pchRow, ULONG cbRow, const char* pchLower, ULONG cbTarget) {
    if (cbRow == 0 || cbTarget == 0 || cbRow < cbTarget)
        return -1;
    const char ch0 = pchLower[0];
    const char ch0Upper = (ch0 >= 'a' && ch0 <= 'z') ? static_cast<char>(ch0 - 32) : ch0;
    const char* pchEnd = pchRow + (cbRow - cbTarget) + 1;  // last start + 1
    for (const char* p = pchRow; p < pchEnd; ++p) {
        // The first character by memchr of its likelier form.
        if (*p != ch0 && *p != ch0Upper) {
            const char* pLo = static_cast<const char*>(std::memchr(p, ch0, pchEnd - p));
            // The capital is looked for only before the small letter's hit, so the earlier of the
            // two wins. For k in xxKxk, pLo is at 4, the search for K covers offsets 0 to 3 and
            // finds 2, and p moves there.
            const char* pUp =
                ch0Upper == ch0
                    ? nullptr
                    : static_cast<const char*>(std::memchr(p, ch0Upper, (pLo ? pLo : pchEnd) - p));
            p = pUp ? pUp : pLo;
            if (!p)
                return -1;
        }
        ULONG k = 1;
        while (k < cbTarget && LowerAscii(p[k]) == pchLower[k])
            ++k;
        if (k == cbTarget)
            return static_cast<LONG>(p - pchRow);
    }
    return -1;
}

RowMatcher::RowMatcher(const SearchTarget& tgt, ULONG ulCodePage, ViewMode lMode)
    : m_tgt(tgt),
      m_ulCodePage(ulCodePage),
      m_lMode(lMode),
      m_fFast(tgt.fAscii && GpiCpKeepsAscii(ulCodePage)) {}

// Splits a row into generated text and the file's own bytes. With a fixed span the file's bytes
// run from there to the row's end; a span of 10 in a row of 6 is cut to 6 and leaves none.
void RowMatcher::FileSpan(const char* pchRow, ULONG cbRow, PULONG pichFile, PULONG pcchFile) {
    // A window inside a long row has no prefix of its own to be told by.
    if (m_lFixedSpan >= 0) {
        *pichFile = std::min<ULONG>(static_cast<ULONG>(m_lFixedSpan), cbRow);
        *pcchFile = cbRow - *pichFile;
        return;
    }
    SearchFileSpan(m_lMode, pchRow, cbRow, pichFile, pcchFile);
}

// Writes the decoded row into m_strUtf8 after its first cbKeep bytes, which stay as they are.
// m_cbUtf8 then counts the kept bytes too.
void RowMatcher::DecodeUtf8(const char* pchRow, ULONG cbRow, ULONG cbKeep) {
    ULONG ichFile = 0, cchFile = 0;
    FileSpan(pchRow, cbRow, &ichFile, &cchFile);
    // Room for three bytes of output per byte of the row. The buffer only grows, so its size says
    // nothing about the text's length; pOut is taken afterwards because resizing may move the
    // storage.
    if (m_strUtf8.size() < cbKeep + 3ul * cbRow + 1)
        m_strUtf8.resize(cbKeep + 3ul * cbRow + 1);
    char* pOut = m_strUtf8.data() + cbKeep;
    std::memcpy(pOut, pchRow, ichFile);  // generated text: ASCII
    ULONG cb = ichFile;
    cb += GpiDecodeCpToUtf8(m_ulCodePage, reinterpret_cast<const UCHAR*>(pchRow + ichFile), cchFile,
                            m_lMode == VIEW_HEX ? CPD_SINGLEBYTE : 0, pOut + cb);
    const ULONG ibAfter = ichFile + cchFile;
    std::memcpy(pOut + cb, pchRow + ibAfter, cbRow - ibAfter);
    m_cbUtf8 = cbKeep + cb + (cbRow - ibAfter);
}

// Leaves one folded number per character in m_vulChars, so an index found there is already the
// column.
void RowMatcher::DecodeFolded(const char* pchRow, ULONG cbRow) {
    ULONG ichFile = 0, cchFile = 0;
    FileSpan(pchRow, cbRow, &ichFile, &cchFile);
    if (m_vulChars.size() < cbRow + 1)
        m_vulChars.resize(cbRow + 1);
    ULONG* pul = m_vulChars.data();
    ULONG cch = 0;
    for (ULONG i = 0; i < ichFile; ++i)
        pul[cch++] = static_cast<UCHAR>(pchRow[i]);
    cch += GpiDecodeCpToUtf32(m_ulCodePage, reinterpret_cast<const UCHAR*>(pchRow + ichFile),
                              cchFile, m_lMode == VIEW_HEX ? CPD_SINGLEBYTE : 0, pul + cch);
    for (ULONG i = ichFile + cchFile; i < cbRow; ++i)
        pul[cch++] = static_cast<UCHAR>(pchRow[i]);
    for (ULONG i = 0; i < cch; ++i)
        pul[i] = GpiFoldCase(pul[i]);
    m_cchChars = cch;
}

// Counts the bytes that start a character among the first ib: for C3 A9 3D and ib 3 the answer is
// 2.
ULONG RowMatcher::ColumnOfUtf8(const char* pch, ULONG ib) {
    ULONG cch = 0;
    for (ULONG i = 0; i < ib; ++i)
        if (!kv::Utf8IsContinuation(static_cast<UCHAR>(pch[i])))
            ++cch;
    return cch;
}

// Only the bytes before the match matter here, since what follows cannot shift its column.
ULONG RowMatcher::ColumnOfByte(const char* pchRow, ULONG cbRow, ULONG ibMatch) {
    // One byte is one character except in the file's bytes under UTF-8.
    if (m_ulCodePage != CP_UTF8 || m_lMode == VIEW_HEX ||
        !HasHighByteSpan(reinterpret_cast<const BYTE*>(pchRow), ibMatch))
        return ibMatch;
    // This overwrites m_strUtf8, so ibMatch must be an offset into the raw row, as it is on Test's
    // fast paths.
    DecodeUtf8(pchRow, ibMatch);
    (void)cbRow;
    return ColumnOfUtf8(m_strUtf8.data(), m_cbUtf8);
}

// Takes the cheapest path that gives the right answer; fGeneral forces the decoding ones.
// *pulColumn is written only on a match.
BOOL RowMatcher::Test(const char* pchRow, ULONG cbRow, PULONG pulColumn, bool fGeneral) {
    const bool fFast = m_fFast && !fGeneral;
    if (m_tgt.fRegExp) {
        REGEXP* pre = m_tgt.spCompiled.get();
        if (!pre)
            return FALSE;  // the pattern did not compile: no row matches
        const char* pch = pchRow;
        ULONG cb = cbRow;
        // A row of ASCII bytes in a page that keeps ASCII is already UTF-8, so the pattern can run
        // on it undecoded.
        if (!GpiCpKeepsAscii(m_ulCodePage) || fGeneral ||
            HasHighByteSpan(reinterpret_cast<const BYTE*>(pchRow), cbRow)) {
            DecodeUtf8(pchRow, cbRow);
            pch = m_strUtf8.data();
            cb = m_cbUtf8;
        }
        USHORT us1, us2;
        if (!RegExecute(pre, pch, cb, &us1, &us2)) {
            // A search stopped by the limit also returns FALSE; fLimitHit is what tells it from a
            // true miss, and it is not reset here.
            if (RegLimitReached())
                fLimitHit = true;
            return FALSE;
        }
        *pulColumn = ColumnOfUtf8(pch, static_cast<ULONG>(pre->pchMatch - pch));
        return TRUE;
    }
    const std::string& strT = m_tgt.strText;
    if (strT.empty())
        return FALSE;
    if (m_tgt.fCaseSensitive) {
        const char* pch = pchRow;
        ULONG cb = cbRow;
        if (!fFast) {
            DecodeUtf8(pchRow, cbRow);
            pch = m_strUtf8.data();
            cb = m_cbUtf8;
        }
        const char* pHit = FindBytes(pch, cb, strT);
        if (!pHit)
            return FALSE;
        // On the fast path this offset is into the raw row, otherwise into the decoded text, so
        // each needs its own way to a column.
        const ULONG ib = static_cast<ULONG>(pHit - pch);
        *pulColumn = fFast ? ColumnOfByte(pchRow, cbRow, ib) : ColumnOfUtf8(pch, ib);
        return TRUE;
    }
    // Case ignored. Under UTF-8 the Kelvin sign and the long s fold to k and
    // s: a row that may hold one takes the general path.
    bool fAsciiOk = fFast;
    // Only the lead bytes of the two signs (E2 84 AA and C5 BF) are looked for. Another character
    // starting with E2, such as the euro sign E2 82 AC, also takes the slower path, with the same
    // answer.
    if (fAsciiOk && m_tgt.fFoldHazard && m_ulCodePage == CP_UTF8 && m_lMode != VIEW_HEX &&
        (std::memchr(pchRow, 0xE2, cbRow) || std::memchr(pchRow, 0xC5, cbRow)))
        fAsciiOk = false;
    if (fAsciiOk) {
        const LONG l = FindNoCaseAscii(pchRow, cbRow, m_tgt.strLowerAscii.data(),
                                       static_cast<ULONG>(m_tgt.strLowerAscii.size()));
        if (l < 0)
            return FALSE;
        *pulColumn = ColumnOfByte(pchRow, cbRow, static_cast<ULONG>(l));
        return TRUE;
    }
    DecodeFolded(pchRow, cbRow);
    const LONG l = FindNoCase(m_vulChars.data(), m_cchChars, m_tgt.vulFolded.data(),
                              static_cast<ULONG>(m_tgt.vulFolded.size()));
    if (l < 0)
        return FALSE;
    *pulColumn = static_cast<ULONG>(l);
    return TRUE;
}

// Looks for a match starting at ibFrom or later; for a pattern, the bytes before it serve as
// context. The column is counted from ibFrom, not from the window's start.
BOOL RowMatcher::TestWindow(const char* pch, ULONG cb, ULONG ibFrom, ULONG cbGenerated,
                            bool fRowEnd, PULONG pulColumn) {
    if (ibFrom > cb)
        return FALSE;
    // Puts m_lFixedSpan back to -1 on every return, so that a later Test of a whole row finds its
    // prefix by view mode again.
    struct FixedSpan {
        LONG& l;
        ~FixedSpan() { l = -1; }
    } fixed{m_lFixedSpan};
    // The generated bytes left from ibFrom on: 10 generated and ibFrom 4 leave 6, ibFrom 12 leaves
    // 0.
    const ULONG cbGenAfter = cbGenerated > ibFrom ? cbGenerated - ibFrom : 0;
    if (!m_tgt.fRegExp) {
        // A literal needs no context: the window from ibFrom is tested as
        // a row of its own.
        m_lFixedSpan = static_cast<LONG>(cbGenAfter);
        return Test(pch + ibFrom, cb - ibFrom, pulColumn);
    }
    REGEXP* pre = m_tgt.spCompiled.get();
    if (!pre)
        return FALSE;
    const char* pchText = pch;
    ULONG cbText = cb;
    ULONG ibText = ibFrom;
    if (!GpiCpKeepsAscii(m_ulCodePage) || HasHighByteSpan(reinterpret_cast<const BYTE*>(pch), cb)) {
        // The context and the rest decoded one after the other, so that
        // the match's start is known in both.
        m_lFixedSpan = static_cast<LONG>(std::min(cbGenerated, ibFrom));
        DecodeUtf8(pch, ibFrom);
        // Must be read before the second decode, which changes m_cbUtf8 to the total. If 4 context
        // bytes decode to 6, the rest is written from offset 6 and the search starts there.
        ibText = m_cbUtf8;
        m_lFixedSpan = static_cast<LONG>(cbGenAfter);
        DecodeUtf8(pch + ibFrom, cb - ibFrom, ibText);
        pchText = m_strUtf8.data();
        cbText = m_cbUtf8;
    }
    // Where the window stops short of the row's end, the flag says that the end of this text is
    // not the end of the row.
    if (!RegExecuteFrom(pre, pchText, cbText, ibText, fRowEnd ? 0 : REG_NOT_EOL)) {
        if (RegLimitReached())
            fLimitHit = true;
        return FALSE;
    }
    *pulColumn =
        ColumnOfUtf8(pchText + ibText, static_cast<ULONG>(pre->pchMatch - pchText) - ibText);
    return TRUE;
}
