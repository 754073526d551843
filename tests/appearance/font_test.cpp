// The Font command: the record the font dialog gets, Apply and Cancel, the
// size rule, and the choice kept for the next use and the next start.
#include "appearance_fixture.h"

#include "support/testseam/testseam.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Face(const FATTRS& fat) {
    return std::string(fat.szFacename, strnlen(fat.szFacename, FACESIZE));
}

bool SameAttrs(const FATTRS& a, const FATTRS& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

using FontTest = AppearanceTest;

// The family, bold and size in tenths of a point the window draws with
// now, read back from a paint's font.
struct Drawn {
    std::string strFamily;
    bool fBold;
    LONG lTenths;
};
Drawn DrawnNow() {
    HPS hps = WinGetPS(hwndClient);
    SHORT a, b, c, d;
    SelectViewFont(hps, &a, &b, &c, &d);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    RestoreViewFont(hps);
    WinReleasePS(hps);
    return {fm.szFamilyname, (fm.fsSelection & FM_SEL_BOLD) != 0,
            pfatActive && usFontSize ? LONG(usFontSize) : LONG(fm.sNominalPointSize)};
}

std::string SizeText(LONG lTenths) {
    return lTenths % 10 ? std::to_string(lTenths / 10) + "." + std::to_string(lTenths % 10)
                        : std::to_string(lTenths / 10);
}

// The dialog opened on exactly the font the window draws with.
void ExpectOpenedOnTheDrawnFont(const TestSeamFontDialog& d) {
    const Drawn drawn = DrawnNow();
    EXPECT_FALSE(drawn.strFamily.empty());
    EXPECT_EQ(d.view.strFamily, drawn.strFamily);
    EXPECT_EQ(d.view.strStyle, drawn.fBold ? "Bold" : "Regular");
    EXPECT_EQ(d.view.strSizeText, SizeText(drawn.lTenths));
}

}  // namespace

TEST_F(FontTest, FirstUseWithoutAStoredFont) {
    Start();
    TestSeamAnswerFontDialog(nullptr);
    Command(IDM_FONT);
    ASSERT_EQ(TestSeamFontDialogsShown().size(), 1u);
    const TestSeamFontDialog& d = TestSeamFontDialogsShown()[0];
    const FONTDLG& fd = d.fdIn;
    EXPECT_EQ(fd.cbSize, sizeof(FONTDLG));
    EXPECT_EQ(d.strTitleIn, "Select Font");
    EXPECT_EQ(d.strPreviewIn, "AaBbCc 1234");
    EXPECT_EQ(fd.usFamilyBufLen, 33);
    EXPECT_EQ(fd.fl, 0x39u);
    EXPECT_EQ(fd.usWeight, FWEIGHT_NORMAL);
    EXPECT_EQ(fd.usWidth, FWIDTH_NORMAL);
    FATTRS fatExpected{};
    fatExpected.usCodePage = 437;
    EXPECT_TRUE(SameAttrs(fd.fAttrs, fatExpected));
    EXPECT_NE(fd.hpsScreen, NULLHANDLE);
    EXPECT_EQ(fd.clrFore, CLR_PALEGRAY);
    EXPECT_EQ(fd.clrBack, CLR_BLACK);
    EXPECT_EQ(fd.hpsPrinter, NULLHANDLE);
    EXPECT_EQ(fd.pszPtSizeList, nullptr);
    EXPECT_EQ(d.hwndOwner, hwndClient);
    // The hook gave the dialog its help id; the dialog opened on the
    // window's default font (the desktop's fixed font, not its proportional
    // one) with every button the flags ask for.
    EXPECT_EQ(d.view.usWindowId, 1000);
    EXPECT_EQ(d.strFamilyIn, DrawnNow().strFamily);
    ExpectOpenedOnTheDrawnFont(d);
    EXPECT_TRUE(d.view.fApply && d.view.fReset && d.view.fHelp && d.view.fOk && d.view.fCancel);
    // Cancel without Apply changes nothing.
    EXPECT_EQ(d.lReturn, DID_CANCEL);
    EXPECT_EQ(pfatActive, nullptr);
    EXPECT_EQ(fatChosen.usRecordLength, 0);
    EXPECT_EQ(usFontSize, 10);
}

