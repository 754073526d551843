// The view through the main window: scroll ranges and steps, keys, view-mode
// switches, opening files, and what a paint draws (read back as pixels).
#include "view_fixture.h"

#include <cstring>
#include <QImage>

#include <algorithm>
#include <string>

#include "appearance/appearance.h"
#include "document/document.h"
#include "platform/doscalls/doscalls.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"
#include "view/view_internal.h"

namespace {

// n lines "line 0000" ... with LF ends.
std::string NumberedLines(int cLines) {
    std::string str;
    char sz[32];
    for (int i = 0; i < cLines; ++i) {
        std::snprintf(sz, sizeof sz, "line %04d\n", i);
        str += sz;
    }
    return str;
}

QRgb Rgb(LONG lColor) {
    return GpiInternalColor(lColor).rgb() & 0xFFFFFF;
}

BOOL BarEnabled(HWND hwndBar) {
    return WinIsWindowEnabled(hwndBar);
}

USHORT BarLimit(HWND hwndBar) {
    return SHORT2FROMMR(WinSendMsg(hwndBar, SBM_QUERYRANGE, MPVOID, MPVOID));
}

}  // namespace

// ------------------------------------------------------------ scroll bars

struct ScrollBarCase {
    ULONG ulTotal, ulUnit, ulVisible, ulPos;
    ULONG ulLimit, ulPosAfter;
    USHORT usBarLimit, usBarPos;  // what the bar itself was given
};

class SetScrollBarTable : public ViewWindow, public ::testing::WithParamInterface<ScrollBarCase> {};

TEST_P(SetScrollBarTable, LimitPositionAndEnabling) {
    const ScrollBarCase& c = GetParam();
    ULONGLONG ullLimit = 1234;
    ULONGLONG ullPos = c.ulPos;
    SetScrollBar(hwndHScroll, c.ulTotal, c.ulUnit, c.ulVisible, &ullPos, &ullLimit);
    EXPECT_EQ(ullLimit, c.ulLimit);
    EXPECT_EQ(ullPos, c.ulPosAfter);
    EXPECT_EQ(BarLimit(hwndHScroll), c.usBarLimit);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndHScroll, SBM_QUERYPOS, MPVOID, MPVOID)), c.usBarPos);
    EXPECT_EQ(BarEnabled(hwndHScroll), c.ulLimit != 0);
}

INSTANTIATE_TEST_SUITE_P(
    View, SetScrollBarTable,
    ::testing::Values(
        // 100 rows, 25 visible.
        ScrollBarCase{100, 1, 25, 90, 75, 75, 75, 75},
        // 10 rows in a window of 25: nothing to scroll.
        ScrollBarCase{10, 1, 25, 3, 0, 0, 0, 0},
        // Widest row 200 characters of 8 pels in 640 pels.
        ScrollBarCase{200, 8, 80, 100, 960, 100, 960, 100},
        // The whole unsigned 16-bit range, no sign trouble past 32767.
        ScrollBarCase{65535, 1, 10, 65535, 65525, 65525, 65525, 65525},
        ScrollBarCase{40000, 1, 25, 39000, 39975, 39000, 39975, 39000},
        // Wider than 65535 pels: the bar takes the range scaled.
        ScrollBarCase{2048, 40, 16, 65535, 81280, 65535, 65535, 52840},
        // 50 million rows: the ends of the bar are the ends of the document.
        ScrollBarCase{50000000, 1, 25, 60000000, 49999975, 49999975, 65535, 65535},
        ScrollBarCase{50000000, 1, 25, 25000000, 49999975, 25000000, 65535, 32767},
        ScrollBarCase{0, 0, 0, 5, 0, 0, 0, 0}));

// Every bar position maps to a view position that maps back to it, and the
// two ends map to the ends.
TEST(ScrollMapping, BarPositionsRoundTrip) {
    // Up to 64-bit limits: the hex rows of a 100 GB file, and beyond.
    for (ULONGLONG ullLimit :
         {ULONGLONG(0), ULONGLONG(1), ULONGLONG(75), ULONGLONG(65535), ULONGLONG(65536),
          ULONGLONG(70000), ULONGLONG(49999975), ULONGLONG(0xFFFFFFFF), ULONGLONG(0x100000000),
          ULONGLONG(6710886400), ULONGLONG(1) << 60, ~ULONGLONG(0) - 1, ~ULONGLONG(0)}) {
        SCOPED_TRACE(ullLimit);
        const ULONGLONG ullBarMax = std::min<ULONGLONG>(ullLimit, 65535);
        EXPECT_EQ(ScrollPosFromBar(0, ullLimit), 0u);
        EXPECT_EQ(ScrollPosFromBar(static_cast<USHORT>(ullBarMax), ullLimit), ullLimit);
        EXPECT_EQ(ScrollBarPos(ullLimit, ullLimit), ullBarMax);
        EXPECT_EQ(ScrollBarPos(ullLimit - (ullLimit > 0), ullLimit),
                  ullLimit > 65535 ? 65534u : ullBarMax - (ullLimit > 0));
        for (ULONGLONG ullBar = 0; ullBar <= ullBarMax; ullBar += 1 + ullBarMax / 4000) {
            const ULONGLONG ullPos = ScrollPosFromBar(static_cast<USHORT>(ullBar), ullLimit);
            ASSERT_LE(ullPos, ullLimit);
            ASSERT_EQ(ScrollBarPos(ullPos, ullLimit), ullBar);
        }
    }
}

// ------------------------------------------------------- vertical scrolling

class VerticalScroll : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        LoadWhole(WriteFile("rows.txt", NumberedLines(100)));
        Paint();
        SizeClient(640, 25 * vs.cyRow);
        ASSERT_EQ(vs.ulVisibleRows, 25);
        ASSERT_EQ(vs.ullVertMax, 75);
    }
};

struct VScrollCase {
    USHORT usFrom;
    USHORT usCmd;
    USHORT usSlider;
    USHORT usTo;
};

class VerticalScrollTable : public VerticalScroll,
                            public ::testing::WithParamInterface<VScrollCase> {};

