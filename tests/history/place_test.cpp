// The place of a file in the list is kept whole: rows and offsets past 16
// bits go into the Filelist record and come back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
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
    ULONGLONG ulTop = 0;
    LONG lMode = -1;
    HistoryPop(sz, &ulTop, &ulHorz, &lMode);
    EXPECT_EQ(ulTop, 0xFFFFFFF0u);
    EXPECT_EQ(ulHorz, 0x12345678u);
    HistoryPop(sz, &ulTop, &ulHorz, &lMode);
    EXPECT_EQ(ulTop, 90000u);
    EXPECT_EQ(ulHorz, 70000u);
    EXPECT_EQ(lMode, 2);
    HistoryClear();
}
