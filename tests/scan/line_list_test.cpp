// The compact row list: every row read back, the first row at or past any
// row, across block edges and for steps of every varint length.
#include "scan/line_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void ExpectSame(const LineList& ll, const std::vector<ULONGLONG>& v) {
    ASSERT_EQ(ll.Count(), v.size());
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(ll.At(i), v[i]) << "index " << i;
    // LowerBound at each row, one before and one after it.
    for (size_t i = 0; i < v.size(); i += 1 + i / 64) {
        for (ULONGLONG d : {0ull, 1ull, ~0ull}) {
            const ULONGLONG ull = v[i] + d;
            if (d == ~0ull && v[i] == 0)
                continue;
            const auto it = std::lower_bound(v.begin(), v.end(), ull);
            ASSERT_EQ(ll.LowerBound(ull), static_cast<ULONGLONG>(it - v.begin())) << "row " << ull;
        }
    }
    EXPECT_EQ(ll.LowerBound(v.empty() ? 0 : v.back() + 1), v.size());
}

TEST(LineListTest, ReadsBackWhatWasAppended) {
    std::mt19937_64 rng(29);
    struct Case {
        const char* name;
        size_t cRows;
        ULONGLONG ullStepMost;  // steps from 1 to this
        ULONGLONG ullFirst;
    };
    const Case cases[] = {
        {"empty", 0, 1, 0},
        {"one row", 1, 1, 7},
        {"every row", 1000, 1, 0},
        {"a block and one", LINE_LIST_BLOCK + 1, 3, 5},
        {"sparse", 5000, 100000, 12},
        {"huge steps", 700, 1ull << 48, 1ull << 40},
        {"many chunks", 300000, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList ll;
        std::vector<ULONGLONG> v;
        ULONGLONG ull = c.ullFirst;
        for (size_t i = 0; i < c.cRows; ++i) {
            v.push_back(ull);
            ll.Append(ull);
            ull += 1 + rng() % c.ullStepMost;
        }
        ExpectSame(ll, v);
        ll.Clear();
        EXPECT_EQ(ll.Count(), 0u);
        EXPECT_EQ(ll.LowerBound(0), 0u);
    }
}

TEST(LineListTest, KeepsItsRowsSmall) {
    // Rows one after the other take about a byte each; far apart, no more
    // than eight.
    LineList llDense, llSparse;
    for (ULONGLONG i = 0; i < 1000000; ++i) {
        llDense.Append(i * 2);
        llSparse.Append(i << 40);
    }
    EXPECT_LE(llDense.BytesUsed(), 1500000u);
    EXPECT_LE(llSparse.BytesUsed(), 8000000u);
}

}  // namespace
