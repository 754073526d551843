// The Search and Next commands in the main window, with the dialogs
// answered by the scripted user.
#include "search/search_internal.h"

#include "shell/shell_fixture.h"
#include "view/view.h"

#include <QLabel>

#include <fstream>
#include <optional>

#include <unistd.h>

#include "platform/doscalls/doscalls.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/win_for_platform.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// Options name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

struct Options {
    std::optional<bool> fFromTop, fCase, fRegExp, fReverse;
};

class SearchWindow : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetReadPace(0, FALSE);
        // The search's records live for the program run: start each test
        // as a fresh run would, also when the binary runs whole.
        ReleaseCompiled();
        srq = {};
        sst = {};
        fHitMarked = FALSE;
        ullHitRow = 0;
        ullHitColumn = 0;
        fGotoMarked = FALSE;
    }

    std::string WriteFile(const std::string& strBytes, const std::string& strName = "f.txt") {
        const std::string path = (dirTemp / strName).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << strBytes;
        return path;
    }

    // Starts the window on the file and lets it see the whole document.
    void StartOn(const std::string& path) {
        Start({path});
        WinSetWindowPos(hwndFrame, NULLHANDLE, 20, 100, 700, 500, SWP_MOVE | SWP_SIZE);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 20000; ++i) {
            BOOL f = FALSE;
            ULONG w;
            ULONGLONG r;
            if (QueryDocExtent(&r, &w, &f) == 0 && f)
                break;
            DosSleep(1);
        }
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        WinUpdateWindow(hwndClient);
    }

    static void SetCheck(HWND hwndDlg, USHORT id, std::optional<bool> f) {
        if (!f)
            return;
        const bool fNow = TestSeamSnapshot(hwndDlg).Control(id)->usCheck == 1;
        if (fNow != *f)
            TestSeamPress(hwndDlg, id);
    }

    // The Text Search dialog: types pszText (null: keeps the text) and sets
    // the options, then presses idButton.
    static void AnswerSearch(const char* pszText, Options o = {}, ULONG idButton = DID_OK) {
        std::string strText = pszText ? pszText : "";
        const bool fType = pszText != nullptr;
        TestSeamOnDialog([=](HWND hwndDlg) {
            if (fType) {
                const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
                WinSetWindowText(hwndField, "");
                TestSeamType(hwndField, strText.c_str());
            }
            SetCheck(hwndDlg, CB_FROMTOP, o.fFromTop);
            SetCheck(hwndDlg, CB_CASESENSITIVE, o.fCase);
            SetCheck(hwndDlg, CB_REGEXP, o.fRegExp);
            if (o.fReverse)
                TestSeamPress(hwndDlg, *o.fReverse ? RB_REVERSE : RB_FORWARD);
            TestSeamPress(hwndDlg, idButton);
        });
    }
    // The progress dialog: waits for its scan, as a user would.
    static void AnswerProgress() {
        TestSeamOnDialog([](HWND hwndDlg) { WinProcessDlg(hwndDlg); });
    }
    // The result dialog: Again (DID_OK) or Stop (DID_CANCEL).
    static void AnswerResult(ULONG idButton) {
        TestSeamOnDialog([=](HWND hwndDlg) { TestSeamPress(hwndDlg, idButton); });
    }
    static void Command(USHORT usCmd) {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(usCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    static void F8() {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SEARCHNEXT),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    }
    static bool NextEnabled() {
        WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_SEARCHMENU), MPFROMHWND(hwndMenu));
        return !MenuAttr(hwndMenu, IDM_SEARCHNEXT, MIA_DISABLED);
    }
    // The last result dialog's row and column as shown.
    static std::pair<std::string, std::string> Shown() {
        for (auto it = TestSeamDialogsShown().rbegin(); it != TestSeamDialogsShown().rend(); ++it)
            if (it->idDlg == IDD_FOUND)
                return {it->Control(ST_ROW)->strText, it->Control(ST_COLUMN)->strText};
        return {};
    }
    static size_t Count(ULONG idDlg) {
        size_t c = 0;
        for (const auto& d : TestSeamDialogsShown())
            c += d.idDlg == idDlg;
        return c;
    }
    static bool NotFoundShown() {
        const auto& v = TestSeamMessageBoxesShown();
        return !v.empty() && v.back().strText.rfind("Target not found!", 0) == 0 &&
               v.back().strCaption == "Search Result" &&
               v.back().flStyle == (MB_OK | MB_INFORMATION);
    }
};

// 200 rows "line N", with "word" in rows 10 and 150 and "Word" in row 120.
std::string Lines() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "line " + std::to_string(i);
        if (i == 10)
            s += "\tword and word";
        if (i == 120)
            s += " Word";
        if (i == 150)
            s += " word";
        s += "\n";
    }
    return s;
}

