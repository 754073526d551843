// The controls' messages and notifications: list boxes, entry fields,
// check boxes and radio buttons.
#include "dlg_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <algorithm>
#include <cstring>

using namespace dlgtest;

namespace {

// The address of an entry serves as an item handle in the sorted-insertion test, which reads the
// name back through it. Entries must therefore outlive the list, as those of the constant table
// below do.
struct ColorEntry {
    const char* pszName;
    LONG lIndex;
};
// In the order a colour dialog walks its table.
const ColorEntry aColors[] = {
    {"White", -2},     {"Black", -1},    {"Background", 0}, {"Blue", 1},      {"Red", 2},
    {"Pink", 3},       {"Green", 4},     {"Cyan", 5},       {"Yellow", 6},    {"Neutral", 7},
    {"Default", -3},   {"Darkgray", 8},  {"Darkblue", 9},   {"Darkred", 10},  {"Darkpink", 11},
    {"Darkgreen", 12}, {"Darkcyan", 13}, {"Brown", 14},     {"Palegray", 15},
};

// The cast back to a signed SHORT lets a failed insertion compare equal to (SHORT)LIT_ERROR; a
// successful one gives the index where the item landed.
SHORT Insert(HWND hwndList, SHORT sWhere, const char* psz) {
    return (SHORT)SHORT1FROMMR(
        WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(sWhere), MPFROMP(psz)));
}

// Asks for the count once, then reads the texts in index order, so the result can be compared with
// an expected list as a whole. The buffer size includes the terminator: a text of more than 127
// bytes would come back cut.
std::vector<std::string> Items(HWND hwndList) {
    std::vector<std::string> v;
    const SHORT n = (SHORT)SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (SHORT i = 0; i < n; ++i) {
        char sz[128];
        WinSendMsg(hwndList, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof sz), MPFROMP(sz));
        v.push_back(sz);
    }
    return v;
}

// The list holding "one", "two" and "three", the first selected, with the
// focus; the log starts afresh.
HWND FocusedListOfThree(HWND hwndList) {
    for (const char* psz : {"one", "two", "three"})
        Insert(hwndList, LIT_END, psz);
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    WinSetFocus(HWND_DESKTOP, hwndList);
    // Has to come after the selection, whose own LN_SELECT would otherwise be in the caller's
    // counts.
    Log().clear();
    return hwndList;
}

// LIT_FIRST asks for the first selected item, and LIT_NONE comes back when there is none. An item
// index in its place would start the query after that item.
SHORT Selection(HWND hwndList) {
    return (SHORT)SHORT1FROMMR(
        WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
}

// Counts the notifications logged since the last Log().clear(), so a test that does not clear the
// log compares running totals.
size_t CountOf(USHORT id, USHORT usCode) {
    const auto v = Controls();
    return (size_t)std::count(v.begin(), v.end(), std::make_pair(id, usCode));
}

USHORT Check(HWND hwndDlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID));
}

// Holds what WinSubclassWindow returned. It must be set before the list gets another message,
// since ListSubclass calls through it each time.
PFNWP pfnListOld;
// Collects every message code in order of arrival and is not emptied here; the test searches it
// for single codes, so other messages in between do no harm.
std::vector<ULONG> listSubclassSaw;
// Records first and then forwards with the parameters unchanged, so the list behaves as it did
// before and its result reaches the sender.
MRESULT EXPENTRY ListSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    listSubclassSaw.push_back(msg);
    return pfnListOld(hwnd, msg, mp1, mp2);
}

}  // namespace

