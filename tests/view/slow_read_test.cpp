// Waits of the view on a file whose reads hang from 4 MiB on (the test
// seam holds them, as a slow or hung file system would): the window paints and
// answers meanwhile, Esc gives the wait up with the view where it was, and
// F3 ends the program at once, leaving the reads in flight behind.
#include "view_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "support/tempdir.h"
#include "support/testseam/testseam.h"
#include "view/view.h"

namespace {

constexpr ULONGLONG CB_HELD = 4ull << 20;
constexpr int C_LINES = 1000000;  // 12 bytes each: 12 MB, two thirds past the hold

PFNWP pfnClientOld = nullptr;
int cPaints = 0;
int cSaves = 0;
MRESULT EXPENTRY CountPaints(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT)
        ++cPaints;
    if (msg == WM_SAVEAPPLICATION)
        ++cSaves;
    return pfnClientOld(hwnd, msg, mp1, mp2);
}

// A key as the user presses it, delivered whenever the window system's
// events are next served.
void PostKey(Qt::Key key) {
    QWidget* pClient = WinInternalWidget(hwndClient);
    ASSERT_NE(pClient, nullptr);
    QCoreApplication::postEvent(pClient, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(pClient, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

}  // namespace

class SlowReads : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        TestSeamEnable();
        std::string s;
        s.reserve(static_cast<size_t>(C_LINES) * 12);
        char sz[24];
        for (int i = 0; i < C_LINES; ++i) {
            std::snprintf(sz, sizeof sz, "row %07d\n", i);
            s += sz;
        }
        m_strPath = WriteFile("slow.txt", s);
        pfnClientOld = WinSubclassWindow(hwndClient, CountPaints);
        ASSERT_NE(pfnClientOld, nullptr);
    }
    void TearDown() override {
        DosTestReleaseReads();
        StopReader();
        if (hwndFrame)
            ViewWindow::TearDown();
        else
            kvtest::RemoveTempDir(m_strDir);
    }

public:
    using ViewWindow::Command;
    using ViewWindow::Key;
    using ViewWindow::VScroll;

    // The reads of an earlier case are let go and its reader stopped; the
    // reads are held again for the next.
    void HoldAfresh() {
        DosTestReleaseReads();
        StopReader();
        DosTestHoldReads(CB_HELD, 2 * CB_HELD);
    }

    // The view's bottom row the last row read.
    void AtTheRowsRead() {
        ASSERT_TRUE(ShowPlace(vs.ullRows - vs.ulVisibleRows, 0));
        Paint();
    }

    // The file shown from its top, its reader hung at the held offset.
    void LoadHung() {
        HoldAfresh();
        ASSERT_TRUE(LoadFile(hwndClient, m_strPath.c_str(), NO_ROW, 0, VIEW_TEXT));
        ASSERT_TRUE(DosTestAwaitHeldRead());
        // The pieces before the held one are merged: the rows read are
        // all there are until the reads are let go.
        ULONGLONG cbRead = 0;
        while (QueryDocBytes(&cbRead, nullptr) == 0 && cbRead + READ_BLOCK <= CB_HELD)
            usleep(1000);
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        Paint();
        ASSERT_FALSE(vs.fLoadComplete);
    }

    std::string m_strPath;
};

