// Watching a shown file: growth, truncation, rotation by rename and by
// copytruncate, deletion, with the kernel's notification and by polls;
// bursts coalesce into one post; closing while changes arrive.
#include "platform/doscalls/doscalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Only a safety net: every wait is for a post that is due.
constexpr ULONG kSafetyMs = 30000;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "kvwatch-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void Write(const std::string& path, const std::string& bytes, bool fAppend = false) {
    std::ofstream(path, std::ios::binary | (fAppend ? std::ios::app : std::ios::trunc)) << bytes;
}

HFILE OpenRead(const std::string& path) {
    HFILE hf = 0;
    ULONG ulAction = 0;
    EXPECT_EQ(DosOpen(path.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    return hf;
}

// A shown file, its handle, a semaphore and a watch on it.
struct Shown {
    Shown(const std::string& name, ULONG flWatch)
        : path(dir.Path(name)), fPoll(flWatch & WATCH_POLL) {
        Write(path, "first line\nsecond line\n");
        hf = OpenRead(path);
        EXPECT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
        EXPECT_EQ(DosOpenWatch(path.c_str(), hf, hev, nullptr, nullptr, flWatch, &hw), NO_ERROR);
    }
    ~Shown() {
        EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
        DosCloseEventSem(hev);
        DosClose(hf);
    }

    // Waits for the post a change is due to make (a poll finds it first),
    // then asks for the facts as a caller does: reset, then query.
    WATCHFACTS Changed(ULONG* pcPosts = nullptr) {
        if (fPoll) {
            BOOL fChanged = FALSE;
            EXPECT_EQ(DosCheckWatch(hw, &fChanged), NO_ERROR);
            EXPECT_TRUE(fChanged);
        }
        EXPECT_EQ(DosWaitEventSem(hev, kSafetyMs), NO_ERROR);
        ULONG cPosts = 0;
        DosResetEventSem(hev, &cPosts);
        if (pcPosts)
            *pcPosts = cPosts;
        WATCHFACTS facts{};
        EXPECT_EQ(DosQueryWatch(hw, &facts), NO_ERROR);
        return facts;
    }

    TempDir dir;
    std::string path;
    bool fPoll;
    HFILE hf = 0;
    HEV hev = NULLHANDLE;
    HWATCH hw = NULLHANDLE;
};

constexpr ULONGLONG kFirst = 23;  // the bytes Shown starts with

class WatchModes : public ::testing::TestWithParam<ULONG> {};

INSTANTIATE_TEST_SUITE_P(Watch, WatchModes, ::testing::Values(0u, static_cast<ULONG>(WATCH_POLL)),
                         [](const auto& info) { return info.param ? "Poll" : "Notify"; });

// What a caller decides from, for each way a shown file changes; the same
// answers whether the kernel reports the change or a poll finds it. Names
// with spaces and a newline are matched in the directory's events as well.
TEST_P(WatchModes, FactsTellGrownTruncatedReplacedAndGone) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        std::function<void(const WATCHFACTS&)> check;
    };
    const std::vector<Case> cases = {
        {"append", [](const std::string& p) { Write(p, "third\n", true); },
         [](const WATCHFACTS& f) {
             EXPECT_EQ(f.cbFile, kFirst + 6);
             EXPECT_TRUE(f.fNameExists);
             EXPECT_TRUE(f.fSameFile);
             EXPECT_EQ(f.cbName, f.cbFile);
         }},
        {"truncate to 0", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); },
         [](const WATCHFACTS& f) {
             EXPECT_EQ(f.cbFile, 0u);
             EXPECT_TRUE(f.fSameFile);
         }},
        {"rename away and create anew",
         [](const std::string& p) {
             fs::rename(p, p + ".1");
             Write(p, "new\n");
         },
         [](const WATCHFACTS& f) {
             EXPECT_TRUE(f.fNameExists);
             EXPECT_FALSE(f.fSameFile);
             EXPECT_EQ(f.cbName, 4u);
             EXPECT_EQ(f.cbFile, kFirst);  // the handle still holds the old file
             EXPECT_NE(f.idNameInode, f.idInode);
         }},
        {"copytruncate",
         [](const std::string& p) {
             fs::copy_file(p, p + ".1");
             ASSERT_EQ(::truncate(p.c_str(), 0), 0);
             Write(p, "new\n", true);
         },
         [](const WATCHFACTS& f) {
             EXPECT_TRUE(f.fSameFile);
             EXPECT_EQ(f.cbFile, 4u);
         }},
        {"delete", [](const std::string& p) { fs::remove(p); },
         [](const WATCHFACTS& f) {
             EXPECT_FALSE(f.fNameExists);
             EXPECT_FALSE(f.fSameFile);
             EXPECT_EQ(f.rcName, static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
             EXPECT_EQ(f.cLinks, 0u);
             EXPECT_EQ(f.cbFile, kFirst);
         }},
        {"delete and create anew",
         [](const std::string& p) {
             fs::remove(p);
             Write(p, "x");
         },
         [](const WATCHFACTS& f) {
             EXPECT_TRUE(f.fNameExists);
             EXPECT_FALSE(f.fSameFile);
             EXPECT_EQ(f.cbName, 1u);
         }},
        {"replaced by a directory",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         [](const WATCHFACTS& f) {
             EXPECT_FALSE(f.fNameExists);
             EXPECT_EQ(f.rcName, static_cast<APIRET>(ERROR_ACCESS_DENIED));
         }},
    };
    for (const char* name : {"app.log", "with space.log", "line\nbreak .log"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " of \"" + name + "\"");
            Shown shown(name, GetParam());
            WATCHFACTS f{};
            ASSERT_EQ(DosQueryWatch(shown.hw, &f), NO_ERROR);
            if (!GetParam() && f.ulMode != WATCH_MODE_NOTIFY)
                GTEST_SKIP() << "no kernel notification for " << shown.path;
            EXPECT_EQ(f.ulMode,
                      static_cast<ULONG>(GetParam() ? WATCH_MODE_POLL : WATCH_MODE_NOTIFY));
            EXPECT_TRUE(f.fSameFile);
            EXPECT_EQ(f.cbFile, kFirst);

            c.change(shown.path);
            const WATCHFACTS after = shown.Changed();
            c.check(after);
            EXPECT_NE(after.flChanges, 0u);
        }
    }
}

