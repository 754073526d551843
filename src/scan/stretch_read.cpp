// The scan's own read of a loaded file's rows: a worker reads a piece of
// whole rows of a few MB straight from the file into its buffer (one
// DosReadAt, no block cache, no second copy) and hands the finder runs of
// them from there, as SearchRows does from the cache; a candidate's row
// comes from the line index, and the row is tested from the same bytes.
// The block cache stays the view's. Rows that are not plain lines of bytes
// (records, UTF-16), rows not all read yet and bytes the file no longer
// holds are left to the document's own path.
#include "scan/scan_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// A run longer than this holds no second row: as SearchRows, which puts
// rows together only up to a cache block or the span.
constexpr ULONGLONG CB_ONE_ROW_RUN = 64 * 1024;

constexpr ULONGLONG CB_PIECE_DEFAULT = 1ull << 20;

}  // namespace

ULONGLONG ScanPieceBytes() {
    const ULONGLONG cbSet = ScanStretchBytesSet();
    return cbSet != 0 ? std::min(cbSet, CB_PIECE_DEFAULT) : CB_PIECE_DEFAULT;
}

void StretchRead::Release() {
    if (m_fHeld)
        UnpinDocRows();
    m_fHeld = false;
}

ULONGLONG StretchRead::RowStart(ULONGLONG ullRow) const {
    return ullRow == m_ullLast + 1 ? m_ibEnd : DocRowStart(ullRow);
}

bool StretchRead::Load(ViewMode lMode, ULONGLONG ullRow, BOOL fReverse, ULONGLONG ullBound,
                       ULONGLONG cbWant) {
    Release();
    if (lMode != VIEW_TEXT && lMode != VIEW_LINENUM) {
        m_fRefuses = true;
        return false;
    }
    if (PinDocRows(&m_view) != 0)
        return false;
    m_fHeld = true;
    const DocRowsView& v = m_view;
    if (v.ulFormat != RECFM_LINES || v.cbFixed != 0 ||
        (v.ulEncoding != DOCENC_BYTES && v.ulEncoding != DOCENC_UTF8)) {
        m_fRefuses = true;
        Release();
        return false;
    }
    if (ullRow >= v.cComplete || (fReverse ? ullRow < ullBound : ullRow > ullBound)) {
        Release();
        return false;
    }
    cbWant = std::max<ULONGLONG>(cbWant, 1);
    // Where row r's bytes end, its terminator included.
    auto End = [&v](ULONGLONG r) {
        return std::min(r + 1 < v.cRows ? DocRowStart(r + 1) : v.ibEnd, v.ibEnd);
    };
    ULONGLONG ullFirst, ullLast, ibFirst, ibEnd;
    if (!fReverse) {
        ullFirst = ullRow;
        ibFirst = DocRowStart(ullRow);
        ullLast = DocRowOfOffset(ibFirst + cbWant - 1, ullRow, v.cComplete);
        ullLast = std::min(ullLast, ullBound);
        ibEnd = End(ullLast);
        // A long last row goes to the next piece.
        if (ullLast > ullFirst && ibEnd - ibFirst > 2 * cbWant) {
            --ullLast;
            ibEnd = DocRowStart(ullLast + 1);
        }
    } else {
        ullLast = ullRow;
        ibEnd = End(ullRow);
        const ULONGLONG ibLimit = ibEnd > cbWant ? ibEnd - cbWant : 0;
        ullFirst = DocRowOfOffset(ibLimit, 0, ullRow + 1);
        if (DocRowStart(ullFirst) < ibLimit && ullFirst < ullRow)
            ++ullFirst;
        ullFirst = std::max(ullFirst, ullBound);
        ibFirst = DocRowStart(ullFirst);
        if (ullFirst < ullLast && ibEnd - ibFirst > 2 * cbWant) {
            ++ullFirst;
            ibFirst = DocRowStart(ullFirst);
        }
    }
    // One row longer than a piece, or rows the file lost since they were
    // indexed: the document's path.
    if (ibFirst >= ibEnd || ibEnd - ibFirst > 2 * cbWant) {
        Release();
        return false;
    }
    const ULONG cb = static_cast<ULONG>(ibEnd - ibFirst);
    if (m_buf.size() < cb)
        m_buf.resize(cb);
    ULONG cbGot = 0;
    if (DosReadAt(v.hf, ibFirst, m_buf.data(), cb, &cbGot) != NO_ERROR || cbGot != cb) {
        Release();
        return false;
    }
    m_lMode = lMode;
    m_ullFirst = ullFirst;
    m_ullLast = ullLast;
    m_ibFirst = ibFirst;
    m_ibEnd = ibEnd;
    return true;
}

