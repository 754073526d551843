// Selecting with the mouse and copying, through the main window's own
// dispatcher: the text copied is the text shown, decoded from the code page.
#include "view_fixture.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "document/document.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "support/testseam/testseam.h"
#include "view/view.h"
#include "view/view_internal.h"

namespace {

class Selecting : public ViewWindow {
protected:
    void Open(const std::string& strBytes) {
        LoadWhole(WriteFile("s.txt", strBytes));
        Paint();
        ASSERT_GT(vs.cyRow, 0);
        ASSERT_GT(vs.cxAveChar, 2);
    }
    // The point in the left part of character column c of shown row r
    // (from the top of the window): the boundary before that character.
    static MPARAM At(LONG c, LONG r) {
        const LONG x = c * vs.cxAveChar + 1;
        const LONG y = vs.cyClient - 1 - r * vs.cyRow - vs.cyRow / 2;
        return MPFROM2SHORT(static_cast<SHORT>(x), static_cast<SHORT>(y));
    }
    static void Mouse(ULONG msg, MPARAM mp, USHORT fs = 0) {
        WinSendMsg(hwndClient, msg, mp, MPFROM2SHORT(0, fs));
    }
    static void Drag(MPARAM mpFrom, MPARAM mpTo) {
        Mouse(WM_BUTTON1DOWN, mpFrom);
        Mouse(WM_MOUSEMOVE, mpTo);
        Mouse(WM_BUTTON1UP, mpTo);
    }
    // A press and release in place; the second click of a pair comes as a
    // double-click message.
    static void Click(MPARAM mp) {
        Mouse(WM_BUTTON1DOWN, mp);
        Mouse(WM_BUTTON1UP, mp);
    }
    static void DoubleClick(MPARAM mp) {
        Click(mp);
        Mouse(WM_BUTTON1DBLCLK, mp);
        Mouse(WM_BUTTON1UP, mp);
    }
    static std::string Clip(ULONG ulFmt) {
        if (!WinOpenClipbrd(NULLHANDLE))
            return "(busy)";
        const ULONG_PTR ul = WinQueryClipbrdData(NULLHANDLE, ulFmt);
        std::string str = ul ? reinterpret_cast<const char*>(ul) : "(none)";
        WinCloseClipbrd(NULLHANDLE);
        return str;
    }
    static void Empty() {
        ASSERT_TRUE(WinOpenClipbrd(NULLHANDLE));
        WinEmptyClipbrd(NULLHANDLE);
        WinCloseClipbrd(NULLHANDLE);
    }
    static bool CopyEnabled() {
        WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_EDIT), MPFROMHWND(hwndMenu));
        return !(SHORT1FROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_COPY, TRUE),
                                         MPFROMSHORT(MIA_DISABLED))) &
                 MIA_DISABLED);
    }
    // Ctrl+C as the accelerator gives it.
    static void CtrlC() {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_COPY),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    }
};

const char* const kRows = "row0 abcdef\nrow1 ghijkl\nrow2 mnopqr\nrow3 stuvwx\nrow4\n";

TEST_F(Selecting, ADragAcrossThreeRowsCopiesExactlyThoseCharacters) {
    Open(kRows);
    Empty();
    EXPECT_FALSE(CopyEnabled());
    Drag(At(2, 1), At(4, 3));
    const std::string strWant = "w1 ghijkl\nrow2 mnopqr\nrow3";
    EXPECT_EQ(Clip(CF_PRIMARY), strWant);  // offered when the drag ends
    EXPECT_EQ(Clip(CF_TEXT), "(none)");    // the clipboard waits for Copy
    EXPECT_TRUE(CopyEnabled());
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), strWant);

    // Dragged upwards the same characters; Shift+click extends from the
    // anchor.
    Drag(At(4, 3), At(2, 1));
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), strWant);
    Mouse(WM_BUTTON1DOWN, At(6, 3), KC_SHIFT);
    Mouse(WM_BUTTON1UP, At(6, 3), KC_SHIFT);
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), " s");  // from the last drag's start, (4, 3)

    // A click without a drag selects nothing: Copy is off, the clipboard stays.
    Drag(At(1, 0), At(1, 0));
    EXPECT_FALSE(CopyEnabled());
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), " s");
}

