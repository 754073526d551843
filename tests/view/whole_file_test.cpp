// Every line, byte and column of a file through the main window: rows past
// 16 bits by keys, slider and stored place, the hex view to the last byte,
// long rows from any offset, and a line index that cannot grow.
#include "view_fixture.h"

#include <QImage>
#include <QScrollBar>

#include <cstdio>
#include <string>

#include "document/document.h"
#include "document/line_chunk_seam.h"
#include "platform/doscalls/doscalls.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

// Characters without descenders, so that a row's strip of the window holds
// nothing of the row above it.
const char szPlain[] = "ABCDEFGHIKLMNOPRSTUVWXYZ0123456789";

// cLines lines "L1" ... "L<cLines>".
std::string CountedLines(ULONG cLines) {
    std::string str;
    str.reserve(static_cast<std::size_t>(cLines) * 8);
    char sz[16];
    for (ULONG ul = 1; ul <= cLines; ++ul) {
        std::snprintf(sz, sizeof sz, "L%lu\n", static_cast<unsigned long>(ul));
        str += sz;
    }
    return str;
}

// cch characters in no repeating order.
std::string Scrambled(ULONG cch) {
    std::string str(cch, ' ');
    ULONG ulSeed = 12345;
    for (ULONG ul = 0; ul < cch; ++ul) {
        ulSeed = ulSeed * 1103515245u + 12345u;
        str[ul] = szPlain[(ulSeed >> 16) % (sizeof szPlain - 1)];
    }
    return str;
}

class WholeFile : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        TestSeamEnable();
    }

    // The strip of the window that holds the whole row iRow rows below the top.
    QImage Strip(const QImage& img, ULONG iRow) {
        return img.copy(0, static_cast<int>(iRow) * vs.cyRow, vs.cxClient, vs.cyRow);
    }

    // What the window's top row shows for a file whose first line is strText.
    QImage TopRowOf(const std::string& strText) {
        SetViewMode(VIEW_TEXT);
        LoadWhole(WriteFile("reference.txt", strText + "\nX\n"));
        return Strip(Grab(), 0);
    }

    // LoadFile at a remembered place and mode, then the whole file as the
    // loading timer would take it in.
    void LoadAt(const std::string& strPath, ULONGLONG ullTop, ULONG ulOffset, ViewMode lMode) {
        ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), ullTop, ulOffset, lMode));
        ULONG ulWidth = 0;
        ULONGLONG ullRows = 0;
        BOOL fComplete = FALSE;
        while (!fComplete) {
            ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
            if (!fComplete)
                DosSleep(1);
        }
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    }
};

}  // namespace

TEST_F(WholeFile, CtrlEndAndTheSliderShowTheLastOf100000Lines) {
    const std::string strPath = WriteFile("log.txt", CountedLines(100000));
    LoadWhole(strPath);
    Paint();
    Key(VK_END, KC_CTRL);
    QImage img = Grab();
    const ULONG cVisible = vs.ulVisibleRows;
    ASSERT_GT(cVisible, 2u);
    EXPECT_EQ(vs.ullTopRow, 100000 - cVisible);
    const QImage imgBottom = Strip(img, cVisible - 1);

    // Back to the top, then the slider dragged to the end of its groove.
    Key(VK_HOME);
    Paint();
    ASSERT_EQ(vs.ullTopRow, 0u);
    auto* pBar = qobject_cast<QScrollBar*>(WinInternalWidget(hwndVScroll));
    ASSERT_NE(pBar, nullptr);
    pBar->setSliderDown(true);
    pBar->setSliderPosition(pBar->maximum());
    pBar->setSliderDown(false);
    EXPECT_EQ(vs.ullTopRow, 100000 - cVisible);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndVScroll, SBM_QUERYPOS, MPVOID, MPVOID)), pBar->maximum());
    EXPECT_TRUE(Strip(Grab(), cVisible - 1) == imgBottom);

    EXPECT_TRUE(imgBottom == TopRowOf("L100000"));
}

TEST_F(WholeFile, StoredTopRowPast65535ReopensThere) {
    const std::string strPath = WriteFile("log.txt", CountedLines(100000));
    LoadAt(strPath, 90000, 0, VIEW_TEXT);
    QImage img = Grab();
    EXPECT_EQ(vs.ullTopRow, 90000u);
    EXPECT_TRUE(Strip(img, 0) == TopRowOf("L90001"));
}

