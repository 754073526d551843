// Finding a literal's bytes in a run of rows, exact or with case ignored,
// forward and backward, in any of the viewer's code pages.
//
// A needle is prepared once (PrepareNeedle): every byte of the page is
// given a stand-in, shared by the bytes that show the same character (with
// case ignored, the same character after folding), and the needle is
// written in stand-ins. So one table serves ASCII letters, an EBCDIC
// page's letters and a Latin page's accented ones alike.
//
// The finder tests two places of the needle first, at 16 starts at once
// (SSE2) or 32 (AVX2, where the processor has it; the choice is made once,
// at the first call): the two whose bytes are rarest in typical text
// (PageByteFrequencies), each compared with the one or two bytes that may
// stand there in the same step. Only where both agree is the needle
// compared whole, so a needle of common letters costs about what one of
// rare letters does, and ignoring case costs about nothing.
//
// Under UTF-8 with case ignored the Kelvin sign and the long s fold to k
// and s; a needle holding those letters also stops where such a sign
// starts, and the row test there gives the answer.
#include "scan/scan_internal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_SPAN_X86 1
#endif

namespace {

constexpr BYTE kKelvin[] = {0xE2, 0x84, 0xAA};
constexpr BYTE kLongS[] = {0xC5, 0xBF};

// The needle matches at pb (all its bytes are there).
inline bool MatchAt(const BYTE* pb, const LiteralNeedle& n) {
    const size_t cbN = n.strBytes.size();
    const auto* pN = reinterpret_cast<const BYTE*>(n.strBytes.data());
    if (n.fPlain)
        return std::memcmp(pb, pN, cbN) == 0;
    for (size_t k = 0; k < cbN; ++k)
        if (n.abStandIn[pb[k]] != pN[k])
            return false;
    return true;
}

// A sign that folds to a letter of the needle starts at pb[j].
inline bool SignAt(const BYTE* pb, size_t cb, size_t j, const LiteralNeedle& n) {
    if (n.fKelvin && pb[j] == kKelvin[0] && j + 3 <= cb && pb[j + 1] == kKelvin[1] &&
        pb[j + 2] == kKelvin[2])
        return true;
    return n.fLongS && pb[j] == kLongS[0] && j + 2 <= cb && pb[j + 1] == kLongS[1];
}

// Start by start, for processors without vectors here.
const BYTE* ScalarFind(const BYTE* pb, size_t cb, const LiteralNeedle& n, bool fReverse) {
    const size_t cStarts = cb - n.strBytes.size() + 1;
    const bool fSigns = n.fKelvin || n.fLongS;
    auto Hit = [&](size_t j) {
        return (j < cStarts && MatchAt(pb + j, n)) || (fSigns && SignAt(pb, cb, j, n));
    };
    const size_t cPlaces = fSigns ? cb : cStarts;
    if (!fReverse) {
        for (size_t j = 0; j < cPlaces; ++j)
            if (Hit(j))
                return pb + j;
        return nullptr;
    }
    for (size_t j = cPlaces; j > 0; --j)
        if (Hit(j - 1))
            return pb + j - 1;
    return nullptr;
}

#if defined(KV_SPAN_X86)

#define KV_LOOP_INLINE   inline __attribute__((always_inline))
#define KV_LOOP_NOINLINE __attribute__((noinline))
#define KV_LOOP_LAMBDA   __attribute__((always_inline))

namespace sse2 {
using V = __m128i;
constexpr size_t kW = 16;
KV_LOOP_INLINE V Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KV_LOOP_INLINE V Splat(BYTE b) {
    return _mm_set1_epi8(static_cast<char>(b));
}
KV_LOOP_INLINE V Eq(V a, V b) {
    return _mm_cmpeq_epi8(a, b);
}
KV_LOOP_INLINE V Or(V a, V b) {
    return _mm_or_si128(a, b);
}
KV_LOOP_INLINE V And(V a, V b) {
    return _mm_and_si128(a, b);
}
KV_LOOP_INLINE unsigned Mask(V a) {
    return static_cast<unsigned>(_mm_movemask_epi8(a));
}
KV_LOOP_INLINE bool Any(V a) {
    return _mm_movemask_epi8(a) != 0;
}
#include "literal_loop.inc"
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
using V = __m256i;
constexpr size_t kW = 32;
KV_LOOP_INLINE V Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KV_LOOP_INLINE V Splat(BYTE b) {
    return _mm256_set1_epi8(static_cast<char>(b));
}
KV_LOOP_INLINE V Eq(V a, V b) {
    return _mm256_cmpeq_epi8(a, b);
}
KV_LOOP_INLINE V Or(V a, V b) {
    return _mm256_or_si256(a, b);
}
KV_LOOP_INLINE V And(V a, V b) {
    return _mm256_and_si256(a, b);
}
KV_LOOP_INLINE unsigned Mask(V a) {
    return static_cast<unsigned>(_mm256_movemask_epi8(a));
}
KV_LOOP_INLINE bool Any(V a) {
    return !_mm256_testz_si256(a, a);
}
#include "literal_loop.inc"
}  // namespace avx2
#pragma GCC pop_options

bool HasAvx2() {
    static const bool f = __builtin_cpu_supports("avx2");
    return f;
}

#endif

// Characters of a UTF-8 text; FALSE where it is not valid UTF-8.
bool Utf8Chars(const std::string& str, std::vector<ULONG>& vul) {
    vul.clear();
    const auto* pb = reinterpret_cast<const BYTE*>(str.data());
    for (size_t i = 0; i < str.size();) {
        const BYTE b = pb[i];
        size_t n = 0;  // continuation bytes
        ULONG ul = b;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            ul = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            ul = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            ul = b & 0x07;
        } else if (b >= 0x80) {
            return false;
        }
        if (n && i + n >= str.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((pb[i + k] & 0xC0) != 0x80)
                return false;
            ul = (ul << 6) | (pb[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and the end of Unicode.
        if ((n == 2 && ul < 0x800) || (n == 3 && (ul < 0x10000 || ul > 0x10FFFF)) ||
            (ul >= 0xD800 && ul <= 0xDFFF))
            return false;
        vul.push_back(ul);
        i += n + 1;
    }
    return true;
}

// The two places tested first: the rarest, then the rarest of the others
// whose bytes differ from its own (any other where none do). A place whose
// character more than two bytes show cannot be one.
constexpr ULONG kNoAnchor = 0xFFFFFFFFu;

bool ChooseAnchors(LiteralNeedle& n, ULONG ulCodePage) {
    USHORT ausCount[256];
    PageByteFrequencies(ulCodePage, ausCount);
    const size_t cbN = n.strBytes.size();
    std::vector<ULONG> vulCount(cbN, kNoAnchor);
    std::vector<std::array<BYTE, 2>> vab(cbN);
    for (size_t k = 0; k < cbN; ++k) {
        ULONG c = 0, ulSum = 0;
        for (int b = 0; b < 256; ++b) {
            if (n.abStandIn[b] != static_cast<BYTE>(n.strBytes[k]))
                continue;
            if (c < 2)
                vab[k][c] = static_cast<BYTE>(b);
            ++c;
            ulSum += ausCount[b];
        }
        if (c == 1)
            vab[k][1] = vab[k][0];
        if (c >= 1 && c <= 2)
            vulCount[k] = ulSum;
    }
    size_t k0 = 0;
    for (size_t k = 1; k < cbN; ++k)
        if (vulCount[k] < vulCount[k0])
            k0 = k;
    if (vulCount[k0] == kNoAnchor)
        return false;
    size_t k1 = k0;
    for (int iPass = 0; iPass < 2 && k1 == k0; ++iPass)
        for (size_t k = 0; k < cbN; ++k) {
            if (k == k0 || vulCount[k] == kNoAnchor ||
                (iPass == 0 && n.strBytes[k] == n.strBytes[k0]))
                continue;
            if (k1 == k0 || vulCount[k] < vulCount[k1])
                k1 = k;
        }
    n.aiAnchor[0] = static_cast<ULONG>(k0);
    n.aiAnchor[1] = static_cast<ULONG>(k1);
    for (int k = 0; k < 2; ++k) {
        n.abAnchor[0][k] = vab[k0][k];
        n.abAnchor[1][k] = vab[k1][k];
    }
    return true;
}

// The needle as bytes that stand for themselves, ASCII letters folding to
// small ones when case is ignored (the row test's byte path).
bool PrepareBytes(LiteralNeedle& n, const std::string& str, bool fNoCase, ULONG ulCodePage) {
    n.strBytes = str;
    if (fNoCase) {
        for (int b = 'A'; b <= 'Z'; ++b)
            n.abStandIn[b] = static_cast<BYTE>(b + 32);
        for (char& ch : n.strBytes)
            ch = static_cast<char>(n.abStandIn[static_cast<unsigned char>(ch)]);
        // Without letters the bytes compare as they are.
        n.fPlain = n.strBytes.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    }
    return ChooseAnchors(n, ulCodePage);
}

}  // namespace

bool PrepareNeedle(LiteralNeedle& n, const std::string& str, bool fNoCase, ULONG ulCodePage) {
    n = LiteralNeedle{};
    if (str.empty())
        return false;
    bool fAscii = true;
    for (char ch : str)
        fAscii = fAscii && static_cast<unsigned char>(ch) < 0x80;
    for (int b = 0; b < 256; ++b)
        n.abStandIn[b] = static_cast<BYTE>(b);
    if (fAscii && GpiCpKeepsAscii(ulCodePage)) {
        if (!PrepareBytes(n, str, fNoCase, ulCodePage))
            return false;
        if (fNoCase && ulCodePage == CP_UTF8) {
            n.fKelvin = n.strBytes.find('k') != std::string::npos;
            n.fLongS = n.strBytes.find('s') != std::string::npos;
        }
        return true;
    }
    // Beyond ASCII, UTF-8 rows are decoded before they are tested, and a
    // byte alone does not tell which character it is part of.
    if (ulCodePage == CP_UTF8)
        return false;
    std::vector<ULONG> vulChars;
    if (!Utf8Chars(str, vulChars))
        return false;
    // Each byte of a single-byte page is one character: its key is the
    // character (folded when case is ignored), and its stand-in the lowest
    // byte with the same key.
    ULONG aulKey[256];
    for (int b = 0; b < 256; ++b) {
        const UCHAR uch = static_cast<UCHAR>(b);
        ULONG ul = 0;
        GpiDecodeCpToUtf32(ulCodePage, &uch, 1, 0, &ul);
        aulKey[b] = fNoCase ? GpiFoldCase(ul) : ul;
        for (int b2 = 0; b2 <= b; ++b2)
            if (aulKey[b2] == aulKey[b]) {
                n.abStandIn[b] = static_cast<BYTE>(b2);
                break;
            }
        n.fPlain = n.fPlain && n.abStandIn[b] == b;
    }
    for (ULONG ul : vulChars) {
        const ULONG ulKey = fNoCase ? GpiFoldCase(ul) : ul;
        int b = 0;
        while (b < 256 && aulKey[b] != ulKey)
            ++b;
        if (b == 256)
            return false;  // no byte shows it
        n.strBytes += static_cast<char>(n.abStandIn[b]);
    }
    return ChooseAnchors(n, ulCodePage);
}

const BYTE* FindNeedleUsing(FinderVectors fv, const BYTE* pb, size_t cb, const LiteralNeedle& n,
                            bool fReverse) {
    const size_t cbN = n.strBytes.size();
    if (cbN == 0 || cb < cbN)
        return nullptr;
#if defined(KV_SPAN_X86)
    const bool fSigns = n.fKelvin || n.fLongS;
    // Too few starts for a round of vectors.
    if (fv == FINDER_PLAIN || cb - cbN < 64)
        return ScalarFind(pb, cb, n, fReverse);
    if (fv == FINDER_AVX2 && HasAvx2())
        return fSigns ? avx2::FindWithSigns(pb, cb, n, fReverse)
                      : avx2::FindPlain(pb, cb, n, fReverse);
    return fSigns ? sse2::FindWithSigns(pb, cb, n, fReverse) : sse2::FindPlain(pb, cb, n, fReverse);
#else
    (void)fv;
    return ScalarFind(pb, cb, n, fReverse);
#endif
}

const BYTE* FindNeedle(const BYTE* pb, size_t cb, const LiteralNeedle& n, bool fReverse) {
    return FindNeedleUsing(FINDER_AVX2, pb, cb, n, fReverse);
}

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
    LiteralNeedle n;
    for (int b = 0; b < 256; ++b)
        n.abStandIn[b] = static_cast<BYTE>(b);
    if (cbN == 0 ||
        !PrepareBytes(n, std::string(reinterpret_cast<const char*>(pN), cbN), fNoCase, 850))
        return nullptr;
    return FindNeedle(pb, cb, n, fReverse);
}