TEST_F(Selecting, DoubleClickTakesAWordATripleClickTheRowTabsAsShown) {
    Open("alpha beta_2 gamma\nx\ty\n");
    DoubleClick(At(8, 0));
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), "beta_2");
    Click(At(8, 0));  // the third click
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), "alpha beta_2 gamma");
    // The tab is copied as the blanks the view shows (8 for tab width 8).
    DoubleClick(At(0, 1));
    Click(At(0, 1));
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), "x        y");
}

TEST_F(Selecting, AnEbcdicRowCopiesAsReadableUtf8) {
    Open(ToEbcdic037("HELLO WORLD") + "\x25" + ToEbcdic037("SECOND"));
    Command(IDM_CP_037);
    Paint();
    Drag(At(0, 0), At(11, 0));
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), "HELLO WORLD");
}

// A byte drawn as a graphic is copied as that graphic, in every kind of
// page: pasted, the text looks as the window showed it.
TEST_F(Selecting, ControlBytesCopyAsTheGraphicsDrawnForThem) {
    struct Case {
        USHORT usCmd;
        std::string strBytes;
        const char* pszShown;
    };
    const Case cases[] = {
        {IDM_CP_037, ToEbcdic037("A") + "\x01\x05\x07" + ToEbcdic037("B"), "A\u263A\u25CB\u2302B"},
        {IDM_CP_437,
         "A\x01\x02\x1A\x7F"
         "B",
         "A\u263A\u263B\u2192\u2302B"},
        {IDM_CP_850,
         "A\x03\x0E"
         "B",
         "A\u2665\u266BB"},
        {IDM_CP_1208,
         "A\x01\xC3\xA9\xC2\x85"
         "B",
         "A\u263A\u00E9 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszShown);
        Open(c.strBytes);
        Command(c.usCmd);
        Paint();
        DoubleClick(At(0, 0));
        Click(At(0, 0));  // the row
        CtrlC();
        EXPECT_EQ(Clip(CF_TEXT), c.pszShown);
    }
}

TEST_F(Selecting, TheHexViewCopiesItsRowsAsDrawn) {
    Open("0123456789abcdefXYZ\xC3\xA9 more bytes here\n");
    Command(IDM_VIEW_HEX);
    Paint();
    EXPECT_FALSE(CopyEnabled());  // the view mode dropped the selection
    Drag(At(0, 0), At(400, 1));
    CtrlC();
    std::string strWant;
    for (ULONG r = 0; r < 2; ++r) {
        CHAR ach[256];
        ULONG cb = 0;
        ASSERT_EQ(FetchRow(r, ach, sizeof ach, &cb), 0);
        strWant.append(ach, cb);
        if (r == 0)
            strWant += '\n';
    }
    // The character column one cell a byte, as drawn: in 850 under UTF-8.
    strWant.replace(strWant.find("\xC3\xA9"), 2, "\xE2\x94\x9C\xC2\xAE");
    EXPECT_EQ(Clip(CF_TEXT), strWant);
}

TEST_F(Selecting, ALargeSelectionIsCopiedUpToItsLimitAndSaysSo) {
    Open(kRows);
    Drag(At(0, 0), At(2, 4));
    ULONG cRows = 0;
    BOOL fCut = FALSE;
    EXPECT_EQ(SelectedText(30, &cRows, &fCut), "row0 abcdef\nrow1 ghijkl\n");
    EXPECT_TRUE(fCut);
    EXPECT_EQ(cRows, 2u);
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut),
              "row0 abcdef\nrow1 ghijkl\nrow2 mnopqr\nrow3 stuvwx\nro");
    EXPECT_FALSE(fCut);
    EXPECT_EQ(cRows, 5u);
}

// Button 1 then button 2 is the chord: no drag goes on after it.
TEST_F(Selecting, TheChordEndsADrag) {
    Open(kRows);
    Mouse(WM_BUTTON1DOWN, At(0, 2));
    CancelDrag();  // what the chord does before it opens Pick
    Mouse(WM_MOUSEMOVE, At(4, 3));
    Mouse(WM_BUTTON1UP, At(4, 3));
    SelPoint spFrom{}, spTo{};
    EXPECT_FALSE(QuerySelection(&spFrom, &spTo));
}