// Each insertion may shift earlier items, so a handle is right only if set at the index just
// returned and if it then moves with its item. "White" goes in at 0, "Black" then takes 0 and
// pushes it to 1, and after all the insertions "White" stands at 17.
TEST_F(DlgTest, SortedInsertionReturnsTheIndexThatItsHandleMustGoTo) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    for (const ColorEntry& e : aColors) {
        const SHORT i = Insert(hwndList, LIT_SORTASCENDING, e.pszName);
        ASSERT_GE(i, 0);
        // The loop variable is a reference, so this is the address of the table's own entry; with
        // a copy, the handles would point at a loop local that is gone afterwards.
        WinSendMsg(hwndList, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMP(&e));
    }
    const std::vector<std::string> expected = {
        "Background", "Black",     "Blue",     "Brown",   "Cyan",    "Darkblue", "Darkcyan",
        "Darkgray",   "Darkgreen", "Darkpink", "Darkred", "Default", "Green",    "Neutral",
        "Palegray",   "Pink",      "Red",      "White",   "Yellow"};
    EXPECT_EQ(Items(hwndList), expected);
    // Every item still carries its own entry (a whole pointer).
    for (SHORT i = 0; i < (SHORT)expected.size(); ++i) {
        auto* p = static_cast<const ColorEntry*>(
            PVOIDFROMMR(WinSendMsg(hwndList, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID)));
        ASSERT_TRUE(p);
        EXPECT_EQ(expected[i], p->pszName);
    }
    // The colour dialog's look-up: the exact name, case kept.
    const SHORT iRed = (SHORT)SHORT1FROMMR(WinSendMsg(
        hwndList, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("Red")));
    // "Red" is the seventeenth sorted name. "Darkred" at 10 comes earlier but does not match, as a
    // search without a prefix or substring flag compares the whole text.
    EXPECT_EQ(iRed, 16);
}

TEST_F(DlgTest, ListInsertAtEndAndAtAnIndexKeepsTheSelectedItem) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    EXPECT_EQ(Insert(hwndList, LIT_END, "b"), 0);
    EXPECT_EQ(Insert(hwndList, LIT_END, "c"), 1);
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    // Inserting at 0 moves "b" from index 0 to 1. The selection belongs to the item and not to the
    // index, so it must read 1 afterwards.
    EXPECT_EQ(Insert(hwndList, 0, "a"), 0);
    EXPECT_EQ(Items(hwndList), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Selection(hwndList), 1) << "the same item stays selected";
    // With three items, index 7 is an error; the item is not appended instead.
    EXPECT_EQ(Insert(hwndList, 7, "beyond"), (SHORT)LIT_ERROR);

    // The reply to a deletion is the number of items left: three less "b" gives 2.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndList, LM_DELETEITEM, MPFROMSHORT(1), MPVOID)), 2);
    EXPECT_EQ(Items(hwndList), (std::vector<std::string>{"a", "c"}));
    WinSendMsg(hwndList, LM_DELETEALL, MPVOID, MPVOID);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMCOUNT, MPVOID, MPVOID)), 0);
    EXPECT_EQ(Selection(hwndList), (SHORT)LIT_NONE);
}

TEST_F(DlgTest, ListSearchString) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    // The first parameter packs the flags in its low half and the start item in its high half; the
    // reply is a signed index or a LIT_ code.
    auto search = [&](USHORT fs, SHORT sStart, const char* psz) {
        return (SHORT)SHORT1FROMMR(
            WinSendMsg(hwndList, LM_SEARCHSTRING, MPFROM2SHORT(fs, sStart), MPFROMP(psz)));
    };
    EXPECT_EQ(search(0, LIT_FIRST, "x"), (SHORT)LIT_NONE) << "empty list";
    for (const char* psz : {"Red", "red", "Redder", "Darkred"})
        Insert(hwndList, LIT_END, psz);
    // The list is Red 0, red 1, Redder 2, Darkred 3. A search begins after the start item, wraps,
    // and looks at the start item last. Prefix "Red" from 0 passes "red" and finds 2, not 0; exact
    // "red" from 1 goes through 2, 3 and 0 before it comes back to 1. A start of 9 is outside the
    // list, which is LIT_ERROR and not LIT_NONE.
    struct Case {
        USHORT fs;
        SHORT sStart;
        const char* psz;
        SHORT sExpected;
    } const aCases[] = {
        {LSS_CASESENSITIVE, LIT_FIRST, "red", 1},
        {0, LIT_FIRST, "red", 0},                       // exact, any case
        {0, LIT_FIRST, "Redd", LIT_NONE},               // exact means the whole text
        {LSS_PREFIX | LSS_CASESENSITIVE, 0, "Red", 2},  // starts after the start item
        {LSS_SUBSTRING, 3, "red", 0},                   // wraps round to the front
        {LSS_SUBSTRING | LSS_CASESENSITIVE, 0, "red", 1},
        {LSS_CASESENSITIVE, 1, "red", 1},  // round to the start item itself
        {0, LIT_FIRST, "blue", LIT_NONE},
        {0, 9, "red", LIT_ERROR},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(search(c.fs, c.sStart, c.psz), c.sExpected)
            << c.psz << " flags " << c.fs << " from " << c.sStart;
}

