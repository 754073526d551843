// The Set Colors and Set Tabs dialogs in the main window.
#include "appearance_fixture.h"

#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmshapi/pmshapi.h"

#include <QColor>
#include "support/testseam/testseam.h"

#include <QLineEdit>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both colour lists must show exactly this order, since the first colour test compares their items
// with it. The other tests click by position in this vector, so a name added or moved here shifts
// every row after it.
const std::vector<std::string> vSortedNames = {
    "Background", "Black",     "Blue",     "Brown",   "Cyan",    "Darkblue", "Darkcyan",
    "Darkgray",   "Darkgreen", "Darkpink", "Darkred", "Default", "Green",    "Neutral",
    "Palegray",   "Pink",      "Red",      "White",   "Yellow"};

// The position here doubles as the row to click in either list: "Red" gives 16, "Background" gives
// 0. A name that is not in the vector gives -1, which is no row.
int IndexOf(const std::string& str) {
    for (size_t i = 0; i < vSortedNames.size(); ++i)
        if (vSortedNames[i] == str)
            return static_cast<int>(i);
    return -1;
}

// An absent control and a list without a selection both give an empty string, so the result alone
// does not tell them apart.
std::string Selected(const TestSeamDialog& d, USHORT id) {
    const TestSeamControl* c = d.Control(id);
    if (!c || c->sSelected < 0)
        return "";
    return c->items[static_cast<size_t>(c->sSelected)];
}

// Chooses in the Set Colors dialog (an empty name leaves that list alone)
// and presses Set.
void AnswerColors(const std::string& strFore, const std::string& strBack) {
    // The handler is only queued here and runs once Command opens the dialog, after this function
    // has returned. That is why the names are captured by value, and why this call has to come
    // before the Command.
    TestSeamOnDialog([=](HWND h) {
        if (!strFore.empty())
            TestSeamClickItem(WinWindowFromID(h, LB_FOREGROUND), IndexOf(strFore));
        if (!strBack.empty())
            TestSeamClickItem(WinWindowFromID(h, LB_BACKGROUND), IndexOf(strBack));
        TestSeamPress(h, DID_OK);
    });
}

// The buffer starts zeroed, so a query that writes nothing reads as an empty field.
std::string FieldText(HWND hwndDlg) {
    char sz[256] = {};
    WinQueryDlgItemText(hwndDlg, EF_TABWIDTH, sizeof sz, sz);
    return sz;
}

// Sets the tab width through the dialog: the field emptied and pszText typed.
void AnswerTabs(const char* pszText) {
    std::string str = pszText;
    TestSeamOnDialog([str](HWND h) {
        // Without emptying the field first, the typed digits would join the number already shown
        // there.
        WinSetDlgItemText(h, EF_TABWIDTH, "");
        TestSeamType(WinWindowFromID(h, EF_TABWIDTH), str.c_str());
        TestSeamPress(h, DID_OK);
    });
}

// The mask drops the alpha byte, so only red, green and blue are compared.
bool HasPixel(const QImage& img, QRgb rgb) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                return true;
    return false;
}

using ColorsTest = AppearanceTest;
using TabsTest = AppearanceTest;

}  // namespace

TEST_F(ColorsTest, OpensSortedOnPalegrayAndBlackWithTheDefaults) {
    Start();
    TestSeamOnDialog([](HWND h) { TestSeamPress(h, DID_CANCEL); });
    Command(IDM_COLOR);
    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    const TestSeamDialog& d = TestSeamDialogsShown()[0];
    EXPECT_EQ(d.idDlg, (ULONG)IDD_COLORS);
    EXPECT_EQ(d.strTitle, "Set Colors");
    ASSERT_NE(d.Control(LB_FOREGROUND), nullptr);
    EXPECT_EQ(d.Control(LB_FOREGROUND)->items, vSortedNames);
    EXPECT_EQ(d.Control(LB_BACKGROUND)->items, vSortedNames);
    EXPECT_EQ(Selected(d, LB_FOREGROUND), "Palegray");
    EXPECT_EQ(Selected(d, LB_BACKGROUND), "Black");
    EXPECT_EQ(d.Control(DID_OK)->strText, "Set");
    EXPECT_EQ(lForeColor, CLR_PALEGRAY);
    EXPECT_EQ(lBackColor, CLR_BLACK);
}

