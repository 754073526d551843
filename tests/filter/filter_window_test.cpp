// The filter window through the main window's own dispatcher: the dialog,
// the list and its title, Enter and F8 in the main view, refine, exclusion,
// a followed file that grows, Copy and the window's place.
#include "filter_fixture.h"

#include <algorithm>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/win_for_platform.h"

namespace {

// 200 rows "line N"; "word" in rows 10 and 150, "Word" in row 120.
std::string Lines() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "line " + std::to_string(i);
        if (i == 10)
            s += " word and word";
        if (i == 120)
            s += " Word";
        if (i == 150)
            s += " word";
        s += "\n";
    }
    return s;
}

std::string ClipboardText() {
    std::string str;
    if (WinOpenClipbrd(hab)) {
        if (const char* psz = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT)))
            str = psz;
        WinCloseClipbrd(hab);
    }
    return str;
}

class FilterWindowTest : public FilterTest {};

TEST_F(FilterWindowTest, ListsTheMatchingLinesAndShowsTheChosenOneInTheMainView) {
    StartOn(WriteFile(Lines()));
    FilterWindow* pfw = FilterBy({"word"});
    ASSERT_NE(pfw, nullptr);
    const TestSeamDialog& dlg = TestSeamDialogsShown().back();
    EXPECT_EQ(dlg.idDlg, IDD_FILTER);
    EXPECT_EQ(dlg.strTitle, "Filter");
    EXPECT_EQ(dlg.Control(CB_FILTERNOT)->strText, "Lines that do ~not match");
    EXPECT_EQ(Rows(pfw), (std::vector<ULONGLONG>{10, 120, 150}));
    EXPECT_EQ(Title(pfw), "Filter: 3 of " + std::to_string(DocRows()) + " lines match \"word\"");

    // Down, Enter: row 120 in the middle of the main view, marked.
    Key(pfw->hwndClient, VK_DOWN);
    Key(pfw->hwndClient, VK_NEWLINE);
    EXPECT_TRUE(fHitMarked);
    EXPECT_EQ(ullHitRow, 120u);
    const ULONGLONG ullPage = static_cast<ULONGLONG>(vs.cyClient / std::max<SHORT>(vs.cyRow, 1));
    EXPECT_EQ(vs.ullTopRow, 120 - ullPage / 2);

    // F8 and Shift+F8 in the main view: the filter's next and previous lines.
    MainCommand(IDM_SEARCHNEXT);
    EXPECT_EQ(ullHitRow, 150u);
    EXPECT_EQ(pfw->iCursor, 2u);
    const size_t cAlarms = TestSeamAlarms().size();
    MainCommand(IDM_SEARCHNEXT);  // past the last: a beep, the hit stays
    EXPECT_EQ(ullHitRow, 150u);
    EXPECT_EQ(TestSeamAlarms().size(), cAlarms + 1);
    MainCommand(IDM_SEARCHPREV);
    EXPECT_EQ(ullHitRow, 120u);
    MainCommand(IDM_SEARCHPREV);
    EXPECT_EQ(ullHitRow, 10u);
    // F8 in the filter window does what it does in the main one.
    Key(pfw->hwndClient, VK_F8);
    EXPECT_EQ(ullHitRow, 120u);
    Key(pfw->hwndClient, VK_F8, KC_SHIFT);
    EXPECT_EQ(ullHitRow, 10u);

    // A Text Search takes F8 back; closing the window leaves it harmless.
    WinSendMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_TRUE(FilterWindows().empty());
    MainCommand(IDM_SEARCHNEXT);  // no search was made: nothing happens
    EXPECT_EQ(ullHitRow, 10u);
}