TEST_F(DlgTest, ListSelectionNotifiesOnlyWhenItChanges) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    for (const char* psz : {"one", "two", "three"})
        Insert(hwndList, LIT_END, psz);
    EXPECT_EQ(CountOf(LB_ITEMS, LN_SELECT), 0u) << "insertions are no selection";
    EXPECT_EQ(Selection(hwndList), (SHORT)LIT_NONE);

    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    EXPECT_EQ(Selection(hwndList), 2);
    // A selection made by the program notifies the owner just as a click does, so code that
    // selects from within its LN_SELECT handling must expect to be called again.
    EXPECT_EQ(CountOf(LB_ITEMS, LN_SELECT), 1u);
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    EXPECT_EQ(Selection(hwndList), 0) << "single selection";
    // The query starts after item 0, so the selected item 0 itself is not found.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(0), MPVOID)),
              (USHORT)LIT_NONE);
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE));
    EXPECT_EQ(Selection(hwndList), (SHORT)LIT_NONE);
    // Three items end at index 2; selecting index 3 is refused with a false reply.
    EXPECT_FALSE(
        SHORT1FROMMR(WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE))));

    // The user's click selects and tells the owner.
    Log().clear();
    ASSERT_TRUE(TestSeamClickItem(hwndList, 1));
    EXPECT_EQ(Selection(hwndList), 1);
    // The log was cleared before the click, so this is the click's own notification. A single
    // click must not count as a choice, hence no LN_ENTER.
    EXPECT_EQ(CountOf(LB_ITEMS, LN_SELECT), 1u);
    EXPECT_EQ(CountOf(LB_ITEMS, LN_ENTER), 0u);
}

TEST_F(DlgTest, ListEnterActsOnceWhetherTheDialogAnswersItOrNot) {
    // A dialog that answers the list's Enter (by pressing its own OK, as a
    // chooser does) sees one command per Enter, not that one and the
    // default button's as well.
    Hook() = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT* pmr) {
        // For WM_CONTROL the low half of mp1 is the control's id and the high half the
        // notification code. The command is sent, not posted, so it has been handled before the
        // Enter key's processing goes on.
        if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_ENTER) {
            *pmr = WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(PB_DELETE), MPVOID);
            return true;
        }
        // The list must survive the first Enter, because the test presses a second one.
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == PB_DELETE)
            return true;  // keeps the dialog open
        return false;
    };
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = FocusedListOfThree(Item(LB_ITEMS));

    // VK_NEWLINE is the main Enter key and VK_ENTER the one on the numeric keypad; the list has to
    // treat both alike.
    ASSERT_TRUE(TestSeamKey(hwndList, VK_NEWLINE));
    EXPECT_EQ(CountOf(LB_ITEMS, LN_ENTER), 1u);
    ASSERT_TRUE(TestSeamKey(hwndList, VK_ENTER));
    EXPECT_EQ(CountOf(LB_ITEMS, LN_ENTER), 2u);
    // Two keys give exactly two commands. A DID_OK among them would mean that the default button
    // was pressed on top of the dialog's own answer.
    EXPECT_EQ(Commands(), (std::vector<USHORT>{PB_DELETE, PB_DELETE}))
        << "the dialog's answer is the only command";

    // A dialog that leaves the notification to the default procedure gets
    // the key: the default button is pressed, once.
    Hook() = nullptr;
    Log().clear();
    ASSERT_TRUE(TestSeamKey(hwndList, VK_ENTER));
    EXPECT_EQ(CountOf(LB_ITEMS, LN_ENTER), 1u);
    EXPECT_EQ(Commands(), std::vector<USHORT>{DID_OK});
}

