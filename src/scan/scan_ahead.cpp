// The first search of a file still loading: rather than wait for the line
// index to reach each row, the scan reads the bytes from the start row on
// itself and counts their lines in the same pass. The bytes up to the
// file's size are cut into stretches that a few workers read straight
// from the file, each into a buffer of its own; a stretch owns the lines
// that start in it, looks for candidates among them, tests a candidate's
// line from the same bytes and counts the line ends before it. The first
// stretch in file order with a hit gives the answer, its row the start row
// plus the line ends of the stretches before it and of its own lines
// before the hit: exactly the row the index will give.
//
// It answers only where its lines are the text view's rows: lines of bytes
// or UTF-8 (CR LF, a lone CR and a lone LF end one) in the text view. A
// stretch it cannot answer for (a line longer than it reads at a time,
// bytes the file no longer holds) hands its rows to the document's own
// path, which waits for the index; so does a file that grew past the size
// the scan took.
#include "scan/scan_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr BYTE CR = '\r';
constexpr BYTE LF = '\n';
constexpr ULONG C_STRETCHES_MOST = 1u << 20;

// The line ends among the bytes [pb, pbEnd): each LF, and each CR whose
// next byte is no LF (the byte after pbEnd counts as none).
ULONGLONG CountLineEnds(const BYTE* pb, const BYTE* pbEnd, bool fCR) {
    ULONGLONG c = 0;
#if defined(__SSE2__)
    const __m128i vLF = _mm_set1_epi8(static_cast<char>(LF));
    const __m128i vCR = _mm_set1_epi8(static_cast<char>(CR));
    if (!fCR) {
        while (pbEnd - pb >= 64) {
            unsigned long long m = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16 * k));
                m |= static_cast<unsigned long long>(
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vLF))))
                     << (16 * k);
            }
            c += static_cast<ULONGLONG>(__builtin_popcountll(m));
            pb += 64;
        }
    } else {
        // A CR at a chunk's last byte needs the next byte: only chunks
        // with 65 bytes left go this way.
        while (pbEnd - pb >= 65) {
            unsigned long long mLF = 0, mCR = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16 * k));
                mLF |= static_cast<unsigned long long>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vLF))))
                       << (16 * k);
                mCR |= static_cast<unsigned long long>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vCR))))
                       << (16 * k);
            }
            const unsigned long long mNextLF = (mLF >> 1) | (pb[64] == LF ? 1ull << 63 : 0);
            c += static_cast<ULONGLONG>(__builtin_popcountll(mLF)) +
                 static_cast<ULONGLONG>(__builtin_popcountll(mCR & ~mNextLF));
            pb += 64;
        }
    }
#endif
    for (; pb < pbEnd; ++pb) {
        if (*pb == LF)
            ++c;
        else if (*pb == CR && (pb + 1 == pbEnd || pb[1] != LF))
            ++c;
    }
    return c;
}

// What one stretch came to.
struct AheadSlot {
    ULONGLONG cEnds = 0;  // the line ends among the lines it owns
    bool fHit = false;
    ULONGLONG cEndsBefore = 0;  // fHit: the line ends of its lines before the hit's line
    ULONGLONG ullColumn = 0;
    bool fAsDocument = false;  // its rows go the document's way
    bool fStopped = false;
    bool fLimitHit = false;
};

struct Ahead {
    ScanRun* pJob = nullptr;
    ULONGLONG ibStart = 0;  // where the start row starts
    ULONGLONG ibBound = 0;  // the file's size as the scan took it
    ULONGLONG ibFirstText = 0;
    bool fRowZero = false;  // the start row is row 0: its text starts at ibFirstText
    ULONGLONG cbStretch = 0;
    ULONG cStretches = 0;
    std::atomic<ULONG> iNext{0};
    std::atomic<ULONG> iFirstEnd{0xFFFFFFFFu};
    std::vector<AheadSlot> vSlot;
};

// A worker's bytes of the file [ibAt, ibAt + size()), read as needed.
class AheadBuffer {
public:
    // Reads [ib, ibEnd) afresh; false on a short read or an error.
    bool Read(HFILE hf, ULONGLONG ib, ULONGLONG ibEnd) {
        m_ibAt = ib;
        m_cb = 0;
        return Extend(hf, ibEnd);
    }
    // Reads on up to ibEnd.
    bool Extend(HFILE hf, ULONGLONG ibEnd) {
        if (ibEnd <= m_ibAt + m_cb)
            return true;
        const ULONG cbMore = static_cast<ULONG>(ibEnd - m_ibAt - m_cb);
        if (m_v.size() < m_cb + cbMore)
            m_v.resize(static_cast<size_t>(m_cb) + cbMore);
        ULONG cbGot = 0;
        if (DosReadAt(hf, m_ibAt + m_cb, m_v.data() + m_cb, cbMore, &cbGot) != NO_ERROR ||
            cbGot != cbMore)
            return false;
        m_cb += cbMore;
        return true;
    }
    ULONGLONG End() const { return m_ibAt + m_cb; }
    ULONGLONG Size() const { return m_cb; }
    const BYTE* At(ULONGLONG ib) const { return m_v.data() + (ib - m_ibAt); }
    BYTE operator[](ULONGLONG ib) const { return m_v[static_cast<size_t>(ib - m_ibAt)]; }

private:
    std::vector<BYTE> m_v;
    ULONGLONG m_ibAt = 0;
    ULONG m_cb = 0;
};