// OK or Apply without touching anything keeps what the window draws and
// what is stored: the default font stays the default font, a stored font
// (14 points bold, after a restart) stays byte for byte, and each next use
// opens on it again.
TEST_F(FontTest, OkWithoutAChangeKeepsTheFontInUse) {
    for (bool fStored : {false, true}) {
        SCOPED_TRACE(fStored ? "stored Bold 14" : "no font stored");
        FATTRS fatStored = Outline("DejaVu Serif");
        fatStored.fsSelection = FATTR_SEL_BOLD;
        StoreSettings(fStored ? &fatStored : nullptr, fStored ? 140 : 10);
        Start({MakeFile("a.txt", 40, 60)});
        const Stored sBefore = ReadStored();
        const QImage imgBefore = Grab();
        const Drawn drawnBefore = DrawnNow();
        if (fStored) {
            EXPECT_EQ(drawnBefore.strFamily, "DejaVu Serif");
            EXPECT_TRUE(drawnBefore.fBold);
        }
        TestSeamOnFontDialog([](HWND h) { TestSeamFontPress(h, DID_APPLY_BUTTON); });
        TestSeamOnFontDialog([](HWND h) { TestSeamFontPress(h, DID_OK); });
        TestSeamOnFontDialog([](HWND h) { TestSeamFontPress(h, DID_OK); });
        Command(IDM_FONT);  // Apply, then Cancel
        Command(IDM_FONT);
        Command(IDM_FONT);
        ASSERT_EQ(TestSeamFontDialogsShown().size(), 3u);
        for (const TestSeamFontDialog& d : TestSeamFontDialogsShown())
            ExpectOpenedOnTheDrawnFont(d);
        if (fStored) {
            EXPECT_EQ(TestSeamFontDialogsShown()[0].view.strFamily, "DejaVu Serif");
            EXPECT_EQ(TestSeamFontDialogsShown()[0].view.strStyle, "Bold");
            EXPECT_EQ(TestSeamFontDialogsShown()[0].view.strSizeText, "14");
        }
        EXPECT_EQ(pfatActive, fStored ? &fatChosen : nullptr);
        EXPECT_TRUE(Grab() == imgBefore);
        SaveAndRestart();
        const Stored sAfter = ReadStored();
        EXPECT_TRUE(SameAttrs(sAfter.fat, sBefore.fat));
        EXPECT_EQ(sAfter.usSize, sBefore.usSize);
        EndApplication();
        ResetSettings();
        TestSeamResetFont();
    }
}

// A stored face named with its foundry, by its plain name, or not installed
// at all opens on the family the window draws it with; OK unchanged keeps
// the stored record, a new size stores the plain family name.
TEST_F(FontTest, AStoredFaceOpensOnTheFamilyItDrawsWith) {
    struct Case {
        const char* pszFace;
        const char* pszShown;  // null: whatever stands in for it
    } const aCases[] = {
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"Nimbus Mono PS", "Nimbus Mono PS"},
        {"Nimbus Mono PS [urw]", "Nimbus Mono PS"},
        {"No Such Family", nullptr},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszFace);
        FATTRS fat = Outline(c.pszFace);
        StoreSettings(&fat, 120);
        Start();
        TestSeamAnswerFontDialog(nullptr);
        Command(IDM_FONT);
        ASSERT_EQ(TestSeamFontDialogsShown().size(), 1u);
        const TestSeamFontDialog& d = TestSeamFontDialogsShown()[0];
        const bool fInstalled = Has(d.view.families, "Nimbus Mono PS");
        if (c.pszShown && (fInstalled || std::string(c.pszShown) == "DejaVu Sans Mono")) {
            EXPECT_EQ(d.view.strFamily, c.pszShown);
        }
        ExpectOpenedOnTheDrawnFont(d);
        EXPECT_NE(d.view.strFamily, "DejaVu Sans");  // never the desktop's proportional font

        TestSeamOnFontDialog([](HWND h) { TestSeamFontPress(h, DID_OK); });
        Command(IDM_FONT);
        EXPECT_TRUE(SameAttrs(fatChosen, fat));
        EXPECT_EQ(usFontSize, 120);

        TestSeamOnFontDialog([](HWND h) {
            TestSeamFontTypeSize(h, "16");
            TestSeamFontPress(h, DID_OK);
        });
        Command(IDM_FONT);
        EXPECT_EQ(Face(fatChosen), DrawnNow().strFamily);
        EXPECT_EQ(Face(fatChosen).find('['), std::string::npos);
        EXPECT_EQ(usFontSize, 160);
        EndApplication();
        ResetSettings();
        TestSeamResetFont();
    }
}