// A double click differs from the Enter key here: it sends LN_ENTER but, when the dialog does
// nothing with it, no command follows. The selection also moves from item 0 to the item clicked.
TEST_F(DlgTest, ListDoubleClickSendsEnterWithoutPressingTheDefaultButton) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = FocusedListOfThree(Item(LB_ITEMS));

    ASSERT_TRUE(TestSeamDoubleClickItem(hwndList, 2));
    EXPECT_EQ(CountOf(LB_ITEMS, LN_ENTER), 1u);
    EXPECT_EQ(Selection(hwndList), 2);
    EXPECT_TRUE(Commands().empty());
    // The notification names the list box.
    for (const Msg& m : Log())
        if (m.msg == WM_CONTROL) {
            // Holds for each WM_CONTROL in the log, whatever its code: mp2 carries the window
            // handle of the control that sent it.
            EXPECT_EQ(HWNDFROMMP(m.mp2), hwndList);
        }
}

TEST_F(DlgTest, ListItemTextIsCutAtACharacterBoundary) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    Insert(hwndList, LIT_END, "a\xc3\xa9z");  // "aéz": é is two bytes
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0), MPVOID)),
              4);
    // The size counts the terminator. With 3 there is room for two bytes, "a" and half of the
    // two-byte character, so the text is cut back to "a"; 4 lets the whole character in, and 5 is
    // the first size that holds all four bytes.
    struct Case {
        USHORT cb;
        const char* pszExpected;
    } const aCases[] = {{1, ""},          {2, "a"},          {3, "a"},
                        {4, "a\xc3\xa9"}, {5, "a\xc3\xa9z"}, {64, "a\xc3\xa9z"}};
    for (const Case& c : aCases) {
        char sz[64];
        // Filling the buffer first makes a missing terminator show up, as the comparison would run
        // on into the X's.
        std::memset(sz, 'X', sizeof sz);
        const USHORT cch = SHORT1FROMMR(
            WinSendMsg(hwndList, LM_QUERYITEMTEXT, MPFROM2SHORT(0, c.cb), MPFROMP(sz)));
        EXPECT_STREQ(sz, c.pszExpected) << "buffer " << c.cb;
        // The reply is the number of bytes copied, without the terminator, and so shrinks with the
        // cut.
        EXPECT_EQ(cch, std::strlen(c.pszExpected));
    }
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(5), MPVOID)),
              (USHORT)LIT_ERROR);
}

TEST_F(DlgTest, SubclassedListSeesItsMessagesAndStillWorks) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndList = Item(LB_ITEMS);
    // Subclassing takes place after the dialog is loaded, so only messages from here on are
    // recorded.
    pfnListOld = WinSubclassWindow(hwndList, ListSubclass);
    ASSERT_TRUE(pfnListOld);
    EXPECT_EQ(Insert(hwndList, LIT_END, "x"), 0);
    // Goes by way of the dialog and the item's id instead of the list's handle; the subclass
    // procedure must see messages that arrive by this route too.
    WinSendDlgItemMsg(hwndDlg, LB_ITEMS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    EXPECT_EQ(Selection(hwndList), 0);
    EXPECT_NE(std::find(listSubclassSaw.begin(), listSubclassSaw.end(), (ULONG)LM_INSERTITEM),
              listSubclassSaw.end());
    EXPECT_NE(std::find(listSubclassSaw.begin(), listSubclassSaw.end(), (ULONG)LM_SELECTITEM),
              listSubclassSaw.end());
}

