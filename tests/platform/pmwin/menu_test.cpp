// Menus: attributes with and without submenus, WM_INITMENU, the pop-up
// menu with conditional cascades, through the seam and through Qt.
#include "pmwin_fixture.h"
#include "support/testseam/testseam.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

using namespace testres;
using MenuTest = PmwinTest;

USHORT Attr(HWND hwndMenu, USHORT id, USHORT mask) {
    return SHORT1FROMMR(
        WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(mask)));
}

QAction* FindAction(QWidget* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text().startsWith(text))
            return a;
    return nullptr;
}

TEST_F(MenuTest, SetItemAttrReachesNestedItemsOnlyWhenAsked) {
    CreateMain();
    HWND hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    ASSERT_NE(hwndMenu, NULLHANDLE);
    EXPECT_EQ(Attr(hwndMenu, ID_PICK, MIA_DISABLED), MIA_DISABLED);
    EXPECT_EQ(Attr(hwndMenu, ID_TEXT, MIA_CHECKED), MIA_CHECKED);

    // Without searching submenus a nested item is not found.
    EXPECT_FALSE(WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_PICK, FALSE),
                            MPFROM2SHORT(MIA_DISABLED, 0)));
    EXPECT_EQ(Attr(hwndMenu, ID_PICK, MIA_DISABLED), MIA_DISABLED);
    EXPECT_TRUE(WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_PICK, TRUE),
                           MPFROM2SHORT(MIA_DISABLED, 0)));
    EXPECT_EQ(Attr(hwndMenu, ID_PICK, MIA_DISABLED), 0);
    // Three levels down; the mask keeps the other attribute.
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_CP850, TRUE),
               MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_CP850, TRUE),
               MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED | MIA_CHECKED));
    EXPECT_EQ(Attr(hwndMenu, ID_CP850, MIA_CHECKED | MIA_DISABLED), MIA_CHECKED | MIA_DISABLED);
    // An id no item has.
    EXPECT_FALSE(WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(9205, TRUE),
                            MPFROM2SHORT(MIA_CHECKED, 0)));

    // The Qt side follows when the menu opens.
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(ID_FILE, FALSE), MPFROMP(&mi)));
    ASSERT_NE(mi.hwndSubMenu, NULLHANDLE);
    EXPECT_TRUE(mi.afStyle & MIS_SUBMENU);
    auto* qm = qobject_cast<QMenu*>(WinInternalWidget(mi.hwndSubMenu));
    ASSERT_NE(qm, nullptr);
    emit qm->aboutToShow();
    QAction* a = FindAction(qm, "&Pick");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    QAction* prev = FindAction(qm, "Pre&vious");
    ASSERT_NE(prev, nullptr);
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(prev->text().endsWith("\t^PgUp"));
    // The bar's own items show their texts with Qt's mnemonics.
    auto* bar = qobject_cast<QMenuBar*>(WinInternalWidget(hwndMenu));
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(FindAction(bar, "&File"), nullptr);
}

TEST_F(MenuTest, InitMenuReachesTheClientBeforeTheMenuShows) {
    CreateMain();
    HWND hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    MENUITEM mi{};
    WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(ID_OPTIONS, FALSE), MPFROMP(&mi));
    // The client changes a state on WM_INITMENU; the opening menu shows it.
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_INITMENU) {
            WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_TEXT, TRUE),
                       MPFROM2SHORT(MIA_CHECKED, 0));
            WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(ID_HEX, TRUE),
                       MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
        }
        return false;
    };
    MENUITEM miView{};
    WinSendMsg(mi.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(ID_VIEW, FALSE), MPFROMP(&miView));
    auto* qm = qobject_cast<QMenu*>(WinInternalWidget(miView.hwndSubMenu));
    Log().clear();
    emit qm->aboutToShow();
    auto v = Messages(WM_INITMENU);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].hwnd, hwndClient);
    EXPECT_EQ(SHORT1FROMMP(v[0].mp1), ID_VIEW);
    EXPECT_EQ(HWNDFROMMP(v[0].mp2), miView.hwndSubMenu);
    QAction* hex = FindAction(qm, "&Hex");
    QAction* text = FindAction(qm, "&Text");
    ASSERT_TRUE(hex && text);
    EXPECT_TRUE(hex->isChecked());
    EXPECT_FALSE(text->isChecked());
    // A menu item chosen in Qt arrives as a posted WM_COMMAND from the menu.
    Log().clear();
    hex->trigger();
    WinInternalDispatchPosted();
    auto cmds = Messages(WM_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), ID_HEX);
    EXPECT_EQ(SHORT1FROMMP(cmds[0].mp2), CMDSRC_MENU);
}

