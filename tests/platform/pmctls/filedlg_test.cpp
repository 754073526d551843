// The standard file dialog: what it opens on, its hook, its answer.
#include "platform/pmctls/pmctls.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The messages HookProc received, in order. The tests look at the front for what came first and
// search the rest for a message that must have come at some point.
std::vector<ULONG> hookSaw;
// HookProc fills this and pvUserInHook at WM_INITDLG, one from the message parameter and one from
// the window's user pointer. Both are expected to be the address of the caller's own record, not
// of a copy.
PFILEDLG pfildInHook = nullptr;
PVOID pvUserInHook = nullptr;

// Notes each message before passing it on, so a message is on record even if handling it closes
// the dialog. The call to WinDefFileDlgProc at the end is what gives the dialog its standard
// behaviour; a hook that returned without it would swallow the message.
MRESULT EXPENTRY HookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    hookSaw.push_back(msg);
    if (msg == WM_INITDLG) {
        pfildInHook = static_cast<PFILEDLG>(PVOIDFROMMP(mp2));
        pvUserInHook = WinQueryWindowPtr(hwnd, QWL_USER);
        // As the viewer's open dialog does, so help finds its table entry.
        WinSetWindowUShort(hwnd, QWS_ID, 7000);
    }
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test a visible owner window, a temporary directory with a "sub" directory in it, and
// an empty message log. Dialog builds a record with HookProc installed; the test then scripts the
// user through the seam, calls WinFileDlg and reads both the record and what the seam noted.
class FileDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with the seam as a new process has it, also
        // when the binary runs whole.
        TestSeamReset();
        // RealDialogReturnsTheFileChosenInIt depends on the seam being off, as it needs the
        // dialog's own modal loop. The other tests script the seam themselves.
        TestSeamDisable();
        hab = WinInitialize(0);
        ASSERT_TRUE(hab);
        WinRegisterClass(hab, "FileDlgOwner", OwnerProc, 0, 0);
        // The size and place matter: the centring test works out the dialog's position from this
        // window.
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "FileDlgOwner", "owner", WS_VISIBLE, 50, 60, 900,
                                    700, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_TRUE(hwndOwner);
        ASSERT_TRUE(tmp.isValid());
        // The dialog's directory is compared with this as text, so it must be the path with
        // symbolic links resolved.
        strDir = QDir(tmp.path()).canonicalPath().toStdString();
        QDir().mkpath(QString::fromStdString(strDir + "/sub"));
        // The log is a global and would otherwise carry the messages of an earlier test in the
        // same process.
        hookSaw.clear();
    }
    void TearDown() override { WinDestroyWindow(hwndOwner); }

    // Returns the record by value, so the address that counts in the hook checks is that of the
    // test's own variable. strFull must fit szFullFile with its terminator.
    FILEDLG Dialog(const std::string& strFull,
                   ULONG fl = FDS_OPEN_DIALOG | FDS_HELPBUTTON | FDS_CENTER) {
        FILEDLG fd;
        std::memset(&fd, 0, sizeof fd);
        fd.cbSize = sizeof fd;
        fd.fl = fl;
        // PSZ is not a pointer to const, hence the cast. The title is a literal, so nothing may
        // write through this pointer.
        fd.pszTitle = const_cast<PSZ>("Open File");
        fd.pfnDlgProc = HookProc;
        std::strcpy(fd.szFullFile, strFull.c_str());
        return fd;
    }

    HAB hab = NULLHANDLE;
    HWND hwndOwner = NULLHANDLE;
    QTemporaryDir tmp;
    std::string strDir;
};

}  // namespace