// Rows about as long as the painter fetches whole, and far longer, each
// after a shorter and after a longer row: every use of the row buffer (the
// click, the drag, the word, the row, the selection's paint and the copy)
// sees the row it fetched, wherever a previous longer row left the buffer,
// and a click anywhere in a row selects there, however long the row.
class SelectingLongRows : public Selecting,
                          public ::testing::WithParamInterface<std::tuple<ULONG, bool>> {
protected:
    // Letters in a cycle, so that a place in the row tells where it is.
    static std::string Letters(ULONG cch) {
        std::string str(cch, ' ');
        for (ULONG i = 0; i < cch; ++i)
            str[i] = static_cast<char>('a' + i % 26);
        return str;
    }
};

TEST_P(SelectingLongRows, EveryClickSelectsWhereItIsInAnyRow) {
    const auto [cchRow, fLongerBefore] = GetParam();
    const ULONG cchBefore = fLongerBefore ? cchRow + cchRow / 4 + 1000 : 10000;
    const std::string strRow = Letters(cchRow);
    Open(std::string(cchBefore, 'p') + "\n" + strRow + "\nshort\n");
    SelPoint spFrom{}, spTo{};
    ULONG cRows = 0;
    BOOL fCut = FALSE;

    // The row before first, so that its fetch leaves the buffer as it needed it.
    Click(At(3, 0));
    Drag(At(2, 0), At(4, 1));
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ullRow, 0u);
    EXPECT_EQ(spFrom.ib, 2u);
    EXPECT_EQ(spTo.ullRow, 1u);
    EXPECT_EQ(spTo.ib, 4u);
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut), std::string(cchBefore - 2, 'p') + "\nabcd");

    // A drag within the long row, then upwards into the row before.
    Drag(At(1, 1), At(6, 1));
    (void)Grab();
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut), "bcdef");
    Drag(At(6, 1), At(1, 0));
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ullRow, 0u);
    EXPECT_EQ(spFrom.ib, 1u);
    EXPECT_EQ(spTo.ullRow, 1u);
    EXPECT_EQ(spTo.ib, 6u);

    // A Shift+click in the long row extends.
    Mouse(WM_BUTTON1DOWN, At(9, 1), KC_SHIFT);
    Mouse(WM_BUTTON1UP, At(9, 1), KC_SHIFT);
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spTo.ib, 9u);

    // The word: the letters around the pointer; the row: all of it.
    DoubleClick(At(5, 1));
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ullRow, 1u);
    EXPECT_EQ(spFrom.ib, 0u);
    EXPECT_GE(spTo.ib, std::min(cchRow, 1000u));
    Click(At(5, 1));
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ib, 0u);
    EXPECT_EQ(spTo.ullRow, 1u);
    EXPECT_TRUE(SelectedText(COPY_LIMIT, &cRows, &fCut) == strRow);
    EXPECT_FALSE(fCut);

    // Scrolled to the row's middle, a drag selects the characters there.
    HScroll(SB_SLIDERTRACK, 0x8000);
    const ULONG ulOffset = vs.ulHorzOffset;
    ASSERT_GT(ulOffset, 0u);
    Drag(At(2, 1), At(8, 1));
    (void)Grab();
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ullRow, 1u);
    EXPECT_EQ(spTo.ullRow, 1u);
    const ULONG ichNear = ulOffset / static_cast<ULONG>(vs.cxAveChar);
    EXPECT_GT(spFrom.ib + 64, ichNear);
    EXPECT_LT(spFrom.ib, ichNear + 64);
    ASSERT_LT(spFrom.ib, spTo.ib);
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut),
              strRow.substr(spFrom.ib, spTo.ib - spFrom.ib));
    // ... and it is drawn selected there.
    ASSERT_NE(lForeColor, CLR_DARKBLUE);
    ASSERT_NE(lBackColor, CLR_DARKBLUE);
    const QImage img = Grab();
    const QRgb rgbSelected = GpiInternalColor(CLR_DARKBLUE).rgb() & 0xFFFFFF;
    int xFirst = img.width(), xLast = -1;
    for (int y = vs.cyRow; y < 2 * vs.cyRow; ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == rgbSelected) {
                xFirst = std::min(xFirst, x);
                xLast = std::max(xLast, x);
            }
    EXPECT_LE(xFirst, 3 * vs.cxAveChar);
    EXPECT_GE(xLast, 7 * vs.cxAveChar);
    EXPECT_LE(xLast, 9 * vs.cxAveChar);
}