TEST_P(VerticalScrollTable, StepsAreClampedToTheRange) {
    const VScrollCase& c = GetParam();
    VScroll(SB_SLIDERTRACK, c.usFrom);
    ASSERT_EQ(vs.ullTopRow, c.usFrom);
    VScroll(c.usCmd, c.usSlider);
    EXPECT_EQ(vs.ullTopRow, c.usTo);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndVScroll, SBM_QUERYPOS, MPVOID, MPVOID)), c.usTo);
}

INSTANTIATE_TEST_SUITE_P(
    View, VerticalScrollTable,
    ::testing::Values(VScrollCase{70, SB_PAGEDOWN, 0, 75},  // a page, cut at the end
                      VScrollCase{75, SB_LINEDOWN, 0, 75},  // at the end: nothing
                      VScrollCase{30, SB_PAGEDOWN, 0, 55},  // exactly the whole rows
                      VScrollCase{30, SB_PAGEUP, 0, 5}, VScrollCase{10, SB_PAGEUP, 0, 0},
                      VScrollCase{0, SB_LINEUP, 0, 0}, VScrollCase{30, SB_LINEDOWN, 0, 31},
                      VScrollCase{30, SB_SLIDERTRACK, 90, 75},  // the slider cannot pass the end
                      VScrollCase{30, SB_SLIDERPOSITION, 60, 30},
                      VScrollCase{30, SB_ENDSCROLL, 0, 30}));

TEST_F(VerticalScroll, KeysReachTheViewThroughTheScrollBar) {
    Key(VK_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, 25);
    Key(VK_DOWN);
    EXPECT_EQ(vs.ullTopRow, 26);
    Key(VK_UP);
    Key(VK_PAGEUP);
    EXPECT_EQ(vs.ullTopRow, 0);
}

TEST_F(VerticalScroll, ScrolledRowsShowTheirText) {
    // The strip uncovered by a one-line scroll is painted before the handler
    // returns, and what scrolled keeps its place: the picture after Line Down
    // equals a fresh paint at that row.
    VScroll(SB_SLIDERTRACK, 40);
    QImage imgFresh = Grab();
    VScroll(SB_SLIDERTRACK, 39);
    Paint();
    VScroll(SB_LINEDOWN);
    EXPECT_EQ(vs.ullTopRow, 40);
    EXPECT_TRUE(Grab() == imgFresh);
}

TEST_F(ViewWindow, ShortDocumentDisablesTheBarAndEndStaysAtTheTop) {
    LoadWhole(WriteFile("short.txt", NumberedLines(10)));
    Paint();
    SizeClient(640, 25 * vs.cyRow);
    EXPECT_EQ(vs.ullVertMax, 0);
    EXPECT_FALSE(BarEnabled(hwndVScroll));
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, 0);
    VScroll(SB_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, 0);
}

TEST_F(ViewWindow, DocumentOfMoreThan65535RowsScrollsToItsEnd) {
    // 70000 lines: more rows than the bar has positions. The bar maps onto
    // them; its end is the last page, and the keys and Page Down reach it.
    std::string str;
    char sz[16];
    for (int i = 0; i < 70000; ++i) {
        std::snprintf(sz, sizeof sz, "%05d\n", i);
        str += sz;
    }
    LoadWhole(WriteFile("many.txt", str));
    Paint();
    ASSERT_EQ(vs.ullRows, 70000u);
    const ULONG ulEnd = 70000 - vs.ulVisibleRows;
    EXPECT_EQ(vs.ullVertMax, ulEnd);
    EXPECT_EQ(BarLimit(hwndVScroll), 65535);

    VScroll(SB_SLIDERTRACK, 40000);
    EXPECT_EQ(vs.ullTopRow, ScrollPosFromBar(40000, ulEnd));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndVScroll, SBM_QUERYPOS, MPVOID, MPVOID)), 40000);
    const ULONG ulAt = vs.ullTopRow;
    VScroll(SB_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, ulAt + vs.ulVisibleRows);
    VScroll(SB_SLIDERTRACK, 65535);
    EXPECT_EQ(vs.ullTopRow, ulEnd);
    VScroll(SB_LINEDOWN);
    VScroll(SB_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, ulEnd);
    VScroll(SB_PAGEUP);
    EXPECT_EQ(vs.ullTopRow, ulEnd - vs.ulVisibleRows);
    VScroll(SB_LINEDOWN);
    EXPECT_EQ(vs.ullTopRow, ulEnd - vs.ulVisibleRows + 1);
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, ulEnd);

    // The last whole row of the window is drawn.
    QImage img = Grab();
    int yLast = (vs.ulVisibleRows - 1) * vs.cyRow;
    EXPECT_GT(FindInk(img, yLast, yLast + vs.cyRow, Rgb(lBackColor)).cPixels, 0);
}

// ------------------------------------------------------ horizontal scrolling

TEST_F(ViewWindow, HorizontalRangeAndSteps) {
    LoadWhole(WriteFile("wide.txt", std::string(200, 'w') + "\nshort\n"));
    Paint();
    ASSERT_GT(vs.cxMaxChar, 0);
    ASSERT_EQ(vs.ulWidth, 200);
    LONG cVisible = vs.cxClient / vs.cxMaxChar;
    ASSERT_EQ(vs.ulHorzMax, (200 - cVisible) * vs.cxMaxChar);
    EXPECT_TRUE(BarEnabled(hwndHScroll));

    HScroll(SB_LINERIGHT);
    EXPECT_EQ(vs.ulHorzOffset, vs.cxEmInc);
    HScroll(SB_PAGERIGHT);
    EXPECT_EQ(vs.ulHorzOffset, vs.cxEmInc + 8 * vs.cxMaxChar);
    HScroll(SB_PAGELEFT);
    HScroll(SB_PAGELEFT);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    // The arrow keys go through the horizontal bar.
    Key(VK_RIGHT);
    EXPECT_EQ(vs.ulHorzOffset, vs.cxEmInc);
    Key(VK_LEFT);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    HScroll(SB_SLIDERTRACK, 65000);
    EXPECT_EQ(vs.ulHorzOffset, vs.ulHorzMax);
    HScroll(SB_LINERIGHT);
    EXPECT_EQ(vs.ulHorzOffset, vs.ulHorzMax);
}

// Each horizontal step from a place away from both ends, in character
// cells (cxMaxChar) and line steps (cxEmInc); kEnd stands for the bar's
// limit.
constexpr int kEnd = -1;

