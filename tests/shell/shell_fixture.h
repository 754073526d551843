// A main window created through the program's own entry steps, in a fresh
// profile directory, with the scripted user on.
#pragma once

#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "support/viewer_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

// Gives each test a reset viewer state and a new profile directory, and shuts the program down
// again afterwards. SetUp points XDG_CONFIG_HOME into dirTemp before the program starts. The test
// calls Start itself, so it can write files or settings first. Start sets fCreated, and TearDown
// calls EndApplication only when it is set, so a test that ends the application itself must clear
// it.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetViewerState();
        dirTemp = kvtest::MakeTempDir("kivpm-shell-");
        ASSERT_FALSE(dirTemp.empty());
        std::filesystem::create_directories(dirTemp / "config");
        setenv("XDG_CONFIG_HOME", (dirTemp / "config").c_str(), 1);
        TestSeamReset();
        TestSeamEnable();
    }

    void TearDown() override {
        if (fCreated)
            EndApplication();
        // Comes after EndApplication, so the profile directory still exists while the program
        // shuts down.
        kvtest::RemoveTempDir(dirTemp);
    }

    // Runs the start-up steps with these arguments after the program name.
    void Start(std::vector<std::string> args = {}) {
        vstrArgs = {"kivpm"};
        for (auto& s : args)
            vstrArgs.push_back(s);
        vpszArgs.clear();
        // The pointers are taken only once vstrArgs is complete, since a later push_back could
        // move the strings. The closing null is not counted in the argument count.
        for (auto& s : vstrArgs)
            vpszArgs.push_back(s.data());
        vpszArgs.push_back(nullptr);
        ASSERT_TRUE(CreateMainWindow(static_cast<int>(vstrArgs.size()), vpszArgs.data()));
        fCreated = true;
    }

    static std::string FrameTitle() {
        char sz[CCHTITLE] = "";
        WinQueryWindowText(hwndFrame, sizeof(sz), sz);
        return sz;
    }

    static bool MenuAttr(HWND hwndMenuWnd, USHORT usItem, USHORT usAttr) {
        // TRUE makes the query search the submenus too.
        return (SHORT1FROMMR(WinSendMsg(hwndMenuWnd, MM_QUERYITEMATTR, MPFROM2SHORT(usItem, TRUE),
                                        MPFROMSHORT(usAttr))) &
                usAttr) != 0;
    }

    static SIZEL ClientSize() {
        RECTL rcl = {};
        WinQueryWindowRect(hwndClient, &rcl);
        return {rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom};
    }

    // The client's lower-left corner on the screen.
    static POINTL ClientOrigin() {
        // In PM y grows upwards, so (0, 0) is the lower-left corner.
        POINTL ptl = {0, 0};
        WinMapWindowPoints(hwndClient, HWND_DESKTOP, &ptl, 1);
        return ptl;
    }

    std::filesystem::path dirTemp;
    std::vector<std::string> vstrArgs;
    std::vector<char*> vpszArgs;
    bool fCreated = false;
};