// Any number of changes between two questions make one post and one word
// of bits: nothing is kept per change.
TEST_P(WatchModes, BurstOfAppendsCoalescesIntoOnePost) {
    Shown shown("burst.log", GetParam());
    const int fd = ::open(shown.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    constexpr int kAppends = 100000;
    for (int i = 0; i < kAppends; ++i)
        ASSERT_EQ(::write(fd, "x", 1), 1);
    ULONG cPosts = 0;
    WATCHFACTS f = shown.Changed(&cPosts);
    EXPECT_EQ(cPosts, 1u);
    EXPECT_EQ(f.cbFile, kFirst + kAppends);
    if (!GetParam()) {
        EXPECT_TRUE(f.flChanges & WATCH_WRITTEN);
    }

    // Asking re-arms it: the next change posts again, once.
    ASSERT_EQ(::write(fd, "yy", 2), 2);
    f = shown.Changed(&cPosts);
    EXPECT_EQ(cPosts, 1u);
    EXPECT_EQ(f.cbFile, kFirst + kAppends + 2);
    ::close(fd);
}

// A poll that finds nothing new posts nothing, in either mode.
TEST_P(WatchModes, CheckWithoutChangePostsNothing) {
    Shown shown("quiet.log", GetParam());
    WATCHFACTS f{};
    ASSERT_EQ(DosQueryWatch(shown.hw, &f), NO_ERROR);
    BOOL fChanged = TRUE;
    EXPECT_EQ(DosCheckWatch(shown.hw, &fChanged), NO_ERROR);
    EXPECT_FALSE(fChanged);
    EXPECT_EQ(DosWaitEventSem(shown.hev, SEM_IMMEDIATE_RETURN), static_cast<APIRET>(ERROR_TIMEOUT));
}

TEST(Watch, RefusesWhatIsNoShownFile) {
    TempDir dir;
    const std::string file = dir.Path("f.log");
    Write(file, "x\n");
    const HFILE hf = OpenRead(file);
    int afdPipe[2];
    ASSERT_EQ(::pipe(afdPipe), 0);
    const std::string strLong(CCHMAXPATH + 10, 'a');
    const std::string strLongComponent = dir.Path(std::string(300, 'b'));
    struct Case {
        const char* what;
        std::string path;
        HFILE hf;
        ULONG flWatch;
        APIRET rc;
    };
    const std::vector<Case> cases = {
        {"missing file", dir.Path("none.log"), hf, 0, ERROR_FILE_NOT_FOUND},
        {"missing directory", dir.Path("none/f.log"), hf, 0, ERROR_PATH_NOT_FOUND},
        {"a file on the way", file + "/f.log", hf, 0, ERROR_PATH_NOT_FOUND},
        {"directory", dir.Path(""), hf, 0, ERROR_ACCESS_DENIED},
        {"too long a name", strLong, hf, 0, ERROR_FILENAME_EXCED_RANGE},
        {"too long a component", strLongComponent, hf, 0, ERROR_FILENAME_EXCED_RANGE},
        {"empty name", "", hf, 0, ERROR_INVALID_PARAMETER},
        {"closed handle", file, 99999, 0, ERROR_INVALID_HANDLE},
        {"a pipe's handle", file, static_cast<HFILE>(afdPipe[0]), 0, ERROR_ACCESS_DENIED},
        {"unknown flag", file, hf, 0x8000, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWATCH hw = 12345;
        EXPECT_EQ(DosOpenWatch(c.path.c_str(), c.hf, NULLHANDLE, nullptr, nullptr, c.flWatch, &hw),
                  c.rc);
        EXPECT_EQ(hw, 12345u);
    }
    EXPECT_EQ(DosOpenWatch(file.c_str(), hf, NULLHANDLE, nullptr, nullptr, 0, nullptr),
              static_cast<APIRET>(ERROR_INVALID_PARAMETER));

    // Handles that are not (or no longer) watches.
    WATCHFACTS f{};
    EXPECT_EQ(DosQueryWatch(0, &f), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosCheckWatch(777777, nullptr), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    HWATCH hw = NULLHANDLE;
    ASSERT_EQ(DosOpenWatch(file.c_str(), hf, NULLHANDLE, nullptr, nullptr, 0, &hw), NO_ERROR);
    EXPECT_EQ(DosQueryWatch(hw, nullptr), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
    EXPECT_EQ(DosCloseWatch(hw), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosQueryWatch(hw, &f), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    ::close(afdPipe[0]);
    ::close(afdPipe[1]);
    DosClose(hf);
}

// The caller's handle is the watch's own: closing it leaves the watch whole;
// a name that already leads elsewhere posts at once; a relative name keeps
// meaning the file it meant when the directory changes.
TEST(Watch, HandleNameAndDirectoryTakenAtTheOpen) {
    TempDir dir;
    const std::string file = dir.Path("f.log");
    Write(file, "abc");
    HFILE hf = OpenRead(file);
    fs::rename(file, file + ".1");
    Write(file, "other file");
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);

    const fs::path cwd = fs::current_path();
    fs::current_path(fs::path(file).parent_path());
    HWATCH hw = NULLHANDLE;
    ASSERT_EQ(DosOpenWatch("f.log", hf, hev, nullptr, nullptr, 0, &hw), NO_ERROR);
    fs::current_path(cwd);
    DosClose(hf);

    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);
    WATCHFACTS f{};
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_TRUE(f.fNameExists);
    EXPECT_FALSE(f.fSameFile);
    EXPECT_EQ(f.cbFile, 3u);
    EXPECT_EQ(f.cbName, 10u);
    EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
    DosCloseEventSem(hev);
}

// The directory moved away: the kernel can no longer report on the name, so
// the watch says it now needs the timer's checks.
TEST(Watch, DirectoryMovedAwayFallsBackToPolls) {
    TempDir dir;
    fs::create_directory(dir.Path("logs"));
    const std::string file = dir.Path("logs/f.log");
    Write(file, "abc");
    const HFILE hf = OpenRead(file);
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    HWATCH hw = NULLHANDLE;
    ASSERT_EQ(DosOpenWatch(file.c_str(), hf, hev, nullptr, nullptr, 0, &hw), NO_ERROR);
    WATCHFACTS f{};
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    if (f.ulMode != WATCH_MODE_NOTIFY)
        GTEST_SKIP() << "no kernel notification here";

    fs::rename(dir.Path("logs"), dir.Path("old-logs"));
    ASSERT_EQ(DosWaitEventSem(hev, kSafetyMs), NO_ERROR);
    DosResetEventSem(hev, nullptr);
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_TRUE(f.flChanges & WATCH_LOST);
    EXPECT_EQ(f.ulMode, static_cast<ULONG>(WATCH_MODE_POLL));
    EXPECT_EQ(f.rcName, static_cast<APIRET>(ERROR_PATH_NOT_FOUND));

    // The name coming back is found by a check.
    fs::create_directory(dir.Path("logs"));
    Write(file, "again");
    BOOL fChanged = FALSE;
    EXPECT_EQ(DosCheckWatch(hw, &fChanged), NO_ERROR);
    EXPECT_TRUE(fChanged);
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_TRUE(f.fNameExists);
    EXPECT_FALSE(f.fSameFile);
    EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
    DosCloseEventSem(hev);
    DosClose(hf);
}

// No descriptor left for the kernel's notification (as when its limits are
// reached): the watch opens in poll mode and still gives the answers.
TEST(Watch, NoNotificationLeftOpensInPollMode) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens descriptors of its own (a pipe to test
    // whether memory can be read): with none left it reports false faults.
    GTEST_SKIP() << "no descriptors to spare under the sanitizers";
#endif
    TempDir dir;
    const std::string file = dir.Path("f.log");
    Write(file, "abc");
    const HFILE hf = OpenRead(file);
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);

    struct rlimit rlOld {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &rlOld), 0);
    struct rlimit rlLow = rlOld;
    rlLow.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &rlLow), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(static_cast<int>(hf))) >= 0;)
        fillers.push_back(fd);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());  // one left: the watch's own handle
    fillers.pop_back();
    HWATCH hw = NULLHANDLE;
    const APIRET rc = DosOpenWatch(file.c_str(), hf, hev, nullptr, nullptr, 0, &hw);
    HWATCH hwNone = NULLHANDLE;
    const APIRET rcNone = DosOpenWatch(file.c_str(), hf, hev, nullptr, nullptr, 0, &hwNone);
    for (int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &rlOld);
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_EQ(rcNone, static_cast<APIRET>(ERROR_TOO_MANY_OPEN_FILES));

    WATCHFACTS f{};
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_EQ(f.ulMode, static_cast<ULONG>(WATCH_MODE_POLL));
    Write(file, "defg", true);
    BOOL fChanged = FALSE;
    EXPECT_EQ(DosCheckWatch(hw, &fChanged), NO_ERROR);
    EXPECT_TRUE(fChanged);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_EQ(f.cbFile, 7u);
    EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
    DosCloseEventSem(hev);
    DosClose(hf);
}