TEST_F(ColorsTest, DefaultStoresMinusThreeAndBackgroundZeroDrawnAsTheWindowDraws) {
    Start({MakeFile("a.txt", 40, 60)});
    AnswerColors("Default", "Background");
    Command(IDM_COLOR);
    EXPECT_EQ(lForeColor, CLR_DEFAULT);
    EXPECT_EQ(lBackColor, CLR_BACKGROUND);
    // The default text colour is the neutral one, on the window background.
    const QImage img = Grab();
    // Two pixels in from the bottom right corner no text is expected, so this pixel shows the
    // plain background.
    EXPECT_EQ(img.pixel(img.width() - 2, img.height() - 2) & 0xFFFFFF,
              GpiInternalColor(CLR_BACKGROUND).rgb() & 0xFFFFFF);
    EXPECT_TRUE(HasPixel(img, GpiInternalColor(CLR_NEUTRAL).rgb()));
    // The restart puts the defaults back before the next window starts, so the values checked
    // below can only come from the stored record.
    SaveAndRestart();
    EXPECT_EQ(ReadStored().lFore, CLR_DEFAULT);
    EXPECT_EQ(ReadStored().lBack, CLR_BACKGROUND);
    EXPECT_EQ(lForeColor, CLR_DEFAULT);
    EXPECT_EQ(lBackColor, CLR_BACKGROUND);
}

TEST_F(ColorsTest, EveryEntryStoresItsIndex) {
    Start();
    const struct {
        const char* pszName;
        LONG lIndex;
    } aCases[] = {
        {"White", CLR_WHITE}, {"Red", CLR_RED}, {"Darkcyan", CLR_DARKCYAN}, {"Yellow", CLR_YELLOW}};
    for (const auto& c : aCases) {
        AnswerColors(c.pszName, c.pszName);  // the same colour twice is allowed
        Command(IDM_COLOR);
        EXPECT_EQ(lForeColor, c.lIndex) << c.pszName;
        EXPECT_EQ(lBackColor, c.lIndex) << c.pszName;
    }
}

// A colour the table does not hold selects nothing, and Set without a
// selection keeps it.
TEST_F(ColorsTest, AStoredColourNotInTheTableIsKept) {
    // Stored before Start so that the window comes up with these two colours; the null font leaves
    // the font bytes zero.
    StoreSettings(nullptr, 10, 77, -9);
    Start();
    AnswerColors("", "Red");
    Command(IDM_COLOR);
    const TestSeamDialog& d = TestSeamDialogsShown()[0];
    EXPECT_EQ(Selected(d, LB_FOREGROUND), "");
    // The record holds the dialog as it opened: "Red" was clicked in this list later, yet no
    // selection shows here.
    EXPECT_EQ(Selected(d, LB_BACKGROUND), "");
    EXPECT_EQ(lForeColor, 77);
    EXPECT_EQ(lBackColor, CLR_RED);
}

TEST_F(ColorsTest, CancelAndCloseChangeNothing) {
    Start();
    // Red is clicked before either way out, so there is a pending choice that has to be dropped.
    for (bool fClose : {false, true}) {
        TestSeamOnDialog([fClose](HWND h) {
            TestSeamClickItem(WinWindowFromID(h, LB_FOREGROUND), IndexOf("Red"));
            if (fClose)
                TestSeamClose(h);
            else
                TestSeamPress(h, DID_CANCEL);
        });
        Command(IDM_COLOR);
        EXPECT_EQ(lForeColor, CLR_PALEGRAY);
    }
}

// The keys on a clicked colour: Enter and keypad Enter press Set, Esc
// presses Cancel.
TEST_F(ColorsTest, KeysInTheListsPressSetOrCancel) {
    Start();
    // The rows build on each other, as nothing is reset between them: the first sets the text to
    // red, the second adds a yellow background, and Esc in the third must leave both although
    // "Blue" was clicked.
    const struct {
        USHORT idList;
        const char* pszName;
        USHORT vk;
        LONG lForeAfter, lBackAfter;
    } aCases[] = {
        {LB_FOREGROUND, "Red", VK_NEWLINE, CLR_RED, CLR_BLACK},
        {LB_BACKGROUND, "Yellow", VK_ENTER, CLR_RED, CLR_YELLOW},
        {LB_FOREGROUND, "Blue", VK_ESC, CLR_RED, CLR_YELLOW},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        TestSeamOnDialog([&c](HWND h) {
            const HWND hwndList = WinWindowFromID(h, c.idList);
            TestSeamClickItem(hwndList, IndexOf(c.pszName));
            TestSeamKey(hwndList, c.vk);
        });
        Command(IDM_COLOR);
        // Unchanged colours alone would not prove that Esc worked, because a key that did nothing
        // would leave them unchanged too.
        EXPECT_FALSE(TestSeamDialogsShown().back().fCancelledBySeam) << "the key ended it";
        EXPECT_EQ(lForeColor, c.lForeAfter);
        EXPECT_EQ(lBackColor, c.lBackAfter);
    }
}

