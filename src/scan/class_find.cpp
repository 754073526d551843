// The finder of a chain of byte classes (ClassChain): each class is turned
// into one bit a byte over a block of the run, 64 bytes to a word, and the
// chain's positions are the class words shifted and combined. The class
// bits come from AVX2 or SSE2 where the processor has them, else from a
// table; the choice is made once, at the first call.
#include "scan/scan_internal.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_CLASS_X86 1
#endif

namespace {

constexpr size_t kChunk = 4096;             // starts looked at per round
constexpr size_t kWords = kChunk / 64 + 1;  // and the word after them
using MaskRows = uint64_t[ClassChain::kMaxClasses][kWords];

bool InClass(const ClassChain::Class& c, BYTE b) {
    if (c.kind == ClassChain::BYTE_ONLY)
        return b == c.b;
    if (b >= 0x80)
        return true;
    if (c.kind == ClassChain::DIGIT)
        return b >= '0' && b <= '9';
    if (c.kind == ClassChain::SPACE)
        return b == ' ' || (b >= 9 && b <= 13);
    return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}

// The class bits of cWords words of 64 bytes at pb, all of them readable.
void ScalarMasks(const BYTE* pb, size_t cWords, const ClassChain& chain, MaskRows& am) {
    for (ULONG c = 0; c < chain.cClasses; ++c) {
        std::array<bool, 256> af{};
        for (int b = 0; b < 256; ++b)
            af[b] = InClass(chain.aClass[c], static_cast<BYTE>(b));
        for (size_t w = 0; w < cWords; ++w) {
            uint64_t m = 0;
            for (int k = 0; k < 64; ++k)
                m |= static_cast<uint64_t>(af[pb[64 * w + k]]) << k;
            am[c][w] = m;
        }
    }
}

#if defined(KV_CLASS_X86)

// The bytes of v in class c, one bit each (16 bytes).
inline unsigned Sse2Bits(__m128i v, const ClassChain::Class& c) {
    auto InRange = [&](char chLow, int cSpan) {
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(chLow));
        return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(cSpan))), t);
    };
    __m128i r;
    switch (c.kind) {
    case ClassChain::BYTE_ONLY:
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c.b)))));
    case ClassChain::DIGIT:
        r = InRange('0', 9);
        break;
    case ClassChain::SPACE:
        r = _mm_or_si128(InRange('\t', 4), _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        break;
    default: {
        const __m128i t = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        r = _mm_or_si128(
            _mm_or_si128(InRange('0', 9), _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t)),
            _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    }
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(r, v)));  // and 0x80 up
}

void Sse2Masks(const BYTE* pb, size_t cWords, const ClassChain& chain, MaskRows& am) {
    for (size_t w = 0; w < cWords; ++w) {
        const BYTE* p = pb + 64 * w;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        for (ULONG c = 0; c < chain.cClasses; ++c) {
            const ClassChain::Class& cl = chain.aClass[c];
            am[c][w] = static_cast<uint64_t>(Sse2Bits(v0, cl)) |
                       static_cast<uint64_t>(Sse2Bits(v1, cl)) << 16 |
                       static_cast<uint64_t>(Sse2Bits(v2, cl)) << 32 |
                       static_cast<uint64_t>(Sse2Bits(v3, cl)) << 48;
        }
    }
}

template <int K>
__attribute__((target("avx2"))) inline unsigned Avx2Bits(__m256i v, BYTE b) {
    auto InRange = [&](char chLow, int cSpan) __attribute__((target("avx2"))) {
        const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8(chLow));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(static_cast<char>(cSpan))), t);
    };
    __m256i r;
    if constexpr (K == ClassChain::BYTE_ONLY) {
        return static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b)))));
    } else if constexpr (K == ClassChain::DIGIT) {
        r = InRange('0', 9);
    } else if constexpr (K == ClassChain::SPACE) {
        r = _mm256_or_si256(InRange('\t', 4), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')));
    } else {
        const __m256i t =
            _mm256_sub_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
        r = _mm256_or_si256(
            _mm256_or_si256(InRange('0', 9),
                            _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t)),
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8('_')));
    }
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(r, v)));  // and 0x80 up
}

template <int K>
__attribute__((target("avx2"))) void Avx2Row(const BYTE* pb, size_t cWords, BYTE b, uint64_t* pm) {
    for (size_t w = 0; w < cWords; ++w) {
        const BYTE* p = pb + 64 * w;
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        pm[w] = static_cast<uint64_t>(Avx2Bits<K>(v0, b)) |
                static_cast<uint64_t>(Avx2Bits<K>(v1, b)) << 32;
    }
}

__attribute__((target("avx2"))) void Avx2Masks(const BYTE* pb, size_t cWords,
                                               const ClassChain& chain, MaskRows& am) {
    // One class at a time, each kind with its own loop.
    for (ULONG c = 0; c < chain.cClasses; ++c) {
        const ClassChain::Class cl = chain.aClass[c];
        switch (cl.kind) {
        case ClassChain::BYTE_ONLY:
            Avx2Row<ClassChain::BYTE_ONLY>(pb, cWords, cl.b, am[c]);
            break;
        case ClassChain::DIGIT:
            Avx2Row<ClassChain::DIGIT>(pb, cWords, 0, am[c]);
            break;
        case ClassChain::SPACE:
            Avx2Row<ClassChain::SPACE>(pb, cWords, 0, am[c]);
            break;
        default:
            Avx2Row<ClassChain::WORD>(pb, cWords, 0, am[c]);
        }
    }
}