// The first CR or LF in [pb, pbEnd), or pbEnd.
const BYTE* FindCrLf(const BYTE* pb, const BYTE* pbEnd) {
#if defined(__SSE2__)
    const __m128i vLF = _mm_set1_epi8(static_cast<char>(LF));
    const __m128i vCR = _mm_set1_epi8(static_cast<char>(CR));
    while (pbEnd - pb >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vLF), _mm_cmpeq_epi8(v, vCR))));
        if (m)
            return pb + __builtin_ctz(m);
        pb += 16;
    }
#endif
    for (; pb < pbEnd; ++pb)
        if (*pb == CR || *pb == LF)
            return pb;
    return pbEnd;
}

// The first line start at or after ib (ib > 0, its byte before read),
// reading on while none is found; ibBound when none is before it, ~0 when
// the buffer would outgrow cbMost or the file no longer holds the bytes.
ULONGLONG LineStartFrom(AheadBuffer& buf, HFILE hf, ULONGLONG ib, ULONGLONG ibBound,
                        ULONGLONG cbMost) {
    ULONGLONG j = ib - 1;
    for (;;) {
        const ULONGLONG ibHave = buf.End();
        if (j < ibHave) {
            j += static_cast<ULONGLONG>(FindCrLf(buf.At(j), buf.At(ibHave)) - buf.At(j));
            if (j < ibHave) {
                if (buf[j] == LF)
                    return j + 1;
                // A CR: its next byte says whether an LF completes it.
                if (j + 1 >= ibBound)
                    return ibBound;
                if (j + 1 < ibHave)
                    return buf[j + 1] == LF ? j + 2 : j + 1;
            }
        }
        if (ibHave >= ibBound)
            return ibBound;
        if (buf.Size() >= cbMost)
            return ~0ull;
        if (!buf.Extend(hf, std::min<ULONGLONG>(ibBound, ibHave + (256ull << 10))))
            return ~0ull;
    }
}

// Where the line holding the place ib (a text byte or its terminator)
// starts, looking back no further than ibFirst (a line start).
ULONGLONG LineStartBefore(const AheadBuffer& buf, ULONGLONG ibFirst, ULONGLONG ib) {
    if (ib > ibFirst && buf[ib] == LF && buf[ib - 1] == CR)
        --ib;
    while (ib > ibFirst) {
        const BYTE b = buf[ib - 1];
        if (b == LF || b == CR)
            return ib;
        --ib;
    }
    return ibFirst;
}

