// The default dialog procedure: Enter, Esc, the close button and commands.
#include "dlg_fixture.h"

using namespace dlgtest;

namespace {

// Checks how a dialog reacts to keys, button presses and its close button when its procedure
// leaves them to the default handling. For a modal run, a callback is registered with the seam
// first; it plays the user once the dialog is up, and WinDlgBox then returns the dialog's result.
// A dialog that the callback leaves open is cancelled by the seam, which also gives DID_CANCEL, so
// the tests look at the seam's own flag to tell the two apart. The arrow keys are tested on a
// modeless dialog instead.
struct KeyCase {
    const char* pszName;
    USHORT idFocus;  // 0: leave the initial focus
    USHORT vk;       // 0: the close button instead of a key
    ULONG ulResult;
    BOOL fLeftOpen;  // the seam had to cancel it
};

}  // namespace

TEST_F(DlgTest, EnterEscAndCloseEndTheDialogAsAUserExpects) {
    const KeyCase aCases[] = {
        {"Enter in the entry field presses the default button", EF_TEXT, VK_NEWLINE, DID_OK, FALSE},
        {"keypad Enter too", EF_TEXT, VK_ENTER, DID_OK, FALSE},
        {"Enter on a check box presses the default button", CB_AUTO, VK_NEWLINE, DID_OK, FALSE},
        {"Enter on another push button presses that one", PB_DELETE, VK_NEWLINE, PB_DELETE, FALSE},
        {"Esc cancels", CB_AUTO, VK_ESC, DID_CANCEL, FALSE},
        {"the close button cancels", 0, 0, DID_CANCEL, FALSE},
        {"Enter in a list the dialog leaves alone presses the default button", LB_ITEMS, VK_NEWLINE,
         DID_OK, FALSE},
        {"keypad Enter in that list too", LB_ITEMS, VK_ENTER, DID_OK, FALSE},
        {"Esc in the list cancels", LB_ITEMS, VK_ESC, DID_CANCEL, FALSE},
    };
    for (const KeyCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // The check of WM_CLOSE below reads the whole log, so messages of the previous case must
        // not remain in it.
        Log().clear();
        // Has to be registered before WinDlgBox, which does not return until the dialog has ended.
        // The case is captured by reference, which holds because the dialog ends within the same
        // round of the loop.
        TestSeamOnDialog([&c](HWND hwnd) {
            if (c.idFocus)
                WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, c.idFocus));
            if (c.vk)
                TestSeamKey(hwnd, c.vk);
            else
                TestSeamClose(hwnd);
        });
        const ULONG ul =
            WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr);
        EXPECT_EQ(ul, c.ulResult);
        // The result alone cannot show that Esc worked, since a cancel by the seam gives
        // DID_CANCEL as well.
        EXPECT_EQ(TestSeamDialogsShown().back().fCancelledBySeam, c.fLeftOpen);
        if (!c.vk) {
            // WM_CLOSE reached the procedure before the cancel command.
            bool fClose = false;
            // The log is in order of arrival, so a command met while fClose is still false came
            // too early.
            for (const Msg& m : Log()) {
                if (m.msg == WM_CLOSE)
                    fClose = true;
                if (m.msg == WM_COMMAND) {
                    EXPECT_TRUE(fClose);
                }
            }
            // Needed on its own, because the check inside the loop does not run if no command was
            // logged.
            EXPECT_TRUE(fClose);
        }
    }
}

TEST_F(DlgTest, EnterWithoutAnEnabledDefaultButtonDoesNothing) {
    TestSeamOnDialog([](HWND hwnd) { TestSeamKey(hwnd, VK_NEWLINE); });
    // This template's only button is not a default one, so Enter has nothing to press. The
    // DID_CANCEL comes from the seam, as the flag below shows.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_NODEFAULT, nullptr),
              (ULONG)DID_CANCEL);
    EXPECT_TRUE(TestSeamDialogsShown().back().fCancelledBySeam);
    EXPECT_TRUE(Commands().empty());

    Log().clear();
    TestSeamOnDialog([](HWND hwnd) {
        // The form does have a default button, but a disabled one must be neither pressed by Enter
        // nor replaced by another button.
        WinEnableWindow(WinWindowFromID(hwnd, DID_OK), FALSE);
        // On a push button, Enter would press that button itself; the entry field leaves the key
        // to the default button.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, EF_TEXT));
        TestSeamKey(hwnd, VK_NEWLINE);
        EXPECT_FALSE(TestSeamPress(hwnd, DID_OK));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr),
              (ULONG)DID_CANCEL);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DlgTest, ACommandThatTheProcedureTakesKeepsTheDialogOpen) {
    int cDeletes = 0;
    // Taking the command keeps it from the default procedure, which would end the dialog with
    // PB_DELETE as its result.
    Hook() = [&cDeletes](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == PB_DELETE) {
            ++cDeletes;
            return true;
        }
        return false;
    };
    TestSeamOnDialog([](HWND hwnd) {
        TestSeamPress(hwnd, PB_DELETE);
        TestSeamPress(hwnd, PB_DELETE);
        EXPECT_TRUE(WinIsWindowVisible(hwnd));
        // The hook lets this command through, so the default procedure ends the dialog with
        // DID_OK.
        TestSeamPress(hwnd, DID_OK);
        EXPECT_FALSE(WinIsWindowVisible(hwnd)) << "a dismissed dialog is hidden at once";
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr),
              (ULONG)DID_OK);
    // Both presses arrived, so the dialog was still working after the first one had been taken.
    EXPECT_EQ(cDeletes, 2);
    // Push buttons say where the command came from.
    for (const Msg& m : Log())
        if (m.msg == WM_COMMAND) {
            EXPECT_EQ(SHORT1FROMMP(m.mp2), CMDSRC_PUSHBUTTON);
        }
}

TEST_F(DlgTest, ArrowsMoveWithinTheGroupAndChooseAutomaticRadioButtons) {
    ASSERT_TRUE(Load(IDD_FORM));
    QWidget* pDlg = WinInternalWidget(hwndDlg);
    WinSetFocus(HWND_DESKTOP, Item(RB_A));
    // Each row starts where the one before left the focus. Down goes from RB_A to RB_B; Right
    // skips RB_PLAIN and wraps to RB_A; Up wraps backwards to RB_B, and Left returns to RB_A. Each
    // move also checks the button it reaches.
    struct Step {
        USHORT vk;
        USHORT idFocus;    // where the focus is afterwards
        USHORT idChecked;  // the checked radio button of the first group, 0: none
    } const aSteps[] = {
        {VK_DOWN, RB_B, RB_B},
        // Round to the start, past the display-only button and the group box.
        {VK_RIGHT, RB_A, RB_A},
        {VK_UP, RB_B, RB_B},
        {VK_LEFT, RB_A, RB_A},
    };
    for (const Step& s : aSteps) {
        ASSERT_TRUE(TestSeamKey(hwndDlg, s.vk));
        EXPECT_EQ(pDlg->focusWidget(), Widget(s.idFocus)) << "key " << s.vk << " to " << s.idFocus;
        // Looks at the whole first group, so the button that was left must have lost its check and
        // the plain one must never gain one.
        for (USHORT id : {RB_A, RB_B, RB_PLAIN})
            EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)),
                      id == s.idChecked ? 1 : 0)
                << "key " << s.vk << ", button " << id;
    }
    // The other group is untouched throughout.
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, RB_C, BM_QUERYCHECK, MPVOID, MPVOID)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, RB_D, BM_QUERYCHECK, MPVOID, MPVOID)), 0);
}
