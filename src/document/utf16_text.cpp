// Text in UTF-16 and behind a byte-order mark: which encoding a file is in
// (its mark, or a zero in every other byte of its text), where its lines
// start (CR and LF are 16-bit units, a unit may be split by a block's edge),
// and its rows as UTF-8, which is what the views draw and the search reads.
// The bytes themselves stay as they are: the hex view shows them.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

ULONG ulNextEncoding = DOCENC_BYTES;
BOOL fNextDetect = FALSE;

constexpr BYTE CR = 13;
constexpr BYTE LF = 10;

// The longest row text converted: a UTF-16 line longer than this shows
// its first ROW_UTF16_MAX bytes.
constexpr ULONG ROW_UTF16_MAX = 64UL << 20;

// The scanner state beyond PENDING_*: the block ended inside a unit, whose
// first byte is kept in bits 16-23.
constexpr ULONG PENDING_CARRY = 0x100;

bool IsTextByte(BYTE b) {
    return b >= 0x20 || b == '\t' || b == CR || b == LF || b == '\f';
}

// UTF-8 of one character below U+10000.
inline ULONG PutBmp(unsigned u, PCH pch) {
    if (u < 0x80) {
        pch[0] = static_cast<CHAR>(u);
        return 1;
    }
    if (u < 0x800) {
        pch[0] = static_cast<CHAR>(0xC0 | (u >> 6));
        pch[1] = static_cast<CHAR>(0x80 | (u & 0x3F));
        return 2;
    }
    pch[0] = static_cast<CHAR>(0xE0 | (u >> 12));
    pch[1] = static_cast<CHAR>(0x80 | ((u >> 6) & 0x3F));
    pch[2] = static_cast<CHAR>(0x80 | (u & 0x3F));
    return 3;
}

constexpr unsigned REPLACEMENT = 0xFFFD;

template <bool fBE>
inline unsigned UnitOf(const BYTE* pb) {
    return fBE ? (static_cast<unsigned>(pb[0]) << 8 | pb[1])
               : (static_cast<unsigned>(pb[1]) << 8 | pb[0]);
}

template <bool fBE>
ULONG Convert(const BYTE* pb, ULONG cb, PCH pchOut) {
    ULONG cbOut = 0;
    ULONG i = 0;
    ULONG iScalarEnd = 0;  // units before this go one by one
    while (i + 1 < cb) {
#if defined(__SSE2__)
        // Sixteen ASCII units at once where they run on.
        if (i >= iScalarEnd && i + 32 <= cb) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 16));
            if (fBE) {
                a = _mm_or_si128(_mm_srli_epi16(a, 8), _mm_slli_epi16(a, 8));
                b = _mm_or_si128(_mm_srli_epi16(b, 8), _mm_slli_epi16(b, 8));
            }
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-128));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pchOut + cbOut),
                                 _mm_packus_epi16(a, b));
                cbOut += 16;
                i += 32;
                continue;
            }
            iScalarEnd = i + 32;
        }
#endif
        const unsigned u = UnitOf<fBE>(pb + i);
        if (u < 0x80) {
            pchOut[cbOut++] = static_cast<CHAR>(u);
            i += 2;
            continue;
        }
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < cb) {
            const unsigned v = UnitOf<fBE>(pb + i + 2);
            if (v >= 0xDC00 && v < 0xE000) {
                const unsigned c = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                pchOut[cbOut++] = static_cast<CHAR>(0xF0 | (c >> 18));
                pchOut[cbOut++] = static_cast<CHAR>(0x80 | ((c >> 12) & 0x3F));
                pchOut[cbOut++] = static_cast<CHAR>(0x80 | ((c >> 6) & 0x3F));
                pchOut[cbOut++] = static_cast<CHAR>(0x80 | (c & 0x3F));
                i += 4;
                continue;
            }
        }
        // A surrogate without its partner stands for no character.
        cbOut += PutBmp(u >= 0xD800 && u < 0xE000 ? REPLACEMENT : u, pchOut + cbOut);
        i += 2;
    }
    if (i < cb)  // half a unit at the file's end
        cbOut += PutBmp(REPLACEMENT, pchOut + cbOut);
    return cbOut;
}

// Hands line starts to the sink in batches.
struct Starts {
    PFNLINESTARTS pfnSink = nullptr;
    PVOID pv = nullptr;
    ULONGLONG aull[256];
    ULONG c = 0;
    bool Add(ULONGLONG ull) {
        aull[c++] = ull;
        if (c < 256)
            return true;
        c = 0;
        return pfnSink(aull, 256, pv) != FALSE;
    }
    bool Flush() {
        const ULONG cHad = c;
        c = 0;
        return cHad == 0 || pfnSink(aull, cHad, pv) != FALSE;
    }
};

