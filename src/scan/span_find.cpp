// Finders over runs of whole rows (SearchRows): a literal's bytes, exact or
// ASCII case-ignoring, forward and backward, and a pattern run over the run
// itself. Each says only where a candidate starts; the scan tests that row
// on its own, so the row-by-row answer stays the one reported.
#include "scan/scan_internal.h"

#include <cctype>
#include <cstring>

#include "platform/pmgpi/pmgpi.h"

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

}  // namespace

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

namespace {

// The chain's first place, or with fVerify the first place whose lines the
// pattern matches. The lines run from the LF before the place to the LF
// after the chain: whole rows whatever their ends. A line with a byte from
// 0x80 up, or one the pattern gave up on, is left to the row test.
ULONG FindChainInSpan(const BulkPlan& plan, const BYTE* pb, ULONG cb, BOOL fReverse,
                      PULONG pibHit) {
    const ClassChain& chain = plan.chain;
    for (ULONG ib = 0; ib < cb;) {
        const BYTE* p = FindClassChain(pb + ib, cb - ib, chain, fReverse != FALSE);
        if (!p)
            return SPAN_NONE;
        const ULONG ibAt = static_cast<ULONG>(p - pb);
        REGEXP* pre = plan.spCompiled.get();
        if (fReverse || !plan.fVerify || !pre) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        ULONG ibLine = ibAt;
        while (ibLine > ib && pb[ibLine - 1] != '\n')
            --ibLine;
        const auto* pLf = static_cast<const BYTE*>(
            std::memchr(pb + ibAt + chain.cPos - 1, '\n', cb - (ibAt + chain.cPos - 1)));
        const ULONG ibEnd = pLf ? static_cast<ULONG>(pLf - pb) + 1 : cb;
        const char* pch = reinterpret_cast<const char*>(pb + ibLine);
        if (HasHighByteSpan(pb + ibLine, ibEnd - ibLine)) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        if (RegExecute(pre, pch, ibEnd - ibLine, nullptr, nullptr)) {
            *pibHit = static_cast<ULONG>(pre->pchMatch - reinterpret_cast<const char*>(pb));
            return SPAN_HIT;
        }
        if (RegLimitReached()) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        ib = ibEnd;
    }
    return SPAN_NONE;
}

}  // namespace

ULONG FindInSpan(const BYTE* pb, ULONG cb, BOOL fReverse, PVOID pv, PULONG pibHit) {
    const auto& plan = *static_cast<const BulkPlan*>(pv);
    if (plan.kind == BulkPlan::CLASSES)
        return FindChainInSpan(plan, pb, cb, fReverse, pibHit);
    if (plan.kind == BulkPlan::PATTERN) {
        // The pattern sees the bytes as the row test would only when all
        // are ASCII; it runs forward only.
        if (fReverse || HasHighByteSpan(pb, cb))
            return SPAN_GIVEUP;
        REGEXP* pre = plan.spCompiled.get();
        if (!pre)
            return SPAN_GIVEUP;
        const char* pch = reinterpret_cast<const char*>(pb);
        if (!RegExecute(pre, pch, cb, nullptr, nullptr))
            return RegLimitReached() ? SPAN_GIVEUP : SPAN_NONE;
        *pibHit = static_cast<ULONG>(pre->pchMatch - pch);
        return SPAN_HIT;
    }
    const auto* pN = reinterpret_cast<const BYTE*>(plan.strNeedle.data());
    const BYTE* pHit =
        FindLiteral(pb, cb, pN, plan.strNeedle.size(), plan.fNoCase, fReverse != FALSE);
    if (!pHit)
        return SPAN_NONE;
    *pibHit = static_cast<ULONG>(pHit - pb);
    return SPAN_HIT;
}

