// Pipes in the main window: standard input (no name, and "-") and a FIFO
// chosen in Open, spooled as they arrive and followed while the writer is
// open. Every wait is for the program's own progress (rows, the title),
// bounded by a generous timeout; the loading timer's look is sent as the
// loop would send it.
#include "arriving_rows.h"
#include "viewer_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "platform/pmshapi/pmshapi.h"
#include "shell/shell.h"
#include "resources/ids.h"
#include "source/source.h"
#include "state/state.h"
#include "view/view.h"

#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"

#include <QApplication>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

class PipeTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        ::signal(SIGPIPE, SIG_IGN);
        ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
        m_fdStdin = ::dup(STDIN_FILENO);
    }
    void TearDown() override {
        if (m_fdWrite >= 0)
            ::close(m_fdWrite);
        ViewerTest::TearDown();
        SetSpoolLimit(0);
        ::dup2(m_fdStdin, STDIN_FILENO);
        ::close(m_fdStdin);
    }

    // Standard input becomes the read end of a new pipe; m_fdWrite writes it.
    void PipeToStdin() {
        int afd[2];
        ASSERT_EQ(::pipe(afd), 0);
        ::dup2(afd[0], STDIN_FILENO);
        ::close(afd[0]);
        m_fdWrite = afd[1];
    }
    void Write(const std::string& s) const {
        for (size_t i = 0; i < s.size();) {
            const ssize_t n = ::write(m_fdWrite, s.data() + i, s.size() - i);
            ASSERT_GT(n, 0);
            i += static_cast<size_t>(n);
        }
    }
    void CloseWriter() {
        ::close(m_fdWrite);
        m_fdWrite = -1;
    }

    static std::string Lines(int iFirst, int iEnd) {
        std::string s;
        for (int i = iFirst; i < iEnd; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }
    static bool HasSpoolOnList() {
        for (const auto& s : HistoryPaths())
            if (s.rfind("/proc/", 0) == 0 || s.find("standard input") != std::string::npos)
                return true;
        return false;
    }

    int m_fdWrite = -1;
    int m_fdStdin = -1;
};

class StdinTest : public PipeTest, public ::testing::WithParamInterface<const char*> {};

// Standard input without a name and with "-": rows as they arrive, the
// title following while the writer is open and not after, never on the list.
TEST_P(StdinTest, IsShownAsItArrivesAndFollowedUntilItCloses) {
    const std::string a = MakeFile("a.txt", 5, 10);
    PipeToStdin();
    Write(Lines(0, 10));
    Start(*GetParam() ? std::vector<std::string>{GetParam()} : std::vector<std::string>{});
    ASSERT_TRUE(PumpUntil([] { return Rows() >= 10; }));
    EXPECT_EQ(Row(9), "line 9");
    EXPECT_EQ(Title(), "KIVPM : (standard input) (following)");
    Write(Lines(10, 3000));
    ASSERT_TRUE(PumpUntil([] { return Rows() >= 3000; }));
    EXPECT_EQ(Row(2999), "line 2999");
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 0, 0), MPFROM2SHORT(0, VK_END));
    Write("the last, without an end");
    CloseWriter();
    ASSERT_TRUE(PumpUntil([] { return Title() == "KIVPM : (standard input)"; }));
    ASSERT_TRUE(PumpUntil([] { return Row(3000) == "the last, without an end"; }));
    EXPECT_EQ(Rows(), 3001u);
    // The view was at the end: it stays there.
    EXPECT_GE(vs.ullTopRow + 100, vs.ullRows);
    // Reload reads the spool again from its start, at the same row.
    const ULONGLONG ullTop = vs.ullTopRow;
    Command(IDM_RELOAD);
    ASSERT_TRUE(PumpUntil([] { return Rows() == 3001u; }));
    EXPECT_EQ(vs.ullTopRow, ullTop);
    EXPECT_EQ(Row(1234), "line 1234");
    EXPECT_EQ(Title(), "KIVPM : (standard input)");
    // File Info names it as the title does.
    std::string strName = "<no dialog>";
    TestSeamOnDialog([&](HWND hwndDlg) {
        strName = TestSeamSnapshot(hwndDlg).Control(ST_FILENAME)->strText;
        TestSeamClose(hwndDlg);
    });
    Command(IDM_FILEINFO);
    EXPECT_EQ(strName, "(standard input)");
    // Another file in its place: the pipe does not go on the list.
    OpenByDrop(a);
    EXPECT_EQ(Title(), "KIVPM : " + a);
    EXPECT_FALSE(HasSpoolOnList());
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    const auto stored = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    EXPECT_EQ(std::string(stored.begin(), stored.end()).find("/proc/"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Args, StdinTest, ::testing::Values("", "-"),
                         [](const auto& info) { return *info.param ? "dash" : "no_name"; });

class ClosedEarlyTest : public PipeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedEarlyTest, AWriterThatClosesAtOnceLeavesWhatItWrote) {
    const std::string s = GetParam();
    PipeToStdin();
    Write(s);
    CloseWriter();
    Start();
    ASSERT_TRUE(PumpUntil([] { return Title() == "KIVPM : (standard input)"; }));
    const std::string strRow0 = s.substr(0, s.find('\n'));
    ASSERT_TRUE(PumpUntil([&] { return Row(0) == strRow0; }));
    EXPECT_EQ(Rows(), 1u);
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    EXPECT_TRUE(HistoryPaths().empty());
}