TEST_F(SearchWindow, DialogOpensAsLeftAndStartStoresTheRequest) {
    StartOn(WriteFile(Lines()));
    AnswerSearch("word", {.fFromTop = true, .fCase = true, .fReverse = false});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    const TestSeamDialog& first = TestSeamDialogsShown().front();
    EXPECT_EQ(first.idDlg, IDD_SEARCH);
    EXPECT_EQ(first.strTitle, "Text Search");
    EXPECT_EQ(first.Control(EF_SEARCHTEXT)->strText, "");
    EXPECT_TRUE(first.Control(EF_SEARCHTEXT)->fFocus);
    EXPECT_EQ(first.Control(RB_FORWARD)->usCheck, 1);
    EXPECT_EQ(first.Control(CB_FROMTOP)->usCheck, 0);
    EXPECT_EQ(first.Control(CB_CASESENSITIVE)->usCheck, 0);
    EXPECT_EQ(first.Control(CB_REGEXP)->usCheck, 0);
    EXPECT_STREQ(srq.szText, "word");
    EXPECT_TRUE(srq.fCaseSensitive);

    // The next opening shows the last text and choices, "from top" unchecked;
    // a cancel clears fFromTop and changes nothing else.
    srq.fFromTop = TRUE;
    AnswerSearch(nullptr, {.fReverse = true}, DID_CANCEL);
    Command(IDM_SEARCH);
    const TestSeamDialog& second = TestSeamDialogsShown().back();
    EXPECT_EQ(second.Control(EF_SEARCHTEXT)->strText, "word");
    EXPECT_EQ(second.Control(CB_CASESENSITIVE)->usCheck, 1);
    EXPECT_EQ(second.Control(CB_FROMTOP)->usCheck, 0);
    EXPECT_FALSE(srq.fFromTop);
    EXPECT_FALSE(srq.fReverse);
    EXPECT_TRUE(fHitMarked);  // the cancel left the hit marked
}

TEST_F(SearchWindow, EmptyTargetIsRefusedBlanksAreNot) {
    StartOn(WriteFile(Lines()));
    TestSeamOnDialog([](HWND hwndDlg) {
        TestSeamPress(hwndDlg, DID_OK);  // empty: the box, the dialog stays
        EXPECT_TRUE(WinIsWindowVisible(hwndDlg));
        TestSeamType(WinWindowFromID(hwndDlg, EF_SEARCHTEXT), "  ");
        TestSeamKey(WinWindowFromID(hwndDlg, EF_SEARCHTEXT), VK_NEWLINE);  // Enter starts
    });
    AnswerProgress();
    Command(IDM_SEARCH);
    ASSERT_GE(TestSeamMessageBoxesShown().size(), 1u);
    const TestSeamMessageBox& box = TestSeamMessageBoxesShown().front();
    EXPECT_EQ(box.strText, "You must specify a search text.");
    EXPECT_EQ(box.strCaption, "Text Search");
    EXPECT_EQ(box.flStyle, MB_OK | MB_ERROR);
    EXPECT_EQ(box.hwndOwner, TestSeamDialogsShown().front().hwnd);
    EXPECT_STREQ(srq.szText, "  ");
    EXPECT_EQ(Count(IDD_SEARCHING), 1u);
}

// A target longer than the field can hold: typing beyond it is refused
// with the alarm, and the progress dialog shows the target's beginning.
TEST_F(SearchWindow, ALongTargetIsRefusedBeyondTheFieldAndShownFromItsBeginning) {
    StartOn(WriteFile(Lines()));
    const std::string strTyped = "line 1" + std::string(1100, 'q');
    size_t cAlarms = 0;
    TestSeamOnDialog([&](HWND hwndDlg) {
        const size_t cBefore = TestSeamAlarms().size();
        TestSeamType(WinWindowFromID(hwndDlg, EF_SEARCHTEXT), strTyped.c_str());
        cAlarms = TestSeamAlarms().size() - cBefore;
        TestSeamPress(hwndDlg, DID_OK);
    });
    QString strShown;
    TestSeamOnDialog([&](HWND hwndDlg) {
        if (auto* pl =
                dynamic_cast<QLabel*>(WinInternalWidget(WinWindowFromID(hwndDlg, ST_TARGET))))
            strShown = pl->text();
        WinProcessDlg(hwndDlg);
    });
    Command(IDM_SEARCH);
    EXPECT_EQ(std::string(srq.szText), strTyped.substr(0, CCHSEARCHTEXT - 1));
    EXPECT_EQ(cAlarms, strTyped.size() - (CCHSEARCHTEXT - 1));
    EXPECT_TRUE(strShown.startsWith(QStringLiteral("line 1qq"))) << strShown.toStdString();
    EXPECT_TRUE(strShown.endsWith(QChar(0x2026))) << strShown.toStdString();
}

