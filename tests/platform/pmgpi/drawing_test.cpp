/*
 * Draws text through presentation spaces into a small image and checks the pixels and the current
 * position afterwards. The fixture connects an image, a painter on it and a space that uses the
 * painter, all with one known font so that positions can be computed from its metrics. Many tests
 * draw a reference, take a snapshot, clear the image, draw the same text another way and require
 * identical pixels. Reading pixels ends and restarts the painter, which resets its state, so a
 * clip has to be set again after each reading.
 */
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char FULL_BLOCK = '\xDB';  // in 850 and 437

// A presentation space painting into an image, with a known fixed font.
class Drawing : public testing::Test {
protected:
    static constexpr int W = 240, H = 48;

    void SetUp() override {
        img = QImage(W, H, QImage::Format_RGB32);
        img.fill(Qt::black);
        // The space draws with this painter, so the painter is created first and TearDown removes
        // it last.
        painter = std::make_unique<QPainter>(&img);
        hps = MakeSpace(QRect());
        ASSERT_NE(hps, NULLHANDLE);
        // Read after MakeSpace has selected the font, so the cell width and heights used in the
        // tests belong to the test font.
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    }
    // A space on the painter in code page 850 with the test font, white
    // text overpainting, backgrounds left alone.
    HPS MakeSpace(const QRect& rcBounds) {
        HPS hpsNew = GpiInternalCreatePaintPS(nullptr, painter.get(), rcBounds);
        FATTRS fat{};
        fat.usRecordLength = sizeof fat;
        std::strcpy(fat.szFacename, "DejaVu Sans Mono");
        fat.usCodePage = 850;
        fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
        // 16.16 fixed point: 16 << 16 stands for a box of 16.0 by 16.0.
        SIZEF box{16 << 16, 16 << 16};
        // The order matters: the logical font is created under the id 1 before GpiSetCharSet
        // selects that id. The first failing step skips the others.
        if (!hpsNew || !GpiSetCp(hpsNew, 850) ||
            GpiCreateLogFont(hpsNew, nullptr, 1, &fat) != FONT_MATCH || !GpiSetCharSet(hpsNew, 1) ||
            !GpiSetCharBox(hpsNew, &box)) {
            // The function returns a value, so a fatal assertion cannot be used here. The failure
            // is recorded and the handle still goes back to the caller, who destroys it.
            ADD_FAILURE() << "test font not set up";
            return hpsNew;
        }
        GpiSetColor(hpsNew, CLR_WHITE);
        GpiSetMix(hpsNew, FM_OVERPAINT);
        GpiSetBackMix(hpsNew, BM_LEAVEALONE);
        return hpsNew;
    }
    void TearDown() override {
        // Ending a space can still draw, namely the bytes of a character left incomplete, so it
        // has to happen while the painter exists.
        GpiInternalDestroyPS(hps);
        painter.reset();
    }

    // The pixel at x and y counted from the bottom, as the presentation
    // space counts.
    QColor At(int x, int y) {
        // The painter is ended so that the image is complete and not in use while it is read, then
        // started again for further drawing.
        painter->end();
        // Image rows count from the top: with a height of 48, y = 10 is row 37.
        QColor c = img.pixelColor(x, H - 1 - y);
        painter->begin(&img);
        return c;
    }
    QImage Snapshot() {
        painter->end();
        // A separate copy, which later drawing and fill calls on img do not alter.
        QImage copy = img.copy();
        painter->begin(&img);
        return copy;
    }
    LONG Draw(LONG x, LONG y, const std::string& s) {
        POINTL ptl{x, y};
        return GpiCharStringAt(hps, &ptl, static_cast<LONG>(s.size()), s.data());
    }
    // Where the next string would start, that is, the end of the last one drawn.
    LONG PosX() {
        POINTL ptl{};
        GpiQueryCurrentPosition(hps, &ptl);
        return ptl.x;
    }

    QImage img;
    std::unique_ptr<QPainter> painter;
    HPS hps = NULLHANDLE;
    FONTMETRICS fm{};
};

}  // namespace

TEST_F(Drawing, BaselineCountsFromTheBottom) {
    ASSERT_EQ(Draw(0, 10, std::string(1, FULL_BLOCK)), GPI_OK);
    // The middle of the first cell, away from edges where rounding could decide the colour. The
    // full block makes each pixel tested inside the cell an inked one.
    const int cx = fm.lEmInc / 2;
    EXPECT_EQ(At(cx, 12), QColor(Qt::white)) << "just above the baseline";
    EXPECT_EQ(At(cx, 10 + fm.lMaxAscender + 2), QColor(Qt::black)) << "above the cell";
    EXPECT_EQ(At(cx, 10 - fm.lMaxDescender - 2), QColor(Qt::black)) << "below the cell";
    EXPECT_EQ(At(fm.lEmInc + 2, 12), QColor(Qt::black)) << "right of the cell";
}

