// The saves at the end of a run: the session manager's request to save
// when the desktop session may end, and the end itself.
#include "pmwin_fixture.h"

#include <QApplication>
#include <QSessionManager>

#include <csignal>

namespace {

using EndingTest = PmwinTest;

// What the session manager does at a logout: asks the program to save.
void SessionAsksToSave() {
    auto* pManager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(pManager, nullptr);
    emit qApp->commitDataRequest(*pManager);
}

size_t Saves() {
    return Messages(WM_SAVEAPPLICATION).size();
}

// The run goes on: a message is posted and handled.
void RunOn(HWND hwnd) {
    WinPostMsg(hwnd, WM_USER + 1, MPVOID, MPVOID);
    QMSG qmsg;
    ASSERT_TRUE(WinGetMsg(NULLHANDLE, &qmsg, NULLHANDLE, 0, 0));
    WinDispatchMsg(NULLHANDLE, &qmsg);
}

void RunToTheEnd() {
    QMSG qmsg;
    while (WinGetMsg(NULLHANDLE, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(NULLHANDLE, &qmsg);
}

// The user cancels the logout and goes on; the end then comes by the
// program's own close or by a signal, and saves again, once.
enum class End { Close, Sigterm };

class CancelledLogout : public EndingTest, public ::testing::WithParamInterface<End> {};

TEST_P(CancelledLogout, TheEndStillSavesOnce) {
    CreateMain();
    Log().clear();
    SessionAsksToSave();
    ASSERT_EQ(Saves(), 1u);
    RunOn(hwndClient);
    if (GetParam() == End::Close)
        WinSendMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
    else
        raise(SIGTERM);
    RunToTheEnd();
    EXPECT_EQ(Saves(), 2u);
    auto v = Messages(WM_SAVEAPPLICATION);
    EXPECT_EQ(v.back().hwnd, hwndClient);

    // Further requests of the ending do not save again.
    WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    SessionAsksToSave();
    EXPECT_EQ(Saves(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Ends, CancelledLogout, ::testing::Values(End::Close, End::Sigterm),
                         [](const auto& info) {
                             return info.param == End::Close ? "close" : "sigterm";
                         });

TEST_F(EndingTest, EachRequestOfTheSessionSaves) {
    CreateMain();
    Log().clear();
    SessionAsksToSave();
    RunOn(hwndClient);
    SessionAsksToSave();
    EXPECT_EQ(Saves(), 2u);
}

// A signal while the main window is being created: the save waits until
// the window is made (placed and shown), and comes once.
TEST_F(EndingTest, ASignalDuringCreationSavesOnceTheWindowIsMade) {
    bool fCreated = false;
    size_t cSavesInCreate = 0;
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_CREATE && !fCreated) {
            fCreated = true;
            raise(SIGTERM);
            QCoreApplication::processEvents();
            cSavesInCreate = Saves();
        }
        return false;
    };
    Log().clear();
    CreateMain();
    EXPECT_EQ(cSavesInCreate, 0u);
    RunToTheEnd();
    EXPECT_EQ(Saves(), 1u);
}

}  // namespace