TEST_F(SearchWindow, EnterOnACheckBoxStartsEscCancels) {
    StartOn(WriteFile(Lines()));
    TestSeamOnDialog([](HWND hwndDlg) {
        TestSeamType(WinWindowFromID(hwndDlg, EF_SEARCHTEXT), "word");
        TestSeamKey(WinWindowFromID(hwndDlg, CB_CASESENSITIVE), VK_NEWLINE);
    });
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Count(IDD_SEARCHING), 1u);
    EXPECT_EQ(TestSeamDialogsShown().front().ulResult, 1u);

    TestSeamOnDialog([](HWND hwndDlg) { TestSeamKey(hwndDlg, VK_ESC); });
    Command(IDM_SEARCH);
    EXPECT_EQ(TestSeamDialogsShown().back().idDlg, IDD_SEARCH);
    EXPECT_EQ(TestSeamDialogsShown().back().ulResult, 0u);
    EXPECT_EQ(Count(IDD_SEARCHING), 1u);  // no scan after the cancel
}

TEST_F(SearchWindow, HitIsCentredMarkedAndShownFromOne) {
    StartOn(WriteFile(Lines()));
    AnswerSearch("word", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown(), std::make_pair(std::string("11"), std::string("9")));  // a tab is one column
    EXPECT_TRUE(fHitMarked);
    EXPECT_EQ(ullHitRow, 10);
    EXPECT_EQ(ullHitColumn, 8);
    const ULONG ulPage = vs.cyClient / vs.cyRow;
    EXPECT_EQ(vs.ullTopRow, 10 >= ulPage / 2 ? 10 - ulPage / 2 : 0);
    EXPECT_EQ(vs.ulHorzOffset, 0);
    EXPECT_TRUE(NextEnabled());

    // Again skips the rest of the hit row; with case ignored "Word" counts.
    AnswerProgress();
    AnswerResult(DID_OK);
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    F8();
    EXPECT_EQ(ullHitRow, 150u);  // F8 found 120, Again 150
    EXPECT_EQ(Shown().first, "151");
    const ULONG ulRows = vs.ullRows;
    EXPECT_EQ(vs.ullTopRow, std::min<ULONG>(150 - ulPage / 2, ulRows - ulPage));

    // Past the last hit: not found, the mark goes and Next is disabled.
    AnswerProgress();
    F8();
    EXPECT_TRUE(NotFoundShown());
    EXPECT_FALSE(fHitMarked);
    EXPECT_FALSE(NextEnabled());
}

// What the screen shows of the client now (not a fresh paint): the share
// of the hit row's text cells drawn in the window's own background.
// The share of the row's (the hit row's) first six cells in colour
// *prgb; null: the colour of the row's right end (the window's background).
static double HitRowShare(const QRgb* prgb, ULONGLONG ullRow = ullHitRow) {
    WinUpdateWindow(hwndClient);
    QWidget* pw = WinInternalWidget(hwndClient);
    QWidget* pTop = pw->window();
    // A window just made may not be on the screen yet.
    for (int i = 0; i < 2000 && !(pTop->windowHandle() && pTop->windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents();
        DosSleep(1);
    }
    const QPoint pt = pw->mapTo(pTop, QPoint(0, 0));
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(pTop->winId(), pt.x(), pt.y(), pw->width(), pw->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    const int iRow = static_cast<int>(ullRow - vs.ullTopRow);
    const QRgb rgbBack = prgb ? *prgb : img.pixel(img.width() - 2, iRow * vs.cyRow + vs.cyRow / 2);
    int cAll = 0, cBack = 0;
    for (int y = iRow * vs.cyRow + vs.cyRow / 4; y < iRow * vs.cyRow + 3 * vs.cyRow / 4; ++y)
        for (int x = 0; x < 6 * vs.cxAveChar; ++x, ++cAll)
            cBack += (img.pixel(x, y) | 0xFF000000u) == (rgbBack | 0xFF000000u);
    return cAll ? double(cBack) / cAll : 0.0;
}

static double HitRowBackShare(ULONGLONG ullRow = ullHitRow) {
    return HitRowShare(nullptr, ullRow);
}

TEST_F(SearchWindow, AHitPastFourGiBInOneRowIsShownAtItsColumn) {
    // One row of NULs, sparse, with the target past 4 GiB: the result
    // dialog shows its column whole and the view scrolls as far right as
    // it goes.
    const std::string path = (dirTemp / "huge.bin").string();
    const ULONGLONG ibHit = (4ull << 30) + 12345;
    { std::ofstream(path, std::ios::binary); }
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(ibHit + 4096)), 0);
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(ibHit));
        f.write("mark", 4);
    }
    StartOn(path);
    AnswerSearch("mark", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown(), std::make_pair(std::string("1"), std::to_string(ibHit + 1)));
    EXPECT_EQ(ullHitRow, 0u);
    EXPECT_EQ(ullHitColumn, ibHit);
    EXPECT_GT(vs.ulHorzOffset, 0x80000000u);
}