struct HScrollCase {
    int iFromCells;  // kEnd: start at the limit
    USHORT usCmd;
    USHORT usSlider;  // for SB_SLIDERTRACK and SB_SLIDERPOSITION, in cells
    int iToCells;     // kEnd: the limit
    int iToEms;       // line steps added to iToCells
};

class HorizontalScrollTable : public ViewWindow, public ::testing::WithParamInterface<HScrollCase> {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        LoadWhole(WriteFile("wide.txt", std::string(200, 'w') + "\nshort\n"));
        Paint();
        ASSERT_GT(vs.cxMaxChar, 0);
        ASSERT_GT(vs.cxEmInc, 0);
        // Far enough from both ends for a page each way.
        ASSERT_GE(vs.ulHorzMax, 60 * vs.cxMaxChar);
    }
    LONG Offset(int iCells, int iEms = 0) const {
        return iCells == kEnd ? static_cast<LONG>(vs.ulHorzMax) - iEms * vs.cxEmInc
                              : LONG{iCells} * vs.cxMaxChar + LONG{iEms} * vs.cxEmInc;
    }
};

TEST_P(HorizontalScrollTable, EachStepMovesByItsOwnAmount) {
    const HScrollCase& c = GetParam();
    HScroll(SB_SLIDERTRACK, static_cast<USHORT>(Offset(c.iFromCells)));
    ASSERT_EQ(vs.ulHorzOffset, Offset(c.iFromCells));
    USHORT usSlider =
        static_cast<USHORT>(c.usSlider == 0xFFFF ? 0xFFFF : c.usSlider * vs.cxMaxChar);
    HScroll(c.usCmd, usSlider);
    LONG lTo = c.iToCells == kEnd ? static_cast<LONG>(vs.ulHorzMax) : Offset(c.iToCells, c.iToEms);
    EXPECT_EQ(vs.ulHorzOffset, lTo);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndHScroll, SBM_QUERYPOS, MPVOID, MPVOID)), lTo);
}

INSTANTIATE_TEST_SUITE_P(
    View, HorizontalScrollTable,
    ::testing::Values(HScrollCase{20, SB_LINERIGHT, 0, 20, 1},  // one line step
                      HScrollCase{20, SB_LINELEFT, 0, 20, -1},
                      HScrollCase{20, SB_PAGERIGHT, 0, 28, 0},  // a page is 8 cells
                      HScrollCase{20, SB_PAGELEFT, 0, 12, 0},
                      HScrollCase{5, SB_PAGELEFT, 0, 0, 0},  // cut at the start
                      HScrollCase{0, SB_LINELEFT, 0, 0, 0},
                      HScrollCase{kEnd, SB_LINERIGHT, 0, kEnd, 0},  // at the end: nothing
                      HScrollCase{kEnd, SB_PAGERIGHT, 0, kEnd, 0},
                      HScrollCase{20, SB_SLIDERTRACK, 3, 3, 0},
                      HScrollCase{20, SB_SLIDERTRACK, 0xFFFF, kEnd, 0},  // cannot pass the end
                      HScrollCase{20, SB_SLIDERPOSITION, 3, 20, 0},      // only tracking moves
                      HScrollCase{20, SB_ENDSCROLL, 0, 20, 0}));

// --------------------------------------------------------------- view modes

class ViewModes : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        // 200 lines of 100 bytes: line k starts at offset 100 k; then one
        // line of 1000 bytes from offset 20000.
        std::string str;
        for (int i = 0; i < 200; ++i)
            str += std::string(98, 'a' + i % 26) + "\r\n";
        str += std::string(1000, 'z');
        LoadWhole(WriteFile("lines.txt", str));
        Paint();
    }
};

TEST_F(ViewModes, TextToHexAndBackKeepsTheBytesAtTheTop) {
    VScroll(SB_SLIDERTRACK, 50);  // line 50 starts at 5000
    HScroll(SB_LINERIGHT);
    fHitMarked = TRUE;
    Command(IDM_VIEW_HEX);
    EXPECT_EQ(QueryViewMode(), VIEW_HEX);
    EXPECT_EQ(vs.ullTopRow, 312);  // 5000 / 16
    EXPECT_EQ(vs.ullRows, 1313);   // the extent is the hex view's now
    EXPECT_EQ(vs.ulHorzOffset, 0);
    EXPECT_FALSE(fHitMarked);

    Command(IDM_VIEW_TEXT);  // row 312 is offset 4992
    EXPECT_EQ(vs.ullTopRow, 50);
    EXPECT_EQ(vs.ullRows, 201);
}

struct HexBackCase {
    USHORT usHexRow;
    USHORT usLine;
};

class HexBackTable : public ViewModes, public ::testing::WithParamInterface<HexBackCase> {};

TEST_P(HexBackTable, FirstLineStartingAtOrAfterTheHexRow) {
    Command(IDM_VIEW_HEX);
    Paint();
    VScroll(SB_SLIDERTRACK, GetParam().usHexRow);
    ASSERT_EQ(vs.ullTopRow, GetParam().usHexRow);
    Command(IDM_VIEW_LINENUM);
    EXPECT_EQ(vs.ullTopRow, GetParam().usLine);
}

INSTANTIATE_TEST_SUITE_P(View, HexBackTable,
                         ::testing::Values(HexBackCase{0, 0}, HexBackCase{312, 50},
                                           HexBackCase{313, 51}, HexBackCase{625, 100},
                                           HexBackCase{1250, 200},
                                           // inside the last line: no line starts after it
                                           HexBackCase{1251, 0}, HexBackCase{1280, 0}));

TEST_F(ViewModes, TextToNumberedTextKeepsPlaceAndHit) {
    VScroll(SB_SLIDERTRACK, 50);
    HScroll(SB_LINERIGHT);
    ULONG ulOffset = vs.ulHorzOffset;
    fHitMarked = TRUE;
    ullHitRow = 52;
    Command(IDM_VIEW_LINENUM);
    EXPECT_EQ(QueryViewMode(), VIEW_LINENUM);
    EXPECT_EQ(vs.ullTopRow, 50);
    EXPECT_EQ(vs.ulHorzOffset, ulOffset);
    EXPECT_TRUE(fHitMarked);
    // The same mode again changes nothing.
    Command(IDM_VIEW_LINENUM);
    EXPECT_EQ(vs.ullTopRow, 50);
    EXPECT_TRUE(fHitMarked);
}