// Stretch i: its lines found, their candidates tested, their ends counted.
void AheadStretch(Ahead& ah, ULONG i, RowMatcher& matcher, BulkPlan& plan, AheadBuffer& buf,
                  AheadSlot& slot) {
    ScanRun& job = *ah.pJob;
    DocRowsView v{};
    if (PinDocRows(&v) != 0) {
        slot.fAsDocument = true;
        return;
    }
    struct Unpin {
        ~Unpin() { UnpinDocRows(); }
    } unpin;
    const ULONGLONG ibA = ah.ibStart + i * ah.cbStretch;
    const ULONGLONG ibB = std::min(ah.ibBound, ibA + ah.cbStretch);
    // Bytes a line may take before the stretch hands its rows over.
    const ULONGLONG cbMost = ah.cbStretch + LONG_ROW;
    if (!buf.Read(v.hf, i == 0 ? ibA : ibA - 1, std::min(ah.ibBound, ibB + 4096))) {
        slot.fAsDocument = true;
        return;
    }
    // The lines it owns start in [ibA, ibB): the first of them is ibFirst;
    // the first line start at or past ibB (or the bound) ends them.
    ULONGLONG ibFirst = ibA;
    if (i != 0) {
        // A terminator that ends before ibB - 1; one ending there starts a
        // line at ibB or past it.
        const BYTE* p = FindCrLf(buf.At(ibA - 1), buf.At(ibB - 1));
        ULONGLONG j = ibA - 1 + static_cast<ULONGLONG>(p - buf.At(ibA - 1));
        if (j >= ibB - 1)
            return;
        ibFirst = buf[j] == CR && buf[j + 1] == LF ? j + 2 : j + 1;
        if (ibFirst >= ibB)
            return;
    }
    const ULONGLONG ibLast =
        ibB >= ah.ibBound ? ah.ibBound : LineStartFrom(buf, v.hf, ibB, ah.ibBound, cbMost);
    if (ibLast == ~0ull) {
        slot.fAsDocument = true;
        return;
    }
    const bool fCR =
        std::memchr(buf.At(ibFirst), CR, static_cast<size_t>(ibLast - ibFirst)) != nullptr;
    // Line [ibLine, ...) tested; ibNext becomes the next line's start.
    auto TestLine = [&](ULONGLONG ibLine, ULONGLONG* pibNext) {
        const ULONGLONG ibText =
            ibLine +
            static_cast<ULONGLONG>(FindCrLf(buf.At(ibLine), buf.At(ibLast)) - buf.At(ibLine));
        ULONGLONG ibNext = ibText;
        if (ibNext < ibLast)
            ibNext += buf[ibNext] == CR && ibNext + 1 < ibLast && buf[ibNext + 1] == LF ? 2 : 1;
        *pibNext = ibNext;
        ULONGLONG ibFrom = ibLine;
        if (ah.fRowZero && ibLine == ah.ibStart)
            ibFrom = std::min(std::max(ibLine, ah.ibFirstText), ibText);
        if (ibText - ibFrom > LONG_ROW) {
            slot.fAsDocument = true;
            return true;
        }
        ULONG ulColumn = 0;
        if (!matcher.Test(reinterpret_cast<const char*>(buf.At(ibFrom)),
                          static_cast<ULONG>(ibText - ibFrom), &ulColumn))
            return false;
        slot.fHit = true;
        slot.cEndsBefore = CountLineEnds(buf.At(ibFirst), buf.At(ibLine), fCR);
        slot.ullColumn = ulColumn;
        return true;
    };
    for (ULONGLONG ib = ibFirst; ib < ibLast;) {
        if (job.Cancelled() || ah.iFirstEnd.load(std::memory_order_relaxed) < i) {
            slot.fStopped = true;
            return;
        }
        // A run of about SCAN_SPAN bytes of whole lines.
        ULONGLONG ibRunEnd = ibLast;
        if (ibLast - ib > SCAN_SPAN) {
            const BYTE* pFrom = buf.At(ib + SCAN_SPAN);
            const BYTE* p = static_cast<const BYTE*>(
                std::memchr(pFrom, LF, static_cast<size_t>(ibLast - ib - SCAN_SPAN)));
            if (p)
                ibRunEnd = ib + SCAN_SPAN + static_cast<ULONGLONG>(p - pFrom) + 1;
        }
        ULONG ibHit = 0;
        const ULONG ul =
            FindInSpan(buf.At(ib), static_cast<ULONG>(ibRunEnd - ib), FALSE, &plan, &ibHit);
        if (ul == SPAN_NONE) {
            ib = ibRunEnd;
            continue;
        }
        ULONGLONG ibNext = 0;
        if (ul == SPAN_HIT && ibHit < ibRunEnd - ib) {
            // The candidate's line; past it the finder looks again.
            if (TestLine(LineStartBefore(buf, ib, ib + ibHit), &ibNext))
                return;
            ib = ibNext;
            continue;
        }
        // The finder cannot answer for the run: each of its lines.
        for (ULONGLONG ibLine = ib; ibLine < ibRunEnd; ibLine = ibNext) {
            if (TestLine(ibLine, &ibNext))
                return;
        }
        ib = ibRunEnd;
    }
    slot.cEnds = CountLineEnds(buf.At(ibFirst), buf.At(ibLast), fCR);
}

}  // namespace

