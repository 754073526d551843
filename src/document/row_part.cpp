// A part of a text row: the characters from a column on, for a painter that
// shows a few hundred columns of a row that may be gigabytes long. Only the
// bytes of the part are read; where a column lies is found from marks kept
// for the rows reached far into.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Bytes of a row between two marks: one block of the cache, so that a mark
// is learnt from one pinned block and a column is found within one.
constexpr ULONG MARK_SPAN = CACHE_BLOCK;
// Rows whose marks are kept, the least recently used out. A row's marks
// reach no further than it was shown, and a view's offset ends within 32
// bits of pels: at most 64K marks, 512 KiB, a row.
constexpr int MARKED_ROWS = 8;
// A row whose unmarked rest is no longer than this is marked to its end,
// so that its width is exact and not an estimate.
constexpr ULONGLONG CB_MARK_TO_END = 4ull << 20;

struct RowMarks {
    bool fUsed = false;
    ULONGLONG ullRow = 0;
    ULONGLONG ibStart = 0;
    TabRule rule;
    ULONG cchPrefix = 0;  // where the text starts, for tabs to the next stop
    ULONGLONG ullUsed = 0;
    // The text column at byte k * MARK_SPAN of the row: every whole span
    // learnt so far, so aullColumn[0] = 0.
    std::vector<ULONGLONG> aullColumn;
    // With tabs to the next stop, how the columns stand at each mark.
    std::vector<TabColumns> aCols;
};

// Walks the cb bytes at ib of the document through the cache, calling
// fn(pb, cbBlock) for each block's bytes until it returns false; the bytes
// that could be read.
template <typename Fn>
ULONGLONG WalkBytes(ULONGLONG ib, ULONGLONG cb, Fn fn) {
    ULONGLONG cbSeen = 0;
    while (cbSeen < cb) {
        ULONG cbHave = 0, iSlot = 0;
        const BYTE* pb = PinBlockAt(ib + cbSeen, &cbHave, &iSlot);
        if (!pb)
            break;
        const ULONG cbUse = static_cast<ULONG>(std::min<ULONGLONG>(cbHave, cb - cbSeen));
        const bool fOn = fn(pb, cbUse);
        UnpinBlock(iSlot);
        if (cbUse == 0)
            break;
        cbSeen += cbUse;
        if (!fOn)
            break;
    }
    return cbSeen;
}

// Columns the cb bytes at ib of the document take with their tabs to the
// next stop, from cols on (cols then stands after them); the bytes that
// could be read in *pcbSeen.
ULONGLONG StopColumns(const TabRule& rule, TabColumns* pcols, ULONGLONG ib, ULONGLONG cb,
                      ULONGLONG* pcbSeen) {
    ULONGLONG cch = 0;
    *pcbSeen = WalkBytes(ib, cb, [&](const BYTE* pb, ULONG cbBlock) {
        for (ULONG i = 0; i < cbBlock; ++i) {
            const ULONG cchBlanks = TakeTabByte(rule, pcols, pb[i]);
            cch += cchBlanks != 0 ? cchBlanks : 1;
        }
        return true;
    });
    return cch;
}

std::mutex mtxMarks;
RowMarks aMarks[MARKED_ROWS];
ULONGLONG ullUseTick = 0;

// Tabs among the cb bytes at ib, counted block by block through the cache;
// *pcbSeen tells how many bytes could be read.
ULONGLONG CountTabs(ULONGLONG ib, ULONGLONG cb, ULONGLONG* pcbSeen) {
    ULONGLONG cTabs = 0;
    *pcbSeen = WalkBytes(ib, cb, [&](const BYTE* pb, ULONG cbBlock) {
        cTabs += static_cast<ULONGLONG>(std::count(pb, pb + cbBlock, static_cast<BYTE>('\t')));
        return true;
    });
    return cTabs;
}

// The marks of the row starting at ibStart for this tab rule, made empty
// when they are not kept yet. The caller holds mtxMarks.
RowMarks& MarksOf(ULONGLONG ullRow, ULONGLONG ibStart, const TabRule& ruleUsed, ULONG cchPrefix) {
    // Tabs of a fixed width take the same columns in any page and after any
    // prefix.
    const TabRule rule = ruleUsed.fStops ? ruleUsed : TabRule(ruleUsed.usWidth);
    if (!rule.fStops)
        cchPrefix = 0;
    RowMarks* pOldest = &aMarks[0];
    for (RowMarks& m : aMarks) {
        if (m.fUsed && m.ullRow == ullRow && m.ibStart == ibStart && m.rule == rule &&
            m.cchPrefix == cchPrefix) {
            m.ullUsed = ++ullUseTick;
            return m;
        }
        if (!m.fUsed || (pOldest->fUsed && m.ullUsed < pOldest->ullUsed))
            pOldest = &m;
    }
    RowMarks& m = *pOldest;
    m.fUsed = true;
    m.ullRow = ullRow;
    m.ibStart = ibStart;
    m.rule = rule;
    m.cchPrefix = cchPrefix;
    m.ullUsed = ++ullUseTick;
    m.aullColumn.assign(1, 0);
    m.aCols.clear();
    if (rule.fStops)
        m.aCols.push_back(TabColumns{cchPrefix, 0, 0});
    return m;
}