TEST_F(Drawing, ColourIndexesOfTheDefaultTable) {
    // CLR_NEUTRAL, CLR_BACKGROUND and CLR_DEFAULT follow the desktop palette, so their expected
    // values are read at run time and not written as numbers.
    const QPalette pal = QGuiApplication::palette();
    struct Case {
        LONG lIndex;
        QColor want;
    };
    const Case cases[] = {
        {CLR_WHITE, QColor(255, 255, 255)},
        {CLR_BLACK, QColor(0, 0, 0)},
        {CLR_BLUE, QColor(0, 0, 255)},
        {CLR_RED, QColor(255, 0, 0)},
        {CLR_PINK, QColor(255, 0, 255)},
        {CLR_GREEN, QColor(0, 255, 0)},
        {CLR_CYAN, QColor(0, 255, 255)},
        {CLR_YELLOW, QColor(255, 255, 0)},
        {CLR_DARKGRAY, QColor(128, 128, 128)},
        {CLR_DARKBLUE, QColor(0, 0, 128)},
        {CLR_DARKRED, QColor(128, 0, 0)},
        {CLR_DARKPINK, QColor(128, 0, 128)},
        {CLR_DARKGREEN, QColor(0, 128, 0)},
        {CLR_DARKCYAN, QColor(0, 128, 128)},
        {CLR_BROWN, QColor(128, 128, 0)},
        {CLR_PALEGRAY, QColor(204, 204, 204)},
        {CLR_NEUTRAL, pal.color(QPalette::WindowText)},
        {CLR_BACKGROUND, pal.color(QPalette::Window)},
    };
    const int cx = fm.lEmInc / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lIndex);
        EXPECT_EQ(GpiInternalColor(c.lIndex), c.want);
        // As text colour (a full block covers its cell) and as the colour
        // of overpainted cells.
        ASSERT_TRUE(GpiSetColor(hps, c.lIndex));
        // The previous round left overpainting on, so it is switched off again for the text colour
        // check.
        ASSERT_TRUE(GpiSetBackMix(hps, BM_LEAVEALONE));
        Draw(0, 10, std::string(1, FULL_BLOCK));
        EXPECT_EQ(At(cx, 14), c.want);
        ASSERT_TRUE(GpiSetBackColor(hps, c.lIndex));
        ASSERT_TRUE(GpiSetBackMix(hps, BM_OVERPAINT));
        // A blank has no ink, so the pixel shows the background colour alone. It is drawn in the
        // fifth cell, clear of the block in the first.
        Draw(fm.lEmInc * 4, 10, " ");
        EXPECT_EQ(At(fm.lEmInc * 4 + cx, 14), c.want);
    }
    // The default is the window text in front and the window behind.
    EXPECT_EQ(GpiInternalColor(CLR_DEFAULT), pal.color(QPalette::Window));
    ASSERT_TRUE(GpiSetColor(hps, CLR_DEFAULT));
    ASSERT_TRUE(GpiSetBackColor(hps, CLR_DEFAULT));
    Draw(0, 10, std::string(1, FULL_BLOCK) + " ");
    EXPECT_EQ(At(cx, 14), pal.color(QPalette::WindowText));
    EXPECT_EQ(At(fm.lEmInc + cx, 14), pal.color(QPalette::Window));

    // -4 and 16 lie one step outside the indexes, and the last value shows that an RGB number is
    // not taken as a colour.
    for (LONG bad : {-4L, 16L, 0x00FF0000L}) {
        EXPECT_FALSE(GpiSetColor(hps, bad)) << bad;
        EXPECT_FALSE(GpiSetBackColor(hps, bad)) << bad;
    }
    // The refused calls left the colour that was set before them.
    EXPECT_EQ(GpiQueryColor(hps), CLR_DEFAULT);
}