ULONG FindInHexBytes(const BYTE* pb, ULONG cb, ULONGLONG ibBase, BOOL fReverse, PVOID pv,
                     PULONG pibHit) {
    const auto& plan = *static_cast<const BulkPlan*>(pv);
    const auto* pN = reinterpret_cast<const BYTE*>(plan.strNeedle.data());
    const size_t cbN = plan.strNeedle.size();
    // Each hex row is tested alone, its character column shut by "*": a
    // place the needle crosses the edge of a row of 16 is no candidate.
    auto InOneRow = [&](const BYTE* p) {
        const ULONGLONG ib = ibBase + static_cast<ULONGLONG>(p - pb);
        return ib % 16 + cbN <= 16;
    };
    if (!fReverse) {
        for (const BYTE* p = pb; p < pb + cb;) {
            const BYTE* pHit =
                FindLiteral(p, static_cast<size_t>(pb + cb - p), pN, cbN, plan.fNoCase, false);
            if (!pHit)
                return SPAN_NONE;
            if (InOneRow(pHit)) {
                *pibHit = static_cast<ULONG>(pHit - pb);
                return SPAN_HIT;
            }
            p = pHit + 1;
        }
        return SPAN_NONE;
    }
    for (size_t cbLeft = cb; cbLeft >= cbN;) {
        const BYTE* pHit = FindLiteral(pb, cbLeft, pN, cbN, plan.fNoCase, true);
        if (!pHit)
            return SPAN_NONE;
        if (InOneRow(pHit)) {
            *pibHit = static_cast<ULONG>(pHit - pb);
            return SPAN_HIT;
        }
        // The places that start before this one.
        cbLeft = static_cast<size_t>(pHit - pb) + cbN - 1;
    }
    return SPAN_NONE;
}

namespace {

// Skips the escape at pat[i] == '\\'; sets fLiteral (and chLiteral) when it
// stands for one printable ASCII character, fAssert when it is an anchor
// or a kind the pattern test below does not accept. FALSE: give up.
bool SkipEscape(const std::string& pat, size_t& i, bool& fLiteral, char& chLiteral, bool& fAssert) {
    fLiteral = fAssert = false;
    if (i + 1 >= pat.size())
        return false;
    const char ch = pat[i + 1];
    i += 2;
    auto SkipBraced = [&](char chOpen, char chClose) {
        if (i < pat.size() && pat[i] == chOpen) {
            const size_t j = pat.find(chClose, i);
            if (j == std::string::npos)
                return false;
            i = j + 1;
        }
        return true;
    };
    const bool fAlnum =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (!fAlnum) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
            return true;  // an atom, not a literal we take
        fLiteral = true;
        chLiteral = ch;
        return true;
    }
    switch (ch) {
    case 'Q':
    case 'E':
        return false;
    case 'x':
        if (i < pat.size() && pat[i] == '{')
            return SkipBraced('{', '}');
        for (int k = 0;
             k < 2 && i < pat.size() && std::isxdigit(static_cast<unsigned char>(pat[i])); ++k)
            ++i;
        return true;
    case 'o':
    case 'N':
        return SkipBraced('{', '}');
    case 'c':
        if (i >= pat.size())
            return false;
        ++i;
        return true;
    case 'p':
    case 'P':
        if (i < pat.size() && pat[i] == '{')
            return SkipBraced('{', '}');
        if (i >= pat.size())
            return false;
        ++i;
        return true;
    case 'g':
    case 'k':
        fAssert = true;  // back references: not taken by the pattern test
        if (i < pat.size() && (pat[i] == '{' || pat[i] == '<' || pat[i] == '\''))
            return SkipBraced(pat[i], pat[i] == '{' ? '}' : pat[i] == '<' ? '>' : '\'');
        if (i < pat.size() && (pat[i] == '-' || pat[i] == '+'))
            ++i;
        while (i < pat.size() && std::isdigit(static_cast<unsigned char>(pat[i])))
            ++i;
        return true;
    case 'b':
    case 'B':
    case 'A':
    case 'z':
    case 'Z':
    case 'G':
    case 'K':
    case 'C':
        fAssert = true;
        return true;
    default:
        if (ch >= '0' && ch <= '9') {
            fAssert = true;  // a back reference or an octal code
            while (i < pat.size() && std::isdigit(static_cast<unsigned char>(pat[i])))
                ++i;
        }
        return true;
    }
}

// Skips the class at pat[i] == '['; FALSE when it does not end.
bool SkipClass(const std::string& pat, size_t& i) {
    ++i;
    if (i < pat.size() && pat[i] == '^')
        ++i;
    if (i < pat.size() && pat[i] == ']')
        ++i;
    while (i < pat.size()) {
        const char ch = pat[i];
        if (ch == '\\') {
            i += 2;
        } else if (ch == '[' && i + 1 < pat.size() &&
                   (pat[i + 1] == ':' || pat[i + 1] == '.' || pat[i + 1] == '=')) {
            const char chEnd = pat[i + 1];
            size_t j = i + 2;
            while (j + 1 < pat.size() && !(pat[j] == chEnd && pat[j + 1] == ']'))
                ++j;
            if (j + 1 >= pat.size())
                return false;
            i = j + 2;
        } else if (ch == ']') {
            ++i;
            return true;
        } else {
            ++i;
        }
    }
    return false;
}

