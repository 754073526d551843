// Pick with the Select Previous File dialog, and Previous.

#include "viewer_fixture.h"

#include "history/history.h"
#include "open/open.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives the list of previously shown files through menu commands and scripted dialog answers,
// then checks what is shown and what the list holds. Each test starts the viewer on a generated
// file, and most fill the list first, by opening further files or by storing a profile. File,
// scroll position and mode are read from the viewer's globals into one comparable value, so a
// single check covers all four. A dialog handler has to be registered before the command that
// opens the dialog, because the checks after the command rely on the dialog having ended.
struct Place {
    std::string path;
    ULONGLONG ullTop;
    ULONG ulHorz;
    LONG lMode;
    bool operator==(const Place&) const = default;
};

Place Shown() {
    return {szCurrentFile, vs.ullTopRow, vs.ulHorzOffset, QueryViewMode()};
}

// GoogleTest prints a failed comparison through this operator, so a mismatch reads as path, row,
// offset and mode.
std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << p.path << " @" << p.ullTop << "," << p.ulHorz << " mode " << p.lMode;
}

TEST_F(ViewerTest, PreviousTwiceComesBackToTheSameFileAndPlace) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    Start({a});
    // The two files are left in different modes and at different rows, so a place or mode not
    // restored with its file fails the comparison.
    Command(IDM_VIEW_LINENUM);
    vs.ullTopRow = 30;
    vs.ulHorzOffset = 16;
    Place placeA = Shown();
    OpenByDrop(b);
    Command(IDM_VIEW_HEX);
    vs.ullTopRow = 3;
    Place placeB = Shown();

    // Previous exchanges the file shown with the first list entry: the list goes from {a} to {b},
    // and the second call turns it back to {a}.
    Command(IDM_PREVIOUS);
    EXPECT_EQ(Shown(), placeA);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(Title(), "KIVPM : " + a);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{b});
    Command(IDM_PREVIOUS);
    EXPECT_EQ(Shown(), placeB);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{a});
}

TEST_F(ViewerTest, PreviousWithAnEmptyListChangesNothing) {
    std::string a = MakeFile("a.txt");
    Start({"-n", a});
    vs.ullTopRow = 9;
    Command(IDM_PREVIOUS);
    // The inner parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Shown(), (Place{a, 9, 0, VIEW_TEXT}));
    EXPECT_TRUE(HistoryIsEmpty());
}

TEST_F(ViewerTest, PickOkOnTheThirdItemShowsItAtItsPlace) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt"), c = MakeFile("c.txt"),
                d = MakeFile("d.txt");
    // Stored order is list order, so a is the third item, index 2. It alone has a non-zero place,
    // which tells it from its neighbours.
    StoreProfile({{c, 0, 0, 0}, {b, 0, 0, 0}, {a, 44, 8, VIEW_LINENUM}});
    Start({d});
    vs.ullTopRow = 12;
    TestSeamOnDialog([](HWND hwndDlg) {
        TestSeamClickItem(WinWindowFromID(hwndDlg, LB_FILES), 2);
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_PICK);

    const auto& dialogs = TestSeamDialogsShown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].idDlg, IDD_PICK);
    EXPECT_EQ(dialogs[0].strTitle, "Select Previous File");
    const TestSeamControl* pList = dialogs[0].Control(LB_FILES);
    // Fatal, since the next lines dereference the pointer.
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->items, (std::vector<std::string>{c, b, a}));
    // The handler clicks item 2, yet 0 is expected here: the record holds the list as it stood
    // before the handler acted.
    EXPECT_EQ(pList->sSelected, 0);

    EXPECT_EQ(Shown(), (Place{a, 44, 8, VIEW_LINENUM}));
    EXPECT_EQ(Title(), "KIVPM : " + a);
    // The file left is the first item next time; the others keep their order.
    EXPECT_EQ(HistoryPaths(), (std::vector<std::string>{d, c, b}));
    // Row 12 was set while d was shown; leaving d through Pick must store it with the entry.
    EXPECT_EQ(HistoryFront()->ullTopRow, 12);
}

TEST_F(ViewerTest, DeletingTheLastEntryEndsThePickAndDisablesPickAndPrevious) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    Start({a});
    OpenByDrop(b);
    ASSERT_TRUE(MenuEnabled(IDM_PICK));
    // No click is needed, as the dialog opens with its first item selected. Nor is OK or Cancel
    // pressed: deleting the only entry must end the dialog by itself.
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, PB_DELETE); });
    Command(IDM_PICK);
    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    EXPECT_EQ(TestSeamDialogsShown()[0].ulResult, static_cast<ULONG>(FALSE));
    EXPECT_TRUE(HistoryIsEmpty());
    EXPECT_FALSE(MenuEnabled(IDM_PICK));
    EXPECT_FALSE(MenuEnabled(IDM_PREVIOUS));
    EXPECT_EQ(std::string(szCurrentFile), b);
}

TEST_F(ViewerTest, DeleteKeepsTheDialogOpenWhileEntriesRemain) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt"), c = MakeFile("c.txt");
    StoreProfile({{b, 0, 0, 0}, {a, 0, 0, 0}});
    Start({c});
    std::vector<std::string> itemsAfterDelete;
    // Neither an item index nor LIT_NONE (-1), so a handler that never ran cannot pass the check
    // for 0.
    SHORT sSelected = -2;
    TestSeamOnDialog([&](HWND hwndDlg) {
        TestSeamClickItem(WinWindowFromID(hwndDlg, LB_FILES), 1);
        TestSeamPress(hwndDlg, PB_DELETE);
        // Taken before Cancel, while the dialog and its list still exist.
        TestSeamDialog snap = TestSeamSnapshot(hwndDlg);
        itemsAfterDelete = snap.Control(LB_FILES)->items;
        sSelected = snap.Control(LB_FILES)->sSelected;
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_PICK);
    EXPECT_EQ(itemsAfterDelete, std::vector<std::string>{b});
    EXPECT_EQ(sSelected, 0);
    // Cancel does not bring the deleted entry back.
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{b});
    EXPECT_TRUE(MenuEnabled(IDM_PICK));
    EXPECT_EQ(std::string(szCurrentFile), c);
}