// A long row of two-byte characters, and one with its line number in
// front: the copy of the whole row, fetched part by part, loses and splits
// no character at the parts' seams.
TEST_F(Selecting, ALongRowCopiesWholeAcrossItsParts) {
    struct Case {
        USHORT usMode;
        USHORT usCp;
        std::string strRow;
        std::string strCopied;
    };
    std::string strE;
    for (int i = 0; i < 50001; ++i)
        strE += i == 0 ? "x" : "\xC3\xA9";  // the parts' seams inside characters
    const std::string strDigits = [] {
        std::string str;
        for (int i = 0; i < 80000; ++i)
            str += static_cast<char>('0' + i % 10);
        return str;
    }();
    const Case cases[] = {
        {IDM_VIEW_TEXT, IDM_CP_1208, strE, strE},
        {IDM_VIEW_LINENUM, IDM_CP_850, strDigits, "2: " + strDigits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usMode);
        Open("\n" + c.strRow + "\n");
        Command(c.usMode);
        Command(c.usCp);
        Paint();
        DoubleClick(At(2, 1));
        Click(At(2, 1));
        ULONG cRows = 0;
        BOOL fCut = FALSE;
        const std::string str = SelectedText(COPY_LIMIT, &cRows, &fCut);
        EXPECT_EQ(str.size(), c.strCopied.size());
        EXPECT_TRUE(str == c.strCopied);
        Command(IDM_VIEW_TEXT);
    }
}

// With tabs to the next stop a row copies as the view shows it: a tab's
// blanks reach the next multiple of the width, counted in characters as
// drawn (a UTF-8 character one column, the line number's prefix in
// front), in a short row as in one fetched part by part.
TEST_F(Selecting, TabsToTheNextStopCopyAsShown) {
    struct Case {
        USHORT usMode;
        USHORT usCp;
        std::string strRow;
        std::string strCopied;
    };
    // 16 columns a piece wherever it stands, in the page it is meant for.
    std::string strLong, strLongShown, strLong850;
    for (int i = 0; i < 6000; ++i) {
        strLong += "\xC3\xA9\tab\t";
        strLongShown += "\xC3\xA9       ab      ";
        // Two characters in a single-byte page, copied as 850 draws them.
        strLong850 += "\xE2\x94\x9C\xC2\xAE      ab      ";
    }
    const Case cases[] = {
        {IDM_VIEW_TEXT, IDM_CP_850, "x\ty\tabcdefgh\tz", "x       y       abcdefgh        z"},
        {IDM_VIEW_LINENUM, IDM_CP_850, "x\ty", "2: x    y"},
        {IDM_VIEW_TEXT, IDM_CP_1208, "\xC3\xA9\tb", "\xC3\xA9       b"},
        {IDM_VIEW_TEXT, IDM_CP_850, "\xC3\xA9\tb", "\xE2\x94\x9C\xC2\xAE      b"},
        {IDM_VIEW_TEXT, IDM_CP_037, "\xC1\xC2\t\xC3", "AB      C"},
        {IDM_VIEW_TEXT, IDM_CP_1208, strLong, strLongShown},
        {IDM_VIEW_TEXT, IDM_CP_850, strLong, strLong850},
    };
    fTabStops = TRUE;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.usMode) + " " + std::to_string(c.usCp) + " " +
                     std::to_string(c.strRow.size()));
        Open("\n" + c.strRow + "\n");
        Command(c.usMode);
        Command(c.usCp);
        Paint();
        DoubleClick(At(1, 1));
        Click(At(1, 1));
        ULONG cRows = 0;
        BOOL fCut = FALSE;
        const std::string str = SelectedText(COPY_LIMIT, &cRows, &fCut);
        EXPECT_EQ(str.size(), c.strCopied.size());
        EXPECT_TRUE(str == c.strCopied) << (str.size() < 100 ? str : str.substr(0, 100));
        Command(IDM_VIEW_TEXT);
    }
    fTabStops = FALSE;
}

