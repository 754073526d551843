// The profile's size limit: one limit for readers and writers, so that
// every profile written can be read again.
#include "platform/pmshapi/pmshapi.h"
#include "profile_fixture.h"
#include "support/testseam/testseam.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProfileLimitTest : public ProfileFileTest {
protected:
    void SetUp() override {
        m_root = kvtest::MakeTempDir("kvproflim");
        ASSERT_FALSE(m_root.empty());
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
        PrfTestSetProfileLimit(kLimit);
    }
    void TearDown() override {
        PrfTestSetProfileLimit(0);
        kvtest::RemoveTempDir(m_root);
    }
    static BOOL Write(PCSZ key, ULONG cb) {
        std::vector<BYTE> b(cb, 0x5A);
        return PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", key, b.data(), cb);
    }
    static ULONG Room(PCSZ key) {
        ULONG cb = 0xFFFFFFFFu;
        EXPECT_TRUE(PrfQueryProfileRoom(HINI_USERPROFILE, "Talvex.kivPM32", key, &cb));
        return cb;
    }
    static constexpr ULONG kLimit = 4096;
};

TEST_F(ProfileLimitTest, ARecordUpToTheRoomIsWrittenAndReadBackOneMoreByteIsRefused) {
    ASSERT_TRUE(Write("Settings", 84));
    ASSERT_TRUE(Write("Window", 28));
    // An empty profile, one with the record already there, and one with it
    // longer than what fits: the room is what the others leave.
    for (ULONG cbBefore : {0u, 100u, 1500u}) {
        SCOPED_TRACE(cbBefore);
        if (cbBefore) {
            ASSERT_TRUE(Write("Filelist", cbBefore));
        }
        const ULONG cbRoom = Room("Filelist");
        ASSERT_GT(cbRoom, 1500u);
        ASSERT_LT(cbRoom, kLimit / 2);

        const std::string strBefore = FileText();
        EXPECT_FALSE(Write("Filelist", cbRoom + 1));
        EXPECT_EQ(FileText(), strBefore) << "a refused write changes nothing";

        ASSERT_TRUE(Write("Filelist", cbRoom));
        EXPECT_LE(fs::file_size(File()), kLimit);
        EXPECT_GE(fs::file_size(File()), kLimit - 1) << "the room is all there is";
        ULONG cb = 0;
        ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Talvex.kivPM32", "Filelist", &cb))
            << "the reader takes what the writer wrote";
        EXPECT_EQ(cb, cbRoom);
        ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", &cb));
        EXPECT_EQ(cb, 84u);
        EXPECT_EQ(Room("Window"), 28u) << "a full profile still takes its record again";
        ASSERT_TRUE(
            PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Filelist", nullptr, 0));
    }
}

// A profile an earlier version wrote past the limit is not read; the next
// write keeps it aside and starts afresh, so that saving works again.
TEST_F(ProfileLimitTest, AProfileOverTheLimitIsNotReadAndTheNextWriteStartsAfresh) {
    fs::create_directories(File().parent_path());
    const std::string strOld = "[Talvex.kivPM32]\nSettings=" + std::string(kLimit, '0') + "\n";
    std::ofstream(File()) << strOld;
    ULONG cb = 0;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", &cb));
    EXPECT_GT(Room("Filelist"), 1500u) << "the room of a fresh profile";
    ASSERT_TRUE(Write("Window", 28));
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Talvex.kivPM32", "Window", &cb));
    EXPECT_EQ(cb, 28u);
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", &cb));
    std::ifstream in(File().string() + ".too-large");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), strOld) << "the old file is kept beside it";
}

}  // namespace
