// Row layouts in the three view modes, the document's extent, the top-row
// conversion and tab expansion.
#include "doc_fixture.h"

#include <cstring>

namespace {

// Gives two lowercase digits per byte, high half first and nothing between them, so 0x8f becomes
// "8f". The loop variable is unsigned char because a signed one would make ch >> 4 negative for
// bytes from 0x80 up and index before the table.
std::string HexBytes(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        static const char kDigits[] = "0123456789abcdef";
        out += kDigits[ch >> 4];
        out += kDigits[ch & 15];
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text modes
// ---------------------------------------------------------------------------
TEST_F(DocTest, TextRowsKeepEveryByteButTheTerminator) {
    // The tab, control bytes, 0x80 and 0xff must come back unchanged. The NUL is added as a
    // counted string, since a plain literal would end at it and "z" would be lost.
    const std::string line0 = std::string("\tA\x01\x7f\x80\xff", 6) + std::string(1, '\0') + "z";
    // Three endings in one file: CR LF closes row 0 and both bytes are dropped, a lone LF makes
    // the empty row 1, and the last row has no terminator at all.
    OpenWhole(Write(line0 + "\r\n\nlast"));
    EXPECT_EQ(Row(0), line0);
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "last");
}

TEST_F(DocTest, LineNumberPrefixHasNoPadding) {
    std::string s = "abc\n";
    for (int i = 2; i <= 12; ++i)
        s.append("L").append(std::to_string(i)).append("\n");
    OpenWhole(Write(s));
    SetViewMode(VIEW_LINENUM);
    // Rows are counted from 0 but the printed numbers from 1. Going from row 8 to row 9 the prefix
    // grows by one character, and the text shifts right instead of the 9 being padded.
    EXPECT_EQ(Row(0), "1: abc");
    EXPECT_EQ(Row(8), "9: L9");
    EXPECT_EQ(Row(9), "10: L10");
}

// The row never goes past the caller's capacity: a long line is cut, and a
// prefix longer than the capacity is cut too; the length reported is the
// whole row's, so that the caller can grow its buffer.
TEST_F(DocTest, RowsAreCutAtTheCapacity) {
    std::string s(5000, 'x');
    // The marks show where a cut falls: at capacity 2048 the row must start with S and end with E.
    // With the prefix "1: " only 2045 bytes of the line fit, so the E drops out.
    s[0] = 'S';
    s[2047] = 'E';
    OpenWhole(Write(s + "\nshort\n"));
    struct Case {
        ViewMode lMode;
        ULONGLONG ullRow;
        ULONG cbCapacity;
        std::string expected;
        ULONG cbWhole;
    };
    const Case cases[] = {
        {VIEW_TEXT, 0, 2048, s.substr(0, 2048), 5000},
        {VIEW_TEXT, 0, 5000, s, 5000},
        {VIEW_TEXT, 1, 3, "sho", 5},
        {VIEW_TEXT, 1, 0, "", 5},
        {VIEW_LINENUM, 1, 5, "2: sh", 8},
        {VIEW_LINENUM, 1, 3, "2: ", 8},
        {VIEW_LINENUM, 1, 2, "2:", 8},
        {VIEW_LINENUM, 1, 1, "2", 8},
        {VIEW_LINENUM, 0, 2048, "1: " + s.substr(0, 2045), 5003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.lMode << " capacity " << c.cbCapacity);
        SetViewMode(c.lMode);
        // Guard bytes after the capacity must stay untouched.
        std::vector<char> buf(c.cbCapacity + 16, '#');
        // No case expects 999, so a match below proves that FetchRow set the length.
        ULONG cb = 999;
        ASSERT_EQ(FetchRow(c.ullRow, buf.data(), c.cbCapacity, &cb), 0);
        EXPECT_EQ(cb, c.cbWhole);
        // The reported length may exceed what was written. With capacity 3 and length 5 only 3
        // bytes are the row's, hence the minimum.
        EXPECT_EQ(std::string(buf.data(), std::min(cb, c.cbCapacity)), c.expected);
        EXPECT_EQ(std::string(buf.data() + c.cbCapacity, 16), std::string(16, '#'));
    }
}

// ---------------------------------------------------------------------------
// Hex view
// ---------------------------------------------------------------------------
TEST_F(DocTest, HexRowLayout) {
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += static_cast<char>('A' + i);
    OpenWhole(Write(s));
    SetViewMode(VIEW_HEX);

    // Columns that the tests below index into: the address fills 0 to 11, the digits of byte i
    // start at 12 + 3 * i, the stars stand at 61 and 78, and the character of byte i is at 62 + i.
    const std::string row0 =
        " 0000:0000  41 42 43 44 45 46 47 48-49 4a 4b 4c 4d 4e 4f 50  "
        "*ABCDEFGHIJKLMNOP*";
    EXPECT_EQ(Row(0), row0);
    // The short last row: 4 bytes, blanks for the other 12, no "-" at 35.
    const std::string row1 =
        " 0000:0010  51 52 53 54" + std::string(38, ' ') + "*QRST" + std::string(12, ' ') + "*";
    // Four bytes take 11 columns from 12 on, so 38 blanks lead from column 23 to the star at 61.
    // The short row thus keeps the full width.
    EXPECT_EQ(Row(1), row1);
    EXPECT_EQ(Row(1).size(), size_t(HEX_ROW_WIDTH));
    EXPECT_EQ(Row(1)[61], '*');
    EXPECT_EQ(Row(2), "<none>");
}

TEST_F(DocTest, HexSeparatorNeedsTheEighthByte) {
    for (int cb : {7, 8, 9}) {
        SCOPED_TRACE(cb);
        // The first 16 bytes fill row 0, which leaves row 1 with exactly cb bytes.
        OpenWhole(Write(std::string(16 + cb, 'k')));
        SetViewMode(VIEW_HEX);
        const std::string row = Row(1);
        ASSERT_EQ(row.size(), size_t(HEX_ROW_WIDTH));
        // Column 35 is the gap after the eighth byte (12 + 3 * 7 + 2). Eight bytes are enough for
        // the "-", even though no ninth follows.
        EXPECT_EQ(row[35], cb >= 8 ? '-' : ' ');
        EXPECT_EQ(row.substr(62, 16), std::string(cb, 'k') + std::string(16 - cb, ' '));
    }
}

TEST_F(DocTest, HexCharacterColumnAndDigitsForEveryByte) {
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    OpenWhole(Write(s));
    SetViewMode(VIEW_HEX);
    for (int r = 0; r < 16; ++r) {
        const std::string row = Row(static_cast<ULONG>(r));
        ASSERT_EQ(row.size(), size_t(HEX_ROW_WIDTH));
        std::string digits;
        for (int i = 0; i < 16; ++i) {
            digits += row.substr(12 + 3 * i, 2);
            const int b = r * 16 + i;
            // Only bytes below 32 and 0x80 turn into dots; 0x7f and 0x81 to 0xff appear as they
            // are.
            const char expected = (b < 32 || b == 0x80) ? '.' : static_cast<char>(b);
            EXPECT_EQ(row[62 + i], expected) << "byte " << b;
            EXPECT_EQ(row[14 + 3 * i], i == 7 ? '-' : ' ');
        }
        EXPECT_EQ(digits, HexBytes(s.substr(r * 16, 16)));
    }
}

TEST_F(DocTest, HexAddressHasHighAndLowHalves) {
    const std::string path = Write("", "sparse");
    // Truncating upwards extends the empty file with zero bytes without writing them. 0x12345
    // bytes give 0x1234 full rows and a last one of 5 bytes, which starts at 0x12340: high half
    // 0001, low half 2340.
    ASSERT_EQ(::truncate(path.c_str(), 0x12345), 0);
    OpenWhole(path, 1);
    SetViewMode(VIEW_HEX);
    EXPECT_EQ(Row(0x1234).substr(0, 12), " 0001:2340  ");
    EXPECT_EQ(Row(0x1234).substr(61), "*....." + std::string(11, ' ') + "*");
}

// Unlike a text row, a hex row is not cut: one byte too few makes the fetch fail and leaves the
// buffer untouched, while the exact width succeeds.
TEST_F(DocTest, HexNeedsRoomForAWholeRow) {
    OpenWhole(Write("abc"));
    SetViewMode(VIEW_HEX);
    std::vector<char> buf(HEX_ROW_WIDTH - 1, '#');
    ULONG cb = 5;
    EXPECT_EQ(FetchRow(0, buf.data(), HEX_ROW_WIDTH - 1, &cb), DOC_FAILED);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(HEX_ROW_WIDTH - 1, '#'));
    EXPECT_EQ(Row(0, HEX_ROW_WIDTH).size(), size_t(HEX_ROW_WIDTH));
}