// Units lie at even offsets of the file. A terminator's line start is
// handed on when the unit after it is seen (a CR's LF moves it past the
// LF); one at the block's end waits in *pfPending, with the first byte of
// a unit the edge splits.
template <bool fBE>
BOOL ScanUtf16(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending, PFNLINESTARTS pfnSink,
               PVOID pv) {
    if (cb == 0)
        return TRUE;
    Starts out;
    out.pfnSink = pfnSink;
    out.pv = pv;
    const ULONG st = *pfPending;
    ULONG pend = st & 3;
    const bool fCarry = (st & PENDING_CARRY) != 0;
    ULONGLONG ibPend = fCarry ? ibBlock - 1 : ibBlock;
    auto Take = [&](unsigned u, ULONGLONG ibUnit) -> bool {
        if (pend != PENDING_NONE) {
            if (pend == PENDING_CR && u == LF) {
                pend = PENDING_LF;
                ibPend = ibUnit + 2;
                return true;
            }
            if (!out.Add(ibPend))
                return false;
            pend = PENDING_NONE;
        }
        if (u == CR || u == LF) {
            pend = u == CR ? PENDING_CR : PENDING_LF;
            ibPend = ibUnit + 2;
        }
        return true;
    };
    ULONG i = 0;
    if (fCarry) {
        const BYTE ab[2] = {static_cast<BYTE>(st >> 16), pb[0]};
        if (!Take(UnitOf<fBE>(ab), ibBlock - 1))
            return FALSE;
        i = 1;
    } else if (ibBlock & 1) {
        i = 1;  // a block that begins inside a unit nobody saw: its byte is text
    }
    // The byte of a unit that holds CR or LF: the low one, first in LE.
    const ULONG ulLowParity = fBE ? 1 : 0;
    while (i + 1 < cb) {
        if (pend != PENDING_NONE) {
            if (!Take(UnitOf<fBE>(pb + i), ibBlock + i))
                return FALSE;
            i += 2;
            continue;
        }
        const BYTE* q = FindEitherByte(pb + i, pb + cb, CR, LF);
        const ULONG p = static_cast<ULONG>(q - pb);
        if (p >= cb) {
            i = cb - ((cb - i) & 1);
            break;
        }
        if (((ibBlock + p) & 1) != ulLowParity) {
            // The high byte of a unit: not a line end.
            i = fBE ? p + 2 : p + 1;
            continue;
        }
        const ULONG pu = fBE ? p - 1 : p;
        if (pu + 1 >= cb) {
            i = pu;
            break;
        }
        if (!Take(UnitOf<fBE>(pb + pu), ibBlock + pu))
            return FALSE;
        i = pu + 2;
    }
    // A block that ends at an odd offset ends inside a unit.
    ULONG stOut = pend;
    if ((ibBlock + cb) & 1)
        stOut |= PENDING_CARRY | static_cast<ULONG>(pb[cb - 1]) << 16;
    *pfPending = stOut;
    return out.Flush() ? TRUE : FALSE;
}

// Reused buffers of the thread converting a row.
std::vector<BYTE>& RawScratch() {
    thread_local std::vector<BYTE> v;
    return v;
}
std::vector<CHAR>& TextScratch() {
    thread_local std::vector<CHAR> v;
    return v;
}

}  // namespace

void SetDocEncoding(ULONG ulEncoding, BOOL fDetect) {
    ulNextEncoding = ulEncoding <= DOCENC_UTF16BE ? ulEncoding : DOCENC_BYTES;
    fNextDetect = fDetect;
}

ULONG QueryDocEncoding() {
    return doc.ulEncoding;
}

ULONG DetectTextEncoding(const BYTE* pb, ULONG cb) {
    if (cb >= 2 && pb[0] == 0xFF && pb[1] == 0xFE)
        return DOCENC_UTF16LE;
    if (cb >= 2 && pb[0] == 0xFE && pb[1] == 0xFF)
        return DOCENC_UTF16BE;
    if (cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF)
        return DOCENC_UTF8;
    // Without a mark: text whose characters are nearly all below U+0100
    // has a zero in every other byte. Binary data with zeros in it rarely
    // keeps them to one side, and its other bytes are rarely text.
    cb = std::min<ULONG>(cb, DETECT_SAMPLE) & ~1UL;
    if (cb < 4)
        return DOCENC_BYTES;
    ULONG cLe = 0, cBe = 0;
    for (ULONG i = 0; i < cb; i += 2) {
        if (pb[i + 1] == 0 && pb[i] != 0 && IsTextByte(pb[i]))
            ++cLe;
        else if (pb[i] == 0 && pb[i + 1] != 0 && IsTextByte(pb[i + 1]))
            ++cBe;
    }
    const ULONG cUnits = cb / 2;
    if (cLe * 20 >= cUnits * 19)
        return DOCENC_UTF16LE;
    if (cBe * 20 >= cUnits * 19)
        return DOCENC_UTF16BE;
    return DOCENC_BYTES;
}

