/*
 * Runs the profile calls against a real file in a temporary directory, checking both what a query
 * returns and the text left on disk. The fixture points XDG_CONFIG_HOME at that directory, so the
 * calls and File() meet at the same path; one test changes the variable to check the fallback to
 * HOME. Tests either write through the calls or plant a file text by hand, then read back through
 * Query. The last two fork writers that share nothing but the file, so their records survive only
 * if the processes take turns.
 */
#include "platform/pmshapi/pmshapi.h"
#include "profile_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ProfileFileTest {
protected:
    void SetUp() override {
        // The directory must exist before the variable names it; the assertion stops a test that
        // would otherwise run with an empty root.
        m_root = kvtest::MakeTempDir("kvprof");
        ASSERT_FALSE(m_root.empty());
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    }
    void TearDown() override {
        // Owner rights are restored first, since a directory without them could not be emptied.
        // The error code keeps a failure here from throwing out of the teardown.
        std::error_code ec;
        fs::permissions(m_root, fs::perms::owner_all, ec);
        kvtest::RemoveTempDir(m_root);
    }
    // Replaces the whole profile with the given text. The stream is a temporary, so the text is
    // flushed and closed before the next statement reads it.
    void WriteFileText(const std::string& text) {
        fs::create_directories(File().parent_path());
        std::ofstream(File()) << text;
    }
    // Returns the record cut to the count the call reports, or an empty vector on failure. An
    // empty record looks the same, so a caller that must tell them apart passes pfOk.
    static std::vector<BYTE> Query(PCSZ app, PCSZ key, ULONG cbBuffer = 256, BOOL* pfOk = nullptr) {
        std::vector<BYTE> buf(cbBuffer, 0xEE);
        // Goes in as the buffer's capacity and comes back as the number of bytes copied.
        ULONG cb = cbBuffer;
        BOOL f = PrfQueryProfileData(HINI_USERPROFILE, app, key, buf.data(), &cb);
        if (pfOk)
            *pfOk = f;
        buf.resize(f ? cb : 0);
        return buf;
    }
};

TEST_F(ProfileTest, StoresSectionsKeysAndLowerCaseHex) {
    // A zero byte, a high byte and 0xFF: each must become exactly two digits, giving 00ab7fff.
    const BYTE a[] = {0x00, 0xAB, 0x7F, 0xFF};
    const BYTE b[] = {0x10};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", a, sizeof a));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Window", b, sizeof b));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Other", "Settings", b, sizeof b));
    // Sections and keys stand in the order they were first written, with a blank line between
    // sections and none after the last.
    EXPECT_EQ(FileText(),
              "[Talvex.kivPM32]\nSettings=00ab7fff\nWindow=10\n\n[Other]\nSettings=10\n");

    EXPECT_EQ(Query("Talvex.kivPM32", "Settings"), std::vector<BYTE>(a, a + 4));
    // Replacing one record keeps every other one.
    const BYTE c[] = {1, 2};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", c, sizeof c));
    EXPECT_EQ(Query("Talvex.kivPM32", "Settings"), std::vector<BYTE>(c, c + 2));
    EXPECT_EQ(Query("Talvex.kivPM32", "Window"), std::vector<BYTE>(b, b + 1));
    EXPECT_EQ(Query("Other", "Settings"), std::vector<BYTE>(b, b + 1));

    // A null record deletes the key only.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Window", nullptr, 0));
    // Starts as TRUE so that the check below passes only if the query really reported failure.
    BOOL f = TRUE;
    Query("Talvex.kivPM32", "Window", 16, &f);
    EXPECT_FALSE(f);
    EXPECT_EQ(Query("Talvex.kivPM32", "Settings"), std::vector<BYTE>(c, c + 2));
}