TEST_F(FileDlgTest, StartsInTheDirectoryWithThePatternOrTheProposedName) {
    // A name without a directory part, such as "*" or an empty one, is expected to open on the
    // current directory.
    const std::string strCwd = QDir::currentPath().toStdString();
    // The text after the last slash decides the case. With a wildcard it becomes the pattern:
    // "a?.log" gives that pattern and no name. Without one it is the proposed name and the pattern
    // falls back to "*", as for "name.txt", which need not exist. With nothing after the slash the
    // pattern is "*" and there is no name.
    struct Case {
        std::string strFull;
        std::string strDirectory;
        std::string strPattern;
        std::string strFileName;
    } const aCases[] = {
        {strDir + "/*.txt", strDir, "*.txt", ""},
        {strDir + "/sub/*", strDir + "/sub", "*", ""},
        {strDir + "/a?.log", strDir, "a?.log", ""},
        {strDir + "/name.txt", strDir, "*", "name.txt"},
        {strDir + "/", strDir, "*", ""},
        {"*", strCwd, "*", ""},
        {"", strCwd, "*", ""},
        {"/*", "/", "*", ""},
    };
    for (const Case& c : aCases) {
        // A null answer is a cancel. It is given anew for each case, before the dialog that uses
        // it.
        TestSeamAnswerFileDialog(nullptr);
        FILEDLG fd = Dialog(c.strFull);
        WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
        // The last entry belongs to the call just made; the entries of earlier cases stay in front
        // of it.
        const TestSeamFileDialog& rec = TestSeamFileDialogsShown().back();
        EXPECT_EQ(rec.strDirectory, c.strDirectory) << c.strFull;
        EXPECT_EQ(rec.strPattern, c.strPattern) << c.strFull;
        EXPECT_EQ(rec.strFileName, c.strFileName) << c.strFull;
        EXPECT_EQ(fd.lReturn, DID_CANCEL);
        EXPECT_EQ(std::string(fd.szFullFile), c.strFull) << "a cancel leaves the name alone";
    }
}

TEST_F(FileDlgTest, HookIsInitialisedAndTheChoiceComesBackThroughIt) {
    const std::string strChosen = strDir + "/sub/chosen.txt";
    // The chosen file lies in a different directory from the one the dialog opens on, so the
    // result cannot be the start directory with a name added. The file is never created.
    TestSeamAnswerFileDialog(strChosen.c_str());
    FILEDLG fd = Dialog(strDir + "/*.txt");
    EXPECT_TRUE(WinFileDlg(HWND_DESKTOP, hwndOwner, &fd));
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), strChosen);
    EXPECT_EQ(fd.lSRC, FDS_SUCCESSFUL);

    EXPECT_EQ(pfildInHook, &fd);
    EXPECT_EQ(pvUserInHook, &fd);
    ASSERT_FALSE(hookSaw.empty());
    // The hook must be set up before it is given anything else, so WM_INITDLG has to be the very
    // first message it sees.
    EXPECT_EQ(hookSaw.front(), (ULONG)WM_INITDLG);
    EXPECT_NE(std::find(hookSaw.begin(), hookSaw.end(), (ULONG)WM_COMMAND), hookSaw.end())
        << "OK reaches the hook";

    const TestSeamFileDialog& rec = TestSeamFileDialogsShown().back();
    EXPECT_EQ(rec.strTitle, "Open File");
    // HookProc sets this id during WM_INITDLG, so finding it here shows that the change was made
    // on the real dialog window and lasted.
    EXPECT_EQ(rec.usWindowId, 7000) << "the id the hook gave it";
    EXPECT_TRUE(rec.fHelpButton);
    EXPECT_EQ(rec.hwndOwner, hwndOwner);
    EXPECT_EQ(rec.lReturn, DID_OK);
    EXPECT_EQ(rec.strResult, strChosen);

    // Centred over the owner.
    POINTL ptl{0, 0};
    // Maps the owner's own origin to desktop coordinates, the same ones the recorded position
    // uses; only the width and height are taken from swpOwner.
    WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptl, 1);
    SWP swpOwner{};
    WinQueryWindowPos(hwndOwner, &swpOwner);
    // Half of the spare width goes on each side: with the owner 900 wide, a dialog 500 wide would
    // start 200 to the right of the owner's edge. The division is on integers, so the dialog has
    // to round in the same way for an odd difference.
    EXPECT_EQ(rec.x, ptl.x + (swpOwner.cx - rec.cx) / 2);
    EXPECT_EQ(rec.y, ptl.y + (swpOwner.cy - rec.cy) / 2);
}

