#include "platform/pmgpi/codepages_internal.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/utf8cut.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <QString>

#include <set>
#include <string>
#include <vector>

using namespace kv::gpi;

namespace {

// The character glibc's iconv gives for one byte of a code page, or -1.
long IconvChar(iconv_t cd, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    char32_t out[2] = {};
    char* pIn = in;
    size_t cbIn = 1;
    char* pOut = reinterpret_cast<char*>(out);
    size_t cbOut = sizeof out;
    // Returns the descriptor to its initial state, so that a byte which failed before cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pIn, &cbIn, &pOut, &cbOut) == static_cast<size_t>(-1))
        return -1;
    // Exactly one character must have come out. The buffer holds two, 8 bytes, so 4 must remain;
    // no output or a second character counts as unmapped.
    if (cbOut != sizeof out - sizeof(char32_t))
        return -1;
    return static_cast<long>(out[0]);
}

// One page to compare. Both exceptions are exact expectations, not upper limits: a listed byte
// that starts to agree with glibc fails the test as well.
struct IconvCase {
    unsigned uCodePage;
    const char* pszName;
    std::set<int> allowed;  // bytes where the published table and glibc differ
    int cUnmapped = 0;      // bytes glibc has no character for
};

const std::set<int> kPcOrder = {0x1A, 0x1C, 0x7F};
// Takes the set by value, so the additions go into a copy and kPcOrder stays the same for the
// other pages.
std::set<int> With(std::set<int> s, std::initializer_list<int> more) {
    s.insert(more);
    return s;
}

}  // namespace

TEST(CodePageTables, AgreeWithIconvExceptTheKnownDifferences) {
    const std::vector<IconvCase> cases = {
        {437, "IBM437", With(kPcOrder, {0xE6})},
        {850, "IBM850", kPcOrder},
        {860, "IBM860", With(kPcOrder, {0xE6})},
        {863, "IBM863", With(kPcOrder, {0xE6})},
        {865, "IBM865", With(kPcOrder, {0xE6})},
        {37, "IBM037", {}},
        {273, "IBM273", {}},
        {274, "IBM274", {}, 96},
        {277, "IBM277", {}},
        {278, "IBM278", {0x71, 0xE0}},
        {280, "IBM280", {}},
        {284, "IBM284", {}},
        {285, "IBM285", {0xA1}},
        {297, "IBM297", {}},
        {500, "IBM500", {}},
    };
    for (const IconvCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const RawCodePage* pRaw = FindRawCodePage(c.uCodePage);
        ASSERT_NE(pRaw, nullptr);
        // Naming the byte order keeps iconv from writing a byte-order mark, which IconvChar would
        // count as an extra character.
        iconv_t cd = iconv_open("UTF-32LE", c.pszName);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        std::set<int> differing;
        int cUnmapped = 0;
        for (int b = 0; b < 256; ++b) {
            // A byte goes into one of two results: without a glibc character it is only counted,
            // otherwise it is compared with the table. Page 274 therefore has 96 unmapped bytes
            // and yet an empty set of differences.
            long l = IconvChar(cd, static_cast<unsigned char>(b));
            if (l < 0)
                ++cUnmapped;
            else if (l != static_cast<long>(pRaw->pTable[b]))
                differing.insert(b);
        }
        iconv_close(cd);
        EXPECT_EQ(differing, c.allowed);
        EXPECT_EQ(cUnmapped, c.cUnmapped);
    }
    ASSERT_NE(FindRawCodePage(282), nullptr);  // the one glibc lacks
    // The fifteen pages compared above and 282. A new table changes this number, a reminder to add
    // a case for it.
    EXPECT_EQ(kRawCodePageCount, 16);
}