TEST_F(Drawing, BackMixOverpaintFillsExactlyTheCells) {
    GpiSetBackColor(hps, CLR_RED);
    // Leave-alone: a blank leaves the background.
    Draw(10, 20, "   ");
    EXPECT_EQ(At(15, 22), QColor(Qt::black));

    GpiSetBackMix(hps, BM_OVERPAINT);
    Draw(10, 20, "   ");
    const LONG xEnd = PosX();
    // Three blanks starting at 10 end at 10 plus three cell widths; the cells cover the pixels
    // from 10 to xEnd - 1.
    EXPECT_EQ(xEnd, 10 + std::lround(3 * fm.lEmInc));
    const QColor red(Qt::red);
    // The fill runs from yBottom up to yTop - 1, ascender plus descender rows in all. The outside
    // checks on the right, above and below leave one pixel of slack for rounding, while the left
    // edge is checked exactly.
    const LONG yTop = 20 + fm.lMaxAscender, yBottom = 20 - fm.lMaxDescender;
    EXPECT_EQ(At(10, 20), red);
    EXPECT_EQ(At(xEnd - 1, 20), red);
    EXPECT_EQ(At(10, yTop - 1), red);
    EXPECT_EQ(At(10, yBottom), red);
    EXPECT_EQ(At(9, 20), QColor(Qt::black));
    EXPECT_EQ(At(xEnd + 1, 20), QColor(Qt::black));
    EXPECT_EQ(At(12, yTop + 1), QColor(Qt::black));
    EXPECT_EQ(At(12, yBottom - 2), QColor(Qt::black));
}

TEST_F(Drawing, PiecesContinueWhereTheLastEnded) {
    Draw(3, 12, "Hex 41 42 |AB|");
    const QImage whole = Snapshot();
    const LONG xWhole = PosX();
    img.fill(Qt::black);
    Draw(3, 12, "Hex 4");
    // GpiCharString takes no point: it continues at the current position. The pieces of 5, 5 and 4
    // bytes make up the 14 of the whole string.
    ASSERT_EQ(GpiCharString(hps, 5, "1 42 "), GPI_OK);
    ASSERT_EQ(GpiCharString(hps, 4, "|AB|"), GPI_OK);
    EXPECT_EQ(PosX(), xWhole);
    // Equal pixels, and not only equal end positions, show that no piece was shifted by rounding
    // along the way.
    EXPECT_TRUE(Snapshot() == whole);
}

TEST_F(Drawing, Utf8CharacterCutBetweenPiecesShowsWhole) {
    ASSERT_TRUE(GpiSetCp(hps, 1208));
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xE2\x94\x80z";
    Draw(1, 10, s);
    const QImage whole = Snapshot();
    const LONG xWhole = PosX();
    // Tries every split of the 10 bytes. Splits at 1, 3, 6 and 9 fall between characters; the
    // others fall inside one, such as 2, which leaves C3 in the first piece and A9 in the second.
    // The first piece must hold such a start back until the second completes it.
    for (std::size_t k = 1; k < s.size(); ++k) {
        SCOPED_TRACE(k);
        img.fill(Qt::black);
        Draw(1, 10, s.substr(0, k));
        ASSERT_EQ(GpiCharString(hps, static_cast<LONG>(s.size() - k), s.data() + k), GPI_OK);
        EXPECT_EQ(PosX(), xWhole);
        EXPECT_TRUE(Snapshot() == whole);
    }
}