TEST_F(FilterWindowTest, CaseRegularExpressionAndExclusion) {
    StartOn(WriteFile(Lines()));
    const ULONGLONG cRows = DocRows();
    struct Case {
        const char* pszTarget;
        bool fCase, fRegExp;
        std::vector<ULONGLONG> vWant;
    };
    const Case cases[] = {
        {"word", true, false, {10, 150}},
        // Rows 120 and 150 go on after their number.
        {"line 1[0-9]0$", false, true, {100, 110, 130, 140, 160, 170, 180, 190}},
        {"^line 19\\d", false, true, {190, 191, 192, 193, 194, 195, 196, 197, 198, 199}},
    };
    for (const Case& c : cases) {
        FilterWindow* pfw = FilterBy({c.pszTarget, c.fCase, c.fRegExp});
        ASSERT_NE(pfw, nullptr);
        EXPECT_EQ(Rows(pfw), c.vWant) << c.pszTarget;
        WinSendMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
    }
    // The lines that do not match: every row but the three.
    FilterWindow* pfw = FilterBy({"word", false, false, true});
    ASSERT_NE(pfw, nullptr);
    std::vector<ULONGLONG> vWant;
    for (ULONGLONG r = 0; r < cRows; ++r)
        if (r != 10 && r != 120 && r != 150)
            vWant.push_back(r);
    EXPECT_EQ(Rows(pfw), vWant);
    EXPECT_EQ(Title(pfw), "Filter: " + std::to_string(vWant.size()) + " of " +
                              std::to_string(cRows) + " lines do not match \"word\"");
}

TEST_F(FilterWindowTest, MarksAndMatchesListsTheMarkedLinesWithTheMatchingOnesOnce) {
    // Marks before the first match, on a match and past the last one.
    StartOn(WriteFile(Lines() + "tail 200\ntail 201\n"));
    const ULONGLONG cRows = DocRows();
    const ULONGLONG aMarks[] = {5, 120, 200};
    SetMarks(aMarks, 3);
    struct Case {
        bool fMarks;
        std::vector<ULONGLONG> vWant;
    };
    const Case cases[] = {
        {true, {5, 10, 120, 150, 200}},
        {false, {10, 120, 150}},
    };
    for (const Case& c : cases) {
        FilterWindow* pfw = FilterBy({"word", false, false, false, c.fMarks});
        ASSERT_NE(pfw, nullptr);
        EXPECT_EQ(Rows(pfw), c.vWant) << c.fMarks;
        EXPECT_EQ(Title(pfw), "Filter: " + std::to_string(c.vWant.size()) + " of " +
                                  std::to_string(cRows) + " lines match \"word\"");
        WinSendMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
    }
    // The box is kept for the next dialog; the list keeps the marks it
    // started with; a filter of its lines leaves the marks out.
    FilterWindow* pfw = FilterBy({"word", false, false, false, true});
    ASSERT_NE(pfw, nullptr);
    ASSERT_TRUE(ToggleMark(7));
    EXPECT_EQ(Rows(pfw), (std::vector<ULONGLONG>{5, 10, 120, 150, 200}));
    AnswerFilter({"0", false, false, false, true});
    CtrlLetter(pfw->hwndClient, 'f');
    EXPECT_EQ(TestSeamDialogsShown().back().Control(CB_FILTERMARKS)->usCheck, 1);
    FilterWindow* pChild = Newest();
    ASSERT_NE(pChild, nullptr);
    ASSERT_NE(pChild, pfw);
    EXPECT_EQ(Rows(pChild), (std::vector<ULONGLONG>{10, 120, 150, 200}));
    SetMarks(nullptr, 0);
}

TEST_F(FilterWindowTest, RefineFiltersTheParentsLinesInANewWindow) {
    StartOn(WriteFile(Lines()));
    FilterWindow* pParent = FilterBy({"line 1"});
    ASSERT_NE(pParent, nullptr);
    // Ctrl+F in the filter window: the dialog starts from its request.
    AnswerFilter({"5"});
    CtrlLetter(pParent->hwndClient, 'f');
    EXPECT_EQ(TestSeamDialogsShown().back().Control(EF_FILTERTEXT)->strText, "line 1");
    FilterWindow* pChild = Newest();
    ASSERT_NE(pChild, nullptr);
    ASSERT_NE(pChild, pParent);
    EXPECT_EQ(pChild->pParent, pParent);
    // The extra words of rows 10, 120 and 150 hold neither digit.
    std::vector<ULONGLONG> vWant;
    for (ULONGLONG r : Rows(pParent))
        if (std::to_string(r).find('5') != std::string::npos)
            vWant.push_back(r);
    EXPECT_EQ(Rows(pChild), vWant);
    EXPECT_EQ(Title(pChild), "Filter: " + std::to_string(vWant.size()) + " of " +
                                 std::to_string(pParent->list.Count()) + " lines match \"5\"");
    // The chained one again, excluding.
    AnswerFilter({"0", false, false, true});
    CtrlLetter(pChild->hwndClient, 'f');
    FilterWindow* pThird = Newest();
    ASSERT_NE(pThird, nullptr);
    std::vector<ULONGLONG> vThird;
    for (ULONGLONG r : vWant)
        if (std::to_string(r).find('0') == std::string::npos)
            vThird.push_back(r);
    EXPECT_EQ(Rows(pThird), vThird);
}