TEST_F(SearchWindow, NotFoundRepaintsTheRowWhoseMarkWent) {
    std::string str;
    for (int i = 0; i < 60; ++i)
        str += i == 30 ? "XXXXXXXXXX\n" : "line\n";
    StartOn(WriteFile(str));
    AnswerSearch("XXXX", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    ASSERT_TRUE(fHitMarked);
    EXPECT_LT(HitRowBackShare(), 0.2);  // exchanged colours on the screen
    const QRgb rgbExchanged = GpiInternalColor(lForeColor).rgb();
    EXPECT_GT(HitRowShare(&rgbExchanged), 0.5);

    // Again past the only hit: the box, and the row is drawn plain again.
    AnswerProgress();
    F8();
    ASSERT_TRUE(NotFoundShown());
    ASSERT_FALSE(fHitMarked);
    // The row's cells no longer in the exchanged colours (the target's
    // occurrences there are highlighted as every hit on screen is).
    EXPECT_LT(HitRowShare(&rgbExchanged), 0.3);
}

TEST_F(SearchWindow, StartRowIsTheTopRowWithoutFromTop) {
    StartOn(WriteFile(Lines()));
    vs.ullTopRow = 100;
    AnswerSearch("word");
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(ullHitRow, 120u);

    // Reverse with "from top" tests row 0 only.
    AnswerSearch("line 0", {.fFromTop = true, .fReverse = true});
    AnswerProgress();
    AnswerResult(DID_OK);  // Again: nothing before row 0
    AnswerProgress();
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown().first, "1");
    EXPECT_TRUE(NotFoundShown());
}

TEST_F(SearchWindow, CaseInPlainAndRegularExpressionModes) {
    StartOn(WriteFile(Lines()));
    struct Case {
        const char* pszText;
        bool fCase, fRegExp;
        ULONG ulRow;
    } const aCases[] = {
        {"Word", true, false, 120},   {"word", true, false, 10}, {"WORD", false, false, 10},
        {"W.rd", false, true, 120},  // the box does not touch a pattern
        {"(?i)W.RD", true, true, 10},
    };
    for (const Case& c : aCases) {
        AnswerSearch(c.pszText, {.fFromTop = true, .fCase = c.fCase, .fRegExp = c.fRegExp});
        AnswerProgress();
        AnswerResult(DID_CANCEL);
        Command(IDM_SEARCH);
        EXPECT_EQ(ullHitRow, c.ulRow) << c.pszText;
    }
}

TEST_F(SearchWindow, NumberPrefixAndHexDumpAreSearchedAsShown) {
    StartOn(WriteFile(Lines()));
    Command(IDM_VIEW_LINENUM);
    AnswerSearch("51: ", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown(), std::make_pair(std::string("51"), std::string("1")));

    Command(IDM_VIEW_HEX);
    EXPECT_FALSE(NextEnabled());  // the switch to Hex clears the mark
    Settle();
    AnswerSearch("77 6f 72 64", {.fFromTop = true});  // "word" as pairs
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    ASSERT_TRUE(fHitMarked);
    Command(IDM_VIEW_TEXT);
    EXPECT_FALSE(NextEnabled());
}

TEST_F(SearchWindow, NoFileMeansNotFound) {
    Start();
    AnswerSearch("x");
    AnswerProgress();
    Command(IDM_SEARCH);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(TestSeamMessageBoxesShown().back().hwndOwner, hwndClient);
}

TEST_F(SearchWindow, NextIsDisabledUntilAHitAndAfterOpeningAFile) {
    const std::string path = WriteFile(Lines());
    StartOn(path);
    EXPECT_FALSE(NextEnabled());
    F8();  // F8 does what the disabled item would: nothing
    EXPECT_TRUE(TestSeamDialogsShown().empty());
    AnswerSearch("word");
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_TRUE(NextEnabled());
    LoadFile(hwndClient, WriteFile("other\n", "g.txt").c_str(), NO_ROW, 0, VIEW_TEXT);
    EXPECT_FALSE(NextEnabled());
}

TEST_F(SearchWindow, InvalidPatternKeepsTheDialogThenNextFindsNothing) {
    StartOn(WriteFile(Lines()));
    AnswerSearch("word");
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    ASSERT_TRUE(fHitMarked);

    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
        WinSetWindowText(hwndField, "");
        TestSeamType(hwndField, "wo(rd");
        TestSeamPress(hwndDlg, CB_REGEXP);
        TestSeamPress(hwndDlg, DID_OK);
        EXPECT_TRUE(WinIsWindowVisible(hwndDlg));
        EXPECT_EQ(TestSeamSnapshot(hwndDlg).Control(EF_SEARCHTEXT)->strText, "wo(rd");
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_SEARCH);
    const TestSeamMessageBox& box = TestSeamMessageBoxesShown().back();
    EXPECT_EQ(box.strCaption, "Text Search");
    EXPECT_NE(box.strText.find("missing closing parenthesis"), std::string::npos) << box.strText;
    EXPECT_NE(box.strText.find("character 6"), std::string::npos) << box.strText;
    EXPECT_STREQ(srq.szText, "wo(rd");
    EXPECT_TRUE(srq.fRegExp);
    EXPECT_EQ(srq.pCompiled, nullptr);

    AnswerProgress();
    F8();
    EXPECT_TRUE(NotFoundShown());
}

