// Files in and out at the edges: a list too long for the profile, a full
// Pick list, names with "*" and "?", and records written longer by a later
// version.

#include "viewer_fixture.h"

#include "history/history.h"
#include "open/open.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "support/viewer_state.h"
#include "view/view.h"

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

void Save() {
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
}

class FilesInOutTest : public ViewerTest {
protected:
    // The program as it starts again: nothing in memory, the profile as the
    // last save left it.
    void StartAgain(const std::vector<std::string>& args, ULONG cbProfileLimit = 0) {
        ResetViewerState();
        PrfTestSetProfileLimit(cbProfileLimit);
        TestSeamEnable();
        Start(args);
    }
    fs::path ProfileFile() const { return m_dir / "config" / "kivpm" / "profile.ini"; }
};

// ------------------------------------------------- a list too long to store

TEST_F(FilesInOutTest, AListTooLongForTheProfileKeepsItsNewestEntriesAndTheProfileReadable) {
    // 40 files with long names: about 4 KiB of list, the profile held to
    // 8 KiB (each record byte is two hex digits in the file).
    constexpr ULONG cbLimit = 8192;
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof szName, "%02d-", i);
        files.push_back(MakeFile(szName + std::string(180, 'n') + ".txt", 1, 10));
    }
    PrfTestSetProfileLimit(cbLimit);
    Start({"-n", files[0]});
    for (std::size_t i = 1; i < files.size(); ++i)
        OpenByDrop(files[i]);
    const std::vector<std::string> inMemory = HistoryPaths();
    ASSERT_EQ(inMemory.size(), 39u);

    Save();
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty()) << "the save succeeded";
    EXPECT_LE(fs::file_size(ProfileFile()), cbLimit);
    EXPECT_EQ(HistoryPaths(), inMemory) << "the list in memory is untouched";
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_WINDOW).size(), 28u);

    // The next start reads everything back: the settings and the newest
    // part of the list, the shown file first, in order.
    StartAgain({}, cbLimit);
    EXPECT_TRUE(fSettingsRead);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(std::string(szCurrentFile), files.back());
    std::vector<std::string> back = HistoryPaths();
    ASSERT_GE(back.size(), 5u) << "as much of the list as fits is kept";
    ASSERT_LT(back.size(), 39u);
    EXPECT_EQ(back, std::vector<std::string>(inMemory.begin(), inMemory.begin() + back.size()));

    // And a save after it still fits.
    Save();
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    EXPECT_LE(fs::file_size(ProfileFile()), cbLimit);
}

// ------------------------------------------------------ a full Pick list

