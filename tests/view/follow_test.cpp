// Following a growing file through the real dispatcher: the watch's posts
// are pumped as the program's loop would, and every wait is for the
// program's own progress (a row, a title), bounded by a generous timeout.
#include "view/view_fixture.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "search/search.h"
#include "state/state.h"
#include "support/testseam/testseam.h"
#include "view/view.h"

namespace {

class Follow : public ViewWindow {
protected:
    // Dispatches what is posted (the watch's UM_FILECHANGED among it) until
    // fDone holds; FALSE after 30 s.
    bool PumpUntil(const std::function<bool()>& fDone) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < tEnd) {
            QMSG qmsg{};
            while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
                WinDispatchMsg(hab, &qmsg);
            QApplication::processEvents();
            if (fDone())
                return true;
            // Where the kernel tells nothing, the timer's look finds it.
            WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
            usleep(2000);
        }
        return false;
    }

    static std::string Title() {
        CHAR sz[CCHTITLE] = "";
        WinQueryWindowText(hwndFrame, sizeof sz, sz);
        return sz;
    }

    static std::string Row(ULONGLONG ullRow) {
        CHAR ach[512];
        ULONG cb = 0;
        if (FetchRow(ullRow, ach, sizeof ach, &cb) != 0)
            return "<none>";
        return std::string(ach, std::min<ULONG>(cb, sizeof ach));
    }

    // The row drawn at the bottom of the window (the last whole one).
    static std::string BottomRow() {
        const ULONGLONG ullPage = vs.cyRow > 0 ? static_cast<ULONG>(vs.cyClient) / vs.cyRow : 1;
        const ULONGLONG ullLast = vs.ullTopRow + ullPage - 1;
        return Row(std::min<ULONGLONG>(ullLast, vs.ullRows ? vs.ullRows - 1 : 0));
    }

    void Append(const std::string& strPath, const std::string& str) {
        std::ofstream out(strPath, std::ios::binary | std::ios::app);
        out << str;
    }

    static std::string Lines(int iFirst, int iEnd) {
        std::string s;
        for (int i = iFirst; i < iEnd; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }

    // A file of 200 lines, loaded, shown from its end.
    std::string LoadAtEnd() {
        std::string strPath = WriteFile("log.txt", Lines(0, 200));
        std::snprintf(szCurrentFile, sizeof szCurrentFile, "%s", strPath.c_str());
        LoadWhole(strPath);
        ApplyTitleRule();
        Paint();
        Key(VK_END);
        Paint();
        return strPath;
    }
};

TEST_F(Follow, AppendAtTheEndShowsTheNewLineAtTheBottomAndTheTitleSaysFollowing) {
    const std::string strPath = LoadAtEnd();
    EXPECT_NE(Title().find("(following)"), std::string::npos) << Title();
    EXPECT_EQ(BottomRow(), "line 199");
    const ULONGLONG ullTop = vs.ullTopRow;
    Append(strPath, "line 200\nline 201\n");
    ASSERT_TRUE(PumpUntil([] { return BottomRow() == "line 201"; })) << BottomRow();
    EXPECT_EQ(vs.ullTopRow, ullTop + 2);
    EXPECT_EQ(vs.ullRows, 202ull);
    EXPECT_NE(Title().find("(following)"), std::string::npos);
    // A move away ends following; End resumes it.
    Key(VK_UP);
    EXPECT_EQ(Title().find("following"), std::string::npos) << Title();
    Key(VK_END);
    Paint();
    EXPECT_NE(Title().find("(following)"), std::string::npos);
}

TEST_F(Follow, AppendInTheMiddleKeepsThePlaceAndGrowsTheBar) {
    const std::string strPath = LoadAtEnd();
    Key(VK_HOME);
    Paint();
    EXPECT_EQ(Title().find("following"), std::string::npos);
    const ULONGLONG ullMax = vs.ullVertMax;
    Append(strPath, Lines(200, 250));
    ASSERT_TRUE(PumpUntil([] { return vs.ullRows == 250; }));
    EXPECT_EQ(vs.ullTopRow, 0ull);
    EXPECT_EQ(vs.ullVertMax, ullMax + 50);
    EXPECT_EQ(Title().find("following"), std::string::npos);
}