// Learns marks of the row's text (cbText bytes) while the last one is at
// or before column ullColumn, or all of them with fToEnd; stops early when
// the file has lost the bytes or memory runs out.
void ExtendMarks(RowMarks& m, ULONGLONG cbText, ULONGLONG ullColumn, bool fToEnd, ULONG cchGrow) {
    while (fToEnd || m.aullColumn.back() <= ullColumn) {
        const ULONGLONG ibSpan = static_cast<ULONGLONG>(m.aullColumn.size() - 1) * MARK_SPAN;
        if (ibSpan > cbText || cbText - ibSpan < MARK_SPAN)
            return;  // the rest is no whole span: it is counted when used
        ULONGLONG cbSeen = 0;
        if (m.rule.fStops) {
            TabColumns cols = m.aCols.back();
            const ULONGLONG cch =
                StopColumns(m.rule, &cols, m.ibStart + ibSpan, MARK_SPAN, &cbSeen);
            if (cbSeen < MARK_SPAN)
                return;
            // Room for both first: the two lists stay of one length.
            try {
                m.aCols.reserve(m.aCols.size() + 1);
                m.aullColumn.push_back(m.aullColumn.back() + cch);
            } catch (const std::bad_alloc&) {
                return;
            }
            m.aCols.push_back(cols);
            continue;
        }
        const ULONGLONG cTabs = CountTabs(m.ibStart + ibSpan, MARK_SPAN, &cbSeen);
        if (cbSeen < MARK_SPAN)
            return;
        try {
            m.aullColumn.push_back(m.aullColumn.back() + MARK_SPAN + cTabs * cchGrow);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

// Where text column ullColumn of the row lies: byte *pib of the text and,
// when that byte is a tab, *pcchInto of its blanks before the column. A
// column at or past the end gives cbText.
// With tabs to the next stop, *pcols is how the columns stand before that
// byte.
void FindColumn(const RowMarks& m, ULONGLONG cbText, ULONGLONG ullColumn, ULONG cchGrow,
                ULONGLONG* pib, ULONG* pcchInto, TabColumns* pcols) {
    *pcchInto = 0;
    const auto it = std::upper_bound(m.aullColumn.begin(), m.aullColumn.end(), ullColumn);
    const ULONGLONG k = static_cast<ULONGLONG>(it - m.aullColumn.begin()) - 1;
    ULONGLONG ib = k * MARK_SPAN;
    ULONGLONG ullAt = m.aullColumn[k];
    if (m.rule.fStops) {
        TabColumns cols = m.aCols[k];
        bool fFound = false;
        WalkBytes(m.ibStart + ib, cbText - ib, [&](const BYTE* pb, ULONG cbBlock) {
            for (ULONG i = 0; i < cbBlock; ++i, ++ib) {
                TabColumns colsAfter = cols;
                const ULONG cchBlanks = TakeTabByte(m.rule, &colsAfter, pb[i]);
                const ULONG cch = cchBlanks != 0 ? cchBlanks : 1;
                if (ullColumn - ullAt < cch) {
                    *pcchInto = static_cast<ULONG>(ullColumn - ullAt);
                    fFound = true;
                    return false;
                }
                ullAt += cch;
                cols = colsAfter;
            }
            return true;
        });
        *pib = fFound ? ib : cbText;
        *pcols = cols;
        return;
    }
    while (ib < cbText) {
        ULONG cbHave = 0, iSlot = 0;
        const BYTE* pb = PinBlockAt(m.ibStart + ib, &cbHave, &iSlot);
        if (!pb || cbHave == 0) {
            if (pb)
                UnpinBlock(iSlot);
            break;
        }
        const ULONG cb = static_cast<ULONG>(std::min<ULONGLONG>(cbHave, cbText - ib));
        const BYTE* p = pb;
        const BYTE* const pbEnd = pb + cb;
        while (p < pbEnd) {
            const BYTE* pTab = static_cast<const BYTE*>(std::memchr(p, '\t', pbEnd - p));
            const BYTE* pStop = pTab ? pTab : pbEnd;
            const ULONGLONG cbPlain = static_cast<ULONGLONG>(pStop - p);
            if (ullColumn - ullAt < cbPlain) {
                *pib = ib + static_cast<ULONGLONG>(p - pb) + (ullColumn - ullAt);
                UnpinBlock(iSlot);
                return;
            }
            ullAt += cbPlain;
            p = pStop;
            if (!pTab)
                break;
            if (ullColumn - ullAt < 1 + cchGrow) {
                *pib = ib + static_cast<ULONGLONG>(pTab - pb);
                *pcchInto = static_cast<ULONG>(ullColumn - ullAt);
                UnpinBlock(iSlot);
                return;
            }
            ullAt += 1 + cchGrow;
            ++p;
        }
        UnpinBlock(iSlot);
        ib += cb;
    }
    *pib = cbText;
}

// The row's width in text columns as far as the marks know it: exact when
// they reach into the last span (its tabs are then counted), else the
// columns marked and one a byte for the rest.
ULONGLONG TextWidth(const RowMarks& m, ULONGLONG cbText, ULONG cchGrow, BOOL* pfExact) {
    const ULONGLONG ibMarked = static_cast<ULONGLONG>(m.aullColumn.size() - 1) * MARK_SPAN;
    const ULONGLONG cbRest = cbText > ibMarked ? cbText - ibMarked : 0;
    if (cbRest >= MARK_SPAN) {
        *pfExact = FALSE;
        return m.aullColumn.back() + cbRest;
    }
    ULONGLONG cbSeen = 0;
    if (m.rule.fStops) {
        TabColumns cols = m.aCols.back();
        const ULONGLONG cch = StopColumns(m.rule, &cols, m.ibStart + ibMarked, cbRest, &cbSeen);
        *pfExact = TRUE;
        return m.aullColumn.back() + cch;
    }
    const ULONGLONG cTabs = CountTabs(m.ibStart + ibMarked, cbRest, &cbSeen);
    *pfExact = TRUE;
    return m.aullColumn.back() + cbSeen + cTabs * cchGrow;
}

// Expands the cb bytes at pb into pchOut (room for cchRoom characters),
// the first tab's blanks starting cchInto in; returns the characters
// written.
// The columns go on from *pcols.
ULONG ExpandPart(const BYTE* pb, ULONG cb, ULONG cchInto, const TabRule& rule, TabColumns* pcols,
                 PCH pchOut, ULONG cchRoom, PULONG pcbUsed) {
    ULONG cch = 0;
    ULONG ib = 0;
    for (; ib < cb && cch < cchRoom; ++ib) {
        const char ch = static_cast<char>(pb[ib]);
        const ULONG cchTab = TakeTabByte(rule, pcols, pb[ib]);
        if (cchTab == 0) {
            pchOut[cch++] = ch;
        } else {
            const ULONG cchBlanks =
                std::min<ULONG>(cchTab - std::min(cchInto, cchTab), cchRoom - cch);
            std::memset(pchOut + cch, ' ', cchBlanks);
            cch += cchBlanks;
        }
        cchInto = 0;
    }
    *pcbUsed = ib;
    return cch;
}

}  // namespace

void ForgetRowMarks() {
    std::lock_guard<std::mutex> lock(mtxMarks);
    for (RowMarks& m : aMarks) {
        m.fUsed = false;
        std::vector<ULONGLONG>().swap(m.aullColumn);
    }
}

USHORT FetchRowPart(ULONGLONG ullRow, ULONGLONG ichFrom, const TabRule& rule, PCH pchPart,
                    ULONG cchCapacity, RowPart* prp) {
    const USHORT usTabWidth = rule.usWidth;
    if (!prp || (!pchPart && cchCapacity))
        return DOC_FAILED;
    const ViewMode lMode = doc.lViewMode.load(std::memory_order_relaxed);
    if (lMode == VIEW_HEX)
        return DOC_FAILED;
    TextRowSpan span;
    if (!PinTextRow(ullRow, &span))
        return DOC_FAILED;

    ULONG cchPart = 0, cchPrefixPart = 0;
    char achPrefix[LINE_PREFIX_MAX];
    const ULONG cchPrefix = lMode == VIEW_LINENUM ? LineNumberPrefix(ullRow, achPrefix) : 0;
    if (ichFrom < cchPrefix) {
        cchPrefixPart = std::min<ULONG>(cchPrefix - static_cast<ULONG>(ichFrom), cchCapacity);
        std::memcpy(pchPart, achPrefix + ichFrom, cchPrefixPart);
        cchPart = cchPrefixPart;
    }
    const ULONGLONG ullColumn = ichFrom > cchPrefix ? ichFrom - cchPrefix : 0;
    if (IsUtf16(span.ulEncoding) && !span.fRecord) {
        // The row's characters as UTF-8, expanded from its start: a UTF-16
        // row is converted whole (up to its limit) anyway.
        const CHAR* pchText = nullptr;
        ULONG cbCopied = 0;
        const ULONGLONG cbText = FetchUtf16Text(span, nullptr, 0, &cbCopied, &pchText);
        UnpinDocument();
        TabColumns cols{cchPrefix, 0, 0};
        ULONGLONG ichOut = 0;  // characters of the expanded text so far
        for (ULONGLONG ib = 0; ib < cbText; ++ib) {
            const BYTE b = static_cast<BYTE>(pchText[ib]);
            const ULONG cBlanks = TakeTabByte(rule, &cols, b);
            for (ULONG k = 0; k < (cBlanks ? cBlanks : 1); ++k, ++ichOut)
                if (ichOut >= ullColumn && cchPart < cchCapacity)
                    pchPart[cchPart++] = cBlanks ? ' ' : static_cast<CHAR>(b);
        }
        prp->cchPart = cchPart;
        prp->cchPrefix = cchPrefixPart;
        prp->cchRow = cchPrefix + ichOut;
        prp->fExact = TRUE;
        return 0;
    }
    const ULONGLONG cbText = TextRowEnd(span) - span.ibStart;

    // A tab of width 0 or 1 takes one column: columns are bytes.
    const ULONG cchGrow = usTabWidth > 1 ? usTabWidth - 1u : 0;
    ULONGLONG ib = std::min(ullColumn, cbText);
    ULONG cchInto = 0;
    ULONGLONG cchText = cbText;
    BOOL fExact = TRUE;
    TabColumns cols{cchPrefix, 0, 0};
    if (cchGrow != 0) {
        std::lock_guard<std::mutex> lock(mtxMarks);
        RowMarks& m = MarksOf(ullRow, span.ibStart, rule, cchPrefix);
        ExtendMarks(m, cbText, ullColumn, false, cchGrow);
        const ULONGLONG ibMarked = static_cast<ULONGLONG>(m.aullColumn.size() - 1) * MARK_SPAN;
        if (cbText > ibMarked && cbText - ibMarked <= CB_MARK_TO_END)
            ExtendMarks(m, cbText, ullColumn, true, cchGrow);
        FindColumn(m, cbText, ullColumn, cchGrow, &ib, &cchInto, &cols);
        cchText = TextWidth(m, cbText, cchGrow, &fExact);
    }

    // Tabs that stay make the part the row's bytes themselves: read into
    // the part at once (a search reads long rows so, megabytes at a time).
    if (usTabWidth == 0 && cchPart < cchCapacity && ib < cbText) {
        const ULONG cbWant =
            static_cast<ULONG>(std::min<ULONGLONG>(cbText - ib, cchCapacity - cchPart));
        const ULONG cbGot =
            ReadDocBytes(span.ibStart + ib, reinterpret_cast<PBYTE>(pchPart + cchPart), cbWant);
        cchPart += cbGot;
        ib += cbGot;
        // Bytes the file no longer holds end the row.
        if (cbGot < cbWant)
            ib = cbText;
    }
    // Every byte gives at least one character: no more bytes than room.
    BYTE ab[4096];
    while (cchPart < cchCapacity && ib < cbText) {
        const ULONG cbWant = static_cast<ULONG>(
            std::min<ULONGLONG>({sizeof ab, cbText - ib, cchCapacity - cchPart}));
        const ULONG cbGot = ReadDocBytes(span.ibStart + ib, ab, cbWant);
        ULONG cbUsed = 0;
        cchPart += ExpandPart(ab, cbGot, cchInto, rule, &cols, pchPart + cchPart,
                              cchCapacity - cchPart, &cbUsed);
        cchInto = 0;
        ib += cbUsed;
        // Bytes the file no longer holds end the row.
        if (cbGot < cbWant)
            break;
    }
    UnpinDocument();
    if (CacheCutAt() <= span.ibStart && span.ibStart < span.ibEnd)
        return DOC_FAILED;
    prp->cchPart = cchPart;
    prp->cchPrefix = cchPrefixPart;
    prp->cchRow = cchPrefix + cchText;
    prp->fExact = fExact;
    return 0;
}