INSTANTIATE_TEST_SUITE_P(Writes, ClosedEarlyTest, ::testing::Values("", "partial", "x\n"),
                         [](const auto& info) {
                             return std::string(*info.param ? "" : "nothing") +
                                    (std::strchr(info.param, '\n') ? "one_line" : info.param);
                         });

// A writer far faster than the window: the spool keeps every byte, and the
// whole input is searched.
TEST_F(PipeTest, AFastWriterLosesNothingAndTheSpoolIsSearched) {
    PipeToStdin();
    Start();
    const int cLines = 3000000;
    std::thread writer([&] {
        Write(Lines(0, cLines / 2) + "the needle\n" + Lines(cLines / 2, cLines));
        CloseWriter();
    });
    ASSERT_TRUE(PumpUntil([] { return Title() == "KIVPM : (standard input)"; }));
    writer.join();
    ASSERT_TRUE(PumpUntil([&] { return Rows() == static_cast<ULONGLONG>(cLines + 1); }));
    EXPECT_EQ(Row(cLines), "line " + std::to_string(cLines - 1));
    EXPECT_EQ(Row(cLines / 2), "the needle");
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
        WinSetWindowText(hwndField, "");
        TestSeamType(hwndField, "needle");
        if (TestSeamSnapshot(hwndDlg).Control(CB_FROMTOP)->usCheck != 1)
            TestSeamPress(hwndDlg, CB_FROMTOP);
        TestSeamPress(hwndDlg, DID_OK);
    });
    TestSeamOnDialog([](HWND hwndDlg) { WinProcessDlg(hwndDlg); });
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });
    Command(IDM_SEARCH);
    ASSERT_TRUE(PumpUntil([] { return fHitMarked != FALSE; }))
        << (TestSeamMessageBoxesShown().empty() ? "" : TestSeamMessageBoxesShown()[0].strText);
    EXPECT_EQ(ullHitRow, static_cast<ULONGLONG>(cLines / 2));
}

// The spool stops at its limit with a box; what came before is shown, and
// the writer hears that nobody reads any more.
TEST_F(PipeTest, TheSpoolStopsAtItsLimitWithABox) {
    SetSpoolLimit(1000);
    PipeToStdin();
    Start();
    std::string s(3000, 'a');
    for (size_t i = 99; i < s.size(); i += 100)
        s[i] = '\n';
    std::thread writer([&] {
        for (size_t i = 0; i < s.size();) {
            const ssize_t n = ::write(m_fdWrite, s.data() + i, s.size() - i);
            if (n <= 0)
                break;
            i += static_cast<size_t>(n);
        }
    });
    ASSERT_TRUE(PumpUntil([] { return !TestSeamMessageBoxesShown().empty(); }));
    writer.join();
    const auto& box = TestSeamMessageBoxesShown().front();
    EXPECT_NE(box.strText.find("(standard input): reading stopped after 1000 bytes"),
              std::string::npos)
        << box.strText;
    ASSERT_TRUE(PumpUntil([] { return Rows() == 10u; }));
    EXPECT_EQ(Title(), "KIVPM : (standard input)");
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    EXPECT_EQ(cbRead, 1000u);
    // The writer's end finds the pipe closed.
    EXPECT_EQ(::write(m_fdWrite, "b", 1), -1);
}

// A FIFO chosen in Open is shown as a pipe under its name; the file shown
// before goes on the list, the FIFO never does.
TEST_F(PipeTest, AFifoChosenInOpenIsFollowedUnderItsName) {
    const std::string a = MakeFile("a.txt", 50, 10);
    const std::string fifo = (m_dir / "log.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Start({"-n", a});
    TestSeamAnswerFileDialog(fifo.c_str());
    Command(IDM_OPEN);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    EXPECT_EQ(Title(), "KIVPM : " + fifo + " (following)");
    // The writer comes after the open, as it may.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string s = Lines(0, 100);
    ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    ASSERT_TRUE(PumpUntil([] { return Rows() == 100u; }));
    EXPECT_EQ(Row(42), "line 42");
    ::close(fd);
    ASSERT_TRUE(PumpUntil([&] { return Title() == "KIVPM : " + fifo; }));
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{a});
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{a});
    const auto stored = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    EXPECT_EQ(std::string(stored.begin(), stored.end()).find("/proc/"), std::string::npos);
}

// A FIFO named on the command line.
TEST_F(PipeTest, AFifoOnTheCommandLineIsShownUnderItsName) {
    const std::string fifo = (m_dir / "named.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string s = "one\ntwo\n";
        [[maybe_unused]] ssize_t n = ::write(fd, s.data(), s.size());
        ::close(fd);
    });
    Start({fifo});
    ASSERT_TRUE(PumpUntil([&] { return Title() == "KIVPM : " + fifo && Rows() == 2; }));
    writer.join();
    EXPECT_EQ(Row(1), "two");
}

// No input at all: standard input a device (as a desktop starts programs)
// reopens the last file as before.
TEST_F(PipeTest, StandardInputThatIsADeviceReopensTheLastFile) {
    const std::string b = MakeFile("b.txt", 200, 10);
    StoreProfile({{b, 3, 0, 0}});
    const int fdNull = ::open("/dev/null", O_RDONLY);
    ::dup2(fdNull, STDIN_FILENO);
    ::close(fdNull);
    Start();
    EXPECT_EQ(Title(), "KIVPM : " + b);
    EXPECT_EQ(vs.ullTopRow, 3u);
}

}  // namespace
