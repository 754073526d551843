// CenterDialog and the product information box.
#include "shell_fixture.h"

#include "platform/pmwin/pmres.h"
#include "resources/resources.h"

#include <memory>

namespace {

// Opens dialogs over a main window of known size and compares where they end up with a position
// worked out from the client area. The placement test swaps in a resource table whose dialogs are
// smaller or larger than the client area in each dimension. Its dialog procedure notes the
// position before CenterDialog, and the seam's record gives the one afterwards. The product
// information box is opened through WM_COMMAND, with its answer registered beforehand because the
// box is modal.
static const DLGITEMRES aOkOnly[] = {
    {WC_BUTTON, "OK", DID_OK, 2, 2, 30, 12, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE},
};

// Test dialogs of every shape, all at (0, 0) of their owner like the
// program's own.
enum : ULONG { IDD_SMALL = 100, IDD_LARGE, IDD_WIDE, IDD_TALL };
// The test checks that each shape came out smaller or larger than the client area as its case
// needs, so these sizes and the frame size in StartSized must be changed together.
static const DLGTEMPLATERES aTestDialogs[] = {
    {IDD_SMALL, "small", 0, 0, 60, 40, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, aOkOnly, 1},
    {IDD_LARGE, "large", 0, 0, 1200, 1200, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, aOkOnly, 1},
    {IDD_WIDE, "wide", 0, 0, 1200, 40, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, aOkOnly, 1},
    {IDD_TALL, "tall", 0, 0, 60, 1200, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, aOkOnly, 1},
};

// Overwritten by each dialog that opens, so a case must read it before the next WinDlgBox.
static SWP swpBeforeCentring;
static MRESULT EXPENTRY CentringDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // Must come before CenterDialog, or the template's own position is lost.
        WinQueryWindowPos(hwndDlg, &swpBeforeCentring);
        CenterDialog(hwndDlg);
        return 0;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

}  // namespace

class DialogTest : public ShellTest {
protected:
    void StartSized() {
        Start();
        // This is the size of the frame, and the client area is smaller by the decorations. The
        // offset of 20 keeps the client's origin away from the screen's, so a position that leaves
        // out the origin shows up as wrong.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 20, 20, 700, 520, SWP_MOVE | SWP_SIZE);
    }
};

TEST_F(DialogTest, CenterDialogCentresInEachDimensionInWhichTheDialogIsSmaller) {
    StartSized();
    // The program's table with the test dialogs instead of its own.
    static RESOURCETABLE resTest = resKivpm;
    resTest.pDialogs = aTestDialogs;
    resTest.cDialogs = RES_COUNT(aTestDialogs);
    WinSetResources(&resTest);

    const SIZEL sizClient = ClientSize();
    const POINTL ptlClient = ClientOrigin();
    struct Case {
        ULONG idDlg;
        bool fCentredX;
        bool fCentredY;
    } const aCases[] = {
        {IDD_SMALL, true, true},
        {IDD_LARGE, false, false},
        {IDD_WIDE, false, true},
        {IDD_TALL, true, false},
    };
    for (const Case& c : aCases) {
        WinDlgBox(HWND_DESKTOP, hwndClient, CentringDlgProc, NULLHANDLE, c.idDlg, nullptr);
        const TestSeamDialog& dlg = TestSeamDialogsShown().back();
        // Without this stop, the checks below could compare another dialog's record.
        ASSERT_EQ(dlg.idDlg, c.idDlg);
        // Where the template put it: the client area's lower-left corner.
        EXPECT_EQ(swpBeforeCentring.x, ptlClient.x) << "dialog " << c.idDlg;
        EXPECT_EQ(swpBeforeCentring.y, ptlClient.y) << "dialog " << c.idDlg;
        // A dimension is centred exactly when the dialog is not larger there: IDD_WIDE has
        // fCentredX false, so its width must exceed the client's.
        EXPECT_EQ(dlg.cx > sizClient.cx, !c.fCentredX)
            << "dialog " << c.idDlg << " has the wrong shape";
        EXPECT_EQ(dlg.cy > sizClient.cy, !c.fCentredY)
            << "dialog " << c.idDlg << " has the wrong shape";

        // With a client 690 wide at x 25 and a dialog 120 wide, x is 25 + 570 / 2 = 310. A dialog
        // wider than the client stays at 25, where the same formula would push it off to the left.
        LONG xExpected = ptlClient.x + (c.fCentredX ? (sizClient.cx - dlg.cx) / 2 : 0);
        LONG yExpected = ptlClient.y + (c.fCentredY ? (sizClient.cy - dlg.cy) / 2 : 0);
        EXPECT_EQ(dlg.x, xExpected) << "dialog " << c.idDlg;
        EXPECT_EQ(dlg.y, yExpected) << "dialog " << c.idDlg;
        // The size stays.
        EXPECT_EQ(dlg.cx, swpBeforeCentring.cx) << "dialog " << c.idDlg;
        EXPECT_EQ(dlg.cy, swpBeforeCentring.cy) << "dialog " << c.idDlg;
    }
    WinSetResources(&resKivpm);
}