// Each wait of the view, given up with Esc: the window painted meanwhile
// with the wait pointer, and the view stays where it was.
TEST_F(SlowReads, EveryWaitPaintsAndEscLeavesTheViewWhereItWas) {
    struct Case {
        const char* pszName;
        std::function<void(SlowReads*)> fnBefore;  // puts the view in place
        std::function<void(SlowReads*)> fnWait;    // the move that waits
    };
    const Case aCases[] = {
        {"End", [](SlowReads* p) { p->LoadHung(); }, [](SlowReads* p) { p->Key(VK_END); }},
        {"Ctrl+End", [](SlowReads* p) { p->LoadHung(); },
         [](SlowReads* p) { p->Key(VK_END, KC_CTRL); }},
        {"Down past the rows read",
         [](SlowReads* p) {
             p->LoadHung();
             p->AtTheRowsRead();
             ASSERT_GT(vs.ullTopRow, 0u);
         },
         [](SlowReads* p) { p->Key(VK_DOWN); }},
        {"PgDn past the rows read",
         [](SlowReads* p) {
             p->LoadHung();
             p->AtTheRowsRead();
         },
         [](SlowReads* p) { p->Key(VK_PAGEDOWN); }},
        {"a drag of the slider to the middle", [](SlowReads* p) { p->LoadHung(); },
         [](SlowReads* p) { p->VScroll(SB_SLIDERTRACK, 0x8000); }},
        {"Go to",
         [](SlowReads* p) {
             p->LoadHung();
             TestSeamOnDialog([](HWND hwndDlg) {
                 const HWND hwndField = WinWindowFromID(hwndDlg, EF_GOTO);
                 WinSetWindowText(hwndField, "");
                 TestSeamType(hwndField, "900000");
                 TestSeamPress(hwndDlg, DID_OK);
             });
         },
         [](SlowReads* p) { p->Command(IDM_GOTO); }},
        {"a remembered place", [](SlowReads* p) { p->HoldAfresh(); },
         [](SlowReads* p) {
             ASSERT_TRUE(LoadFile(hwndClient, p->m_strPath.c_str(), 900000, 0, VIEW_TEXT));
         }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        c.fnBefore(this);
        const ULONGLONG ullTop = vs.ullTopRow;
        const ULONG ulHorz = vs.ulHorzOffset;
        const size_t cPointers = TestSeamPointers().size();
        // The window uncovered (it must be painted) and Esc pressed, both
        // served only by a wait that lets the window go on.
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        PostKey(Qt::Key_Escape);
        cPaints = 0;
        c.fnWait(this);
        EXPECT_GT(cPaints, 0) << "not painted during the wait";
        EXPECT_GT(DosTestReadsHeld(), 0u) << "the wait was not given up";
        EXPECT_EQ(vs.ullTopRow, ullTop);
        EXPECT_EQ(vs.ulHorzOffset, ulHorz);
        const std::vector<LONG>& vPtr = TestSeamPointers();
        EXPECT_TRUE(std::find(vPtr.begin() + std::min(cPointers, vPtr.size()), vPtr.end(),
                              SPTR_WAIT) != vPtr.end());
        ASSERT_FALSE(vPtr.empty());
        EXPECT_EQ(vPtr.back(), SPTR_ARROW);
        EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
        // The view answers again at once: Home goes to the top.
        Key(VK_HOME);
        EXPECT_EQ(vs.ullTopRow, 0u);
    }
}

// F3 while End waits: the wait is given up, the loop ends with the state
// saved, and the end does not wait for the reads that hang.
TEST_F(SlowReads, F3DuringAWaitEndsTheProgramAtOnce) {
    LoadHung();
    cSaves = 0;
    PostKey(Qt::Key_F3);
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, 0u);
    EXPECT_GT(DosTestReadsHeld(), 0u) << "the wait was not given up";
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "F3 did not end the message loop";
    RunMessageLoop();
    EXPECT_EQ(cSaves, 1);
    EXPECT_EQ(EndApplication(), 0);
    EXPECT_GT(DosTestReadsHeld(), 0u) << "the end waited for the reads";
    EXPECT_TRUE(DocumentLeftBehind());
}

// A search cancelled on the file leaves its scan and the hurried reader's
// reads hanging; F3 then ends the program at once, the state saved first.
TEST_F(SlowReads, F3AfterACancelledSearchDoesNotWaitForTheReads) {
    LoadHung();
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
        WinSetWindowText(hwndField, "");
        TestSeamType(hwndField, "not in the file");
        TestSeamPress(hwndDlg, DID_OK);
    });
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });
    Command(IDM_SEARCH);
    ASSERT_GT(DosTestReadsHeld(), 0u);
    cSaves = 0;
    Command(IDM_EXIT);
    RunMessageLoop();
    EXPECT_EQ(cSaves, 1);
    EXPECT_EQ(EndApplication(), 0);
    EXPECT_GT(DosTestReadsHeld(), 0u) << "the end waited for the reads";
}
