// Menus: every menu level is a window whose items live in the layer's own
// model (MM_ messages edit it); the Qt menu bar or QMenu is rebuilt from the
// model when it is about to show, after WM_INITMENU has reached the owner.
// Conditional cascades: choosing the item itself issues its default item;
// its submenu opens from the cascade mark (or the Right key). While the menu
// bar holds the keyboard (after Esc in one of its menus) its item is drawn
// selected, as when its menu is open.
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmwin/win_standins.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <cstring>

namespace pmwin {
namespace {

// Dynamic property on a cascade's QAction: it holds the submenu's HWND as a qulonglong. Its mere
// presence is what tells CascadeFilter that an action is a cascade.
const char* const kCascadeProperty = "kvpmCascade";
// Pixels at the right end of a cascade item in which a click opens the submenu instead of issuing
// the default item.
constexpr int kCascadeMarkWidth = 24;

// A submenu without an id of its own gets one that no command uses, fixed
// by its place in the resource: every copy of a menu (the pop-up menu is
// loaded each time it opens) reuses the same few, so they never run out and
// wrap round into command ids.
USHORT AnonymousId(ULONG iItem) {
    // Item 5 of the resource gets 0xF005; the mask keeps the result within 0xF000 to 0xFFFF, so
    // item 4096 would get 0xF000 again.
    return static_cast<USHORT>(0xF000 + (iItem & 0x0FFF));
}

// Turns the model's mnemonic mark into Qt's: a single ~ becomes &, a doubled ~~ a literal ~, and a
// literal & is doubled so that Qt does not take it for a mnemonic. "Save ~as" gives "Save &as";
// "A~~B & C" gives "A~B && C".
QString QtMenuText(const std::string& s) {
    QString in = QString::fromUtf8(s.c_str());
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        QChar c = in.at(i);
        if (c == u'~') {
            if (i + 1 < in.size() && in.at(i + 1) == u'~') {
                out += u'~';
                ++i;
            } else {
                out += u'&';
            }
        } else if (c == u'&') {
            out += QStringLiteral("&&");
        } else {
            out += c;
        }
    }
    return out;
}

// The style sits on the submenu's window, not on the item that opens it; BuildFromResource puts it
// there from afMenuStyle.
bool IsCascade(HWND hwndSub) {
    WindowRecord* rec = Find(hwndSub);
    return rec && (rec->flStyle & MS_CONDITIONALCASCADE);
}

// Climbs while the parent is itself a menu, so it stops at the menu bar or pop-up menu whose
// parent is a frame or other window.
HWND RootMenu(HWND hwndMenu) {
    WindowRecord* rec = Find(hwndMenu);
    while (rec && Find(rec->hwndParent) && Find(rec->hwndParent)->pMenu)
        rec = Find(rec->hwndParent);
    return rec ? rec->hwnd : NULLHANDLE;
}

// Closing the active popup makes the one beneath it active, so the loop works from the innermost
// level outwards. The limit of 32 ends it if a popup refuses to close and keeps being returned.
void CloseAllPopups() {
    for (int i = 0; i < 32; ++i) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            break;
        w->close();
    }
}