// A quantifier "{n}", "{n,}" or "{n,m}" at pat[i]; its length, or 0.
size_t BraceQuantifier(const std::string& pat, size_t i) {
    size_t j = i + 1;
    size_t cDigits = 0;
    while (j < pat.size() && std::isdigit(static_cast<unsigned char>(pat[j]))) {
        ++j;
        ++cDigits;
    }
    if (cDigits == 0)
        return 0;
    if (j < pat.size() && pat[j] == ',') {
        ++j;
        while (j < pat.size() && std::isdigit(static_cast<unsigned char>(pat[j])))
            ++j;
    }
    return j < pat.size() && pat[j] == '}' ? j + 1 - i : 0;
}

}  // namespace

void AnalysePattern(const std::string& pat, std::string& strLiteral, bool& fSpanSafe) {
    // Read at the top level: a run of plain characters there, none of them
    // made optional or repeated by a quantifier, is in every match. A
    // pattern without anchors, look-arounds, back references, possessive
    // or atomic parts and option settings matches a row wherever it
    // matches the same bytes with more text after them, so run over many
    // rows it finds a candidate in or before every row it matches alone.
    strLiteral.clear();
    fSpanSafe = false;
    bool fSafe = true;
    bool fLiteralOk = true;
    std::string strRun, strBest;
    auto EndRun = [&] {
        if (strRun.size() > strBest.size())
            strBest = strRun;
        strRun.clear();
    };
    bool fPrevLiteral = false;  // the last atom is the last character of strRun
    bool fPrevQuant = false;    // the last thing read was a quantifier
    int iDepth = 0;
    for (size_t i = 0; i < pat.size();) {
        const char ch = pat[i];
        bool fQuant = false;
        size_t cbQuant = 0;
        if (ch == '*' || ch == '+' || ch == '?')
            cbQuant = 1;
        else if (ch == '{')
            cbQuant = BraceQuantifier(pat, i);
        if (cbQuant) {
            // "+" after a quantifier makes it possessive; "?" lazy.
            if (fPrevQuant && ch == '+')
                fSafe = false;
            if (iDepth == 0 && fPrevLiteral && !strRun.empty())
                strRun.pop_back();
            if (iDepth == 0)
                EndRun();
            i += cbQuant;
            fQuant = true;
            fPrevLiteral = false;
            fPrevQuant = fQuant;
            continue;
        }
        fPrevQuant = false;
        bool fLiteral = false;
        char chLiteral = 0;
        if (ch == '\\') {
            bool fAssert = false;
            if (!SkipEscape(pat, i, fLiteral, chLiteral, fAssert))
                return;
            if (fAssert)
                fSafe = false;
        } else if (ch == '[') {
            if (!SkipClass(pat, i))
                return;
        } else if (ch == '(') {
            if (i + 1 < pat.size() && pat[i + 1] == '*')
                return;  // verbs change how the pattern reads
            if (i + 1 < pat.size() && pat[i + 1] == '?') {
                if (i + 2 >= pat.size() || pat[i + 2] != ':') {
                    // Options, look-arounds, atomic and named groups.
                    fSafe = false;
                    fLiteralOk = false;
                }
            }
            ++iDepth;
            ++i;
            if (iDepth == 1)
                EndRun();
        } else if (ch == ')') {
            if (--iDepth < 0)
                return;
            ++i;
        } else if (ch == '|') {
            if (iDepth == 0)
                fLiteralOk = false;
            ++i;
        } else if (ch == '^' || ch == '$') {
            fSafe = false;
            ++i;
        } else {
            const auto b = static_cast<unsigned char>(ch);
            fLiteral = b >= 0x20 && b < 0x7F && ch != '.';
            chLiteral = ch;
            ++i;
        }
        if (iDepth == 0 && fLiteral) {
            strRun += chLiteral;
            fPrevLiteral = true;
        } else {
            if (iDepth == 0)
                EndRun();
            fPrevLiteral = false;
        }
    }
    if (iDepth != 0)
        return;
    EndRun();
    if (fLiteralOk)
        strLiteral = strBest;
    fSpanSafe = fSafe;
}

