// F1 anywhere in the application and Help buttons become one help request;
// see win_help.h.
#include "platform/pmwin/win_help.h"
#include "platform/pmwin/win_core_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

using namespace pmwin;

namespace {

PFNHELPHOOK pfnHelpHook = nullptr;

// The menu item a Qt action of hwndMenu stands for: actions are made from
// the items in order, one each, but for a bar's separators and a submenu
// whose menu is gone (see BuildActions).
USHORT ItemOfAction(HWND hwndMenu, const QAction* pAction) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu || !rec->pWidget || !pAction)
        return 0;
    const QList<QAction*> actions = rec->pWidget->actions();
    qsizetype i = 0;
    for (const MenuItem& it : rec->pMenu->items) {
        if (rec->pMenu->fActionBar && (it.afStyle & MIS_SEPARATOR))
            continue;
        if (it.hwndSubMenu && !WinInternalWidget(it.hwndSubMenu))
            continue;
        if (i >= actions.size())
            return 0;
        if (actions[i++] == pAction)
            return (it.afStyle & MIS_SEPARATOR) ? 0 : it.id;
    }
    return 0;
}

// The frame a menu window works for: its owner's frame.
HWND FrameOfMenu(HWND hwndMenu) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec)
        return NULLHANDLE;
    WindowRecord* frame = FrameOf(rec->hwndOwner ? rec->hwndOwner : rec->hwndParent);
    return frame ? frame->hwnd : NULLHANDLE;
}

// The standard buttons of a Qt dialog box (the file dialog's) count as the
// dialog's OK and Cancel buttons.
USHORT StandardButtonId(const QWidget* pw) {
    auto* pButton = qobject_cast<const QAbstractButton*>(pw);
    auto* pBox = pButton ? qobject_cast<QDialogButtonBox*>(pButton->parentWidget()) : nullptr;
    if (!pBox)
        return 0;
    switch (pBox->buttonRole(const_cast<QAbstractButton*>(pButton))) {
    case QDialogButtonBox::AcceptRole:
        return DID_OK;
    case QDialogButtonBox::RejectRole:
        return DID_CANCEL;
    default:
        return 0;
    }
}

BOOL RequestForWidget(QWidget* pw) {
    if (!pw)
        return FALSE;
    const HWND hwndWindow = WinInternalHwndFromWidget(pw->window());
    if (!hwndWindow)
        return FALSE;
    WINHELPREQUEST req{hwndWindow, 0, FALSE};
    const HWND hwndFocus = WinInternalHwndFromWidget(pw);
    if (hwndFocus && hwndFocus != hwndWindow) {
        WindowRecord* rec = Find(hwndFocus);
        req.idItem = rec ? static_cast<USHORT>(rec->id) : 0;
    } else {
        req.idItem = StandardButtonId(pw);
    }
    return pfnHelpHook(&req);
}

BOOL RequestInMenu(QWidget* pMenuWidget) {
    const HWND hwndMenu = WinInternalHwndFromWidget(pMenuWidget);
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu)
        return FALSE;
    auto* pMenu = qobject_cast<QMenu*>(pMenuWidget);
    auto* pBar = qobject_cast<QMenuBar*>(pMenuWidget);
    const QAction* pActive = pMenu ? pMenu->activeAction() : pBar ? pBar->activeAction() : nullptr;
    // Nothing highlighted in an open submenu: the submenu's own item.
    const USHORT idItem = pActive ? ItemOfAction(hwndMenu, pActive) : static_cast<USHORT>(rec->id);
    WINHELPREQUEST req{FrameOfMenu(hwndMenu), idItem, TRUE};
    if (!req.hwndWindow)
        return FALSE;
    // The menu closes first: a popup holds the keyboard and the mouse,
    // which the help window or an error box needs.
    while (QWidget* pPopup = QApplication::activePopupWidget())
        pPopup->close();
    if (pBar)
        pBar->setActiveAction(nullptr);
    return pfnHelpHook(&req);
}

class HelpKeyFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !pfnHelpHook || !obj->isWidgetType())
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() != Qt::Key_F1 || (ke->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (QWidget* pPopup = QApplication::activePopupWidget()) {
            if (pPopup->inherits("QMenu")) {
                RequestInMenu(pPopup);
                return true;
            }
            return false;
        }
        auto* pw = static_cast<QWidget*>(obj);
        if (auto* pBar = qobject_cast<QMenuBar*>(pw); pBar && pBar->activeAction()) {
            RequestInMenu(pBar);
            return true;
        }
        // A window of our own help gets F1 as a key of its own.
        if (!WinInternalHwndFromWidget(pw->window()))
            return false;
        RequestForWidget(pw);
        return true;
    }
};

}  // namespace

void WinInternalSetHelpHook(PFNHELPHOOK pfnHook) {
    static HelpKeyFilter* pFilter = nullptr;
    pfnHelpHook = pfnHook;
    if (pfnHook && !pFilter && qApp) {
        pFilter = new HelpKeyFilter;  // kept until the process ends
        qApp->installEventFilter(pFilter);
    }
}

BOOL WinInternalHelpRequest(HWND hwndWindow) {
    if (!pfnHelpHook)
        return FALSE;
    QWidget* pw = WinInternalWidget(hwndWindow);
    if (!pw)
        return FALSE;
    QWidget* pFocus = pw->focusWidget();
    if (pFocus && pFocus->window() == pw->window())
        return RequestForWidget(pFocus);
    WINHELPREQUEST req{hwndWindow, 0, FALSE};
    return pfnHelpHook(&req);
}
