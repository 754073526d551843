// The status line below the client, read back from its control as the real
// dispatcher leaves it while a file loads, is followed and is turned off;
// and the vertical slider, which maps the whole file while it is read.
#include "view_fixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "document/document.h"
#include "history/history.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "support/testseam/testseam.h"
#include "view/view.h"
#include "view/view_internal.h"

namespace {

constexpr ULONGLONG CB_HELD = 4ull << 20;
constexpr ULONG C_LINES = 1000000;  // 12 bytes each: 12 MB, two thirds past the hold

class StatusLine : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        TestSeamEnable();
        std::string s;
        s.reserve(static_cast<size_t>(C_LINES) * 12);
        char sz[24];
        for (ULONG i = 0; i < C_LINES; ++i) {
            std::snprintf(sz, sizeof sz, "row %07lu\n", static_cast<unsigned long>(i));
            s += sz;
        }
        m_strPath = WriteFile("big.txt", s);
    }
    void TearDown() override {
        DosTestReleaseReads();
        StopReader();
        ViewWindow::TearDown();
    }
    // The file shown from its top, its reader hung at the held offset.
    void LoadHung() {
        DosTestHoldReads(CB_HELD, 2 * CB_HELD);
        ASSERT_TRUE(LoadFile(hwndClient, m_strPath.c_str(), NO_ROW, 0, VIEW_TEXT));
        ASSERT_TRUE(DosTestAwaitHeldRead());
        ULONGLONG cbRead = 0;
        while (QueryDocBytes(&cbRead, nullptr) == 0 && cbRead + READ_BLOCK <= CB_HELD)
            usleep(1000);
        Tick();
        ASSERT_FALSE(vs.fLoadComplete);
    }
    static void Tick() {
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        WinUpdateWindow(hwndClient);
    }
    static std::string Shown() {
        CHAR sz[512] = "";
        WinQueryWindowText(hwndStatusLine, sizeof sz, sz);
        return sz;
    }
    static std::string Tail() {
        CHAR sz[160] = "";
        std::snprintf(sz, sizeof sz, "     Code page %03u     Lines", usCodePage);
        return sz;
    }
    std::string m_strPath;
};

// While the file loads the count grows and the line says so; once it is in,
// the count is exact; End follows; the hex view gives the offset and size.
TEST_F(StatusLine, TellsThePlaceAsTheFileLoadsAndIsFollowed) {
    LoadHung();
    Paint();
    const std::string strRead = GroupDigits(vs.ullRows);
    EXPECT_EQ(Shown(), "Line 1 of " + strRead + "     Column 1     0%" + Tail() + "     Reading");
    EXPECT_EQ(GroupDigits(1234567), "1,234,567");  // the tests' C locale

    DosTestReleaseReads();
    for (int i = 0; i < 20000 && !vs.fLoadComplete; ++i) {
        usleep(1000);
        Tick();
    }
    ASSERT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(Shown(), "Line 1 of 1,000,000     Column 1     0%" + Tail());

    Key(VK_END);
    Paint();
    const std::string strTop = GroupDigits(C_LINES - vs.ulVisibleRows + 1);
    EXPECT_EQ(Shown(),
              "Line " + strTop + " of 1,000,000     Column 1     100%" + Tail() + "     Following");
    Key(VK_HOME);
    Command(IDM_VIEW_HEX);
    Paint();
    EXPECT_EQ(Shown(), "Offset 0 of 12,000,000 bytes     Column 1     0%" + Tail());
    VScroll(SB_LINEDOWN);
    EXPECT_EQ(Shown(), "Offset 10 of 12,000,000 bytes     Column 1     0%" + Tail());

    // The column at the left edge, in a file of wide rows.
    Command(IDM_VIEW_TEXT);
    LoadWhole(WriteFile("wide.txt", std::string(300, 'w') + "\n" + std::string(300, 'v')));
    HScroll(SB_PAGERIGHT);
    Paint();
    const std::string strColumn = GroupDigits(vs.ulHorzOffset / vs.cxAveChar + 1);
    ASSERT_NE(strColumn, "1");
    EXPECT_EQ(Shown(), "Line 1 of 2     Column " + strColumn + "     100%" + Tail());
}