TEST_F(FileDlgTest, CancelUnansweredAndTooLongChoicesLeaveTheNameAlone) {
    const std::string strStart = strDir + "/*";
    // Three ways to end without a usable name, all expected to look like a cancel to the caller.
    // The long choice is a slash and CCHMAXPATH letters, so CCHMAXPATH + 1 characters even before
    // the terminator. It must be turned down whole, not cut to fit.
    struct Case {
        const char* pszName;
        bool fAnswer;
        std::string strChoice;  // empty with fAnswer: cancel
    } const aCases[] = {
        {"cancel", true, ""},
        {"no answer", false, ""},
        {"a path that does not fit", true, "/" + std::string(CCHMAXPATH, 'x')},
    };
    for (const Case& c : aCases) {
        // An empty choice is turned into a null pointer, which the seam takes as a cancel. Without
        // an answer the seam is just switched on, so the dialog has to return by itself instead of
        // waiting for a user.
        if (c.fAnswer)
            TestSeamAnswerFileDialog(c.strChoice.empty() ? nullptr : c.strChoice.c_str());
        else
            TestSeamEnable();
        FILEDLG fd = Dialog(strStart);
        WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
        EXPECT_EQ(fd.lReturn, DID_CANCEL) << c.pszName;
        EXPECT_EQ(std::string(fd.szFullFile), strStart) << c.pszName;
    }
}

TEST_F(FileDlgTest, HelpButtonOnlyWhenAskedAndItSendsHelpToTheDialog) {
    // The callback first presses Help and then chooses a file. The choice can only succeed if the
    // dialog is still open after Help, so the DID_OK checked below proves both steps.
    TestSeamOnFileDialog([](HWND hwnd) {
        auto* pBox = WinInternalWidget(hwnd)->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(pBox);
        QPushButton* pHelp = pBox->button(QDialogButtonBox::Help);
        ASSERT_TRUE(pHelp);
        pHelp->click();
        TestSeamChooseFile(hwnd, "/etc/hostname");
    });
    FILEDLG fd = Dialog(strDir + "/*");
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
    EXPECT_NE(std::find(hookSaw.begin(), hookSaw.end(), (ULONG)WM_HELP), hookSaw.end());
    EXPECT_EQ(fd.lReturn, DID_OK) << "help leaves the dialog open";

    TestSeamAnswerFileDialog(nullptr);
    // The flags are given in full here because the default ones include FDS_HELPBUTTON.
    FILEDLG fdPlain = Dialog(strDir + "/*", FDS_OPEN_DIALOG);
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fdPlain);
    EXPECT_FALSE(TestSeamFileDialogsShown().back().fHelpButton);
}

TEST_F(FileDlgTest, BadRecordsAreRefused) {
    // With the seam on, a dialog shown in spite of the bad record would be recorded, and the last
    // check of this test would find it.
    TestSeamEnable();
    FILEDLG fd = Dialog("*");
    // A record that claims to be 8 bytes long is too short to be used, and the error goes back in
    // lSRC.
    fd.cbSize = 8;
    EXPECT_FALSE(WinFileDlg(HWND_DESKTOP, hwndOwner, &fd));
    EXPECT_EQ(fd.lSRC, FDS_ERR_BAD_PARAM);

    FILEDLG fdLong = Dialog("*");
    // Filling the whole array removes the zero byte that strcpy wrote. The length check must
    // therefore stop at the end of the array and not run on into the fields after it.
    std::memset(fdLong.szFullFile, 'a', sizeof fdLong.szFullFile);  // no terminator
    EXPECT_FALSE(WinFileDlg(HWND_DESKTOP, hwndOwner, &fdLong));
    EXPECT_EQ(fdLong.lSRC, FDS_ERR_PATH_TOO_LONG);
    EXPECT_NE(fdLong.lReturn, DID_OK);
    // Both calls must fail before a dialog is shown, not open one and then report an error.
    EXPECT_TRUE(TestSeamFileDialogsShown().empty());
}

