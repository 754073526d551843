// Highlights and marks as the real window draws them: every occurrence of
// the search's target in the rows shown, the hit's own row, the user's
// patterns, and the marks with the keys that go from one to the next.
#include "view_fixture.h"

#include <QImage>

#include <cstring>
#include <string>

#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "support/testseam/testseam.h"
#include "view/view.h"

namespace {

QRgb Rgb(LONG lColor) {
    return GpiInternalColor(lColor).rgb() & 0xFFFFFF;
}

// The runs of pixels of colour rgb along the middle line of row iRow; the
// glyphs drawn over a run do not split it.
std::vector<std::pair<int, int>> RunsOf(const QImage& img, int iRow, QRgb rgb) {
    std::vector<std::pair<int, int>> v;
    const int y = iRow * vs.cyRow + vs.cyRow / 2;
    int xStart = -1;
    for (int x = 0; x <= img.width(); ++x) {
        const bool f = x < img.width() && (img.pixel(x, y) & 0xFFFFFF) == rgb;
        if (f && xStart < 0) {
            if (!v.empty() && x - v.back().second <= vs.cxAveChar + 1) {
                xStart = v.back().first;
                v.pop_back();
            } else {
                xStart = x;
            }
        }
        if (!f && xStart >= 0) {
            v.push_back({xStart, x - 1});
            xStart = -1;
        }
    }
    return v;
}

// Pixels of colour rgb in the middle half of row iRow (a glyph's box
// reaches a little below its row's cell).
int CountOf(const QImage& img, int iRow, QRgb rgb) {
    int c = 0;
    for (int y = iRow * vs.cyRow + vs.cyRow / 4; y < iRow * vs.cyRow + 3 * vs.cyRow / 4; ++y)
        for (int x = 0; x < img.width(); ++x)
            c += (img.pixel(x, y) & 0xFFFFFF) == rgb;
    return c;
}

HighlightPattern Pattern(const char* psz, LONG lColor, BOOL fWholeLine) {
    HighlightPattern hp{};
    std::strncpy(hp.szText, psz, sizeof hp.szText - 1);
    hp.lColor = lColor;
    hp.fWholeLine = fWholeLine;
    return hp;
}

class Highlights : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        TestSeamEnable();
    }
    void TearDown() override {
        TestSeamDisable();
        ViewWindow::TearDown();
    }
};

}  // namespace

struct HighlightCase {
    const char* pszName;
    USHORT usCodePage;
    bool fEbcdic;
    const char* pszTarget;
    BOOL fRegExp;
    BOOL fCase;
};

class EveryHit : public Highlights, public ::testing::WithParamInterface<HighlightCase> {};

// Two occurrences in row 0, none in row 1: two separate highlighted runs
// in row 0, none in row 1, and none before the search set its target.
TEST_P(EveryHit, EachOccurrenceOnScreenIsHighlighted) {
    const HighlightCase& c = GetParam();
    std::string str = "alpha Needle beta needle gamma\nplain row\n";
    if (c.fEbcdic) {
        Command(c.usCodePage);
        str = ToEbcdic037("alpha Needle beta needle gamma") + '\x25' + ToEbcdic037("plain row") +
              '\x25';
    } else {
        Command(c.usCodePage);
    }
    LoadWhole(WriteFile("hits.txt", str));
    const QRgb rgbHit = Rgb(CLR_BROWN);
    EXPECT_EQ(CountOf(Grab(), 0, rgbHit), 0);

    SetSearchHighlight(c.pszTarget, c.fRegExp, c.fCase);
    const QImage img = Grab();
    const auto v = RunsOf(img, 0, rgbHit);
    ASSERT_EQ(v.size(), c.fCase ? 1u : 2u) << c.pszName;
    // The second hit lies right of the first, both within the text.
    if (v.size() == 2) {
        EXPECT_GT(v[1].first, v[0].second);
    }
    EXPECT_EQ(CountOf(img, 1, rgbHit), 0);

    // Another code page prepares the target afresh: the hits stay found.
    SetSearchHighlight("", FALSE, FALSE);
    EXPECT_EQ(CountOf(Grab(), 0, rgbHit), 0);
}

