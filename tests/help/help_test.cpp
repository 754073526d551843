// Help in the running viewer: the four help commands, F1 in the main
// window, in its menus and in the dialogs, the keys-help answer and the
// Help Manager's error box; nothing at all without the library.
#include "shell/shell_fixture.h"

#include "platform/helpmgr/helpmgr.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_for_platform.h"

#include <cstdio>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

namespace {

// Start() is left to each test rather than called in SetUp, so a test can still change the seam's
// settings, such as the library directory, before the viewer looks for its help library.
class HelpTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The reset comes before the directory is set, so each test begins with a fresh help
        // record and the built library. Both must precede Start().
        TestSeamHelpReset();
        TestSeamHelpLibraryDirs({KIVPM_HELP_DIR});
    }

    // Keeps only the panel entries of the seam's list, in the order shown and with repeats. Index
    // and using-help entries drop out, so a test can compare sizes before and after a key to see
    // whether one more panel came up.
    static std::vector<USHORT> PanelsShown() {
        std::vector<USHORT> v;
        for (const auto& s : TestSeamHelpShownList())
            if (s.iKind == TESTSEAM_HELP_PANEL)
                v.push_back(s.usPanel);
        return v;
    }
    // Returns 0 when no panel has been shown yet, so a comparison with a real panel number then
    // fails instead of reading an empty vector.
    static USHORT LastPanel() {
        auto v = PanelsShown();
        return v.empty() ? 0 : v.back();
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> v;
        for (const auto& b : TestSeamMessageBoxesShown())
            v.push_back(b.strText);
        return v;
    }
    // The message is sent, not posted, so the command has been carried out when this returns.
    // Checks can follow directly, and a dialog the command opens has already run its course.
    static void Command(USHORT usCmd) {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(usCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
};

const char* const kNotYet = "Sorry, Help not yet available for this section of the program.";

// The panel number comes back in the low word of the reply, hence SHORT1FROMMR.
TEST_F(HelpTest, KeysHelpQueryIsAnsweredWith30003) {
    Start();
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndClient, HM_QUERY_KEYS_HELP, MPVOID, MPVOID)), 30003);
}

// The code for a missing help item gets the plain sentence, and the other two codes get the
// numbered one. 0x00abcdef shows that the number is padded to eight digits and written in lower
// case, and 0xffffffff that the top bit doesn't turn it negative.
TEST_F(HelpTest, ErrorsShowTheirTwoTextsInTheHelpManagerBox) {
    Start();
    EXPECT_EQ(WinSendMsg(hwndClient, HM_ERROR, MPFROMLONG(HMERR_HELPITEM_NOT_FOUND), MPVOID),
              nullptr);
    WinSendMsg(hwndClient, HM_ERROR, MPFROMLONG(0x00ABCDEFUL), MPVOID);
    WinSendMsg(hwndClient, HM_ERROR, MPFROMLONG(0xFFFFFFFFUL), MPVOID);
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].strText, kNotYet);
    EXPECT_EQ(boxes[1].strText, "Help Manager Error 0x00abcdef, please inform Talvex Software.");
    EXPECT_EQ(boxes[2].strText, "Help Manager Error 0xffffffff, please inform Talvex Software.");
    for (const auto& b : boxes) {
        EXPECT_EQ(b.strCaption, "Help Manager");
        EXPECT_EQ(b.hwndOwner, hwndClient);
        // Icon and button bits are compared under separate masks, so further style flags on the
        // box don't affect the result.
        EXPECT_EQ(b.flStyle & 0x00F0, static_cast<ULONG>(MB_WARNING));
        EXPECT_EQ(b.flStyle & 0x000F, static_cast<ULONG>(MB_OK));
    }
}

TEST_F(HelpTest, TheFourHelpCommands) {
    Start();
    ASSERT_NE(hwndHelp, NULLHANDLE);
    Command(IDM_HELP_KEYS);
    Command(IDM_HELP_GENERAL);
    Command(IDM_HELP_INDEX);
    Command(IDM_HELP_USING);
    const auto& shown = TestSeamHelpShownList();
    // This has to be an ASSERT, because the lines below index the four entries.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].iKind, TESTSEAM_HELP_PANEL);
    EXPECT_EQ(shown[0].usPanel, 30003);
    EXPECT_EQ(shown[0].strPanelTitle, "Keys help");
    EXPECT_EQ(shown[1].usPanel, 30002);
    EXPECT_EQ(shown[2].iKind, TESTSEAM_HELP_INDEX);
    EXPECT_EQ(shown[3].iKind, TESTSEAM_HELP_USING);
    for (const auto& s : shown)
        EXPECT_EQ(s.strWindowTitle, "Help for Talvex KIV for PM");
    EXPECT_TRUE(TestSeamHelpWindowVisible());
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
}