namespace {

// Skips the group at pat[i] == '(' with all it holds; FALSE when it does
// not end.
bool SkipGroup(const std::string& pat, size_t& i) {
    int iDepth = 0;
    while (i < pat.size()) {
        const char ch = pat[i];
        if (ch == '\\') {
            if (i + 1 < pat.size() && (pat[i + 1] == 'Q' || pat[i + 1] == 'E'))
                return false;
            i += 2;
        } else if (ch == '[') {
            if (!SkipClass(pat, i))
                return false;
        } else {
            if (ch == '(')
                ++iDepth;
            else if (ch == ')' && --iDepth == 0) {
                ++i;
                return true;
            }
            ++i;
        }
    }
    return false;
}

}  // namespace

bool AnalyseClassChain(const std::string& pat, ClassChain& chain) {
    // Read at the top level, atom by atom: an atom of a known class that
    // must occur at least m times adds m positions; a fixed count keeps the
    // run going, a count that may grow ends it after them and starts the
    // next run with them. Anything else (groups, anchors, ".", other
    // escapes, optional atoms) ends the run.
    using CK = ClassChain::ClassKind;
    struct Pos {
        CK kind;
        BYTE b;
    };
    std::vector<Pos> vRun, vBest;
    auto Score = [](const std::vector<Pos>& v) {
        size_t n = 0;
        for (const Pos& p : v)
            n += p.kind == ClassChain::BYTE_ONLY ? 4 : 1;
        return n;
    };
    auto EndRun = [&] {
        if (Score(vRun) > Score(vBest))
            vBest = vRun;
        vRun.clear();
    };
    for (size_t i = 0; i < pat.size();) {
        const char ch = pat[i];
        if (ch == '*' || ch == '+' || ch == '?' || ch == '{' || ch == '|' || ch == ')')
            return false;  // a quantifier with nothing before it, alternatives, or worse
        bool fKnown = false;
        Pos pos{ClassChain::BYTE_ONLY, 0};
        if (ch == '\\') {
            const char chNext = i + 1 < pat.size() ? pat[i + 1] : '\0';
            if (chNext == 'd' || chNext == 'w' || chNext == 's') {
                fKnown = true;
                pos.kind = chNext == 'd'   ? ClassChain::DIGIT
                           : chNext == 'w' ? ClassChain::WORD
                                           : ClassChain::SPACE;
                i += 2;
            } else {
                bool fLiteral = false, fAssert = false;
                char chLiteral = 0;
                if (!SkipEscape(pat, i, fLiteral, chLiteral, fAssert))
                    return false;
                if (fLiteral) {
                    fKnown = true;
                    pos.b = static_cast<BYTE>(chLiteral);
                }
            }
        } else if (ch == '[') {
            if (pat.compare(i, 5, "[0-9]") == 0) {
                fKnown = true;
                pos.kind = ClassChain::DIGIT;
            }
            if (!SkipClass(pat, i))
                return false;
        } else if (ch == '(') {
            // Verbs and option settings change how the rest reads.
            if (i + 1 < pat.size() && (pat[i + 1] == '*' || pat[i + 1] == '?') &&
                pat.compare(i, 3, "(?:") != 0)
                return false;
            if (!SkipGroup(pat, i))
                return false;
        } else if (static_cast<unsigned char>(ch) >= 0x80) {
            ++i;  // a character beyond ASCII: one atom
            while (i < pat.size() && (static_cast<unsigned char>(pat[i]) & 0xC0) == 0x80)
                ++i;
        } else {
            const auto b = static_cast<unsigned char>(ch);
            fKnown = b >= 0x20 && b < 0x7F && ch != '.' && ch != '^' && ch != '$';
            pos.b = b;
            ++i;
        }
        // The quantifier, if any, and its lazy or possessive mark.
        size_t cMin = 1, cMax = 1;
        bool fQuant = false;
        if (i < pat.size()) {
            const char chQ = pat[i];
            fQuant = chQ == '*' || chQ == '+' || chQ == '?' || chQ == '{';
            if (chQ == '*' || chQ == '+' || chQ == '?') {
                cMin = chQ == '+' ? 1 : 0;
                cMax = chQ == '?' ? 1 : SIZE_MAX;
                ++i;
            } else if (chQ == '{') {
                const size_t cbQ = BraceQuantifier(pat, i);
                if (cbQ == 0)
                    return false;  // read as a quantifier by some versions
                const std::string strQ = pat.substr(i + 1, cbQ - 2);
                const size_t ibComma = strQ.find(',');
                cMin = std::stoul(strQ.substr(0, ibComma).substr(0, 6));
                if (ibComma == std::string::npos)
                    cMax = cMin;
                else if (ibComma + 1 == strQ.size())
                    cMax = SIZE_MAX;
                else
                    cMax = std::stoul(strQ.substr(ibComma + 1).substr(0, 6));
                i += cbQ;
            }
            if (fQuant && i < pat.size() && (pat[i] == '?' || pat[i] == '+'))
                ++i;
        }
        if (!fKnown || cMin == 0 || cMax < cMin) {
            EndRun();
            continue;
        }
        for (size_t k = 0; k < cMin && vRun.size() < ClassChain::kMaxPos; ++k)
            vRun.push_back(pos);
        if (cMax != cMin) {
            EndRun();
            for (size_t k = 0; k < cMin && vRun.size() < ClassChain::kMaxPos; ++k)
                vRun.push_back(pos);
        }
        if (vRun.size() >= ClassChain::kMaxPos)
            EndRun();  // the run so far is kept; what follows starts afresh
    }
    EndRun();
    chain = ClassChain{};
    for (const Pos& p : vBest) {
        const ClassChain::Class c{p.kind, p.kind == ClassChain::BYTE_ONLY ? p.b : BYTE(0)};
        ULONG k = 0;
        while (k < chain.cClasses && !(chain.aClass[k] == c))
            ++k;
        if (k == chain.cClasses) {
            if (chain.cClasses == ClassChain::kMaxClasses)
                break;  // a shorter chain is still in every match
            chain.aClass[chain.cClasses++] = c;
        }
        chain.aiPos[chain.cPos++] = static_cast<BYTE>(k);
    }
    return chain.cPos > 0;
}