// A directory the user may pass through but not read gives the kernel no
// way to report on the name: poll mode.
TEST(Watch, UnreadableDirectoryOpensInPollMode) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    TempDir dir;
    fs::create_directory(dir.Path("d"));
    const std::string file = dir.Path("d/f.log");
    Write(file, "abc");
    const HFILE hf = OpenRead(file);
    fs::permissions(dir.Path("d"), fs::perms::owner_exec);
    HWATCH hw = NULLHANDLE;
    ASSERT_EQ(DosOpenWatch(file.c_str(), hf, NULLHANDLE, nullptr, nullptr, 0, &hw), NO_ERROR);
    WATCHFACTS f{};
    ASSERT_EQ(DosQueryWatch(hw, &f), NO_ERROR);
    EXPECT_EQ(f.ulMode, static_cast<ULONG>(WATCH_MODE_POLL));
    EXPECT_TRUE(f.fSameFile);
    EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
    fs::permissions(dir.Path("d"), fs::perms::owner_all);
    DosClose(hf);
}

// Watches opened, asked, checked and closed while a writer appends and
// rotates: no call fails but on a closed handle, and nothing is called
// after its watch was closed.
std::atomic<bool> g_fWatchOpen{false};
std::atomic<int> g_cCalls{0};
std::atomic<int> g_cCallsAfterClose{0};