TEST_F(SearchWindow, PlainSearchKeepsTheOldRecordRegExpCompilesAnew) {
    StartOn(WriteFile(Lines()));
    AnswerSearch("wo.d", {.fRegExp = true});
    AnswerProgress();
    Command(IDM_SEARCH);
    PREGEXP pOld = srq.pCompiled;
    ASSERT_NE(pOld, nullptr);
    AnswerSearch("line", {.fRegExp = false});
    AnswerProgress();
    Command(IDM_SEARCH);
    EXPECT_EQ(srq.pCompiled, pOld);
    AnswerSearch("l.ne", {.fRegExp = true});
    AnswerProgress();
    Command(IDM_SEARCH);
    ASSERT_NE(srq.pCompiled, nullptr);
}

TEST_F(SearchWindow, TooComplexPatternIsNamedInTheNotFoundBox) {
    std::string s;
    for (int i = 0; i < 50; ++i)
        s += std::string(30, 'a') + "!\n";
    StartOn(WriteFile(s));
    AnswerSearch("^(a+)+$", {.fRegExp = true});
    AnswerProgress();
    Command(IDM_SEARCH);
    ASSERT_TRUE(NotFoundShown());
    EXPECT_NE(TestSeamMessageBoxesShown().back().strText.find("too complex"), std::string::npos);
}

TEST_F(SearchWindow, EbcdicAndUtf8FilesAreFoundByTypedText) {
    StartOn(WriteFile("x\n\xC8\x85\x93\x93\x96\x40\x51\n", "e.txt"));
    Command(IDM_CP_037);
    AnswerSearch("HELLO é", {.fFromTop = true, .fCase = false});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown(), std::make_pair(std::string("2"), std::string("1")));

    LoadFile(hwndClient, WriteFile("caf\xC3\xA9\nCAF\xC3\x89 ok\n", "u.txt").c_str(), NO_ROW, 0,
             VIEW_TEXT);
    Settle();
    Command(IDM_CP_1208);
    AnswerSearch("É ok", {.fFromTop = true, .fCase = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown(), std::make_pair(std::string("2"), std::string("4")));
}

// UTF-16 files (recognised at the open, with and without a mark) and the
// ISO and Windows pages are searched as their characters are drawn.
TEST_F(SearchWindow, Utf16AndLatinFilesAreFoundByTypedText) {
    auto U16 = [](const std::string& utf8Ascii, bool fBE, const char* pszMark = "") {
        std::string out = pszMark;
        for (unsigned char c : utf8Ascii) {
            out.push_back(fBE ? '\0' : static_cast<char>(c));
            out.push_back(fBE ? static_cast<char>(c) : '\0');
        }
        return out;
    };
    const struct {
        std::string bytes;
        USHORT usPage;  // chosen; 0: as the file opens
        const char* pszFind;
        std::pair<std::string, std::string> shown;
        USHORT usChecked;
    } aCases[] = {
        // "Gr\xFC\xDFe aus K\xF6ln" as Latin-1 units.
        {U16("x\r\nGr\xFC\xDF"
             "e aus K\xF6ln\r\n",
             false, "\xFF\xFE"),
         0,
         "K\xC3\x96LN",
         {"2", "11"},
         CP_UTF16LE},
        {U16("first line\nsecond line\nthe third line\n", true),
         0,
         "THIRD",
         {"3", "5"},
         CP_UTF16BE},
        {"x\nna\xEFve caf\xE9\n", 1252, "CAF\xC3\x89", {"2", "7"}, 1252},
        {"x\nprice 100\x80\n", 1252, "100\xE2\x82\xAC", {"2", "7"}, 1252},
        {"x\nprice 100\xA4\n", 923, "100\xE2\x82\xAC", {"2", "7"}, 923},
        {"x\n\xBF\xE0\xD8\xD2\xD5\xE2\n", 915, "\xD0\xBF\xD1\x80\xD0\xB8", {"2", "1"}, 915},
        {"x\nZa\xBF\xF3\xB3\xE6\n", 912, "\xC5\xBB\xC3\x93\xC5\x81", {"2", "3"}, 912},
    };
    int i = 0;
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszFind);
        std::string strName = std::to_string(i++);
        strName += ".txt";
        const std::string path = WriteFile(c.bytes, strName);
        if (i == 1)
            StartOn(path);
        else
            LoadFile(hwndClient, path.c_str(), NO_ROW, 0, VIEW_TEXT);
        Settle();
        if (c.usPage)
            Command(c.usPage);
        EXPECT_EQ(CheckedCodePage(), c.usChecked);
        AnswerSearch(c.pszFind, {.fFromTop = true, .fCase = false});
        AnswerProgress();
        AnswerResult(DID_CANCEL);
        Command(IDM_SEARCH);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(SearchWindow, CancelledLongScanThenANewSearchFindsItsOwnHit) {
    std::string s;
    for (int i = 0; i < 60000; ++i)
        s += std::string(300, 'q') + "\n";
    s += "target\n";
    StartOn(WriteFile(s));
    AnswerSearch("(q+)+z", {.fRegExp = true});
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });
    Command(IDM_SEARCH);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());  // a cancel says nothing
    EXPECT_TRUE(sst.fCancelled);
    // At once a new search, while the old scan may still be on its row.
    AnswerSearch("target", {.fFromTop = true, .fRegExp = false});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown().first, "60001");
    EXPECT_EQ(ullHitRow, 60000u);
    for (int i = 0; i < 5000 && ScanThreadsRunning(); ++i)
        DosSleep(1);
    EXPECT_EQ(ScanThreadsRunning(), 0u);
    EXPECT_EQ(ullHitRow, 60000u);
}