// --------------------------------------------------------------------- keys

class Keys : public VerticalScroll {
protected:
    void SetUp() override {
        VerticalScroll::SetUp();
        LoadWhole(WriteFile("wide.txt",
                            NumberedLines(60) + std::string(300, 'w') + "\n" + NumberedLines(40)));
        Paint();
        VScroll(SB_SLIDERTRACK, 30);
        HScroll(SB_SLIDERTRACK, 100);
        ASSERT_EQ(vs.ullTopRow, 30);
        ASSERT_EQ(vs.ulHorzOffset, 100);
        TestSeamResetMenus();
    }
};

TEST_F(Keys, HomeGoesToTheStartWithOrWithoutCtrl) {
    for (USHORT fs : {USHORT{0}, USHORT{KC_CTRL}}) {
        VScroll(SB_SLIDERTRACK, 30);
        HScroll(SB_SLIDERTRACK, 100);
        Key(VK_HOME, fs);
        EXPECT_EQ(vs.ullTopRow, 0);
        EXPECT_EQ(vs.ulHorzOffset, 0);
    }
}

TEST_F(Keys, EndShowsTheLastPageFromTheLeft) {
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, 101 - 25);
    EXPECT_EQ(vs.ulHorzOffset, 0);
}

TEST_F(Keys, CtrlLeftGoesToTheLeftEdgeThenSoundsTheNote) {
    Key(VK_LEFT, KC_CTRL);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    EXPECT_EQ(vs.ullTopRow, 30);
    EXPECT_TRUE(TestSeamAlarms().empty());
    Key(VK_LEFT, KC_CTRL);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    ASSERT_EQ(TestSeamAlarms().size(), 1u);
    EXPECT_EQ(TestSeamAlarms()[0], ULONG{WA_NOTE});
}

class KeyUpTable : public Keys, public ::testing::WithParamInterface<std::pair<USHORT, USHORT>> {};

TEST_P(KeyUpTable, ReleasesChangeNothing) {
    Key(GetParam().first, GetParam().second | KC_KEYUP);
    EXPECT_EQ(vs.ullTopRow, 30);
    EXPECT_EQ(vs.ulHorzOffset, 100);
    EXPECT_TRUE(TestSeamAlarms().empty());
}

INSTANTIATE_TEST_SUITE_P(
    View, KeyUpTable,
    ::testing::Values(std::pair<USHORT, USHORT>{VK_UP, 0}, std::pair<USHORT, USHORT>{VK_DOWN, 0},
                      std::pair<USHORT, USHORT>{VK_PAGEUP, 0},
                      std::pair<USHORT, USHORT>{VK_PAGEDOWN, 0},
                      std::pair<USHORT, USHORT>{VK_LEFT, 0}, std::pair<USHORT, USHORT>{VK_RIGHT, 0},
                      std::pair<USHORT, USHORT>{VK_HOME, 0}, std::pair<USHORT, USHORT>{VK_END, 0},
                      std::pair<USHORT, USHORT>{VK_END, KC_CTRL},
                      std::pair<USHORT, USHORT>{VK_LEFT, KC_CTRL}));

TEST_F(ViewWindow, WithoutAFileTheKeysDoNothing) {
    for (USHORT usVk : {VK_UP, VK_DOWN, VK_PAGEUP, VK_PAGEDOWN, VK_LEFT, VK_HOME, VK_END})
        EXPECT_EQ(WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                             MPFROM2SHORT(0, usVk)),
                  MRESULT{0});
    Key(VK_LEFT, KC_CTRL);
    // Right still goes to the horizontal bar, which has nowhere to go.
    Key(VK_RIGHT);
    EXPECT_TRUE(TestSeamAlarms().empty());
    EXPECT_EQ(vs.ullTopRow, 0);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    EXPECT_FALSE(BarEnabled(hwndVScroll));
    EXPECT_FALSE(BarEnabled(hwndHScroll));
}

// ------------------------------------------------------------------ loading

TEST_F(ViewWindow, EndWaitsForTheWholeFile) {
    // A line far from the start is the widest: both bars take in the whole
    // file.
    // The reader is held, so that nothing but End reads past the first page.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(LoadFile(WriteFile("long.txt", NumberedLines(2000) + std::string(1500, 'w') +
                                                   "\r\n" + NumberedLines(999))
                             .c_str(),
                         NO_ROW));
    Paint();
    Key(VK_END);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullRows, 3000);
    EXPECT_EQ(vs.ullTopRow, 3000 - vs.cyClient / vs.cyRow);
    EXPECT_EQ(vs.ullVertMax, vs.ullTopRow);
    EXPECT_EQ(BarLimit(hwndVScroll), vs.ullVertMax);
    EXPECT_EQ(vs.ulWidth, 1500);
    EXPECT_EQ(vs.ulHorzMax, (1500 - vs.cxClient / vs.cxMaxChar) * vs.cxMaxChar);
    EXPECT_EQ(BarLimit(hwndHScroll), vs.ulHorzMax);
}

TEST_F(ViewWindow, EndWhileLoadingDoesNotWaitForTheReadersRests) {
    // A reader that rests without end between pages: End still gets the
    // whole file, because the reader does not rest while End waits. A paint
    // that needs unread rows gets them the same way.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(LoadFile(WriteFile("slow.txt", NumberedLines(3000)).c_str(), NO_ROW));
    ASSERT_LT(vs.ullRows, 3000);
    Paint();
    TestSeamResetMenus();
    Key(VK_END);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullRows, 3000);
    EXPECT_EQ(vs.ullTopRow, 3000 - vs.cyClient / vs.cyRow);
    // The wait pointer while End waits, the arrow once the file is in.
    EXPECT_EQ(TestSeamPointers(), (std::vector<LONG>{SPTR_WAIT, SPTR_ARROW}));

    // Afterwards the reader keeps its pace again.
    ASSERT_TRUE(LoadFile(WriteFile("slow2.txt", NumberedLines(3000)).c_str(), NO_ROW));
    DosSleep(100);
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = TRUE;
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_FALSE(fComplete);
    EXPECT_LT(ullRows, 3000);
}

