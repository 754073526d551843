// The standard font dialog: its lists, the typed size, Reset, the
// fixed-width filter, its placement, the hook's turn, and the font it hands
// out drawing as chosen.
#include "platform/pmctls/pmctls.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One message as the hook met it, with the state of the dialog and the record before the default
// procedure acted. usCmd is 0 for messages other than WM_COMMAND. fDismissedBefore is TRUE when
// the window was already invisible, which would mean that the dialog had closed before asking the
// hook.
struct HookCall {
    ULONG msg;
    USHORT usCmd;
    std::string strFaceInRecord;  // fAttrs at that moment
    BOOL fDismissedBefore;
};
std::vector<HookCall> hookCalls;
PFONTDLG pfntdInHook = nullptr;

// A face name may fill its array with no terminator, so the length is capped at FACESIZE.
std::string Face(const FATTRS& fat) {
    return std::string(fat.szFacename, strnlen(fat.szFacename, FACESIZE));
}

// Logs the three kinds of message the tests count and hands every message on to WinDefFontDlgProc.
// The entry is made before that call, so it shows what the record held when the hook had its turn.
MRESULT EXPENTRY HookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        pfntdInHook = static_cast<PFONTDLG>(PVOIDFROMMP(mp2));
        WinSetWindowUShort(hwnd, QWS_ID, 1000);
    }
    if (msg == WM_INITDLG || msg == WM_COMMAND || msg == WM_HELP) {
        // The record is taken from the window's user pointer for each message, as WM_COMMAND and
        // WM_HELP do not carry it in their parameters. If the pointer is null, the face name is
        // logged as empty.
        auto* pfd = static_cast<PFONTDLG>(WinQueryWindowPtr(hwnd, QWL_USER));
        // For WM_COMMAND the low 16 bits of mp1 are the id of the button.
        hookCalls.push_back({msg, msg == WM_COMMAND ? SHORT1FROMMP(mp1) : USHORT(0),
                             pfd ? Face(pfd->fAttrs) : std::string(),
                             WinIsWindowVisible(hwnd) ? BOOL(FALSE) : BOOL(TRUE)});
    }
    return WinDefFontDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Supplies an owner window, a filled-in record and Run, which shows the dialog with a scripted