INSTANTIATE_TEST_SUITE_P(Lengths, SelectingLongRows,
                         ::testing::Combine(::testing::Values(65535u, 65536u, 65537u, 10000000u),
                                            ::testing::Bool()));

}  // namespace

namespace {

// Select All (Ctrl+A): every row, the last one to its end; Copy takes it
// whole, and the menu's Copy is on.
TEST_F(Selecting, SelectAllCopiesTheWholeFile) {
    TestSeamEnable();
    Open(kRows);
    Empty();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SELECTALL),
               MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    EXPECT_TRUE(CopyEnabled());
    const std::string strAll = "row0 abcdef\nrow1 ghijkl\nrow2 mnopqr\nrow3 stuvwx\nrow4";
    EXPECT_EQ(Clip(CF_PRIMARY), strAll);
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), strAll);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    // A click afterwards selects afresh, from where it is.
    Drag(At(2, 1), At(4, 1));
    CtrlC();
    EXPECT_EQ(Clip(CF_TEXT), "w1");
}

// More text than the copy's limit: the rows up to it, and the box says
// how many were copied.
TEST_F(Selecting, SelectAllOfAFileBeyondTheLimitCopiesUpToItAndSaysSo) {
    TestSeamEnable();
    // Rows of 64 bytes with their line end: the limit holds 1 Mi of them.
    constexpr ULONG cRows = 1100000;
    std::string str;
    str.reserve(static_cast<size_t>(cRows) * 64);
    char sz[80];
    for (ULONG i = 0; i < cRows; ++i) {
        std::snprintf(sz, sizeof sz, "%063lu\n", static_cast<unsigned long>(i));
        str += sz;
    }
    Open(str);
    str.clear();
    Command(IDM_SELECTALL);
    CtrlC();
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    EXPECT_EQ(TestSeamMessageBoxesShown().back().strText,
              "The selection is too large to copy whole: its first 1048576 rows were copied (at "
              "most 64 MiB of text).");
    const std::string strClip = Clip(CF_TEXT);
    EXPECT_EQ(strClip.size(), COPY_LIMIT);
    EXPECT_EQ(strClip.substr(strClip.size() - 8), "1048575\n");
}

// A file still being read: Select All reads nothing; Copy waits for the
// rows (the reader hurried) and copies the file whole.
TEST_F(Selecting, SelectAllWhileReadingReadsNothingAndCopyWaitsForTheRows) {
    TestSeamEnable();
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    std::string str;
    for (int i = 0; i < 3000; ++i)
        str += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(LoadFile(WriteFile("slow.txt", str).c_str(), NO_ROW));
    Paint();
    ASSERT_FALSE(vs.fLoadComplete);
    ULONGLONG ullRead = 0;
    QueryRowsRead(&ullRead);
    Command(IDM_SELECTALL);
    ULONGLONG ullReadAfter = 0;
    QueryRowsRead(&ullReadAfter);
    EXPECT_EQ(ullReadAfter, ullRead);
    SelPoint spFrom{}, spTo{};
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spTo.ullRow, vs.ullRows - 1);
    Empty();
    const size_t cPointers = TestSeamPointers().size();
    CtrlC();
    EXPECT_TRUE(vs.fLoadComplete);
    str.pop_back();  // the last row has no line end in the copy
    EXPECT_EQ(Clip(CF_TEXT), str);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    const std::vector<LONG>& vPtr = TestSeamPointers();
    EXPECT_NE(std::find(vPtr.begin() + cPointers, vPtr.end(), SPTR_WAIT), vPtr.end());
    EXPECT_EQ(vPtr.back(), SPTR_ARROW);
}

}  // namespace