#endif

using PFNMASKS = void (*)(const BYTE*, size_t, const ClassChain&, MaskRows&);

PFNMASKS ChooseMasks() {
#if defined(KV_CLASS_X86)
    if (__builtin_cpu_supports("avx2"))
        return Avx2Masks;
    return Sse2Masks;
#else
    return ScalarMasks;
#endif
}

// The class bits of the words from byte ib of the cb at pb; the bytes past
// cb read as 0, which no class of a chain takes.
void MasksAt(const BYTE* pb, size_t cb, size_t ib, size_t cWords, const ClassChain& chain,
             MaskRows& am) {
    static const PFNMASKS pfn = ChooseMasks();
    const size_t cWhole = ib + 64 * cWords <= cb ? cWords : (cb - ib) / 64;
    if (cWhole)
        pfn(pb + ib, cWhole, chain, am);
    if (cWhole == cWords)
        return;
    // The last words: through a copy with zeros after the end, by the
    // table (which so checks the vector forms at every run's end).
    BYTE ab[2 * 64] = {};
    const size_t cLeft = cWords - cWhole;  // 1 or 2 words
    const size_t ibFrom = ib + 64 * cWhole;
    std::memcpy(ab, pb + ibFrom, std::min(cb - ibFrom, 64 * cLeft));
    MaskRows amTail;
    ScalarMasks(ab, cLeft, chain, amTail);
    for (ULONG c = 0; c < chain.cClasses; ++c)
        for (size_t w = 0; w < cLeft; ++w)
            am[c][cWhole + w] = amTail[c][w];
}

// The positions of a chain in the order they are tried: the class row
// and the shift of each.
struct Order {
    const uint64_t* apm[ClassChain::kMaxPos];
    ULONG ak[ClassChain::kMaxPos];
    ULONG c;
};

// The starts of the chain among the 64 of word w (the word after it is
// read for the chain's tail), done as soon as none is left.
inline uint64_t StartsOfWord(size_t w, const Order& o) {
    uint64_t m =
        o.ak[0] == 0 ? o.apm[0][w] : (o.apm[0][w] >> o.ak[0]) | (o.apm[0][w + 1] << (64 - o.ak[0]));
    for (ULONG n = 1; n < o.c && m; ++n) {
        const ULONG k = o.ak[n];
        const uint64_t* pm = o.apm[n];
        m &= k == 0 ? pm[w] : (pm[w] >> k) | (pm[w + 1] << (64 - k));
    }
    return m;
}

}  // namespace

const BYTE* FindClassChain(const BYTE* pb, size_t cb, const ClassChain& chain, bool fReverse) {
    if (chain.cPos == 0 || chain.cPos > ClassChain::kMaxPos || cb < chain.cPos)
        return nullptr;
    // Bytes of their own first, the rarer kind; then the other positions
    // from the chain's far end, where a near miss tends to break off.
    MaskRows am;
    Order o{};
    for (ULONG k = 0; k < chain.cPos; ++k)
        if (chain.aClass[chain.aiPos[k]].kind == ClassChain::BYTE_ONLY) {
            o.apm[o.c] = am[chain.aiPos[k]];
            o.ak[o.c++] = k;
        }
    for (ULONG k = chain.cPos; k-- > 0;) {
        if (chain.aClass[chain.aiPos[k]].kind != ClassChain::BYTE_ONLY) {
            o.apm[o.c] = am[chain.aiPos[k]];
            o.ak[o.c++] = k;
        }
    }
    const size_t cStarts = cb - chain.cPos + 1;
    auto Round = [&](size_t ib) -> const BYTE* {
        // Starts [ib, ib + kChunk) of the last ones first when reversed.
        const size_t cHere = std::min(kChunk, cStarts - ib);
        const size_t cWords = (cHere + 63) / 64;
        MasksAt(pb, cb, ib, cWords + 1, chain, am);
        if (!fReverse) {
            for (size_t w = 0; w < cWords; ++w)
                if (uint64_t m = StartsOfWord(w, o)) {
                    const size_t i = ib + 64 * w + static_cast<size_t>(__builtin_ctzll(m));
                    return i < ib + cHere ? pb + i : nullptr;
                }
            return nullptr;
        }
        for (size_t w = cWords; w-- > 0;) {
            uint64_t m = StartsOfWord(w, o);
            const size_t cValid = cHere - 64 * w;  // starts of this word inside the round
            if (cValid < 64)
                m &= (1ull << cValid) - 1;
            if (m)
                return pb + ib + 64 * w + static_cast<size_t>(63 - __builtin_clzll(m));
        }
        return nullptr;
    };
    if (!fReverse) {
        for (size_t ib = 0; ib < cStarts; ib += kChunk)
            if (const BYTE* p = Round(ib))
                return p;
        return nullptr;
    }
    for (size_t ib = (cStarts - 1) / kChunk * kChunk;; ib -= kChunk) {
        if (const BYTE* p = Round(ib))
            return p;
        if (ib == 0)
            return nullptr;
    }
}