// ---------------------------------------------------------------------------
// Extent
// ---------------------------------------------------------------------------
TEST_F(DocTest, ExtentInEachMode) {
    // Hex rows round up, so 33 bytes need 3. In the text modes a final LF starts no further row,
    // and line numbers widen the extent by the digits of the last number plus two for ": ".
    struct Case {
        std::size_t cbFile;
        ViewMode lMode;
        ULONG ulRows;
        ULONG ulWidth;
    };
    // Lines of 10 characters and LF: the estimate discounts two bytes.
    const Case cases[] = {
        {32, VIEW_HEX, 2, HEX_ROW_WIDTH},
        {33, VIEW_HEX, 3, HEX_ROW_WIDTH},
        {1, VIEW_HEX, 1, HEX_ROW_WIDTH},
        {0x100000, VIEW_HEX, 0x10000, HEX_ROW_WIDTH},
        {0x200001, VIEW_HEX, 0x20001, HEX_ROW_WIDTH},
        {11 * 12, VIEW_TEXT, 12, 9},
        {11 * 12, VIEW_LINENUM, 12, 9 + 4},  // "12: "
        {11 * 9, VIEW_LINENUM, 9, 9 + 3},    // "9: "
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cbFile << " bytes, mode " << c.lMode);
        std::string s;
        while (s.size() < c.cbFile)
            s += "0123456789\n";
        // Cuts the repeated lines to the exact size. The text cases are multiples of 11, so their
        // last line stays whole.
        s.resize(c.cbFile);
        OpenWhole(Write(s));
        SetViewMode(c.lMode);
        ULONGLONG ullRows = 0;
        ULONG ulWidth = 0;
        BOOL fComplete = FALSE;
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
        EXPECT_EQ(ullRows, c.ulRows);
        EXPECT_EQ(ulWidth, c.ulWidth);
        EXPECT_TRUE(fComplete);
    }
}