bool RunScanAhead(ScanRun& job) {
    if (job.want != SCAN_FIRST || job.fReverse || job.lMode != VIEW_TEXT)
        return false;
    BulkPlan planTry = PlanBulk(job.target, job.ulCodePage, job.lMode, FALSE);
    if (planTry.kind != BulkPlan::LITERAL && planTry.kind != BulkPlan::PATTERN &&
        planTry.kind != BulkPlan::CLASSES)
        return false;
    Ahead ah;
    ah.pJob = &job;
    {
        DocRowsView v{};
        if (PinDocRows(&v) != 0)
            return false;
        const bool fFits = !v.fComplete && !v.fIndexFull && v.ulFormat == RECFM_LINES &&
                           v.cbFixed == 0 &&
                           (v.ulEncoding == DOCENC_BYTES || v.ulEncoding == DOCENC_UTF8) &&
                           job.ullStartRow < v.cRows;
        if (fFits) {
            ah.ibStart = DocRowStart(job.ullStartRow);
            ah.ibBound = v.cbFile;
            ah.ibFirstText = v.ibFirstText;
        }
        UnpinDocRows();
        if (!fFits || ah.ibStart >= ah.ibBound)
            return false;
    }
    ah.fRowZero = job.ullStartRow == 0;
    const ULONGLONG cbToScan = ah.ibBound - ah.ibStart;
    ah.cbStretch = std::max(ScanPieceBytes(), (cbToScan + C_STRETCHES_MOST - 1) / C_STRETCHES_MOST);
    ah.cStretches = static_cast<ULONG>((cbToScan + ah.cbStretch - 1) / ah.cbStretch);
    ah.vSlot.resize(ah.cStretches);
    const ULONG cWorkers = std::min<ULONG>(ScanWorkersWanted(), ah.cStretches);
    std::vector<SearchTarget> vTarget;
    if (!WorkerTargets(job.target, cWorkers, vTarget))
        return false;
    RunWorkers(cWorkers, [&ah, &vTarget](ULONG w, ULONG) {
        ScanRun& job = *ah.pJob;
        RowMatcher matcher(vTarget[w], job.ulCodePage, job.lMode);
        BulkPlan plan = PlanBulk(vTarget[w], job.ulCodePage, job.lMode, FALSE);
        AheadBuffer buf;
        for (;;) {
            const ULONG i = ah.iNext.fetch_add(1);
            if (i >= ah.cStretches || i > ah.iFirstEnd.load())
                return;
            AheadSlot& slot = ah.vSlot[i];
            matcher.fLimitHit = false;
            AheadStretch(ah, i, matcher, plan, buf, slot);
            slot.fLimitHit = matcher.fLimitHit;
            if (slot.fHit || slot.fAsDocument) {
                ULONG iOld = ah.iFirstEnd.load();
                while (i < iOld && !ah.iFirstEnd.compare_exchange_weak(iOld, i)) {
                }
            }
            if (w == 0 && !job.Cancelled()) {
                // The calling thread's worker notes the progress, the
                // document unpinned: the rows before the stretches
                // taken are not known yet, the share of the file is.
                job.ullRowNow.store(job.ullStartRow, std::memory_order_relaxed);
                NoteExtent(job);
            }
        }
    });
    // The stretches in file order: the first with a hit, or the first the
    // document is to take, ends the scan. An index that ran out of memory
    // shows fewer rows than were counted: the document's way from the start.
    job.fFound = FALSE;
    ULONGLONG ullRow = job.ullStartRow;
    bool fLimit = false;
    const ULONG cStretches = QueryIndexFull(nullptr) ? 0 : ah.cStretches;
    for (ULONG i = 0; i < cStretches; ++i) {
        const AheadSlot& slot = ah.vSlot[i];
        fLimit = fLimit || slot.fLimitHit;
        if (job.Cancelled() || slot.fStopped) {
            job.fLimitHit = fLimit ? TRUE : FALSE;
            return true;
        }
        if (slot.fHit) {
            job.fFound = TRUE;
            job.ullRow = ullRow + slot.cEndsBefore;
            job.ullColumn = slot.ullColumn;
            job.fLimitHit = fLimit ? TRUE : FALSE;
            return true;
        }
        if (slot.fAsDocument)
            break;
        ullRow += slot.cEnds;
        if (i + 1 == cStretches) {
            // Every byte up to the size taken: the rows past it are the
            // document's only where the file has grown since.
            DocRowsView v{};
            bool fGrew = true;
            if (PinDocRows(&v) == 0) {
                fGrew = v.cbFile > ah.ibBound;
                UnpinDocRows();
            }
            if (!fGrew) {
                job.fLimitHit = fLimit ? TRUE : FALSE;
                return true;
            }
        }
    }
    // The rest the document's way, from the first row not answered for.
    job.fLimitHit = fLimit ? TRUE : FALSE;
    RowMatcher matcher(job.target, job.ulCodePage, job.lMode);
    BulkPlan plan = PlanBulk(job.target, job.ulCodePage, job.lMode, FALSE);
    StretchRead reader;
    StretchResult res;
    ScanStretch(job, matcher, plan, ullRow, ~0ull, nullptr, nullptr, res, &reader);
    job.fFound = res.fFound ? TRUE : FALSE;
    job.ullRow = res.ullRow;
    job.ullColumn = res.ullColumn;
    job.fLimitHit = job.fLimitHit || matcher.fLimitHit ? TRUE : FALSE;
    return true;
}