// user. A typical test calls Record, changes a few fields, acts on the dialog in the callback
// given to Run, and then compares the view Run returns, the record and hookCalls.
class FontDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_TRUE(hab);
        WinRegisterClass(hab, "FontDlgOwner", OwnerProc, 0, 0);
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "FontDlgOwner", "owner", WS_VISIBLE, 40, 50, 900,
                                    700, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_TRUE(hwndOwner);
        hookCalls.clear();
        TestSeamResetFont();
        // Every test starts with the filter off, as a new run does.
        TestSeamOnFontDialog([](HWND h) {
            TestSeamFontSetFixedOnly(h, FALSE);
            TestSeamFontPress(h, DID_CANCEL);
        });
        // The fixed-width choice outlives a dialog, so it is cleared by running a whole dialog
        // that switches it off and then cancels.
        FONTDLG fd = Record();
        WinFontDlg(HWND_DESKTOP, hwndOwner, &fd);
        TestSeamResetFont();
        // That preparatory dialog went through the hook as well. Its entries must go, because
        // TheHookGoesFirst expects exactly three calls and other tests index the list from its
        // start.
        hookCalls.clear();
    }
    void TearDown() override { WinDestroyWindow(hwndOwner); }

    // Builds a valid record for 10 points, normal weight, red on blue. The family name lives in
    // the fixture's szFamily, so a second Record call in a test also changes the name that the
    // first record points to.
    FONTDLG Record(ULONG fl = FNTS_CENTER | FNTS_HELPBUTTON | FNTS_APPLYBUTTON | FNTS_RESETBUTTON,
                   const char* pszFamily = "System Proportional") {
        FONTDLG fd;
        std::memset(&fd, 0, sizeof fd);
        std::memset(szFamily, 0, sizeof szFamily);
        // One byte less than the buffer is copied after it was zeroed, so the name ends in a zero
        // byte whatever its length.
        std::strncpy(szFamily, pszFamily, sizeof szFamily - 1);
        fd.cbSize = sizeof fd;
        fd.pszTitle = const_cast<PSZ>("Select Font");
        fd.pszPreview = const_cast<PSZ>("AaBbCc 1234");
        fd.pfnDlgProc = HookProc;
        fd.pszFamilyname = szFamily;
        fd.usFamilyBufLen = sizeof szFamily;
        fd.fl = fl;
        // A FIXED holds whole points in its upper 16 bits and the fraction in the lower 16: 10
        // points is 10 * 65536 = 655360.
        fd.fxPointSize = MAKEFIXED(10, 0);
        fd.usWeight = FWEIGHT_NORMAL;
        fd.usWidth = FWIDTH_NORMAL;
        fd.clrFore = CLR_RED;
        fd.clrBack = CLR_BLUE;
        fd.fAttrs.usCodePage = 850;
        return fd;
    }

    // Runs the dialog with fnAnswer; returns what it showed at the start.
    TestSeamFontView Run(FONTDLG& fd, std::function<void(HWND)> fnAnswer) {
        // fd comes by reference because the dialog writes its result into it and a test compares
        // its address with the one the hook saw.
        TestSeamOnFontDialog(std::move(fnAnswer));
        // The return value tells whether the dialog could be shown at all. It is not null after a
        // cancel either; how the dialog ended is in lReturn.
        EXPECT_NE(WinFontDlg(HWND_DESKTOP, hwndOwner, &fd), NULLHANDLE);
        EXPECT_FALSE(TestSeamFontDialogsShown().empty());
        // If nothing was recorded, an empty view is returned, as back() on an empty list is
        // undefined. The test then fails on its checks instead of crashing.
        return TestSeamFontDialogsShown().empty() ? TestSeamFontView{}
                                                  : TestSeamFontDialogsShown().back().view;
    }

    HAB hab = NULLHANDLE;
    HWND hwndOwner = NULLHANDLE;
    // Both input and output: it names the family to open on, and after OK it holds the chosen one.
    // Records point into it, so they must not outlive the fixture.
    CHAR szFamily[33];
};

}  // namespace