// Each family once, by its plain name: the font database's entries per
// foundry ("C059 [urw]", "C059 [UKWN]") are one family.
TEST_F(FontTest, EachFamilyIsListedOnceByItsPlainName) {
    Start();
    TestSeamAnswerFontDialog(nullptr);
    Command(IDM_FONT);
    ASSERT_EQ(TestSeamFontDialogsShown().size(), 1u);
    std::vector<std::string> families = TestSeamFontDialogsShown()[0].view.families;
    EXPECT_TRUE(Has(families, "DejaVu Sans Mono"));
    for (const std::string& str : families)
        EXPECT_EQ(str.find(" ["), std::string::npos) << str;
    std::sort(families.begin(), families.end());
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
}

// Apply restyles the window behind the dialog at once; Cancel afterwards
// puts the font back that was there before, also when that was none.
TEST_F(FontTest, ApplyThenCancelRestores) {
    for (bool fStored : {false, true}) {
        SCOPED_TRACE(fStored ? "with a stored font" : "without a font");
        FATTRS fatStored = Outline("DejaVu Sans Mono");
        if (fStored)
            StoreSettings(&fatStored, 120);
        std::string strFile = MakeFile(fStored ? "b.txt" : "a.txt", 40, 60);
        Start({strFile});
        const QImage imgBefore = Grab();
        const FATTRS fatBefore = fatChosen;
        const USHORT usSizeBefore = usFontSize;

        bool fSawApplied = false;
        TestSeamOnFontDialog([&](HWND h) {
            ASSERT_TRUE(TestSeamFontSelectFamily(h, "DejaVu Serif"));
            ASSERT_TRUE(TestSeamFontSelectStyle(h, "Bold"));
            ASSERT_TRUE(TestSeamFontTypeSize(h, "14"));
            ASSERT_TRUE(TestSeamFontPress(h, DID_APPLY_BUTTON));
            EXPECT_EQ(pfatActive, &fatChosen);
            EXPECT_EQ(Face(fatChosen), "DejaVu Serif");
            EXPECT_TRUE(fatChosen.fsSelection & FATTR_SEL_BOLD);
            EXPECT_EQ(usFontSize, 140);
            fSawApplied = Grab() != imgBefore;
            TestSeamFontPress(h, DID_CANCEL);
        });
        Command(IDM_FONT);
        EXPECT_TRUE(fSawApplied) << "Apply did not restyle the window";
        EXPECT_TRUE(SameAttrs(fatChosen, fatBefore));
        EXPECT_EQ(usFontSize, usSizeBefore);
        // Without a font before, the window is back on its default font
        // (an empty record sized 10 would draw one point high).
        EXPECT_EQ(pfatActive, fStored ? &fatChosen : nullptr);
        if (!fStored) {
            EXPECT_EQ(fatChosen.usRecordLength, 0);
        }
        EXPECT_TRUE(Grab() == imgBefore);
        EndApplication();
        ResetSettings();
        TestSeamResetFont();
    }
}

