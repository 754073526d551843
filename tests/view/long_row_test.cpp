// Rows far longer than the window through the main window: drawn from the
// part around the window, they look exactly as the same characters drawn
// by the whole-row path, and a 5 GiB line of NULs paints in every view mode
// without its length in memory.
#include "view_fixture.h"

#include <QImage>

#include <fstream>
#include <string>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

namespace {

// Characters without descenders in no repeating order, with a tab every
// few of them.
std::string TabbedText(ULONG cch) {
    static const char szPlain[] = "ABCDEFGHIKLMNOPRSTUVWXYZ0123456789";
    std::string str(cch, ' ');
    ULONG ulSeed = 4321;
    for (ULONG ul = 0; ul < cch; ++ul) {
        ulSeed = ulSeed * 1103515245u + 12345u;
        const ULONG ulPick = (ulSeed >> 16) % 40;
        str[ul] = ulPick < sizeof szPlain - 1 ? szPlain[ulPick] : '\t';
    }
    return str;
}

std::string Expanded(const std::string& str, USHORT usTab) {
    std::string strOut;
    for (char ch : str) {
        if (ch == '\t' && usTab > 0)
            strOut.append(usTab, ' ');
        else
            strOut += ch;
    }
    return strOut;
}

// Resident memory of the process in bytes.
long long ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long long cPages = 0, cResident = 0;
    in >> cPages >> cResident;
    return cResident * sysconf(_SC_PAGESIZE);
}

class LongRow : public ViewWindow {
protected:
    QImage TopStrip() { return Grab().copy(0, 0, vs.cxClient, vs.cyRow); }
    static QRgb Back() { return GpiInternalColor(lBackColor).rgb() & 0xFFFFFF; }

    void Show(const std::string& strPath, ViewMode lMode) {
        SetViewMode(lMode);
        LoadWhole(strPath);
    }
};

struct PartCase {
    ViewMode lMode;
    USHORT usTab;
    const char* pszWhere;  // "middle", "tab" (the left edge inside a tab's blanks), "end"
};

class LongRowTable : public LongRow, public ::testing::WithParamInterface<PartCase> {};

}  // namespace

// A row of 200 KiB with tabs, far past what is drawn whole, at an offset in
// its middle, inside a tab and at the end of its range: the window shows
// what a short row of the same characters shows from the same pel on.
TEST_P(LongRowTable, PartLooksLikeTheSameCharactersDrawnWhole) {
    const PartCase& c = GetParam();
    usTabWidth = c.usTab;
    SizeClient(400, 120);
    Paint();  // the cell
    const LONG cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    const std::string strText = TabbedText(200 * 1024);
    const std::string strRow =
        (c.lMode == VIEW_LINENUM ? std::string("1: ") : std::string()) + Expanded(strText, c.usTab);
    Show(WriteFile("long.txt", strText + "\nX\n"), c.lMode);
    Paint();
    // The row's width is known exactly: the scroll range reaches its end.
    EXPECT_EQ(vs.ulWidth, strRow.size());

    ULONG ulColumn = static_cast<ULONG>(strRow.size() / 2);
    if (std::string(c.pszWhere) == "tab") {
        ulColumn = static_cast<ULONG>(strRow.find(std::string(c.usTab, ' '), ulColumn)) + 3;
        ASSERT_EQ(strRow[ulColumn], ' ');
    }
    ULONG ulOffset = ulColumn * cx + cx / 2;
    if (std::string(c.pszWhere) == "end")
        ulOffset = vs.ulHorzMax;
    ShowPlace(0, ulOffset);
    const QImage imgPart = TopStrip();
    ASSERT_EQ(vs.ulHorzOffset, ulOffset);

    // The reference: the characters from a few left of the window as a row
    // of their own, shifted by what is left of the offset.
    const ULONG ulFirst = ulOffset / cx - 3;
    const std::string strShort = strRow.substr(ulFirst, vs.cxClient / cx + 8);
    Show(WriteFile("short.txt", strShort + "\nX\n"), VIEW_TEXT);
    Paint();
    ShowPlace(0, ulOffset - ulFirst * cx);
    const QImage imgWhole = TopStrip();

    EXPECT_GT(FindInk(imgPart, 0, vs.cyRow, Back()).cPixels, 0);
    // The character left of the window may reach into its first column.
    const QRect rcCompare(cx, 0, vs.cxClient - cx, vs.cyRow);
    EXPECT_TRUE(imgPart.copy(rcCompare) == imgWhole.copy(rcCompare));
}