TEST_F(DlgTest, EntryFieldTellsEveryChangeButNotItsTemplateText) {
    ASSERT_TRUE(Load(IDD_FORM));
    EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), "start");
    EXPECT_EQ(CountOf(EF_TEXT, EN_CHANGE), 0u);
    EXPECT_FALSE(
        SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, EF_TEXT, EM_QUERYCHANGED, MPVOID, MPVOID)));

    WinSetDlgItemText(hwndDlg, EF_TEXT, "");
    EXPECT_EQ(CountOf(EF_TEXT, EN_CHANGE), 1u);
    ASSERT_TRUE(TestSeamType(Item(EF_TEXT), "ab"));
    EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), "ab");
    // One change for the emptied field and one for each of the two characters typed.
    EXPECT_EQ(CountOf(EF_TEXT, EN_CHANGE), 3u);
    // The query also resets the flag, so the first call answers true and the same call right after
    // it false.
    EXPECT_TRUE(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, EF_TEXT, EM_QUERYCHANGED, MPVOID, MPVOID)));
    EXPECT_FALSE(
        SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, EF_TEXT, EM_QUERYCHANGED, MPVOID, MPVOID)));

    // No limit of its own worth noticing; a set limit holds for typing.
    const std::string strLong(1023, 'q');
    WinSetDlgItemText(hwndDlg, EF_TEXT, strLong.c_str());
    char sz[2048];
    WinQueryDlgItemText(hwndDlg, EF_TEXT, sizeof sz, sz);
    EXPECT_EQ(std::string(sz), strLong);
    // Emptied before the limit is set, so that the three bytes allowed are all free for the
    // typing.
    WinSetDlgItemText(hwndDlg, EF_TEXT, "");
    WinSendDlgItemMsg(hwndDlg, EF_TEXT, EM_SETTEXTLIMIT, MPFROMSHORT(3), MPVOID);
    TestSeamType(Item(EF_TEXT), "abcdef");
    EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), "abc");
}

namespace {

// Opens a widget's pop-up menu as the right button does and chooses its
// item that reads strItem (before its key).
void ChooseFromPopUpMenu(QWidget* pWidget, const QString& strItem) {
    const QPoint pt(4, 4);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pt, pWidget->mapToGlobal(pt));
    // The event is delivered synchronously, so the menu can be looked for as soon as the call
    // returns.
    QApplication::sendEvent(pWidget, &ev);
    auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(pMenu, nullptr);
    QAction* pChosen = nullptr;
    // Qt may put the shortcut after a tab in an action's text; only the part before it is
    // compared.
    for (QAction* pAction : pMenu->actions())
        if (pAction->text().section(QLatin1Char('\t'), 0, 0) == strItem)
            pChosen = pAction;
    // An ASSERT leaves only this helper, not the test that called it; the caller goes on to its
    // own checks.
    ASSERT_NE(pChosen, nullptr);
    ASSERT_TRUE(pChosen->isEnabled());
    pChosen->trigger();
    // Triggering an action from code does not close the menu as a click would. Left open, it could
    // be taken for the active pop-up in the next case.
    pMenu->close();
}

}  // namespace

