// The test seam's part in help: the panels the help manager was asked to
// show, and the help windows answered without a user (see testseam.h).
#include "support/testseam/testseam.h"
#include "platform/helpmgr/helpmgr_internal.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Records what the help manager shows and acts in its window and menus as a user. OnShown,
// installed by TestSeamHelpEnable, appends to one list that is allocated once and not freed, so it
// outlives static destructors. The calls that set the library folders, reset, or press F1 in a
// menu install the hook first; reading the list does not. The remaining helpers look up the
// current help window on each call and report failure or an empty result when they lack what they
// need.
std::vector<TestSeamHelpShown>& Shown() {
    static auto* p = new std::vector<TestSeamHelpShown>;
    return *p;
}

// Maps the help manager's kinds to the header's TESTSEAM_HELP_ numbers, so tests need not include
// its internal header.
void OnShown(helpmgr::ShownKind kind, USHORT usPanel, const std::string& strWindow,
             const std::string& strPanel) {
    int iKind = TESTSEAM_HELP_PANEL;
    switch (kind) {
    case helpmgr::ShownKind::Panel:
        iKind = TESTSEAM_HELP_PANEL;
        break;
    case helpmgr::ShownKind::Index:
        iKind = TESTSEAM_HELP_INDEX;
        break;
    case helpmgr::ShownKind::Contents:
        iKind = TESTSEAM_HELP_CONTENTS;
        break;
    case helpmgr::ShownKind::Using:
        iKind = TESTSEAM_HELP_USING;
        break;
    }
    Shown().push_back({iKind, usPanel, strWindow, strPanel});
}

QWidget* HelpWindow() {
    return static_cast<QWidget*>(helpmgr::CurrentHelpWindow());
}

// Matches by the submenu's pointer, so two entries with the same text cannot be confused.
QAction* ActionWithText(QWidget* pw, QMenu* pSub) {
    for (QAction* a : pw->actions())
        if (a->menu() == pSub)
            return a;
    return nullptr;
}

}  // namespace

void TestSeamHelpEnable() {
    helpmgr::TheStandIns().pfnShown = OnShown;
}

const std::vector<TestSeamHelpShown>& TestSeamHelpShownList() {
    return Shown();
}

void TestSeamHelpLibraryDirs(const std::vector<std::string>& vstrDirs) {
    TestSeamHelpEnable();
    // The flag is separate from the list so that an empty list can mean "look nowhere" and not
    // "use the usual folders".
    helpmgr::TheStandIns().fDirsSet = true;
    helpmgr::TheStandIns().vstrDirs = vstrDirs;
}

// Recording stays on after this; only the list and the folder override go.
void TestSeamHelpReset() {
    TestSeamHelpEnable();
    Shown().clear();
    helpmgr::TheStandIns().fDirsSet = false;
    helpmgr::TheStandIns().vstrDirs.clear();
}

BOOL TestSeamHelpKeyInMenu(HWND hwndFrame, USHORT idSubmenu, USHORT idItem) {
    TestSeamHelpEnable();
    const HWND hwndBar = WinWindowFromID(hwndFrame, FID_MENU);
    auto* pBar = qobject_cast<QMenuBar*>(WinInternalWidget(hwndBar));
    MENUITEM mi = {};
    // TRUE makes the query search submenus too, so idSubmenu may lie below the top level of the
    // bar.
    if (!pBar || !WinSendMsg(hwndBar, MM_QUERYITEM, MPFROM2SHORT(idSubmenu, TRUE), MPFROMP(&mi)) ||
        !mi.hwndSubMenu)
        return FALSE;
    auto* pSub = qobject_cast<QMenu*>(WinInternalWidget(mi.hwndSubMenu));
    if (!pSub)
        return FALSE;
    // A submenu of a submenu opens from its parent, as the user opens it.
    HWND hwndParentMenu = WinQueryWindow(mi.hwndSubMenu, QW_PARENT);
    auto* pParent = qobject_cast<QMenu*>(WinInternalWidget(hwndParentMenu));
    if (pParent) {
        pParent->popup(pBar->mapToGlobal(QPoint(0, pBar->height())));
        if (QAction* a = ActionWithText(pParent, pSub))
            pParent->setActiveAction(a);
        pSub->popup(pParent->mapToGlobal(QPoint(pParent->width(), 0)));
    } else {
        pSub->popup(pBar->mapToGlobal(QPoint(0, pBar->height())));
    }
    // Lets the pop-ups process their pending events before an item is highlighted and the active
    // pop-up is asked for.
    QApplication::processEvents();
    if (idItem) {
        // The item's action is the one whose position matches the item's.
        const SHORT sIndex = SHORT1FROMMR(
            WinSendMsg(mi.hwndSubMenu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(idItem, FALSE), MPVOID));
        const QList<QAction*> actions = pSub->actions();
        // The position is used as an index into the actions, so each menu item must have exactly
        // one action, in the same order. An id that is absent gives a negative position.
        if (sIndex < 0 || sIndex >= actions.size()) {
            pSub->close();
            return FALSE;
        }
        pSub->setActiveAction(actions[sIndex]);
    }
    // The key goes to the innermost open pop-up, where Qt would send it, or to pSub when none
    // counts as active.
    QWidget* pTarget = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : pSub;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &release);
    // Closing one pop-up can leave its parent open, so this repeats until none is active.
    while (QWidget* p = QApplication::activePopupWidget())
        p->close();
    return TRUE;
}

BOOL TestSeamHelpKey(int iQtKey, int iQtModifiers) {
    const auto mods = Qt::KeyboardModifiers(iQtModifiers);
    QWidget* pw = HelpWindow();
    if (!pw || !pw->isVisible())
        return FALSE;
    QWidget* pTarget = pw->focusWidget() ? pw->focusWidget() : pw;
    QKeyEvent press(QEvent::KeyPress, iQtKey, mods);
    QApplication::sendEvent(pTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, iQtKey, mods);
    QApplication::sendEvent(pTarget, &release);
    return TRUE;
}

BOOL TestSeamHelpWindowVisible() {
    QWidget* pw = HelpWindow();
    return pw && pw->isVisible() ? TRUE : FALSE;
}

BOOL TestSeamHelpFollowLink(USHORT usPanel) {
    QWidget* pw = HelpWindow();
    auto* pText = pw ? pw->findChild<QTextBrowser*>() : nullptr;
    // The closing quote is part of the search: a link to panel 120 does not pass for one to panel
    // 12.
    if (!pText || !pText->toHtml().contains(QStringLiteral("panel:%1\"").arg(usPanel)))
        return FALSE;
    emit pText->anchorClicked(QUrl(QStringLiteral("panel:%1").arg(usPanel)));
    return TRUE;
}

std::vector<std::string> TestSeamHelpIndex(const char* pszFilter) {
    std::vector<std::string> v;
    QWidget* pw = HelpWindow();
    auto* pFilter = pw ? pw->findChild<QLineEdit*>(QStringLiteral("kivpmHelpFilter")) : nullptr;
    auto* pIndex = pw ? pw->findChild<QListWidget*>(QStringLiteral("kivpmHelpIndex")) : nullptr;
    if (!pFilter || !pIndex)
        return v;
    // Setting the text emits the change signal synchronously, so a filter connected to it directly
    // has hidden its entries before the loop below reads them.
    pFilter->setText(QString::fromUtf8(pszFilter ? pszFilter : ""));
    for (int i = 0; i < pIndex->count(); ++i)
        if (!pIndex->item(i)->isHidden())
            v.push_back(pIndex->item(i)->text().toStdString());
    return v;
}