// ---------------------------------------------------------------------------
// Top-row conversion
// ---------------------------------------------------------------------------
TEST_F(DocTest, ConvertTopRowBothWays) {
    // Lines start at 0, 100, 250, 251.
    const std::string s = std::string(99, 'a') + "\n" + std::string(149, 'b') + "\n\nlast";
    OpenWhole(Write(s));
    struct Case {
        ULONG ulIn;
        BOOL fToHex;
        ULONG ulOut;
    };
    const Case cases[] = {
        {0, TRUE, 0},   {1, TRUE, 6},   {2, TRUE, 15}, {3, TRUE, 15}, {9, TRUE, 0},  // no such line
        {0, FALSE, 0},  {6, FALSE, 1},   // offset 96: the line at 100
        {7, FALSE, 2},                   // offset 112: the line at 250
        {15, FALSE, 2}, {16, FALSE, 0},  // offset 256: inside the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ulIn << (c.fToHex ? " to hex" : " from hex"));
        ULONGLONG ullRow = c.ulIn;
        ConvertTopRow(&ullRow, c.fToHex);
        EXPECT_EQ(ullRow, c.ulOut);
    }
}

// Past the first MiB a line maps to the hex row of its own bytes, and back.
TEST_F(DocTest, ConvertTopRowPastTheFirstMiB) {
    std::string s(0x100000 + 0x20, 'q');
    s[0x100000 + 0x0f] = '\n';
    OpenWhole(Write(s));
    ASSERT_EQ(doc.cLines, 2u);
    ULONGLONG ullRow = 1;
    ConvertTopRow(&ullRow, TRUE);
    EXPECT_EQ(ullRow, 0x10001u);
    ConvertTopRow(&ullRow, FALSE);
    EXPECT_EQ(ullRow, 1u);
}

