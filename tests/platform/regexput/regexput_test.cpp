/*
 * Compiles patterns with RegCompile, runs them over byte strings with RegExecute and checks where
 * the match starts, through the pchMatch that a successful run leaves in the record. A failed run
 * returns 0 whether the text does not match or the search gave up, so tests ask RegLimitReached
 * right after a run to tell the two apart. Compile errors are read back through RegQueryError
 * until a later compile succeeds. The remaining tests cover null arguments, a record shared by two
 * threads, and agreement between general and ASCII-only records.
 */
#include "platform/regexput/regexput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Owns p and releases it at the end of the scope, also when compiling failed and p is null. Do not
// copy a Record: both copies would release the same pointer.
struct Record {
    PREGEXP p;
    explicit Record(const char* psz) : p(RegCompile(psz)) {}
    ~Record() { RegRelease(p); }
    // The match's start, or -1.
    long Find(const std::string& str) const {
        // Starting at 7 makes the two checks for 0 below meaningful, since they show that
        // RegExecute wrote both values.
        USHORT us1 = 7, us2 = 7;
        if (!RegExecute(p, str.data(), static_cast<ULONG>(str.size()), &us1, &us2))
            return -1;
        EXPECT_EQ(us1, 0);
        EXPECT_EQ(us2, 0);
        // The result counts bytes, not characters. pchMatch points into str, so it is of use only
        // while that text lives.
        return static_cast<long>(p->pchMatch - str.data());
    }
};

TEST(Regexput, MatchesAndAddressesTheStartOfTheMatch) {
    struct Case {
        const char* pszPattern;
        // A std::string, because some texts contain a NUL and need an explicit length. Patterns
        // are NUL-terminated, so a pattern has to spell that character as \x{0}.
        std::string strText;
        long lStart;
    };
    // Starts are byte offsets. In "STRASSE Straße" the first word does not match, as ß is not
    // folded to SS, so the match begins after 7 letters and a space, at 8.
    const Case aCases[] = {
        {"ERROR", "12:00 ERROR disk", 6},
        {"\\d{3}-\\d{4}", "call 555-1234 now", 5},
        {"\\w+\\s+ERROR\\s+\\w+", "host  ERROR  x", 0},
        {"^$", "", 0},
        {"b", std::string("a\0b", 3), 2},  // a NUL is a character like any other
        {"\\x{0}b", std::string("a\0b", 3), 1},
        {"(?i)straße", "STRASSE Straße", 8},  // UTF-8 text, caseless by the pattern
        {"\\w+", "  été", 2},                 // \w takes accented letters
        {"^abc", "xabc", -1},
        {"abc", "ABC", -1},  // case counts unless the pattern says
    };
    for (const Case& c : aCases) {
        Record rec(c.pszPattern);
        ASSERT_NE(rec.p, nullptr) << c.pszPattern;
        EXPECT_EQ(rec.Find(c.strText), c.lStart) << c.pszPattern;
        EXPECT_FALSE(RegLimitReached());
    }
}

TEST(Regexput, FailedCompileIsNullWithReasonAndOffset) {
    struct Case {
        const char* pszPattern;
        ULONG ulOffset;
    };
    // Offsets count from 0. "abc(" fails at its end, 4; "a[z-a]" at the a that closes the reversed
    // range; "x{2,1}" at the closing brace, 5; and the lone byte FF, which is not valid UTF-8, at
    // 0.
    const Case aCases[] = {{"abc(", 4}, {"a[z-a]", 4}, {"x{2,1}", 5}, {"\xff", 0}};
    for (const Case& c : aCases) {
        EXPECT_EQ(RegCompile(c.pszPattern), nullptr) << c.pszPattern;
        char sz[200] = "";
        // No case expects 999, so an offset left unwritten fails the comparison.
        ULONG ul = 999;
        ASSERT_TRUE(RegQueryError(sz, sizeof sz, &ul));
        EXPECT_STRNE(sz, "");
        EXPECT_EQ(ul, c.ulOffset) << c.pszPattern << ": " << sz;
    }
    // A successful compile clears the reason.
    Record rec("ok");
    ASSERT_NE(rec.p, nullptr);
    // With no reason stored the call returns false, and null is accepted for the buffer and the
    // offset.
    EXPECT_FALSE(RegQueryError(nullptr, 0, nullptr));
}