// The limit counts the bytes the field's text is handed out in: what does
// not fit is refused with the alarm, never dropped without a word.
TEST_F(DlgTest, EntryFieldRefusesInputBeyondItsLimitWithTheAlarm) {
    ASSERT_TRUE(Load(IDD_FORM));
    const HWND hwndField = Item(EF_TEXT);
    WinSendMsg(hwndField, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    // With a limit of 5 bytes, typing "abcdefg" is refused at "f" and again at "g": one alarm for
    // each key. A paste rings once however much is cut: "ab" takes "c" and the two-byte character
    // to reach 5, and only "z" is lost. A selection is replaced, so its bytes do not count against
    // the new text.
    struct Case {
        const char* pszName;
        const char* pszStart;
        bool fSelectAll;
        const char* pszTyped;  // null: the clipboard's text is pasted
        const char* pszClipboard;
        const char* pszAfter;
        size_t cAlarms;
        bool fMenu = false;  // pasted through the field's pop-up menu, not EM_PASTE
    } const aCases[] = {
        {"typed within the limit", "", false, "abcde", nullptr, "abcde", 0},
        {"typed beyond it", "", false, "abcdefg", nullptr, "abcde", 2},
        {"two-byte characters count twice", "", false, "\xc3\xa9\xc3\xa9\xc3\xa9", nullptr,
         "\xc3\xa9\xc3\xa9", 1},
        {"a selection typed over makes room", "abcde", true, "xy", nullptr, "xy", 0},
        {"a paste that fits", "ab", false, nullptr, "cde", "abcde", 0},
        {"a paste is cut at a character with the alarm", "ab", false, nullptr, "c\xc3\xa9z",
         "abc\xc3\xa9", 1},
        {"the pop-up menu's paste that fits", "ab", false, nullptr, "cde", "abcde", 0, true},
        {"the pop-up menu's paste is cut with the alarm", "ab", false, nullptr,
         "cdefghijklmnopqrstuvwxyz", "abcde", 1, true},
        {"the pop-up menu's paste over a selection", "abcde", true, nullptr, "vwxyz0", "vwxyz", 1,
         true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        WinSetWindowText(hwndField, c.pszStart);
        auto* pEdit = static_cast<QLineEdit*>(Widget(EF_TEXT));
        pEdit->setFocus();
        // Puts the cursor at the end without marking anything, so that input is appended to the
        // start text unless the case selects it all.
        pEdit->end(false);
        if (c.fSelectAll)
            pEdit->selectAll();
        // Taken after the start text is in place, so that only alarms from this case's input are
        // counted.
        const size_t cBefore = TestSeamAlarms().size();
        if (c.pszTyped) {
            ASSERT_TRUE(TestSeamType(hwndField, c.pszTyped));
        } else {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pszClipboard));
            // The label is fetched through QLineEdit's own translation, so it matches the menu in
            // whatever language is loaded.
            if (c.fMenu)
                ChooseFromPopUpMenu(pEdit, QLineEdit::tr("&Paste"));
            else
                WinSendMsg(hwndField, EM_PASTE, MPVOID, MPVOID);
        }
        EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), c.pszAfter);
        EXPECT_EQ(TestSeamAlarms().size() - cBefore, c.cAlarms);
    }
}

TEST_F(DlgTest, EntryFieldCanBeCorrectedFromItsOwnChangeNotification) {
    // The owner puts a cleaned text back while it is told of a change: the
    // field must take it and tell the change once more.
    Hook() = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
        // Other messages are left to their usual handling; without this filter the code below
        // would also run for the notifications of other controls.
        if (msg != WM_CONTROL || SHORT1FROMMP(mp1) != EF_TEXT || SHORT2FROMMP(mp1) != EN_CHANGE)
            return false;
        char sz[128];
        WinQueryDlgItemText(hwnd, EF_TEXT, sizeof sz, sz);
        std::string str = sz, strDigits;
        for (char c : str)
            if (c >= '0' && c <= '9')
                strDigits += c;
        // Writing the text back raises EN_CHANGE again, inside this call. The nested call finds
        // digits only and writes nothing, which ends the recursion; an unconditional write would
        // keep calling itself.
        if (strDigits != str)
            WinSetDlgItemText(hwnd, EF_TEXT, strDigits.c_str());
        return true;
    };
    ASSERT_TRUE(Load(IDD_FORM));
    // Typed "1a2" passes through "1" and "1a", is put back to "1", and ends as "12", so the next
    // key must land after the corrected text. "x9y" arrives in a single change and is cleaned in
    // one go.
    struct Case {
        const char* pszTyped;
        bool fTyped;  // typed key by key, else pasted at once
        const char* pszField;
    } const aCases[] = {
        {"1a2", true, "12"}, {"x9y", false, "9"}, {"42", true, "42"}, {"abc", false, ""}};
    for (const Case& c : aCases) {
        WinSetDlgItemText(hwndDlg, EF_TEXT, "");
        if (c.fTyped)
            TestSeamType(Item(EF_TEXT), c.pszTyped);
        else
            WinSetDlgItemText(hwndDlg, EF_TEXT, c.pszTyped);
        EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), c.pszField) << c.pszTyped;
    }
}