TEST_F(ViewWindow, ScrollingWhileLoadingTakesInTheRowsReadSoFarAndWaitsForMore) {
    // The reader rests between pages for longer than the test runs; the
    // test hands it pages itself.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(LoadFile(WriteFile("slow.txt", NumberedLines(3000)).c_str(), NO_ROW));
    ULONG ulFirst = vs.ullRows;
    ASSERT_GE(ulFirst, LINE_BUDGET);
    ASSERT_LT(ulFirst, 3000);
    Paint();

    ASSERT_TRUE(ReadNextPage());

    Key(VK_PAGEDOWN);
    EXPECT_GT(vs.ullRows, ulFirst);
    const ULONG ulLast = static_cast<ULONG>(vs.ullRows - vs.ulVisibleRows);
    ASSERT_TRUE(ShowPlace(ulLast, 0));
    // A page past the rows read waits for them instead of stopping.
    VScroll(SB_PAGEDOWN);
    EXPECT_EQ(vs.ullTopRow, ulLast + vs.ulVisibleRows);
}

// About 3 MB of log lines, numbered from 0.
std::string LogLines(int cLines) {
    std::string str;
    char sz[128];
    for (int i = 0; i < cLines; ++i) {
        std::snprintf(sz, sizeof sz,
                      "2026-12-25 19:45:%02d.%03d INFO worker-%02d request %08d served in %4d ms\n",
                      i % 60, i % 1000, i % 16, i, i % 9999);
        str += sz;
    }
    return str;
}

TEST_F(ViewWindow, MovesIntoRowsNotReadYetWaitForThem) {
    // The reader reads only when someone waits for it: every row past the
    // first screen comes from a wait of the move itself.
    const std::string strPath = WriteFile("big.log", LogLines(32700));
    struct Case {
        const char* pszMove;
        ULONGLONG ullTop;  // the place to restore (0: from the top)
        int cPageDowns;
        int cLineDowns;
    };
    const Case kCases[] = {
        {"100 PgDn", 0, 100, 0},
        {"Down past the rows read", 0, 0, 200},
        {"a stored place", 20000, 0, 0},
        {"PgDn from a stored place", 30000, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszMove);
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ASSERT_TRUE(
            LoadFile(hwndClient, strPath.c_str(), c.ullTop == 0 ? NO_ROW : c.ullTop, 0, VIEW_TEXT));
        Paint();
        const ULONGLONG ullPage = vs.ulVisibleRows;
        ASSERT_GT(ullPage, 2u);
        for (int i = 0; i < c.cPageDowns; ++i)
            Key(VK_PAGEDOWN);
        for (int i = 0; i < c.cLineDowns; ++i)
            Key(VK_DOWN);
        const ULONGLONG ullWant =
            std::min<ULONGLONG>(c.ullTop + ullPage * c.cPageDowns + c.cLineDowns, 32700 - ullPage);
        EXPECT_EQ(vs.ullTopRow, ullWant);
        Paint();
        EXPECT_EQ(vs.ullTopRow, ullWant) << "the paint kept the place";
    }
    // Ctrl+End on the held reader reaches the last line too.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), NO_ROW, 0, VIEW_TEXT));
    Paint();
    Key(VK_END, KC_CTRL);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullTopRow, 32700 - vs.ulVisibleRows);
}

TEST_F(ViewWindow, HorizontalScrollWhileLoadingTakesInTheWidestRowReadSoFar) {
    // The first page holds short lines only; the next one a long line.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    std::string str = NumberedLines(60);
    str.resize(READ_PAGE, '\n');
    str += std::string(3000, 'w') + "\n" + NumberedLines(2000);
    ASSERT_TRUE(LoadFile(WriteFile("widening.txt", str).c_str(), NO_ROW));
    Paint();
    const USHORT usMaxBefore = vs.ulHorzMax;

    ASSERT_TRUE(ReadNextPage());

    HScroll(SB_SLIDERTRACK, 65535);
    EXPECT_GT(vs.ulHorzMax, usMaxBefore);
    EXPECT_EQ(vs.ulHorzOffset, vs.ulHorzMax);
    EXPECT_FALSE(vs.fLoadComplete);
}

TEST_F(ViewWindow, TimerRangesTheBarsUntilLoadedThenStops) {
    // 3000 short lines, one far from the start 1500 characters wide.
    ASSERT_TRUE(LoadFile(WriteFile("long.txt", NumberedLines(2000) + std::string(1500, 'w') +
                                                   "\r\n" + NumberedLines(999))
                             .c_str(),
                         NO_ROW));
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    while (!fComplete) {
        QueryDocExtent(&ullRows, &ulWidth, &fComplete);
        DosSleep(1);
    }
    EXPECT_LT(vs.ullRows, 3000);
    // The widest row is only read after the open: both bars learn of it
    // from the tick.
    const ULONG ulHorzMaxBefore = vs.ulHorzMax;
    WinStartTimer(hab, hwndClient, TID_LOADING, 1000);
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullRows, 3000);
    EXPECT_EQ(vs.ullVertMax, 3000 - vs.cyClient / vs.cyRow);
    EXPECT_EQ(BarLimit(hwndVScroll), vs.ullVertMax);
    EXPECT_EQ(vs.ulWidth, 1500);
    EXPECT_GT(vs.ulHorzMax, ulHorzMaxBefore);
    EXPECT_EQ(vs.ulHorzMax, (1500 - vs.cxClient / vs.cxMaxChar) * vs.cxMaxChar);
    EXPECT_EQ(BarLimit(hwndHScroll), vs.ulHorzMax);
    // The next tick stops the timer.
    EXPECT_TRUE(WinStopTimer(hab, hwndClient, TID_LOADING));
    WinStartTimer(hab, hwndClient, TID_LOADING, 1000);
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    EXPECT_FALSE(WinStopTimer(hab, hwndClient, TID_LOADING));
}