TEST_F(FontTest, OkAfterApplyKeepsTheLastChoiceAndTheNextUseOpensOnIt) {
    Start({MakeFile("a.txt", 40, 60)});
    TestSeamOnFontDialog([](HWND h) {
        TestSeamFontSelectFamily(h, "DejaVu Serif");
        TestSeamFontTypeSize(h, "14");
        TestSeamFontPress(h, DID_APPLY_BUTTON);
        TestSeamFontSelectFamily(h, "DejaVu Sans");
        TestSeamFontSelectStyle(h, "Italic");
        TestSeamFontTypeSize(h, "12");
        TestSeamFontPress(h, DID_OK);
    });
    Command(IDM_FONT);
    EXPECT_EQ(pfatActive, &fatChosen);
    EXPECT_EQ(Face(fatChosen), "DejaVu Sans");
    EXPECT_EQ(fatChosen.fsSelection & (FATTR_SEL_ITALIC | FATTR_SEL_BOLD), FATTR_SEL_ITALIC);
    EXPECT_EQ(usFontSize, 120);
    // The font chosen is the one the window draws with.
    HPS hps = WinGetPS(hwndClient);
    ASSERT_EQ(GpiCreateLogFont(hps, nullptr, 1, pfatActive), FONT_MATCH);
    GpiSetCharSet(hps, 1);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    EXPECT_STREQ(fm.szFamilyname, "DejaVu Sans");
    EXPECT_TRUE(fm.fsSelection & FM_SEL_ITALIC);
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);

    // The record is kept as the OK left it: no rebuild, the last choice.
    TestSeamAnswerFontDialog(nullptr);
    Command(IDM_FONT);
    ASSERT_EQ(TestSeamFontDialogsShown().size(), 2u);
    const TestSeamFontDialog& d = TestSeamFontDialogsShown()[1];
    EXPECT_EQ(d.fdIn.fl, 0x39u);
    EXPECT_EQ(d.strFamilyIn, "DejaVu Sans");
    EXPECT_EQ(d.fdIn.fxPointSize, MAKEFIXED(12, 0));
    EXPECT_EQ(d.view.strFamily, "DejaVu Sans");
    EXPECT_EQ(d.view.strStyle, "Italic");
    EXPECT_EQ(d.view.strSizeText, "12");
    EXPECT_EQ(Face(fatChosen), "DejaVu Sans");  // the Cancel kept it
}

TEST_F(FontTest, OutlineSizeIsWholePointsTimesTenAndAnImageFontHasNone) {
    Start();
    struct Case {
        const char* pszSize;  // typed into an outline font; null: an image font
        USHORT usExpected;
    } const aCases[] = {{"12", 120}, {"10.5", 100}, {"8", 80}, {nullptr, 0}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszSize ? c.pszSize : "image font");
        TestSeamOnFontDialog([&](HWND h) {
            if (c.pszSize) {
                TestSeamFontSelectFamily(h, "DejaVu Sans Mono");
                TestSeamFontTypeSize(h, c.pszSize);
                TestSeamFontPress(h, DID_OK);
            } else {
                FATTRS fat = Outline("DejaVu Sans Mono");
                fat.fsFontUse = 0;
                fat.lMaxBaselineExt = 16;
                fat.lAveCharWidth = 8;
                TestSeamFontChooseAttrs(h, fat, MAKEFIXED(12, 0), DID_OK);
            }
        });
        Command(IDM_FONT);
        EXPECT_EQ(usFontSize, c.usExpected);
        EXPECT_EQ(pfatActive, &fatChosen);
    }
}

// The font dialog leaves the window's code page alone: a file shown in
// code page 037 stays in 037 with the new font.
TEST_F(FontTest, AFontChangeKeepsTheCodePageInUse) {
    Start({MakeFile("a.txt", 40, 60)});
    Command(37);
    ASSERT_EQ(usCodePage, 37);
    TestSeamAnswerFontDialog("DejaVu Sans Mono", "Regular", "12");
    Command(IDM_FONT);
    EXPECT_EQ(usCodePage, 37);
    ULONG ul = LONGFROMMR(
        WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(37, TRUE), MPFROMSHORT(MIA_CHECKED)));
    EXPECT_TRUE(ul & MIA_CHECKED);
    const QImage imgAfterFont = Grab();
    // Choosing 037 again writes it into the font too: nothing drawn changes.
    Command(37);
    EXPECT_EQ(fatChosen.usCodePage, 37);
    EXPECT_TRUE(Grab() == imgAfterFont);
    Command(850);
    EXPECT_FALSE(Grab() == imgAfterFont);
}

TEST_F(FontTest, TheChosenFontIsStoredAndComesBackAtTheNextStart) {
    Start();
    TestSeamAnswerFontDialog("DejaVu Serif", "Bold Italic", "16");
    Command(IDM_FONT);
    SaveAndRestart();
    Stored s = ReadStored();
    EXPECT_EQ(Face(s.fat), "DejaVu Serif");
    EXPECT_EQ(s.usSize, 160);
    EXPECT_EQ(s.fat.fsSelection & (FATTR_SEL_BOLD | FATTR_SEL_ITALIC),
              FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
    EXPECT_EQ(pfatActive, &fatLoaded);
    EXPECT_EQ(Face(fatLoaded), "DejaVu Serif");
    EXPECT_EQ(usFontSize, 160);
}