// Follows one path through the window: 30003, by link to 9003, back to 30003, forward to 9003. The
// list grows with each panel displayed, steps back and forth included, which is why four entries
// are expected.
TEST_F(HelpTest, HelpWindowFollowsLinksStepsBackAndForthClosesWithEscAndKeepsItsPlace) {
    Start();
    Command(IDM_HELP_KEYS);
    ASSERT_TRUE(TestSeamHelpFollowLink(9003));
    EXPECT_EQ(LastPanel(), 9003);
    // A refused link must leave the current place alone; the step back that follows still lands on
    // 30003.
    EXPECT_FALSE(TestSeamHelpFollowLink(5060));  // no such link on that panel
    ASSERT_TRUE(TestSeamHelpKey(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(LastPanel(), 30003);
    ASSERT_TRUE(TestSeamHelpKey(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(LastPanel(), 9003);
    // The key is accepted at the end of the path but displays nothing, so the list checked below
    // gains no fifth entry.
    ASSERT_TRUE(TestSeamHelpKey(Qt::Key_Right, Qt::AltModifier));  // nothing further on
    EXPECT_EQ(PanelsShown(), (std::vector<USHORT>{30003, 9003, 30003, 9003}));

    // The help window is found by its object name among the top-level widgets, since the viewer
    // has other windows too.
    auto* pw = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("kivpmHelpWindow"))
                return w;
        return static_cast<QWidget*>(nullptr);
    }();
    ASSERT_NE(pw, nullptr);
    pw->setGeometry(70, 80, 400, 300);
    // The geometry is read back rather than taken from the numbers above, so an adjustment made
    // when it was set doesn't count as a difference later.
    const QRect rc = pw->geometry();
    ASSERT_TRUE(TestSeamHelpKey(Qt::Key_Escape));
    EXPECT_FALSE(TestSeamHelpWindowVisible());
    Command(IDM_HELP_GENERAL);
    EXPECT_TRUE(TestSeamHelpWindowVisible());
    // The same widget pointer is used after Esc, so the test relies on the window being hidden and
    // shown again, not destroyed and rebuilt.
    EXPECT_EQ(pw->geometry(), rc);
}

TEST_F(HelpTest, IndexIsAlphabeticalAndFiltered) {
    Start();
    Command(IDM_HELP_INDEX);
    const std::vector<std::string> all = TestSeamHelpIndex("");
    ASSERT_GT(all.size(), 50u);
    // An entry is the keyword, then its panel's title after a dash when
    // they differ; the keywords decide the order.
    auto keyword = [](const std::string& s) {
        // Takes the text before the first dash separator, or the whole entry when there is none.
        return QString::fromStdString(s).section(QStringLiteral(" \u2014 "), 0, 0);
    };
    // Neighbours may compare equal, because one keyword can stand for several panels and case is
    // ignored.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(QString::compare(keyword(all[i - 1]), keyword(all[i]), Qt::CaseInsensitive), 0)
            << all[i - 1] << " before " << all[i];
    // The filter is given in capitals and the results are searched for "tab" without regard to
    // case, so this also shows that the filter ignores case.
    const std::vector<std::string> tabs = TestSeamHelpIndex("TAB");
    ASSERT_FALSE(tabs.empty());
    EXPECT_LT(tabs.size(), all.size());
    for (const std::string& s : tabs)
        EXPECT_NE(QString::fromStdString(s).indexOf(QStringLiteral("tab"), 0, Qt::CaseInsensitive),
                  -1)
            << s;
    EXPECT_TRUE(TestSeamHelpIndex("no such word at all").empty());
}

TEST_F(HelpTest, F1InTheMainWindowShowsGeneralHelp) {
    Start();
    ASSERT_TRUE(TestSeamKey(hwndClient, VK_F1));
    EXPECT_EQ(PanelsShown(), std::vector<USHORT>{30002});
}

// Each row opens a submenu, highlights an item and presses F1. All rows share one running viewer,
// so the lists keep growing and each check is made against the counts taken just before the key.
TEST_F(HelpTest, F1InAMenuShowsTheHighlightedItemsPanel) {
    Start();
    struct Case {
        USHORT idSubmenu, idItem, usPanel;  // 0: the error box
    } cases[] = {
        {IDM_FILE, IDM_OPEN, 9001},
        {IDM_FILE, 0, 9000},  // open, nothing highlighted
        {IDM_SEARCHMENU, IDM_SEARCH, 9101},
        {IDM_OPTIONS, IDM_TABS, 9204},
        {IDM_OPTIONS, IDM_CODEPAGE, 9205},
        {IDM_VIEW, IDM_VIEW_HEX, 30002},  // no entry: the window's extended help
        {IDM_HELPMENU, IDM_ABOUT, 9006},
        {IDM_HELPMENU, IDM_HELP_GENERAL, 30002},
        {IDM_HELPMENU, IDM_HELP_KEYS, 0},  // its entry names no panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.idSubmenu << "/" << c.idItem);
        const size_t cShown = PanelsShown().size(), cBoxes = BoxTexts().size();
        ASSERT_TRUE(TestSeamHelpKeyInMenu(hwndFrame, c.idSubmenu, c.idItem));
        // Exactly one of the two lists may grow: a row with a panel adds a panel and no box, a row
        // with 0 adds a box and no panel.
        if (c.usPanel) {
            ASSERT_EQ(PanelsShown().size(), cShown + 1);
            EXPECT_EQ(LastPanel(), c.usPanel);
            EXPECT_EQ(BoxTexts().size(), cBoxes);
        } else {
            EXPECT_EQ(PanelsShown().size(), cShown);
            ASSERT_EQ(BoxTexts().size(), cBoxes + 1);
            EXPECT_EQ(BoxTexts().back(), kNotYet);
        }
    }
}

// Every dialog of the help table that the program has a template for, run
// with the focus on its OK and then its Cancel button: F1 shows what the
// table says.
TEST_F(HelpTest, F1InEachDialogOnOkAndCancel) {
    Start();
    const HELPTABLERES* pTable = ResFindHelpTable(ID_HELPTABLE);
    ASSERT_NE(pTable, nullptr);
    int cDialogs = 0;
    for (ULONG i = 0; i < pTable->cItems; ++i) {
        const HELPTABLEITEMRES& row = pTable->pItems[i];
        if (row.idWindow == 1 || !ResFindDialog(row.idWindow))
            continue;
        const HELPSUBTABLERES* pSub = ResFindHelpSubtable(row.idSubtable);
        for (USHORT idButton : {USHORT(DID_OK), USHORT(DID_CANCEL)}) {
            SCOPED_TRACE(::testing::Message()
                         << "dialog " << row.idWindow << " button " << idButton);
            // The expected panel starts as the dialog's extended help and is replaced if the
            // subtable has an entry for the button. A dialog without a subtable keeps the extended
            // panel.
            USHORT usWant = row.idExtPanel;
            for (ULONG k = 0; pSub && k < pSub->cItems; ++k)
                if (pSub->pItems[k].idItem == idButton)
                    usWant = pSub->pItems[k].idPanel;
            bool fHasButton = false;
            const size_t cShown = PanelsShown().size();
            // The callback is set before WinDlgBox because that call returns only once the dialog
            // has ended. The callback runs meanwhile, so it can safely fill in fHasButton by
            // reference.
            TestSeamOnDialog([&](HWND hwndDlg) {
                const HWND hwndButton = WinWindowFromID(hwndDlg, idButton);
                fHasButton = hwndButton != NULLHANDLE;
                if (!fHasButton)
                    return;
                WinSetFocus(HWND_DESKTOP, hwndButton);
                TestSeamKey(hwndDlg, VK_F1);
            });
            WinDlgBox(HWND_DESKTOP, hwndClient, WinDefDlgProc, NULLHANDLE, row.idWindow, nullptr);
            // A dialog that lacks this button had no F1 pressed, so there is nothing to compare.
            if (!fHasButton)
                continue;
            ASSERT_EQ(PanelsShown().size(), cShown + 1);
            EXPECT_EQ(LastPanel(), usWant);
            cDialogs++;
        }
    }
    EXPECT_GE(cDialogs, 2);  // at least the product information and Pick dialogs
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    // The help window outlives the dialogs it was shown over.
    Command(IDM_HELP_KEYS);
    EXPECT_EQ(LastPanel(), 30003);
    EXPECT_TRUE(TestSeamHelpWindowVisible());
}

// F1 on Cancel in the first dialog gives panel 2, and F1 with the focus left where the second
// dialog put it gives 30002. In both, F1 has to come before the button press that ends the dialog.
TEST_F(HelpTest, F1InTheProgramsOwnPickAndProductInformationDialogs) {
    Start();
    TestSeamOnDialog([](HWND hwndDlg) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, DID_CANCEL));
        TestSeamKey(hwndDlg, VK_F1);
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    WinSendMsg(hwndClient, WM_CHORD, MPVOID, MPVOID);  // the Pick dialog, whatever the menu says
    EXPECT_EQ(LastPanel(), 2);
    TestSeamOnDialog([](HWND hwndDlg) {
        TestSeamKey(hwndDlg, VK_F1);
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_ABOUT);
    EXPECT_EQ(LastPanel(), 30002);
}

TEST_F(HelpTest, HelpButtonAndF1InTheOpenDialog) {
    Start();
    TestSeamOnFileDialog([](HWND hwndDlg) {
        QWidget* pw = WinInternalWidget(hwndDlg);
        auto* pBox = pw ? pw->findChild<QDialogButtonBox*>() : nullptr;
        ASSERT_NE(pBox, nullptr);
        for (QAbstractButton* pb : pBox->buttons()) {
            if (pBox->buttonRole(pb) == QDialogButtonBox::HelpRole)
                pb->click();
        }
        // A second loop, so that F1 follows the Help button whatever order the box holds its
        // buttons in. The expected list depends on it: 7000 from the Help button, then 2 from F1
        // on Cancel.
        for (QAbstractButton* pb : pBox->buttons()) {
            if (pBox->buttonRole(pb) == QDialogButtonBox::RejectRole) {
                pb->setFocus();
                TestSeamKey(hwndDlg, VK_F1);
            }
        }
        // Cancelling ends the dialog, which lets the IDM_OPEN command below return.
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
    });
    Command(IDM_OPEN);
    EXPECT_EQ(PanelsShown(), (std::vector<USHORT>{7000, 2}));
}

TEST_F(HelpTest, F1InTheFileInformationDialogShowsItsPanel) {
    const std::string path = (dirTemp / "f.txt").string();
    FILE* pf = std::fopen(path.c_str(), "w");
    ASSERT_NE(pf, nullptr);
    std::fputs("a line\n", pf);
    std::fclose(pf);
    Start({path});
    // The dialog puts the focus on OK; F1 there, and the dialog goes on.
    BOOL fStillOpen = FALSE;
    // Visibility is read between F1 and OK, the only moment that shows whether F1 itself closed
    // the dialog.
    TestSeamOnDialog([&](HWND hwndDlg) {
        TestSeamKey(hwndDlg, VK_F1);
        fStillOpen = WinIsWindowVisible(hwndDlg);
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_FILEINFO);
    ASSERT_FALSE(TestSeamDialogsShown().empty());
    EXPECT_EQ(TestSeamDialogsShown().back().idDlg, IDD_FILEINFO);
    // The panel has the same number as the dialog.
    EXPECT_EQ(PanelsShown(), std::vector<USHORT>{IDD_FILEINFO});
    EXPECT_TRUE(fStillOpen);
    EXPECT_TRUE(BoxTexts().empty());
}

// The request goes straight to the help instance with a number the library doesn't hold. It must
// end in one box with the same text as HMERR_HELPITEM_NOT_FOUND and leave no panel on record.
TEST_F(HelpTest, PanelNotInTheLibraryIsReportedAsNoHelpItem) {
    Start();
    WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(12345), MPVOID);
    EXPECT_TRUE(PanelsShown().empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNotYet});
}

TEST_F(HelpTest, WithoutTheLibraryHelpDoesNothingAndShowsNothing) {
    // Replaces the directory from SetUp and must come before Start(), as the library is looked for
    // during the start.
    TestSeamHelpLibraryDirs({(dirTemp / "nowhere").string()});
    ::testing::internal::CaptureStderr();
    Start();
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hwndHelp, NULLHANDLE);
    // The missing library is reported on stderr by file name, which is why the capture encloses
    // Start(). The user sees no box.
    EXPECT_NE(strErr.find("kivpm.hlp"), std::string::npos) << strErr;
    for (USHORT us : {USHORT(IDM_HELP_INDEX), USHORT(IDM_HELP_GENERAL), USHORT(IDM_HELP_USING),
                      USHORT(IDM_HELP_KEYS)})
        Command(us);
    // The results of these two key calls are not checked, as only the absence of panels, boxes and
    // a help window matters here.
    TestSeamKey(hwndClient, VK_F1);
    TestSeamHelpKeyInMenu(hwndFrame, IDM_FILE, IDM_OPEN);
    EXPECT_TRUE(TestSeamHelpShownList().empty());
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    EXPECT_FALSE(TestSeamHelpWindowVisible());
}

}  // namespace