TEST_F(FileDlgTest, QtsOwnOpenAndEscapeGoThroughTheHook) {
    const std::string strFile = strDir + "/real.txt";
    {
        // The inner scope closes the file before the dialog lists the directory.
        QFile f(QString::fromStdString(strFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    TestSeamOnFileDialog([&](HWND hwnd) {
        // The window's widget has to be Qt's own file dialog. The test then works it through Qt
        // calls, not the seam's shortcuts, so the path from Qt's button to the hook is covered.
        auto* p = dynamic_cast<QFileDialog*>(WinInternalWidget(hwnd));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->directory().absolutePath().toStdString(), strDir);
        p->selectFile(QStringLiteral("real.txt"));
        // The dialog's own Open button.
        auto* pBox = p->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(pBox && pBox->button(QDialogButtonBox::Open));
        pBox->button(QDialogButtonBox::Open)->click();
    });
    FILEDLG fd = Dialog(strDir + "/*.txt");
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), strFile);
    EXPECT_NE(std::find(hookSaw.begin(), hookSaw.end(), (ULONG)WM_COMMAND), hookSaw.end());

    // The first half has already logged a WM_COMMAND. Unless the log is emptied, that old entry
    // would satisfy the check for Esc below.
    hookSaw.clear();
    TestSeamOnFileDialog([](HWND hwnd) { TestSeamKey(hwnd, VK_ESC); });
    FILEDLG fdEsc = Dialog(strDir + "/*.txt");
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fdEsc);
    EXPECT_EQ(fdEsc.lReturn, DID_CANCEL);
    EXPECT_NE(std::find(hookSaw.begin(), hookSaw.end(), (ULONG)WM_COMMAND), hookSaw.end())
        << "Esc reaches the hook";
}

namespace {

// A private message number above WM_USER, so it does not clash with the system's own messages.
constexpr ULONG UM_TEST = WM_USER + 9;
// What PickerProc is to choose: a file name in the dialog's directory, or empty for Escape. The
// test sets it before posting UM_TEST.
std::string strToPick;
// Set by PickerProc when it found an open dialog. The test clears it for each case, so a stale
// true cannot hide a message that came too early.
bool fSawDialog = false;

// Plays the user from inside the dialog's modal loop. UM_TEST is posted before WinFileDlg is
// called and is handled once that loop runs, so the code here finds the dialog open and can choose
// in it or dismiss it.
MRESULT EXPENTRY PickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != UM_TEST)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The active modal widget is tried first. If it is not a file dialog, the loop takes a visible
    // top-level one instead; once p is set, the loop changes nothing.
    auto* p = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    for (QWidget* pw : QApplication::topLevelWidgets())
        if (!p && qobject_cast<QFileDialog*>(pw) && pw->isVisible())
            p = qobject_cast<QFileDialog*>(pw);
    fSawDialog = p != nullptr;
    if (!p)
        return 0;
    if (strToPick.empty()) {
        // sendEvent delivers the key at once, so an event on the stack is enough. It goes to the
        // dialog itself, not to the widget with the focus.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(p, &e);
    } else {
        p->selectFile(QString::fromStdString(strToPick));
        auto* pBox = p->findChild<QDialogButtonBox*>();
        if (pBox && pBox->button(QDialogButtonBox::Open))
            pBox->button(QDialogButtonBox::Open)->click();
    }
    return 0;
}

}  // namespace