TEST_F(Drawing, CutCharacterNeverCompletedShowsAsBytes) {
    // Under 850 the same bytes show one glyph each; so must a start of a
    // UTF-8 character that no piece completes, whatever comes next.
    const std::string s = "x\xE2\x82";
    // The fixture's space is in page 850, so this reference shows 'x' and one glyph for each of
    // the two remaining bytes, in two rows.
    Draw(1, 10, s);
    Draw(1, 30, s);
    const QImage want = Snapshot();
    struct Case {
        const char* pszNext;
        std::function<void(HPS)> next;
        // Set when the action itself destroys the space, so that the loop does not destroy it a
        // second time.
        bool fEndsSpace = false;
    };
    const Case cases[] = {
        {"a new string",
         [](HPS h) {
             // Moving to a new position is enough to give up on the held bytes, even when the new
             // string is empty.
             POINTL ptl{100, 30};
             GpiCharStringAt(h, &ptl, 0, "");
         }},
        {"a colour", [](HPS h) { GpiSetColor(h, CLR_RED); }},
        {"the code page", [](HPS h) { GpiSetCp(h, 850); }},
        {"the end", [](HPS h) { GpiInternalDestroyPS(h); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszNext);
        img.fill(Qt::black);
        // Each case gets its own space, because one of them ends it and the others change its
        // colour or page.
        HPS h = GpiInternalCreatePaintPS(nullptr, painter.get());
        FATTRS fat{};
        std::strcpy(fat.szFacename, "DejaVu Sans Mono");
        GpiCreateLogFont(h, nullptr, 1, &fat);
        GpiSetCharSet(h, 1);
        SIZEF box{16 << 16, 16 << 16};
        GpiSetCharBox(h, &box);
        GpiSetColor(h, CLR_WHITE);
        ASSERT_TRUE(GpiSetCp(h, 1208));
        POINTL ptl{1, 10};
        GpiCharStringAt(h, &ptl, 3, s.data());
        ptl.y = 30;
        // This second string settles the cut tail of the first row; the tail of this row stays
        // pending until c.next acts.
        GpiCharStringAt(h, &ptl, 3, s.data());
        c.next(h);
        if (!c.fEndsSpace)
            GpiInternalDestroyPS(h);
        // Compared after the space is gone, so what its end draws is included. With the colour
        // case, the held bytes must still come out white, the colour they were sent in.
        EXPECT_TRUE(Snapshot() == want);
    }
}

TEST_F(Drawing, AtMost512BytesACall) {
    const std::string s512(512, 'x');
    ASSERT_EQ(Draw(0, 10, s512), GPI_OK);
    const LONG x512 = PosX();
    // Allows for rounding, since the advance of a single cell need not be a whole pixel: the end
    // may lie from one pixel below 512 cells to one extra pixel per cell.
    EXPECT_GE(x512, 512 * fm.lEmInc - 1);
    EXPECT_LE(x512, 512 * (fm.lEmInc + 1));

    img.fill(Qt::black);
    const QImage blank = Snapshot();
    for (LONG lCount : {513L, 2048L, -1L}) {
        SCOPED_TRACE(lCount);
        // The buffer really holds lCount bytes where that is positive, so a refusal comes from the
        // count and not from short data.
        std::string s(lCount > 0 ? lCount : 1, FULL_BLOCK);
        POINTL ptl{5, 10};
        EXPECT_EQ(GpiCharStringAt(hps, &ptl, lCount, s.data()), GPI_ERROR);
        EXPECT_EQ(GpiCharString(hps, lCount, s.data()), GPI_ERROR);
        // A refused call is refused as a whole; it does not draw or advance over the first 512
        // bytes.
        EXPECT_EQ(PosX(), x512) << "the position does not move";
        EXPECT_TRUE(Snapshot() == blank) << "nothing is drawn";
    }
    // With a count of zero the pointer is not needed, so null is accepted and the call succeeds.
    EXPECT_EQ(GpiCharString(hps, 0, nullptr), GPI_OK);
}

TEST_F(Drawing, EbcdicBytesDrawLikeTheirAsciiTwin) {
    const std::string ascii = "Hello, World! 0x1F [ok] ~|";
    // The same text in code page 037.
    const unsigned char e[] = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x6B, 0x40, 0xE6, 0x96,
                               0x99, 0x93, 0x84, 0x5A, 0x40, 0xF0, 0xA7, 0xF1, 0xC6,
                               0x40, 0xBA, 0x96, 0x92, 0xBB, 0x40, 0xA1, 0x4F};
    // One EBCDIC byte for each ASCII character, 26 in all; a missing byte would otherwise show up
    // only as a puzzling pixel difference.
    ASSERT_EQ(sizeof e, ascii.size());
    Draw(2, 10, ascii);
    const QImage want = Snapshot();
    img.fill(Qt::black);
    ASSERT_TRUE(GpiSetCp(hps, 37));
    Draw(2, 10, std::string(reinterpret_cast<const char*>(e), sizeof e));
    // 0xC8 in page 037 and 0x48 in 850 are both 'H', so both spaces must reach the same glyph and
    // the same cell.
    EXPECT_TRUE(Snapshot() == want);
}

TEST_F(Drawing, WideAndMissingGlyphsKeepTheColumns) {
    // Under 1208 a character the fixed font lacks is drawn from another
    // font; the characters after it stay on the cell grid.
    ASSERT_TRUE(GpiSetCp(hps, 1208));
    const std::string s =
        "a\xE2\x88\x80"
        "b\xF0\x9F\x98\x80"
        "c";
    Draw(0, 10, s);
    const LONG x = PosX();
    // The end position measured in cells. It has to be close to a whole number, which a glyph
    // advancing by its own font's width would upset.
    const double cells = static_cast<double>(x) / fm.lEmInc;
    EXPECT_NEAR(cells, std::round(cells), 0.05);
    // Five characters take at least five cells; the bound is open upwards because a wide character
    // may take two.
    EXPECT_GE(std::lround(cells), 5);
}