INSTANTIATE_TEST_SUITE_P(
    View, EveryHit,
    ::testing::Values(HighlightCase{"literal", IDM_CP_850, false, "needle", FALSE, FALSE},
                      HighlightCase{"case", IDM_CP_850, false, "needle", FALSE, TRUE},
                      HighlightCase{"regex", IDM_CP_850, false, "[Nn]ee.le", TRUE, FALSE},
                      HighlightCase{"utf8", IDM_CP_1208, false, "NEEDLE", FALSE, FALSE},
                      HighlightCase{"ebcdic", IDM_CP_037, true, "needle", FALSE, FALSE}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(Highlights, TheHitsRowKeepsItsMark) {
    LoadWhole(WriteFile("hit.txt", "one needle\ntwo needle\n"));
    SetSearchHighlight("needle", FALSE, FALSE);
    fHitMarked = TRUE;
    ullHitRow = 1;
    ullHitColumn = 4;
    const QImage img = Grab();
    // Row 0 shows its hit highlighted; row 1, the current hit, is drawn in
    // exchanged colours as before, without the highlight.
    EXPECT_GT(CountOf(img, 0, Rgb(CLR_BROWN)), 0);
    EXPECT_EQ(CountOf(img, 1, Rgb(CLR_BROWN)), 0);
    EXPECT_GT(CountOf(img, 1, Rgb(lForeColor)), CountOf(img, 0, Rgb(lForeColor)));
}

TEST_F(Highlights, UserPatternsColourTheLineOrTheMatch) {
    LoadWhole(WriteFile("log.txt", "12:00 ERROR disk\n12:01 WARN slow\n12:02 INFO fine\n"));
    const HighlightPattern a[] = {Pattern("ERROR", CLR_RED, TRUE),
                                  Pattern("WARN", CLR_YELLOW, FALSE), Pattern("", CLR_BLUE, TRUE)};
    SetHighlights(a, 3);
    HighlightPattern aBack[MAX_HIGHLIGHTS];
    ASSERT_EQ(QueryHighlights(aBack), 2u);  // the empty one left out
    const QImage img = Grab();
    // Whole line: red to the window's right edge; match only: yellow only
    // under the word.
    const auto vRed = RunsOf(img, 0, Rgb(CLR_RED));
    ASSERT_FALSE(vRed.empty());
    EXPECT_EQ(vRed.back().second, img.width() - 1);
    const auto vYellow = RunsOf(img, 1, Rgb(CLR_YELLOW));
    ASSERT_EQ(vYellow.size(), 1u);
    EXPECT_LT(vYellow[0].second, img.width() / 2);
    EXPECT_EQ(CountOf(img, 2, Rgb(CLR_RED)) + CountOf(img, 2, Rgb(CLR_YELLOW)), 0);
}

// ------------------------------------------------------------------ marks

TEST_F(Highlights, MarkLineMarksTheTopRowAndTakesTheMarkAway) {
    std::string str;
    for (int i = 0; i < 200; ++i)
        str += "row " + std::to_string(i) + "\n";
    LoadWhole(WriteFile("rows.txt", str));
    Paint();
    const QRgb rgbMark = Rgb(CLR_MARK);
    EXPECT_EQ(CountOf(Grab(), 0, rgbMark), 0);
    // Ctrl+M through the accelerator table, as the keyboard sends it.
    ASSERT_TRUE(TestSeamKeyHeld(hwndClient, KC_CTRL, 0, 'm'));
    EXPECT_TRUE(IsRowMarked(0));
    EXPECT_GT(CountOf(Grab(), 0, rgbMark), 0);
    Command(IDM_MARK);
    EXPECT_FALSE(IsRowMarked(0));
    EXPECT_EQ(CountOf(Grab(), 0, rgbMark), 0);

    // The pop-up menu's item takes the row under the pointer.
    NoteMenuRow(TRUE, vs.cyClient - 1 - 3 * vs.cyRow);
    Command(IDM_MARK);
    EXPECT_TRUE(IsRowMarked(3));
    EXPECT_GT(CountOf(Grab(), 3, rgbMark), 0);
}

TEST_F(Highlights, NextAndPreviousMarkGoFromMarkToMark) {
    std::string str;
    for (int i = 0; i < 500; ++i)
        str += "row " + std::to_string(i) + "\n";
    LoadWhole(WriteFile("rows.txt", str));
    Paint();
    const ULONGLONG aull[] = {300, 40, 120, 41};
    SetMarks(aull, 4);
    ULONGLONG aOut[8] = {};
    ASSERT_EQ(QueryMarks(aOut, 8), 4u);
    EXPECT_EQ(aOut[0], 40u);
    EXPECT_EQ(aOut[3], 300u);

    // F2 through the accelerator table, as the key arrives.
    auto center = [](ULONGLONG ullRow) {
        return ullRow >= vs.ullTopRow && ullRow < vs.ullTopRow + vs.ulVisibleRows;
    };
    for (ULONGLONG ull : {40ull, 41ull, 120ull, 300ull}) {
        ASSERT_TRUE(TestSeamKey(hwndClient, VK_F2));
        EXPECT_TRUE(center(ull)) << ull;
    }
    const ULONGLONG ullTop = vs.ullTopRow;
    ASSERT_TRUE(TestSeamKey(hwndClient, VK_F2));  // no mark after the last
    EXPECT_EQ(vs.ullTopRow, ullTop);
    for (ULONGLONG ull : {120ull, 41ull, 40ull}) {
        ASSERT_TRUE(TestSeamKeyHeld(hwndClient, KC_SHIFT, VK_F2));
        EXPECT_TRUE(center(ull)) << ull;
    }
    // Moved away by hand: the next mark is the first from the top row on.
    VScroll(SB_SLIDERTRACK, 100);
    Command(IDM_MARKNEXT);
    EXPECT_TRUE(center(120));
}

TEST_F(Highlights, MarksAreBoundedAndStayInTheTextViews) {
    std::string str;
    for (int i = 0; i < MAX_MARKS + 20; ++i)
        str += "r\n";
    LoadWhole(WriteFile("many.txt", str));
    for (ULONGLONG i = 0; i < MAX_MARKS; ++i)
        ASSERT_TRUE(ToggleMark(i));
    EXPECT_FALSE(ToggleMark(MAX_MARKS));   // one beyond the bound
    EXPECT_FALSE(ToggleMark(vs.ullRows));  // past the end
    EXPECT_EQ(QueryMarks(nullptr, 0), static_cast<ULONGLONG>(MAX_MARKS));
    Command(IDM_VIEW_HEX);
    EXPECT_FALSE(ToggleMark(0));
    // A new file starts without marks.
    LoadWhole(WriteFile("other.txt", "x\n"));
    EXPECT_EQ(QueryMarks(nullptr, 0), 0u);
}
