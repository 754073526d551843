// The view inside the program's own main window: started with a file the
// way a user starts it, driven through the shell's dispatcher and its menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "support/viewer_state.h"
#include "view/view.h"
#include "support/tempdir.h"
#include "view_fixture.h"

namespace {

// Starts the real main window on a generated file for each test and ends it afterwards. SetUp
// returns only once the reader is done and the view has been told, so tests can compare exact row
// numbers without waiting.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetViewerState();
        m_strDir = kvtest::MakeTempDir("kv-viewmain-");
        ASSERT_FALSE(m_strDir.empty());
        // Set before the window is created, so that a configuration looked up under this variable
        // is sought in the test's own directory.
        setenv("XDG_CONFIG_HOME", m_strDir.c_str(), 1);
        SetReadPace(0, FALSE);

        // 300 lines of 100 bytes: line k starts at offset 100 k.
        m_strFile = m_strDir + "/lines.txt";
        std::ofstream out(m_strFile, std::ios::binary);
        for (int i = 0; i < 300; ++i)
            out << std::string(98, static_cast<char>('a' + i % 26)) << "\r\n";
        // Closing flushes the stream; the viewer must find all 30000 bytes when it opens the file
        // below.
        out.close();

        m_apszArgs[0] = const_cast<char*>("kivpm");
        // Points into m_strFile's own buffer, so that string must stay unchanged while the
        // arguments are in use.
        m_apszArgs[1] = m_strFile.data();
        m_apszArgs[2] = nullptr;
        ASSERT_TRUE(CreateMainWindow(2, m_apszArgs));
        ASSERT_TRUE(fFileLoaded);
        QApplication::processEvents();
        WaitLoaded();
    }

    void TearDown() override {
        EndApplication();
        kvtest::RemoveTempDir(m_strDir);
    }

    // Polls the document until its reader reports completion; the row count and width are fetched
    // only because the call returns them together.
    void WaitLoaded() {
        ULONG ulWidth = 0;
        ULONGLONG ullRows = 0;
        BOOL fComplete = FALSE;
        while (!fComplete) {
            ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
            usleep(1000);
        }
        // Delivers the loading timer's message by hand, so the view takes up the final extent now
        // and not at some later tick.
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    }

    void Send(ULONG msg, MPARAM mp1, MPARAM mp2) { WinSendMsg(hwndClient, msg, mp1, mp2); }
    void Command(USHORT usCmd) {
        Send(WM_COMMAND, MPFROMSHORT(usCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    void Key(USHORT usVk) {
        Send(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, usVk));
    }
    // TRUE makes the menu search its submenus too, where the code page items are.
    BOOL Checked(USHORT usId) {
        return LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(usId, TRUE),
                                     MPFROMSHORT(MIA_CHECKED))) != 0;
    }
    QImage Grab() {
        return WinInternalWidget(hwndClient)
            ->grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    std::string m_strDir;
    std::string m_strFile;
    char* m_apszArgs[3] = {};
};

}  // namespace

TEST_F(MainWindow, StartUpFileIsShownAndScrolls) {
    QImage img = Grab();
    ASSERT_GT(vs.cyRow, 0);
    EXPECT_GT(FindInk(img, 0, vs.cyRow, GpiInternalColor(lBackColor).rgb()).cPixels, 0);
    EXPECT_EQ(vs.ullRows, 300);
    EXPECT_EQ(vs.ulVisibleRows, vs.cyClient / vs.cyRow);

    Key(VK_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, vs.ulVisibleRows);
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, 300 - vs.ulVisibleRows);
    Key(VK_HOME);
    EXPECT_EQ(vs.ullTopRow, 0);
}

TEST_F(MainWindow, ViewModeCommandsKeepThePlace) {
    Grab();
    Send(WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(50, SB_SLIDERTRACK));
    ASSERT_EQ(vs.ullTopRow, 50);
    Command(IDM_VIEW_HEX);
    EXPECT_EQ(QueryViewMode(), VIEW_HEX);
    EXPECT_EQ(vs.ullTopRow, 312);
    Command(IDM_VIEW_LINENUM);
    EXPECT_EQ(vs.ullTopRow, 50);
    Command(IDM_VIEW_TEXT);
    EXPECT_EQ(vs.ullTopRow, 50);
}

TEST_F(MainWindow, UnlistedCommandsReachTheCodePageCommand) {
    USHORT usStart = usCodePage;
    // A code page's number serves as its menu id, so usStart can be passed as it is.
    EXPECT_TRUE(Checked(usStart));
    Command(IDM_CP_037);
    EXPECT_EQ(usCodePage, 37);
    EXPECT_TRUE(Checked(IDM_CP_037));
    EXPECT_FALSE(Checked(usStart));
    // The submenus' own ids are no code pages: refused, and the window's
    // own page (the one it started with) takes the check.
    Command(IDM_CODEPAGE);
    EXPECT_EQ(usCodePage, usStart);
    EXPECT_TRUE(Checked(usStart));
    EXPECT_FALSE(Checked(IDM_CP_037));
    // Page 37 is chosen again so that the next refusal has a change to undo.
    Command(IDM_CP_037);
    Command(IDM_VIEW);
    EXPECT_EQ(usCodePage, usStart);
    EXPECT_TRUE(Checked(usStart));
    Command(IDM_CP_850);
    EXPECT_TRUE(Checked(IDM_CP_850));
    EXPECT_FALSE(Checked(IDM_CP_037));
}