INSTANTIATE_TEST_SUITE_P(
    View, LongRowTable,
    ::testing::Values(PartCase{VIEW_TEXT, 8, "middle"}, PartCase{VIEW_TEXT, 8, "tab"},
                      PartCase{VIEW_TEXT, 8, "end"}, PartCase{VIEW_TEXT, 0, "middle"},
                      PartCase{VIEW_TEXT, 1, "end"}, PartCase{VIEW_LINENUM, 4, "tab"},
                      PartCase{VIEW_LINENUM, 8, "end"}));

// The left edge of a numbered row's prefix: the part begins inside the
// generated text and goes on into the file's.
TEST_F(LongRow, PartFromInsideTheLineNumber) {
    usTabWidth = 8;
    SizeClient(400, 120);
    Paint();
    const LONG cx = vs.cxEmInc;
    const std::string strText = TabbedText(100 * 1024);
    Show(WriteFile("long.txt", "x\n" + strText + "\nX\n"), VIEW_LINENUM);
    ShowPlace(1, cx);  // row "2: ...", one character in
    const QImage imgPart = TopStrip();

    const std::string strShort = ("2: " + Expanded(strText, 8)).substr(0, vs.cxClient / cx + 8);
    Show(WriteFile("short.txt", strShort + "\nX\n"), VIEW_TEXT);
    ShowPlace(0, cx);
    const QImage imgWhole = TopStrip();
    const QRect rcCompare(cx, 0, vs.cxClient - cx, vs.cyRow);
    EXPECT_TRUE(imgPart.copy(rcCompare) == imgWhole.copy(rcCompare));
}

// One line of 5 GiB of NULs (a sparse file): painted while it loads, at
// End, as far right as the bar goes, numbered and in hex at its last byte;
// the window then closes. The process does not grow with the line.
TEST_F(LongRow, FiveGiBLineOfNulsPaintsInEveryModeAndCloses) {
    const std::string strPath = m_strDir + "/huge.bin";
    { std::ofstream(strPath, std::ios::binary); }
    ASSERT_EQ(::truncate(strPath.c_str(), 5ll << 30), 0);
    const long long cbBefore = ResidentBytes();

    // NULs show as blanks: the line-number prefix and the hex rows show
    // that rows were drawn.
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), NO_ROW, 0, VIEW_LINENUM));
    EXPECT_GT(FindInk(Grab(), 0, vs.cyRow, Back()).cPixels, 0) << "painted while loading";
    Key(VK_END);  // waits for the whole file
    ASSERT_TRUE(vs.fLoadComplete);
    Paint();
    EXPECT_GE(vs.ulWidth, 0xFFFFFFFFu / 2) << "the width comes from the line's length";
    HScroll(SB_SLIDERTRACK, 0xFFFF);
    EXPECT_EQ(vs.ulHorzOffset, vs.ulHorzMax);
    EXPECT_GT(vs.ulHorzOffset, 0x80000000u);
    Paint();
    Command(IDM_VIEW_TEXT);
    HScroll(SB_SLIDERTRACK, 0x8000);
    Paint();
    usTabWidth = 0;
    Paint();
    Command(IDM_VIEW_HEX);
    Key(VK_END, KC_CTRL);
    EXPECT_GT(FindInk(Grab(), 0, vs.cyRow, Back()).cPixels, 0);
    EXPECT_EQ(vs.ullRows, (5ull << 30) / 16);
    EXPECT_EQ(vs.ullTopRow + vs.ulVisibleRows, vs.ullRows);
    EXPECT_LT(ResidentBytes() - cbBefore, 256ll << 20);

    WinSendMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
    QMSG qmsg{};
    EXPECT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(LongRow, FiveGiBOfFixedLengthRecordsOfOneByteGoToTheEndAtOnce) {
    // Code page 037, Fixed length 1: a row a byte, counted rather than
    // indexed, so that Ctrl+End goes to the last of 5 GiB rows at once and
    // no memory grows with them.
    const std::string strPath = m_strDir + "/records.bin";
    { std::ofstream(strPath, std::ios::binary); }
    ASSERT_EQ(::truncate(strPath.c_str(), 5ll << 30), 0);
    const long long cbBefore = ResidentBytes();
    const USHORT usPageBefore = usCodePage;
    const RecordChoice rcBefore = rcFile;
    usCodePage = 37;
    rcFile = RecordChoice{RECFM_FIXED, 1, 0, TRUE};
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), NO_ROW, 0, VIEW_TEXT));
    Key(VK_END, KC_CTRL);
    EXPECT_TRUE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullRows, 5ull << 30);
    EXPECT_EQ(vs.ullTopRow + vs.ulVisibleRows, vs.ullRows);
    Paint();
    EXPECT_LT(ResidentBytes() - cbBefore, 256ll << 20);
    rcFile = rcBefore;
    usCodePage = usPageBefore;
}