TEST_F(DlgTest, DialogItemShorts) {
    ASSERT_TRUE(Load(IDD_FORM));
    // Unsigned input may go up to 65535, which a SHORT shows as -1; signed input runs from -32768
    // to 32767. Blanks around the number are accepted, but a trailing letter, an empty text or a
    // number too long for the type is a failure and does not wrap.
    struct Case {
        const char* pszText;
        BOOL fSigned;
        BOOL fOk;
        SHORT sValue;
    } const aCases[] = {
        {"12", FALSE, TRUE, 12},
        {" 7 ", FALSE, TRUE, 7},
        {"65535", FALSE, TRUE, (SHORT)-1},
        {"65536", FALSE, FALSE, 0},
        {"-5", FALSE, FALSE, 0},
        {"-5", TRUE, TRUE, -5},
        {"32768", TRUE, FALSE, 0},
        {"-32768", TRUE, TRUE, -32768},
        {"", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"99999999999999999999", FALSE, FALSE, 0},
    };
    for (const Case& c : aCases) {
        WinSetDlgItemText(hwndDlg, EF_TEXT, c.pszText);
        // A value that no case expects, so that an untouched variable can be told from a stored 0.
        SHORT s = 1234;
        EXPECT_EQ(WinQueryDlgItemShort(hwndDlg, EF_TEXT, &s, c.fSigned), c.fOk)
            << '"' << c.pszText << '"';
        // A failure leaves the value as it was.
        EXPECT_EQ(s, c.fOk ? c.sValue : 1234) << '"' << c.pszText << '"';
    }
    // The same 16 bits are written as 65535 or as -1, depending only on the signed flag.
    WinSetDlgItemShort(hwndDlg, EF_TEXT, 65535, FALSE);
    EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), "65535");
    WinSetDlgItemShort(hwndDlg, EF_TEXT, 65535, TRUE);
    EXPECT_EQ(ItemText(hwndDlg, EF_TEXT), "-1");
}