TEST_F(TabsTest, NonDigitsAreRemovedWithOneAlarm) {
    Start();
    TestSeamOnDialog([](HWND h) {
        const HWND hwndField = WinWindowFromID(h, EF_TABWIDTH);
        EXPECT_EQ(FieldText(h), "8");
        WinSetDlgItemText(h, EF_TABWIDTH, "");
        // Counted after the field is emptied, so only alarms raised by the typing are measured.
        size_t cAlarms = TestSeamAlarms().size();
        TestSeamType(hwndField, "1a2");
        EXPECT_EQ(FieldText(h), "12");
        EXPECT_EQ(TestSeamAlarms().size(), cAlarms + 1);
        // Calling back() on an empty list is undefined, so the kind of alarm is looked at only
        // when the new one is there.
        if (TestSeamAlarms().size() == cAlarms + 1) {
            EXPECT_EQ(TestSeamAlarms().back(), (ULONG)WA_WARNING);
        }

        // A paste arrives as one change.
        WinSetDlgItemText(h, EF_TABWIDTH, "");
        cAlarms = TestSeamAlarms().size();
        auto* pEdit = dynamic_cast<QLineEdit*>(WinInternalWidget(hwndField));
        // A failed ASSERT leaves only this lambda; the test body carries on after Command.
        ASSERT_NE(pEdit, nullptr);
        // One insert puts in all three characters as a single change, so the two letters removed
        // from "x9y" raise one alarm, not two.
        pEdit->insert(QStringLiteral("x9y"));
        EXPECT_EQ(FieldText(h), "9");
        EXPECT_EQ(TestSeamAlarms().size(), cAlarms + 1);
        TestSeamPress(h, DID_OK);
    });
    Command(IDM_TABS);
    EXPECT_EQ(usTabWidth, 9);
}

// Set takes the number as it is; an empty field or a number beyond 16 bits
// is no width and keeps the one there was, never a wrapped value.
TEST_F(TabsTest, SetTakesTheNumberAsItIs) {
    Start();
    // Order matters, because a refused entry is expected to keep the width of the row before: the
    // empty field keeps 4, and 65536, which would wrap to 0 in 16 bits, keeps 65535. Leading zeros
    // do not count, so "007" gives 7.
    const struct {
        const char* pszTyped;
        USHORT usExpected;
    } aCases[] = {{"0", 0},
                  {"1", 1},
                  {"4", 4},
                  {"", 4},
                  {"65535", 65535},
                  {"65536", 65535},
                  {"99999999999", 65535},
                  {"007", 7}};
    for (const auto& c : aCases) {
        AnswerTabs(c.pszTyped);
        Command(IDM_TABS);
        EXPECT_EQ(usTabWidth, c.usExpected) << '"' << c.pszTyped << '"';
    }
    TestSeamOnDialog([](HWND h) {
        WinSetDlgItemText(h, EF_TABWIDTH, "3");
        TestSeamPress(h, DID_CANCEL);
    });
    Command(IDM_TABS);
    // 7 is what the last row of the table left behind; the cancelled 3 must not replace it.
    EXPECT_EQ(usTabWidth, 7);
}

// Tab width 1 turns a tab into one blank; 0 leaves the tab byte, drawn as
// the font's glyph for it, in its own cell.
TEST_F(TabsTest, WidthsZeroAndOneAreDrawnAsTheFormatterSays) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the viewer opens it.
    std::ofstream(m_dir / "tab.txt") << "\tX\n";
    std::ofstream(m_dir / "blank.txt") << " X\n";
    Start({(m_dir / "blank.txt").string()});
    const QImage imgBlank = Grab();
    const int cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    // The second file opens in the same window, so size, font and colours match and the two
    // pictures can be compared pixel by pixel.
    OpenByDrop((m_dir / "tab.txt").string());
    AnswerTabs("1");
    Command(IDM_TABS);
    EXPECT_TRUE(Grab() == imgBlank);
    AnswerTabs("0");
    Command(IDM_TABS);
    const QImage imgZero = Grab();
    // The rest of the row is shown to be equal below, so a difference in the first row can only
    // lie in the tab's own cell.
    EXPECT_FALSE(imgZero == imgBlank);
    // From the second cell on the row is the same: the tab took one cell.
    const int cy = vs.cyRow;
    EXPECT_TRUE(imgZero.copy(cx, 0, imgZero.width() - cx, cy) ==
                imgBlank.copy(cx, 0, imgBlank.width() - cx, cy));
}

