// A desktop of three screens: the primary 1024 by 768, a second one to its
// right and 200 pels lower, a smaller third one to its left. The window's
// placement is tested against all of them together.

#include "history/history.h"
#include "shell/shell.h"
#include "support/screens.h"
#include "support/viewer_state.h"

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// In desktop coordinates (lower-left origin at the primary screen's
// lower-left corner) the desktop runs from x -640 to 2048 and from y -200
// to 768.
constexpr LONG kLeft = -640, kBottom = -200, kRight = 2048, kTop = 768;

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetViewerState();
        m_dir = kvtest::MakeTempDir("kvdesk");
        ASSERT_FALSE(m_dir.empty());
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        TestSeamEnable();
    }
    void TearDown() override {
        EndApplication();
        kvtest::RemoveTempDir(m_dir);
    }
    void Start() {
        static char szProg[] = "kivpm", szNoList[] = "-n";
        static char* apsz[] = {szProg, szNoList, nullptr};
        ASSERT_TRUE(CreateMainWindow(2, apsz));
    }
    fs::path m_dir;
};

TEST_F(DesktopTest, TheDesktopHoldsEveryScreenThePrimaryIsTheScreen) {
    ASSERT_TRUE(WinInitialize(0));
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 768);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_XDESKTOP), kLeft);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_YDESKTOP), kBottom);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXDESKTOP), kRight - kLeft);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYDESKTOP), kTop - kBottom);
}

TEST_F(DesktopTest, APlacementIsVisibleAnywhereOnTheDesktop) {
    Start();
    const LONG cyTitle = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    struct Case {
        LONG x, y, cx, cy;
        BOOL fVisible;
    } const aCases[] = {
        {1300, 100, 400, 300, TRUE},     // on the right-hand screen
        {1300, -150, 400, 300, TRUE},    // lower down on it
        {-600, 400, 300, 200, TRUE},     // on the left-hand screen
        {kRight, 0, 10, 10, TRUE},       // touching the right edge
        {kRight + 1, 0, 10, 10, FALSE},  // a screen further right is gone
        {2300, 100, 400, 300, FALSE},
        {kLeft - 10, 0, 10, 10, TRUE},  // touching the left edge
        {kLeft - 11, 0, 10, 10, FALSE},
        {1300, kBottom - 10, 10, 10, TRUE},  // touching the bottom
        {1300, kBottom - 11, 10, 10, FALSE},
        {0, kTop - 100, 10, 100 + cyTitle, TRUE},  // the title bar just above
        {0, kTop - 100, 10, 101 + cyTitle, FALSE},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(IsPlacementVisible(c.x, c.y, c.cx, c.cy), c.fVisible)
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
}

TEST_F(DesktopTest, AWindowLeftOnTheSecondScreenComesBackThere) {
    struct Case {
        const char* pszName;
        LONG x, y;
        bool fRestored;
    } const aCases[] = {
        {"on the right-hand screen", 1300, 100, true},
        {"on the left-hand screen", -600, 400, true},
        {"on a screen no longer there", 2300, 100, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        ResetViewerState();
        TestSeamEnable();
        const PlacementRecord rec{0, 300, 400, c.y, c.x, 0, 0};
        ASSERT_TRUE(
            PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &rec, sizeof rec));
        Start();
        SWP swp{};
        ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
        EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
        if (c.fRestored) {
            EXPECT_EQ(swp.x, c.x);
            EXPECT_EQ(swp.y, c.y);
            EXPECT_EQ(swp.cx, 400);
            EXPECT_EQ(swp.cy, 300);
        } else {
            // Where the shell puts a new window: on the primary screen.
            EXPECT_GE(swp.x, 0);
            EXPECT_LT(swp.x, 1024);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The primary screen is the first one the platform adds, in name order.
    return kvtest::RunTestsOnScreens(argc, argv,
                                     R"({"screens":[)"
                                     R"({"name":"a","x":0,"y":0,"width":1024,"height":768},)"
                                     R"({"name":"b","x":1024,"y":200,"width":1024,"height":768},)"
                                     R"({"name":"c","x":-640,"y":0,"width":640,"height":480}]})");
}
