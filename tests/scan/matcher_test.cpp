// Rows matched as the characters the view shows: code pages, view modes,
// case, and the byte fast path against the general one.
#include "scan/scan_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Probe {
    SearchTarget tgt;
    std::shared_ptr<REGEXP> sp;
    Probe(const char* pszText, BOOL fRegExp, BOOL fCase) {
        if (fRegExp)
            sp = std::shared_ptr<REGEXP>(RegCompile(pszText), RegRelease);
        PrepareTarget(tgt, pszText, fRegExp, fCase, sp);
    }
    // The column of the match, or -1; checks the fast path against the
    // general one on the way.
    long Find(const std::string& strRow, ULONG ulCp, ViewMode lMode = VIEW_TEXT) {
        RowMatcher m(tgt, ulCp, lMode);
        ULONG ulFast = 0, ulGeneral = 0;
        const BOOL fFast = m.Test(strRow.data(), static_cast<ULONG>(strRow.size()), &ulFast);
        const BOOL fGeneral =
            m.Test(strRow.data(), static_cast<ULONG>(strRow.size()), &ulGeneral, true);
        EXPECT_EQ(fFast, fGeneral) << "fast and general paths differ on cp " << ulCp;
        if (fFast && fGeneral) {
            EXPECT_EQ(ulFast, ulGeneral);
        }
        return fGeneral ? static_cast<long>(ulGeneral) : -1;
    }
};

// "Hello" in EBCDIC 037.
const std::string kEbcdicHello = "\xC8\x85\x93\x93\x96";

TEST(SearchMatch, PlainTargetsInEachCodePage) {
    struct Case {
        const char* pszTarget;
        BOOL fCase;
        std::string strRow;
        ULONG ulCp;
        long lColumn;
    };
    const Case aCases[] = {
        {"Hello", TRUE, "say " + kEbcdicHello, 37, 4},  // typed text finds EBCDIC
        {"hello", FALSE, "say " + kEbcdicHello, 37, 4},
        {"hello", TRUE, "say " + kEbcdicHello, 37, -1},
        {"Hello", TRUE, "say " + kEbcdicHello, 850, -1},         // not as raw bytes
        {"É", FALSE, "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", 1208, 3},  // UTF-8: É finds é
        {"é", TRUE, "x \xC3\x89 \xC3\xA9", 1208, 4},
        {"É", FALSE, "caf\x82", 850, 3},              // 850: 0x82 is é
        {"É", FALSE, "caf\x51", 37, 3},               // 037: 0x51 is é
        {"é", FALSE, "\xC3\x28 \xC3\xA9", 1208, 3},   // invalid byte counts as one (850)
        {"├", TRUE, "\xC3\x28", 1208, 0},             // ... shown as in 850
        {"b", TRUE, std::string("a\0b", 3), 850, 2},  // NUL is a character
        {"b", TRUE, "a\tb", 850, 2},                  // a tab is one column
        {"kelvin", FALSE,
         "\xE2\x84\xAA"
         "elvin",
         1208, 0},  // the Kelvin sign folds to k
        {"STRASSE", FALSE,
         "stra\xC3\x9F"
         "e",
         1208, -1},  // simple folding only
        {"ab", FALSE, "xAB", 437, 1},
        {"long", TRUE, std::string(5000, '.') + "long", 1208, 5000},
        {"ÿ", TRUE, "\xFF", 37, -1},  // 037: 0xFF is U+009F, not ÿ
    };
    for (const Case& c : aCases) {
        Probe p(c.pszTarget, FALSE, c.fCase);
        EXPECT_EQ(p.Find(c.strRow, c.ulCp), c.lColumn) << c.pszTarget << " cp " << c.ulCp;
    }
}

