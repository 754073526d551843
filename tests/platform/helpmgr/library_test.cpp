// Finding and loading the help library: the search order, and no instance
// (with one line on standard error) when no usable library is found.
#include "platform/helpmgr/helpmgr.h"
#include "platform/helpmgr/hlp_format.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/pmwin.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Drives WinCreateHelpInstance against library files written into a temporary folder made for each
// test, and reads back the handle, the return code, the text on standard error and the title of a
// shown panel. A test writes the files it needs, names the search folders through the test seam or
// the environment, and only then calls Create(); ShownTitle() then tells which file was loaded.
// The tables here supply help table 1, which Create() asks for, and their panel numbers 10 and 20
// are those Library() writes.
const HELPTABLEITEMRES aRows[] = {{1, 1, 10}};
const HELPSUBITEMRES aItems[] = {{5, 20}};
const HELPTABLERES aTables[] = {{1, aRows, RES_COUNT(aRows)}};
const HELPSUBTABLERES aSubtables[] = {{1, aItems, RES_COUNT(aItems)}};
const RESOURCETABLE resTest = {nullptr,    0,
                               nullptr,    0,
                               nullptr,    0,
                               nullptr,    0,
                               nullptr,    0,
                               aTables,    RES_COUNT(aTables),
                               aSubtables, RES_COUNT(aSubtables)};

class HelpLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kvtest::MakeTempDir("kivpm-helplib-");
        ASSERT_FALSE(dir.empty());
        WinSetResources(&resTest);
        hab = WinInitialize(0);
        // The seam's state lives outside the fixture. The XDG test names no folders through the
        // seam, so it depends on no earlier test's list being in force.
        TestSeamHelpReset();
    }
    void TearDown() override {
        // Still null where Create() was refused or never called.
        if (hwndHelp)
            WinDestroyHelpInstance(hwndHelp);
        kvtest::RemoveTempDir(dir);
    }

    static void Write(const fs::path& path, const std::string& str) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << str;
    }

    // Creates the instance; its stderr output in strErr.
    HWND Create(const char* pszLibrary = "kivpm.hlp") {
        static CHAR szTitle[] = "Help title";
        HELPINIT hi = {};
        hi.cb = sizeof hi;
        hi.phtHelpTable = PHELPTABLE_FROM_RESID(1);
        hi.pszHelpWindowTitle = szTitle;
        // The field takes a writable string, so the literal is copied into a member, which also
        // outlives this call.
        strName = pszLibrary;
        hi.pszHelpLibraryName = strName.data();
        ::testing::internal::CaptureStderr();
        // Replaces the handle of an earlier Create(), and TearDown destroys only the last one.
        hwndHelp = WinCreateHelpInstance(hab, &hi);
        // Also ends the capture, so it must run whether or not the instance was made.
        strErr = ::testing::internal::GetCapturedStderr();
        ulReturn = hi.ulReturnCode;
        return hwndHelp;
    }

    // Which of the libraries written by Library() the instance loaded: its
    // one panel's title.
    static std::string Library(const char* pszTitle) {
        // The title becomes part of the :panel line, so it must not hold a line end.
        return hlp::MakeLibrary(std::string(":panel 10 ") + pszTitle +
                                "\nText.\n:panel 20 Item\nMore.\n");
    }

    std::string ShownTitle(USHORT usPanel) {
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(usPanel), MPVOID);
        const auto& v = TestSeamHelpShownList();
        // An empty title means nothing was shown, which then fails the caller's comparison.
        return v.empty() ? "" : v.back().strPanelTitle;
    }

    fs::path dir;
    HAB hab = NULLHANDLE;
    HWND hwndHelp = NULLHANDLE;
    std::string strName, strErr;
    ULONG ulReturn = 0;
};

TEST_F(HelpLibrary, MissingEverywhereGivesNoInstanceAndOneLine) {
    TestSeamHelpLibraryDirs({(dir / "a").string(), (dir / "b").string()});
    EXPECT_EQ(Create(), NULLHANDLE);
    EXPECT_NE(ulReturn, 0u);
    // Two folders were searched, yet both must be named in a single line.
    EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 1) << strErr;
    EXPECT_NE(strErr.find("kivpm.hlp"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find((dir / "a").string()), std::string::npos) << strErr;
    EXPECT_NE(strErr.find((dir / "b").string()), std::string::npos) << strErr;
}

