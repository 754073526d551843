// The code pages' published tables as the viewer uses them: which pages
// there are, the characters a screen shows for each byte (the PC glyphs for
// the control bytes), and UTF-8 (1208) read sequence by sequence.
#include "platform/codepage/codepage_for_platform.h"

#include <array>
#include <map>
#include <mutex>

namespace kv::gpi {
namespace {

// The classic PC glyphs of the control codes 0x01-0x1F (index = code).
constexpr char16_t kPcControlGlyph[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kPcDelGlyph = 0x2302;

// The soft hyphen shows as a hyphen: text layout would hide it and close
// up its cell.
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kShownSoftHyphen = 0x2010;

using DisplayArray = std::array<char16_t, 256>;

DisplayArray BuildDisplay(const RawCodePage& raw) {
    DisplayArray a{};
    for (int b = 0; b < 256; ++b) {
        char16_t ch = raw.pTable[b];
        if (raw.fPc) {
            // The PC pages show the glyph by byte position (IBM orders some
            // of its control codes differently from ASCII at 0x1A/0x1C/0x7F).
            if (b < 0x20)
                ch = kPcControlGlyph[b];
            else if (b == 0x7F)
                ch = kPcDelGlyph;
            else if (ch == kSoftHyphen || (ch >= 0x80 && ch < 0xA0))
                ch = ShowControl(ch);  // the C1 controls of the ISO and Windows pages
        } else {
            // EBCDIC control bytes show as the PC glyph of the control code
            // they stand for, so an EBCDIC file looks like its ASCII twin.
            ch = ShowControl(ch);
        }
        a[b] = ch;
    }
    return a;
}

}  // namespace

// Byte 0 and the C1 codes have no PC glyph: they show as a blank.
char16_t ShowControl(char16_t ch) {
    if (ch < 0x20)
        return kPcControlGlyph[ch];
    if (ch == 0x7F)
        return kPcDelGlyph;
    if (ch >= 0x80 && ch < 0xA0)
        return 0x0020;
    if (ch == kSoftHyphen)
        return kShownSoftHyphen;
    return ch;
}

const RawCodePage* FindRawCodePage(unsigned uCodePage) {
    for (int i = 0; i < kRawCodePageCount; ++i)
        if (kRawCodePages[i].uCodePage == uCodePage)
            return &kRawCodePages[i];
    for (int i = 0; i < kLatinCodePageCount; ++i)
        if (kLatinCodePages[i].uCodePage == uCodePage)
            return &kLatinCodePages[i];
    return nullptr;
}

bool IsSupportedCodePage(unsigned uCodePage) {
    return uCodePage == CP_UTF8 || FindRawCodePage(uCodePage) != nullptr;
}

const char16_t* DisplayTable(unsigned uCodePage) {
    static std::once_flag once;
    static std::map<unsigned, DisplayArray> tables;  // filled once, never changed
    std::call_once(once, [] {
        for (int i = 0; i < kRawCodePageCount; ++i)
            tables[kRawCodePages[i].uCodePage] = BuildDisplay(kRawCodePages[i]);
        for (int i = 0; i < kLatinCodePageCount; ++i)
            tables[kLatinCodePages[i].uCodePage] = BuildDisplay(kLatinCodePages[i]);
    });
    if (uCodePage == CP_UTF8)
        uCodePage = 850;
    auto it = tables.find(uCodePage);
    return it == tables.end() ? nullptr : it->second.data();
}

std::size_t Utf8Sequence(const unsigned char* pb, std::size_t cb, char32_t& cp) {
    unsigned char b0 = pb[0];
    std::size_t n;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (cb < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((pb[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (pb[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::size_t Utf8IncompleteTail(const unsigned char* pb, std::size_t cb) {
    for (std::size_t back = 1; back <= 3 && back <= cb; ++back) {
        const unsigned char* p = pb + cb - back;
        if ((*p & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        unsigned char b0 = *p;
        std::size_t n = (b0 >= 0xC2 && b0 <= 0xDF)   ? 2
                        : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                        : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                     : 0;
        if (n <= back)
            return 0;  // not a lead byte, or its sequence is complete
        if (back >= 2) {
            // The second byte's range for leads that exclude overlong forms,
            // surrogates and values past U+10FFFF.
            unsigned char b1 = p[1];
            unsigned char lo = 0x80, hi = 0xBF;
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
            else if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
            if (b1 < lo || b1 > hi)
                return 0;
        }
        return back;
    }
    return 0;
}

}  // namespace kv::gpi