TEST_F(FilesInOutTest, ADropOnAFullPickListIsRefusedAndTheListStaysInStep) {
    std::string a = MakeFile("a.txt", 1, 10), b = MakeFile("b.txt", 1, 10);
    std::string c = MakeFile("c.txt", 1, 10), dropped = MakeFile("dropped.txt", 1, 10);
    Start({"-n", c});
    // A list box holds at most 32767 items.
    for (int i = 0; i < 32766; ++i)
        ASSERT_TRUE(HistoryPush(a.c_str(), 0, 0, 0));
    ASSERT_TRUE(HistoryPush(b.c_str(), 0, 0, 0));

    ASSERT_TRUE(WinRegisterClass(
        hab, "DropSource",
        [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            if (msg == DM_ENDCONVERSATION) {
                auto* pul = static_cast<ULONG*>(WinQueryWindowPtr(hwnd, QWL_USER));
                *pul = LONGFROMMP(mp2);
                return MRFROMLONG(0);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        },
        0, 0));
    ULONG ulEnded = 0;
    HWND hwndSource = WinCreateWindow(HWND_DESKTOP, "DropSource", "", 0, 0, 0, 10, 10, NULLHANDLE,
                                      HWND_TOP, 3, nullptr, nullptr);
    ASSERT_NE(hwndSource, NULLHANDLE);
    WinSetWindowPtr(hwndSource, QWL_USER, &ulEnded);

    LONG cItems = -1;
    std::string strItem0;
    TestSeamOnDialog([&](HWND hwndDlg) {
        HWND hwndList = WinWindowFromID(hwndDlg, LB_FILES);
        const char* apsz[] = {dropped.c_str()};
        PDRAGINFO pdinfo = DrgTestCreateDraginfo(apsz, 1, DO_DEFAULT);
        DrgQueryDragitemPtr(pdinfo, 0)->hwndItem = hwndSource;
        WinSendMsg(hwndList, DM_DROP, MPFROMP(pdinfo), MPVOID);
        DrgTestDestroyDraginfo(pdinfo);
        cItems = LONGFROMMR(WinSendMsg(hwndList, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        char sz[CCHMAXPATH] = {};
        WinSendMsg(hwndList, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof sz), MPFROMP(sz));
        strItem0 = sz;
        TestSeamPress(hwndDlg, DID_OK);  // item 0 is selected
    });
    Command(IDM_PICK);
    EXPECT_EQ(ulEnded, static_cast<ULONG>(DMFL_TARGETFAIL)) << "the source hears the drop failed";
    EXPECT_EQ(cItems, 32767);
    EXPECT_EQ(strItem0, b);
    EXPECT_EQ(std::string(szCurrentFile), b) << "OK on item 0 opens the file item 0 shows";
    ASSERT_NE(HistoryFront(), nullptr);
    EXPECT_EQ(std::string(HistoryFront()->pszPath), c) << "the file left is the front";
    for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
        ASSERT_NE(std::string(p->pszPath), dropped) << "the refused drop is not on the list";
    WinDestroyWindow(hwndSource);
}

// ----------------------------------------------------- "*" and "?" in names

TEST_F(FilesInOutTest, AnExistingFileWithAWildcardInItsNameOpensFromTheCommandLine) {
    for (const char* pszName : {"star*name.txt", "what?.txt", "*", "a[1]?*.log"}) {
        SCOPED_TRACE(pszName);
        std::string f = MakeFile(pszName, 3, 10);
        StartAgain({f});
        EXPECT_TRUE(fFileLoaded);
        EXPECT_EQ(std::string(szCurrentFile), f);
        EXPECT_TRUE(TestSeamFileDialogsShown().empty()) << "no dialog for a file that exists";
    }
    // A name that does not exist is still a pattern; a file with a
    // wildcard in its name chosen there opens.
    std::string f = (m_dir / "star*name.txt").string();
    ResetViewerState();
    TestSeamAnswerFileDialog(f.c_str());
    Start({(m_dir / "st*.txt").string()});
    EXPECT_EQ(TestSeamFileDialogsShown().size(), 1u) << "the dialog once, not again for the choice";
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(std::string(szCurrentFile), f);
}

// --------------------------------------------- records of a later version

TEST_F(FilesInOutTest, LongerSettingsAndWindowRecordsAreReadByTheirLeadingBytes) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    StoreProfile({{a, 7, 0, 2}, {b, 0, 0, 0}});
    Bytes s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    ASSERT_EQ(s.size(), 84u);
    s[72] = 4;                // tab width 4
    s.resize(84 + 16, 0xAB);  // fields a later version added
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, s.data(),
                                    static_cast<ULONG>(s.size())));
    PlacementRecord rec{0, 300, 400, 120, 200, 0, 0};
    Bytes w(reinterpret_cast<const BYTE*>(&rec), reinterpret_cast<const BYTE*>(&rec) + sizeof rec);
    w.resize(sizeof rec + 8, 0xCD);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, w.data(),
                                    static_cast<ULONG>(w.size())));
    Start();
    EXPECT_TRUE(fSettingsRead);
    EXPECT_EQ(usTabWidth, 4);
    EXPECT_EQ(usCodePage, 850);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(std::string(szCurrentFile), a) << "the list is read";
    EXPECT_EQ(vs.ullTopRow, 7);
    EXPECT_EQ(QueryViewMode(), 2);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{b});
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    EXPECT_EQ(swp.x, 200);
    EXPECT_EQ(swp.y, 120);
    EXPECT_EQ(swp.cx, 400);
    EXPECT_EQ(swp.cy, 300);

    // Shorter records are still nothing.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, s.data(), 83));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, w.data(), 27));
    StartAgain({});
    EXPECT_FALSE(fSettingsRead);
    EXPECT_TRUE(HistoryIsEmpty());
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    EXPECT_FALSE(swp.x == 200 && swp.y == 120 && swp.cx == 400 && swp.cy == 300);
}

}  // namespace