TEST_F(ProfileTest, QueryCopiesAtMostTheBufferAndReportsTheCount) {
    std::vector<BYTE> rec(100);
    for (int i = 0; i < 100; ++i)
        rec[i] = static_cast<BYTE>(i);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", "K", rec.data(), 100));

    // 40 bytes offered to the call, then 10 guard bytes that must keep their 0xEE.
    std::vector<BYTE> buf(40, 0xEE);
    buf.resize(50, 0xEE);
    ULONG cb = 40;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "A", "K", buf.data(), &cb));
    EXPECT_EQ(cb, 40u);
    // Each byte of the record equals its index, so the last one copied is 39.
    EXPECT_EQ(buf[39], 39);
    EXPECT_EQ(buf[40], 0xEE);  // nothing written past the buffer

    // With more room than needed, the count shrinks from 500 to the record's 100.
    cb = 500;
    std::vector<BYTE> big(500);
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "A", "K", big.data(), &cb));
    EXPECT_EQ(cb, 100u);

    ULONG cbSize = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "A", "K", &cbSize));
    EXPECT_EQ(cbSize, 100u);
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "A", "Missing", &cbSize));

    // An empty record exists.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", "Empty", "", 0));
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "A", "Empty", &cbSize));
    EXPECT_EQ(cbSize, 0u);
}

TEST_F(ProfileTest, DamagedFileReadsAsNoSuchRecord) {
    // A file text, the key looked up in section S, and whether a record should be found there;
    // each one found decodes to 0a 0b.
    struct Case {
        std::string text;
        const char* key;
        bool exists;
    } cases[] = {
        {"[S]\nK=0a0b\n", "K", true},
        {"[S]\nK=0A0B\n", "K", true},    // upper case still decodes
        {"[S]\nK=0a0\n", "K", false},    // odd length
        {"[S]\nK=0g0b\n", "K", false},   // not hex
        {"[S]\nK=0a 0b\n", "K", false},  // blank inside
        {"K=0a0b\n[S]\n", "K", false},   // outside any section
        {"[S\nK=0a0b\n", "K", false},    // broken header
        {"\x01\xff\xfe garbage\n[S]\r\nK=0a0b\r\n", "K", true},
        {"[S]\nK\n=0a\n", "K", false},
        {std::string(3000, '['), "K", false},
    };
    for (const auto& c : cases) {
        WriteFileText(c.text);
        // Set to the opposite of what is expected, so a query that leaves the flag alone fails the
        // case.
        BOOL f = !c.exists;
        auto bytes = Query("S", c.key, 16, &f);
        EXPECT_EQ(f != 0, c.exists) << c.text;
        if (c.exists) {
            EXPECT_EQ(bytes, (std::vector<BYTE>{0x0a, 0x0b}));
        }
    }
}

TEST_F(ProfileTest, WriteKeepsTheOtherRecordsOfADamagedFile) {
    // Bad does not decode as hex, yet its line must survive a write to another key of the same
    // section.
    WriteFileText("[S]\nBad=zz\nGood=01\n");
    const BYTE b = 2;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "S", "New", &b, 1));
    EXPECT_EQ(Query("S", "Good"), std::vector<BYTE>{1});
    EXPECT_NE(FileText().find("Bad=zz"), std::string::npos);
}