class PopupTest : public MenuTest {
protected:
    // The pop-up of the design: both submenus conditional cascades.
    HWND LoadPopup() {
        HWND hwnd = WinLoadMenu(hwndClient, NULLHANDLE, 2);
        EXPECT_NE(hwnd, NULLHANDLE);
        for (auto [idItem, idDefault] :
             {std::pair{ID_FILE, ID_OPEN}, std::pair{ID_HELP, ID_GENERAL}}) {
            MENUITEM mi{};
            EXPECT_TRUE(WinSendMsg(hwnd, MM_QUERYITEM, MPFROM2SHORT(idItem, FALSE), MPFROMP(&mi)));
            WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE,
                             MS_CONDITIONALCASCADE);
            WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(idDefault), MPVOID);
        }
        return hwnd;
    }
};

TEST_F(PopupTest, SeamAnswersAndRecordsThePopup) {
    CreateMain();
    struct Case {
        USHORT idChosen;
        USHORT idCommand;  // 0: nothing arrives
    } cases[] = {
        {ID_FILE, ID_OPEN},                         // the cascade's item itself: its default item
        {ID_HELP, ID_GENERAL}, {ID_PICK, ID_PICK},  // an item inside a cascade
        {ID_PREV, 0},                               // disabled
        {ID_NEXT, 0},                               // disabled
        {TESTSEAM_DISMISS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idChosen);
        HWND hwndPopup = LoadPopup();
        TestSeamAnswerPopupMenu(c.idChosen);
        Log().clear();
        ASSERT_TRUE(WinPopupMenu(
            hwndClient, hwndClient, hwndPopup, 12, 34, 0,
            PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD));
        EXPECT_EQ(Messages(WM_INITMENU).size(), 1u);
        EXPECT_TRUE(Messages(WM_COMMAND).empty());  // posted, not sent
        WinInternalDispatchPosted();
        auto cmds = Messages(WM_COMMAND);
        if (c.idCommand) {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0].hwnd, hwndClient);
            EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), c.idCommand);
        } else {
            EXPECT_TRUE(cmds.empty());
        }
        WinDestroyWindow(hwndPopup);
    }
    const auto& shown = TestSeamPopupsShown();
    ASSERT_EQ(shown.size(), std::size(cases));
    const TestSeamPopup& p = shown[0];
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    EXPECT_EQ(p.hwndOwner, hwndClient);
    EXPECT_GT(p.cx, 0);
    EXPECT_GT(p.cy, 0);
    EXPECT_EQ(p.fs, (ULONG)(PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 |
                            PU_KEYBOARD));
    ASSERT_EQ(p.items.size(), 9u);
    EXPECT_EQ(p.items[0].strText, "~Open");
    EXPECT_TRUE(p.items[0].fConditionalCascade);
    EXPECT_EQ(p.items[0].idDefault, ID_OPEN);
    EXPECT_EQ(p.items[2].iLevel, 1);
    EXPECT_TRUE(p.items[2].fEnabled);   // Pick
    EXPECT_FALSE(p.items[3].fEnabled);  // Previous
    EXPECT_TRUE(p.items[4].afStyle & MIS_SEPARATOR);
}

TEST_F(PopupTest, QtCascadeIssuesItsDefaultAndOpensFromTheMark) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 500, 400, SWP_SIZE | SWP_SHOW);
    HWND hwndPopup = LoadPopup();
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwndPopup, &swp));
    EXPECT_GT(swp.cx, 0);
    EXPECT_GT(swp.cy, 0);
    ASSERT_TRUE(WinPopupMenu(hwndClient, hwndClient, hwndPopup, 0, 0, 0, PU_KEYBOARD));
    auto* qm = qobject_cast<QMenu*>(WinInternalWidget(hwndPopup));
    ASSERT_NE(qm, nullptr);
    EXPECT_TRUE(qm->isVisible());
    // Placed with its lower-left corner at the client's lower-left corner.
    QWidget* wc = WinInternalWidget(hwndClient);
    EXPECT_EQ(qm->geometry().bottom(), wc->mapToGlobal(QPoint(0, wc->height() - 1)).y());
    QAction* open = FindAction(qm, "&Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->menu(), nullptr);  // no Qt submenu: the item itself can be chosen
    MENUITEM mi{};
    WinSendMsg(hwndPopup, MM_QUERYITEM, MPFROM2SHORT(ID_FILE, FALSE), MPFROMP(&mi));
    QWidget* sub = WinInternalWidget(mi.hwndSubMenu);
    ASSERT_NE(sub, nullptr);

    // A click on the cascade mark opens the submenu and chooses nothing.
    Log().clear();
    QRect rc = qm->actionGeometry(open);
    QPoint ptMark(rc.right() - 4, rc.center().y());
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent me(type, QPointF(ptMark), QPointF(qm->mapToGlobal(ptMark)), Qt::LeftButton,
                       type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(qm, &me);
    }
    WinInternalDispatchPosted();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
    sub->close();

    // Choosing the item itself issues its default item and closes the menu.
    Log().clear();
    open->trigger();
    WinInternalDispatchPosted();
    auto cmds = Messages(WM_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), ID_OPEN);
    EXPECT_FALSE(qm->isVisible());
}

