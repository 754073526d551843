// Messages and the loop: posting across threads, dead windows, WM_QUIT,
// WM_SAVEAPPLICATION once, timers, modal loops.
#include "pmwin_fixture.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <thread>

namespace {

using QueueTest = PmwinTest;

// The parent is HWND_OBJECT and there is no owner, so tests get a message target without a frame
// or anything on screen.
HWND CreateObjectWindow() {
    return WinCreateWindow(HWND_OBJECT, "TestClient", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 7,
                           nullptr, nullptr);
}

TEST_F(QueueTest, PostFromAnotherThreadWakesTheBlockedLoop) {
    HWND hwnd = CreateObjectWindow();
    ASSERT_NE(hwnd, NULLHANDLE);
    // Written by the other thread and read after join(), which orders the two accesses.
    BOOL fPosted = FALSE;
    std::thread t([&] { fPosted = WinPostMsg(hwnd, WM_USER + 1, MPFROMLONG(42), MPFROMLONG(7)); });
    QMSG qmsg;
    // WinGetMsg blocks in Qt's event loop until the post arrives.
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    t.join();
    EXPECT_TRUE(fPosted);
    EXPECT_EQ(qmsg.hwnd, hwnd);
    EXPECT_EQ(qmsg.msg, (ULONG)WM_USER + 1);
    // Clearing between fetching and dispatching means the one entry found below comes from
    // WinDispatchMsg.
    Log().clear();
    WinDispatchMsg(hab, &qmsg);
    auto v = Messages(WM_USER + 1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(LONGFROMMP(v[0].mp1), 42u);
    EXPECT_EQ(LONGFROMMP(v[0].mp2), 7u);
}

TEST_F(QueueTest, ManyPostsFromThreadsArriveInOrderPerThread) {
    HWND hwnd = CreateObjectWindow();
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([=] {
            // mp1 names the thread and mp2 its running number, which is what the order check below
            // needs.
            for (int i = 0; i < kEach; ++i)
                WinPostMsg(hwnd, WM_USER + 2, MPFROMLONG(t), MPFROMLONG(i));
        });
    for (auto& t : threads)
        t.join();
    // Posted after the joins, so it comes behind all 800 messages and the loop ends once they are
    // dispatched.
    WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    Log().clear();
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    // next[t] is the number expected next from thread t. The sequence (0,0), (1,0), (0,1) passes,
    // since threads may interleave, while (0,1) before (0,0) fails. The final comparison with
    // kEach catches messages missing from the end.
    std::vector<int> next(kThreads, 0);
    for (auto& m : Messages(WM_USER + 2)) {
        int t = (int)LONGFROMMP(m.mp1);
        EXPECT_EQ((int)LONGFROMMP(m.mp2), next[t]);
        next[t]++;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kEach);
}

TEST_F(QueueTest, MessageForADestroyedWindowIsDropped) {
    HWND hwnd = CreateObjectWindow();
    HWND hwndOther = CreateObjectWindow();
    ASSERT_TRUE(WinPostMsg(hwnd, WM_USER + 3, MPVOID, MPVOID));
    ASSERT_TRUE(WinPostMsg(hwndOther, WM_USER + 4, MPVOID, MPVOID));
    ASSERT_TRUE(WinDestroyWindow(hwnd));
    EXPECT_FALSE(WinIsWindow(hab, hwnd));
    EXPECT_FALSE(WinPostMsg(hwnd, WM_USER + 3, MPVOID, MPVOID));
    EXPECT_FALSE(WinDestroyWindow(hwnd));
    // A stale handle names no window, not even a later one.
    HWND hwndNew = CreateObjectWindow();
    EXPECT_NE(hwndNew, hwnd);

    // The message for hwndOther is the control: its arrival proves the dispatch ran, so the
    // missing WM_USER + 3 was dropped and is not merely still waiting.
    Log().clear();
    WinInternalDispatchPosted();
    EXPECT_TRUE(Messages(WM_USER + 3).empty());
    EXPECT_EQ(Messages(WM_USER + 4).size(), 1u);
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 3, MPVOID, MPVOID), (MRESULT)0);
}