TEST_F(FontDlgTest, ShowsEveryFamilyTheFourStylesSizesAndTheSample) {
    FONTDLG fd = Record();
    TestSeamFontView v = Run(fd, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
    EXPECT_EQ(v.strTitle, "Select Font");
    // These families have to be installed on the machine that runs the tests.
    for (const char* psz : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Noto Sans Mono"})
        EXPECT_TRUE(Has(v.families, psz)) << psz;
    EXPECT_EQ(v.styles, (std::vector<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
    EXPECT_TRUE(Has(v.sizes, "10") && Has(v.sizes, "12"));
    EXPECT_FALSE(v.fFixedOnly);
    // "System Proportional" is the desktop's proportional font.
    EXPECT_FALSE(v.strFamily.empty());
    EXPECT_EQ(v.strStyle, "Regular");
    EXPECT_EQ(v.strSizeText, "10");
    EXPECT_EQ(v.strPreview, "AaBbCc 1234");
    // rgb() has the alpha value in its top byte; the mask drops it, so opaque red 0xFFFF0000 is
    // compared as 0xFF0000.
    EXPECT_EQ(v.ulPreviewFore, GpiInternalColor(CLR_RED).rgb() & 0xFFFFFF);
    EXPECT_EQ(v.ulPreviewBack, GpiInternalColor(CLR_BLUE).rgb() & 0xFFFFFF);
    // The preview size is in tenths of a point, so 10 points is 100.
    EXPECT_EQ(v.lPreviewTenths, 100);
    EXPECT_EQ(v.usWindowId, 1000);
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

TEST_F(FontDlgTest, ButtonsFollowTheFlags) {
    // OK and Cancel are expected whatever the flags, even with none; the other three buttons each
    // follow a flag of their own. The second and third cases set different flags, so swapped
    // buttons would show.
    struct Case {
        ULONG fl;
        bool fApply, fReset, fHelp;
    } const aCases[] = {
        {0, false, false, false},
        {FNTS_APPLYBUTTON, true, false, false},
        {FNTS_RESETBUTTON | FNTS_HELPBUTTON, false, true, true},
        {FNTS_CENTER | FNTS_HELPBUTTON | FNTS_APPLYBUTTON | FNTS_RESETBUTTON, true, true, true}};
    for (const Case& c : aCases) {
        FONTDLG fd = Record(c.fl);
        TestSeamFontView v = Run(fd, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
        EXPECT_TRUE(v.fOk && v.fCancel) << c.fl;
        EXPECT_EQ(bool(v.fApply), c.fApply) << c.fl;
        EXPECT_EQ(bool(v.fReset), c.fReset) << c.fl;
        EXPECT_EQ(bool(v.fHelp), c.fHelp) << c.fl;
    }
}

TEST_F(FontDlgTest, OkHandsOutTheFontAsChosenAndItDrawsSo) {
    FONTDLG fd = Record();
    Run(fd, [](HWND h) {
        ASSERT_TRUE(TestSeamFontSelectFamily(h, "DejaVu Serif"));
        ASSERT_TRUE(TestSeamFontSelectStyle(h, "Bold Italic"));
        ASSERT_TRUE(TestSeamFontSelectSize(h, "14"));
        // Taken while the dialog is open, after the three selections, to show that the preview
        // follows them at once and does not wait for OK. The view that Run returns shows the start
        // and would not tell.
        const TestSeamFontView v = TestSeamFontSnapshot(h);
        EXPECT_EQ(v.strSizeText, "14");
        EXPECT_EQ(v.strPreviewFamily, "DejaVu Serif");
        EXPECT_TRUE(v.fPreviewBold && v.fPreviewItalic);
        EXPECT_EQ(v.lPreviewTenths, 140);
        TestSeamFontPress(h, DID_OK);
    });
    EXPECT_EQ(fd.lReturn, DID_OK);
    // The family comes back in two places, the caller's buffer and fAttrs, and both must agree.
    EXPECT_EQ(std::string(szFamily), "DejaVu Serif");
    EXPECT_EQ(Face(fd.fAttrs), "DejaVu Serif");
    EXPECT_EQ(fd.fAttrs.usRecordLength, sizeof(FATTRS));
    EXPECT_EQ(fd.fAttrs.fsSelection, FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
    EXPECT_TRUE(fd.fAttrs.fsFontUse & FATTR_FONTUSE_OUTLINE);
    EXPECT_EQ(fd.fAttrs.usCodePage, 850);  // the page it was given
    // The size comes back twice in different units: fxPointSize is 14 * 65536 = 917504, and
    // sNominalPointSize is in tenths of a point, 140.
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(14, 0));
    EXPECT_EQ(fd.sNominalPointSize, 140);
    EXPECT_EQ(fd.usWeight, FWEIGHT_BOLD);

    // The record's fAttrs go unchanged into a real presentation space. This shows that they are
    // complete enough to find the font, and that the font found is the bold italic one.
    HPS hps = WinGetPS(hwndOwner);
    ASSERT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fd.fAttrs), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(hps, 1));
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    EXPECT_STREQ(fm.szFamilyname, "DejaVu Serif");
    EXPECT_EQ(fm.fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), FM_SEL_BOLD | FM_SEL_ITALIC);
    // A character set cannot be deleted while it is selected, so the default goes back in first.
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);
}

TEST_F(FontDlgTest, TypedSizesAndSizesThatAreNone) {
    // 10.5 points is 10 * 65536 + 32768 = 688128, so the fraction has to survive. Neither an empty
    // text nor "abc" is a size, and OK must then do nothing.
    struct Case {
        const char* pszTyped;
        FIXED fxExpected;  // 0: OK refused, the dialog stays open
    } const aCases[] = {
        {"10.5", 688128}, {"7", MAKEFIXED(7, 0)}, {"72", MAKEFIXED(72, 0)}, {"", 0}, {"abc", 0}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszTyped);
        FONTDLG fd = Record();
        bool fStayedOpen = false;
        Run(fd, [&](HWND h) {
            TestSeamFontSelectFamily(h, "DejaVu Sans");
            TestSeamFontTypeSize(h, c.pszTyped);
            TestSeamFontPress(h, DID_OK);
            // Looks at the window straight after OK. If it is still there, OK was refused, and
            // Cancel is needed to end the dialog.
            fStayedOpen = WinIsWindowVisible(h);
            if (fStayedOpen)
                TestSeamFontPress(h, DID_CANCEL);
        });
        if (c.fxExpected) {
            EXPECT_EQ(fd.lReturn, DID_OK);
            EXPECT_EQ(fd.fxPointSize, c.fxExpected);
        } else {
            EXPECT_TRUE(fStayedOpen);
            EXPECT_EQ(fd.lReturn, DID_CANCEL);
            // A refused size leaves no trace: the record still has the 10 points it came with.
            EXPECT_EQ(fd.fxPointSize, MAKEFIXED(10, 0));
        }
    }
}

TEST_F(FontDlgTest, ResetGoesBackToTheFontItOpenedWith) {
    FONTDLG fd = Record(FNTS_RESETBUTTON, "DejaVu Sans Mono");
    // 12 points is neither the size Record fills in nor the one typed later, so the 12 checked
    // after Reset can only be the size the dialog opened with.
    fd.fxPointSize = MAKEFIXED(12, 0);
    TestSeamFontView vStart = Run(fd, [](HWND h) {
        TestSeamFontSelectFamily(h, "DejaVu Serif");
        TestSeamFontSelectStyle(h, "Bold");
        TestSeamFontTypeSize(h, "20");
        ASSERT_TRUE(TestSeamFontPress(h, DID_RESET_BUTTON));
        // Family, style and size were all changed before Reset, and all three must be back. OK
        // then hands out these values, which shows that Reset changed the choice itself and not
        // just what is displayed.
        const TestSeamFontView v = TestSeamFontSnapshot(h);
        EXPECT_EQ(v.strFamily, "DejaVu Sans Mono");
        EXPECT_EQ(v.strStyle, "Regular");
        EXPECT_EQ(v.strSizeText, "12");
        TestSeamFontPress(h, DID_OK);
    });
    EXPECT_EQ(vStart.strFamily, "DejaVu Sans Mono");
    EXPECT_EQ(Face(fd.fAttrs), "DejaVu Sans Mono");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(12, 0));
}