TEST_F(Drawing, PaintersClipIsHonoured) {
    // Set after the space was created, so the clip has to take effect at drawing time. Twenty
    // blocks reach well past x = 60, which would be white without it.
    painter->setClipRect(0, 0, 40, H);
    Draw(0, 10, std::string(20, FULL_BLOCK));
    EXPECT_EQ(At(20, 14), QColor(Qt::white));
    EXPECT_EQ(At(60, 14), QColor(Qt::black));
}

TEST(MeasuringSpace, DrawsNothingButMoves) {
    HPS hps = GpiInternalCreateMeasurePS(nullptr);
    // No painter belongs to this space, yet the string call succeeds and advances, which is what
    // measuring relies on.
    EXPECT_EQ(GpiInternalPainter(hps), nullptr);
    POINTL ptl{7, 9};
    EXPECT_EQ(GpiCharStringAt(hps, &ptl, 3, "abc"), GPI_OK);
    POINTL now{};
    ASSERT_TRUE(GpiQueryCurrentPosition(hps, &now));
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    // Three cells from the start at 7, with two pixels allowed for rounding. The height stays at
    // 9, since text only moves the position sideways.
    EXPECT_NEAR(now.x, 7 + 3 * fm.lEmInc, 2);
    EXPECT_EQ(now.y, 9);
    GpiInternalDestroyPS(hps);
}

// A paint space knows the part of the window its paint may change and skips
// text outside it: whatever it draws inside must be what an unbounded space
// draws there, for rows starting left of the window, rows above and below
// the bounds, and the position after each string.
TEST_F(Drawing, BoundedSpaceDrawsInsideItsBoundsAsAnUnboundedOne) {
    // Covers columns 37 to 97 and rows 9 to 25 from the top. Counted from the bottom, as the rows
    // of text below are, that is 22 to 38.
    const QRect rcBounds(37, 9, 61, 17);  // widget coordinates, y down
    std::string strRow;
    // Ninety different characters, '!' to 'z', so that text shifted by even one cell gives a
    // different picture.
    for (int i = 0; i < 90; ++i)
        strRow += static_cast<char>('!' + i % 90);
    struct Row {
        LONG x, y;
        std::string str;
    };
    const Row aRows[] = {
        {-45, 34, strRow},  // starts left of the window, overhangs the bounds
        {5, 24, strRow},    // descenders reach into the bounds
        {5, 14, strRow},
        {5, 44, "above"},  // wholly above the bounds
        {5, 2, "below"},   // wholly below them
        {70, 20,
         "Wide \xE2\x82\xAC"
         "\xF0\x9F\x98\x80"
         " pairs"},  // not one cell a unit
    };
    GpiSetCp(hps, 1208);
    auto drawAll = [&](HPS hpsDraw, std::vector<LONG>* pPositions) {
        for (const Row& row : aRows) {
            POINTL ptl{row.x, row.y};
            GpiCharStringAt(hpsDraw, &ptl, static_cast<LONG>(row.str.size()), row.str.data());
            POINTL now{};
            GpiQueryCurrentPosition(hpsDraw, &now);
            pPositions->push_back(now.x);
        }
    };
    // The unbounded space is clipped to the same rectangle, so the two images can differ only by
    // what is drawn inside it.
    painter->setClipRect(rcBounds);
    std::vector<LONG> posUnbounded, posBounded;
    // The fixture's space was made with an empty rectangle, which sets no bounds, so it serves as
    // the reference.
    drawAll(hps, &posUnbounded);
    const QImage unbounded = Snapshot();

    img.fill(Qt::black);
    painter->setClipRect(rcBounds);  // the snapshot ended the painter
    HPS hpsBounded = MakeSpace(rcBounds);
    ASSERT_NE(hpsBounded, NULLHANDLE);
    ASSERT_TRUE(GpiSetCp(hpsBounded, 1208));
    drawAll(hpsBounded, &posBounded);
    GpiInternalDestroyPS(hpsBounded);
    const QImage bounded = Snapshot();

    // Skipped text must still be measured: the position after each row, including the rows wholly
    // outside, has to match.
    EXPECT_EQ(posBounded, posUnbounded);
    EXPECT_TRUE(bounded == unbounded);
    // The bounds did get ink: the comparison is not between two blanks.
    int cInk = 0;
    for (int y = rcBounds.top(); y <= rcBounds.bottom(); ++y)
        for (int x = rcBounds.left(); x <= rcBounds.right(); ++x)
            cInk += bounded.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(cInk, 50);
}