TEST_F(QueueTest, UnhandledKeysTravelUpTheOwnersAndStopAtALoop) {
    HWND a = CreateObjectWindow(), b = CreateObjectWindow();
    WinSetOwner(b, a);
    Log().clear();
    // A key press of F5 as WM_CHAR packs it: flags, repeat count 1 and scan code 0 in mp1,
    // character 0 and the virtual key in mp2.
    MPARAM mp1 = MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), mp2 = MPFROM2SHORT(0, VK_F5);
    EXPECT_EQ(WinSendMsg(b, WM_CHAR, mp1, mp2), (MRESULT)FALSE);
    // Two entries from one send: b's default handling passes the key to its owner a, and a has no
    // owner to pass it to.
    auto v = Messages(WM_CHAR);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].hwnd, b);
    EXPECT_EQ(v[1].hwnd, a);
    // Owners in a circle: the key goes round a bounded number of times.
    WinSetOwner(a, b);
    Log().clear();
    EXPECT_EQ(WinSendMsg(b, WM_CHAR, mp1, mp2), (MRESULT)FALSE);
    // The 100 is a generous ceiling, not the expected count. What matters is that the send returns
    // at all.
    EXPECT_LT(Messages(WM_CHAR).size(), 100u);
}

TEST_F(QueueTest, DestroyTellsParentThenChildrenAndFreesThem) {
    CreateMain();
    HWND hwndChild = WinCreateWindow(hwndClient, "TestClient", "", WS_VISIBLE, 0, 0, 10, 10,
                                     hwndClient, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_NE(hwndChild, NULLHANDLE);
    Log().clear();
    ASSERT_TRUE(WinDestroyWindow(hwndFrame));
    // The frame is destroyed too but adds no entry, because the log holds what RecordingProc
    // receives and the frame is not of class "TestClient".
    auto v = Messages(WM_DESTROY);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].hwnd, hwndClient);
    EXPECT_EQ(v[1].hwnd, hwndChild);
    for (HWND h : {hwndFrame, hwndClient, hwndChild, WinWindowFromID(hwndFrame, FID_VERTSCROLL)})
        EXPECT_FALSE(WinIsWindow(hab, h));
}

TEST_F(QueueTest, CloseEndsTheLoopAndSaveApplicationComesOnce) {
    CreateMain();
    // The default procedure turns WM_CLOSE into WM_QUIT.
    WinSendMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
    QMSG qmsg;
    // Cleared after WM_CLOSE and before WinGetMsg, so the save message counted below was sent
    // while WinGetMsg took the quit.
    Log().clear();
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, (ULONG)WM_QUIT);
    auto v = Messages(WM_SAVEAPPLICATION);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].hwnd, hwndClient);

    // Later ends of the application do not save again.
    raise(SIGTERM);
    // Gives Qt a turn to handle whatever the signal left pending.
    QCoreApplication::processEvents();
    WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    // A direct call runs the slots connected to aboutToQuit at once, without ending the
    // application. The log was last cleared before the first quit, so a count of 1 means that none
    // of these later ends added a save.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
}

TEST_F(QueueTest, TheDesktopsCloseButtonBecomesWmCloseForTheClient) {
    CreateMain();
    WinShowWindow(hwndFrame, TRUE);
    Log().clear();
    // The window stays until the program's own loop has ended.
    EXPECT_FALSE(WinInternalWidget(hwndFrame)->close());
    // close() returned false, meaning the close event was refused, so the window is still up. The
    // request reaches the client as WM_CLOSE in the loop below, where the default handling turns
    // it into the WM_QUIT that ends it.
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    auto v = Messages(WM_CLOSE);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].hwnd, hwndClient);
    EXPECT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
}

TEST_F(QueueTest, SigtermSavesOnceAndEndsTheLoop) {
    CreateMain();
    Log().clear();
    // raise() returns after the handler has run, so the signal comes before the loop is entered
    // and has to be remembered until WinGetMsg looks.
    raise(SIGTERM);
    QMSG qmsg;
    int cOther = 0;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
        ++cOther;
    }
    EXPECT_EQ(qmsg.msg, (ULONG)WM_QUIT);
    EXPECT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
    // The frame still exists: the program destroys it after its loop.
    EXPECT_TRUE(WinIsWindow(hab, hwndFrame));
}

