// Two instances on one profile: each save keeps what the other stored
// since this one started, so that no file viewed in either is lost.
#include "shell_fixture.h"

#include "history/history.h"
#include "platform/pmshapi/pmshapi.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The stored list as the next start reads it, front first.
std::vector<std::string> StoredPaths() {
    BYTE abFont[CB_FATTRS];
    USHORT usSize, usCp, usTab;
    LONG lFore, lBack, lMode;
    ULONG cb = 0;
    std::vector<std::string> v;
    if (!ReadSettings(abFont, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cb))
        return v;
    HistoryEntry* pKept = pFileHistory;
    pFileHistory = nullptr;
    ReadFileList(cb);
    for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
        v.push_back(p->pszPath);
    HistoryClear();
    pFileHistory = pKept;
    return v;
}

// The other instance, in a process of its own: it starts (reads the
// settings and the list), tells so on fdDone, and when fdGo says so views
// strFile and ends, saving as the program saves. Touches no window.
[[noreturn]] void OtherInstance(int fdGo, int fdDone, const std::string& strFile) {
    HistoryClear();
    BYTE abFont[CB_FATTRS] = {};
    USHORT usSize = 10, usCp = 850, usTab = 8;
    LONG lFore = 15, lBack = -1, lMode = 0;
    ULONG cbList = 0;
    if (ReadSettings(abFont, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbList))
        ReadFileList(cbList);
    else
        NoteStoredFileList(0);
    char ch = 'r';
    if (::write(fdDone, &ch, 1) != 1 || ::read(fdGo, &ch, 1) != 1)
        ::_exit(2);
    const BOOL fLocked = PrfLockProfile(HINI_USERPROFILE);
    HistoryPush(strFile.c_str(), 0, 0, 0);
    cbList = WriteFileList();
    const BOOL fWritten = WriteSettings(abFont, usSize, lFore, lBack, usCp, usTab, lMode, cbList);
    if (fLocked)
        PrfUnlockProfile(HINI_USERPROFILE);
    ::_exit(cbList != 0 && fWritten ? 0 : 1);
}

}  // namespace

// Four rounds of two instances, each on its own file, started one after
// the other and ended one after the other, now this one last, now the
// other: the list holds both files of every round, and its front is the
// file of the instance that ended last.
TEST_F(ShellTest, TwoInstancesEndedOneAfterTheOtherBothKeepTheirFiles) {
    const std::string strMine = (dirTemp / "mine.txt").string();
    const std::string strOther = (dirTemp / "other.txt").string();
    std::ofstream(strMine) << "this instance's file\n";
    std::ofstream(strOther) << "the other instance's file\n";
    constexpr int kRounds = 4;
    for (int iRound = 0; iRound < kRounds; ++iRound) {
        const bool fOtherEndsFirst = iRound % 2 == 0;
        int fdGo[2], fdDone[2];
        ASSERT_EQ(::pipe(fdGo), 0);
        ASSERT_EQ(::pipe(fdDone), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fdGo[1]);
            ::close(fdDone[0]);
            OtherInstance(fdGo[0], fdDone[1], strOther);
        }
        ::close(fdGo[0]);
        ::close(fdDone[1]);
        char ch = 0;
        ASSERT_EQ(::read(fdDone[0], &ch, 1), 1) << "the other instance did not start";

        // This instance starts on its file after the other has read the list.
        ResetViewerState();
        TestSeamEnable();
        Start({strMine});
        ASSERT_TRUE(fFileLoaded);
        auto endOther = [&] {
            ASSERT_EQ(::write(fdGo[1], "g", 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        };
        if (fOtherEndsFirst)
            endOther();
        WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
        EndApplication();
        fCreated = false;
        if (!fOtherEndsFirst)
            endOther();
        ::close(fdGo[1]);
        ::close(fdDone[0]);

        const auto vstr = StoredPaths();
        EXPECT_EQ(std::count(vstr.begin(), vstr.end(), strMine), iRound + 1) << "round " << iRound;
        EXPECT_EQ(std::count(vstr.begin(), vstr.end(), strOther), iRound + 1) << "round " << iRound;
        ASSERT_FALSE(vstr.empty());
        EXPECT_EQ(vstr.front(), fOtherEndsFirst ? strMine : strOther) << "round " << iRound;
    }
}