TEST_F(ViewWindow, PaintWhileLoadingWaitsForTheRowsOfTheWindow) {
    // A tiny font shows more rows than the open reads (50 lines of 1000
    // bytes, 13 pages): the paint holds until the rest of the window's rows
    // exist, and the last of them is drawn.
    fatChosen = FATTRS{};
    fatChosen.usRecordLength = sizeof(FATTRS);
    fatChosen.lMaxBaselineExt = 5;
    fatChosen.usCodePage = usCodePage;
    usFontSize = 0;
    pfatActive = &fatChosen;
    MeasureCell(hwndClient);

    // The reader is held between pages: the paint's wait has it read on.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    std::string str;
    for (int i = 0; i < 300; ++i)
        str += std::string(998, 'M') + "\r\n";
    ASSERT_TRUE(LoadFile(WriteFile("tall.txt", str).c_str(), NO_ROW));
    ULONG ulOpened = vs.ullRows;
    TestSeamResetMenus();
    QImage img = Grab();
    // The wait pointer while the paint waits, the arrow when it is done.
    EXPECT_EQ(TestSeamPointers(), (std::vector<LONG>{SPTR_WAIT, SPTR_ARROW}));
    ASSERT_GT(vs.cyRow, 0);
    int cRows = vs.cyClient / vs.cyRow;
    ASSERT_GT(cRows, ulOpened);
    EXPECT_GE(vs.ullRows, cRows);
    int yLast = (cRows - 1) * vs.cyRow;
    EXPECT_GT(FindInk(img, yLast, yLast + vs.cyRow, Rgb(lBackColor)).cPixels, 0);
}

struct BudgetCase {
    ULONG ullTopRow;
    int cLinesAtLeast;
};

class LoadBudgetTable : public ViewWindow, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(LoadBudgetTable, OpenReadsTheLinesUpToTheTopRowAndFiftyMore) {
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(
        LoadFile(WriteFile("budget.txt", NumberedLines(2000)).c_str(), GetParam().ullTopRow));
    EXPECT_GE(vs.ullRows, GetParam().cLinesAtLeast);
    EXPECT_EQ(vs.ullTopRow, 0);
    EXPECT_EQ(vs.ulHorzOffset, 0);
}

INSTANTIATE_TEST_SUITE_P(View, LoadBudgetTable,
                         ::testing::Values(BudgetCase{0xFFFF, 50}, BudgetCase{200, 250},
                                           BudgetCase{1000, 1050},
                                           // near the top of the range the budget must not
                                           // wrap round to a handful of lines
                                           BudgetCase{65500, 2000}));

TEST_F(ViewWindow, LoadFileClearsTheHitAndAFailedOpenKeepsThePlace) {
    LoadWhole(WriteFile("rows.txt", NumberedLines(100)));
    Paint();
    VScroll(SB_SLIDERTRACK, 20);
    fHitMarked = TRUE;
    ullHitRow = 22;
    ullHitColumn = 3;
    ASSERT_TRUE(LoadFile(WriteFile("other.txt", NumberedLines(80)).c_str(), NO_ROW));
    EXPECT_TRUE(fFileLoaded);
    EXPECT_FALSE(fHitMarked);
    EXPECT_EQ(ullHitRow, 0);
    EXPECT_EQ(ullHitColumn, 0);
    EXPECT_EQ(vs.ullTopRow, 0);
    EXPECT_FALSE(vs.fLoadComplete);

    LoadWhole(WriteFile("rows.txt", NumberedLines(100)));
    Paint();
    VScroll(SB_SLIDERTRACK, 20);
    HScroll(SB_LINERIGHT);
    USHORT usOffset = vs.ulHorzOffset;
    EXPECT_FALSE(LoadFile((m_strDir + "/missing.txt").c_str(), NO_ROW));
    EXPECT_FALSE(LoadFile(m_strDir.c_str(), NO_ROW));
    EXPECT_EQ(vs.ullRows, 100);
    EXPECT_EQ(vs.ullTopRow, 20);
    EXPECT_EQ(vs.ulHorzOffset, usOffset);
    EXPECT_FALSE(fFileLoaded);
    // Nothing is drawn without a document.
    QImage img = Grab();
    EXPECT_EQ(FindInk(img, 0, img.height(), Rgb(lBackColor)).cPixels, 0);
}

TEST_F(ViewWindow, LoadFileRestoresARememberedPlaceAndMode) {
    std::string strPath = WriteFile("rows.txt", NumberedLines(400));
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), 200, 16, VIEW_LINENUM));
    EXPECT_EQ(vs.ullTopRow, 200);
    EXPECT_EQ(vs.ulHorzOffset, 16);
    EXPECT_EQ(QueryViewMode(), VIEW_LINENUM);
    EXPECT_GE(vs.ullRows, 250);
}

// ----------------------------------------------------------------- painting

struct PaintRangeCase {
    int iRowFromTop;  // the row with the tabs, relative to the top row 10
    BOOL fDrawn;
};

class PaintRangeTable : public ViewWindow, public ::testing::WithParamInterface<PaintRangeCase> {};

TEST_P(PaintRangeTable, RowsTheUpdateTouchesPlusOneAbove) {
    // A 16-pel font in a client 400 pels high with top row 10: rows 9 to 35
    // are drawn. A row of 40 tabs shows whether it was drawn: painting it
    // raises the widest row to 320 characters.
    fatChosen = FATTRS{};
    fatChosen.usRecordLength = sizeof(FATTRS);
    // Named, so that the cell is 16 pels whatever the desktop's fixed font.
    std::strcpy(fatChosen.szFacename, "DejaVu Sans Mono");
    fatChosen.lMaxBaselineExt = 16;
    fatChosen.usCodePage = usCodePage;
    usFontSize = 0;
    pfatActive = &fatChosen;
    MeasureCell(hwndClient);

    const int iRow = 10 + GetParam().iRowFromTop;
    std::string str;
    for (int i = 0; i < 60; ++i)
        str += (i == iRow ? std::string(40, '\t') : std::string("x")) + "\n";
    std::string strPath = WriteFile("tabs.txt", str);
    // Opened at row 10 as a remembered place: nothing is painted before the
    // one paint looked at.
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), 10, 0, VIEW_TEXT));
    ULONG ulEstimate = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    while (!fComplete)
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulEstimate, &fComplete), 0);
    ASSERT_LT(ulEstimate, 320);
    Paint();
    ASSERT_EQ(vs.cyRow, 16);
    ASSERT_EQ(vs.ullTopRow, 10);
    EXPECT_EQ(vs.ulWidth, GetParam().fDrawn ? 320 : ulEstimate) << "row " << iRow;
}