// A session begun again after WinTerminate catches the end of the process
// and saves once, as the first did.
TEST_F(QueueTest, ASessionBegunAgainAfterTerminateStillSavesOnSigterm) {
    CreateMain();
    WinSendMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    // The first session must really have saved, or the second save below would prove nothing about
    // starting afresh.
    ASSERT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
    // Ends the session by hand in TearDown's order. The new handles go into the same members, so
    // TearDown releases the second session.
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);

    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    hmq = WinCreateMsgQueue(hab, 0);
    // "TestClient" and the resource table are not set up again, so this relies on what SetUp
    // registered before WinTerminate.
    CreateMain();
    Log().clear();
    raise(SIGTERM);
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    EXPECT_EQ(qmsg.msg, (ULONG)WM_QUIT);
    ASSERT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
    EXPECT_EQ(Messages(WM_SAVEAPPLICATION)[0].hwnd, hwndClient);
}

TEST_F(QueueTest, SigtermEndsARunningModalLoop) {
    CreateMain();
    HWND hwndDlg = CreateObjectWindow();
    // The signal, here SIGINT, is raised inside a window procedure, while the modal loop is
    // dispatching.
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_USER + 9)
            raise(SIGINT);
        return false;
    };
    WinPostMsg(hwndDlg, WM_USER + 9, MPVOID, MPVOID);
    // 0: a result no caller takes for acceptance.
    EXPECT_EQ(WinInternalRunModal(hwndDlg), 0u);
    EXPECT_EQ(Messages(WM_SAVEAPPLICATION).size(), 1u);
    QMSG qmsg;
    // The quit outlives the modal loop: the program's own loop ends on its first call as well.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
}

TEST_F(QueueTest, ModalLoopDispatchesPostsAndReturnsTheResult) {
    HWND hwnd = CreateObjectWindow();
    Hook() = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
        if (msg == WM_USER + 5) {
            WinInternalEndModal(h, LONGFROMMP(mp1));
            WinDestroyWindow(h);  // the result survives the window
        }
        return false;
    };
    // The post may land before or after the modal loop starts, and the result has to be 1234
    // either way.
    std::thread t([&] { WinPostMsg(hwnd, WM_USER + 5, MPFROMLONG(1234), MPVOID); });
    EXPECT_EQ(WinInternalRunModal(hwnd), 1234u);
    t.join();
    EXPECT_FALSE(WinIsWindow(hab, hwnd));

    // Ended before the loop started: returns at once.
    HWND hwnd2 = CreateObjectWindow();
    // The result is kept for the window until a loop asks for it, so 77 is not lost.
    WinInternalEndModal(hwnd2, 77);
    EXPECT_EQ(WinInternalRunModal(hwnd2), 77u);
    // WM_QUIT posted during a modal loop waits for the outer loop.
    HWND hwnd3 = CreateObjectWindow();
    // WM_QUIT is queued ahead of WM_USER + 7. The modal loop must get past it to reach the message
    // that ends it with 1, and must still leave the quit for WinGetMsg below.
    Hook() = [&](HWND h, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_USER + 6) {
            WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
            WinPostMsg(h, WM_USER + 7, MPVOID, MPVOID);
        }
        if (msg == WM_USER + 7)
            WinInternalEndModal(h, 1);
        return false;
    };
    WinPostMsg(hwnd3, WM_USER + 6, MPVOID, MPVOID);
    EXPECT_EQ(WinInternalRunModal(hwnd3), 1u);
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
}

TEST_F(QueueTest, TimerPostsWmTimerAndStopsCleanly) {
    HWND hwnd = CreateObjectWindow();
    // Success returns the timer's id, here 1. The 1 ms interval keeps the wait short and makes
    // further ticks likely before the stop.
    EXPECT_EQ(WinStartTimer(hab, hwnd, 1, 1), 1u);
    QMSG qmsg;
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, (ULONG)WM_TIMER);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), 1);
    EXPECT_EQ(qmsg.hwnd, hwnd);
    EXPECT_TRUE(WinStopTimer(hab, hwnd, 1));
    // The timer is already gone, so a second stop reports failure.
    EXPECT_FALSE(WinStopTimer(hab, hwnd, 1));
    // Nothing of the stopped timer is left in the queue.
    WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        EXPECT_NE(qmsg.msg, (ULONG)WM_TIMER);
    // A handle that names no window gets no timer, and 0 says so.
    EXPECT_EQ(WinStartTimer(hab, (HWND)0x7777777, 1, 10), 0u);
}

}  // namespace