TEST_F(WholeFile, HexViewOf2MiBEndsAtItsLastRow) {
    LoadWhole(WriteFile("data.bin", std::string(2 << 20, 'h')));
    Command(IDM_VIEW_HEX);
    Key(VK_END);
    QImage img = Grab();
    ASSERT_EQ(vs.ullRows, 0x20000u);
    EXPECT_EQ(vs.ullTopRow, 0x20000 - vs.ulVisibleRows);
    std::string strLast = " 001f:fff0  ";
    for (int i = 0; i < 16; ++i)
        strLast += i == 7 ? "68-" : "68 ";
    strLast += " *" + std::string(16, 'h') + "*";
    ASSERT_EQ(strLast.size(), size_t(HEX_ROW_WIDTH));
    EXPECT_TRUE(Strip(img, vs.ulVisibleRows - 1) == TopRowOf(strLast));
}

TEST_F(WholeFile, LongLineFromAStoredOffsetPast65535Pels) {
    Paint();  // the cell
    const ULONG ulOffset = 15000 * vs.cxEmInc;
    ASSERT_GT(ulOffset, 65535u);
    const std::string strLine = Scrambled(20000);
    LoadAt(WriteFile("wide.txt", strLine + "\nX\n"), NO_ROW, ulOffset, VIEW_TEXT);
    QImage img = Grab();
    EXPECT_EQ(vs.ulHorzOffset, ulOffset);
    EXPECT_GE(vs.ulWidth, 20000u);
    EXPECT_GE(vs.ulHorzMax, ulOffset);
    EXPECT_TRUE(Strip(img, 0) == TopRowOf(strLine.substr(15000)));
}

TEST_F(WholeFile, TabAtColumn3000Expands) {
    Paint();
    usTabWidth = 8;
    const std::string strHead = Scrambled(3000);
    const std::string strTail = Scrambled(200);
    LoadAt(WriteFile("tabs.txt", strHead + "\t" + strTail + "\nX\n"), NO_ROW, 2990 * vs.cxEmInc,
           VIEW_TEXT);
    QImage img = Grab();
    EXPECT_EQ(vs.ulHorzOffset, ULONG(2990 * vs.cxEmInc));
    EXPECT_GE(vs.ulWidth, 3000u + 8 + 200);
    EXPECT_TRUE(Strip(img, 0) == TopRowOf(strHead.substr(2990) + std::string(8, ' ') + strTail));
}

TEST_F(WholeFile, LineNumberPrefixOfLine1234567) {
    std::string str;
    for (int i = 0; i < 1234567; ++i)
        str += "X\n";
    LoadWhole(WriteFile("many.txt", str));
    Command(IDM_VIEW_LINENUM);
    Key(VK_END);
    QImage img = Grab();
    ASSERT_EQ(vs.ullRows, 1234567u);
    EXPECT_TRUE(Strip(img, vs.ulVisibleRows - 1) == TopRowOf("1234567: X"));
}

// Memory for the index runs out after its first chunk: the text views end
// with the lines indexed, the user is told once, and the hex view still
// reaches the last byte.
TEST_F(WholeFile, IndexThatCannotGrowIsToldOnce) {
    // The program's string table, for the message's text; the window and
    // its menu exist already.
    WinSetResources(&resKivpm);
    const std::string str = CountedLines(70000);
    LineChunkSeamAllow(1);
    LoadWhole(WriteFile("log.txt", str));
    LineChunkSeamAllow(-1);
    EXPECT_EQ(vs.ullRows, LINE_CHUNK);
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].strText.find("first 65536 lines"), std::string::npos) << boxes[0].strText;
    EXPECT_EQ(boxes[0].flStyle & MB_WARNING, ULONG(MB_WARNING));
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    Key(VK_END);
    EXPECT_EQ(vs.ullTopRow, LINE_CHUNK - vs.ulVisibleRows);
    EXPECT_EQ(boxes.size(), 1u);

    Command(IDM_VIEW_HEX);
    Key(VK_END);
    EXPECT_EQ(vs.ullRows, (str.size() + 15) / 16);
    EXPECT_EQ(vs.ullTopRow, vs.ullRows - vs.ulVisibleRows);
    EXPECT_EQ(boxes.size(), 1u);
}