INSTANTIATE_TEST_SUITE_P(View, PaintRangeTable,
                         ::testing::Values(PaintRangeCase{-2, FALSE},    // row 8
                                           PaintRangeCase{-1, TRUE},     // row 9, the one above
                                           PaintRangeCase{0, TRUE},      // the top row
                                           PaintRangeCase{25, TRUE},     // row 35
                                           PaintRangeCase{26, FALSE}));  // row 36

TEST_F(ViewWindow, LongRowIsDrawnWhole) {
    // A row of 3000 characters scrolled so that its 2048th character is in
    // the middle of the window: the row goes on to the window's right edge,
    // and what is drawn looks exactly like those characters drawn as a row
    // of their own from the left edge.
    auto Pattern = [](int iFrom, int iTo) {
        std::string str;
        for (int i = iFrom; i < iTo; ++i)
            str += static_cast<char>('A' + i % 26);
        return str + "\nx\n";
    };
    SizeClient(320, 200);
    LoadWhole(WriteFile("long.txt", Pattern(0, 3000)));
    Paint();
    LONG cVisible = vs.cxClient / vs.cxMaxChar;
    LONG iFirst = 2048 - cVisible / 2;
    HScroll(SB_SLIDERTRACK, static_cast<USHORT>(iFirst * vs.cxEmInc));
    ASSERT_EQ(vs.ulHorzOffset, ULONG(iFirst * vs.cxEmInc));
    QImage imgLong = Grab().copy(0, 0, vs.cxClient, vs.cyRow);

    LoadWhole(WriteFile("tail.txt", Pattern(iFirst, 3000)));
    QImage imgTail = Grab().copy(0, 0, vs.cxClient, vs.cyRow);

    InkSpan ink = FindInk(imgLong, 0, vs.cyRow, Rgb(lBackColor));
    EXPECT_GT(ink.xLast, vs.cxClient - vs.cxEmInc - 2);
    // The character left of the window may reach into its first column.
    QRect rcCompare(vs.cxEmInc, 0, vs.cxClient - vs.cxEmInc, vs.cyRow);
    EXPECT_TRUE(imgLong.copy(rcCompare) == imgTail.copy(rcCompare));
}

struct HitCase {
    ULONG ullTopRow;
    ULONG ullHitRow;
    BOOL fMarked;
};

class HitRowTable : public ViewWindow, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitRowTable, MarkedInExchangedColoursOnlyWhenWhollyVisible) {
    std::string str;
    for (int i = 0; i < 40; ++i)
        str += "XXXXXXXXXXXXXXXXXXXX\n";
    LoadWhole(WriteFile("hits.txt", str));
    Paint();
    SHORT h = vs.cyRow;
    SizeClient(640, 10 * h + h / 2);  // ten whole rows and half a row
    VScroll(SB_SLIDERTRACK, GetParam().ullTopRow);
    fHitMarked = TRUE;
    ullHitRow = GetParam().ullHitRow;
    QImage img = Grab();
    ASSERT_EQ(vs.ulVisibleRows, 10);