// Off: the control is hidden, the client takes its height and the view's
// rows follow; the choice is checked in the menu and stored, and a profile
// with the line on keeps the Settings record as it always was.
TEST_F(StatusLine, TurnedOffGivesItsRoomToTheClient) {
    LoadWhole(m_strPath);
    Paint();
    ASSERT_TRUE(WinIsWindowVisible(hwndStatusLine));
    EXPECT_TRUE(ItemChecked(IDM_STATUSLINE));
    SWP swp{};
    WinQueryWindowPos(hwndStatusLine, &swp);
    ASSERT_GT(swp.cy, 0);
    const SHORT cyBefore = vs.cyClient;
    const ULONG ulRowsBefore = vs.ulVisibleRows;

    Command(IDM_STATUSLINE);
    QCoreApplication::processEvents();
    Paint();
    EXPECT_FALSE(WinIsWindowVisible(hwndStatusLine));
    EXPECT_FALSE(fStatusLine);
    EXPECT_EQ(vs.cyClient, cyBefore + swp.cy);
    EXPECT_EQ(vs.ulVisibleRows, static_cast<ULONG>(vs.cyClient / vs.cyRow));
    EXPECT_GE(vs.ulVisibleRows, ulRowsBefore);
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_OPTIONS), MPFROMHWND(hwndMenu));
    EXPECT_FALSE(ItemChecked(IDM_STATUSLINE));
    // Hidden, it is not kept up to date: nothing is drawn for it.
    const std::string strWhenHidden = Shown();
    Key(VK_END);
    Paint();
    EXPECT_EQ(Shown(), strWhenHidden);

    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    EXPECT_EQ(ReadSettingsFlags() & SETF_NOSTATUSLINE, SETF_NOSTATUSLINE);

    Command(IDM_STATUSLINE);
    QCoreApplication::processEvents();
    Paint();
    EXPECT_TRUE(WinIsWindowVisible(hwndStatusLine));
    EXPECT_EQ(vs.cyClient, cyBefore);
    EXPECT_NE(Shown(), strWhenHidden);  // brought up to date when shown
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    EXPECT_EQ(ReadSettingsFlags(), 0u);
    EXPECT_EQ(ReadSettingsRecFormat(), 0u);
}

// While the file is read the slider's range is the estimated row count of
// the whole file, not the rows read; a drag to the middle waits for the
// middle (with the wait pointer) and shows it.
TEST_F(StatusLine, TheSliderMapsTheWholeFileWhileItIsRead) {
    LoadHung();
    Paint();
    ASSERT_LT(vs.ullRows, C_LINES / 2);
    // Rows of one length: the estimate is the count, to a row or so.
    const ULONGLONG ullAll = vs.ullVertMax + vs.ulVisibleRows;
    EXPECT_GE(ullAll + 2, C_LINES);
    EXPECT_LE(ullAll, C_LINES + 2);
    EXPECT_EQ(EstimatedRows(), ullAll);

    // The reader let go but resting: only the wait hurries it on.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    DosTestReleaseReads();
    const size_t cPointers = TestSeamPointers().size();
    const ULONGLONG ullWant = ScrollPosFromBar(0x8000, vs.ullVertMax);
    EXPECT_GT(ullWant, C_LINES / 2 - 100);
    VScroll(SB_SLIDERTRACK, 0x8000);
    EXPECT_EQ(vs.ullTopRow, ullWant);
    EXPECT_GE(vs.ullRows, vs.ullTopRow + vs.ulVisibleRows);
    const std::vector<LONG>& vPtr = TestSeamPointers();
    EXPECT_NE(std::find(vPtr.begin() + cPointers, vPtr.end(), SPTR_WAIT), vPtr.end());
    // The middle rows on the screen, read back from the document.
    CHAR sz[32] = "";
    ULONG cb = 0;
    ASSERT_EQ(FetchRow(vs.ullTopRow, sz, sizeof sz, &cb), 0);
    char szWant[24];
    std::snprintf(szWant, sizeof szWant, "row %07llu", static_cast<unsigned long long>(ullWant));
    EXPECT_EQ(std::string(sz, cb), szWant);

    // The slider at the bottom is the end of the file, as End is.
    VScroll(SB_SLIDERTRACK, 0xFFFF);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullTopRow, C_LINES - vs.ulVisibleRows);
    EXPECT_EQ(vs.ullVertMax, C_LINES - vs.ulVisibleRows);
}

}  // namespace
