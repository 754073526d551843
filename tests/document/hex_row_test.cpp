// The table-driven hex row against a plain reference formatter: random bytes
// of every value, every row length from 1 to 16, offsets below and past
// 4 GiB (where the high part of the offset widens into the blanks, and
// past 16 TiB gives 12 plain digits); and the hex view's rows of a file,
// which go through it.
#include "document/hex_row.h"

#include <cstdio>
#include <random>
#include <string>

#include "doc_fixture.h"

namespace {

using HexRowTest = DocTest;

// The row written out the slow way: " hhhh:llll  " (the high part as wide as
// it needs past 4 GiB), "hh " per byte with "-" after the eighth, "*", the
// characters (control bytes and 0x80 as "."), "*".
std::string ReferenceRow(const unsigned char* pb, unsigned cb, unsigned long long ull) {
    std::string s(HEX_ROW_WIDTH, ' ');
    char ach[32];
    const unsigned long long ullHigh = ull >> 16;
    int cch = std::snprintf(ach, sizeof ach, "%04llx:%04llx", ullHigh, ull & 0xFFFF);
    // Four digits sit after a blank; five take the blank after the colon's
    // place; six and seven start at the row's first character; more give
    // the low 48 bits as 12 plain digits.
    if (cch > 12)
        cch = std::snprintf(ach, sizeof ach, "%012llx", ull & 0xFFFFFFFFFFFFull);
    const int ich = cch <= 10 ? 1 : 0;
    s.replace(static_cast<std::size_t>(ich), static_cast<std::size_t>(cch), ach);
    for (unsigned i = 0; i < cb; ++i) {
        std::snprintf(ach, sizeof ach, "%02x", pb[i]);
        s.replace(12 + 3 * i, 2, ach);
        s[62 + i] = (pb[i] < 32 || pb[i] == 0x80) ? '.' : static_cast<char>(pb[i]);
    }
    if (cb >= 8)
        s[35] = '-';
    s[61] = '*';
    s[78] = '*';
    return s;
}

TEST_F(HexRowTest, SameRowsAsAPlainFormatter) {
    std::mt19937_64 rng(7);
    const unsigned long long aullOffset[] = {0,
                                             0x10,
                                             0xFFF0,
                                             0x12345670,
                                             0xFFFFFFF0,
                                             0x100000000ull,
                                             5ull << 30,
                                             0x123456789A0,
                                             0xFFFFFFFFFF0,
                                             0x100000000000ull,
                                             0xFEDCBA9876543210ull};
    unsigned char ab[16];
    char ach[HEX_ROW_WIDTH];
    for (unsigned long long ull : aullOffset) {
        for (unsigned cb = 1; cb <= 16; ++cb) {
            for (int iTry = 0; iTry < 64; ++iTry) {
                for (unsigned i = 0; i < 16; ++i)
                    ab[i] = static_cast<unsigned char>(iTry < 16 ? iTry * 16 + i : rng());
                FormatHexRow(ab, cb, ull, ach);
                ASSERT_EQ(std::string(ach, HEX_ROW_WIDTH), ReferenceRow(ab, cb, ull))
                    << "offset " << std::hex << ull << " bytes " << std::dec << cb;
            }
        }
    }
}

// The hex view's rows through FetchRow, the last one short.
TEST_F(HexRowTest, HexViewRowsOfAFile) {
    std::mt19937 rng(9);
    std::string s(16 * 5000 + 13, '\0');
    for (char& ch : s)
        ch = static_cast<char>(rng());
    OpenWhole(Write(s));
    SetViewMode(VIEW_HEX);
    for (ULONG r = 0; r <= 5000; ++r) {
        const unsigned cb = r < 5000 ? 16 : 13;
        ASSERT_EQ(Row(r), ReferenceRow(reinterpret_cast<const unsigned char*>(s.data()) + 16 * r,
                                       cb, 16ull * r))
            << "row " << r;
    }
    EXPECT_EQ(Row(5001), "<none>");
    SetViewMode(VIEW_TEXT);
}

}  // namespace