TEST(CodePageTables, ControlBytesShowPcGlyphs) {
    struct Case {
        unsigned uCodePage;
        int b;
        char16_t ch;
    };
    const Case cases[] = {
        // PC pages: by byte position, byte 0 blank
        {437, 0x00, u' '},
        {437, 0x01, u'\u263A'},
        {437, 0x09, u'\u25CB'},
        {437, 0x0A, u'\u25D9'},
        {850, 0x1A, u'\u2192'},
        {850, 0x1C, u'\u221F'},
        {850, 0x7F, u'\u2302'},
        {865, 0x1F, u'\u25BC'},
        {850, 0x41, u'A'},
        {850, 0xDB, u'\u2588'},
        // EBCDIC: the PC glyph of the control code the byte stands for;
        // controls without one (C1) blank
        {37, 0x00, u' '},
        {37, 0x05, u'\u25CB'},
        {37, 0x25, u'\u25D9'},
        {37, 0x07, u'\u2302'},
        {37, 0x04, u' '},
        {37, 0x15, u' '},
        {500, 0x0D, u'\u266A'},
        {37, 0xC1, u'A'},
        // 1208: the table of 850 for bytes that are not UTF-8
        {1208, 0x01, u'\u263A'},
        {1208, 0xC3, u'\u251C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uCodePage << " byte " << c.b);
        const char16_t* pTable = DisplayTable(c.uCodePage);
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(pTable[c.b], c.ch);
    }
    EXPECT_EQ(DisplayTable(1255), nullptr);
}

TEST(CodePageTables, EbcdicTwinShowsLikeAscii) {
    // Every character an ASCII byte shows under 850 is shown by some byte of
    // each EBCDIC page, controls included.
    const unsigned ebcdic[] = {37, 273, 274, 277, 278, 280, 282, 284, 285, 297, 500};
    const char16_t* p850 = DisplayTable(850);
    for (unsigned cp : ebcdic) {
        SCOPED_TRACE(cp);
        const RawCodePage* pRaw = FindRawCodePage(cp);
        const char16_t* pShow = DisplayTable(cp);
        for (int e = 0; e < 256; ++e) {
            char16_t u = pRaw->pTable[e];
            // Only characters in the ASCII range have a counterpart at the same position in 850.
            // For example, byte 0xC1 of page 37 is 'A', 0x41, and must show what 850 shows for
            // 0x41.
            if (u < 0x80) {
                EXPECT_EQ(pShow[e], p850[u]) << "byte " << e;
            }
        }
    }
}

TEST(Utf8Display, ValidSequencesDecodedInvalidBytesAs850) {
    struct Case {
        const char* pszName;
        std::string bytes;
        std::u16string shown;
    };
    // A faulty sequence is shown byte by byte, one glyph of 850 each, so no byte disappears: the
    // overlong C0 80 gives two glyphs and the surrogate ED A0 80 three. Decoding resumes at the
    // next valid byte, as with the 'A' after a lone C3. The control case gives its length
    // explicitly because it contains a zero byte.
    const Case cases[] = {
        {"ascii", "Ab 1", u"Ab 1"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"control", std::string("\x01\x7F\x00", 3), u"\u263A\u2302 "},
        {"C1 control", "\xC2\x85", u" "},
        {"lone lead byte",
         "\xC3"
         "A",
         u"\u251C"
         "A"},
        {"lone continuation", "\x80", u"\u00C7"},
        {"overlong", "\xC0\x80", u"\u2514\u00C7"},
        {"surrogate", "\xED\xA0\x80", u"\u00DD\u00E1\u00C7"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\u00B6\u00C9\u00C7\u00C7"},
        {"never a lead", "\xF5\xFF", u"\u00A7\u00A0"},
        {"truncated at the end", "x\xE2\x82", u"x\u00D4\u00E9"},
        {"interrupted",
         "\xE2"
         "A\xAC",
         u"\u00D4"
         "A\u00BC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        QString str;
        DecodeForDisplay(CP_UTF8, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                         c.bytes.size(), str);
        EXPECT_EQ(str, QString::fromStdU16String(c.shown));
    }
}

// The tail counts only if some following byte could still complete it. The second byte decides
// that for certain leads: F4 8F may continue and gives 2, while F4 90 would pass U+10FFFF and
// gives 0. Likewise ED A0 would be a surrogate, and E0 80 and F0 8F would be overlong.
TEST(Utf8Display, IncompleteTailIsTheStartOfACutCharacter) {
    struct Case {
        std::string bytes;
        std::size_t cbTail;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"a\xC3", 1},
        {"\xE2", 1},
        {"\xE2\x82", 2},
        {"\xF0\x9F\x98", 3},
        {"x\xF4\x8F", 2},
        // complete, or never valid whatever follows
        {"\xE2\x82\xAC", 0},
        {"\xF0\x9F\x98\x80", 0},
        {"\xC0", 0},
        {"\xC1", 0},
        {"\xF5", 0},
        {"\xED\xA0", 0},
        {"\xE0\x80", 0},
        {"\xF0\x8F", 0},
        {"\xF4\x90", 0},
        {"\x80\x80\x80", 0},
        {"\xC3\xA9\x80", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Utf8IncompleteTail(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.bytes.size()),
                  c.cbTail);
    }
}

TEST(PresentationSpaceCodePage, OnlyPagesWithATableAreTaken) {
    HPS hps = GpiInternalCreateMeasurePS(nullptr);
    ASSERT_NE(hps, NULLHANDLE);
    const ULONG accepted[] = {437, 850, 860, 863, 865, 37,  273, 274, 277,
                              278, 280, 282, 284, 285, 297, 500, 1208};
    for (ULONG cp : accepted) {
        EXPECT_TRUE(GpiSetCp(hps, cp)) << cp;
        EXPECT_EQ(GpiQueryCp(hps), cp);
    }
    ASSERT_TRUE(GpiSetCp(hps, 437));
    for (ULONG cp : {9205u, 0u, 1255u, 1200u, 852u, 65536u + 850u}) {
        EXPECT_FALSE(GpiSetCp(hps, cp)) << cp;
        EXPECT_EQ(GpiQueryCp(hps), 437u) << "a refusal leaves the old page";
    }
    GpiInternalDestroyPS(hps);
}

TEST(PresentationSpaceCodePage, NewSpaceFollowsTheLocale) {
    struct Case {
        const char* pszLocale;
        ULONG cp;
    };
    // Copied into a string because the pointer from getenv need not stay valid after setenv.
    std::string old = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    for (Case c : {Case{"C.UTF-8", 1208}, Case{"C", 850}, Case{"POSIX", 850}}) {
        SCOPED_TRACE(c.pszLocale);
        setenv("LC_ALL", c.pszLocale, 1);
        // setenv alone does not change the locale of the running program; this call reads the
        // environment again.
        std::setlocale(LC_ALL, "");
        // The page is chosen when the space is created, so each locale needs a new one.
        HPS hps = GpiInternalCreateMeasurePS(nullptr);
        EXPECT_EQ(GpiQueryCp(hps), c.cp);
        GpiInternalDestroyPS(hps);
    }
    // Without this the tests that follow would run under the last locale of the loop.
    setenv("LC_ALL", old.c_str(), 1);
    std::setlocale(LC_ALL, "");
}

// The one cut every copy-out of the layer uses: never inside a character.
TEST(Utf8Cut, FitsTheBufferAndEndsOnACharacterBoundary) {
    // cbMax counts text bytes only, without a terminator: "abc" fits whole in 3. The result is the
    // longest prefix of whole characters, so for 'a' and a 2-byte character with room for 2 it is
    // 1, and it may be 0 when the first character does not fit.
    struct Case {
        const char* psz;
        std::size_t cbMax;
        std::size_t cchExpected;
    } const aCases[] = {
        {"abc", 5, 3},     // fits whole
        {"abc", 3, 3},     // exactly
        {"abcdef", 4, 4},  // plain ASCII cut anywhere
        {"a\xC3\xA9"
         "b",
         2, 1},  // would split the 2-byte é
        {"a\xC3\xA9"
         "b",
         3, 3},                   // é whole
        {"\xE2\x82\xAC!", 2, 0},  // would split the 3-byte euro sign
        {"\xE2\x82\xAC!", 3, 3},
        {"x\xF0\x9F\x98\x80", 4, 1},  // would split the 4-byte emoji
        {"abc", 0, 0},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(kv::Utf8FitLength(c.psz, std::strlen(c.psz), c.cbMax), c.cchExpected)
            << c.psz << " in " << c.cbMax;
}

// Every helper of the cut rule on the same texts: a character of 1 to 4
// bytes between two letters cut at every byte, runs of stray continuation
// bytes and an empty text. Fit, Near (at most 4 bytes back) and Complete cut
// at k; Skip steps from k towards the end of the text.
TEST(Utf8Cut, EveryHelperKeepsWholeCharacters) {
    struct Case {
        std::string str;
        std::size_t k;
        std::size_t cbFit, cbNear, cbComplete, ibSkip;
    };
    std::vector<Case> aCases;
    for (const std::string strChar : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        const std::string str = "x" + strChar + "y";
        const std::size_t ibAfter = 1 + strChar.size();
        for (std::size_t k = 0; k <= str.size(); ++k) {
            // The boundaries are 0, 1, ibAfter and the end.
            const std::size_t ibBefore = k <= 1 ? k : k < ibAfter ? 1 : k;
            const std::size_t ibNext = k <= 1 ? k : k < ibAfter ? ibAfter : k;
            aCases.push_back({str, k, ibBefore, ibBefore, ibBefore, ibNext});
        }
    }
    const std::string strStray8 = std::string(8, '\x80') + "a";
    const std::string strAbStray = "ab" + std::string(6, '\x80');
    aCases.insert(aCases.end(), {
                                    // no character begins near the cut: Near keeps it
                                    {strStray8, 6, 0, 6, 6, 8},
                                    {strAbStray, 6, 1, 6, 6, 8},
                                    // a stray byte after a whole é
                                    {"\xC3\xA9\x80x", 3, 3, 3, 3, 3},
                                    {"\xC3\xA9\x80x", 2, 0, 0, 2, 3},
                                    {"", 0, 0, 0, 0, 0},
                                });
    for (const Case& c : aCases) {
        const char* pch = c.str.data();
        const std::size_t cch = c.str.size();
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.str) << " at " << c.k);
        EXPECT_EQ(kv::Utf8FitLength(pch, cch, c.k), c.cbFit);
        EXPECT_EQ(kv::Utf8FitLengthNear(pch, cch, c.k, 4), c.cbNear);
        EXPECT_EQ(kv::Utf8CompleteLength(pch, c.k), c.cbComplete);
        EXPECT_EQ(kv::Utf8SkipContinuation(pch, c.k, cch - c.k), c.ibSkip);
    }
    // Skip steps over no more bytes than it is allowed.
    EXPECT_EQ(kv::Utf8SkipContinuation(strStray8.data(), 0, 3), 3u);
}

// Decoded as shown, every byte of every page is the character the screen
// draws for it, and never a control character: a copy of the window's text
// pastes what was seen. Under 1208 a valid sequence is its character and
// a stray byte what 850 shows for it.
TEST(ShownCharacters, EveryByteOfEveryPageIsItsDrawnGraphic) {
    auto IsControl = [](ULONG ul) { return ul < 0x20 || (ul >= 0x7F && ul < 0xA0); };
    for (int i = 0; i < kRawCodePageCount; ++i) {
        const unsigned uCp = kRawCodePages[i].uCodePage;
        SCOPED_TRACE(uCp);
        const char16_t* pTable = DisplayTable(uCp);
        ASSERT_NE(pTable, nullptr);
        for (int b = 0; b < 256; ++b) {
            const UCHAR uch = static_cast<UCHAR>(b);
            ULONG ulChar = 0;
            ASSERT_EQ(GpiDecodeCpToUtf32(uCp, &uch, 1, CPD_SHOWN, &ulChar), 1u);
            EXPECT_EQ(ulChar, static_cast<ULONG>(pTable[b])) << "byte " << b;
            EXPECT_FALSE(IsControl(ulChar)) << "byte " << b;
        }
    }
    struct Utf8Case {
        std::string bytes;
        std::u32string shown;
    };
    const Utf8Case cases[] = {
        {"\x01"
         "a\x7F",
         U"\u263A"
         "a\u2302"},
        {"\xC3\xA9\xC2\x85\xC2\xAD", U"\u00E9 \u2010"},  // C1 NEL blank, soft hyphen a hyphen
        {"\xF0\x9F\x98\x80\xC3", U"\U0001F600\u251C"},
    };
    for (const Utf8Case& c : cases) {
        std::vector<ULONG> v(c.bytes.size());
        const ULONG n = GpiDecodeCpToUtf32(CP_UTF8, reinterpret_cast<const UCHAR*>(c.bytes.data()),
                                           static_cast<ULONG>(c.bytes.size()), CPD_SHOWN, v.data());
        EXPECT_EQ(std::u32string(v.begin(), v.begin() + n), c.shown) << c.bytes;
        std::string strUtf8(3 * c.bytes.size(), '\0');
        strUtf8.resize(GpiDecodeCpToUtf8(CP_UTF8, reinterpret_cast<const UCHAR*>(c.bytes.data()),
                                         static_cast<ULONG>(c.bytes.size()), CPD_SHOWN,
                                         strUtf8.data()));
        QString strShown;
        DecodeForDisplay(CP_UTF8, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                         c.bytes.size(), strShown);
        EXPECT_EQ(strUtf8, strShown.toStdString());
    }
    // Without the flag a control byte stays the control it stands for.
    const UCHAR uchSoh = 0x01;
    ULONG ulSoh = 0;
    ASSERT_EQ(GpiDecodeCpToUtf32(37, &uchSoh, 1, 0, &ulSoh), 1u);
    EXPECT_EQ(ulSoh, 0x01u);
}