TEST_F(TabsTest, TheWidthIsStoredAndComesBackAtTheNextStart) {
    Start();
    // 3 differs from the default of 8, so a width that was never stored could not pass unnoticed
    // after the restart.
    AnswerTabs("3");
    Command(IDM_TABS);
    SaveAndRestart();
    EXPECT_EQ(ReadStored().usTab, 3);
    EXPECT_EQ(usTabWidth, 3);
}

// Tabs move to the next stop: clear at first; checked, a tab-separated file
// is drawn exactly as the same rows with the blanks a terminal shows, the
// columns lined up; Cancel keeps the choice there was.
TEST_F(TabsTest, TheStopCheckBoxLinesUpTheColumns) {
    std::ofstream(m_dir / "tabs.txt") << "a\tb\nabcd\tb\nabcdefgh\tb\n";
    std::ofstream(m_dir / "stops.txt") << "a       b\nabcd    b\nabcdefgh        b\n";
    std::ofstream(m_dir / "fixed.txt") << "a        b\nabcd        b\nabcdefgh        b\n";
    Start({(m_dir / "stops.txt").string()});
    const QImage imgStops = Grab();
    OpenByDrop((m_dir / "fixed.txt").string());
    const QImage imgFixed = Grab();
    OpenByDrop((m_dir / "tabs.txt").string());
    EXPECT_TRUE(Grab() == imgFixed);

    auto answer = [](bool fCheck, USHORT usButton) {
        TestSeamOnDialog([=](HWND h) {
            const TestSeamDialog d = TestSeamSnapshot(h);
            const TestSeamControl* c = d.Control(CB_TABSTOPS);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->strText, "Tabs move to the next ~stop");
            EXPECT_TRUE(c->fVisible && c->fEnabled);
            EXPECT_EQ(c->usCheck, fCheck ? 0 : 1);       // as it was: the other way
            EXPECT_TRUE(TestSeamPress(h, CB_TABSTOPS));  // a click toggles it
            EXPECT_EQ(TestSeamSnapshot(h).Control(CB_TABSTOPS)->usCheck, fCheck ? 1 : 0);
            TestSeamPress(h, usButton);
        });
    };
    answer(true, DID_CANCEL);
    Command(IDM_TABS);
    EXPECT_FALSE(fTabStops);
    EXPECT_TRUE(Grab() == imgFixed);
    answer(true, DID_OK);
    Command(IDM_TABS);
    EXPECT_TRUE(fTabStops);
    EXPECT_EQ(usTabWidth, 8);
    EXPECT_TRUE(Grab() == imgStops);
    answer(false, DID_OK);
    Command(IDM_TABS);
    EXPECT_FALSE(fTabStops);
    EXPECT_TRUE(Grab() == imgFixed);
}

// The choice is kept in 4 bytes after the record format's, only while it
// is on: a user who never turns it on keeps the record as it always was.
TEST_F(TabsTest, TheStopChoiceIsStoredOnlyWhileItIsOn) {
    auto stored = [] {
        ULONG cb = 0;
        if (!PrfQueryProfileSize(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, &cb))
            return std::vector<BYTE>();
        std::vector<BYTE> v(cb);
        PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, v.data(), &cb);
        return v;
    };
    auto setStops = [](bool f) {
        TestSeamOnDialog([=](HWND h) {
            if (TestSeamSnapshot(h).Control(CB_TABSTOPS)->usCheck != (f ? 1 : 0))
                TestSeamPress(h, CB_TABSTOPS);
            TestSeamPress(h, DID_OK);
        });
        Command(IDM_TABS);
    };
    Start();
    Command(IDM_SAVE);
    const std::vector<BYTE> vbBefore = stored();
    ASSERT_EQ(vbBefore.size(), sizeof(SettingsRecord));

    setStops(true);
    SaveAndRestart();
    EXPECT_TRUE(fTabStops);
    std::vector<BYTE> vb = stored();
    ASSERT_EQ(vb.size(), sizeof(SettingsRecord) + 8);
    EXPECT_TRUE(std::equal(vbBefore.begin(), vbBefore.end(), vb.begin()));
    const std::vector<BYTE> vbTail(vb.begin() + 84, vb.end());
    EXPECT_EQ(vbTail, (std::vector<BYTE>{0, 0, 0, 0, 1, 0, 0, 0}));

    // Off again: the record is the one of before, byte for byte.
    setStops(false);
    SaveAndRestart();
    EXPECT_FALSE(fTabStops);
    EXPECT_EQ(stored(), vbBefore);
}