TEST_F(ProfileTest, FailedWriteReportsFailureAndChangesNothing) {
    const BYTE b = 7;
    // The profile's directory cannot be made: a file stands in its place.
    std::ofstream(m_root / "kivpm") << "x";
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "S", "K", &b, 1));
    // The blocking file has to go before a directory can be made at that path.
    fs::remove(m_root / "kivpm");

    // An existing profile that cannot be read is never replaced.
    fs::create_directories(File());
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "S", "K", &b, 1));
    EXPECT_TRUE(fs::is_directory(File()));
    // With the path cleared, the final check shows that none of the refused writes below created a
    // profile.
    fs::remove(File());

    // Names the file cannot carry back are refused.
    for (PCSZ app : {"", "a]b", "a\nb", " a"})
        EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, app, "K", &b, 1)) << app;
    // These would be misread in a line of key=hex: a=b would give a=b=07, where the key's end is
    // unclear, and [k looks like a section header.
    for (PCSZ key : {"", "a=b", "[k", ";k", "k\n"})
        EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "S", key, &b, 1)) << key;
    EXPECT_FALSE(PrfWriteProfileData(NULLHANDLE, "S", "K", &b, 1));
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ProfileTest, ConfigHomeFallsBackToHomeForRelativeOrMissing) {
    fs::path home = m_root / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const BYTE b = 9;
    for (const char* xdg : {"relative/dir", ""}) {
        ::setenv("XDG_CONFIG_HOME", xdg, 1);
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "S", "K", &b, 1));
        EXPECT_TRUE(fs::exists(home / ".config" / "kivpm" / "profile.ini"));
        // Removed so that the next write has to create the file itself for its check to pass.
        fs::remove_all(home / ".config");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "S", "K", &b, 1));
    EXPECT_TRUE(fs::exists(home / ".config" / "kivpm" / "profile.ini"));
}

TEST_F(ProfileTest, LeftoverTemporaryFilesAreRemovedByTheNextWrite) {
    fs::create_directories(File().parent_path());
    // Has the name of a temporary file with a random suffix, as a writer stopped halfway would
    // leave it.
    std::ofstream(File().parent_path() / "profile.ini.tmpAbC123") << "half";
    const BYTE b = 1;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "S", "K", &b, 1));
    // Covers the planted file and also any temporary file the write itself might have left.
    for (const auto& e : fs::directory_iterator(File().parent_path()))
        EXPECT_EQ(e.path().filename().string().find("profile.ini.tmp"), std::string::npos);
}