void IssueCommand(HWND hwndMenu, USHORT id) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec)
        return;
    // Posted, not sent: the owner handles the command after Qt's menu code has returned, so its
    // handler may change or destroy the menu.
    WinPostMsg(rec->hwndOwner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void IssueDefault(HWND hwndSub) {
    WindowRecord* rec = Find(hwndSub);
    if (!rec || !rec->pMenu)
        return;
    // An idDefault of 0 means no default was set. If the first item's id is 0 as well, nothing is
    // issued.
    USHORT id = rec->pMenu->idDefault;
    if (!id && !rec->pMenu->items.empty())
        id = rec->pMenu->items.front().id;  // a cascade without a default takes its first item
    if (id)
        IssueCommand(hwndSub, id);
}

// Finds the item with the id in this menu (and its submenus when asked).
bool FindItem(HWND hwndMenu, USHORT id, bool fSubmenus, HWND* phwndIn, size_t* pIndex) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu)
        return false;
    auto& items = rec->pMenu->items;
    // This level is searched in full before any submenu, so an item here wins over a deeper one
    // with the same id. Separators are passed over and cannot be found by their id.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id && !(items[i].afStyle & MIS_SEPARATOR)) {
            *phwndIn = hwndMenu;
            *pIndex = i;
            return true;
        }
    // Depth first, in item order. The two outputs are written only on success, and name the menu
    // that holds the item, which may lie below hwndMenu.
    if (fSubmenus)
        for (auto& it : items)
            if (it.hwndSubMenu && FindItem(it.hwndSubMenu, id, true, phwndIn, pIndex))
                return true;
    return false;
}

// Each menu level keeps its own copy of the owner, and both IssueCommand and the WM_INITMENU on
// opening read the copy of their own level. A change must therefore reach the whole tree.
void SetOwnerDeep(HWND hwndMenu, HWND hwndOwner) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu)
        return;
    rec->hwndOwner = hwndOwner;
    for (auto& it : rec->pMenu->items)
        if (it.hwndSubMenu)
            SetOwnerDeep(it.hwndSubMenu, hwndOwner);
}

// Opens the cascade's submenu from the mark and acts on the choice of the
// item itself; everything else is Qt's.
class CascadeFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* menu = qobject_cast<QMenu*>(obj);
        if (!menu)
            return false;
        // Press and release are both looked at: over the mark both are kept from QMenu, which
        // would otherwise trigger the action, and the release opens the submenu.
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            QAction* a = menu->actionAt(me->position().toPoint());
            // Plain items and disabled cascades are left to Qt's own handling.
            if (!a || !a->property(kCascadeProperty).isValid() || !a->isEnabled())
                return false;
            QRect rc = menu->actionGeometry(a);
            // For an item 200 pixels wide starting at 0, right() is 199, so the mark begins at x =
            // 175.
            if (me->position().toPoint().x() >= rc.right() - kCascadeMarkWidth) {
                if (e->type() == QEvent::MouseButtonRelease)
                    OpenSub(menu, a);
                return true;
            }
            return false;  // the release triggers the action: the default item
        }
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            QAction* a = menu->activeAction();
            // Qt knows the cascade as a plain action without a submenu, so its own Right key
            // handling would not open one here.
            if (ke->key() == Qt::Key_Right && a && a->property(kCascadeProperty).isValid() &&
                a->isEnabled()) {
                OpenSub(menu, a);
                return true;
            }
        }
        return false;
    }

    static void OpenSub(QMenu* menu, QAction* a) {
        HWND hwndSub = (HWND)a->property(kCascadeProperty).toULongLong();
        auto* sub = qobject_cast<QMenu*>(WinInternalWidget(hwndSub));
        if (!sub)
            return;
        QRect rc = menu->actionGeometry(a);
        // The submenu opens at the item's top right corner. popup() emits aboutToShow, so the
        // owner gets WM_INITMENU and the submenu is rebuilt before it appears.
        sub->popup(menu->mapToGlobal(rc.topRight()));
    }
};

// One filter serves all menus: it keeps no state and takes the menu from the event's receiver.
CascadeFilter* TheCascadeFilter() {
    static auto* p = new CascadeFilter;
    return p;
}

// The menu bar's look. Styles draw a bar item as selected only while its
// menu is open; after Esc in that menu the bar keeps the keyboard (arrows
// move along it, Down or Enter opens, Esc gives the keys back) and its item
// must show that, so an item selected while the bar has the focus is drawn
// as an open one.
class MenuBarStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        if (element == CE_MenuBarItem && w && w->hasFocus() && (opt->state & State_Selected)) {
            if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
                // The option belongs to the caller and is const, so the extra state goes into a
                // copy. State_Sunken is how styles are told that a bar item's menu is open.
                QStyleOptionMenuItem held = *mi;
                held.state |= State_Sunken;
                QProxyStyle::drawControl(element, &held, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(element, opt, p, w);
    }
};

