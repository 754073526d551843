/*
 * Checks font selection and metrics in the Gpi calls against what Qt reports for the same faces.
 * The fixture gives each of its tests a fresh measuring presentation space; a test then creates a
 * logical font under a local id, selects it, sets the character box if the font is an outline one,
 * and reads the metrics back. That order matters: an id must exist before it can be selected, and
 * must be deselected before it can be deleted. The tests without the fixture cover dead handles
 * and the conversions between Qt fonts, face names and FATTRS.
 */
#include "platform/pmgpi/codepages_internal.h"
#include "platform/pmgpi/gpi_font.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The baseline extent decides the kind of font. Zero asks for an outline font, which takes its
// size from the character box; any other value clears the outline flag and asks for an image font
// with that cell height.
FATTRS Attrs(const char* pszFace, USHORT fsSelection = 0, LONG lMaxBaselineExt = 0) {
    FATTRS fat{};
    fat.usRecordLength = sizeof(FATTRS);
    fat.fsSelection = fsSelection;
    // The structure starts zeroed and at most FACESIZE - 1 bytes are copied, so the name stays
    // terminated even when it is too long.
    std::strncpy(fat.szFacename, pszFace, FACESIZE - 1);
    fat.usCodePage = 850;
    fat.lMaxBaselineExt = lMaxBaselineExt;
    fat.fsFontUse = lMaxBaselineExt ? 0 : FATTR_FONTUSE_OUTLINE;
    return fat;
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
// failed query the caller still goes on to compare this structure.
FONTMETRICS Metrics(HPS hps) {
    FONTMETRICS fm{};
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    return fm;
}

class Fonts : public testing::Test {
protected:
    void SetUp() override {
        hps = GpiInternalCreateMeasurePS(nullptr);
        ASSERT_NE(hps, NULLHANDLE);
    }
    void TearDown() override { GpiInternalDestroyPS(hps); }

    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with
    // whatever font was selected before.
    void Select(const FATTRS& fat) {
        ASSERT_NE(GpiCreateLogFont(hps, nullptr, 1, &fat), GPI_ERROR);
        ASSERT_TRUE(GpiSetCharSet(hps, 1));
    }
    // gtest runs TearDown even after SetUp has failed, so this may still be NULLHANDLE when it is
    // destroyed.
    HPS hps = NULLHANDLE;
};

}  // namespace