// A profile of very many keys (a file that is not ours, or a section filled
// by some other program) is read and rewritten key by key as a small one
// is: each key once, in the place it first stood, with the value it was
// given last; sections of one name are one section.
TEST_F(ProfileTest, ManyKeysAreReadAndKeptAsFewAre) {
    constexpr int kKeys = 200000;
    // Appends one line, such as K7=07 for i = 7.
    auto line = [](std::string& text, int i, std::string_view value) {
        text += 'K';
        text += std::to_string(i);
        text += '=';
        text += value;
        text += '\n';
    };
    const std::string digits[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09"};
    std::string text = "[Talvex.kivPM32]\n";
    for (int i = 0; i < kKeys; ++i)
        line(text, i, digits[i % 10]);
    // Reopens the first section after another one, giving K7 a new value, adding Settings and
    // setting K1 again; K1 in Other must stay apart from it.
    text += "[Other]\nK1=aa\n[Talvex.kivPM32]\nK7=ff\nSettings=0a0b\nK1=01\n";
    WriteFileText(text);

    EXPECT_EQ(Query("Talvex.kivPM32", "Settings"), (std::vector<BYTE>{0x0a, 0x0b}));
    EXPECT_EQ(Query("Talvex.kivPM32", "K1"), std::vector<BYTE>{0x01});
    EXPECT_EQ(Query("Talvex.kivPM32", "K7"), std::vector<BYTE>{0xff});
    EXPECT_EQ(Query("Talvex.kivPM32", "K199999"), std::vector<BYTE>{0x09});
    EXPECT_EQ(Query("Other", "K1"), std::vector<BYTE>{0xaa});
    ULONG cbRoom = 0;
    EXPECT_TRUE(PrfQueryProfileRoom(HINI_USERPROFILE, "Talvex.kivPM32", "Window", &cbRoom));

    const BYTE b = 0x42;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Window", &b, 1));
    // K1 and K7 keep their early places with their last values, Settings follows the numbered
    // keys, and the new Window ends the merged section, ahead of Other.
    std::string expected = "[Talvex.kivPM32]\n";
    for (int i = 0; i < kKeys; ++i)
        line(expected, i, i == 1 ? "01" : i == 7 ? "ff" : digits[i % 10]);
    expected += "Settings=0a0b\nWindow=42\n\n[Other]\nK1=aa\n";
    EXPECT_EQ(FileText(), expected);
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoRecord) {
    constexpr int kWriters = 6;
    constexpr int kRounds = 40;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it runs neither the rest of the test nor the
        // teardown, which would delete the directory under the other writers.
        if (pid == 0) {
            std::string key = std::to_string(w);
            key.insert(0, 1, 'K');
            for (int r = 0; r < kRounds; ++r) {
                // Holds the writer and the round, so a stale or foreign record can be told from
                // the right one.
                BYTE rec[3] = {static_cast<BYTE>(w), static_cast<BYTE>(r), 0x5A};
                if (!PrfWriteProfileData(HINI_USERPROFILE, "S", key.c_str(), rec, 3))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        std::string key = std::to_string(w);
        key.insert(0, 1, 'K');
        // Each writer's own key must hold its last round, 39. A writer that rewrote the file from
        // an old copy would drop another's key or bring back an earlier round.
        EXPECT_EQ(Query("S", key.c_str()),
                  (std::vector<BYTE>{static_cast<BYTE>(w), kRounds - 1, 0x5A}));
    }
}

// A record read under the profile's lock and written back from what was
// read loses no other process's write: each writer counts on from what it
// read, under a lock taken twice (the inner one as a write inside a save
// takes it), and no count is lost.
TEST_F(ProfileTest, WritesUnderTheProfileLockSeeNoOtherWriterBetween) {
    constexpr int kWriters = 6;
    constexpr int kRounds = 30;
    // Reads the shared counter; a record of any other size than a ULONG counts as a failure.
    auto count = [](BOOL* pfOk) {
        ULONG ul = 0, cb = sizeof ul;
        *pfOk = PrfQueryProfileData(HINI_USERPROFILE, "S", "N", &ul, &cb) && cb == sizeof ul;
        return ul;
    };
    // The counter must exist before the fork, because each child treats a failed read as an error.
    const ULONG ulZero = 0;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "S", "N", &ulZero, sizeof ulZero));
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int r = 0; r < kRounds; ++r) {
                if (!PrfLockProfile(HINI_USERPROFILE))
                    ::_exit(1);
                BOOL fOk = FALSE;
                // The read comes after the outer lock and the write before its release. Without
                // that, two writers could both read 5 and both write 6, losing one step.
                ULONG ul = count(&fOk) + 1;
                if (!fOk || !PrfLockProfile(HINI_USERPROFILE))
                    ::_exit(2);
                ::usleep(200);  // room for another writer to slip in, were it let
                BOOL fWritten = PrfWriteProfileData(HINI_USERPROFILE, "S", "N", &ul, sizeof ul);
                // Two releases match the two locks, and come before the result is checked, so both
                // are done even when the write failed.
                PrfUnlockProfile(HINI_USERPROFILE);
                PrfUnlockProfile(HINI_USERPROFILE);
                if (!fWritten)
                    ::_exit(3);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The raw wait status is printed on failure; the child's exit code in it tells whether the
        // outer lock, the read or inner lock, or the write failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    BOOL fOk = FALSE;
    // 6 writers of 30 rounds each must bring the counter from 0 to exactly 180.
    EXPECT_EQ(count(&fOk), static_cast<ULONG>(kWriters * kRounds));
    EXPECT_TRUE(fOk);

    // Unlocked as often as locked, the profile is free for others again.
    ASSERT_TRUE(PrfLockProfile(HINI_USERPROFILE));
    PrfUnlockProfile(HINI_USERPROFILE);
    // The write is tried from another process, since one in this process could succeed under a
    // lock it still held itself.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        ::_exit(PrfWriteProfileData(HINI_USERPROFILE, "S", "N", &ulZero, sizeof ulZero) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
