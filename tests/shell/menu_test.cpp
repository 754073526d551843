// Menu states, the pop-up menu and the chord.
#include "shell_fixture.h"

#include "document/document.h"

#include "platform/pmwin/win_for_platform.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

// Drives the client window through messages and key events, then compares what the menus, pop-ups,
// dialogs and commands became. Pop-ups and dialogs are answered through hooks set beforehand, and
// the tests read back the seam's record of what was shown. Main menu items are read straight from
// the menu window. Where the issued command matters, the client window is subclassed after Start
// and the posted messages are dispatched before the record is compared. View mode, hit and file
// flags are globals that some tests set by hand and put back at their end.
static const TestSeamMenuItem* FindItem(const TestSeamPopup& popup, USHORT id) {
    for (const TestSeamMenuItem& item : popup.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Records the commands that reach the client window.
static PFNWP pfnClientOld = nullptr;
// Lives at file scope and so outlasts a test: clear it before the action whose commands are to be
// compared.
static std::vector<USHORT> vusCommands;
// Works only once pfnClientOld holds the procedure that WinSubclassWindow returned. Every message
// is passed on, so a recorded command is also carried out.
static MRESULT EXPENTRY RecordCommands(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND)
        vusCommands.push_back(SHORT1FROMMP(mp1));
    return pfnClientOld(hwnd, msg, mp1, mp2);
}

class MenuTest : public ShellTest {
protected:
    // A pop-up from the pointer (fKeyboard FALSE) or the keyboard, dismissed.
    const TestSeamPopup& ShowPopup(BOOL fKeyboard, SHORT x = 0, SHORT y = 0) {
        // The answer must be in place before the message is sent, because the pop-up is shown and
        // answered while that message is handled.
        TestSeamAnswerPopupMenu(TESTSEAM_DISMISS);
        // The position travels in the first parameter; the second carries the keyboard flag in its
        // high half.
        WinSendMsg(hwndClient, WM_CONTEXTMENU, MPFROM2SHORT(x, y), MPFROM2SHORT(0, fKeyboard));
        EXPECT_FALSE(TestSeamPopupsShown().empty());
        // Refers into the seam's own list, so finish with one pop-up before asking for the next.
        return TestSeamPopupsShown().back();
    }
};

TEST_F(MenuTest, PopupAfterAStartWithAnEmptyHistory) {
    Start();
    const TestSeamPopup& popup = ShowPopup(FALSE, 10, 20);

    // With no file and no hit, the items that need one are disabled. The check on IDM_CP_1208
    // relies on the tests running under a UTF-8 locale.
    struct Case {
        USHORT usId;
        BOOL fEnabled;
        BOOL fChecked;
    } const aCases[] = {
        {IDM_OPEN, TRUE, FALSE},      {IDM_PICK, TRUE, FALSE},  // enabled in the pop-up's resource
        {IDM_PREVIOUS, FALSE, FALSE}, {IDM_FILEINFO, FALSE, FALSE},
        {IDM_SEARCH, TRUE, FALSE},    {IDM_SEARCHNEXT, FALSE, FALSE},
        {IDM_VIEW_TEXT, TRUE, TRUE},  {IDM_VIEW_LINENUM, TRUE, FALSE},
        {IDM_VIEW_HEX, TRUE, FALSE},  {IDM_CP_1208, TRUE, TRUE},
        {IDM_CP_850, TRUE, FALSE},    {IDM_ABOUT, TRUE, FALSE},
    };
    for (const Case& c : aCases) {
        const TestSeamMenuItem* pItem = FindItem(popup, c.usId);
        ASSERT_NE(pItem, nullptr) << "item " << c.usId;
        EXPECT_EQ(pItem->fEnabled, c.fEnabled) << "item " << c.usId;
        EXPECT_EQ(pItem->fChecked, c.fChecked) << "item " << c.usId;
    }
    // The main menu's Pick is still disabled.
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_PICK, MIA_DISABLED));
    EXPECT_EQ(popup.hwndOwner, hwndClient);
    EXPECT_EQ(popup.hwndParent, hwndClient);
    // The whole set is compared, so an extra flag fails just as a missing one does.
    EXPECT_EQ(popup.fs, ULONG(PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 |
                              PU_KEYBOARD));
}