TEST_F(Fonts, DefaultFontIsTheDesktopFixedFont) {
    FONTMETRICS fm = Metrics(hps);
    // QFontInfo resolves the request to the family really in use, which is what the metrics have
    // to name.
    QFontInfo want(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_STREQ(fm.szFamilyname, want.family().toLocal8Bit().constData());
    EXPECT_TRUE(fm.fsType & FM_TYPE_FIXED);
    EXPECT_GT(fm.lMaxBaselineExt, 0);
    EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
    EXPECT_GT(fm.lEmInc, 0);
    EXPECT_GT(fm.lAveCharWidth, 0);
}

// Monospaced faces the set-up installs, one of them (Noto Sans Mono) not
// marked fixed-pitch in its own header: both are laid out in whole cells.
TEST_F(Fonts, MonospacedFacesAreFixedPitchWhatTheirHeadersSay) {
    for (const char* pszFace : {"DejaVu Sans Mono", "Noto Sans Mono"}) {
        SCOPED_TRACE(pszFace);
        // For a missing face Qt picks a substitute, and the checks below would then measure the
        // wrong font. The loop goes on so that the other face is still tested.
        if (QFontInfo(QFont(QString::fromLatin1(pszFace))).family() != QLatin1String(pszFace)) {
            ADD_FAILURE() << "not installed: scripts/install-deps.sh installs it";
            continue;
        }
        Select(Attrs(pszFace));
        // Box sizes are 16.16 fixed point: 13 << 16 is 13.0 pels.
        SIZEF box{13 << 16, 13 << 16};
        ASSERT_TRUE(GpiSetCharBox(hps, &box));
        FONTMETRICS fm = Metrics(hps);
        EXPECT_TRUE(fm.fsType & FM_TYPE_FIXED);
        EXPECT_EQ(fm.lMaxCharInc, fm.lEmInc);
        // Every character moves the position by one whole cell.
        POINTL ptl{0, 0};
        ASSERT_EQ(GpiCharStringAt(hps, &ptl, 6, "iiWW.m"), GPI_OK);
        POINTL now{};
        GpiQueryCurrentPosition(hps, &now);
        // The string mixes narrow and wide letters. With a cell of 8 pels the position must end at
        // exactly 48; advances with fractions, added up, would miss it.
        EXPECT_EQ(now.x, 6 * fm.lEmInc);
    }
}

TEST_F(Fonts, CharBoxSetsTheEmHeightOfALogicalFont) {
    Select(Attrs("DejaVu Sans Mono"));
    LONG lLastExtent = 0;
    // The sizes must rise, because each line height is compared with the one before. The em height
    // has to match the box exactly, while the line height depends on the face and only has to
    // grow.
    for (LONG em : {9, 13, 16, 27, 40}) {
        SCOPED_TRACE(em);
        SIZEF box{em << 16, em << 16};
        ASSERT_TRUE(GpiSetCharBox(hps, &box));
        FONTMETRICS fm = Metrics(hps);
        EXPECT_EQ(fm.lEmHeight, em);
        EXPECT_GT(fm.lMaxBaselineExt, lLastExtent);
        lLastExtent = fm.lMaxBaselineExt;
    }
    // Back on the default font the box no longer applies.
    ASSERT_TRUE(GpiSetCharSet(hps, LCID_DEFAULT));
    // The default em height depends on the desktop, so a new space that never had a box supplies
    // the expected value, not a constant.
    HPS hpsFresh = GpiInternalCreateMeasurePS(nullptr);
    EXPECT_EQ(Metrics(hps).lEmHeight, Metrics(hpsFresh).lEmHeight);
    GpiInternalDestroyPS(hpsFresh);
}

TEST_F(Fonts, AttributesReachTheFont) {
    FATTRS fatMono = Attrs("DejaVu Sans Mono"), fatNone = Attrs("No Such Face");
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fatMono), FONT_MATCH);
    // An unknown face is not an error: the id is still created, with a substitute behind it, and
    // is selected further down.
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 2, &fatNone), FONT_DEFAULT);
    FATTRS fatStyled = Attrs("DejaVu Sans", FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 3, &fatStyled), FONT_MATCH);

    ASSERT_TRUE(GpiSetCharSet(hps, 3));
    FONTMETRICS fm = Metrics(hps);
    EXPECT_STREQ(fm.szFamilyname, "DejaVu Sans");
    // The mask leaves out other selection bits the metrics may carry.
    EXPECT_EQ(fm.fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), FM_SEL_BOLD | FM_SEL_ITALIC);
    EXPECT_FALSE(fm.fsType & FM_TYPE_FIXED);

    ASSERT_TRUE(GpiSetCharSet(hps, 2));  // a substitute, still fixed pitch
    EXPECT_TRUE(Metrics(hps).fsType & FM_TYPE_FIXED);
}

TEST_F(Fonts, ImageFontSizeIsItsCellHeight) {
    for (LONG cy : {12, 20, 33}) {
        SCOPED_TRACE(cy);
        Select(Attrs("DejaVu Sans Mono", 0, cy));
        // The requested size is the whole cell, not the em, and no box is set. One pel of rounding
        // is allowed, so 20 accepts 19 to 21.
        EXPECT_NEAR(Metrics(hps).lMaxBaselineExt, cy, 1);
        // Deselecting comes first, since a selected font cannot be deleted. The next round then
        // starts with id 1 free.
        GpiSetCharSet(hps, LCID_DEFAULT);
        GpiDeleteSetId(hps, 1);
    }
}

TEST_F(Fonts, MaxCharIncIsTheWidestGlyphOfTheCodePage) {
    // A fixed-pitch font: every byte is one cell, whatever glyphs the font
    // itself holds besides.
    Select(Attrs("DejaVu Sans Mono"));
    SIZEF box{16 << 16, 16 << 16};
    GpiSetCharBox(hps, &box);
    FONTMETRICS fm = Metrics(hps);
    EXPECT_EQ(fm.lMaxCharInc, fm.lEmInc);

    // A proportional font: the widest of the 256 glyphs of the page, not
    // the widest of the whole font.
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, 1);
    Select(Attrs("DejaVu Sans"));
    GpiSetCharBox(hps, &box);
    QFont font("DejaVu Sans");
    // Same em as the 16.0 box above, so Qt's advances can be compared with the metrics.
    font.setPixelSize(16);
    QFontMetricsF qfm(font);
    // The font was created with code page 850, yet the metrics must follow the page set on the
    // space afterwards.
    for (ULONG cp : {850u, 37u}) {
        SCOPED_TRACE(cp);
        ASSERT_TRUE(GpiSetCp(hps, cp));
        const char16_t* pTable = kv::gpi::DisplayTable(cp);
        qreal widest = 0;
        for (int b = 0; b < 256; ++b)
            widest = std::max(widest, qfm.horizontalAdvance(QChar(pTable[b])));
        fm = Metrics(hps);
        // The width is rounded up, but an excess of up to 1/64 pel is ignored: 17.01 gives 17,
        // while 17.5 gives 18.
        EXPECT_EQ(fm.lMaxCharInc, static_cast<LONG>(std::ceil(widest - 1.0 / 64)));
        // Tells the page's widest glyph from the font's: this holds only because the font has
        // wider glyphs outside the page.
        EXPECT_LT(fm.lMaxCharInc, qfm.maxWidth());
        EXPECT_EQ(fm.usCodePage, cp);
    }
}