TEST_F(Follow, APartialLastLineIsShownAsItStandsAndCompleted) {
    const std::string strPath = LoadAtEnd();
    Append(strPath, "half");
    ASSERT_TRUE(PumpUntil([] { return BottomRow() == "half"; })) << BottomRow();
    Append(strPath, " and the rest\nnext\n");
    ASSERT_TRUE(PumpUntil([] { return BottomRow() == "next"; })) << BottomRow();
    EXPECT_EQ(Row(200), "half and the rest");
}

TEST_F(Follow, CutOrReplacedFilesAreOpenedAfreshAndStillFollowed) {
    // How the file under the name is replaced: cut to nothing and written
    // again (also copytruncate), renamed away and created anew (logrotate's
    // create), or deleted and created anew.
    struct Case {
        const char* pszName;
        std::function<void(const std::string&)> fnRotate;
    };
    const Case aCases[] = {
        {"truncate", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
        {"create",
         [](const std::string& p) {
             ASSERT_EQ(rename(p.c_str(), (p + ".1").c_str()), 0);
             std::ofstream(p, std::ios::binary) << "";
         }},
        {"copytruncate",
         [](const std::string& p) {
             std::ifstream in(p, std::ios::binary);
             std::ofstream(p + ".1", std::ios::binary) << in.rdbuf();
             ASSERT_EQ(truncate(p.c_str(), 0), 0);
         }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        const std::string strPath = LoadAtEnd();
        c.fnRotate(strPath);
        Append(strPath, "fresh 0\nfresh 1\n");
        ASSERT_TRUE(PumpUntil([] { return vs.ullRows == 2 && BottomRow() == "fresh 1"; }))
            << BottomRow() << " rows " << vs.ullRows;
        EXPECT_EQ(Row(0), "fresh 0");
        EXPECT_NE(Title().find("reopened from the start"), std::string::npos) << Title();
        EXPECT_NE(Title().find("following"), std::string::npos) << Title();
        Append(strPath, "fresh 2\n");
        ASSERT_TRUE(PumpUntil([] { return BottomRow() == "fresh 2"; }));
        // The next key takes the note away.
        Key(VK_END);
        EXPECT_EQ(Title().find("reopened"), std::string::npos) << Title();
        unlink((strPath + ".1").c_str());
    }
}

// The title after a second rotation: renamed away and created anew, then
// copied and cut. Each opening afresh renews the note, so the second is
// told from the first; the next key takes it away.
TEST_F(Follow, EachReopeningRenewsTheNote) {
    const std::string strPath = LoadAtEnd();
    ASSERT_EQ(rename(strPath.c_str(), (strPath + ".1").c_str()), 0);
    Append(strPath, "fresh 0\nfresh 1\n");
    ASSERT_TRUE(PumpUntil([] { return vs.ullRows == 2 && BottomRow() == "fresh 1"; }))
        << BottomRow() << " rows " << vs.ullRows;
    const std::string strName = "KIVPM : " + strPath;
    EXPECT_EQ(Title(), strName + " (reopened from the start, following)");

    {
        std::ifstream in(strPath, std::ios::binary);
        std::ofstream(strPath + ".2", std::ios::binary) << in.rdbuf();
    }
    ASSERT_EQ(truncate(strPath.c_str(), 0), 0);
    Append(strPath, "second 0\n");
    ASSERT_TRUE(PumpUntil([] { return vs.ullRows == 1 && BottomRow() == "second 0"; }))
        << BottomRow() << " rows " << vs.ullRows;
    ASSERT_TRUE(
        PumpUntil([&] { return Title() != strName + " (reopened from the start, following)"; }));
    EXPECT_EQ(Title(), strName + " (reopened from the start 2 times, following)");

    Key(VK_END);
    EXPECT_EQ(Title(), strName + " (following)");
    unlink((strPath + ".1").c_str());
    unlink((strPath + ".2").c_str());
}

// F5 on a file still there that may no longer be read: the box says so and
// what was shown stays; the title does not call it gone.
TEST_F(Follow, ReloadOfAFileThatCannotBeReadSaysSoAndKeepsWhatWasShown) {
    TestSeamEnable();
    const std::string strPath = LoadAtEnd();
    Key(VK_HOME);
    for (int i = 0; i < 30; ++i)
        Key(VK_DOWN);
    const std::string strTitle = Title();
    ASSERT_EQ(chmod(strPath.c_str(), 0), 0);
    // Root reads any file: F5 is pressed as another user.
    ASSERT_EQ(chmod(m_strDir.c_str(), 0777), 0);
    const bool fAsOther = ::geteuid() == 0;
    if (fAsOther) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    Command(IDM_RELOAD);
    if (fAsOther) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText,
              strPath +
                  " cannot be shown.\nIt cannot be read: reading it is not permitted, or it is not "
                  "a regular file (a socket or a device).");
    EXPECT_EQ(Title(), strTitle);
    EXPECT_EQ(Title().find("no longer on disk"), std::string::npos) << Title();
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(vs.ullTopRow, 30ull);
    EXPECT_EQ(Row(30), "line 30");
}

TEST_F(Follow, ADeletedFileKeepsWhatWasShownAndSaysSo) {
    const std::string strPath = LoadAtEnd();
    ASSERT_EQ(unlink(strPath.c_str()), 0);
    ASSERT_TRUE(PumpUntil([] { return Title().find("no longer on disk") != std::string::npos; }))
        << Title();
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(BottomRow(), "line 199");
    // Reload of a file that is not there keeps it too.
    Command(IDM_RELOAD);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(Row(0), "line 0");
    // A new file under the name is shown from its start.
    WriteFile("log.txt", "back again\n");
    ASSERT_TRUE(PumpUntil([] { return Row(0) == "back again"; }));
    EXPECT_EQ(Title().find("no longer on disk"), std::string::npos) << Title();
}

TEST_F(Follow, ReloadKeepsThePlaceAndTheMode) {
    const std::string strPath = LoadAtEnd();
    Key(VK_HOME);
    for (int i = 0; i < 30; ++i)
        Key(VK_DOWN);
    HScroll(SB_LINERIGHT);
    const ULONGLONG ullTop = vs.ullTopRow;
    const ULONG ulOffset = vs.ulHorzOffset;
    ASSERT_EQ(ullTop, 30ull);
    // Rewritten in place without a change of size or time the watch would
    // see: Reload reads it all the same.
    std::string strNew = Lines(0, 200);
    strNew[strNew.find("line 30")] = 'L';
    {
        std::fstream f(strPath, std::ios::binary | std::ios::in | std::ios::out);
        f << strNew;
    }
    Command(IDM_RELOAD);
    Paint();
    EXPECT_EQ(vs.ullTopRow, ullTop);
    EXPECT_EQ(vs.ulHorzOffset, ulOffset);
    EXPECT_EQ(Row(30), "Line 30");
    Command(IDM_VIEW_HEX);
    const ULONGLONG ullHexTop = vs.ullTopRow;
    Command(IDM_RELOAD);
    EXPECT_EQ(QueryViewMode(), VIEW_HEX);
    EXPECT_EQ(vs.ullTopRow, ullHexTop);
}

TEST_F(Follow, TheHexViewFollowsToo) {
    const std::string strPath = LoadAtEnd();
    Command(IDM_VIEW_HEX);
    Key(VK_END);
    Paint();
    const ULONGLONG ullRows = vs.ullRows;
    Append(strPath, std::string(64, 'x'));
    ASSERT_TRUE(PumpUntil([ullRows] { return vs.ullRows == ullRows + 4; }));
    const ULONGLONG ullPage = static_cast<ULONG>(vs.cyClient) / vs.cyRow;
    EXPECT_EQ(vs.ullTopRow + ullPage, vs.ullRows);
}

TEST_F(Follow, ASearchWhileTheFileGrowsSeesWholeRowsOnly) {
    const std::string strPath = LoadAtEnd();
    // A writer adds rows in pieces; the search for the whole of a row that
    // comes last must find it whole, never a row cut where a piece ended.
    std::atomic<bool> fDone{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            Append(strPath, "grow");
            Append(strPath, "ing " + std::to_string(i) + "\n");
        }
        Append(strPath, "target");
        Append(strPath, " row\n");
        fDone = true;
    });
    // The rows the document reaches come in as the watch tells.
    ASSERT_TRUE(PumpUntil([&] { return fDone.load() && Row(vs.ullRows - 1) == "target row"; }));
    writer.join();
    for (ULONGLONG ull = 200; ull + 1 < vs.ullRows; ++ull)
        ASSERT_EQ(Row(ull).rfind("growing ", 0), 0u) << ull << ": " << Row(ull);
}

}  // namespace