TEST_F(MenuTest, PopupFollowsTheCurrentStateEachTime) {
    Start();
    // The state changes without any menu message, so the pop-up has to read it at the moment it
    // opens.
    SetViewMode(VIEW_HEX);
    fHitMarked = TRUE;
    fFileLoaded = TRUE;
    const TestSeamPopup& popup = ShowPopup(FALSE);

    EXPECT_TRUE(FindItem(popup, IDM_VIEW_HEX)->fChecked);
    EXPECT_FALSE(FindItem(popup, IDM_VIEW_TEXT)->fChecked);
    EXPECT_TRUE(FindItem(popup, IDM_SEARCHNEXT)->fEnabled);
    EXPECT_TRUE(FindItem(popup, IDM_FILEINFO)->fEnabled);
    SetViewMode(VIEW_TEXT);
    fHitMarked = FALSE;
    fFileLoaded = FALSE;
}

TEST_F(MenuTest, PopupFromThePointerOpensAtThePointer) {
    Start();
    const TestSeamPopup& popup = ShowPopup(FALSE, 37, 123);

    EXPECT_EQ(popup.x, 37);
    EXPECT_EQ(popup.y, 123);
}

TEST_F(MenuTest, PopupFromTheKeyboardIsCentredOrAtTheEdge) {
    Start();
    // The client area made exactly cx by cy: the frame's decorations are
    // whatever the layer makes them.
    auto SizeClientTo = [](LONG cx, LONG cy) {
        // Corrects the frame by what the client area is off: if 600 is wanted and a frame of 640
        // gives 630, the next frame is 610. It measures again after each step, at most four times;
        // the callers assert the size reached.
        SWP swp = {};
        WinQueryWindowPos(hwndFrame, &swp);
        LONG cxFrame = swp.cx, cyFrame = swp.cy;
        for (int i = 0; i < 4; i++) {
            SIZEL siz = ClientSize();
            if (siz.cx == cx && siz.cy == cy)
                break;
            cxFrame += cx - siz.cx;
            cyFrame += cy - siz.cy;
            WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, cxFrame, cyFrame, SWP_SIZE);
        }
    };

    // Smaller than the client area: its middle at the middle, (300, 200).
    SizeClientTo(600, 400);
    ASSERT_EQ(ClientSize().cx, 600);
    ASSERT_EQ(ClientSize().cy, 400);
    const TestSeamPopup& popupCentred = ShowPopup(TRUE, 5, 5);
    ASSERT_GT(popupCentred.cx, 0);
    ASSERT_GT(popupCentred.cy, 0);
    ASSERT_LT(popupCentred.cx, 600);
    ASSERT_LT(popupCentred.cy, 400);
    // An odd size cannot be centred exactly: a width of 151 at x = 224 has its middle at 299.5,
    // hence the half pixel allowed.
    EXPECT_NEAR(popupCentred.x + popupCentred.cx / 2.0, 300, 0.5);
    EXPECT_NEAR(popupCentred.y + popupCentred.cy / 2.0, 200, 0.5);

    // Larger than the client area in both dimensions: at its lower left
    // corner, not at the pointer (5, 5).
    SizeClientTo(80, 60);
    ASSERT_EQ(ClientSize().cx, 80);
    ASSERT_EQ(ClientSize().cy, 60);
    const TestSeamPopup& popupEdge = ShowPopup(TRUE, 5, 5);
    ASSERT_GT(popupEdge.cx, 80);
    ASSERT_GT(popupEdge.cy, 60);
    // The origin is the lower left corner in Presentation Manager, so (0, 0) is that corner.
    EXPECT_EQ(popupEdge.x, 0);
    EXPECT_EQ(popupEdge.y, 0);
}

TEST_F(MenuTest, ConditionalCascadesIssueTheirDefaultItems) {
    Start();
    const TestSeamPopup& popup = ShowPopup(FALSE);
    const TestSeamMenuItem* pOpen = FindItem(popup, IDM_FILE);
    const TestSeamMenuItem* pHelp = FindItem(popup, IDM_HELPMENU);
    ASSERT_NE(pOpen, nullptr);
    ASSERT_NE(pHelp, nullptr);
    EXPECT_TRUE(pOpen->fConditionalCascade);
    EXPECT_EQ(pOpen->idDefault, IDM_OPEN);
    EXPECT_TRUE(pHelp->fConditionalCascade);
    EXPECT_EQ(pHelp->idDefault, IDM_HELP_GENERAL);
    // "~Options" is an ordinary cascade.
    EXPECT_FALSE(FindItem(popup, IDM_OPTIONS)->fConditionalCascade);

    // Choosing "~Help" itself issues General help.
    vusCommands.clear();
    pfnClientOld = WinSubclassWindow(hwndClient, RecordCommands);
    // Answers with the cascade's own id, not that of an item inside it.
    TestSeamAnswerPopupMenu(IDM_HELPMENU);
    WinSendMsg(hwndClient, WM_CONTEXTMENU, MPFROM2SHORT(1, 1), MPVOID);
    WinInternalDispatchPosted();
    // Comparing the whole list also shows that nothing was issued under IDM_HELPMENU itself.
    EXPECT_EQ(vusCommands, std::vector<USHORT>{IDM_HELP_GENERAL});
}