QStyle* TheMenuBarStyle() {
    static auto* p = new MenuBarStyle;  // shared by every bar, kept until the process ends
    return p;
}

void BuildActions(HWND hwndMenu);

QMenu* NewQMenu(HWND hwndParentMenu, QWidget* pParentWidget) {
    auto* m = new QMenu(pParentWidget);
    m->installEventFilter(TheCascadeFilter());
    (void)hwndParentMenu;
    return m;
}

// Makes the Qt actions anew from the model, for this menu and, by recursion, all submenus it can
// show. clear() deletes the plain actions; the submenus' QMenu widgets belong to their own windows
// and stay, to be added again. A menu whose window or widget is gone is left alone.
void BuildActions(HWND hwndMenu) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu || !rec->pWidget)
        return;
    QWidget* w = rec->pWidget;
    auto* bar = qobject_cast<QMenuBar*>(w);
    auto* menu = qobject_cast<QMenu*>(w);
    if (bar)
        bar->clear();
    else if (menu)
        menu->clear();
    else
        return;
    for (auto& it : rec->pMenu->items) {
        QAction* a = nullptr;
        bool fEnabled = !(it.afAttribute & MIA_DISABLED);
        // A separator is shown in a pull-down or pop-up menu and left out of a menu bar.
        if (it.afStyle & MIS_SEPARATOR) {
            if (menu)
                menu->addSeparator();
            continue;
        }
        QString text = QtMenuText(it.strText);
        USHORT id = it.id;
        if (it.hwndSubMenu) {
            HWND hwndSub = it.hwndSubMenu;
            auto* sub = qobject_cast<QMenu*>(WinInternalWidget(hwndSub));
            if (!sub)
                continue;
            // Only an item inside a QMenu is treated as a cascade; directly on the menu bar the
            // same submenu opens as an ordinary one.
            if (menu && IsCascade(hwndSub)) {
                // The tab puts the mark into the column QMenu uses for shortcuts, at the right end
                // of the item, where CascadeFilter expects the click.
                a = menu->addAction(text + QStringLiteral("\t\u25B8"));
                a->setProperty(kCascadeProperty, QVariant::fromValue<qulonglong>(hwndSub));
                // Handles and ids are captured by value: a reference to the item would dangle once
                // the model's vector changes.
                QObject::connect(a, &QAction::triggered, [hwndSub] {
                    CloseAllPopups();
                    IssueDefault(hwndSub);
                });
            } else {
                sub->setTitle(text);
                a = bar ? bar->addMenu(sub) : menu->addMenu(sub);
            }
            BuildActions(hwndSub);
        } else {
            a = bar ? bar->addAction(text) : menu->addAction(text);
            QObject::connect(a, &QAction::triggered, [hwndMenu, id] {
                IssueCommand(hwndMenu, id);
                CloseAllPopups();
            });
        }
        a->setEnabled(fEnabled);
        // An unchecked item is not made checkable. Choosing a checked one flips Qt's mark but not
        // the model, so the next rebuild shows the model's state again.
        if (it.afAttribute & MIA_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

HWND CreateMenuWindow(HWND hwndParent, HWND hwndOwner, ULONG id, bool fActionBar,
                      QWidget* pParentWidget) {
    WinCreateParams p;
    if (fActionBar) {
        p.pWidget = new QMenuBar(pParentWidget);
        // setStyle does not take ownership, which is what lets the bars share one style object.
        p.pWidget->setStyle(TheMenuBarStyle());
    } else
        p.pWidget = NewQMenu(hwndParent, pParentWidget);
    p.strClass = WC_MENU;
    p.pfnwp = MenuWndProc;
    p.hwndParent = hwndParent;
    p.hwndOwner = hwndOwner;
    p.id = id;
    p.flStyle = fActionBar ? MS_ACTIONBAR : 0;
    HWND hwnd = WinInternalCreate(p);
    WindowRecord* rec = Find(hwnd);
    // The model is attached after the window exists. Messages that arrive during creation find no
    // pMenu, and MenuWndProc passes them to WinDefWindowProc.
    rec->pMenu = std::make_unique<MenuData>();
    rec->pMenu->fActionBar = fActionBar;
    if (auto* m = qobject_cast<QMenu*>(p.pWidget)) {
        QObject::connect(m, &QMenu::aboutToShow, m, [hwnd] {
            WindowRecord* r = Find(hwnd);
            if (!r)
                return;
            // Submenus announce themselves to the owner each time they open; only the root of a
            // pop-up menu is passed over here.
            HWND hwndRoot = RootMenu(hwnd);
            // A pop-up menu's own WM_INITMENU was sent by WinPopupMenu.
            if (hwndRoot != hwnd || Find(hwndRoot)->pMenu->fActionBar)
                WinSendMsg(r->hwndOwner, WM_INITMENU, MPFROMSHORT(r->id), MPFROMHWND(hwnd));
            // Comes after the message so that the owner's changes are shown. The owner may also
            // have destroyed the menu meanwhile, so BuildActions looks the handle up again and r
            // is not used any more.
            BuildActions(hwnd);
        });
    }
    return hwnd;
}

// Builds the items from pItems[i..] at bLevel into hwndMenu; returns the
// index after them.
ULONG BuildFromResource(HWND hwndMenu, const MENURES* pres, ULONG i, UCHAR bLevel,
                        QWidget* pTopWidget) {
    WindowRecord* rec = Find(hwndMenu);
    // The resource is a flat list whose levels give the tree. With levels 0, 1, 1, 0 and a submenu
    // item first, the recursive call takes the two 1s and returns 3, where this loop goes on. A
    // lower level ends the loop and hands the rest back to the caller.
    while (i < pres->cItems && pres->pItems[i].bLevel >= bLevel) {
        const MENUITEMRES& r = pres->pItems[i];
        if (r.bLevel > bLevel) {
            ++i;  // deeper items without a submenu item above them: skipped
            continue;
        }
        // Kept from before the increment, as AnonymousId needs the item's own place in the whole
        // list.
        const ULONG iItem = i;
        MenuItem it;
        it.id = r.id;
        it.strText = r.pszText ? r.pszText : "";
        it.afStyle = r.afStyle;
        it.afAttribute = r.afAttribute;
        ++i;
        if (r.afStyle & MIS_SUBMENU) {
            if (!it.id)
                it.id = AnonymousId(iItem);
            // The menu that holds the item becomes the submenu's parent, which RootMenu relies on,
            // while all levels share pTopWidget as Qt parent.
            HWND hwndSub = CreateMenuWindow(hwndMenu, rec->hwndOwner, it.id, false, pTopWidget);
            WindowRecord* sub = Find(hwndSub);
            sub->flStyle |= r.afMenuStyle;
            sub->pMenu->idDefault = r.idDefault;
            it.hwndSubMenu = hwndSub;
            i = BuildFromResource(hwndSub, pres, i, (UCHAR)(bLevel + 1), pTopWidget);
        }
        // Looked up afresh, since submenu windows may have been created since the last lookup.
        rec = Find(hwndMenu);
        rec->pMenu->items.push_back(it);
    }
    return i;
}

void AfterChange(HWND hwndMenu) {
    // The menu bar shows its items all the time; a menu that is open now
    // shows the change at once; the others are rebuilt when they open.
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pWidget)
        return;
    if (rec->pMenu->fActionBar || rec->pWidget->isVisible())
        BuildActions(hwndMenu);
}

}  // namespace