// Without the scripted user: the dialog runs its own modal loop.
TEST_F(FileDlgTest, RealDialogReturnsTheFileChosenInIt) {
    const std::string strFile = strDir + "/picked.txt";
    {
        QFile f(QString::fromStdString(strFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WinRegisterClass(hab, "Picker", PickerProc, 0, 0);
    // Not visible and one unit in size: it exists just to receive the posted message.
    const HWND hwndPicker = WinCreateWindow(HWND_DESKTOP, "Picker", "", 0, 0, 0, 1, 1, NULLHANDLE,
                                            HWND_TOP, 3, nullptr, nullptr);
    struct Case {
        std::string strPick;  // empty: Esc
        LONG lReturn;
        std::string strResult;
    } const aCases[] = {{"picked.txt", DID_OK, strFile}, {"", DID_CANCEL, strDir + "/*.txt"}};
    for (const Case& c : aCases) {
        strToPick = c.strPick;
        fSawDialog = false;
        // Must be posted and not sent, and before the dialog opens. A sent message would run at
        // once, with no dialog to find, and WinFileDlg does not return until someone has answered
        // it.
        WinPostMsg(hwndPicker, UM_TEST, MPVOID, MPVOID);
        FILEDLG fd = Dialog(strDir + "/*.txt");
        WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
        EXPECT_TRUE(fSawDialog);
        EXPECT_EQ(fd.lReturn, c.lReturn) << c.strPick;
        EXPECT_EQ(std::string(fd.szFullFile), c.strResult) << c.strPick;
        EXPECT_EQ(hookSaw.front(), (ULONG)WM_INITDLG);
    }
    WinDestroyWindow(hwndPicker);
}

// The details list shows size, type and date whole, the name beside them;
// the dialog is a fixed size, as a dialog border is.
TEST_F(FileDlgTest, ColumnsAreAsWideAsTheirTextsAndTheDialogIsAFixedSize) {
    for (const char* pszName : {"plain.txt", "a longer name of a document.log"}) {
        QFile f(QString::fromStdString(strDir + "/" + pszName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("some text\n");
    }
    {
        // 41 * 1024 * 1024 + 12345 is 43003961 bytes, so the size column has to hold a size in a
        // larger unit beside the few bytes of the other files.
        QFile f(QString::fromStdString(strDir + "/big.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(41LL * 1024 * 1024 + 12345));  // sparse: no disk used
    }
    // A failed ASSERT in the callback leaves the callback only, not the test. This flag shows that
    // the checks ran to their end.
    bool fChecked = false;
    TestSeamOnFileDialog([&](HWND hwnd) {
        auto* p = dynamic_cast<QFileDialog*>(WinInternalWidget(hwnd));
        ASSERT_TRUE(p);
        p->setViewMode(QFileDialog::Detail);
        auto* pTree = p->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(pTree);
        // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, so it is
        // called through the base class.
        QAbstractItemView* pView = pTree;
        // Qt's file model reads the directory in the background, so events are pumped until the
        // four entries are there: three files and "sub". The wait is bounded: 300 rounds with 5 ms
        // of sleep each, about 1.5 seconds plus the time spent on events.
        for (int i = 0; i < 300 && pView->model()->rowCount(pView->rootIndex()) < 4; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        ASSERT_GE(pView->model()->rowCount(pView->rootIndex()), 4);
        // The rows may be there before the columns have been fitted to them, so a few more rounds
        // let pending work finish.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QHeaderView* pHeader = pTree->header();
        // Starts at 1 because column 0, the name, is not required to show its longest text; it is
        // checked below for room for 20 average characters.
        for (int i = 1; i < pHeader->count(); ++i) {
            EXPECT_GE(pHeader->sectionSize(i), pView->sizeHintForColumn(i)) << "column " << i;
        }
        EXPECT_GE(pHeader->sectionSize(0), pTree->fontMetrics().averageCharWidth() * 20)
            << "the name has room";
        // Equal minimum and maximum sizes leave the user nothing to resize.
        EXPECT_EQ(p->minimumSize(), p->maximumSize());
        fChecked = true;
        TestSeamKey(hwnd, VK_ESC);
    });
    FILEDLG fd = Dialog(strDir + "/*");
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fd);
    EXPECT_TRUE(fChecked);
}
