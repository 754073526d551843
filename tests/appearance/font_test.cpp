// The Font command: the record the font dialog gets, Apply and Cancel, the
// size rule, and the choice kept for the next use and the next start.
#include "appearance_fixture.h"

#include "support/testseam/testseam.h"

#include <string>

namespace {

std::string Face(const FATTRS& fat) {
    return std::string(fat.szFacename, strnlen(fat.szFacename, FACESIZE));
}

bool SameAttrs(const FATTRS& a, const FATTRS& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using FontTest = AppearanceTest;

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
    EXPECT_EQ(d.strFamilyIn, "System Proportional");
    EXPECT_EQ(fd.usFamilyBufLen, 33);
    EXPECT_EQ(fd.fl, 0x39u);
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(10, 0));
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
    // desktop's font at 10 points with every button the flags ask for.
    EXPECT_EQ(d.view.usWindowId, 1000);
    EXPECT_FALSE(d.view.strFamily.empty());
    EXPECT_EQ(d.view.strStyle, "Regular");
    EXPECT_EQ(d.view.strSizeText, "10");
    EXPECT_TRUE(d.view.fApply && d.view.fReset && d.view.fHelp && d.view.fOk && d.view.fCancel);
    // Cancel without Apply changes nothing.
    EXPECT_EQ(d.lReturn, DID_CANCEL);
    EXPECT_EQ(pfatActive, nullptr);
    EXPECT_EQ(fatChosen.usRecordLength, 0);
    EXPECT_EQ(usFontSize, 10);
}

TEST_F(FontTest, FirstUseWithAStoredFontStartsFromItsFaceName) {
    FATTRS fat = Outline("DejaVu Sans Mono");
    StoreSettings(&fat, 120);
    Start();
    TestSeamAnswerFontDialog(nullptr);
    Command(IDM_FONT);
    ASSERT_EQ(TestSeamFontDialogsShown().size(), 1u);
    const TestSeamFontDialog& d = TestSeamFontDialogsShown()[0];
    EXPECT_EQ(d.strFamilyIn, "DejaVu Sans Mono");
    EXPECT_EQ(d.fdIn.fl, 0xB9u);
    EXPECT_EQ(d.fdIn.fxPointSize, 0);
    EXPECT_EQ(d.fdIn.usWeight, 0);
    EXPECT_EQ(d.fdIn.usWidth, 0);
    EXPECT_TRUE(SameAttrs(d.fdIn.fAttrs, FATTRS{}));
    // Only a family name: the dialog shows that family, regular, 10 points.
    EXPECT_EQ(d.view.strFamily, "DejaVu Sans Mono");
    EXPECT_EQ(d.view.strStyle, "Regular");
    EXPECT_EQ(d.view.strSizeText, "10");
    EXPECT_EQ(pfatActive, &fatLoaded);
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