namespace {

// The characters of a numbered row's prefix: digits, a colon and a blank.
bool InPrefixAlphabet(char ch) {
    return (ch >= '0' && ch <= '9') || ch == ':' || ch == ' ';
}

// In the numbered view a match may begin in the prefix; the part of it
// from its first character that no prefix holds is in the line's own bytes.
// That part of a literal, or of a chain (none when a chain's bytes never
// leave the prefix's kinds).
// Whether ch, in a target or as a byte of the file, can only be matched in
// a hex row's character column and stands there for itself: none of the
// generated characters (the offset's and the pairs' digits, ":", "-", the
// blanks, the "*" around the column) nor the "." shown for control bytes.
bool OnlyInHexColumn(char ch, bool fNoCase) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (uch <= 0x20 || uch >= 0x7F)
        return false;
    if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (fNoCase && ch >= 'A' && ch <= 'F'))
        return false;
    return ch != ':' && ch != '-' && ch != '*' && ch != '.';
}

// The hex view: a target whose every match holds a literal made only of
// such characters is found where the file's bytes hold the literal inside
// one row of 16, and the row test has the last word. Other targets may
// match in the generated parts and are tested row by row.
BulkPlan PlanHexColumn(const SearchTarget& tgt, ULONG ulCodePage) {
    BulkPlan plan;
    if (!GpiCpKeepsAscii(ulCodePage))
        return plan;
    std::string strNeedle;
    bool fNoCase = false;
    if (!tgt.fRegExp) {
        if (!tgt.fAscii || (!tgt.fCaseSensitive && ulCodePage == 1208 && tgt.fFoldHazard))
            return plan;
        fNoCase = !tgt.fCaseSensitive;
        strNeedle = fNoCase ? tgt.strLowerAscii : tgt.strText;
    } else {
        if (!tgt.spCompiled)
            return plan;
        bool fSpanSafe = false;
        AnalysePattern(tgt.strText, strNeedle, fSpanSafe);
    }
    // Longer than a row, it could never lie in one.
    if (strNeedle.empty() || strNeedle.size() > 16)
        return plan;
    for (char ch : strNeedle)
        if (!OnlyInHexColumn(ch, fNoCase))
            return plan;
    plan.kind = BulkPlan::HEX_COLUMN;
    plan.strNeedle = strNeedle;
    plan.fNoCase = fNoCase;
    return plan;
}