TEST_F(SearchWindow, HitInAFileStillLoadingIsCentred) {
    // The reader at its normal pace: the view has seen only the first rows
    // when the scan, which hurries the reader, finds a hit far below them.
    SetReadPace(READ_PACE, TRUE);
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += i == 15000 ? "the needle\n" : "line " + std::to_string(i) + "\n";
    Start({WriteFile(s)});
    WinSetWindowPos(hwndFrame, NULLHANDLE, 20, 100, 700, 500, SWP_MOVE | SWP_SIZE);
    WinUpdateWindow(hwndClient);
    ASSERT_LT(vs.ullRows, 15000);
    AnswerSearch("needle");
    TestSeamOnDialog([](HWND hwndDlg) {
        WinProcessDlg(hwndDlg);
        vs.ullRows = 100;  // what the loading timer last gave the view
    });
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    EXPECT_EQ(Shown().first, "15001");
    const ULONG ulPage = vs.cyClient / vs.cyRow;
    EXPECT_EQ(vs.ullTopRow, 15000 - ulPage / 2);
    WinUpdateWindow(hwndClient);  // the repaint keeps it in range
    EXPECT_EQ(vs.ullTopRow, 15000 - ulPage / 2);
}

TEST_F(SearchWindow, ResultDialogSitsBelowTheMiddleOrAboveNearTheBottom) {
    StartOn(WriteFile(Lines()));
    const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The client as tall as without the status line.
    SWP swpStatus{};
    WinQueryWindowPos(hwndStatusLine, &swpStatus);
    for (bool fLow : {false, true}) {
        // Low: the frame at the bottom of the screen, too short for the
        // dialog below the middle.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 20, fLow ? 0 : cyScreen / 4, 700,
                        (fLow ? 180 : 500) + swpStatus.cy, SWP_MOVE | SWP_SIZE);
        AnswerSearch("word", {.fFromTop = true});
        AnswerProgress();
        AnswerResult(DID_CANCEL);
        Command(IDM_SEARCH);
        const TestSeamDialog& dlg = TestSeamDialogsShown().back();
        ASSERT_EQ(dlg.idDlg, IDD_FOUND);
        const POINTL ptl = ClientOrigin();
        const SIZEL siz = ClientSize();
        const LONG rh = vs.cyRow;
        EXPECT_EQ(dlg.x, ptl.x + (siz.cx - dlg.cx) / 2);
        LONG y = ptl.y + (siz.cy - dlg.cy) / 2 - (rh + dlg.cy) / 2;
        EXPECT_EQ(y < 0, fLow) << "the case does not test what it says";
        if (y < 0)
            y = ptl.y + rh + (siz.cy - dlg.cy) / 2 + dlg.cy / 2;
        EXPECT_EQ(dlg.y, y) << (fLow ? "low" : "high");
    }
}

}  // namespace

namespace {

class PreviousHit : public SearchWindow {};

// Previous goes from the hit the other way with the same target and
// options, Again keeps its way, and F8 keeps the request's direction.
TEST_F(PreviousHit, ShiftF8GoesBackF8KeepsTheRequestsDirection) {
    StartOn(WriteFile(Lines()));
    AnswerSearch("word", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    F8();  // forward: 120 ("Word", case ignored)
    ASSERT_EQ(ullHitRow, 120u);
    // Previous, stop at once.
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SEARCHPREV),
               MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    EXPECT_EQ(ullHitRow, 10u);
    EXPECT_FALSE(srq.fReverse);  // the request is as it was
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    F8();
    EXPECT_EQ(ullHitRow, 120u);
    // Previous with Again: 10, then nothing before it.
    AnswerProgress();
    AnswerResult(DID_OK);
    AnswerProgress();
    Command(IDM_SEARCHPREV);
    EXPECT_EQ(Shown().first, "11");
    EXPECT_TRUE(NotFoundShown());
    EXPECT_FALSE(fHitMarked);
    // Without a hit Previous is disabled and does nothing.
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_SEARCHMENU), MPFROMHWND(hwndMenu));
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_SEARCHPREV, MIA_DISABLED));
    const size_t cShown = TestSeamDialogsShown().size();
    Command(IDM_SEARCHPREV);
    EXPECT_EQ(TestSeamDialogsShown().size(), cShown);
}

// In a reverse request Previous goes forward.
TEST_F(PreviousHit, AReverseRequestsPreviousGoesForward) {
    StartOn(WriteFile(Lines()));
    vs.ullTopRow = 160;
    AnswerSearch("word", {.fReverse = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    ASSERT_EQ(ullHitRow, 150u);
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCHPREV);
    EXPECT_EQ(ullHitRow, 150u);  // nothing after 150: not found
    EXPECT_TRUE(NotFoundShown());
}

}  // namespace