TEST_F(HelpLibrary, FirstFolderThatHoldsItWins) {
    Write(dir / "b" / "kivpm.hlp", Library("From b"));
    Write(dir / "c" / "kivpm.hlp", Library("From c"));
    // Folder a is never made, so a missing folder must be passed over; c holds a valid library
    // too, which shows that the order decides.
    TestSeamHelpLibraryDirs({(dir / "a").string(), (dir / "b").string(), (dir / "c").string()});
    ASSERT_NE(Create(), NULLHANDLE) << strErr;
    EXPECT_TRUE(strErr.empty()) << strErr;
    EXPECT_EQ(ShownTitle(10), "From b");
}

TEST_F(HelpLibrary, DamagedLibraryIsRefusedAndTheNextOneTaken) {
    std::string strCut = Library("From a");
    strCut.resize(strCut.size() - 4);
    Write(dir / "a" / "kivpm.hlp", strCut);
    Write(dir / "b" / "kivpm.hlp", Library("From b"));
    TestSeamHelpLibraryDirs({(dir / "a").string(), (dir / "b").string()});
    ASSERT_NE(Create(), NULLHANDLE);
    EXPECT_EQ(ShownTitle(10), "From b");
}

TEST_F(HelpLibrary, DamagedOnlyLibraryGivesNoInstanceWithTheReason) {
    Write(dir / "a" / "kivpm.hlp", hlp::MakeLibrary(":panel 1 A\nx\n:panel 1 B\ny\n"));
    TestSeamHelpLibraryDirs({(dir / "a").string()});
    EXPECT_EQ(Create(), NULLHANDLE);
    EXPECT_NE(strErr.find((dir / "a" / "kivpm.hlp").string()), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("twice"), std::string::npos) << strErr;
    EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 1) << strErr;
}

TEST_F(HelpLibrary, NotARegularFileIsRefused) {
    fs::create_directories(dir / "a" / "kivpm.hlp");  // a folder by that name
    const std::string strFifo = (dir / "b" / "kivpm.hlp").string();
    fs::create_directories(dir / "b");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);  // must not block the start
    TestSeamHelpLibraryDirs({(dir / "a").string(), (dir / "b").string()});
    // Opening a FIFO for reading normally waits for a writer, and none comes here: a loader that
    // did so would hang this test instead of failing it.
    EXPECT_EQ(Create(), NULLHANDLE);
    EXPECT_NE(strErr.find("not a regular file"), std::string::npos) << strErr;
}

TEST_F(HelpLibrary, NameWithAFolderIsNotLookedFor) {
    Write(dir / "a" / "kivpm.hlp", Library("From a"));
    // With dir itself as the search folder, "a/kivpm.hlp" would lead to the valid file just
    // written, so the refusal must come from the name.
    TestSeamHelpLibraryDirs({dir.string()});
    EXPECT_EQ(Create("a/kivpm.hlp"), NULLHANDLE);
    EXPECT_EQ(Create("../kivpm.hlp"), NULLHANDLE);
}

TEST_F(HelpLibrary, XdgDataDirsAreSearchedInOrder) {
    // No override: the executable's folder and the installed folder hold
    // no library of this name, so the XDG folders decide.
    Write(dir / "x1" / "kivpm" / "kivpm-test-only.hlp", Library("From x1"));
    Write(dir / "x2" / "kivpm" / "kivpm-test-only.hlp", Library("From x2"));
    // The relative entry and the missing x0 come first and must be passed over; x1 and x2 both
    // hold a library, so x1 wins by order.
    const std::string strDirs = "relative/ignored:" + (dir / "x0").string() + ":" +
                                (dir / "x1").string() + ":" + (dir / "x2").string();
    setenv("XDG_DATA_DIRS", strDirs.c_str(), 1);
    ASSERT_NE(Create("kivpm-test-only.hlp"), NULLHANDLE) << strErr;
    EXPECT_EQ(ShownTitle(10), "From x1");
}

TEST_F(HelpLibrary, HelpTableNotInTheResourcesGivesNoInstance) {
    Write(dir / "a" / "kivpm.hlp", Library("From a"));
    TestSeamHelpLibraryDirs({(dir / "a").string()});
    HELPINIT hi = {};
    hi.cb = sizeof hi;
    // The resources hold only table 1. A valid library is in place, so the missing table alone
    // accounts for the refusal.
    hi.phtHelpTable = PHELPTABLE_FROM_RESID(7);
    static CHAR szName[] = "kivpm.hlp";
    hi.pszHelpLibraryName = szName;
    EXPECT_EQ(WinCreateHelpInstance(hab, &hi), NULLHANDLE);
    EXPECT_EQ(WinCreateHelpInstance(hab, nullptr), NULLHANDLE);
}

}  // namespace