TEST_F(FilterWindowTest, AFollowedFileThatGrowsAddsItsNewMatchesAtTheBottom) {
    std::string s;
    for (int i = 0; i < 50; ++i)
        s += (i % 7 == 0 ? "ERROR " : "info ") + std::to_string(i) + "\n";
    const std::string path = WriteFile(s);
    StartOn(path);
    FilterWindow* pfw = FilterBy({"ERROR"});
    ASSERT_NE(pfw, nullptr);
    std::vector<ULONGLONG> vWant;
    for (ULONGLONG r = 0; r < 50; r += 7)
        vWant.push_back(r);
    EXPECT_EQ(Rows(pfw), vWant);
    // The main view at the end follows; the file grows twice.
    Key(hwndClient, VK_END);
    for (int round = 0; round < 2; ++round) {
        std::string more;
        const int iFirst = 50 + round * 10;
        for (int i = iFirst; i < iFirst + 10; ++i) {
            more += (i % 3 == 0 ? "ERROR " : "info ") + std::to_string(i) + "\n";
            if (i % 3 == 0)
                vWant.push_back(static_cast<ULONGLONG>(i));
        }
        std::ofstream(path, std::ios::binary | std::ios::app) << more;
        // The watch tells the window; its message is served like any other.
        for (int i = 0; i < 10000 && Rows(pfw) != vWant; ++i) {
            WinSendMsg(hwndClient, UM_FILECHANGED, MPVOID, MPVOID);
            WinProcessPending(hab);
            DosSleep(1);
        }
        EXPECT_EQ(Rows(pfw), vWant) << "round " << round;
    }
    // Rewritten shorter: the filter starts again over the new file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "ERROR a\nok\nERROR b\n";
    const std::vector<ULONGLONG> vAfter = {0, 2};
    for (int i = 0; i < 10000 && Rows(pfw) != vAfter; ++i) {
        WinSendMsg(hwndClient, UM_FILECHANGED, MPVOID, MPVOID);
        WinProcessPending(hab);
        DosSleep(1);
    }
    EXPECT_EQ(Rows(pfw), vAfter);
}

TEST_F(FilterWindowTest, AnotherCodePageOrViewFiltersTheFileAgain) {
    StartOn(WriteFile("plain\ncafé\nmore\n"));
    MainCommand(IDM_CP_1208);
    FilterWindow* pfw = FilterBy({"é", true});
    ASSERT_NE(pfw, nullptr);
    EXPECT_EQ(Rows(pfw), (std::vector<ULONGLONG>{1}));
    // Under 850 the two bytes are two other characters: no line holds "é".
    MainCommand(IDM_CP_850);
    WaitFor(pfw);
    EXPECT_TRUE(Rows(pfw).empty());
    MainCommand(IDM_CP_1208);
    WaitFor(pfw);
    EXPECT_EQ(Rows(pfw), (std::vector<ULONGLONG>{1}));
    // The hex view: the filter starts again over its dump rows.
    MainCommand(IDM_VIEW_HEX);
    WaitFor(pfw);
    EXPECT_EQ(pfw->lMode, VIEW_HEX);
}

