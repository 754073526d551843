// The scripted user itself, and the real modal loop without it.
#include "dlg_fixture.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

using namespace dlgtest;

namespace {
// Tests dialogs and message boxes in two ways: answered by a script, and run through the real
// modal loop. For the script, a test queues its handlers and answers first, makes the blocking
// call, then checks the result against what the seam recorded. Without the script, a message has
// to be posted before the call or from WM_INITDLG, because nothing after the call runs until the
// loop ends. For real boxes a helper window's procedure receives that message, and file-level
// variables tell it what to press and carry back what it saw.
constexpr ULONG UM_TEST = WM_USER + 7;
}

TEST_F(DlgTest, AnsweredDialogIsInitialisedRecordedAndReturnsItsResult) {
    int iCreate = 5;
    HWND hwndFocusGiven = NULLHANDLE, hwndFirstTabStop = NULLHANDLE;
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT*) {
        if (msg == WM_INITDLG) {
            // The caller's own pointer arrives in mp2, so the comparison is by address; the value
            // 5 is not looked at.
            EXPECT_EQ(mp2, &iCreate);
            hwndFocusGiven = HWNDFROMMP(mp1);
            hwndFirstTabStop = WinWindowFromID(hwnd, EF_TEXT);
            WinSetDlgItemText(hwnd, EF_TEXT, "from init");
            WinSendDlgItemMsg(hwnd, CB_AUTO, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
            WinSendDlgItemMsg(hwnd, LB_ITEMS, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("only"));
            WinSendDlgItemMsg(hwnd, LB_ITEMS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
            // With SWP_MOVE alone, only 33 and 44 take effect; the zero size and the null handle
            // are ignored.
            WinSetWindowPos(hwnd, NULLHANDLE, 33, 44, 0, 0, SWP_MOVE);
        }
        return false;
    };
    std::string strSeen;
    // Runs inside WinDlgBox, after WM_INITDLG, which is why it already reads "from init".
    TestSeamOnDialog([&](HWND hwnd) {
        strSeen = ItemText(hwnd, EF_TEXT);
        WinSetDlgItemText(hwnd, EF_TEXT, "typed");
        TestSeamPress(hwnd, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, &iCreate),
              (ULONG)DID_OK);
    EXPECT_EQ(hwndFocusGiven, hwndFirstTabStop) << "WM_INITDLG names the first tab stop";
    EXPECT_EQ(strSeen, "from init");

    // The assertion has to stop the test here, since front() on an empty vector is undefined.
    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    const TestSeamDialog& d = TestSeamDialogsShown().front();
    EXPECT_EQ(d.idDlg, (ULONG)IDD_FORM);
    EXPECT_EQ(d.strTitle, "Form");
    EXPECT_EQ(d.hwndOwner, hwndOwner);
    EXPECT_EQ(d.x, 33);
    EXPECT_EQ(d.y, 44);
    EXPECT_TRUE(d.fAnswered);
    EXPECT_FALSE(d.fCancelledBySeam);
    EXPECT_EQ(d.ulResult, (ULONG)DID_OK);
    ASSERT_TRUE(d.Control(EF_TEXT));
    EXPECT_EQ(d.Control(EF_TEXT)->strText, "from init") << "recorded as it was shown";
    EXPECT_EQ(d.Control(CB_AUTO)->usCheck, 1);
    // The hook checks CB_AUTO only, so this one shows the unchecked state.
    EXPECT_EQ(d.Control(CB_SHOW)->usCheck, 0);
    EXPECT_EQ(d.Control(PB_DELETE)->strText, "~Delete");
    EXPECT_EQ(d.Control(LB_ITEMS)->items, std::vector<std::string>{"only"});
    EXPECT_EQ(d.Control(LB_ITEMS)->sSelected, 0);
    EXPECT_EQ(d.Control(DID_OK)->strClass, WC_BUTTON);
    EXPECT_EQ(d.controls.size(), RES_COUNT(aFormItems));
    // The dialog is gone afterwards.
    EXPECT_FALSE(WinIsWindow(hab, d.hwnd));
}

TEST_F(DlgTest, UnansweredDialogIsCancelledNotWaitedFor) {
    // Turns the seam on with no handler queued. Left off, the call would enter the real loop,
    // where nothing here would end the dialog.
    TestSeamEnable();
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_GEOM, nullptr),
              (ULONG)DID_CANCEL);
    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    EXPECT_FALSE(TestSeamDialogsShown()[0].fAnswered);
    EXPECT_TRUE(TestSeamDialogsShown()[0].fCancelledBySeam);
    EXPECT_TRUE(Commands().empty()) << "the seam dismisses; the procedure sees no command";
}