    // A row's baseline is the lower edge of its cell, so the marked cells
    // reach a descender's depth below it: look at the middle of each cell.
    const QRgb rgbBack = Rgb(lBackColor);
    InkSpan span = FindInk(img, 0, h, rgbBack);  // the text's extent in row 0
    ASSERT_GT(span.cPixels, 0);
    auto BackFraction = [&](int iRow, int x0, int x1) {
        int cAll = 0, cBack = 0;
        for (int y = iRow * h + h / 4; y < std::min<int>(iRow * h + 3 * h / 4, img.height()); ++y)
            for (int x = x0; x < x1; ++x, ++cAll)
                cBack += (img.pixel(x, y) & 0xFFFFFF) == rgbBack;
        return cAll ? double(cBack) / cAll : 1.0;
    };
    const int iHit = ullHitRow - vs.ullTopRow;
    for (int r = 0; r <= 10; ++r) {
        if (r == iHit && GetParam().fMarked) {
            // The text in exchanged colours, as far as the text reaches.
            EXPECT_LT(BackFraction(r, span.xFirst, span.xLast), 0.2) << "row " << r;
            EXPECT_EQ(BackFraction(r, span.xLast + 4, img.width()), 1.0) << "row " << r;
        } else {
            EXPECT_GT(BackFraction(r, span.xFirst, span.xLast), 0.3) << "row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(View, HitRowTable,
                         ::testing::Values(HitCase{0, 3, TRUE}, HitCase{0, 9, TRUE},
                                           HitCase{0, 10, FALSE},  // the partly visible row
                                           HitCase{5, 14, TRUE}, HitCase{5, 15, FALSE},
                                           HitCase{5, 2, FALSE}));  // above the top

TEST_F(ViewWindow, TabWidthZeroShowsTheGlyphOfByte9) {
    // Byte 9 under 850 is the PC's white circle, U+25CB: the same picture as
    // that character written in UTF-8 under 1208.
    std::string strTab = WriteFile("tab.txt", "a\tb\n");
    std::string strCircle = WriteFile("circle.txt",
                                      "a\xE2\x97\x8B"
                                      "b\n");

    usTabWidth = 0;
    Command(IDM_CP_850);
    LoadWhole(strTab);
    QImage imgTab = Grab();
    Command(IDM_CP_1208);
    LoadWhole(strCircle);
    QImage imgCircle = Grab();
    EXPECT_TRUE(imgTab == imgCircle);

    usTabWidth = 8;
    Command(IDM_CP_850);
    LoadWhole(strTab);
    EXPECT_FALSE(Grab() == imgTab);
    EXPECT_EQ(vs.ulWidth, 10);
}

TEST_F(ViewWindow, EbcdicFileUnder037LooksLikeItsAsciiTwinUnder850) {
    const std::string strText =
        "Hello, World! 0123456789\r\nThe quick brown fox: jumps over the lazy dog.\r\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\r\n";
    std::string strAscii = WriteFile("ascii.txt", strText);
    std::string strEbcdic = WriteFile("ebcdic.txt", ToEbcdic037(strText));

    Command(IDM_CP_850);
    LoadWhole(strAscii);
    QImage imgAscii = Grab();
    ULONG ulRowsAscii = vs.ullRows;

    LoadWhole(strEbcdic);
    QImage imgEbcdic850 = Grab();
    Command(IDM_CP_037);
    ASSERT_EQ(usCodePage, 37);
    QImage imgEbcdic037 = Grab();

    EXPECT_EQ(vs.ullRows, ulRowsAscii);
    EXPECT_FALSE(imgEbcdic850 == imgAscii);
    EXPECT_TRUE(imgEbcdic037 == imgAscii);
}

// --------------------------------------------------------------- code pages

TEST_F(ViewWindow, CodePageCommandMovesTheCheckAndRefusalsKeepThePage) {
    USHORT usStart = usCodePage;
    ASSERT_TRUE(ItemChecked(usStart));
    fatChosen = FATTRS{};
    fatChosen.usRecordLength = sizeof(FATTRS);
    pfatActive = &fatChosen;

    Command(IDM_CP_037);
    EXPECT_EQ(usCodePage, 37);
    EXPECT_TRUE(ItemChecked(IDM_CP_037));
    EXPECT_FALSE(ItemChecked(usStart));
    EXPECT_EQ(fatChosen.usCodePage, 37);

    // Ids that are no code page the drawing layer has: the submenus' own
    // and an unknown page. The window's own page is taken, with its check.
    HPS hps = WinGetPS(hwndClient);
    const USHORT usOwn = static_cast<USHORT>(GpiQueryCp(hps));
    WinReleasePS(hps);
    for (USHORT usId : {USHORT{IDM_CODEPAGE}, USHORT{IDM_VIEW}, USHORT{1255}}) {
        Command(IDM_CP_037);
        Command(usId);
        EXPECT_EQ(usCodePage, usOwn) << usId;
        EXPECT_TRUE(ItemChecked(usOwn)) << usId;
        EXPECT_FALSE(ItemChecked(IDM_CP_037)) << usId;
        EXPECT_EQ(fatChosen.usCodePage, usOwn) << usId;
    }

    Command(IDM_CP_500);
    EXPECT_EQ(usCodePage, 500);
    EXPECT_TRUE(ItemChecked(IDM_CP_500));
    EXPECT_FALSE(ItemChecked(IDM_CP_037));
    EXPECT_EQ(fatChosen.usCodePage, 500);
}

TEST_F(ViewWindow, CodePageChangeKeepsRowsAndPlace) {
    LoadWhole(WriteFile("rows.txt", NumberedLines(100)));
    Paint();
    VScroll(SB_SLIDERTRACK, 33);
    ULONG ulRows = vs.ullRows, ulMax = vs.ullVertMax;
    Command(IDM_CP_850);
    QImage img850 = Grab();
    Command(IDM_CP_037);
    QImage img037 = Grab();
    EXPECT_EQ(vs.ullTopRow, 33);
    EXPECT_EQ(vs.ullRows, ulRows);
    EXPECT_EQ(vs.ullVertMax, ulMax);
    EXPECT_FALSE(img850 == img037);
}

// ---------------------------------------------------------- character cell

struct CharBoxCase {
    SHORT sSize10;
    LONG lPels;
};

class CharBoxTable : public ViewWindow, public ::testing::WithParamInterface<CharBoxCase> {};

TEST_P(CharBoxTable, TenthsOfAPointToPels) {
    HPS hps = WinGetPS(hwndClient);
    LONG alRes[2] = {};
    ASSERT_TRUE(DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_RESOLUTION, 2, alRes));
    if (alRes[0] != 3780 || alRes[1] != 3780) {
        WinReleasePS(hps);
        GTEST_SKIP() << "screen is not 3780 pels per metre";
    }
    SetCharBox(hps, GetParam().sSize10, GetParam().sSize10);
    SIZEF sizfx{};
    ASSERT_TRUE(GpiQueryCharBox(hps, &sizfx));
    WinReleasePS(hps);
    EXPECT_EQ(sizfx.cx, MAKEFIXED(GetParam().lPels, 0));
    EXPECT_EQ(sizfx.cy, MAKEFIXED(GetParam().lPels, 0));
}

INSTANTIATE_TEST_SUITE_P(View, CharBoxTable,
                         ::testing::Values(CharBoxCase{100, 13},  // 13.3 truncated
                                           CharBoxCase{120, 16}, CharBoxCase{80, 10},
                                           // beyond what 32-bit arithmetic holds
                                           CharBoxCase{32767, 4369}));

TEST_F(ViewWindow, CellFromTheDefaultFontWithLeadingUntilTheFirstPaint) {
    HPS hps = WinGetPS(hwndClient);
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    ULONG ulCp = GpiQueryCp(hps);
    WinReleasePS(hps);
    EXPECT_EQ(usCodePage, ulCp);
    EXPECT_EQ(vs.cyRow, fm.lMaxBaselineExt + fm.lExternalLeading);
    EXPECT_EQ(vs.cxMaxChar, fm.lMaxCharInc);
    EXPECT_EQ(vs.cxEmInc, fm.lEmInc);
    EXPECT_EQ(vs.cxAveChar, fm.lAveCharWidth);

    LoadWhole(WriteFile("rows.txt", NumberedLines(5)));
    Paint();
    EXPECT_EQ(vs.cyRow, fm.lMaxBaselineExt);
}

TEST_F(ViewWindow, OutlineFontSizeSetsTheRowPitch) {
    fatChosen = FATTRS{};
    fatChosen.usRecordLength = sizeof(FATTRS);
    fatChosen.fsFontUse = FATTR_FONTUSE_OUTLINE;
    fatChosen.usCodePage = usCodePage;
    pfatActive = &fatChosen;
    LoadWhole(WriteFile("rows.txt", NumberedLines(5)));
    usFontSize = 100;
    Paint();
    SHORT cySmall = vs.cyRow;
    usFontSize = 240;
    TestSeamResetMenus();
    Paint();
    EXPECT_GT(vs.cyRow, cySmall);
    EXPECT_GE(vs.cyRow, 28);  // 24 points: an em of 32 pels at 96 dpi
    // Sizing an outline font can take a while: the wait pointer from then
    // to the end of the paint.
    EXPECT_EQ(TestSeamPointers(), (std::vector<LONG>{SPTR_WAIT, SPTR_ARROW}));
}
