// Tabs to the next stop: the formatter's ExpandTabs and the long-row parts
// against an expansion written here on its own (a terminal's rule, as
// Python's str.expandtabs has it, with UTF-8 characters one column each).
#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How many bytes the character at s[i] takes as the painter splits a row:
// under UTF-8 a lead byte with all its continuation bytes, else one byte.
size_t CharBytes(const std::string& s, size_t i, bool fUtf8) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (fUtf8 && b >= 0xC2 && b <= 0xF4)
        n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The reference: each tab to the next multiple of w, counted in characters.
std::string Reference(const std::string& s, unsigned w, bool fUtf8) {
    std::string out;
    size_t col = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\t') {
            const size_t n = w - col % w;
            out.append(n, ' ');
            col += n;
            ++i;
            continue;
        }
        const size_t n = CharBytes(s, i, fUtf8);
        out.append(s, i, n);
        i += n;
        ++col;
    }
    return out;
}

std::string Expand(const std::string& in, const TabRule& rule, ULONG cbCapacity = ROW_BUFFER,
                   ULONG* pcchAll = nullptr) {
    std::vector<char> buf(std::max<size_t>(cbCapacity, in.size()) + 16, '#');
    std::memcpy(buf.data(), in.data(), in.size());
    ULONG cb = static_cast<ULONG>(in.size());
    const ULONG cchAll = ExpandTabs(buf.data(), &cb, cbCapacity, rule);
    if (pcchAll)
        *pcchAll = cchAll;
    for (size_t i = std::max<size_t>(cb, cbCapacity); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], '#') << "wrote past the capacity at " << i;
    return std::string(buf.data(), cb);
}

}  // namespace

// Rows as a terminal shows them, written out; the same rows with fixed
// blanks where the mode is off.
TEST(TabStops, ExpandTabsMovesToTheNextStop) {
    struct Case {
        std::string in;
        USHORT usWidth;
        bool fUtf8;
        std::string stops;  // "abc\tx".expandtabs(w), UTF-8 characters one column
        std::string fixed;  // the default: w blanks a tab
    };
    const Case cases[] = {
        {"a\tb", 8, false, "a       b", "a        b"},
        {"abcd\tb", 8, false, "abcd    b", "abcd        b"},
        {"abcdefgh\tb", 8, false, "abcdefgh        b", "abcdefgh        b"},
        {"\tx", 8, false, "        x", "        x"},
        {"a\t\tb", 3, false, "a     b", "a      b"},
        {"ab\tc\td", 2, false, "ab  c d", "ab  c  d"},
        {"a\tb", 1, false, "a b", "a b"},
        {"a\tb", 0, false, "a\tb", "a\tb"},
        {"", 8, false, "", ""},
        // UTF-8: e-acute and the euro sign are one column each.
        {"\xC3\xA9\tb", 4, true, "\xC3\xA9   b", "\xC3\xA9    b"},
        {"\xE2\x82\xAC\xE2\x82\xAC\tb", 4, true, "\xE2\x82\xAC\xE2\x82\xAC  b",
         "\xE2\x82\xAC\xE2\x82\xAC    b"},
        // A character cut by the tab shows its bytes alone, one column each.
        {"\xE2\x82\tb", 4, true, "\xE2\x82  b", "\xE2\x82    b"},
        {"\x80\tb", 4, true, "\x80   b", "\x80    b"},
        // The same bytes in a single-byte page (EBCDIC 0xC1 0xC2 is "AB";
        // 0xC3 0xA9 there are two characters).
        {"\xC1\xC2\t\xC3", 4, false, "\xC1\xC2  \xC3", "\xC1\xC2    \xC3"},
        {"\xC3\xA9\tb", 4, false, "\xC3\xA9  b", "\xC3\xA9    b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in) + " width " + std::to_string(c.usWidth) +
                     (c.fUtf8 ? " UTF-8" : ""));
        EXPECT_EQ(Expand(c.in, TabRule(c.usWidth, TRUE, c.fUtf8)), c.stops);
        EXPECT_EQ(Expand(c.in, TabRule(c.usWidth, FALSE, c.fUtf8)), c.fixed);
        EXPECT_EQ(Reference(c.in, c.usWidth ? c.usWidth : 1, c.fUtf8),
                  c.usWidth ? c.stops : "a b");  // the reference agrees with the table
    }
}

// A tab at every position of a row, in widths 2 to 9, with ASCII, UTF-8
// and EBCDIC bytes before it.
TEST(TabStops, ATabAtEveryPositionAgreesWithTheReference) {
    const std::string aPieces[] = {"x",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                   "\xC1", "\x85"};
    for (USHORT w = 2; w <= 9; ++w) {
        for (const bool fUtf8 : {false, true}) {
            for (const std::string& piece : aPieces) {
                for (int cBefore = 0; cBefore <= 20; ++cBefore) {
                    std::string s;
                    for (int i = 0; i < cBefore; ++i)
                        s += piece;
                    s += "\ty\t\tz";
                    SCOPED_TRACE(::testing::PrintToString(s) + " width " + std::to_string(w) +
                                 (fUtf8 ? " UTF-8" : ""));
                    ULONG cchAll = 0;
                    const std::string strWant = Reference(s, w, fUtf8);
                    EXPECT_EQ(Expand(s, TabRule(w, TRUE, fUtf8), ROW_BUFFER, &cchAll), strWant);
                    EXPECT_EQ(cchAll, strWant.size());
                }
            }
        }
    }
}

