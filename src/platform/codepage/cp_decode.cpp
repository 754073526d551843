// The characters of a code page as text, for the search: the bytes of a row
// decoded the way text output maps them, so what is typed finds what is
// shown. Unlike the screen tables, control bytes stay the control
// characters they stand for (a tab is a tab, NUL is U+0000), so that
// patterns such as \s and \t still mean what they say; asked for, the
// characters the screen draws instead (what a copy gives).
#include "platform/codepage/codepage.h"
#include "platform/codepage/codepage_for_platform.h"

#include <array>
#include <map>
#include <mutex>

namespace {

using kv::gpi::RawCodePage;

// One byte's character and its UTF-8 form.
struct CharOf {
    char32_t ch;
    unsigned char cb;
    char ach[4];
};
using ByteTable = std::array<CharOf, 256>;

CharOf Encode(char32_t ch) {
    CharOf c{ch, 0, {}};
    if (ch < 0x80) {
        c.cb = 1;
        c.ach[0] = static_cast<char>(ch);
    } else if (ch < 0x800) {
        c.cb = 2;
        c.ach[0] = static_cast<char>(0xC0 | (ch >> 6));
        c.ach[1] = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        c.cb = 3;
        c.ach[0] = static_cast<char>(0xE0 | (ch >> 12));
        c.ach[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        c.ach[2] = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        c.cb = 4;
        c.ach[0] = static_cast<char>(0xF0 | (ch >> 18));
        c.ach[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        c.ach[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        c.ach[3] = static_cast<char>(0x80 | (ch & 0x3F));
    }
    return c;
}

ByteTable Build(const RawCodePage& raw) {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) {
        // The PC pages are ASCII below 0x80: IBM's table reorders a few
        // control codes there, which an ASCII file does not mean.
        const char32_t ch = (raw.fPc && b < 0x80) ? static_cast<char32_t>(b) : raw.pTable[b];
        t[b] = Encode(ch);
    }
    return t;
}

// The table of a single-byte page; 1208 takes 850's for the bytes that are
// not valid UTF-8, as the screen shows them. An unknown page reads as 850.
const ByteTable& TableOf(ULONG ulCodePage) {
    static std::once_flag once;
    static std::map<ULONG, ByteTable> tables;  // filled once, then only read
    std::call_once(once, [] {
        for (int i = 0; i < kv::gpi::kRawCodePageCount; ++i)
            tables[kv::gpi::kRawCodePages[i].uCodePage] = Build(kv::gpi::kRawCodePages[i]);
        for (int i = 0; i < kv::gpi::kLatinCodePageCount; ++i)
            tables[kv::gpi::kLatinCodePages[i].uCodePage] = Build(kv::gpi::kLatinCodePages[i]);
    });
    auto it = tables.find(ulCodePage == CP_UTF8 ? 850 : ulCodePage);
    if (it == tables.end())
        it = tables.find(850);
    return it->second;
}

// Calls fnOut(character, UTF-8 bytes, their count) for every character.
template <class Out>
void Decode(ULONG ulCodePage, const UCHAR* pb, ULONG cb, ULONG fl, Out fnOut) {
    if (fl & CPD_SHOWN) {
        // The very characters the screen draws, from the painter's own
        // display table.
        const bool fSingle = ulCodePage == CP_UTF8 && (fl & CPD_SINGLEBYTE);
        const unsigned uShownCp = !fSingle && kv::gpi::IsSupportedCodePage(ulCodePage)
                                      ? static_cast<unsigned>(ulCodePage)
                                      : 850u;
        const char16_t* pShown = kv::gpi::DisplayTable(uShownCp);
        for (ULONG i = 0; i < cb;) {
            char32_t ch = 0;
            const ULONG n = uShownCp == CP_UTF8 && pb[i] >= 0x80
                                ? static_cast<ULONG>(kv::gpi::Utf8Sequence(pb + i, cb - i, ch))
                                : 0;
            if (n <= 1) {
                // ASCII and bytes that are not valid UTF-8: as in code page 850.
                ch = pShown[pb[i]];
                ++i;
            } else {
                if (ch < 0x10000)
                    ch = kv::gpi::ShowControl(static_cast<char16_t>(ch));
                i += n;
            }
            const CharOf c = Encode(ch);
            fnOut(c.ch, c.ach, c.cb);
        }
        return;
    }
    const ByteTable& t = TableOf(ulCodePage);
    if (ulCodePage != CP_UTF8 || (fl & CPD_SINGLEBYTE)) {
        for (ULONG i = 0; i < cb; ++i) {
            const CharOf& c = t[pb[i]];
            fnOut(c.ch, c.ach, c.cb);
        }
        return;
    }
    ULONG i = 0;
    while (i < cb) {
        char32_t cp = 0;
        const ULONG n =
            pb[i] < 0x80 ? 1 : static_cast<ULONG>(kv::gpi::Utf8Sequence(pb + i, cb - i, cp));
        if (n <= 1) {
            const CharOf& c = t[pb[i]];
            fnOut(c.ch, c.ach, c.cb);
            ++i;
            continue;
        }
        fnOut(cp, reinterpret_cast<const char*>(pb + i), n);
        i += n;
    }
}

}  // namespace

ULONG GpiDecodeCpToUtf8(ULONG ulCodePage, const UCHAR* pb, ULONG cb, ULONG fl, PCH pchOut) {
    if (!pb || !pchOut)
        return 0;
    ULONG cbOut = 0;
    Decode(ulCodePage, pb, cb, fl, [&](char32_t, const char* pch, ULONG n) {
        for (ULONG k = 0; k < n; ++k)
            pchOut[cbOut++] = pch[k];
    });
    return cbOut;
}

ULONG GpiDecodeCpToUtf32(ULONG ulCodePage, const UCHAR* pb, ULONG cb, ULONG fl, PULONG pulOut) {
    if (!pb || !pulOut)
        return 0;
    ULONG cch = 0;
    Decode(ulCodePage, pb, cb, fl, [&](char32_t ch, const char*, ULONG) { pulOut[cch++] = ch; });
    return cch;
}

BOOL GpiCpKeepsAscii(ULONG ulCodePage) {
    if (ulCodePage == CP_UTF8)
        return TRUE;
    const RawCodePage* p = kv::gpi::FindRawCodePage(ulCodePage);
    return p && p->fPc ? TRUE : FALSE;
}
