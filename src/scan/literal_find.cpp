// Finding a literal's bytes in a run of rows, exact or ignoring ASCII case,
// forward and backward.
//
// The first and the last byte of the needle are tested at 16 starts at once
// (SSE2) or 32 (AVX2, where the processor has it; the choice is made once,
// at the first call). Only where both agree are the bytes between compared,
// so a needle whose ends are rare in the text costs little more than a pass
// over the bytes.
//
// Case is ignored by OR-ing 0x20 into the bytes tested against a letter:
// the needle is in small letters, and for a letter this folds only the
// capital onto it. A byte that is no letter is compared as it is.
//
// The backward search mirrors the forward one from the run's end. The few
// starts left over at either end of a run, too few for a vector, are tested
// one by one.
#include "scan/scan_internal.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_SPAN_X86 1
#endif

namespace {

inline BYTE FoldAscii(BYTE b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<BYTE>(b + 32) : b;
}

inline bool IsLowerLetter(BYTE b) {
    return b >= 'a' && b <= 'z';
}

// The needle matches at pb (all cbN bytes are there).
inline bool MatchAt(const BYTE* pb, const BYTE* pN, size_t cbN, bool fNoCase) {
    if (!fNoCase)
        return std::memcmp(pb, pN, cbN) == 0;
    for (size_t k = 0; k < cbN; ++k)
        if (FoldAscii(pb[k]) != pN[k])
            return false;
    return true;
}

// The compare of one byte of the needle: (b | bOr) == bCmp. A small letter
// of a case-ignoring needle takes its capital too by setting bit 5.
struct ByteTest {
    BYTE bCmp;
    BYTE bOr;
};
inline ByteTest TestOf(BYTE b, bool fNoCase) {
    return {b, static_cast<BYTE>(fNoCase && IsLowerLetter(b) ? 0x20 : 0)};
}

// Starts [iFrom, iTo) one by one; forward or backward.
const BYTE* ScalarForward(const BYTE* pb, size_t iFrom, size_t iTo, const BYTE* pN, size_t cbN,
                          bool fNoCase) {
    const ByteTest t0 = TestOf(pN[0], fNoCase);
    for (size_t i = iFrom; i < iTo; ++i)
        if ((pb[i] | t0.bOr) == t0.bCmp && MatchAt(pb + i, pN, cbN, fNoCase))
            return pb + i;
    return nullptr;
}
const BYTE* ScalarBackward(const BYTE* pb, size_t iFrom, size_t iTo, const BYTE* pN, size_t cbN,
                           bool fNoCase) {
    const ByteTest t0 = TestOf(pN[0], fNoCase);
    for (size_t i = iTo; i > iFrom; --i)
        if ((pb[i - 1] | t0.bOr) == t0.bCmp && MatchAt(pb + i - 1, pN, cbN, fNoCase))
            return pb + i - 1;
    return nullptr;
}

#if defined(KV_SPAN_X86)

// Blocks of 16 starts: the needle's first and last bytes compared at once,
// the rest only where both agree.
const BYTE* Sse2Find(const BYTE* pb, size_t cb, const BYTE* pN, size_t cbN, bool fNoCase,
                     bool fReverse) {
    const size_t cStarts = cb - cbN + 1;
    const ByteTest t0 = TestOf(pN[0], fNoCase), t1 = TestOf(pN[cbN - 1], fNoCase);
    const __m128i vC0 = _mm_set1_epi8(static_cast<char>(t0.bCmp));
    const __m128i vO0 = _mm_set1_epi8(static_cast<char>(t0.bOr));
    const __m128i vC1 = _mm_set1_epi8(static_cast<char>(t1.bCmp));
    const __m128i vO1 = _mm_set1_epi8(static_cast<char>(t1.bOr));
    auto Mask = [&](size_t i) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)), vO0);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + cbN - 1)), vO1);
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vC0), _mm_cmpeq_epi8(b, vC1))));
    };
    if (!fReverse) {
        size_t i = 0;
        for (; i + 16 <= cStarts; i += 16)
            for (unsigned m = Mask(i); m; m &= m - 1) {
                const size_t j = i + static_cast<size_t>(__builtin_ctz(m));
                if (MatchAt(pb + j, pN, cbN, fNoCase))
                    return pb + j;
            }
        return ScalarForward(pb, i, cStarts, pN, cbN, fNoCase);
    }
    size_t i = cStarts;
    for (; i >= 16; i -= 16)
        for (unsigned m = Mask(i - 16); m; m &= ~(1u << (31 - __builtin_clz(m)))) {
            const size_t j = i - 16 + static_cast<size_t>(31 - __builtin_clz(m));
            if (MatchAt(pb + j, pN, cbN, fNoCase))
                return pb + j;
        }
    return ScalarBackward(pb, 0, i, pN, cbN, fNoCase);
}

