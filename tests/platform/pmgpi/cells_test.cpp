// A fixed-pitch font lays every character in its cell, also a glyph that
// comes from a wider fallback font: the columns, the maximum character
// increment and the current position all count cells.
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The desktop's fixed font, the presentation space's default: the usual
// one (Noto Sans Mono) has no PC glyphs for the control bytes (☺ ☻ ♥ ...),
// which come from a fallback font with a wider advance.
class Cells : public testing::Test {
protected:
    static constexpr int W = 400, H = 40;

    void SetUp() override {
        img = QImage(W, H, QImage::Format_RGB32);
        img.fill(Qt::black);
        painter = std::make_unique<QPainter>(&img);
        hps = GpiInternalCreatePaintPS(nullptr, painter.get());
        ASSERT_TRUE(GpiSetCp(hps, 850));
        GpiSetColor(hps, CLR_WHITE);
        GpiSetMix(hps, FM_OVERPAINT);
        GpiSetBackMix(hps, BM_LEAVEALONE);
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        ASSERT_GT(fm.lEmInc, 0);
    }
    void TearDown() override {
        if (hps)
            GpiInternalDestroyPS(hps);
        painter.reset();
    }

    LONG Draw(LONG x, const std::string& s) {
        POINTL ptl{x, 10};
        EXPECT_EQ(GpiCharStringAt(hps, &ptl, static_cast<LONG>(s.size()), s.data()), GPI_OK);
        GpiQueryCurrentPosition(hps, &ptl);
        return ptl.x;
    }
    // Columns of pixels with ink between x0 and x1.
    int InkColumns(int x0, int x1) {
        painter->end();
        int c = 0;
        for (int x = std::max(0, x0); x < std::min(x1, W); ++x)
            for (int y = 0; y < H; ++y)
                if (img.pixelColor(x, y) != QColor(Qt::black)) {
                    ++c;
                    break;
                }
        painter->begin(&img);
        return c;
    }

    QImage img;
    std::unique_ptr<QPainter> painter;
    HPS hps = NULLHANDLE;
    FONTMETRICS fm{};
};

}  // namespace

TEST_F(Cells, MaxCharIncIsTheCellInEveryPage) {
    for (ULONG cp : {850u, 437u, 37u, 500u, 1208u}) {
        SCOPED_TRACE(cp);
        ASSERT_TRUE(GpiSetCp(hps, cp));
        FONTMETRICS f{};
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof f, &f));
        EXPECT_EQ(f.lMaxCharInc, f.lEmInc);
    }
}

TEST_F(Cells, FallbackGlyphsTakeOneCellAndStayInIt) {
    const LONG cx = fm.lEmInc;
    // Eight control bytes with PC glyphs, then a letter.
    const std::string s =
        "\x01\x02\x03\x04\x05\x06\x0B\x0C"
        "X";
    EXPECT_EQ(Draw(0, s), 9 * cx);
    EXPECT_GT(InkColumns(0, 8 * cx), 0);
    // Nothing right of the letter's cell.
    EXPECT_EQ(InkColumns(9 * cx + 1, W), 0);
}

TEST_F(Cells, EastAsianWideCharactersKeepTwoCells) {
    ASSERT_TRUE(GpiSetCp(hps, 1208));
    const LONG cx = fm.lEmInc;
    // a, U+4E2D (wide), b, U+263A (narrow, from a fallback font), c
    EXPECT_EQ(Draw(0,
                   "a\xE4\xB8\xAD"
                   "b\xE2\x98\xBA"
                   "c"),
              6 * cx);
}

TEST_F(Cells, SoftHyphenAndFormatCharactersKeepTheirCells) {
    // Byte 0xF0 of 850 is the soft hyphen, which text layout would hide
    // (and close up): it shows as a hyphen in its cell. Under 1208 the
    // characters that lay out as nothing (a byte-order mark, a zero-width
    // space) keep their cell too, so the characters after them stay put.
    const LONG cx = fm.lEmInc;
    EXPECT_EQ(Draw(0, "\xF0\xF0\xF0X"), 4 * cx);
    EXPECT_GT(InkColumns(0, 3 * cx), 0);
    EXPECT_GT(InkColumns(3 * cx, 4 * cx), 0) << "the letter in the fourth cell";
    EXPECT_EQ(InkColumns(4 * cx + 1, W), 0);

    img.fill(Qt::black);
    ASSERT_TRUE(GpiSetCp(hps, 1208));
    EXPECT_EQ(Draw(0,
                   "\xEF\xBB\xBF"
                   "a\xE2\x80\x8B"
                   "b\xC2\xAD"
                   "X"),
              6 * cx);
    EXPECT_GT(InkColumns(5 * cx, 6 * cx), 0) << "the letter in the sixth cell";
    EXPECT_EQ(InkColumns(6 * cx + 1, W), 0);
}
