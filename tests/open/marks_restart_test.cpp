// Marks kept with the file's place: on the list when another file is
// opened, in the profile at a save, and back after a restart and Previous.
#include "viewer_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"
#include "support/viewer_state.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void WaitLoaded() {
    for (int i = 0; i < 5000; ++i) {
        BOOL fComplete = FALSE;
        QueryDocExtent(nullptr, nullptr, &fComplete);
        if (fComplete)
            break;
        usleep(1000);
    }
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
}

std::vector<ULONGLONG> Marks() {
    std::vector<ULONGLONG> v(static_cast<size_t>(QueryMarks(nullptr, 0)));
    QueryMarks(v.data(), v.size());
    return v;
}

}  // namespace

TEST_F(ViewerTest, MarksSurviveAnotherFileAndARestart) {
    const std::string a = MakeFile("a.log"), b = MakeFile("b.log");
    Start({a});
    WaitLoaded();
    ShowPlace(700, 0);
    Command(IDM_MARK);  // the top row
    ASSERT_TRUE(ToggleMark(5));
    ASSERT_EQ(Marks(), (std::vector<ULONGLONG>{5, 700}));

    // Another file starts without marks; a's are on the list with it.
    OpenByDrop(b);
    WaitLoaded();
    EXPECT_TRUE(Marks().empty());
    ASSERT_NE(HistoryFront(), nullptr);
    EXPECT_EQ(HistoryFront()->cMarks, 2u);
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);

    // b, saved without marks, is stored as before: no tail at all.
    const std::vector<BYTE> list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    ULONG ulSecond = 0;
    std::memcpy(&ulSecond, list.data(), 4);
    EXPECT_EQ(list.size() - ulSecond, (16 + b.size() + 1 + 3) & ~size_t{3});
    // a's entry holds its marks' field after the path.
    const size_t ibTail = 16 + a.size() + 1;
    ASSERT_GT(list.size(), ibTail + 2);
    EXPECT_EQ(list[ibTail], FLT_MARKS);
    EXPECT_EQ(list[ibTail + 1], 16);

    // The next start shows b; Previous takes a back with its marks, and F2
    // goes to them.
    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    Start();
    WaitLoaded();
    EXPECT_EQ(std::string(szCurrentFile), b);
    EXPECT_TRUE(Marks().empty());
    Command(IDM_PREVIOUS);
    WaitLoaded();
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_EQ(vs.ullTopRow, 700u);
    EXPECT_EQ(Marks(), (std::vector<ULONGLONG>{5, 700}));
    ShowPlace(0, 0);
    Command(IDM_MARKNEXT);
    EXPECT_LE(vs.ullTopRow, 5u);
    Command(IDM_MARKNEXT);
    EXPECT_GT(vs.ullTopRow + vs.ulVisibleRows, 700u);
    EXPECT_LE(vs.ullTopRow, 700u);
}

TEST_F(ViewerTest, HighlightsDialogPatternsAreKeptInTheProfile) {
    Start({MakeFile("a.log")});
    WaitLoaded();
    auto save = [] { WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID); };
    // A user who never made a pattern gets no record.
    save();
    EXPECT_TRUE(Stored(PRF_APPNAME, PRF_KEY_HIGHLIGHTS).empty());

    // ERROR in red on the whole line, WARN in yellow on the match, as the
    // user fills the dialog in; an empty text is refused.
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndText = WinWindowFromID(hwndDlg, EF_HLTEXT);
        const HWND hwndColor = WinWindowFromID(hwndDlg, LB_HLCOLOR);
        TestSeamPress(hwndDlg, PB_HLADD);  // nothing typed yet
        TestSeamType(hwndText, "ERROR");
        TestSeamClickItem(hwndColor, 4);  // "Red"
        TestSeamPress(hwndDlg, CB_HLWHOLE);
        TestSeamPress(hwndDlg, PB_HLADD);
        WinSetWindowText(hwndText, "");
        TestSeamType(hwndText, "WARN");
        TestSeamClickItem(hwndColor, 8);  // "Yellow"
        TestSeamPress(hwndDlg, CB_HLWHOLE);
        TestSeamPress(hwndDlg, PB_HLADD);
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_HIGHLIGHTS);
    HighlightPattern a[MAX_HIGHLIGHTS];
    ASSERT_EQ(QueryHighlights(a), 2u);
    EXPECT_STREQ(a[0].szText, "ERROR");
    EXPECT_EQ(a[0].lColor, CLR_RED);
    EXPECT_TRUE(a[0].fWholeLine);
    EXPECT_STREQ(a[1].szText, "WARN");
    EXPECT_EQ(a[1].lColor, CLR_YELLOW);
    EXPECT_FALSE(a[1].fWholeLine);

    // Cancel keeps them as they were.
    TestSeamOnDialog([](HWND hwndDlg) {
        TestSeamClickItem(WinWindowFromID(hwndDlg, LB_HLPATTERNS), 0);
        TestSeamPress(hwndDlg, PB_HLDELETE);
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_HIGHLIGHTS);
    EXPECT_EQ(QueryHighlights(nullptr), 2u);

    save();
    EXPECT_FALSE(Stored(PRF_APPNAME, PRF_KEY_HIGHLIGHTS).empty());
    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    Start();
    HighlightPattern aBack[MAX_HIGHLIGHTS];
    ASSERT_EQ(QueryHighlights(aBack), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(aBack[i].szText, a[i].szText);
        EXPECT_EQ(aBack[i].lColor, a[i].lColor);
        EXPECT_EQ(aBack[i].fWholeLine, a[i].fWholeLine);
        EXPECT_EQ(aBack[i].fRegExp, a[i].fRegExp);
    }

    // Both deleted: the record goes.
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndList = WinWindowFromID(hwndDlg, LB_HLPATTERNS);
        for (int i = 0; i < 2; ++i) {
            TestSeamClickItem(hwndList, 0);
            TestSeamPress(hwndDlg, PB_HLDELETE);
        }
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_HIGHLIGHTS);
    EXPECT_EQ(QueryHighlights(nullptr), 0u);
    save();
    EXPECT_TRUE(Stored(PRF_APPNAME, PRF_KEY_HIGHLIGHTS).empty());
}
