// The end of a run: F3 ends the message loop, the state is saved once, and
// the process's exit code is 0.
#include "shell_fixture.h"

#include "document/document.h"
#include "platform/pmwin/win_for_platform.h"

#include <QCoreApplication>
#include <fstream>
#include <QKeyEvent>
#include <QWidget>

static PFNWP pfnClientOld = nullptr;
static int cSaveApplication = 0;
static int cDestroy = 0;
static MRESULT EXPENTRY CountEndMessages(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SAVEAPPLICATION)
        cSaveApplication++;
    if (msg == WM_DESTROY)
        cDestroy++;
    return pfnClientOld(hwnd, msg, mp1, mp2);
}

TEST_F(ShellTest, F3EndsTheLoopSavesOnceAndExitsWithZero) {
    cSaveApplication = cDestroy = 0;
    Start();
    pfnClientOld = WinSubclassWindow(hwndClient, CountEndMessages);
    ASSERT_NE(pfnClientOld, nullptr);

    // F3 as the user presses it, on the client window.
    QWidget* pClient = WinInternalWidget(hwndClient);
    ASSERT_NE(pClient, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier);
    QCoreApplication::sendEvent(pClient, &press);
    QCoreApplication::sendEvent(pClient, &release);
    WinInternalDispatchPosted();

    // The loop must end by itself; fail rather than wait for ever.
    QMSG qmsg;
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "F3 did not end the message loop";
    RunMessageLoop();
    EXPECT_EQ(cSaveApplication, 1);
    EXPECT_EQ(cDestroy, 0) << "destroyed before the loop's end";

    fCreated = false;
    EXPECT_EQ(EndApplication(), 0);
    EXPECT_EQ(cSaveApplication, 1);
    EXPECT_EQ(cDestroy, 1);
}

TEST_F(ShellTest, SaveCommandSendsSaveApplication) {
    cSaveApplication = cDestroy = 0;
    Start();
    pfnClientOld = WinSubclassWindow(hwndClient, CountEndMessages);
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
    EXPECT_EQ(cSaveApplication, 1);
}

TEST_F(ShellTest, DestroyingTheWindowStopsTheReaderAndFreesTheDocument) {
    // A file of many pages and a reader that rests without end: only the
    // window's destruction ends it.
    std::string strPath = (dirTemp / "long.txt").string();
    {
        std::ofstream out(strPath, std::ios::binary);
        for (int i = 0; i < 20000; i++)
            out << "row " << i << "\n";
    }
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    Start({strPath});
    ASSERT_TRUE(fFileLoaded);
    CHAR achRow[32];
    ULONG cchRow = 0;
    ASSERT_EQ(FetchRow(0, achRow, sizeof achRow, &cchRow), 0);
    BOOL fComplete = TRUE;
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    ASSERT_FALSE(fComplete);

    WinDestroyWindow(hwndFrame);
    EXPECT_EQ(FetchRow(0, achRow, sizeof achRow, &cchRow), DOC_FAILED);
}
