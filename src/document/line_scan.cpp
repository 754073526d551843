// The line-end scanner: where the lines of a block of the file start, CR LF,
// lone CR and lone LF alike, with SSE2 over the block.
#include "document/doc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr BYTE CR = 13;
constexpr BYTE LF = 10;
constexpr ULONG SCAN_BATCH = 128;  // line starts handed to the sink at once

#if defined(__SSE2__)
// Bit i set where pb[i] is a CR or an LF, for the 64 bytes at pb.
inline unsigned long long EndMask64(const BYTE* pb) {
    const __m128i vCR = _mm_set1_epi8(static_cast<char>(CR));
    const __m128i vLF = _mm_set1_epi8(static_cast<char>(LF));
    unsigned long long m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16 * k));
        const __m128i e = _mm_or_si128(_mm_cmpeq_epi8(a, vCR), _mm_cmpeq_epi8(a, vLF));
        m |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(e)))
             << (16 * k);
    }
    return m;
}
#endif

struct Batch {
    ULONGLONG aull[SCAN_BATCH];
    ULONG c = 0;
    PFNLINESTARTS pfnSink;
    PVOID pv;
    bool Add(ULONGLONG ull) {
        aull[c++] = ull;
        if (c < SCAN_BATCH)
            return true;
        c = 0;
        return pfnSink(aull, SCAN_BATCH, pv) != FALSE;
    }
    bool Flush() {
        const ULONG cHad = c;
        c = 0;
        return cHad == 0 || pfnSink(aull, cHad, pv) != FALSE;
    }
};

}  // namespace

const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd) {
#if defined(__SSE2__)
    while (pbEnd - pb >= 64) {
        const unsigned long long m = EndMask64(pb);
        if (m != 0)
            return pb + __builtin_ctzll(m);
        pb += 64;
    }
#endif
    for (; pb < pbEnd; ++pb)
        if (*pb == CR || *pb == LF)
            return pb;
    return pbEnd;
}

BOOL ScanLineStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                    PFNLINESTARTS pfnSink, PVOID pv) {
    if (cb == 0)
        return TRUE;
    Batch batch;
    batch.pfnSink = pfnSink;
    batch.pv = pv;
    ULONG i = 0;
    if (*pfPending != PENDING_NONE) {
        const bool fByCR = *pfPending == PENDING_CR;
        *pfPending = PENDING_NONE;
        if (fByCR && pb[0] == LF) {
            i = 1;
            if (cb == 1) {
                *pfPending = PENDING_LF;
                return TRUE;
            }
        }
        if (!batch.Add(ibBlock + i))
            return FALSE;
    }
    // One terminator at p: the line after it starts at p + 1, except where a
    // CR is followed by its LF, and a start at the block's end waits for the
    // next block.
    auto Terminator = [&](ULONG p) -> int {
        if (p + 1 == cb) {
            *pfPending = pb[p] == CR ? PENDING_CR : PENDING_LF;
            return 1;
        }
        if (pb[p] == CR && pb[p + 1] == LF)
            return 0;
        return batch.Add(ibBlock + p + 1) ? 0 : -1;
    };
#if defined(__SSE2__)
    while (cb - i >= 64) {
        unsigned long long m = EndMask64(pb + i);
        while (m) {
            const int r = Terminator(i + static_cast<ULONG>(__builtin_ctzll(m)));
            if (r < 0)
                return FALSE;
            m &= m - 1;
        }
        i += 64;
    }
#endif
    for (; i < cb; ++i) {
        if (pb[i] != CR && pb[i] != LF)
            continue;
        if (Terminator(i) < 0)
            return FALSE;
    }
    return batch.Flush() ? TRUE : FALSE;
}