// Near the capacity the first tab that would pass it stays, with every one
// after it; the length with all of them expanded is reported all the same.
TEST(TabStops, ExpandTabsStopsAtTheCapacity) {
    struct Case {
        ULONG cbCapacity;
        std::string out;
    };
    const Case cases[] = {
        {10, "ab  cd  ef"},
        {9, "ab  cd\tef"},
        {8, "ab\tcd\tef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbCapacity);
        ULONG cchAll = 0;
        EXPECT_EQ(Expand("ab\tcd\tef", TabRule(4, TRUE), c.cbCapacity, &cchAll), c.out);
        EXPECT_EQ(cchAll, 10u);
    }
}

// Rows longer than the spans the long-row part keeps marks at: each part,
// wherever it starts (inside a tab's blanks, at a span's edge, in a UTF-8
// character cut by it), is the reference's text there, in the text and
// the numbered view, and the row's length is the reference's.
TEST_F(DocTest, LongRowPartsAgreeWithTheReference) {
    // Tabs at every distance from each other, UTF-8 characters of every
    // length, EBCDIC letters; several spans long.
    std::string row;
    const std::string aPieces[] = {"a",        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                   "\xC1\xC2", "\x85"};
    for (unsigned i = 0; row.size() < 3 * 65536 + 5000; ++i) {
        for (unsigned k = 0; k < i % 11; ++k)
            row += aPieces[(i + k) % 6];
        row += '\t';
    }
    row += "end";
    OpenWhole(Write(row + "\nshort\trow\n"));

    for (const ViewMode lMode : {VIEW_TEXT, VIEW_LINENUM}) {
        SetViewMode(lMode);
        const std::string strPrefix = lMode == VIEW_LINENUM ? "1: " : "";
        for (const bool fUtf8 : {false, true}) {
            for (const USHORT w : {USHORT{3}, USHORT{8}}) {
                SCOPED_TRACE("mode " + std::to_string(lMode) + " width " + std::to_string(w) +
                             (fUtf8 ? " UTF-8" : ""));
                const TabRule rule(w, TRUE, fUtf8);
                const std::string strWant = Reference(strPrefix + row, w, fUtf8);
                // The whole row through ExpandTabs says the same.
                ASSERT_EQ(Expand(strPrefix + row, rule, static_cast<ULONG>(strWant.size())),
                          strWant);
                std::vector<ULONGLONG> aFrom = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101};
                for (ULONGLONG ich = 65536 - 20; ich < 65536 + 20; ++ich)
                    aFrom.push_back(ich);
                for (ULONGLONG ich = 1; ich < strWant.size(); ich += 7919)
                    aFrom.push_back(ich);
                for (ULONGLONG ich = strWant.size() - 12; ich <= strWant.size() + 2; ++ich)
                    aFrom.push_back(ich);
                // In a fresh order, and again: marks learnt on the way serve
                // the later fetches.
                for (int iPass = 0; iPass < 2; ++iPass) {
                    for (const ULONGLONG ichFrom : aFrom) {
                        char ach[300];
                        RowPart rp{};
                        ASSERT_EQ(FetchRowPart(0, ichFrom, rule, ach, sizeof ach, &rp), 0);
                        const std::string strPart =
                            ichFrom < strWant.size() ? strWant.substr(ichFrom, sizeof ach) : "";
                        ASSERT_EQ(std::string(ach, rp.cchPart), strPart) << "from " << ichFrom;
                        EXPECT_EQ(rp.cchRow, strWant.size());
                        EXPECT_TRUE(rp.fExact);
                    }
                    std::reverse(aFrom.begin(), aFrom.end());
                }
            }
        }
    }
}

// Bytes of every kind mixed (tabs, ASCII, leads, continuation bytes, bytes
// no UTF-8 character starts with), cut and broken sequences among them:
// the expansion keeps to the painter's split of the row.
TEST(TabStops, MixedBytesAgreeWithTheReference) {
    const unsigned char aBytes[] = {'\t', 'a',  ' ',  0x80, 0xA9, 0xBF, 0xC1, 0xC2, 0xC3,
                                    0xDF, 0xE0, 0xE2, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x05};
    unsigned long long ullState = 88172645463325252ull;  // a fixed xorshift sequence
    auto next = [&] {
        ullState ^= ullState << 13;
        ullState ^= ullState >> 7;
        ullState ^= ullState << 17;
        return ullState;
    };
    for (int iRow = 0; iRow < 2000; ++iRow) {
        std::string s;
        const int cb = static_cast<int>(next() % 40);
        for (int i = 0; i < cb; ++i)
            s += static_cast<char>(aBytes[next() % sizeof aBytes]);
        for (const bool fUtf8 : {false, true}) {
            const USHORT w = static_cast<USHORT>(2 + next() % 7);
            SCOPED_TRACE(::testing::PrintToString(s) + " width " + std::to_string(w) +
                         (fUtf8 ? " UTF-8" : ""));
            ASSERT_EQ(Expand(s, TabRule(w, TRUE, fUtf8)), Reference(s, w, fUtf8));
        }
    }
}