void CountCall(PVOID) {
    if (!g_fWatchOpen.load())
        g_cCallsAfterClose.fetch_add(1);
    g_cCalls.fetch_add(1);
}

TEST(Watch, CloseWhileChangesArrive) {
    TempDir dir;
    const std::string file = dir.Path("busy.log");
    Write(file, "start\n");
    std::atomic<bool> fStop{false};
    std::thread writer([&] {
        for (int i = 0; !fStop.load(); ++i) {
            Write(file, "line\n", true);
            if (i % 500 == 499) {
                fs::rename(file, file + ".1");
                Write(file, "");
            }
        }
    });
    std::atomic<HWATCH> hwNow{NULLHANDLE};
    std::thread asker([&] {
        while (!fStop.load()) {
            WATCHFACTS f{};
            const HWATCH hw = hwNow.load();
            const APIRET rc = DosQueryWatch(hw, &f);
            EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_INVALID_HANDLE) << rc;
            const APIRET rcCheck = DosCheckWatch(hw, nullptr);
            EXPECT_TRUE(rcCheck == NO_ERROR || rcCheck == ERROR_INVALID_HANDLE) << rcCheck;
        }
    });
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    for (int i = 0; i < 200; ++i) {
        HFILE hf = 0;
        ULONG ulAction = 0;
        if (DosOpen(file.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                    OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, OPEN_ACCESS_READONLY,
                    nullptr) != NO_ERROR)
            continue;  // caught between the rename and the new file
        g_fWatchOpen.store(true);
        HWATCH hw = NULLHANDLE;
        const APIRET rc = DosOpenWatch(file.c_str(), hf, hev, CountCall, nullptr,
                                       i % 3 == 2 ? WATCH_POLL : 0, &hw);
        DosClose(hf);
        if (rc != NO_ERROR) {
            EXPECT_EQ(rc, static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
            continue;
        }
        hwNow.store(hw);
        DosWaitEventSem(hev, i % 2 ? SEM_IMMEDIATE_RETURN : kSafetyMs);
        DosResetEventSem(hev, nullptr);
        EXPECT_EQ(DosCloseWatch(hw), NO_ERROR);
        g_fWatchOpen.store(false);
    }
    fStop.store(true);
    writer.join();
    asker.join();
    EXPECT_GT(g_cCalls.load(), 0);
    EXPECT_EQ(g_cCallsAfterClose.load(), 0);
    DosCloseEventSem(hev);
}

}  // namespace
