// The place of a file in the list is kept whole: rows and offsets past 16
// bits go into the Filelist record and come back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <filesystem>
#include <fstream>
#include <vector>

#include "history/history.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

TEST(PlaceTest, TopRowAndOffsetPast16BitsSurviveTheRecord) {
    const kvtest::TempDir dir("kvplace-");
    ASSERT_TRUE(dir.Made());
    const fs::path path = fs::path(dir.Path()) / "file.txt";
    std::ofstream(path) << "x";
    ASSERT_TRUE(HistoryPush(path.c_str(), 90000, 70000, 2));
    ASSERT_TRUE(HistoryPush(path.c_str(), 0xFFFFFFF0u, 0x12345678u, 0));
    std::vector<BYTE> ab(EncodeFileList(nullptr, 0));
    ASSERT_EQ(EncodeFileList(ab.data(), static_cast<ULONG>(ab.size())), ab.size());
    HistoryClear();
    ASSERT_EQ(DecodeFileList(ab.data(), static_cast<ULONG>(ab.size())), 2u);
    char sz[CCHMAXPATH];
    ULONG ulHorz = 0;
    ULONGLONG ullTop = 0;
    LONG lMode = -1;
    HistoryPop(sz, &ullTop, &ulHorz, &lMode);
    EXPECT_EQ(ullTop, 0xFFFFFFF0u);
    EXPECT_EQ(ulHorz, 0x12345678u);
    HistoryPop(sz, &ullTop, &ulHorz, &lMode);
    EXPECT_EQ(ullTop, 90000u);
    EXPECT_EQ(ulHorz, 70000u);
    EXPECT_EQ(lMode, 2);
    HistoryClear();
}

namespace {

// The top row of every entry of a Filelist record as a reader that knows
// only the 16-byte header and the path would take it: it goes from entry
// to entry by ulNext and never looks past the path's terminator.
std::vector<std::pair<std::string, ULONG>> OldLayoutPlaces(const std::vector<BYTE>& ab) {
    std::vector<std::pair<std::string, ULONG>> v;
    for (ULONG ulOffset = 0;;) {
        ULONG aul[4];
        std::memcpy(aul, ab.data() + ulOffset, sizeof aul);
        v.emplace_back(reinterpret_cast<const char*>(ab.data() + ulOffset + 16), aul[1]);
        if (aul[0] == 0)
            break;
        ulOffset = aul[0];
    }
    return v;
}

}  // namespace

TEST(PlaceTest, TopRowsPast32BitsGoInTheEntrysTail) {
    const kvtest::TempDir dir("kvplace-");
    ASSERT_TRUE(dir.Made());
    const fs::path path = fs::path(dir.Path()) / "file.txt";
    std::ofstream(path) << "x";
    // Oldest first; the cases around the 32-bit edge.
    const ULONGLONG aullRows[] = {
        0, 90000, 0xFFFFFFFEull, 0xFFFFFFFFull, 0x100000000ull, 6710886399ull, ~0ull};
    for (ULONGLONG ull : aullRows)
        ASSERT_TRUE(HistoryPush(path.c_str(), ull, 7, 1));
    std::vector<BYTE> ab(EncodeFileList(nullptr, 0));
    ASSERT_EQ(EncodeFileList(ab.data(), static_cast<ULONG>(ab.size())), ab.size());
    HistoryClear();

    // The old layout's reader: the same paths, the row where it fits, and
    // 0xFFFFFFFF (from the beginning) where it does not.
    const auto old = OldLayoutPlaces(ab);
    ASSERT_EQ(old.size(), std::size(aullRows));
    for (std::size_t i = 0; i < old.size(); ++i) {
        SCOPED_TRACE(aullRows[i]);
        EXPECT_EQ(old[i].first, path.string());
        EXPECT_EQ(old[i].second,
                  aullRows[i] < 0xFFFFFFFFull ? static_cast<ULONG>(aullRows[i]) : 0xFFFFFFFFu);
    }

    // This program reads every row back, newest first.
    ASSERT_EQ(DecodeFileList(ab.data(), static_cast<ULONG>(ab.size())), std::size(aullRows));
    for (std::size_t i = std::size(aullRows); i-- > 0;) {
        char sz[CCHMAXPATH];
        ULONGLONG ullTop = 1;
        ULONG ulHorz = 0;
        LONG lMode = 0;
        HistoryPop(sz, &ullTop, &ulHorz, &lMode);
        EXPECT_EQ(ullTop, aullRows[i]);
        EXPECT_EQ(ulHorz, 7u);
        EXPECT_EQ(lMode, 1);
    }
}

TEST(PlaceTest, OldLayoutEntriesAndDamagedTailsReadAsBefore) {
    const kvtest::TempDir dir("kvplace-");
    ASSERT_TRUE(dir.Made());
    const std::string strPath = (fs::path(dir.Path()) / "f").string();
    std::ofstream(strPath) << "x";
    // Entries as the old layout writes them: header, path, terminator,
    // padding. Then the same with tails: an unknown field before the top
    // row, and a top-row field cut by the entry's end (not trusted).
    auto entry = [&](ULONG ulNext, ULONG ulTop, const std::vector<BYTE>& tail) {
        const std::size_t cb = (16 + strPath.size() + 1 + tail.size() + 3) & ~std::size_t{3};
        std::vector<BYTE> ab(cb, 0);
        const ULONG aul[4] = {ulNext, ulTop, 3, 0};
        std::memcpy(ab.data(), aul, sizeof aul);
        std::memcpy(ab.data() + 16, strPath.data(), strPath.size());
        if (!tail.empty())
            std::memcpy(ab.data() + 16 + strPath.size() + 1, tail.data(), tail.size());
        return ab;
    };
    const std::vector<BYTE> abFar = {FLT_TOPROW, 8, 0, 0, 0, 0, 2, 0, 0, 0};  // 2^33
    const std::vector<BYTE> abUnknown = {0x7F, 3, 9, 9, 9};
    std::vector<BYTE> abOther = abUnknown;
    abOther.insert(abOther.end(), abFar.begin(), abFar.end());
    const std::vector<BYTE> abCut = {FLT_TOPROW, 8, 1, 2, 3};
    struct Case {
        ULONG ulTop;
        std::vector<BYTE> tail;
        ULONGLONG ullWant;
    };
    const Case kCases[] = {
        {1234, {}, 1234},
        {0xFFFFFFFFu, {}, ~0ull},  // the old "from the beginning"
        {0xFFFFFFFFu, abFar, 1ull << 33},
        {0xFFFFFFFFu, abOther, 1ull << 33},
        {55, abCut, 55},
    };
    for (const Case& c : kCases) {
        std::vector<BYTE> ab = entry(0, c.ulTop, c.tail);
        ASSERT_EQ(DecodeFileList(ab.data(), static_cast<ULONG>(ab.size())), 1u);
        char sz[CCHMAXPATH];
        ULONGLONG ullTop = 0;
        ULONG ulHorz = 0;
        LONG lMode = 0;
        HistoryPop(sz, &ullTop, &ulHorz, &lMode);
        EXPECT_EQ(ullTop, c.ullWant);
        EXPECT_EQ(ulHorz, 3u);
    }
    // An old-layout record is what the new writer writes for rows that fit.
    ASSERT_TRUE(HistoryPush(strPath.c_str(), 1234, 3, 0));
    std::vector<BYTE> abNew(EncodeFileList(nullptr, 0));
    EncodeFileList(abNew.data(), static_cast<ULONG>(abNew.size()));
    HistoryClear();
    EXPECT_EQ(abNew, entry(0, 1234, {}));
}