void StretchRead::Rows(ULONGLONG ullRow, BOOL fReverse, ULONG cbSpan, PFNSPANFIND pfnFind, PVOID pv,
                       RowSpan* prs) {
    prs->ullFirst = prs->ullLast = prs->ullHitRow = ullRow;
    const ULONGLONG cbOne = std::max<ULONGLONG>(cbSpan, CB_ONE_ROW_RUN);
    ULONGLONG ullFirst, ullLast, ibBegin, ibEnd;
    if (!fReverse) {
        ullFirst = ullRow;
        ibBegin = RowStart(ullRow);
        ullLast = DocRowOfOffset(ibBegin + cbSpan - 1, ullRow, m_ullLast + 1);
        ibEnd = RowStart(ullLast + 1);
        if (ullLast > ullFirst && ibEnd - ibBegin > cbOne) {
            --ullLast;
            ibEnd = RowStart(ullLast + 1);
        }
    } else {
        ullLast = ullRow;
        ibEnd = RowStart(ullRow + 1);
        const ULONGLONG ibLimit = std::max(ibEnd > cbSpan ? ibEnd - cbSpan : 0, m_ibFirst);
        ullFirst = DocRowOfOffset(ibLimit, m_ullFirst, ullRow + 1);
        if (RowStart(ullFirst) < ibLimit && ullFirst < ullRow)
            ++ullFirst;
        ibBegin = RowStart(ullFirst);
        if (ullFirst < ullLast && ibEnd - ibBegin > cbOne) {
            ++ullFirst;
            ibBegin = RowStart(ullFirst);
        }
    }
    const ULONGLONG cbRun = ibEnd - ibBegin;
    // One row longer than a run: tested on its own.
    if (ullFirst == ullLast && cbRun > cbOne) {
        prs->ulResult = SPAN_PERROW;
        return;
    }
    ULONG ibHit = 0;
    ULONG ulResult = pfnFind(m_buf.data() + (ibBegin - m_ibFirst), static_cast<ULONG>(cbRun),
                             fReverse, pv, &ibHit);
    if (ulResult == SPAN_HIT) {
        if (ibHit < cbRun)
            prs->ullHitRow = DocRowOfOffset(ibBegin + ibHit, ullFirst, ullLast + 1);
        else
            ulResult = SPAN_GIVEUP;
    } else if (ulResult != SPAN_NONE) {
        ulResult = SPAN_GIVEUP;
    }
    prs->ullFirst = ullFirst;
    prs->ullLast = ullLast;
    prs->ulResult = ulResult;
}

bool StretchRead::Row(ULONGLONG ullRow, const char** ppch, PULONG pcb) {
    ULONGLONG ibStart = RowStart(ullRow);
    const ULONGLONG ibNext = RowStart(ullRow + 1);
    // Row 0's text starts past a byte-order mark.
    if (ullRow == 0)
        ibStart = std::min(std::max(ibStart, m_view.ibFirstText), ibNext);
    const BYTE* pb = m_buf.data() + (ibStart - m_ibFirst);
    ULONGLONG cb = ibNext - ibStart;
    // The text ends at the terminator in its last two bytes.
    if (cb >= 1 && (pb[cb - 1] == '\n' || pb[cb - 1] == '\r')) {
        --cb;
        if (cb >= 1 && pb[cb] == '\n' && pb[cb - 1] == '\r')
            --cb;
    }
    if (cb > LONG_ROW)
        return false;
    if (m_lMode != VIEW_LINENUM) {
        *ppch = reinterpret_cast<const char*>(pb);
        *pcb = static_cast<ULONG>(cb);
        return true;
    }
    if (m_row.size() < cb + DOC_PREFIX_MAX)
        m_row.resize(static_cast<size_t>(cb) + DOC_PREFIX_MAX);
    const ULONG cbPrefix = DocLinePrefix(ullRow, m_row.data());
    std::memcpy(m_row.data() + cbPrefix, pb, static_cast<size_t>(cb));
    *ppch = m_row.data();
    *pcb = cbPrefix + static_cast<ULONG>(cb);
    return true;
}