TEST_F(DialogTest, ProductInformationIsCentredWithoutTitleBar) {
    StartSized();
    // Registered first, since the WinSendMsg below returns only after the box has closed.
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });

    EXPECT_EQ(WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), MPVOID), MRESULT(0));

    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    const TestSeamDialog& dlg = TestSeamDialogsShown().back();
    EXPECT_EQ(dlg.idDlg, ULONG(IDD_ABOUT));
    EXPECT_EQ(dlg.hwndOwner, hwndClient);
    EXPECT_EQ(dlg.strTitle, "");
    const SIZEL sizClient = ClientSize();
    const POINTL ptlClient = ClientOrigin();
    // The centring formula below holds only for a box smaller than the client area in both
    // dimensions.
    ASSERT_LT(dlg.cx, sizClient.cx);
    ASSERT_LT(dlg.cy, sizClient.cy);
    EXPECT_EQ(dlg.x, ptlClient.x + (sizClient.cx - dlg.cx) / 2);
    EXPECT_EQ(dlg.y, ptlClient.y + (sizClient.cy - dlg.cy) / 2);

    const TestSeamControl* pTitle = dlg.Control(ST_ABOUT_TITLE);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->strText, "Talvex 32-bit KIV for PM");
    const TestSeamControl* pOk = dlg.Control(DID_OK);
    ASSERT_NE(pOk, nullptr);
    EXPECT_NE(pOk->flStyle & BS_DEFAULT, 0u);
}

TEST_F(DialogTest, ProductInformationClosesWithEnterOkAndEsc) {
    StartSized();
    struct Case {
        const char* pszHow;
        std::function<void(HWND)> fnAnswer;
        // Enter and OK both end with 1, the value of DID_OK, while Esc ends with DID_CANCEL.
        ULONG ulResult;
    } const aCases[] = {
        {"Enter", [](HWND h) { TestSeamKey(h, VK_NEWLINE); }, 1},
        {"OK", [](HWND h) { TestSeamPress(h, DID_OK); }, 1},
        {"Esc", [](HWND h) { TestSeamKey(h, VK_ESC); }, DID_CANCEL},
    };
    for (const Case& c : aCases) {
        TestSeamOnDialog(c.fnAnswer);
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), MPVOID);
        const TestSeamDialog& dlg = TestSeamDialogsShown().back();
        EXPECT_EQ(dlg.idDlg, ULONG(IDD_ABOUT)) << c.pszHow;
        EXPECT_FALSE(dlg.fCancelledBySeam) << c.pszHow << " left the box open";
        EXPECT_EQ(dlg.ulResult, c.ulResult) << c.pszHow;
    }
}