std::string PastPrefix(const std::string& str) {
    size_t k = 0;
    while (k < str.size() && InPrefixAlphabet(str[k]))
        ++k;
    return str.substr(k);
}
bool ChainPastPrefix(ClassChain& chain) {
    ULONG j = 0;
    while (j < chain.cPos) {
        const ClassChain::Class& c = chain.aClass[chain.aiPos[j]];
        if (c.kind == ClassChain::BYTE_ONLY && !InPrefixAlphabet(static_cast<char>(c.b)))
            break;
        ++j;
    }
    if (j == chain.cPos)
        return false;
    for (ULONG k = j; k < chain.cPos; ++k)
        chain.aiPos[k - j] = chain.aiPos[k];
    chain.cPos -= j;
    return true;
}

}  // namespace

BulkPlan PlanBulk(const SearchTarget& tgt, ULONG ulCodePage, ViewMode lMode, BOOL fReverse) {
    BulkPlan plan;
    if (lMode == VIEW_HEX)
        return PlanHexColumn(tgt, ulCodePage);
    // The text view hands the file's bytes unchanged, and a page that keeps
    // ASCII decodes ASCII bytes to themselves and no other bytes to ASCII.
    // A numbered row is its line after a prefix: what lies past the prefix
    // is looked for in the lines, and the row test has the last word.
    const bool fNumbered = lMode == VIEW_LINENUM;
    if ((lMode != VIEW_TEXT && !fNumbered) || !GpiCpKeepsAscii(ulCodePage))
        return plan;
    const std::string& str = tgt.strText;
    if (!tgt.fRegExp) {
        // As the row test's byte path; a terminator in the target could
        // never match within a row.
        if (str.empty() || !tgt.fAscii || str.find_first_of("\r\n") != std::string::npos)
            return plan;
        // Under 1208 a row with a Kelvin sign or a long s may match k or s.
        if (!tgt.fCaseSensitive && ulCodePage == 1208 && tgt.fFoldHazard)
            return plan;
        plan.fNoCase = !tgt.fCaseSensitive;
        plan.strNeedle = plan.fNoCase ? tgt.strLowerAscii : str;
        if (fNumbered)
            plan.strNeedle = PastPrefix(plan.strNeedle);
        if (!plan.strNeedle.empty())
            plan.kind = BulkPlan::LITERAL;
        return plan;
    }
    if (!tgt.spCompiled)
        return plan;
    std::string strLiteral;
    bool fSpanSafe = false;
    AnalysePattern(str, strLiteral, fSpanSafe);
    if (fNumbered) {
        // The pattern run over the lines would not see the prefix.
        strLiteral = PastPrefix(strLiteral);
        fSpanSafe = false;
    }
    // A long literal is rare in most text: look for it first. The pattern
    // itself runs forward only.
    // Without a long literal, a chain of classes with a byte in it or of
    // four and more positions is rare enough to look for first; the
    // pattern then tries the lines around each place (forward, where that
    // is exact).
    ClassChain chain;
    bool fChain = strLiteral.size() < 3 && AnalyseClassChain(str, chain) &&
                  (!fNumbered || ChainPastPrefix(chain));
    if (fChain) {
        // A chain of bytes alone is a literal, which the literal finder
        // does better.
        bool fByte = false, fClass = false;
        for (ULONG c = 0; c < chain.cClasses; ++c)
            (chain.aClass[c].kind == ClassChain::BYTE_ONLY ? fByte : fClass) = true;
        fChain = fClass && (chain.cPos >= 4 || (fByte && chain.cPos >= 2));
    }
    if (fChain) {
        plan.kind = BulkPlan::CLASSES;
        plan.chain = chain;
        if (fSpanSafe && !fReverse) {
            PREGEXP pre = RegCompileEx(str.c_str(), REG_ASCII_TEXT);
            if (pre) {
                plan.spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
                plan.fVerify = true;
            }
        }
    } else if (!strLiteral.empty() && (strLiteral.size() >= 3 || fReverse || !fSpanSafe)) {
        plan.kind = BulkPlan::LITERAL;
        plan.strNeedle = strLiteral;
    } else if (fSpanSafe && !fReverse) {
        // The runs it is given are ASCII: the record without Unicode
        // properties finds the same there, several times faster.
        PREGEXP pre = RegCompileEx(str.c_str(), REG_ASCII_TEXT);
        if (pre) {
            plan.kind = BulkPlan::PATTERN;
            plan.spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
        }
    }
    return plan;
}
