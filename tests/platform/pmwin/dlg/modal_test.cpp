// Modal dialogs and message boxes as the user meets them: the normal
// pointer while they are up, their titles exactly, and a signal that ends
// them accepting nothing.
#include "dlg_fixture.h"

#include <QCursor>
#include <QMessageBox>
#include <QWindow>

#include <csignal>

namespace dlgtest {
namespace {

// The pointer the user sees: the application's override, or the normal one.
Qt::CursorShape PointerSeen() {
    const QCursor* pc = QApplication::overrideCursor();
    return pc ? pc->shape() : Qt::ArrowCursor;
}

HWND OpenMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return WinInternalHwndFromWidget(w);
    return NULLHANDLE;
}

HPOINTER SysPointer(LONG iptr) {
    return WinQuerySysPointer(HWND_DESKTOP, iptr, FALSE);
}

// Work done inside the modal loop: posted from WM_INITDLG.
constexpr ULONG UM_INSIDE = WM_USER + 40;

TEST_F(DlgTest, TheNormalPointerShowsWhileADialogRunsAndTheWaitPointerComesBack) {
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_WAIT)));
    ASSERT_EQ(PointerSeen(), Qt::WaitCursor);
    Qt::CursorShape shapeInDialog = Qt::WaitCursor, shapeSetInDialog = Qt::ArrowCursor;
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_INITDLG)
            WinPostMsg(hwnd, UM_INSIDE, MPVOID, MPVOID);
        if (msg == UM_INSIDE) {
            shapeInDialog = PointerSeen();
            // A pointer the program sets while the dialog runs is shown.
            WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_WAIT));
            shapeSetInDialog = PointerSeen();
            WinDismissDlg(hwnd, DID_OK);
        }
        return false;
    };
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr),
              (ULONG)DID_OK);
    EXPECT_EQ(shapeInDialog, Qt::ArrowCursor);
    EXPECT_EQ(shapeSetInDialog, Qt::WaitCursor);
    EXPECT_EQ(PointerSeen(), Qt::WaitCursor);
    WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_ARROW));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DlgTest, TheNormalPointerShowsOverAMessageBox) {
    WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_WAIT));
    Qt::CursorShape shapeInBox = Qt::WaitCursor;
    HWND hwndBox = NULLHANDLE;
    // The owner hears a message posted before the box; the box's loop
    // serves it.
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == UM_INSIDE) {
            shapeInBox = PointerSeen();
            hwndBox = OpenMessageBox();
            if (hwndBox)
                WinSendMsg(hwndBox, WM_CLOSE, MPVOID, MPVOID);
        }
        return false;
    };
    const HWND hwndObject =
        WinLoadDlg(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_OTHER, nullptr);
    ASSERT_TRUE(hwndObject);
    WinPostMsg(hwndObject, UM_INSIDE, MPVOID, MPVOID);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOwner, "Text", "Caption", 0, MB_OK), (ULONG)MBID_OK);
    EXPECT_NE(hwndBox, NULLHANDLE);
    EXPECT_EQ(shapeInBox, Qt::ArrowCursor);
    EXPECT_EQ(PointerSeen(), Qt::WaitCursor);
    WinDestroyWindow(hwndObject);
    WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_ARROW));
}

TEST_F(DlgTest, DialogAndMessageBoxTitlesShowTheTextExactly) {
    const char* pszName = "/tmp/a[*]b\xE9.txt";
    const QString strShown = QStringLiteral("/tmp/a[*]b\\xE9.txt");
    QString strBoxTitle;
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == UM_INSIDE) {
            const HWND hwndBox = OpenMessageBox();
            QWidget* w = WinInternalWidget(hwndBox);
            if (w && w->windowHandle())
                strBoxTitle = w->windowHandle()->title();
            if (hwndBox)
                WinSendMsg(hwndBox, WM_CLOSE, MPVOID, MPVOID);
        }
        return false;
    };
    Load(IDD_OTHER);
    ASSERT_TRUE(hwndDlg);
    ASSERT_TRUE(WinSetWindowText(hwndDlg, pszName));
    QWidget* w = WinInternalWidget(hwndDlg);
    w->winId();
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->title(), strShown);
    WinPostMsg(hwndDlg, UM_INSIDE, MPVOID, MPVOID);
    WinMessageBox(HWND_DESKTOP, hwndOwner, "Text", pszName, 0, MB_OK);
    EXPECT_EQ(strBoxTitle, strShown);
}

// SIGTERM while a dialog is open: the state is saved (by the main window,
// none here) and the dialog ends with 0, whether or not the user's OK came
// in the same moment; later dialogs and boxes are not shown at all.
struct SignalCase {
    const char* name;
    bool fOkAsWell;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalInDialog : public DlgTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalInDialog, EndsItAcceptingNothing) {
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_INITDLG)
            WinPostMsg(hwnd, UM_INSIDE, MPVOID, MPVOID);
        if (msg == UM_INSIDE) {
            raise(SIGTERM);
            if (GetParam().fOkAsWell) {
                QCoreApplication::processEvents();  // the signal is taken
                WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            }
        }
        return false;
    };
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr), 0u);

    Log().clear();
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, IDD_FORM, nullptr), 0u);
    EXPECT_TRUE(Log().empty()) << "a dialog was made while the run ends";
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOwner, "Text", "Caption", 0, MB_YESNO),
              (ULONG)MBID_ERROR);
    EXPECT_EQ(OpenMessageBox(), NULLHANDLE);
    // The loop sees the end.
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    // The run is over; the next test of this process begins one anew.
    WinTerminate(hab);
    hab = WinInitialize(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalInDialog,
                         ::testing::Values(SignalCase{"signal", false},
                                           SignalCase{"signal_and_ok", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dlgtest
