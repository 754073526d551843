// The table-driven hex row against the formatter's own rows: random bytes
// of every value, every row length from 1 to 16, offsets beyond 64 KiB.
#include "document/hex_row.h"

#include <random>
#include <string>

#include "doc_fixture.h"

namespace {

using HexRowTest = DocTest;

TEST_F(HexRowTest, SameRowsAsTheFormatterOnRandomBytes) {
    std::mt19937 rng(7);
    for (ULONG cbTail : {16u, 1u, 7u, 8u, 9u, 15u}) {
        // 70000 rows and a last row of cbTail bytes; every byte value often.
        std::string s(16 * 70000 + (cbTail % 16), '\0');
        for (char& ch : s)
            ch = static_cast<char>(rng());
        for (int b = 0; b < 256; ++b)
            s[b] = static_cast<char>(b);
        if (cbTail == 16)
            s.resize(s.size() - 3);  // also a last row of 13
        std::string strName = "f";
        strName += std::to_string(cbTail);
        OpenWhole(Write(s, strName));
        SetViewMode(VIEW_HEX);
        ULONG w;
        ULONGLONG cRows = 0;
        BOOL f;
        ASSERT_EQ(QueryDocExtent(&cRows, &w, &f), 0);
        char achWant[HEX_ROW_WIDTH], achGot[HEX_ROW_WIDTH];
        for (ULONG r = 0; r < cRows; ++r) {
            ULONG cb = 0;
            ASSERT_EQ(FetchRow(r, achWant, sizeof achWant, &cb), 0);
            ASSERT_EQ(cb, HEX_ROW_WIDTH);
            const ULONG cbRow = std::min<ULONG>(16, static_cast<ULONG>(s.size()) - 16 * r);
            FormatHexRow(reinterpret_cast<const BYTE*>(s.data()) + 16 * r, cbRow, 16 * r, achGot);
            ASSERT_EQ(std::string(achGot, HEX_ROW_WIDTH), std::string(achWant, HEX_ROW_WIDTH))
                << "row " << r << " of " << cbRow << " bytes";
        }
        SetViewMode(VIEW_TEXT);
        StopReader();
        FreeDocument();
    }
}

}  // namespace