// The filter decides by the advances, so Noto Sans Mono (whose header does
// not say it is monospaced) counts; the choice lasts for the run.
TEST_F(FontDlgTest, TheFixedWidthFilterNarrowsTheListAndIsRemembered) {
    FONTDLG fd = Record();
    Run(fd, [](HWND h) {
        // A proportional family is selected before the filter goes on, so that the filter has to
        // hide the current selection.
        ASSERT_TRUE(TestSeamFontSelectFamily(h, "DejaVu Sans"));
        ASSERT_TRUE(TestSeamFontSetFixedOnly(h, TRUE));
        const TestSeamFontView v = TestSeamFontSnapshot(h);
        EXPECT_TRUE(v.fFixedOnly);
        EXPECT_TRUE(Has(v.families, "DejaVu Sans Mono"));
        EXPECT_TRUE(Has(v.families, "Noto Sans Mono"));
        EXPECT_FALSE(Has(v.families, "DejaVu Sans"));
        EXPECT_FALSE(Has(v.families, "DejaVu Serif"));
        // The family the filter hid gave way to one that is listed.
        EXPECT_TRUE(Has(v.families, v.strFamily));
        TestSeamFontPress(h, DID_CANCEL);
    });
    // This dialog does not touch the filter. It opens on a fixed-width family, so nothing forces
    // the filter off and the earlier choice must still show.
    FONTDLG fd2 = Record(0, "DejaVu Sans Mono");
    TestSeamFontView v2 = Run(fd2, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
    EXPECT_TRUE(v2.fFixedOnly);
    // A proportional font to open on is shown all the same: the filter
    // gives way rather than the font.
    FONTDLG fd3 = Record(0, "DejaVu Serif");
    TestSeamFontView v3 = Run(fd3, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
    EXPECT_FALSE(v3.fFixedOnly);
    EXPECT_EQ(v3.strFamily, "DejaVu Serif");
    EXPECT_TRUE(Has(v3.families, "DejaVu Sans"));
}

TEST_F(FontDlgTest, CentredOverTheOwnerOrAtItsPosition) {
    SWP swpOwner{};
    WinQueryWindowPos(hwndOwner, &swpOwner);
    // The owner's own origin on the screen.
    POINTL ptl{0, 0};
    // The dialog's recorded position is in desktop coordinates, so the owner's corner is converted
    // to them and put into swpOwner.
    WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptl, 1);
    swpOwner.x = ptl.x;
    swpOwner.y = ptl.y;
    for (bool fCenter : {true, false}) {
        FONTDLG fd = Record(fCenter ? FNTS_CENTER : 0);
        // Set in both rounds: with FNTS_CENTER the dialog must ignore them, and without it they
        // count from the owner's corner. An owner at 40, 50 would put the dialog at 70, 70.
        fd.x = 30;
        fd.y = 20;
        TestSeamFontView v = Run(fd, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
        if (fCenter) {
            EXPECT_EQ(v.x, swpOwner.x + (swpOwner.cx - v.cx) / 2);
            EXPECT_EQ(v.y, swpOwner.y + (swpOwner.cy - v.cy) / 2);
        } else {
            EXPECT_EQ(v.x, swpOwner.x + 30);
            EXPECT_EQ(v.y, swpOwner.y + 20);
        }
    }
}

// The hook sees WM_INITDLG first and each command before the dialog acts on
// it; on Apply the record already holds the font shown and the dialog stays.
TEST_F(FontDlgTest, TheHookGoesFirst) {
    FONTDLG fd = Record();
    Run(fd, [&](HWND h) {
        TestSeamFontSelectFamily(h, "DejaVu Serif");
        TestSeamFontPress(h, DID_APPLY_BUTTON);
        EXPECT_TRUE(WinIsWindowVisible(h));
        TestSeamFontSelectFamily(h, "DejaVu Sans Mono");
        TestSeamFontPress(h, DID_OK);
    });
    // WM_INITDLG, Apply and OK. Selecting a family must add no entry to the hook's log, or the
    // indexes below would shift.
    ASSERT_EQ(hookCalls.size(), 3u);
    EXPECT_EQ(hookCalls[0].msg, (ULONG)WM_INITDLG);
    EXPECT_EQ(pfntdInHook, &fd);
    EXPECT_EQ(hookCalls[1].usCmd, DID_APPLY_BUTTON);
    // The hook logged this face before the default procedure ran, so the dialog has to fill in the
    // record before it sends the command. A hook can then apply the font straight from the record.
    EXPECT_EQ(hookCalls[1].strFaceInRecord, "DejaVu Serif");
    EXPECT_EQ(hookCalls[2].usCmd, DID_OK);
    EXPECT_EQ(hookCalls[2].strFaceInRecord, "DejaVu Sans Mono");
    // The window was still visible when the hook got OK, so the hook had its turn before the
    // dialog closed.
    EXPECT_FALSE(hookCalls[2].fDismissedBefore);
    EXPECT_EQ(fd.lReturn, DID_OK);
}

// Cancel hands nothing out: the record's fields are as they went in, even
// after an Apply wrote them.
TEST_F(FontDlgTest, CancelLeavesTheRecordAsItWas) {
    FONTDLG fd = Record();
    // The state to return to. The Apply below writes the record before Cancel is pressed, so not
    // writing on Cancel is not enough: the old values have to be put back.
    const FONTDLG fdBefore = fd;
    Run(fd, [](HWND h) {
        TestSeamFontSelectFamily(h, "DejaVu Serif");
        TestSeamFontTypeSize(h, "30");
        TestSeamFontPress(h, DID_APPLY_BUTTON);
        TestSeamFontPress(h, DID_CANCEL);
    });
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
    // Compares the attributes as one block of bytes, so a change in a field this test does not
    // name is noticed too.
    EXPECT_EQ(std::memcmp(&fd.fAttrs, &fdBefore.fAttrs, sizeof(FATTRS)), 0);
    EXPECT_EQ(fd.fxPointSize, fdBefore.fxPointSize);
    // The family name lies in a buffer outside the record, so it has to be restored separately.
    EXPECT_EQ(std::string(szFamily), "System Proportional");
}

TEST_F(FontDlgTest, WhereItStarts) {
    // A record can name its font twice, by family name and by fAttrs. With FNTS_INITFROMFATTRS and
    // fAttrs filled in, the attributes win, here Mono in italic over Serif. Without the flag they
    // are ignored. A size of 0 is shown as 10, and an unknown family gives way to another, so the
    // list is never left without a selection.
    struct Case {
        const char* pszName;
        ULONG fl;
        const char* pszFamilyName;
        const char* pszAttrsFace;  // null: fAttrs empty
        USHORT fsSelection;
        FIXED fx;
        const char* pszFamily;  // shown; null: the desktop's proportional font
        const char* pszStyle;
        const char* pszSize;
    } const aCases[] = {
        // A family name with an empty fAttrs: that family, regular, 10 points.
        {"name only", FNTS_INITFROMFATTRS, "DejaVu Serif", nullptr, 0, 0, "DejaVu Serif", "Regular",
         "10"},
        {"attributes", FNTS_INITFROMFATTRS, "DejaVu Serif", "DejaVu Sans Mono", FATTR_SEL_ITALIC,
         MAKEFIXED(9, 0), "DejaVu Sans Mono", "Italic", "9"},
        {"no attributes flag", 0, "DejaVu Serif", "DejaVu Sans Mono", 0, MAKEFIXED(11, 0),
         "DejaVu Serif", "Regular", "11"},
        {"not installed", 0, "No Such Family", nullptr, 0, MAKEFIXED(10, 0), nullptr, "Regular",
         "10"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        FONTDLG fd = Record(c.fl, c.pszFamilyName);
        fd.fxPointSize = c.fx;
        // Also clears the code page that Record put in, so the cases without a face name really
        // start from empty attributes.
        fd.fAttrs = FATTRS{};
        if (c.pszAttrsFace) {
            fd.fAttrs.usRecordLength = sizeof(FATTRS);
            // The attributes were just zeroed and at most FACESIZE - 1 characters are copied, so
            // the name keeps a terminator.
            std::strncpy(fd.fAttrs.szFacename, c.pszAttrsFace, FACESIZE - 1);
            fd.fAttrs.fsSelection = c.fsSelection;
            fd.fAttrs.fsFontUse = FATTR_FONTUSE_OUTLINE;
        }
        TestSeamFontView v = Run(fd, [](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
        if (c.pszFamily)
            EXPECT_EQ(v.strFamily, c.pszFamily);
        else
            EXPECT_FALSE(v.strFamily.empty());
        EXPECT_EQ(v.strStyle, c.pszStyle);
        EXPECT_EQ(v.strSizeText, c.pszSize);
    }
}

TEST_F(FontDlgTest, ARecordTooShortIsRefused) {
    FONTDLG fd = Record();
    // One byte short of 168 must already be refused. The reason goes into the record, while the
    // return value is just a null handle.
    fd.cbSize = 168 - 1;
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, hwndOwner, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lSRC, FNTS_ERR_BAD_PARAM);
    EXPECT_EQ(fd.lReturn, (LONG)DID_ERROR);
    // With no record there is nowhere to put an error code, so the null handle is all the caller
    // gets.
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, hwndOwner, nullptr), NULLHANDLE);
}

TEST_F(FontDlgTest, HelpSendsHelpToTheDialogWhichStaysOpen) {
    FONTDLG fd = Record(FNTS_HELPBUTTON);
    bool fOpen = false;
    Run(fd, [&](HWND h) {
        ASSERT_TRUE(TestSeamFontPress(h, DID_FONT_HELP));
        // Checked between Help and Cancel, as after Cancel the window would be closed in either
        // case.
        fOpen = WinIsWindowVisible(h);
        TestSeamFontPress(h, DID_CANCEL);
    });
    // At least two, because the Cancel that ends the dialog may be logged as well. Entry 0 is
    // WM_INITDLG, so Help is entry 1, and it must arrive as WM_HELP and not as a command.
    ASSERT_GE(hookCalls.size(), 2u);
    EXPECT_EQ(hookCalls[1].msg, (ULONG)WM_HELP);
    EXPECT_TRUE(fOpen);
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}