TEST(SearchMatch, GeneratedTextIsAsciiInEveryCodePage) {
    // The line-number prefix and the hex dump are the formatter's ASCII:
    // digits find them even under EBCDIC, where the file's bytes decode.
    Probe pDigits("12: ", FALSE, TRUE);
    EXPECT_EQ(pDigits.Find("12: \xC8\x85", 37, VIEW_LINENUM), 0);
    Probe pHello("Hello", FALSE, TRUE);
    EXPECT_EQ(pHello.Find("12: " + kEbcdicHello, 37, VIEW_LINENUM), 4);
    EXPECT_EQ(pHello.Find("12: Hello", 37, VIEW_LINENUM), -1);

    // A hex row: " 0000:0000  48 65 ...  *He...*"
    std::string strHex(HEX_ROW_WIDTH, ' ');
    strHex.replace(1, 9, "0000:0010");
    const char* apszPairs[] = {"c8", "85", "93", "93", "96"};
    for (int i = 0; i < 5; ++i)
        strHex.replace(12 + 3 * i, 2, apszPairs[i]);
    strHex[61] = '*';
    strHex.replace(62, 5, kEbcdicHello);
    strHex[78] = '*';
    EXPECT_EQ(pHello.Find(strHex, 37, VIEW_HEX), 62);
    Probe pPairs("c8 85", FALSE, TRUE);
    EXPECT_EQ(pPairs.Find(strHex, 37, VIEW_HEX), 12);
    Probe pOffset("0000:0010", FALSE, FALSE);
    EXPECT_EQ(pOffset.Find(strHex, 500, VIEW_HEX), 1);
    // Under 1208 the character column is one byte one character, as in 850.
    std::string strUtf = strHex;
    strUtf.replace(62, 5, "\xC3\xA9xyz");
    Probe pE("é", FALSE, TRUE);
    EXPECT_EQ(pE.Find(strUtf, 1208, VIEW_HEX), -1);
    Probe pBox("├", FALSE, TRUE);
    EXPECT_EQ(pBox.Find(strUtf, 1208, VIEW_HEX), 62);
}

TEST(SearchMatch, RegularExpressionsMatchTheDecodedRow) {
    struct Case {
        const char* pszPattern;
        std::string strRow;
        ULONG ulCp;
        long lColumn;
    };
    const Case aCases[] = {
        {"\\d{3}-\\d{4}", "tel 555-1234", 1208, 4},
        {"H\\w+", "say " + kEbcdicHello, 37, 4},
        {"\\w+$", "caf\x82", 850, 0},  // \w takes é of 850
        {"\\bété\\b", "l'\xC3\xA9t\xC3\xA9 x", 1208, 2},
        {"(?i)CAFÉ", "caf\xC3\xA9", 1208, 0},  // (?i) in the pattern
        {"CAFÉ", "caf\xC3\xA9", 1208, -1},
        {"b\\t", std::string("\0a b\t", 5), 850, 3},
        {"\\t", "x\x05", 37, 1},          // EBCDIC 0x05 is the tab
        {"x.y", "x\xC3\x28y", 1208, -1},  // two characters between
        {"x..y", "x\xC3\x28y", 1208, 0},
    };
    for (const Case& c : aCases) {
        Probe p(c.pszPattern, TRUE, TRUE);
        ASSERT_NE(p.sp.get(), nullptr) << c.pszPattern;
        EXPECT_EQ(p.Find(c.strRow, c.ulCp), c.lColumn) << c.pszPattern << " cp " << c.ulCp;
    }
    // The case check box does not touch a pattern.
    Probe pInsensitive("abc", TRUE, FALSE);
    EXPECT_EQ(pInsensitive.Find("ABC", 850), -1);
}

TEST(SearchMatch, WithoutRecordNothingMatches) {
    SearchTarget tgt;
    PrepareTarget(tgt, "a", TRUE, FALSE, nullptr);
    RowMatcher m(tgt, 850, VIEW_TEXT);
    ULONG ul = 0;
    EXPECT_FALSE(m.Test("aaa", 3, &ul));
}

TEST(SearchMatch, CatastrophicPatternIsNoMatchAndReported) {
    Probe p("^(a+)+$", TRUE, TRUE);
    RowMatcher m(p.tgt, 850, VIEW_TEXT);
    const std::string str = std::string(30, 'a') + "!";
    ULONG ul = 0;
    EXPECT_FALSE(m.Test(str.data(), static_cast<ULONG>(str.size()), &ul));
    EXPECT_TRUE(m.fLimitHit);
}

TEST(SearchMatch, FindNoCaseBounds) {
    const ULONG aulRow[] = {'a', 0, 'b', 'c'};
    const ULONG aulT[] = {'b', 'c'};
    EXPECT_EQ(FindNoCase(aulRow, 4, aulT, 2), 2);
    EXPECT_EQ(FindNoCase(aulRow, 3, aulT, 2), -1);
    EXPECT_EQ(FindNoCase(aulRow, 0, aulT, 2), -1);
    EXPECT_EQ(FindNoCase(aulRow, 4, aulT, 0), -1);
    EXPECT_EQ(FindNoCaseAscii("xxABc", 5, "abc", 3), 2);
    EXPECT_EQ(FindNoCaseAscii("xxAB", 4, "abc", 3), -1);
    EXPECT_EQ(FindNoCaseAscii("a-b", 3, "-b", 2), 1);
}

}  // namespace