namespace {

// The progress dialog tells how far a long scan has come, from its timer.
// The pattern holds no letter a finder could look for first and backtracks
// at every place of every row, so the scan stays long however fast the
// finders get.
TEST_F(SearchWindow, ProgressTextMovesDuringALongScan) {
    std::string s;
    for (int i = 0; i < 60000; ++i)
        s += std::string(300, 'q') + "!\n";
    StartOn(WriteFile(s));
    AnswerSearch("(q+)+$", {.fFromTop = true, .fRegExp = true});
    std::vector<std::string> vstrSeen;
    TestSeamOnDialog([&](HWND hwndDlg) {
        // Each tick of the dialog's timer shows where the scan has come to.
        for (int i = 0; i < 20000 && vstrSeen.size() < 3; ++i) {
            WinSendMsg(hwndDlg, WM_TIMER, MPFROMSHORT(TID_PROGRESS), MPVOID);
            const std::string str = TestSeamSnapshot(hwndDlg).Control(ST_PROGRESS)->strText;
            if (vstrSeen.empty() || vstrSeen.back() != str)
                vstrSeen.push_back(str);
            DosSleep(1);
        }
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_SEARCH);
    ASSERT_GE(vstrSeen.size(), 3u) << (vstrSeen.empty() ? "" : vstrSeen[0]);
    EXPECT_NE(vstrSeen[1].find(" rows searched, "), std::string::npos) << vstrSeen[1];
    EXPECT_NE(vstrSeen[2].find("% of the file"), std::string::npos) << vstrSeen[2];
    EXPECT_TRUE(sst.fCancelled);
}

// The text itself: rows counted in the scan's direction, the place scaled
// by the share of the file read.
TEST_F(SearchWindow, ProgressTextCountsRowsAndTheShareOfTheFile) {
    StartOn(WriteFile(Lines()));
    CHAR sz[128];
    FormatProgress(0, 10, FALSE, 0, 0, sz, sizeof sz);
    EXPECT_STREQ(sz, "10 rows searched");  // the rows not known yet
    FormatProgress(0, 100, FALSE, 200, 1000, sz, sizeof sz);
    EXPECT_STREQ(sz, "100 rows searched, 50% of the file");
    FormatProgress(150, 50, TRUE, 200, 1000, sz, sizeof sz);
    EXPECT_STREQ(sz, "100 rows searched, 25% of the file");
    // Half the file read: the rows known are its first half.
    FormatProgress(0, 100, FALSE, 200, 500, sz, sizeof sz);
    EXPECT_STREQ(sz, "100 rows searched, 25% of the file");
}

}  // namespace

namespace {

class GotoLine : public SearchWindow {
protected:
    // The Go to dialog: types pszText and presses idButton; the dialog's
    // text as it opened goes to *pstrShown.
    static void AnswerGoto(const char* pszText, std::string* pstrShown = nullptr,
                           ULONG idButton = DID_OK) {
        std::string strText = pszText;
        TestSeamOnDialog([=](HWND hwndDlg) {
            if (pstrShown)
                *pstrShown = TestSeamSnapshot(hwndDlg).Control(EF_GOTO)->strText;
            const HWND hwndField = WinWindowFromID(hwndDlg, EF_GOTO);
            WinSetWindowText(hwndField, "");
            TestSeamType(hwndField, strText.c_str());
            TestSeamPress(hwndDlg, idButton);
        });
    }
    static ULONGLONG CentredTop(ULONGLONG ullRow) {
        const ULONG ulPage = vs.cyClient / vs.cyRow;
        return ullRow - ulPage / 2;
    }
};

TEST_F(GotoLine, ParsesLinesAndHexOffsets) {
    struct Case {
        const char* psz;
        BOOL fHex;
        BOOL fOk;
        ULONGLONG ull;
    } aCases[] = {
        {"1", FALSE, TRUE, 1},
        {" 90000 ", FALSE, TRUE, 90000},
        {"0", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"", FALSE, FALSE, 0},
        {"-3", FALSE, FALSE, 0},
        {"1A2B", TRUE, TRUE, 0x1A2B},
        {"0x1a2b", TRUE, TRUE, 0x1A2B},
        {"0001:0010", TRUE, TRUE, 0x10010},
        {"0", TRUE, TRUE, 0},
        {"0x", TRUE, FALSE, 0},
        {"12:", TRUE, FALSE, 0},
        {"1:2:3", TRUE, FALSE, 0},
        {"g", TRUE, FALSE, 0},
        {"12345678901234567", TRUE, FALSE, 0},
    };
    for (const Case& c : aCases) {
        ULONGLONG ull = 0;
        EXPECT_EQ(ParseGotoText(c.psz, c.fHex, &ull), c.fOk) << c.psz;
        if (c.fOk) {
            EXPECT_EQ(ull, c.ull) << c.psz;
        }
    }
}

// A line not read yet is waited for (the wait pointer) and centred; the
// dialog opens with what was typed last.
TEST_F(GotoLine, ALineOfALoadingFileIsWaitedForAndCentred) {
    SetReadPace(READ_PACE, TRUE);
    std::string s;
    for (int i = 0; i < 200000; ++i)
        s += "line " + std::to_string(i + 1) + "\n";
    Start({WriteFile(s)});
    WinSetWindowPos(hwndFrame, NULLHANDLE, 20, 100, 700, 500, SWP_MOVE | SWP_SIZE);
    WinUpdateWindow(hwndClient);
    ULONGLONG ullRead = 0;
    QueryRowsRead(&ullRead);
    ASSERT_LT(ullRead, 90000u);
    const size_t cPointers = TestSeamPointers().size();
    AnswerGoto("90000");
    Command(IDM_GOTO);
    EXPECT_EQ(vs.ullTopRow, CentredTop(89999));
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    bool fWaited = false;
    for (size_t i = cPointers; i < TestSeamPointers().size(); ++i)
        fWaited |= TestSeamPointers()[i] == SPTR_WAIT;
    EXPECT_TRUE(fWaited);
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(vs.ullTopRow, CentredTop(89999));

    std::string strShown;
    AnswerGoto("10", &strShown, DID_CANCEL);
    Command(IDM_GOTO);
    EXPECT_EQ(strShown, "90000");
    EXPECT_EQ(vs.ullTopRow, CentredTop(89999));  // Cancel leaves the view
}

TEST_F(GotoLine, PastTheEndShowsTheLastLineAndSaysSo) {
    StartOn(WriteFile(Lines()));
    AnswerGoto("5000");
    Command(IDM_GOTO);
    const ULONG ulPage = vs.cyClient / vs.cyRow;
    EXPECT_EQ(vs.ullTopRow, 200 - ulPage);
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    EXPECT_EQ(TestSeamMessageBoxesShown().back().strText,
              "Line 5000 is past the end of the file: the last line, 200, is shown.");
    EXPECT_EQ(TestSeamMessageBoxesShown().back().strCaption, "Go to");
}

// Go to's line is drawn in exchanged colours as a hit is; a search, the hex
// view and another file take the mark away as they take a hit's.
TEST_F(GotoLine, MarksItsLineUntilTheHitsMarkWouldGo) {
    StartOn(WriteFile(Lines()));
    AnswerGoto("13");
    Command(IDM_GOTO);
    ASSERT_TRUE(fGotoMarked);
    EXPECT_EQ(ullGotoMarkRow, 12u);
    EXPECT_LT(HitRowBackShare(12), 0.2);
    EXPECT_FALSE(NextEnabled());  // a line gone to is no hit to search on from

    // A search: its hit is marked, Go to's line drawn plain again.
    AnswerSearch("word", {.fFromTop = true});
    AnswerProgress();
    AnswerResult(DID_CANCEL);
    Command(IDM_SEARCH);
    ASSERT_TRUE(fHitMarked);
    EXPECT_FALSE(fGotoMarked);
    ASSERT_LT(12 - vs.ullTopRow, vs.ulVisibleRows);
    EXPECT_GT(HitRowBackShare(12), 0.3);

    // Go to beside a hit marks both; the hex view drops them.
    AnswerGoto("13");
    Command(IDM_GOTO);
    EXPECT_TRUE(fGotoMarked);
    EXPECT_TRUE(fHitMarked);
    EXPECT_LT(HitRowBackShare(12), 0.2);
    Command(IDM_VIEW_HEX);
    EXPECT_FALSE(fGotoMarked);
    Command(IDM_VIEW_TEXT);
    AnswerGoto("13");
    Command(IDM_GOTO);
    ASSERT_TRUE(fGotoMarked);
    ASSERT_TRUE(LoadFile(WriteFile(Lines(), "g.txt").c_str(), NO_ROW));
    EXPECT_FALSE(fGotoMarked);
}

TEST_F(GotoLine, AWrongNumberKeepsTheDialogTheHexViewTakesOffsets) {
    StartOn(WriteFile(Lines()));
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndField = WinWindowFromID(hwndDlg, EF_GOTO);
        TestSeamType(hwndField, "abc");
        TestSeamPress(hwndDlg, DID_OK);  // refused: the dialog stays
        WinSetWindowText(hwndField, "");
        TestSeamType(hwndField, "150");
        TestSeamPress(hwndDlg, DID_OK);
    });
    Command(IDM_GOTO);
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    EXPECT_EQ(TestSeamMessageBoxesShown().back().strText, "Type a line number from 1 up.");
    EXPECT_EQ(vs.ullTopRow, CentredTop(149));

    Command(IDM_VIEW_HEX);
    std::string strShown;
    AnswerGoto("0000:0400", &strShown);
    Command(IDM_GOTO);
    EXPECT_EQ(strShown, "");  // offsets are remembered apart from lines
    EXPECT_EQ(TestSeamDialogsShown().back().Control(ST_GOTO)->strText, "Offset (hex):");
    EXPECT_EQ(vs.ullTopRow, CentredTop(0x40));
}

}  // namespace