TEST_F(DlgTest, CheckBoxesAutomaticPlainAndForDisplay) {
    ASSERT_TRUE(Load(IDD_FORM));
    WinSetFocus(HWND_DESKTOP, Item(EF_TEXT));
    QWidget* pDlg = WinInternalWidget(hwndDlg);

    ASSERT_TRUE(TestSeamPress(hwndDlg, CB_AUTO));
    EXPECT_EQ(Check(hwndDlg, CB_AUTO), 1);
    EXPECT_EQ(pDlg->focusWidget(), Widget(CB_AUTO)) << "a click moves the focus to it";
    ASSERT_TRUE(TestSeamPress(hwndDlg, CB_AUTO));
    EXPECT_EQ(Check(hwndDlg, CB_AUTO), 0);
    // One notification for each click, whether it checked the box or cleared it.
    EXPECT_EQ(CountOf(CB_AUTO, BN_CLICKED), 2u);

    // A plain box without a tab stop only shows: a click changes nothing,
    // not even the focus; the owner is told and may ignore it.
    WinSetFocus(HWND_DESKTOP, Item(EF_TEXT));
    // The focus was put back on the entry field just before, as the clicks on CB_AUTO had moved
    // it. The press still counts as delivered although the box does not change.
    ASSERT_TRUE(TestSeamPress(hwndDlg, CB_SHOW));
    EXPECT_EQ(Check(hwndDlg, CB_SHOW), 0);
    EXPECT_EQ(pDlg->focusWidget(), Widget(EF_TEXT));
    EXPECT_EQ(CountOf(CB_SHOW, BN_CLICKED), 1u);
    // The reply to BM_SETCHECK is the state before the call: 0 here, and 1 when the box is cleared
    // below.
    EXPECT_EQ(
        SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, CB_SHOW, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0);
    ASSERT_TRUE(TestSeamPress(hwndDlg, CB_SHOW));
    EXPECT_EQ(Check(hwndDlg, CB_SHOW), 1) << "set by the program, kept against clicks";
    EXPECT_EQ(
        SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, CB_SHOW, BM_SETCHECK, MPFROMSHORT(0), MPVOID)), 1);

    // Disabled: a click does nothing.
    WinEnableWindow(Item(CB_AUTO), FALSE);
    // The press itself is refused, unlike the one on the plain box, which goes through but leaves
    // the check as it is.
    EXPECT_FALSE(TestSeamPress(hwndDlg, CB_AUTO));
    EXPECT_EQ(Check(hwndDlg, CB_AUTO), 0);
}

TEST_F(DlgTest, RadioButtonsAreExclusiveWithinTheirGroupOnly) {
    ASSERT_TRUE(Load(IDD_FORM));
    // The steps build on one another: each row gives the state of all five buttons after its
    // click, starting from what the row before left. Reordering them changes the expected values.
    struct Step {
        USHORT idClick;
        USHORT usA, usB, usPlain, usC, usD;
    } const aSteps[] = {
        {RB_A, 1, 0, 0, 0, 0},     {RB_C, 1, 0, 0, 1, 0},  // the other group is not touched
        {RB_B, 0, 1, 0, 1, 0},     {RB_B, 0, 1, 0, 1, 0},  // clicking the checked one keeps it
        {RB_PLAIN, 0, 1, 0, 1, 0},  // a plain radio button waits for its owner
        {RB_D, 0, 1, 0, 0, 1},
    };
    for (const Step& s : aSteps) {
        ASSERT_TRUE(TestSeamPress(hwndDlg, s.idClick));
        EXPECT_EQ(Check(hwndDlg, RB_A), s.usA) << "after " << s.idClick;
        EXPECT_EQ(Check(hwndDlg, RB_B), s.usB) << "after " << s.idClick;
        EXPECT_EQ(Check(hwndDlg, RB_PLAIN), s.usPlain) << "after " << s.idClick;
        EXPECT_EQ(Check(hwndDlg, RB_C), s.usC) << "after " << s.idClick;
        EXPECT_EQ(Check(hwndDlg, RB_D), s.usD) << "after " << s.idClick;
    }
    // The index counts from 0 within the group of the button asked, which need not be the checked
    // one. RB_B is at 1 in RB_A's group and RB_D at 1 in RB_C's.
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, RB_A, BM_QUERYCHECKINDEX, MPVOID, MPVOID)),
              1);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, RB_C, BM_QUERYCHECKINDEX, MPVOID, MPVOID)),
              1);
    // The program sets a radio button without touching the others.
    WinSendDlgItemMsg(hwndDlg, RB_A, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    // RB_B was checked by a click and stays so, although RB_A of the same group has just been set:
    // only clicks clear the others.
    EXPECT_EQ(Check(hwndDlg, RB_B), 1);
    EXPECT_EQ(CountOf(RB_PLAIN, BN_CLICKED), 1u);
}