TEST_F(FilterWindowTest, CopyTakesTheLinesTextWithNumbersOnlyWhenAsked) {
    StartOn(WriteFile(Lines()));
    FilterWindow* pfw = FilterBy({"word"});
    ASSERT_NE(pfw, nullptr);
    // Shift+Down selects the first two entries.
    Key(pfw->hwndClient, VK_DOWN, KC_SHIFT);
    CtrlLetter(pfw->hwndClient, 'c');
    EXPECT_EQ(ClipboardText(), "line 10 word and word\nline 120 Word\n");
    // The pop-up menu's "Copy with line numbers".
    TestSeamAnswerPopupMenu(IDM_FILTERCOPYNUM);
    WinSendMsg(pfw->hwndClient, WM_CONTEXTMENU, MPFROM2SHORT(10, 10), MPFROM2SHORT(0, 0));
    WinProcessPending(hab);
    EXPECT_EQ(ClipboardText(), "11\tline 10 word and word\n121\tline 120 Word\n");
    const TestSeamPopup& menu = TestSeamPopupsShown().back();
    ASSERT_FALSE(menu.items.empty());
    EXPECT_TRUE(std::any_of(menu.items.begin(), menu.items.end(), [](const TestSeamMenuItem& it) {
        return it.id == IDM_FILTERCOPYNUM && it.strText == "Copy with ~line numbers";
    }));
}

TEST_F(FilterWindowTest, TheWindowsPlaceIsKeptForTheNextOne) {
    StartOn(WriteFile(Lines()));
    FilterWindow* pfw = FilterBy({"word"});
    ASSERT_NE(pfw, nullptr);
    WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, 150, 160, 420, 300, SWP_MOVE | SWP_SIZE);
    SWP swpSet{};
    WinQueryWindowPos(pfw->hwndFrame, &swpSet);
    WinSendMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
    FilterWindow* pNext = FilterBy({"line"});
    ASSERT_NE(pNext, nullptr);
    SWP swp{};
    WinQueryWindowPos(pNext->hwndFrame, &swp);
    EXPECT_EQ(swp.x, swpSet.x);
    EXPECT_EQ(swp.y, swpSet.y);
    EXPECT_EQ(swp.cx, swpSet.cx);
    EXPECT_EQ(swp.cy, swpSet.cy);
}

TEST_F(FilterWindowTest, KeysMoveInTheListAndEscStopsThenCloses) {
    std::string s;
    for (int i = 0; i < 5000; ++i)
        s += "row " + std::to_string(i) + "\n";
    StartOn(WriteFile(s));
    FilterWindow* pfw = FilterBy({"row"});
    ASSERT_NE(pfw, nullptr);
    ASSERT_EQ(pfw->list.Count(), 5000u);
    Key(pfw->hwndClient, VK_END);
    EXPECT_EQ(pfw->iCursor, 4999u);
    Key(pfw->hwndClient, VK_NEWLINE);
    EXPECT_EQ(ullHitRow, 4999u);
    Key(pfw->hwndClient, VK_PAGEUP);
    EXPECT_LT(pfw->iCursor, 4999u);
    EXPECT_GE(pfw->iCursor, pfw->iTop);
    Key(pfw->hwndClient, VK_HOME);
    EXPECT_EQ(pfw->iCursor, 0u);
    EXPECT_EQ(pfw->iTop, 0u);
    // The status line tells the open filter's matches, and no more once it
    // is closed.
    EXPECT_NE(StatusLineText().find("Filter: 5,000 matches"), std::string::npos)
        << StatusLineText();
    Key(pfw->hwndClient, VK_ESC);  // the scan has ended: Esc closes
    WinProcessPending(hab);
    EXPECT_TRUE(FilterWindows().empty());
    EXPECT_EQ(StatusLineText().find("Filter:"), std::string::npos) << StatusLineText();
}

}  // namespace