TEST_F(ViewerTest, AFileDroppedOnThePickListSurvivesCancel) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt"), c = MakeFile("c.txt");
    std::string d = MakeDir("dir");
    Start({a});
    OpenByDrop(b);
    // The dropped file's entry takes this mode; the switch to text further down must not change
    // it.
    Command(IDM_VIEW_HEX);
    std::vector<std::string> itemsAfterDrop;
    USHORT usDirAnswer = 0;
    TestSeamOnDialog([&](HWND hwndDlg) {
        HWND hwndList = WinWindowFromID(hwndDlg, LB_FILES);
        const char* apszDir[] = {d.c_str()};
        PDRAGINFO pdDir = DrgTestCreateDraginfo(apszDir, 1, DO_DEFAULT);
        // The directory is only dragged over, never dropped: the refusal is the answer to this
        // message.
        usDirAnswer = SHORT1FROMMR(WinSendMsg(hwndList, DM_DRAGOVER, MPFROMP(pdDir), MPVOID));
        DrgTestDestroyDraginfo(pdDir);
        const char* apsz[] = {c.c_str()};
        PDRAGINFO pdinfo = DrgTestCreateDraginfo(apsz, 1, DO_DEFAULT);
        WinSendMsg(hwndList, DM_DROP, MPFROMP(pdinfo), MPVOID);
        DrgTestDestroyDraginfo(pdinfo);
        TestSeamDialog snap = TestSeamSnapshot(hwndDlg);
        itemsAfterDrop = snap.Control(LB_FILES)->items;
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_PICK);
    EXPECT_EQ(usDirAnswer, DOR_NEVERDROP);
    EXPECT_EQ(itemsAfterDrop, (std::vector<std::string>{c, a}));
    EXPECT_EQ(HistoryPaths(), (std::vector<std::string>{c, a}));
    EXPECT_EQ(std::string(szCurrentFile), b);

    // Picked later it opens at its first row in the mode of that moment.
    Command(IDM_VIEW_TEXT);
    // OK without a click takes the selected first item, which is the dropped c.
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    Command(IDM_PICK);
    EXPECT_EQ(Shown(), (Place{c, 0, 0, VIEW_HEX}));
}

// A file taken back from the list that cannot be shown is named in a box,
// as through Open, and nothing changes: the file shown, its title, place
// and mode, the list in its order, File Information.
struct TakeBackCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool fPick;  // Pick of the second item, else Previous (the first)
    bool fDir;   // the name now leads to a directory, else to nothing
    const char* reason;
};

void PrintTo(const TakeBackCase& c, std::ostream* os) {
    *os << c.name;
}

class UnshownTakeBackTest : public ViewerTest,
                            public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(UnshownTakeBackTest, TheBoxNamesTheReasonAndWhatWasShownStays) {
    const TakeBackCase& c = GetParam();
    // d needs more than 40 rows, or the scrolling below could not reach row 40.
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt"), d = MakeFile("d.txt", 500, 20);
    Start({"-n", a});
    OpenByDrop(b);
    OpenByDrop(d);
    for (int i = 0; i < 40; ++i)
        WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                   MPFROM2SHORT(0, SB_LINEDOWN));
    Command(IDM_VIEW_LINENUM);
    const Place before = Shown();
    ASSERT_EQ(before.ullTop, 40u);
    const auto history = HistoryPaths();
    ASSERT_EQ(history, (std::vector<std::string>{b, a}));

    // With the list at {b, a}, Pick of index 1 takes a and Previous takes b.
    const std::string gone = c.fPick ? a : b;
    // Removed only now, after the opens that needed it, and before a directory can be created
    // under the same name.
    std::filesystem::remove(gone);
    if (c.fDir)
        std::filesystem::create_directory(gone);
    if (c.fPick) {
        TestSeamOnDialog(
            [](HWND hwndDlg) { TestSeamDoubleClickItem(WinWindowFromID(hwndDlg, LB_FILES), 1); });
        Command(IDM_PICK);
    } else {
        Command(IDM_PREVIOUS);
    }

    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, gone + " cannot be shown.\n" + c.reason);
    EXPECT_EQ(boxes[0].hwndOwner, hwndClient);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Title(), "KIVPM : " + d);
    EXPECT_EQ(HistoryPaths(), history);
    EXPECT_TRUE(MenuEnabled(IDM_FILEINFO));
    // The rows shown are still read: the document stays.
    CHAR ach[64];
    ULONG cb = 0;
    // Rows count from 0 and the numbers shown from 1, so row 40 starts with "41: ". Fatal, because
    // the buffer is not filled if the fetch fails.
    ASSERT_EQ(FetchRow(40, ach, sizeof ach, &cb), 0);
    EXPECT_EQ(std::string(ach, 4), "41: ");
}

// Both ways of taking a file back, each with both reasons.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnshownTakeBackTest,
    ::testing::Values(TakeBackCase{"previous_missing", false, false, "There is no such file."},
                      TakeBackCase{"previous_directory", false, true, "It is a directory."},
                      TakeBackCase{"pick_missing", true, false, "There is no such file."},
                      TakeBackCase{"pick_directory", true, true, "It is a directory."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
