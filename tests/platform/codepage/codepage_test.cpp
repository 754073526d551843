// The code pages as the search reads them, with no Qt linked: case folding
// from the generated table, and a row decoded in each kind of page.
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the code-page library against tables of literal values: first folding, one code point at
// a time, then a row of bytes decoded to UTF-32 and to UTF-8. Folding maps one code point to
// exactly one other, so capital sharp s gives small sharp s and not "ss", and values without a
// folding come back unchanged.
TEST(CodePageFold, SimpleFoldingOfTheCharactersThatMatter) {
    const struct {
        ULONG ulChar;
        ULONG ulFolded;
        const char* pszWhat;
    } aCases[] = {
        {'A', 'a', "ASCII capital"},
        {'z', 'z', "ASCII small"},
        {'@', '@', "ASCII sign"},
        {0x212A, 'k', "Kelvin sign"},
        {0x017F, 's', "long s"},
        {0x00C9, 0x00E9, "E acute"},
        {0x03A3, 0x03C3, "capital sigma"},
        {0x03C2, 0x03C3, "final sigma"},
        {0x1E9E, 0x00DF, "capital sharp s"},
        {0x0378, 0x0378, "unassigned"},
        {0x10400, 0x10428, "Deseret"},
        {0x110000, 0x110000, "past Unicode"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(GpiFoldCase(c.ulChar), c.ulFolded) << c.pszWhat;
}

TEST(CodePageDecode, OneRowInEachKindOfPage) {
    const struct {
        ULONG ulCodePage;
        std::vector<unsigned char> bytes;
        std::vector<ULONG> chars;
        std::string strUtf8;
        const char* pszWhat;
    } aCases[] = {
        {850,
         {'a', 0x82, 0x09, 0x00},
         {'a', 0xE9, 0x09, 0x00},
         "a\xC3\xA9\t" + std::string(1, '\0'),
         "PC page: e acute, tab and NUL as themselves"},
        {37, {0xC1, 0x81, 0x40, 0x05}, {'A', 'a', ' ', 0x09}, "Aa \t", "EBCDIC"},
        {CP_UTF8,
         {'x', 0xC3, 0xA9, 0xFF},
         {'x', 0xE9, 0xA0},
         "x\xC3\xA9\xC2\xA0",
         "UTF-8, an invalid byte as in 850"},
    };
    for (const auto& c : aCases) {
        // One slot for each byte is enough, because no byte here yields more than one character;
        // the returned count then trims the row. In the UTF-8 case C3 A9 joins into one character,
        // so four bytes give three.
        std::vector<ULONG> vul(c.bytes.size());
        const ULONG cch = GpiDecodeCpToUtf32(c.ulCodePage, c.bytes.data(),
                                             static_cast<ULONG>(c.bytes.size()), 0, vul.data());
        vul.resize(cch);
        EXPECT_EQ(vul, c.chars) << c.pszWhat;
        // Room for three UTF-8 bytes per source byte, trimmed to the length returned.
        std::string str(3 * c.bytes.size(), '\0');
        str.resize(GpiDecodeCpToUtf8(c.ulCodePage, c.bytes.data(),
                                     static_cast<ULONG>(c.bytes.size()), 0, str.data()));
        EXPECT_EQ(str, c.strUtf8) << c.pszWhat;
    }
    // EBCDIC has 'A' at C1 and the space at 40, so its bytes cannot be searched as ASCII.
    EXPECT_TRUE(GpiCpKeepsAscii(850));
    EXPECT_TRUE(GpiCpKeepsAscii(CP_UTF8));
    EXPECT_FALSE(GpiCpKeepsAscii(37));
}
