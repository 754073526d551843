// The creation sequence: the state a first run starts in, and a start with
// a file named on the command line.
#include "shell_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "platform/pmgpi/pmgpi.h"

#include <fstream>
#include <unistd.h>

TEST_F(ShellTest, FirstRunStartsWithDefaultsProductTitleAndDisabledItems) {
    Start();

    EXPECT_EQ(FrameTitle(), "Talvex 32-bit KIV for PM");
    EXPECT_FALSE(fFileLoaded);
    EXPECT_FALSE(fSettingsRead);
    EXPECT_EQ(lForeColor, CLR_PALEGRAY);
    EXPECT_EQ(lBackColor, CLR_BLACK);
    EXPECT_EQ(usTabWidth, 8);
    EXPECT_EQ(QueryViewMode(), 0);
    EXPECT_EQ(usFontSize, 10);
    EXPECT_EQ(pfatActive, nullptr);
    EXPECT_FALSE(fHitMarked);
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));

    ASSERT_NE(hwndMenu, NULLHANDLE);
    EXPECT_NE(hwndVScroll, NULLHANDLE);
    EXPECT_NE(hwndHScroll, NULLHANDLE);
    for (USHORT usItem : {IDM_PICK, IDM_PREVIOUS, IDM_FILEINFO, IDM_SEARCHNEXT})
        EXPECT_TRUE(MenuAttr(hwndMenu, usItem, MIA_DISABLED)) << "item " << usItem;
    for (USHORT usItem : {IDM_OPEN, IDM_SEARCH, IDM_FONT, IDM_ABOUT})
        EXPECT_FALSE(MenuAttr(hwndMenu, usItem, MIA_DISABLED)) << "item " << usItem;
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_VIEW_TEXT, MIA_CHECKED));
}

TEST_F(ShellTest, FirstRunTakesTheWindowsCodePageAndChecksItsItem) {
    Start();

    // The tests run under a UTF-8 locale, where the window's page is 1208:
    // the Unicode item must exist for it to be checked.
    EXPECT_EQ(usCodePage, 1208);
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_CP_1208, MIA_CHECKED));
    for (USHORT usItem : {IDM_CP_437, IDM_CP_850, IDM_CP_037, IDM_CP_500})
        EXPECT_FALSE(MenuAttr(hwndMenu, usItem, MIA_CHECKED)) << "item " << usItem;
}

TEST_F(ShellTest, StartWithAFileShowsItsNameAsTypedAndEnablesFileInfo) {
    {
        std::ofstream out(dirTemp / "notes.txt");
        out << "first line\nsecond line\n";
    }
    ASSERT_EQ(chdir(dirTemp.c_str()), 0);

    Start({"notes.txt"});

    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(FrameTitle(), "KIVPM : notes.txt");
    EXPECT_STREQ(szTitle, "KIVPM : notes.txt");
    EXPECT_FALSE(MenuAttr(hwndMenu, IDM_FILEINFO, MIA_DISABLED));
    // Nothing is pushed at start-up: Pick and Previous stay disabled.
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_PICK, MIA_DISABLED));
}

TEST_F(ShellTest, StartWithAMissingFileKeepsTheProductTitle) {
    Start({(dirTemp / "no-such-file").string()});

    EXPECT_FALSE(fFileLoaded);
    EXPECT_EQ(FrameTitle(), "Talvex 32-bit KIV for PM");
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_FILEINFO, MIA_DISABLED));
}

TEST_F(ShellTest, TitleRuleCutsAnOverlongNameAtACharacterBoundary) {
    Start();

    // Longer than the title buffer, made of two-byte characters, so that a
    // plain cut would split one.
    std::string strName;
    while (strName.size() < CCHMAXPATH - 3)
        strName += "\xC3\xA9";  // é
    ASSERT_LT(strName.size(), sizeof(szCurrentFile));
    strName.copy(szCurrentFile, strName.size());
    szCurrentFile[strName.size()] = '\0';
    fFileLoaded = TRUE;

    ApplyTitleRule();

    std::string strTitle = szTitle;
    ASSERT_LT(strTitle.size(), sizeof(szTitle));
    EXPECT_EQ(strTitle.rfind("KIVPM : ", 0), 0u);
    EXPECT_EQ((strTitle.size() - 8) % 2, 0u) << "half a character at the end";
    EXPECT_EQ(FrameTitle(), strTitle);
    fFileLoaded = FALSE;
    szCurrentFile[0] = '\0';
}

TEST_F(ShellTest, LoadResStringCopiesWithinTheBufferAndReportsTheLength) {
    Start();

    struct Case {
        ULONG cbBuffer;
        const char* pszExpected;
    } const aCases[] = {
        {64, "Target not found!"},
        {7, "Target"},
        {1, ""},
    };
    for (const Case& c : aCases) {
        char szBuffer[80];
        memset(szBuffer, 'x', sizeof(szBuffer));
        ULONG cch = LoadResString(IDS_NOTFOUND, szBuffer, c.cbBuffer);
        EXPECT_STREQ(szBuffer, c.pszExpected) << "buffer " << c.cbBuffer;
        EXPECT_EQ(cch, strlen(c.pszExpected)) << "buffer " << c.cbBuffer;
        EXPECT_EQ(szBuffer[c.cbBuffer], 'x') << "written past a buffer of " << c.cbBuffer;
    }
    char szWarning[46];
    EXPECT_EQ(LoadResString(IDS_CTRYERROR, szWarning, sizeof(szWarning)),
              strlen("ERROR 0x%04x: Getting country information."));
    EXPECT_EQ(LoadResString(999, szWarning, sizeof(szWarning)), 0u);
}

// The code page stored by an earlier run: its item is checked, or none when
// the menu has no item for it.
class CodePageStartTest : public ShellTest, public ::testing::WithParamInterface<USHORT> {};

TEST_P(CodePageStartTest, CodePageFromTheProfileChecksItsItemOrNone) {
    static const USHORT ausCodePageItems[] = {
        IDM_CP_037, IDM_CP_273, IDM_CP_274, IDM_CP_277, IDM_CP_278,  IDM_CP_280,
        IDM_CP_282, IDM_CP_284, IDM_CP_285, IDM_CP_297, IDM_CP_437,  IDM_CP_500,
        IDM_CP_850, IDM_CP_860, IDM_CP_863, IDM_CP_865, IDM_CP_1208,
    };
    // A first start writes nothing; store the settings as a saving run would.
    const FATTRS fatNone = {};
    ASSERT_TRUE(WriteSettings(&fatNone, 10, CLR_PALEGRAY, CLR_BLACK, GetParam(), 8, 0, 0));

    Start();

    ASSERT_TRUE(fSettingsRead);
    for (USHORT usItem : ausCodePageItems)
        EXPECT_EQ(MenuAttr(hwndMenu, usItem, MIA_CHECKED), usItem == GetParam())
            << "code page " << GetParam() << ", item " << usItem;
}

INSTANTIATE_TEST_SUITE_P(StoredCodePages, CodePageStartTest,
                         ::testing::Values(850, 37, 1208, 1252));