namespace {

QImage Grab(HWND hwnd) {
    WinUpdateWindow(hwnd);
    QWidget* pw = WinInternalWidget(hwnd);
    QWidget* pTop = pw->window();
    const QPoint pt = pw->mapTo(pTop, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(pTop->winId(), pt.x(), pt.y(), pw->width(), pw->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(FilterWindowTest, RowsAreDrawnAsTheMainViewDrawsThem) {
    // Tabs, characters beyond ASCII and a line number column: the filter's
    // row is the main view's row, pel for pel. The rows between hang
    // nothing below their line into the next one.
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += (i % 4 == 1 ? "k\tcafé ½ " : "other ") + std::to_string(i) + "\n";
    StartOn(WriteFile(s));
    FilterWindow* pfw = FilterBy({"k"});
    ASSERT_NE(pfw, nullptr);
    ASSERT_GE(pfw->list.Count(), 3u);
    WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, 30, 30, 600, 300, SWP_MOVE | SWP_SIZE);
    const QImage imgMain = Grab(hwndClient);
    const QImage imgRows = Grab(WinWindowFromID(pfw->hwndClient, 1));
    // Entry 1 (row 5): neither the cursor's nor a hit's.
    const int h = vs.cyRow;
    const int yMain = static_cast<int>(5 - vs.ullTopRow) * h, yRows = 1 * h;
    const int cx = std::min(imgMain.width(), imgRows.width()) - 2;
    int cDiffer = 0, cInk = 0;
    const QRgb rgbBack = imgMain.pixel(imgMain.width() - 2, yMain + h / 2);
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < cx; ++x) {
            cDiffer += imgMain.pixel(x, yMain + y) != imgRows.pixel(x, yRows + y);
            cInk += imgMain.pixel(x, yMain + y) != rgbBack;
        }
    EXPECT_GT(cInk, 0);
    EXPECT_EQ(cDiffer, 0);
}

}  // namespace

namespace {

// Pixels of colour rgb (the window's colour index's) in the middle line of
// entry iEntry of a grabbed filter text window, and the rightmost of them.
int CountIn(const QImage& img, int iEntry, QRgb rgb, int* pxLast = nullptr) {
    const int y = iEntry * vs.cyRow + vs.cyRow / 2;
    int c = 0;
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == rgb) {
            ++c;
            if (pxLast)
                *pxLast = x;
        }
    return c;
}

TEST_F(FilterWindowTest, RowsGetTheMainViewsHighlightsAndMarks) {
    // A whole-line pattern, a match-only one and a mark: the filter's rows
    // show them as the main view does; a row with none of them, none.
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += (i == 3   ? "k ERROR disk"
              : i == 7 ? "k WARN slow"
              : i == 9 ? "k fine"
                       : "other") +
             std::string("\n");
    StartOn(WriteFile(s));
    HighlightPattern a[2]{};
    std::strcpy(a[0].szText, "ERROR");
    a[0].lColor = CLR_RED;
    a[0].fWholeLine = TRUE;
    std::strcpy(a[1].szText, "WARN");
    a[1].lColor = CLR_YELLOW;
    SetHighlights(a, 2);
    ASSERT_TRUE(ToggleMark(9));
    FilterWindow* pfw = FilterBy({"k"});
    ASSERT_NE(pfw, nullptr);
    ASSERT_EQ(pfw->list.Count(), 3u);
    WinSetWindowPos(pfw->hwndFrame, NULLHANDLE, 30, 30, 600, 300, SWP_MOVE | SWP_SIZE);
    pfw->iCursor = 2;  // the first entries in their own colours
    WinInvalidateRect(WinWindowFromID(pfw->hwndClient, 1), nullptr, FALSE);
    const QImage img = Grab(WinWindowFromID(pfw->hwndClient, 1));
    const QRgb rgbRed = GpiInternalColor(CLR_RED).rgb() & 0xFFFFFF;
    const QRgb rgbYellow = GpiInternalColor(CLR_YELLOW).rgb() & 0xFFFFFF;
    const QRgb rgbMark = GpiInternalColor(CLR_MARK).rgb() & 0xFFFFFF;
    int xLast = 0;
    EXPECT_GT(CountIn(img, 0, rgbRed, &xLast), 0);
    EXPECT_GE(xLast, img.width() - 3);  // the whole line
    const int cYellow = CountIn(img, 1, rgbYellow, &xLast);
    EXPECT_GT(cYellow, 0);
    EXPECT_LT(xLast, img.width() / 2);  // under the word only
    EXPECT_EQ(CountIn(img, 1, rgbRed), 0);
    EXPECT_GT(CountIn(img, 2, rgbMark), 0);
    EXPECT_EQ(CountIn(img, 1, rgbMark), 0);
    SetHighlights(nullptr, 0);
    SetMarks(nullptr, 0);
}

}  // namespace