TEST_F(DlgTest, MessageBoxesAreRecordedAndAnswered) {
    // One answer for two boxes: the first takes MBID_CANCEL, the second finds none left, returns
    // MBID_OK and is recorded as unanswered.
    TestSeamAnswerMessageBox(MBID_CANCEL);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOwner, "Target not found!", "Search Result", 7,
                            MB_OKCANCEL | MB_INFORMATION),
              (ULONG)MBID_CANCEL);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOwner, "text", "caption", 0, MB_OK | MB_WARNING),
              (ULONG)MBID_OK);
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].strText, "Target not found!");
    EXPECT_EQ(boxes[0].strCaption, "Search Result");
    EXPECT_EQ(boxes[0].hwndOwner, hwndOwner);
    EXPECT_EQ(boxes[0].idWindow, 7u);
    EXPECT_EQ(boxes[0].flStyle, (ULONG)(MB_OKCANCEL | MB_INFORMATION));
    EXPECT_TRUE(boxes[0].fAnswered);
    EXPECT_FALSE(boxes[1].fAnswered);
    EXPECT_EQ(boxes[1].ulResult, (ULONG)MBID_OK);
}

TEST_F(DlgTest, DialogsAndBoxesOpenedFromADialogTakeTheNextAnswers) {
    // Delete in the outer dialog asks with a box, then runs a second dialog.
    std::vector<std::string> order;
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
        if (msg != WM_COMMAND || SHORT1FROMMP(mp1) != PB_DELETE)
            return false;
        // The inner dialog runs through the same hook, so the id limits the nested calls to the
        // outer one.
        if (WinQueryWindowUShort(hwnd, QWS_ID) != IDD_FORM)
            return false;
        // The box and the inner dialog both run within this WM_COMMAND, so the outer handler's
        // press of PB_DELETE returns only after both have ended.
        const ULONG ulBox =
            WinMessageBox(HWND_DESKTOP, hwnd, "Sure?", "Delete", 0, MB_YESNO | MB_WARNING);
        order.push_back("box " + std::to_string(ulBox));
        const ULONG ulInner =
            WinDlgBox(HWND_DESKTOP, hwnd, TestDlgProc, NULLHANDLE, IDD_OTHER, nullptr);
        order.push_back("inner " + std::to_string(ulInner));
        return true;
    };
    // Handlers are taken in the order they are queued: this one by the outer dialog, the next by
    // the dialog opened from inside it.
    TestSeamOnDialog([&](HWND hwnd) {
        order.push_back("outer");
        TestSeamPress(hwnd, PB_DELETE);
        order.push_back("outer again");
        TestSeamPress(hwnd, DID_OK);
    });
    TestSeamOnDialog([&](HWND hwnd) {
        order.push_back("inner");
        TestSeamPress(hwnd, PB_ONE);
    });
    TestSeamAnswerMessageBox(MBID_NO);

    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr),
              (ULONG)DID_OK);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "box " + std::to_string(MBID_NO), "inner",
                                               "inner " + std::to_string(PB_ONE), "outer again"}));
    ASSERT_EQ(TestSeamDialogsShown().size(), 2u);
    // The outer dialog is first in the record although it ends last.
    EXPECT_EQ(TestSeamDialogsShown()[0].idDlg, (ULONG)IDD_FORM);
    EXPECT_EQ(TestSeamDialogsShown()[1].idDlg, (ULONG)IDD_OTHER);
    EXPECT_EQ(TestSeamDialogsShown()[1].hwndOwner, TestSeamDialogsShown()[0].hwnd);
    EXPECT_EQ(TestSeamMessageBoxesShown().at(0).hwndOwner, TestSeamDialogsShown()[0].hwnd);
}

// Without the seam: the real nested loop, ended by a message posted while
// the dialog initialised (as a worker thread's result would arrive).
TEST_F(DlgTest, RealModalLoopServesPostedMessagesUntilDismissed) {
    Hook() = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT* pmr) {
        // The message waits in the queue until initialisation is over and the loop fetches it. Its
        // 42 travels in the low half of mp1 and comes back as the result of WinDlgBox.
        if (msg == WM_INITDLG)
            WinPostMsg(hwnd, UM_TEST, MPFROMSHORT(42), MPVOID);
        if (msg == UM_TEST) {
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            *pmr = 0;
            return true;
        }
        return false;
    };
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr), 42u);

    // Dismissed while it initialises: returns at once.
    Hook() = [](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        // Nothing is posted this time, so a loop entered in spite of the dismissal would have no
        // message here to end it.
        if (msg == WM_INITDLG)
            WinDismissDlg(hwnd, 7);
        return false;
    };
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_GEOM, nullptr), 7u);
}

namespace {

// Acts on the message box that is open, from a posted message, as a user
// would: the box runs the real modal loop here.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string strText, strTitle;
    int cx = 0;
};
// Written by BoxClickerProc and cleared before each box, so that values from an earlier box cannot
// satisfy a later check.
BoxSeen boxSeen;
// Must be set before the box opens, because the test is blocked while BoxClickerProc reads it.
QMessageBox::StandardButton sbToClick;
bool fEscInstead = false;