TEST(Regexput, CatastrophicPatternGivesUpAtTheLimit) {
    Record rec("^(a+)+$");
    ASSERT_NE(rec.p, nullptr);
    // The nested plus signs can split 30 letters into groups in 2^29 ways, over 500 million, and
    // the final "!" makes each of them fail. Without it the first attempt matches, as the second
    // search shows.
    const std::string str = std::string(30, 'a') + "!";
    EXPECT_EQ(rec.Find(str), -1);
    EXPECT_TRUE(RegLimitReached());
    // The same record still answers ordinary texts afterwards.
    EXPECT_EQ(rec.Find(std::string(30, 'a')), 0);
    // The flag describes the latest run, so an ordinary match resets it.
    EXPECT_FALSE(RegLimitReached());
}

TEST(Regexput, LongTextsAreMatchedWhole) {
    // The allowance grows with the text: a plain pattern over a long line
    // does not stop at the limit.
    std::string str(1 << 20, 'x');
    // The x's fill offsets 0 to 1048575 and "needle" starts at 1048576. That start would not fit
    // in a USHORT, so it is taken from the match pointer.
    str += "needle";
    Record rec("x+needle");
    ASSERT_NE(rec.p, nullptr);
    EXPECT_EQ(rec.Find(str), 0);
    EXPECT_FALSE(RegLimitReached());
    Record recTail("ne+dle$");
    EXPECT_EQ(recTail.Find(str), 1 << 20);
}

TEST(Regexput, NullRecordAndNullTextMatchNothing) {
    EXPECT_EQ(RegExecute(nullptr, "abc", 3, nullptr, nullptr), 0);
    Record rec("a");
    // The length of 5 must not be believed when the text is null.
    EXPECT_EQ(RegExecute(rec.p, nullptr, 5, nullptr, nullptr), 0);
    RegRelease(nullptr);
}

TEST(Regexput, OneRecordUsedFromTwoThreads) {
    Record rec("(\\d+)-(\\d+)");
    ASSERT_NE(rec.p, nullptr);
    // The lambda captures rec by reference, so both threads must be joined before rec goes out of
    // scope. It checks the return value alone and leaves pchMatch unread, since the threads share
    // that field.
    auto fnRun = [&](int iSeed) {
        for (int i = 0; i < 2000; ++i) {
            // The padding runs from iSeed to iSeed + 6 spaces, so the two threads search texts of
            // changing and often different lengths.
            std::string str = std::string(i % 7 + iSeed, ' ') + "12-34";
            USHORT us1, us2;
            ASSERT_TRUE(RegExecute(rec.p, str.data(), static_cast<ULONG>(str.size()), &us1, &us2));
        }
    };
    std::thread t1(fnRun, 1), t2(fnRun, 3);
    t1.join();
    t2.join();
}

}  // namespace

// The record for ASCII texts finds what the general one finds there.
TEST(Regexput, TheAsciiRecordAgreesOnAsciiTexts) {
    // "x*" matches the empty string at offset 0 in each text below, which covers a successful
    // match of length 0.
    const char* const apszPattern[] = {
        "\\d{3}-\\d{4}", "\\w+\\s+ERROR\\s+\\w+", "[[:alpha:]]+9", "\\bab\\b", "\\p{L}{3}", "x*"};
    // The explicit 15 carries the text past its embedded NUL. In "zz ab9 ab" the pattern \bab\b
    // must skip the "ab" before the 9 and match at 7.
    const std::string astrText[] = {"tel 555-1234 ok", "a  ERROR  b",
                                    "zz ab9 ab",       "cab ab!",
                                    "12 abc",          std::string("no\0match\tat all", 15)};
    for (const char* psz : apszPattern) {
        // Record compiles without flags, so these hold their records in unique_ptr, with
        // RegRelease as the deleter.
        std::unique_ptr<REGEXP, void (*)(PREGEXP)> pAll(RegCompile(psz), RegRelease);
        std::unique_ptr<REGEXP, void (*)(PREGEXP)> pAscii(RegCompileEx(psz, REG_ASCII_TEXT),
                                                          RegRelease);
        ASSERT_TRUE(pAll && pAscii) << psz;
        for (const std::string& str : astrText) {
            const USHORT usAll = RegExecute(pAll.get(), str.data(), static_cast<ULONG>(str.size()),
                                            nullptr, nullptr);
            const USHORT usAscii = RegExecute(pAscii.get(), str.data(),
                                              static_cast<ULONG>(str.size()), nullptr, nullptr);
            EXPECT_EQ(usAll, usAscii) << psz << " on " << str;
            // The match fields are compared after two successes. Both pointers lead into the same
            // str, so equal pointers mean equal starts.
            if (usAll && usAscii) {
                EXPECT_EQ(pAll->pchMatch, pAscii->pchMatch) << psz << " on " << str;
                EXPECT_EQ(pAll->cbMatch, pAscii->cbMatch) << psz << " on " << str;
            }
        }
    }
}