ULONG Utf16ToUtf8(const BYTE* pb, ULONG cb, BOOL fBigEndian, PCH pchOut) {
    return fBigEndian ? Convert<true>(pb, cb, pchOut) : Convert<false>(pb, cb, pchOut);
}

BOOL ScanUtf16LeStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                       PFNLINESTARTS pfnSink, PVOID pv) {
    return ScanUtf16<false>(pb, cb, ibBlock, pfPending, pfnSink, pv);
}

BOOL ScanUtf16BeStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                       PFNLINESTARTS pfnSink, PVOID pv) {
    return ScanUtf16<true>(pb, cb, ibBlock, pfPending, pfnSink, pv);
}

bool IsUtf16(ULONG ulEncoding) {
    return ulEncoding == DOCENC_UTF16LE || ulEncoding == DOCENC_UTF16BE;
}

ULONG ResolveEncoding(HFILE hf, ULONGLONG cbFile, ULONG ulFormat) {
    ULONG ulEnc = ulNextEncoding;
    BYTE ab[4] = {};
    ULONG cbGot = 0;
    PBYTE pb = ReadBuffer();
    const ULONG cbWant = static_cast<ULONG>(std::min<ULONGLONG>(cbFile, DETECT_SAMPLE));
    if (pb && cbWant && DosReadAt(hf, 0, pb, cbWant, &cbGot) == NO_ERROR && cbGot > 0) {
        std::memcpy(ab, pb, std::min<ULONG>(cbGot, 4));
        if (fNextDetect && ulFormat == RECFM_LINES) {
            const ULONG ulFound = DetectTextEncoding(pb, cbGot);
            if (ulFound != DOCENC_BYTES)
                ulEnc = ulFound;
        }
    }
    // Line ends in 16-bit units only for a file framed by its line ends.
    if (IsUtf16(ulEnc) && ulFormat != RECFM_LINES)
        ulEnc = DOCENC_BYTES;
    doc.ullFirstText = 0;
    if (ulFormat == RECFM_LINES) {
        // The byte-order mark of the encoding in force is no text.
        if (ulEnc == DOCENC_UTF8 && cbGot >= 3 && ab[0] == 0xEF && ab[1] == 0xBB && ab[2] == 0xBF)
            doc.ullFirstText = 3;
        else if (ulEnc == DOCENC_UTF16LE && cbGot >= 2 && ab[0] == 0xFF && ab[1] == 0xFE)
            doc.ullFirstText = 2;
        else if (ulEnc == DOCENC_UTF16BE && cbGot >= 2 && ab[0] == 0xFE && ab[1] == 0xFF)
            doc.ullFirstText = 2;
    }
    return ulEnc;
}

ULONGLONG Utf16TextEnd(ULONGLONG ibStart, ULONGLONG ibEnd, bool fBE) {
    if (ibEnd < ibStart + 2 || (ibEnd & 1) != 0)
        return ibEnd;  // no whole unit, or half a unit last: no terminator
    BYTE ab[4] = {};
    const ULONG cbTail = ibEnd >= ibStart + 4 ? 4 : 2;
    if (ReadDocBytes(ibEnd - cbTail, ab, cbTail) != cbTail)
        return ibEnd;
    const BYTE* pbLast = ab + cbTail - 2;
    const unsigned u = fBE ? UnitOf<true>(pbLast) : UnitOf<false>(pbLast);
    if (u == CR)
        return ibEnd - 2;
    if (u != LF)
        return ibEnd;
    if (cbTail == 4 && (fBE ? UnitOf<true>(ab) : UnitOf<false>(ab)) == CR)
        return ibEnd - 4;
    return ibEnd - 2;
}

ULONGLONG FetchUtf16Text(const TextRowSpan& span, PCH pchOut, ULONG cbRoom, ULONG* pcbOut,
                         const CHAR** ppchAll) {
    const bool fBE = span.ulEncoding == DOCENC_UTF16BE;
    const ULONGLONG ibText = Utf16TextEnd(span.ibStart, span.ibEnd, fBE);
    const ULONG cbRaw =
        static_cast<ULONG>(std::min<ULONGLONG>(ibText - span.ibStart, ROW_UTF16_MAX));
    std::vector<BYTE>& raw = RawScratch();
    std::vector<CHAR>& text = TextScratch();
    raw.resize(cbRaw);
    const ULONG cbGot = cbRaw ? ReadDocBytes(span.ibStart, raw.data(), cbRaw) : 0;
    text.resize(static_cast<std::size_t>(cbGot) / 2 * 3 + 4);
    const ULONG cbText = Utf16ToUtf8(raw.data(), cbGot, fBE, text.data());
    const ULONG cbCopy = std::min(cbText, cbRoom);
    if (cbCopy)
        std::memcpy(pchOut, text.data(), cbCopy);
    *pcbOut = cbCopy;
    if (ppchAll)
        *ppchAll = text.data();
    return cbText;
}
