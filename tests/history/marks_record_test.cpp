// The marks of an entry in the Filelist record's tail: written only for a
// file with marks, read back in order, several fields for many marks, and
// an entry without marks byte for byte as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/history.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Called without a buffer, EncodeFileList returns the size needed; the second call fills a buffer
// of that size. The list must not change between the two.
std::vector<BYTE> Encoded() {
    std::vector<BYTE> ab(EncodeFileList(nullptr, 0));
    EncodeFileList(ab.data(), static_cast<ULONG>(ab.size()));
    return ab;
}

// Copies the rows out, so the result stays valid after HistoryClear. No entry and an entry without
// marks both give an empty vector.
std::vector<ULONGLONG> FrontMarks() {
    const HistoryEntry* pe = HistoryFront();
    if (!pe || !pe->pullMarks)
        return {};
    return std::vector<ULONGLONG>(pe->pullMarks, pe->pullMarks + pe->cMarks);
}

}  // namespace

TEST(MarksRecord, MarksGoInTheTailAndComeBackInOrder) {
    const kvtest::TempDir dir("kvmarks-");
    ASSERT_TRUE(dir.Made());
    const std::string strPath = (fs::path(dir.Path()) / "f.log").string();
    std::ofstream(strPath) << "x";

    // Without marks the entry is what it always was; with them only the
    // tail grows, and an old reader still finds the same place by ulNext.
    ASSERT_TRUE(HistoryPush(strPath.c_str(), 1234, 3, 0));
    const std::vector<BYTE> abPlain = Encoded();
    // Header of 16 bytes, path and its null, rounded up to a multiple of four: a path of 20
    // characters makes 37, so 40.
    EXPECT_EQ(abPlain.size(), (16 + strPath.size() + 1 + 3) & ~std::size_t{3});
    ASSERT_TRUE(HistorySetMarks(HistoryFront(), nullptr, 0));
    EXPECT_EQ(Encoded(), abPlain);
    HistoryClear();

    struct Case {
        ULONG cMarks;
        ULONG cFields;
    };
    // One mark, a field exactly full, one mark more than it holds, the most an entry keeps, and
    // ten beyond that, which must not add a field.
    for (const Case c : {Case{1, 1}, Case{FLT_MARKS_PER_FIELD, 1}, Case{FLT_MARKS_PER_FIELD + 1, 2},
                         Case{HISTORY_MAX_MARKS, 9}, Case{HISTORY_MAX_MARKS + 10, 9}}) {
        SCOPED_TRACE(c.cMarks);
        std::vector<ULONGLONG> v;
        for (ULONG i = 0; i < c.cMarks; ++i)
            v.push_back(7 + 3ull * i);
        // The last row that is kept gets the large value, so it is still there to compare after
        // the surplus marks are cut off.
        v[std::min<ULONG>(c.cMarks, HISTORY_MAX_MARKS) - 1] = 1ull << 40;  // a row past 32 bits
        ASSERT_TRUE(HistoryPush(strPath.c_str(), 1234, 3, 0));
        ASSERT_TRUE(HistorySetMarks(HistoryFront(), v.data(), static_cast<ULONG>(v.size())));
        const std::vector<BYTE> ab = Encoded();
        const ULONG cKept = std::min<ULONG>(c.cMarks, HISTORY_MAX_MARKS);
        // Each field costs two bytes ahead of its rows, and each row eight. One mark therefore
        // adds 10 bytes before rounding: with a path of 20 characters, 47 becomes 48.
        EXPECT_EQ(ab.size(),
                  (16 + strPath.size() + 1 + 2 * c.cFields + 8 * cKept + 3) & ~std::size_t{3});
        // The header and the path are the plain entry's.
        EXPECT_EQ(std::memcmp(ab.data(), abPlain.data(), 16 + strPath.size() + 1), 0);
        // Emptied first, so that the marks compared below can come only from the decoded bytes.
        HistoryClear();
        ASSERT_EQ(DecodeFileList(ab.data(), static_cast<ULONG>(ab.size())), 1u);
        // Those beyond the bound are not kept.
        const std::vector<ULONGLONG> vWant(v.begin(), v.begin() + cKept);
        EXPECT_EQ(FrontMarks(), vWant);
        EXPECT_EQ(HistoryFront()->ullTopRow, 1234u);
        HistoryClear();
    }
}

TEST(MarksRecord, DamagedMarksAreLeftOut) {
    const kvtest::TempDir dir("kvmarks-");
    ASSERT_TRUE(dir.Made());
    const std::string strPath = (fs::path(dir.Path()) / "f").string();
    std::ofstream(strPath) << "x";
    // Builds a record by hand with a tail that the encoder would not write. The buffer starts as
    // zeros, which supplies the path's null and the padding at the end. The second header value,
    // 5, is the top row checked below.
    auto entry = [&](const std::vector<BYTE>& tail) {
        const std::size_t cb = (16 + strPath.size() + 1 + tail.size() + 3) & ~std::size_t{3};
        std::vector<BYTE> ab(cb, 0);
        const ULONG aul[4] = {0, 5, 0, 0};
        std::memcpy(ab.data(), aul, sizeof aul);
        std::memcpy(ab.data() + 16, strPath.data(), strPath.size());
        std::memcpy(ab.data() + 16 + strPath.size() + 1, tail.data(), tail.size());
        return ab;
    };
    auto row = [](ULONGLONG ull) {
        std::vector<BYTE> v(8);
        std::memcpy(v.data(), &ull, 8);
        return v;
    };
    auto join = [](std::vector<std::vector<BYTE>> parts) {
        std::vector<BYTE> v;
        for (auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    struct Case {
        const char* pszName;
        std::vector<BYTE> tail;
        std::vector<ULONGLONG> vWant;
    };
    // A tail starts with the field's type and the count of data bytes after it, so 16 announces
    // two rows. A row lower than the one before is dropped alone: 9, 4, 12 leaves 9 and 12. A
    // length that is no multiple of eight, or that runs past the entry, loses the whole field,
    // even the intact row 4.
    const Case kCases[] = {
        {"in order", join({{FLT_MARKS, 16}, row(4), row(9)}), {4, 9}},
        {"out of order", join({{FLT_MARKS, 24}, row(9), row(4), row(12)}), {9, 12}},
        {"not whole rows", join({{FLT_MARKS, 12}, row(4), {1, 2, 3, 4}}), {}},
        {"cut by the entry's end", join({{FLT_MARKS, 40}, row(4)}), {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> ab = entry(c.tail);
        // Damage in the tail costs only marks: the entry itself still counts as read and keeps its
        // top row.
        ASSERT_EQ(DecodeFileList(ab.data(), static_cast<ULONG>(ab.size())), 1u);
        EXPECT_EQ(FrontMarks(), c.vWant);
        EXPECT_EQ(HistoryFront()->ullTopRow, 5u);
        HistoryClear();
    }
}