TEST_F(MenuTest, MenuItemsCanBeQueriedInsertedAndDeleted) {
    CreateMain();
    HWND hwndPopup = WinLoadMenu(hwndClient, NULLHANDLE, 2);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndPopup, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 4);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndPopup, MM_ITEMIDFROMPOSITION, MPFROMSHORT(2), MPVOID)),
              ID_NEXT);
    char sz[32];
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndPopup, MM_QUERYITEMTEXT, MPFROM2SHORT(ID_GENERAL, 5),
                                      MPFROMP(sz))),
              4);
    EXPECT_STREQ(sz, "~Gen");
    MENUITEM mi{MIT_END, MIS_TEXT, 0, 777, NULLHANDLE, 0};
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndPopup, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("E~xtra"))),
              4);
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(hwndPopup, MM_DELETEITEM, MPFROM2SHORT(ID_OPEN, TRUE), MPVOID)), 2);
    EXPECT_FALSE(WinSendMsg(hwndPopup, MM_QUERYITEM, MPFROM2SHORT(ID_OPEN, TRUE), MPFROMP(&mi)));
    // Destroying the owner takes its pop-up copies along.
    WinDestroyWindow(hwndFrame);
    EXPECT_FALSE(WinIsWindow(hab, hwndPopup));
}

}  // namespace

namespace {

// The id a submenu without an id of its own got: "Code~Page", the second
// item of Options.
USHORT CodePageSubmenuId(HWND hwndMenu) {
    MENUITEM mi{};
    EXPECT_TRUE(WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(ID_OPTIONS, FALSE), MPFROMP(&mi)));
    return SHORT1FROMMR(WinSendMsg(mi.hwndSubMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), MPVOID));
}

}  // namespace

// A menu loaded over and over (the pop-up menu is loaded each time it opens)
// never gives a submenu an id that a command item has: searching for a
// code page's item finds that item, not a submenu.
TEST_F(MenuTest, SubmenusWithoutAnIdKeepClearOfCommandIdsHoweverOftenLoaded) {
    CreateMain();
    HWND hwndFirst = WinLoadMenu(hwndClient, NULLHANDLE, 1);
    const USHORT idFirst = CodePageSubmenuId(hwndFirst);
    EXPECT_GE(idFirst, 0xF000);
    WinDestroyWindow(hwndFirst);
    // Past the 4096 ids of the range: one anonymous submenu a load.
    for (int i = 0; i < 4200; ++i) {
        HWND hwnd = WinLoadMenu(hwndClient, NULLHANDLE, 1);
        ASSERT_NE(hwnd, NULLHANDLE);
        const USHORT id = CodePageSubmenuId(hwnd);
        WinDestroyWindow(hwnd);
        ASSERT_GE(id, 0xF000) << "load " << i;
    }
    HWND hwnd = WinLoadMenu(hwndClient, NULLHANDLE, 1);
    ASSERT_TRUE(WinSendMsg(hwnd, MM_SETITEMATTR, MPFROM2SHORT(ID_CP850, TRUE),
                           MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    EXPECT_EQ(Attr(hwnd, ID_CP850, MIA_CHECKED), MIA_CHECKED);
    WinDestroyWindow(hwnd);
}

// A long session passes every alarm through the records: they keep the
// latest only, and never grow without end.
TEST_F(MenuTest, RecordsKeepTheLatestOnly) {
    TestSeamResetMenus();
    for (ULONG i = 0; i < 1000; ++i)
        WinAlarm(HWND_DESKTOP, i);
    const auto& alarms = TestSeamAlarms();
    ASSERT_EQ(alarms.size(), 256u);
    EXPECT_EQ(alarms.front(), 1000u - 256u);
    EXPECT_EQ(alarms.back(), 999u);
}
