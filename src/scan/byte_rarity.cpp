// How often each byte occurs in typical text (prose, logs, program
// sources), for the literal finder's choice of the bytes it tests first:
// the rarer they are, the fewer places it has to look at closely.
//
// The table holds rough counts per 10 000 characters of ASCII text. A code
// page's bytes take the count of the character they decode to, so an
// EBCDIC page's letters are as common as the ASCII ones; a byte that
// decodes to a character beyond ASCII counts as rare.
#include "scan/scan_internal.h"

#include <array>

#include "platform/codepage/codepage.h"

namespace {

struct AsciiCounts {
    std::array<USHORT, 128> aus{};
    AsciiCounts() {
        aus.fill(1);  // control characters
        aus[0] = 2;
        aus['\t'] = 40;
        aus['\n'] = 200;
        aus['\r'] = 30;
        aus[' '] = 1500;
        // Small letters as in English text; capitals about a sixth of them.
        static const char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";
        static const USHORT kCounts[] = {900, 650, 600, 580, 560, 550, 520, 500, 350,
                                         330, 300, 260, 230, 200, 180, 170, 160, 140,
                                         130, 110, 80,  60,  20,  12,  9,   8};
        for (size_t k = 0; k < sizeof kCounts / sizeof kCounts[0]; ++k) {
            const auto ch = static_cast<unsigned char>(kLetters[k]);
            aus[ch] = kCounts[k];
            aus[ch - 32] = static_cast<USHORT>(kCounts[k] / 6 + 5);
        }
        // Digits are everywhere in logs, small ones most.
        for (int ch = '0'; ch <= '9'; ++ch)
            aus[ch] = 130;
        aus['0'] = 250;
        aus['1'] = 220;
        aus['2'] = 200;
        static const char kPunct[] = ".,-:/_=\"()';*[]{}<>#!?+@&%$|\\~^`";
        static const USHORT kPunctCounts[] = {120, 90, 70, 60, 50, 40, 40, 40, 30, 30, 30,
                                              25,  10, 15, 15, 10, 10, 10, 10, 8,  8,  8,
                                              8,   4,  5,  5,  4,  4,  4,  2,  1,  2};
        for (size_t k = 0; k < sizeof kPunctCounts / sizeof kPunctCounts[0]; ++k)
            aus[static_cast<unsigned char>(kPunct[k])] = kPunctCounts[k];
        aus[0x7F] = 1;
    }
};
const AsciiCounts kAscii;

// A byte shown as a character beyond ASCII.
constexpr USHORT kBeyondAscii = 3;

}  // namespace

void PageByteFrequencies(ULONG ulCodePage, USHORT ausCount[256]) {
    if (GpiCpKeepsAscii(ulCodePage)) {
        for (int b = 0; b < 256; ++b)
            ausCount[b] = b < 0x80 ? kAscii.aus[b] : kBeyondAscii;
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const UCHAR uch = static_cast<UCHAR>(b);
        ULONG ulChar = 0x80;
        GpiDecodeCpToUtf32(ulCodePage, &uch, 1, 0, &ulChar);
        ausCount[b] = ulChar < 0x80 ? kAscii.aus[ulChar] : kBeyondAscii;
    }
}