// Prefers the active modal widget and falls back to the first visible message box among the
// top-level windows; null if there is none.
QMessageBox* OpenBox() {
    if (auto* p = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return p;
    for (QWidget* pw : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QMessageBox*>(pw); p && p->isVisible())
            return p;
    return nullptr;
}

// Runs inside WinMessageBox, called from the box's loop. Messages other than UM_TEST get the
// default handling.
MRESULT EXPENTRY BoxClickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != UM_TEST)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    QMessageBox* pBox = OpenBox();
    EXPECT_TRUE(pBox);
    // EXPECT_TRUE records a failure but does not leave the function, so null is turned away here
    // before it is used.
    if (!pBox)
        return 0;
    // Copied before anything is pressed, since the press ends the box.
    boxSeen = {pBox->icon(), pBox->text().toStdString(), pBox->windowTitle().toStdString(),
               pBox->width()};
    QAbstractButton* pButton = pBox->button(sbToClick);
    // button() gives null when the box lacks the wanted button; Escape is then sent instead of a
    // click through a null pointer.
    if (fEscInstead || !pButton) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(pBox, &e);
    } else {
        pButton->click();
    }
    return 0;
}

}  // namespace

TEST_F(DlgTest, RealMessageBoxReturnsTheButtonPressed) {
    WinRegisterClass(hab, "BoxClicker", BoxClickerProc, 0, 0);
    // Created without a visible style, only to receive the posted message.
    const HWND hwndClicker = WinCreateWindow(HWND_DESKTOP, "BoxClicker", "", 0, 0, 0, 1, 1,
                                             NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    // Where fEsc is true, sb is not clicked. Escape on a lone OK button yields MBID_OK, while with
    // OK and Cancel it yields MBID_CANCEL even though sb names Ok.
    struct Case {
        ULONG flStyle;
        QMessageBox::StandardButton sb;
        bool fEsc;
        ULONG ulExpected;
        QMessageBox::Icon icon;
    } const aCases[] = {
        {MB_OK | MB_ERROR, QMessageBox::Ok, false, MBID_OK, QMessageBox::Critical},
        {MB_OK | MB_WARNING, QMessageBox::Ok, true, MBID_OK, QMessageBox::Warning},
        {MB_OKCANCEL | MB_INFORMATION, QMessageBox::Cancel, false, MBID_CANCEL,
         QMessageBox::Information},
        {MB_OKCANCEL | MB_INFORMATION, QMessageBox::Ok, true, MBID_CANCEL,
         QMessageBox::Information},
        {MB_YESNO, QMessageBox::No, false, MBID_NO, QMessageBox::NoIcon},
    };
    for (const Case& c : aCases) {
        sbToClick = c.sb;
        fEscInstead = c.fEsc;
        boxSeen = {};
        // Posted first, because WinMessageBox does not return until the box is answered; the box's
        // own loop delivers it.
        WinPostMsg(hwndClicker, UM_TEST, MPVOID, MPVOID);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOwner, "the text", "the caption", 0, c.flStyle),
                  c.ulExpected)
            << "style " << c.flStyle;
        EXPECT_EQ(boxSeen.icon, c.icon) << "style " << c.flStyle;
        EXPECT_EQ(boxSeen.strText, "the text");
        EXPECT_EQ(boxSeen.strTitle, "the caption");
    }
    WinDestroyWindow(hwndClicker);
}

// A short text under a long caption: the box is wide enough for the caption
// in a bold title face with a title bar's icon and buttons beside it.
TEST_F(DlgTest, RealMessageBoxIsWideEnoughForItsCaption) {
    WinRegisterClass(hab, "BoxClicker", BoxClickerProc, 0, 0);
    const HWND hwndClicker = WinCreateWindow(HWND_DESKTOP, "BoxClicker", "", 0, 0, 0, 1, 1,
                                             NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    // Set afresh, as both variables keep what an earlier test in the same process left in them.
    sbToClick = QMessageBox::Ok;
    fEscInstead = false;
    // Both captions have more characters than the text "Not found!", so the caption sets the width
    // needed.
    for (const char* pszCaption : {"Search Result", "A caption a good deal longer than its text"}) {
        boxSeen = {};
        WinPostMsg(hwndClicker, UM_TEST, MPVOID, MPVOID);
        WinMessageBox(HWND_DESKTOP, hwndOwner, "Not found!", pszCaption, 0, MB_OK | MB_INFORMATION);
        QFont font = QApplication::font();
        font.setBold(true);
        const QFontMetrics fm(font);
        // Four line heights stand for the icon and buttons: a caption 100 pels wide in a face 15
        // pels high needs a box of at least 160.
        EXPECT_GE(boxSeen.cx, fm.horizontalAdvance(QString::fromUtf8(pszCaption)) + 4 * fm.height())
            << pszCaption;
    }
    WinDestroyWindow(hwndClicker);
}