HWND MenuCreateFromResource(const MENURES* pres, HWND hwndParent, HWND hwndOwner, bool fActionBar,
                            QWidget* pParentWidget) {
    HWND hwnd =
        CreateMenuWindow(hwndParent, hwndOwner, pres ? pres->idMenu : 0, fActionBar, pParentWidget);
    // Without a resource the menu is created empty with id 0, ready for MM_INSERTITEM.
    if (pres && pres->pItems)
        BuildFromResource(hwnd, pres, 0, 0,
                          pParentWidget ? pParentWidget : WinInternalWidget(hwnd));
    // A menu bar has no aboutToShow to fill it, so the first build happens here.
    BuildActions(hwnd);
    return hwnd;
}

void MenuSyncQt(HWND hwndMenu) {
    BuildActions(hwndMenu);
}

QSize MenuSizeHint(HWND hwndMenu) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pWidget)
        return QSize();
    // The size is right only for current items and the final style and font, so the actions are
    // built and the widget polished before measuring, though it may not have been shown yet.
    BuildActions(hwndMenu);
    rec->pWidget->ensurePolished();
    return rec->pWidget->sizeHint();
}

MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WindowRecord* rec = Find(hwnd);
    if (!rec || !rec->pMenu)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The items of the menu addressed. FindItem may answer with a submenu, so the cases below edit
    // through hwndIn rather than through this reference.
    auto& items = rec->pMenu->items;
    USHORT id = SHORT1FROMMP(mp1);
    // Text messages search submenus regardless of this flag; for MM_QUERYITEMTEXT the same half of
    // mp1 is the buffer size.
    bool fSub = SHORT2FROMMP(mp1) != 0;
    HWND hwndIn = NULLHANDLE;
    size_t i = 0;
    switch (msg) {
    case MM_QUERYITEM: {
        auto* pmi = static_cast<PMENUITEM>(PVOIDFROMMP(mp2));
        if (!pmi || !FindItem(hwnd, id, fSub, &hwndIn, &i))
            return (MRESULT)FALSE;
        MenuItem& it = Find(hwndIn)->pMenu->items[i];
        // The position counts within the menu that holds the item, not within the one asked.
        pmi->iPosition = (SHORT)i;
        pmi->afStyle = it.afStyle;
        pmi->afAttribute = it.afAttribute;
        pmi->id = it.id;
        pmi->hwndSubMenu = it.hwndSubMenu;
        pmi->hItem = it.hItem;
        return (MRESULT)TRUE;
    }
    case MM_SETITEMATTR: {
        if (!FindItem(hwnd, id, fSub, &hwndIn, &i))
            return (MRESULT)FALSE;
        USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
        MenuItem& it = Find(hwndIn)->pMenu->items[i];
        // Only bits in the mask change: attributes 0x6 with mask 0x4 and data 0x0 become 0x2, and
        // data bits outside the mask are ignored.
        it.afAttribute = (USHORT)((it.afAttribute & ~mask) | (data & mask));
        AfterChange(hwndIn);
        return (MRESULT)TRUE;
    }
    case MM_QUERYITEMATTR:
        if (!FindItem(hwnd, id, fSub, &hwndIn, &i))
            return 0;
        return MRFROMSHORT(Find(hwndIn)->pMenu->items[i].afAttribute & SHORT1FROMMP(mp2));
    case MM_SETDEFAULTITEMID:
        // Setting 0 takes the default away; IssueDefault then falls back to the first item.
        rec->pMenu->idDefault = id;
        return (MRESULT)TRUE;
    case MM_QUERYDEFAULTITEMID:
        return MRFROMSHORT(rec->pMenu->idDefault);
    case MM_QUERYITEMCOUNT:
        return MRFROMSHORT(items.size());
    case MM_ITEMIDFROMPOSITION: {
        // Read as signed, so 0xFFFF is -1 and is refused instead of being taken as a large index.
        SHORT pos = (SHORT)SHORT1FROMMP(mp1);
        if (pos < 0 || (size_t)pos >= items.size())
            return MRFROMSHORT((USHORT)MIT_ERROR);
        return MRFROMSHORT(items[pos].id);
    }
    case MM_ITEMPOSITIONFROMID:
        if (!FindItem(hwnd, id, fSub, &hwndIn, &i))
            return MRFROMSHORT((USHORT)MIT_NONE);
        return MRFROMSHORT(i);
    case MM_ISITEMVALID:
        return MRFROMLONG(FindItem(hwnd, id, fSub, &hwndIn, &i) ? TRUE : FALSE);
    case MM_SETITEMTEXT: {
        if (!FindItem(hwnd, id, true, &hwndIn, &i))
            return (MRESULT)FALSE;
        PCSZ psz = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        Find(hwndIn)->pMenu->items[i].strText = psz ? psz : "";
        AfterChange(hwndIn);
        return (MRESULT)TRUE;
    }
    case MM_SETITEMHANDLE:
        if (!FindItem(hwnd, id, true, &hwndIn, &i))
            return (MRESULT)FALSE;
        // No rebuild follows, as BuildActions does not use the handle.
        Find(hwndIn)->pMenu->items[i].hItem = LONGFROMMP(mp2);
        return (MRESULT)TRUE;
    case MM_QUERYITEMTEXTLENGTH:
        if (!FindItem(hwnd, id, true, &hwndIn, &i))
            return 0;
        // Bytes of the UTF-8 text, without the terminating zero.
        return MRFROMSHORT(Find(hwndIn)->pMenu->items[i].strText.size());
    case MM_QUERYITEMTEXT: {
        USHORT cb = SHORT2FROMMP(mp1);
        auto* psz = static_cast<PSZ>(PVOIDFROMMP(mp2));
        if (!psz || cb == 0 || !FindItem(hwnd, id, true, &hwndIn, &i))
            return 0;
        const std::string& s = Find(hwndIn)->pMenu->items[i].strText;
        // One byte is kept for the terminating zero: with cb = 5, "Print" is returned as "Prin"
        // and the answer is 4.
        size_t cch = std::min<size_t>(s.size(), cb - 1);
        std::memcpy(psz, s.data(), cch);
        psz[cch] = 0;
        return MRFROMSHORT(cch);
    }
    case MM_INSERTITEM: {
        auto* pmi = static_cast<PMENUITEM>(PVOIDFROMMP(mp1));
        if (!pmi)
            return MRFROMSHORT((USHORT)MIT_ERROR);
        MenuItem it;
        it.id = pmi->id;
        it.afStyle = pmi->afStyle;
        it.afAttribute = pmi->afAttribute;
        it.hwndSubMenu = pmi->hwndSubMenu;
        it.hItem = pmi->hItem;
        if (PCSZ psz = static_cast<PCSZ>(PVOIDFROMMP(mp2)))
            it.strText = psz;
        // A negative position or one past the end appends. With three items, 1 inserts before the
        // second, while -1 and 7 both give 3.
        size_t pos = pmi->iPosition < 0 || (size_t)pmi->iPosition > items.size()
                         ? items.size()
                         : (size_t)pmi->iPosition;
        items.insert(items.begin() + pos, it);
        // An attached submenu is adopted: the new parent lets RootMenu climb through it, and the
        // owner makes its commands go where this menu's go.
        if (WindowRecord* sub = Find(it.hwndSubMenu)) {
            sub->hwndParent = hwnd;
            sub->hwndOwner = rec->hwndOwner;
        }
        AfterChange(hwnd);
        return MRFROMSHORT(pos);
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
        if (!FindItem(hwnd, id, fSub, &hwndIn, &i))
            return MRFROMSHORT(items.size());
        WindowRecord* in = Find(hwndIn);
        // Read before the erase, which destroys the item. The window goes only after the model has
        // stopped naming it, and only for MM_DELETEITEM; after MM_REMOVEITEM the submenu lives on
        // for the caller.
        HWND hwndSub = in->pMenu->items[i].hwndSubMenu;
        in->pMenu->items.erase(in->pMenu->items.begin() + i);
        if (hwndSub && msg == MM_DELETEITEM)
            WinDestroyWindow(hwndSub);
        AfterChange(hwndIn);
        // The count left in the menu that held the item, which may be a submenu of hwnd.
        return MRFROMSHORT(Find(hwndIn)->pMenu->items.size());
    }
    case MM_ENDMENUMODE:
        // A menu bar stays on the screen; only an open pull-down or pop-up menu is closed.
        if (rec->pWidget && rec->pWidget->isVisible() && !rec->pMenu->fActionBar)
            rec->pWidget->close();
        return (MRESULT)TRUE;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pmwin

using namespace pmwin;

HWND WinLoadMenu(HWND hwndFrame, HMODULE, ULONG idMenu) {
    const MENURES* pres = ResFindMenu(idMenu);
    if (!pres || !EnsureApplication())
        return NULLHANDLE;
    if (hwndFrame == NULLHANDLE)
        hwndFrame = HWND_OBJECT;
    // Values up to HWND_BOTTOM are special handles such as HWND_OBJECT and have no widget to act
    // as Qt parent.
    QWidget* pw = hwndFrame > HWND_BOTTOM ? WinInternalWidget(hwndFrame) : nullptr;
    return MenuCreateFromResource(pres, hwndFrame, hwndFrame, false, pw);
}

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG, ULONG fs) {
    WindowRecord* rec = Find(hwndMenu);
    if (!rec || !rec->pMenu || rec->pMenu->fActionBar)
        return FALSE;
    // Done before WM_INITMENU, so that the new owner receives it. Without an owner argument the
    // menu keeps the one it had.
    if (hwndOwner)
        SetOwnerDeep(hwndMenu, hwndOwner);
    WinSendMsg(rec->hwndOwner, WM_INITMENU, MPFROMSHORT(rec->id), MPFROMHWND(hwndMenu));
    // The owner may have destroyed the menu while handling the message.
    if (!Find(hwndMenu))
        return FALSE;
    // Measured after WM_INITMENU, because the owner's changes can alter the height, which the
    // placing below depends on.
    QSize sz = MenuSizeHint(hwndMenu);

    if (auto& fnPopup = TheStandIns().fnPopupMenu) {
        const PopupMenuCall call{
            hwndParent, Find(hwndMenu)->hwndOwner, hwndMenu, x, y, sz.width(), sz.height(), fs};
        if (fnPopup(call))
            return TRUE;
    }

    auto* menu = qobject_cast<QMenu*>(rec->pWidget.data());
    if (!menu)
        return FALSE;
    // y is the menu's bottom edge, counted upwards, while Qt places a menu by its top left corner.
    // With y = 100 and a height of 50 the top row is 149.
    QPoint pt = WinInternalPointToQt(hwndParent, x, y + sz.height() - 1);
    if (QWidget* pw = hwndParent > HWND_BOTTOM ? WinInternalWidget(hwndParent) : nullptr)
        pt = pw->mapToGlobal(pt);
    // Returns without waiting for a choice, which reaches the owner later as a posted WM_COMMAND.
    menu->popup(pt);
    return TRUE;
}

namespace pmwin {

// This and the functions below open the file's local helpers to the rest of the layer, so that
// callers there follow the same search and default rules as the menus themselves.
bool MenuFindItem(HWND hwndMenu, USHORT id, bool fSubmenus, HWND* phwndIn, size_t* pIndex) {
    return FindItem(hwndMenu, id, fSubmenus, phwndIn, pIndex);
}

bool MenuIsCascade(HWND hwndSub) {
    return IsCascade(hwndSub);
}

void MenuIssueCommand(HWND hwndMenu, USHORT id) {
    IssueCommand(hwndMenu, id);
}

void MenuIssueDefault(HWND hwndSub) {
    IssueDefault(hwndSub);
}

}  // namespace pmwin