TEST_F(MenuTest, InitMenuMovesTheViewCheckAndFollowsTheHit) {
    Start();
    SetViewMode(VIEW_LINENUM);
    fHitMarked = TRUE;
    // Nothing changes before a menu is opened.
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_VIEW_TEXT, MIA_CHECKED));

    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_OPTIONS), MPVOID);
    EXPECT_FALSE(MenuAttr(hwndMenu, IDM_VIEW_TEXT, MIA_CHECKED));
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_VIEW_LINENUM, MIA_CHECKED));
    EXPECT_FALSE(MenuAttr(hwndMenu, IDM_VIEW_HEX, MIA_CHECKED));
    // This item follows the hit although the message named IDM_OPTIONS, not IDM_SEARCHMENU.
    EXPECT_FALSE(MenuAttr(hwndMenu, IDM_SEARCHNEXT, MIA_DISABLED));

    fHitMarked = FALSE;
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_SEARCHMENU), MPVOID);
    EXPECT_TRUE(MenuAttr(hwndMenu, IDM_SEARCHNEXT, MIA_DISABLED));
    SetViewMode(VIEW_TEXT);
}

TEST_F(MenuTest, ChordOpensThePickDialogWhilePickIsDisabled) {
    Start();
    ASSERT_TRUE(MenuAttr(hwndMenu, IDM_PICK, MIA_DISABLED));
    // Set before the chord is sent: the dialog is modal, so WinSendMsg returns only after
    // something has closed it.
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });

    EXPECT_EQ(WinSendMsg(hwndClient, WM_CHORD, MPFROM2SHORT(5, 5), MPVOID), MRESULT(0));

    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    const TestSeamDialog& dlg = TestSeamDialogsShown().back();
    EXPECT_EQ(dlg.idDlg, ULONG(IDD_PICK));
    EXPECT_EQ(dlg.strTitle, "Select Previous File");
    for (USHORT usId : {LB_FILES, DID_OK, PB_DELETE, DID_CANCEL})
        EXPECT_NE(dlg.Control(usId), nullptr) << "control " << usId;
}

TEST_F(MenuTest, AcceleratorKeysIssueTheirCommands) {
    Start();
    vusCommands.clear();
    pfnClientOld = WinSubclassWindow(hwndClient, RecordCommands);
    QWidget* pClient = WinInternalWidget(hwndClient);
    ASSERT_NE(pClient, nullptr);

    // An empty vusExpected means the key must issue no command. Ctrl+G types character 7 and
    // Ctrl+C character 3, their places in the alphabet. IDM_EXIT is really carried out, so its row
    // stands last.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::vector<USHORT> vusExpected;
        QString strText = {};  // what the keyboard types with it
    } const aCases[] = {
        {Qt::Key_F8, Qt::ShiftModifier, {IDM_SEARCHPREV}},
        // Ctrl with a letter types a control character: the letter counts.
        {Qt::Key_G, Qt::ControlModifier, {IDM_GOTO}, QString(QChar(7))},
        {Qt::Key_C, Qt::ControlModifier, {IDM_COPY}, QString(QChar(3))},
        {Qt::Key_Insert, Qt::ControlModifier, {IDM_COPY}},
        {Qt::Key_G, Qt::NoModifier, {}, QStringLiteral("g")},
        {Qt::Key_F8, Qt::NoModifier, {IDM_SEARCHNEXT}},
        {Qt::Key_PageUp, Qt::ControlModifier, {IDM_PREVIOUS}},
        {Qt::Key_PageUp, Qt::NoModifier, {}},  // a plain Page Up scrolls
        {Qt::Key_F3, Qt::NoModifier, {IDM_EXIT}},
    };
    for (const Case& c : aCases) {
        vusCommands.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.strText);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.mods, c.strText);
        QCoreApplication::sendEvent(pClient, &press);
        QCoreApplication::sendEvent(pClient, &release);
        // Commands arrive as posted messages; without this the list would still be empty when
        // compared.
        WinInternalDispatchPosted();
        EXPECT_EQ(vusCommands, c.vusExpected) << "key " << c.key;
    }
}