// The same over 32 starts, where the processor has AVX2.
__attribute__((target("avx2"))) const BYTE* Avx2Find(const BYTE* pb, size_t cb, const BYTE* pN,
                                                     size_t cbN, bool fNoCase, bool fReverse) {
    const size_t cStarts = cb - cbN + 1;
    const ByteTest t0 = TestOf(pN[0], fNoCase), t1 = TestOf(pN[cbN - 1], fNoCase);
    const __m256i vC0 = _mm256_set1_epi8(static_cast<char>(t0.bCmp));
    const __m256i vO0 = _mm256_set1_epi8(static_cast<char>(t0.bOr));
    const __m256i vC1 = _mm256_set1_epi8(static_cast<char>(t1.bCmp));
    const __m256i vO1 = _mm256_set1_epi8(static_cast<char>(t1.bOr));
#define KV_AVX2_MASK(i)                                                                           \
    static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(                                  \
        _mm256_cmpeq_epi8(                                                                        \
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + (i))), vO0), \
            vC0),                                                                                 \
        _mm256_cmpeq_epi8(                                                                        \
            _mm256_or_si256(                                                                      \
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + (i) + cbN - 1)), vO1),   \
            vC1))))
    if (!fReverse) {
        size_t i = 0;
        // Two blocks a round, one branch for both.
        for (; i + 64 <= cStarts; i += 64) {
            const unsigned m0 = KV_AVX2_MASK(i), m1 = KV_AVX2_MASK(i + 32);
            for (unsigned long long m = m0 | static_cast<unsigned long long>(m1) << 32; m;
                 m &= m - 1) {
                const size_t j = i + static_cast<size_t>(__builtin_ctzll(m));
                if (MatchAt(pb + j, pN, cbN, fNoCase))
                    return pb + j;
            }
        }
        for (; i + 32 <= cStarts; i += 32)
            for (unsigned m = KV_AVX2_MASK(i); m; m &= m - 1) {
                const size_t j = i + static_cast<size_t>(__builtin_ctz(m));
                if (MatchAt(pb + j, pN, cbN, fNoCase))
                    return pb + j;
            }
        return ScalarForward(pb, i, cStarts, pN, cbN, fNoCase);
    }
    size_t i = cStarts;
    for (; i >= 64; i -= 64) {
        const unsigned m0 = KV_AVX2_MASK(i - 64), m1 = KV_AVX2_MASK(i - 32);
        for (unsigned long long m = m0 | static_cast<unsigned long long>(m1) << 32; m;
             m &= ~(1ull << (63 - __builtin_clzll(m)))) {
            const size_t j = i - 64 + static_cast<size_t>(63 - __builtin_clzll(m));
            if (MatchAt(pb + j, pN, cbN, fNoCase))
                return pb + j;
        }
    }
    for (; i >= 32; i -= 32)
        for (unsigned m = KV_AVX2_MASK(i - 32); m; m &= ~(1u << (31 - __builtin_clz(m)))) {
            const size_t j = i - 32 + static_cast<size_t>(31 - __builtin_clz(m));
            if (MatchAt(pb + j, pN, cbN, fNoCase))
                return pb + j;
        }
    return ScalarBackward(pb, 0, i, pN, cbN, fNoCase);
#undef KV_AVX2_MASK
}

bool HasAvx2() {
    static const bool f = __builtin_cpu_supports("avx2");
    return f;
}

#endif

}  // namespace

bool HasHighByteSpan(const BYTE* pb, size_t cb) {
    size_t i = 0;
#if defined(KV_SPAN_X86)
    for (; i + 64 <= cb; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0)
            return true;
    }
#endif
    for (; i < cb; ++i)
        if (pb[i] & 0x80)
            return true;
    return false;
}

const BYTE* FindLiteral(const BYTE* pb, size_t cb, const BYTE* pN, size_t cbN, bool fNoCase,
                        bool fReverse) {
    if (cbN == 0 || cb < cbN)
        return nullptr;
#if defined(KV_SPAN_X86)
    if (HasAvx2())
        return Avx2Find(pb, cb, pN, cbN, fNoCase, fReverse);
    return Sse2Find(pb, cb, pN, cbN, fNoCase, fReverse);
#else
    return fReverse ? ScalarBackward(pb, 0, cb - cbN + 1, pN, cbN, fNoCase)
                    : ScalarForward(pb, 0, cb - cbN + 1, pN, cbN, fNoCase);
#endif
}