TEST_F(Fonts, LocalIdsFollowTheirRules) {
    FATTRS fat = Attrs("DejaVu Sans Mono");
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 0, &fat), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 255, &fat), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, nullptr), GPI_ERROR);
    EXPECT_FALSE(GpiSetCharSet(hps, 1)) << "not created yet";
    ASSERT_NE(GpiCreateLogFont(hps, nullptr, 1, &fat), GPI_ERROR);
    ASSERT_TRUE(GpiSetCharSet(hps, 1));
    EXPECT_EQ(GpiQueryCharSet(hps), 1);
    // Deletion is refused while the font is in use, succeeds once the default is selected, and
    // fails the second time because the id is gone.
    EXPECT_FALSE(GpiDeleteSetId(hps, 1)) << "the selected font stays";
    ASSERT_TRUE(GpiSetCharSet(hps, LCID_DEFAULT));
    EXPECT_TRUE(GpiDeleteSetId(hps, 1));
    EXPECT_FALSE(GpiDeleteSetId(hps, 1));
    EXPECT_FALSE(GpiSetCharSet(hps, 1));
}

TEST_F(Fonts, ShortMetricsBufferIsNotOverrun) {
    // The buffer has the full size although only 40 bytes are offered, so an overrun would land in
    // the 0xAB filling and be seen there.
    unsigned char buf[sizeof(FONTMETRICS)];
    std::memset(buf, 0xAB, sizeof buf);
    ASSERT_TRUE(GpiQueryFontMetrics(hps, 40, reinterpret_cast<PFONTMETRICS>(buf)));
    for (std::size_t i = 40; i < sizeof buf; ++i)
        ASSERT_EQ(buf[i], 0xAB) << i;
    EXPECT_FALSE(GpiQueryFontMetrics(hps, 0, reinterpret_cast<PFONTMETRICS>(buf)));
    EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), nullptr));
}

TEST_F(Fonts, DeviceReportsResolutionInPelsPerMetre) {
    HDC hdc = GpiQueryDevice(hps);
    ASSERT_NE(hdc, NULLHANDLE);
    LONG al[2] = {};
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_RESOLUTION, 2, al));
    // 72 to 600 dots per inch
    for (LONG l : al) {
        // An inch is 0.0254 m, so 72 dots per inch is about 2834.6 pels per metre and 600 is about
        // 23622.
        EXPECT_GT(l, 2834);
        EXPECT_LT(l, 23623);
    }
    // Two items starting at CAPS_LAST would reach past it, so the whole request is refused.
    EXPECT_FALSE(DevQueryCaps(hdc, CAPS_LAST, 2, al));
    EXPECT_FALSE(DevQueryCaps(hdc, -1, 1, al));
    EXPECT_FALSE(DevQueryCaps(NULLHANDLE, CAPS_HORIZONTAL_RESOLUTION, 1, al));

    POINTL ptl{13, 17};
    // Device and page coordinates coincide in this space, so the point comes back unchanged.
    EXPECT_TRUE(GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &ptl));
    EXPECT_EQ(ptl.x, 13);
    EXPECT_EQ(ptl.y, 17);
}

