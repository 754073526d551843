// The hex row from tables: a template of the fixed characters copied whole,
// each byte's pair and the blank after it stored as one word, and on x86 the
// character column of a full row made in one step.
#include "document/hex_row.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "document/document.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

struct Tables {
    std::array<uint32_t, 256> pair{};  // "hh  " of a byte, in memory order
    std::array<uint16_t, 256> digits{};
    std::array<char, 256> glyph{};
    std::array<char, HEX_ROW_WIDTH> blank{};  // a row of no bytes
    Tables() {
        static const char kDigits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            const char ach[4] = {kDigits[b >> 4], kDigits[b & 15], ' ', ' '};
            std::memcpy(&pair[b], ach, 4);
            std::memcpy(&digits[b], ach, 2);
            glyph[b] = (b < 32 || b == 0x80) ? '.' : static_cast<char>(b);
        }
        blank.fill(' ');
        blank[5] = ':';
        blank[61] = '*';
        blank[78] = '*';
    }
};
const Tables kT;

void PutHex16(char* pch, ULONG ul) {
    std::memcpy(pch, &kT.digits[(ul >> 8) & 0xFF], 2);
    std::memcpy(pch + 2, &kT.digits[ul & 0xFF], 2);
}

// Past 4 GiB the high part of the offset takes as many digits as it needs,
// from the blanks around it (7 of them reach 16 TiB). Past that the colon
// goes too and the offset is 12 plain digits, which reach 256 TiB; larger
// offsets keep their low 48 bits (no file system here holds such a file).
void PutWideAddress(char* pch, ULONGLONG ull) {
    char achHigh[16];
    int cch = 0;
    for (ULONGLONG u = ull >> 16; u; u >>= 4)
        achHigh[cch++] = "0123456789abcdef"[u & 15];
    pch[5] = ' ';
    if (cch > 7) {
        for (int i = 0; i < 12; ++i)
            pch[11 - i] = "0123456789abcdef"[(ull >> (4 * i)) & 15];
        return;
    }
    const int ichColon = cch <= 5 ? 1 + cch : cch;
    for (int i = 0; i < cch; ++i)
        pch[ichColon - 1 - i] = achHigh[i];
    pch[ichColon] = ':';
    PutHex16(pch + ichColon + 1, static_cast<ULONG>(ull & 0xFFFF));
}

}  // namespace

void FormatHexRow(const BYTE* pb, ULONG cb, ULONGLONG ullOffset, char* pch) {
    if (cb > 16)
        cb = 16;
    std::memcpy(pch, kT.blank.data(), HEX_ROW_WIDTH);
    if (ullOffset >> 32) {
        PutWideAddress(pch, ullOffset);
    } else {
        PutHex16(pch + 1, static_cast<ULONG>(ullOffset >> 16));
        PutHex16(pch + 6, static_cast<ULONG>(ullOffset & 0xFFFF));
    }
    // Each word also blanks the first place of the next pair, written after.
    for (ULONG i = 0; i < cb; ++i)
        std::memcpy(pch + 12 + 3 * i, &kT.pair[pb[i]], 4);
    if (cb >= 8)
        pch[35] = '-';
#if defined(__x86_64__)
    if (cb == 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i fCtl =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v),
                         _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x80))));
        const __m128i g =
            _mm_or_si128(_mm_andnot_si128(fCtl, v), _mm_and_si128(fCtl, _mm_set1_epi8('.')));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pch + 62), g);
        return;
    }
#endif
    for (ULONG i = 0; i < cb; ++i)
        pch[62 + i] = kT.glyph[pb[i]];
}