// ---------------------------------------------------------------------------
// Tabs
// ---------------------------------------------------------------------------
TEST(ExpandTabs, EachTabBecomesTheWidthInBlanks) {
    struct Case {
        std::string in;
        ULONG ulWidth;
        std::string out;
    };
    // A tab becomes a fixed number of blanks and does not run to the next tab stop: "a\tb" at
    // width 8 gets 8 blanks, not 7. Width 0 leaves the tab in place.
    const Case cases[] = {
        {"a\tb", 8, "a        b"}, {"\tx", 8, "        x"}, {"a\t\tb", 3, "a      b"},
        {"a\tb\t", 1, "a b "},     {"a\tb", 0, "a\tb"},     {"", 8, ""},
        {"no tabs", 4, "no tabs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in) + " width " + std::to_string(c.ulWidth));
        std::vector<char> buf(ROW_BUFFER, '#');
        std::memcpy(buf.data(), c.in.data(), c.in.size());
        ULONG cb = static_cast<ULONG>(c.in.size());
        ExpandTabs(buf.data(), &cb, ROW_BUFFER, static_cast<USHORT>(c.ulWidth));
        EXPECT_EQ(std::string(buf.data(), cb), c.out);
    }
}

// Near the capacity the first tab that would pass it stays, with all after
// it; the length with every tab expanded is reported all the same.
TEST(ExpandTabs, StopsAtTheCapacity) {
    struct Case {
        ULONG cbBefore;  // length of the row with its two tabs
        ULONG cbAfter;
        int cExpanded;
    };
    // At width 8 each expanded tab adds 7 bytes. Two add 14, so 2034 is the longest row in which
    // both fit into 2048.
    const Case cases[] = {
        {2041, 2048, 1},  // 2041 + 7 fills the capacity: the first tab is expanded
        {2042, 2042, 0},  // 2042 + 7 would pass it: none is
        {2048, 2048, 0},
        {2034, 2048, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbBefore);
        std::vector<char> buf(ROW_BUFFER + 64, '#');
        std::memset(buf.data(), 'x', c.cbBefore);
        buf[10] = '\t';
        buf[c.cbBefore - 1] = '\t';
        const std::vector<char> before = buf;
        ULONG cb = c.cbBefore;
        // The return value counts both tabs as expanded, while cb receives the length the row
        // really has now.
        EXPECT_EQ(ExpandTabs(buf.data(), &cb, ROW_BUFFER, 8), c.cbBefore + 14);
        EXPECT_EQ(cb, c.cbAfter);
        if (c.cExpanded == 0)
            EXPECT_EQ(buf, before);
        else
            EXPECT_EQ(std::string(buf.data() + 10, 8), std::string(8, ' '));
        // The second tab was the row's last byte. Unless it was expanded, it is still the last
        // one, moved along by 7 if the first was expanded.
        EXPECT_EQ(buf[cb - 1], c.cExpanded == 2 ? ' ' : '\t');
        // Compares everything behind the new end with the copy taken before the call.
        for (std::size_t i = cb; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], before[i]) << "wrote past the row at " << i;
        if (c.cExpanded == 1) {
            // Called again with room for the rest, the row is completed.
            ULONG cbMore = cb;
            // The blanks already written hold no tab, so a second call only expands what is left:
            // 2048 + 7 = 2055, the same total the first call reported.
            EXPECT_EQ(ExpandTabs(buf.data(), &cbMore, ROW_BUFFER + 64, 8), c.cbBefore + 14);
            EXPECT_EQ(cbMore, c.cbBefore + 14);
            EXPECT_EQ(std::string(buf.data() + cbMore - 8, 8), std::string(8, ' '));
        }
    }
}