TEST(PresentationSpaceHandles, UnknownHandlesAreRefused) {
    HPS hpsGone = GpiInternalCreateMeasurePS(nullptr);
    GpiInternalDestroyPS(hpsGone);
    FATTRS fat{};
    FONTMETRICS fm{};
    POINTL ptl{0, 0};
    SIZEF box{1 << 16, 1 << 16};
    // A null handle, a destroyed one and a made-up one. No space is created after the destroy, so
    // the old handle cannot have been given out again.
    for (HPS hps : {HPS(NULLHANDLE), hpsGone, HPS(0x1234)}) {
        EXPECT_EQ(GpiQueryDevice(hps), NULLHANDLE);
        EXPECT_FALSE(GpiSetCharBox(hps, &box));
        EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fat), GPI_ERROR);
        EXPECT_FALSE(GpiSetCharSet(hps, 0));
        EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        EXPECT_FALSE(GpiSetCp(hps, 850));
        EXPECT_EQ(GpiQueryCp(hps), 0u);
        EXPECT_FALSE(GpiSetColor(hps, CLR_RED));
        EXPECT_FALSE(GpiSetBackMix(hps, BM_OVERPAINT));
        EXPECT_EQ(GpiCharStringAt(hps, &ptl, 1, "x"), GPI_ERROR);
        EXPECT_EQ(GpiCharString(hps, 1, "x"), GPI_ERROR);
        EXPECT_FALSE(GpiMove(hps, &ptl));
        EXPECT_EQ(GpiInternalPainter(hps), nullptr);
        GpiInternalDestroyPS(hps);  // harmless
    }
}

TEST_F(Fonts, SystemFaceNamesStandForTheDesktopFonts) {
    struct Case {
        const char* pszFace;
        bool fFixed;
    };
    for (Case c : {Case{"System Proportional", false}, Case{"System Monospaced", true},
                   Case{"System VIO", true}}) {
        SCOPED_TRACE(c.pszFace);
        FATTRS fat = Attrs(c.pszFace);
        // Id 1 is not deleted between rounds, so creating it again has to replace the earlier
        // font; otherwise the second round would still report proportional pitch.
        EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fat), FONT_MATCH);
        ASSERT_TRUE(GpiSetCharSet(hps, 1));
        EXPECT_EQ(bool(Metrics(hps).fsType & FM_TYPE_FIXED), c.fFixed);
        GpiSetCharSet(hps, LCID_DEFAULT);
    }
}

TEST(FontDoor, AttrsAndFontsConvertBothWays) {
    QFont font("DejaVu Sans");
    font.setBold(true);
    // Left uninitialised, so each field checked below must have been set by the conversion.
    FATTRS fat;
    GpiInternalAttrsFromFont(font, &fat);
    EXPECT_EQ(fat.usRecordLength, sizeof(FATTRS));
    EXPECT_STREQ(fat.szFacename, "DejaVu Sans");
    EXPECT_EQ(fat.fsSelection, FATTR_SEL_BOLD);
    EXPECT_EQ(fat.fsFontUse, FATTR_FONTUSE_OUTLINE);
    EXPECT_EQ(fat.usCodePage, 0);

    // 12 points at 96 dots per inch (3780 pels per metre): 16 pels.
    QFont back = GpiInternalFontFromAttrs(fat, 120, nullptr);
    EXPECT_EQ(QFontInfo(back).family(), "DejaVu Sans");
    EXPECT_TRUE(back.bold());
    HPS hps = GpiInternalCreateMeasurePS(nullptr);
    LONG alRes[2] = {};
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_RESOLUTION, 2, alRes);
    GpiInternalDestroyPS(hps);
    // The size is in tenths of a point, 720 to the inch, and an inch is 254/10000 m, hence
    // 7200000. At 3780 pels per metre, 120 * 3780 * 254 / 7200000 is 16 after truncation.
    EXPECT_EQ(back.pixelSize(), 120 * alRes[1] * 254 / 7200000);
}

TEST(FontDoor, LongFaceNamesAreCutAtACharacterBoundary) {
    // 15 two-byte characters fill 30 bytes; the sixteenth does not fit the
    // 31 bytes before the terminator and must not be cut in two.
    const QString strFace = QString(15, QChar(0x00E9)) + QString(5, QChar(0x00E8));
    struct Case {
        QString str;
        QByteArray want;
    };
    // With a leading x the fifteen characters end exactly at byte 31, so that space is used in
    // full. Plain letters are also cut at 31, and a short name is kept whole.
    const Case cases[] = {
        {strFace, QString(15, QChar(0x00E9)).toUtf8()},
        {QString("x") + strFace, (QString("x") + QString(15, QChar(0x00E9))).toUtf8()},
        {QString(40, QChar('a')), QByteArray(31, 'a')},
        {QString("Mono"), QByteArray("Mono")},
    };
    for (const Case& c : cases) {
        CHAR ach[FACESIZE];
        std::memset(ach, 'Z', sizeof ach);
        kv::gpi::CopyName(c.str, ach, sizeof ach);
        EXPECT_EQ(QByteArray(ach), c.want);
        // For the short name this byte lies far behind the terminator, so the Z put there must
        // have been overwritten too.
        EXPECT_EQ(ach[FACESIZE - 1], '\0');
    }
}
