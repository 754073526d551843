// The dialog manager: dialogs built from templates in dialog units, the
// modal run, the default dialog procedure and the dialog-item helpers.
#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/dlg/pmdlg.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_for_platform.h"
#include "platform/pmwin/win_help.h"
#include "platform/pmwin/win_standins.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace kv::dlg {

namespace {

std::unordered_map<HWND, std::shared_ptr<DialogState>>& Dialogs() {
    static std::unordered_map<HWND, std::shared_ptr<DialogState>> map;
    return map;
}

HWND OwnHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

// The dialog's own window: keys that no control took become WM_CHAR for
// the dialog procedure, and the close button becomes WM_CLOSE.
class DialogWidget : public QWidget {
public:
    explicit DialogWidget(Qt::WindowFlags fl) : QWidget(nullptr, fl) {}

protected:
    void keyPressEvent(QKeyEvent* e) override { Key(e); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e); }
    void closeEvent(QCloseEvent* e) override {
        // The procedure decides whether the dialog ends.
        e->ignore();
        if (const HWND hwnd = OwnHwnd(this))
            WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    }

private:
    void Key(QKeyEvent* e) {
        MPARAM mp1 = MPVOID, mp2 = MPVOID;
        const HWND hwnd = OwnHwnd(this);
        if (hwnd && WinInternalKeyToCharMsg(e, &mp1, &mp2)) {
            e->accept();
            WinSendMsg(hwnd, WM_CHAR, mp1, mp2);
        } else {
            e->ignore();
        }
    }
};

Qt::WindowFlags FlagsFor(const DLGTEMPLATERES& t) {
    Qt::WindowFlags fl = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.flCreateFlags & FCF_TITLEBAR)
        fl |= Qt::WindowTitleHint;
    if (t.flCreateFlags & FCF_SYSMENU)
        fl |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.flCreateFlags & FCF_MINBUTTON)
        fl |= Qt::WindowMinimizeButtonHint;
    if (t.flCreateFlags & FCF_MAXBUTTON)
        fl |= Qt::WindowMaximizeButtonHint;
    return fl;
}

LONG UnitsToX(const DialogState& st, LONG x) {
    return x * st.cxChar / 4;
}
LONG UnitsToY(const DialogState& st, LONG y) {
    return y * st.cyChar / 8;
}

// The margin of an entry field lies outside its template rectangle.
constexpr LONG CX_ENTRYMARGIN = 3;

bool IsPushButton(HWND hwnd) {
    return WinInternalClass(hwnd) == WC_BUTTON &&
           (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

// The controls of a dialog in creation (template) order.
std::vector<HWND> ControlsOf(HWND hwndDlg) {
    std::vector<HWND> v;
    QWidget* pw = WinInternalWidget(hwndDlg);
    if (!pw)
        return v;
    for (QObject* pObj : pw->children()) {
        auto* pc = qobject_cast<QWidget*>(pObj);
        if (!pc)
            continue;
        if (const HWND h = OwnHwnd(pc))
            v.push_back(h);
    }
    return v;
}

HWND DefaultButton(HWND hwndDlg) {
    for (HWND h : ControlsOf(hwndDlg))
        if (IsPushButton(h) && (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT))
            return h;
    return NULLHANDLE;
}

// The control with the dialog's focus (the window's own, so it holds also
// while another application is active).
HWND FocusControl(HWND hwndDlg) {
    QWidget* pw = WinInternalWidget(hwndDlg);
    QWidget* pf = pw ? pw->focusWidget() : nullptr;
    const HWND hwndFocus = pf ? OwnHwnd(pf) : NULLHANDLE;
    if (!hwndFocus || hwndFocus == hwndDlg)
        return NULLHANDLE;
    return WinQueryWindow(hwndFocus, QW_PARENT) == hwndDlg ? hwndFocus : NULLHANDLE;
}

// The controls of hwnd's group: from the nearest WS_GROUP at or before it
// up to the next WS_GROUP.
std::vector<HWND> GroupAround(HWND hwndDlg, HWND hwnd) {
    const std::vector<HWND> all = ControlsOf(hwndDlg);
    size_t i = 0;
    while (i < all.size() && all[i] != hwnd)
        ++i;
    if (i == all.size())
        return {};
    size_t iFirst = i;
    while (iFirst > 0 && !(WinQueryWindowULong(all[iFirst], QWL_STYLE) & WS_GROUP))
        --iFirst;
    size_t iEnd = i + 1;
    while (iEnd < all.size() && !(WinQueryWindowULong(all[iEnd], QWL_STYLE) & WS_GROUP))
        ++iEnd;
    return std::vector<HWND>(all.begin() + static_cast<std::ptrdiff_t>(iFirst),
                             all.begin() + static_cast<std::ptrdiff_t>(iEnd));
}

// The next (or previous) control of the group that can take the focus,
// round from the end to the start; NULLHANDLE when there is no other.
HWND NextInGroup(const std::vector<HWND>& group, HWND hwnd, bool fForward) {
    const size_t n = group.size();
    size_t i = 0;
    while (i < n && group[i] != hwnd)
        ++i;
    if (i == n)
        return NULLHANDLE;
    for (size_t k = 1; k < n; ++k) {
        const HWND h = group[fForward ? (i + k) % n : (i + n - k) % n];
        const QWidget* pw = WinInternalWidget(h);
        if (pw && pw->isEnabled() && pw->isVisibleTo(pw->window()) &&
            pw->focusPolicy() != Qt::NoFocus)
            return h;
    }
    return NULLHANDLE;
}

}  // namespace

// Keeps the dialog above its owner's window without making Qt own it (the
// registry owns every widget).
void SetTransientFor(HWND hwnd, HWND hwndOwner) {
    QWidget* pw = WinInternalWidget(hwnd);
    QWidget* pOwner = hwndOwner ? WinInternalWidget(hwndOwner) : nullptr;
    if (!pw || !pOwner)
        return;
    pw->winId();
    QWidget* pTop = pOwner->window();
    pTop->winId();
    if (pw->windowHandle() && pTop->windowHandle())
        pw->windowHandle()->setTransientParent(pTop->windowHandle());
}

// Moves a dialog to (x, y) of its owner, or centres it over the owner (over
// the screen without one), in screen coordinates.
void PlaceDialog(HWND hwnd, HWND hwndOwner, LONG x, LONG y, bool fCenter) {
    // A standard dialog keeps the size it is placed with, as a template's
    // dialog border does: the window manager offers no sizing and no
    // maximising.
    if (auto* pDlg = qobject_cast<QDialog*>(WinInternalWidget(hwnd))) {
        pDlg->setSizeGripEnabled(false);
        pDlg->setFixedSize(pDlg->size());
    }
    SWP swpDlg{};
    WinQueryWindowPos(hwnd, &swpDlg);
    if (hwndOwner) {
        SWP swpOwner{};
        WinQueryWindowPos(hwndOwner, &swpOwner);
        if (fCenter) {
            x = (swpOwner.cx - swpDlg.cx) / 2;
            y = (swpOwner.cy - swpDlg.cy) / 2;
        }
        POINTL ptl{x, y};
        WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptl, 1);
        x = ptl.x;
        y = ptl.y;
    } else if (fCenter) {
        x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swpDlg.cx) / 2;
        y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swpDlg.cy) / 2;
    }
    WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}

void MakeModal(HWND hwnd) {
    QWidget* pw = WinInternalWidget(hwnd);
    if (!pw || pw->windowModality() == Qt::ApplicationModal)
        return;
    const bool fVisible = pw->isVisible();
    if (fVisible)
        pw->hide();
    pw->setWindowModality(Qt::ApplicationModal);
    if (fVisible)
        pw->show();
}

void RegisterDialog(HWND hwnd, std::shared_ptr<DialogState> pState) {
    Dialogs()[hwnd] = std::move(pState);
    WinInternalOnDestroy(hwnd, [hwnd] { Dialogs().erase(hwnd); });
}

DialogState* FindDialog(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : it->second.get();
}

void SetDialogFont(DialogState& st, PCSZ pszFont) {
    st.font = WinInternalFontFromName(pszFont ? pszFont : "10.Helv");
    const QFontMetrics fm(st.font);
    st.cxChar = std::max(1, fm.averageCharWidth());
    st.cyChar = std::max(1, fm.height());
}

}  // namespace kv::dlg

using namespace kv::dlg;

BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords) {
    const DialogState* st = FindDialog(hwndDlg);
    if (!st || (!prgwptl && cwpt))
        return FALSE;
    for (ULONG i = 0; i < cwpt; ++i) {
        POINTL& p = prgwptl[i];
        if (fCalcWindowCoords) {
            p.x = UnitsToX(*st, p.x);
            p.y = UnitsToY(*st, p.y);
        } else {
            p.x = p.x * 4 / st->cxChar;
            p.y = p.y * 8 / st->cyChar;
        }
    }
    return TRUE;
}

namespace {

// Loads the dialog; one that is to run modal is made so before it is first
// shown. Made modal later, a shown window has to be hidden and shown again,
// and a window manager that sees it mapped, withdrawn and mapped again in a
// moment may leave it withdrawn while its loop runs.
HWND LoadDialog(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, ULONG idDlg, PVOID pCreateParams,
                bool fModal) {
    const DLGTEMPLATERES* pt = ResFindDialog(idDlg);
    if (!pt || !WinInitialize(0))
        return NULLHANDLE;
    EnsureControlClasses();
    if (!hwndParent)
        hwndParent = HWND_DESKTOP;
    if (hwndOwner == HWND_DESKTOP)
        hwndOwner = NULLHANDLE;

    auto pState = std::make_shared<DialogState>();
    pState->idDlg = idDlg;
    SetDialogFont(*pState, pt->pszFont);

    auto* pw = new DialogWidget(FlagsFor(*pt));
    pw->setFont(pState->font);
    WinInternalSetTitle(pw, pt->pszTitle ? pt->pszTitle : "");

    WinCreateParams cp;
    cp.pWidget = pw;
    cp.strClass = WC_FRAME;
    cp.pfnwp = pfnDlgProc ? pfnDlgProc : WinDefDlgProc;
    cp.hwndParent = hwndParent;
    cp.hwndOwner = hwndOwner;
    cp.id = idDlg;
    cp.flStyle = pt->flStyle & ~WS_VISIBLE;
    cp.strText = pt->pszTitle ? pt->pszTitle : "";
    const HWND hwnd = WinInternalCreate(cp);
    if (!hwnd)
        return NULLHANDLE;
    WinInternalSetTextHooks(
        hwnd, [pw](const std::string& s) { WinInternalSetTitle(pw, s); }, nullptr);
    RegisterDialog(hwnd, pState);
    SetTransientFor(hwnd, hwndOwner);
    if (fModal)
        pw->setWindowModality(Qt::ApplicationModal);

    // Sized in dialog units: the template lays out the area inside the
    // window manager's decorations, which come on top. A dialog without a
    // sizing border keeps that size.
    const QSize size(UnitsToX(*pState, pt->cx), UnitsToY(*pState, pt->cy));
    if (pt->flStyle & FS_SIZEBORDER)
        pw->resize(size);
    else
        pw->setFixedSize(size);
    // Placed relative to the owner's lower-left corner.
    POINTL ptl{UnitsToX(*pState, pt->x), UnitsToY(*pState, pt->y)};
    if (hwndOwner)
        WinMapWindowPoints(hwndOwner, hwndParent, &ptl, 1);
    WinSetWindowPos(hwnd, HWND_TOP, ptl.x, ptl.y, 0, 0, SWP_MOVE);

    HWND hwndFocus = NULLHANDLE;
    std::vector<std::pair<QLabel*, size_t>> mnemonicLabels;
    std::vector<HWND> controls;
    for (ULONG i = 0; i < pt->cItems; ++i) {
        const DLGITEMRES& it = pt->pItems[i];
        if (!it.pszClass)
            continue;
        LONG x = UnitsToX(*pState, it.x), y = UnitsToY(*pState, it.y);
        LONG cx = UnitsToX(*pState, it.cx), cy = UnitsToY(*pState, it.cy);
        const std::string strClass = it.pszClass;
        if (strClass == WC_ENTRYFIELD && (it.flStyle & ES_MARGIN)) {
            x -= CX_ENTRYMARGIN;
            y -= CX_ENTRYMARGIN;
            cx += 2 * CX_ENTRYMARGIN;
            cy += 2 * CX_ENTRYMARGIN;
        }
        const HWND hc = WinCreateWindow(hwnd, it.pszClass, it.pszText ? it.pszText : "", it.flStyle,
                                        x, y, cx, cy, hwnd, HWND_TOP, it.id, nullptr, nullptr);
        if (!hc)
            continue;
        controls.push_back(hc);
        QWidget* pc = WinInternalWidget(hc);
        if (pc) {
            if (it.pszFont)
                pc->setFont(WinInternalFontFromName(it.pszFont));
            if (it.lForeColor != DLGRES_NOCOLOR) {
                QPalette pal = pc->palette();
                const QColor c = GpiInternalColor(it.lForeColor);
                pal.setColor(QPalette::WindowText, c);
                pal.setColor(QPalette::ButtonText, c);
                pal.setColor(QPalette::Text, c);
                pc->setPalette(pal);
            }
            if (auto* pl = dynamic_cast<QLabel*>(pc); pl && (it.flStyle & DT_MNEMONIC))
                mnemonicLabels.emplace_back(pl, controls.size() - 1);
            if (it.flStyle & WS_DISABLED)
                pc->setEnabled(false);
        }
        if (!hwndFocus && (it.flStyle & WS_TABSTOP) && !(it.flStyle & WS_DISABLED))
            hwndFocus = hc;
    }
    // A mnemonic in a static text moves the focus to the control after it.
    for (auto& [pl, i] : mnemonicLabels) {
        for (size_t k = i + 1; k < controls.size(); ++k) {
            QWidget* pc = WinInternalWidget(controls[k]);
            if (pc && pc->focusPolicy() != Qt::NoFocus) {
                pl->setBuddy(pc);
                break;
            }
        }
    }

    const MRESULT mr = WinSendMsg(hwnd, WM_INITDLG, MPFROMHWND(hwndFocus), pCreateParams);
    DialogState* st = FindDialog(hwnd);
    if (!st)
        return NULLHANDLE;  // destroyed by its own procedure
    if (!LONGFROMMR(mr) && hwndFocus && !st->fDismissed)
        WinSetFocus(HWND_DESKTOP, hwndFocus);
    if ((pt->flStyle & WS_VISIBLE) && !st->fDismissed)
        WinShowWindow(hwnd, TRUE);
    return hwnd;
}

}  // namespace

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg,
                PVOID pCreateParams) {
    return LoadDialog(hwndParent, hwndOwner, pfnDlgProc, idDlg, pCreateParams, false);
}

ULONG WinProcessDlg(HWND hwndDlg) {
    DialogState* st = FindDialog(hwndDlg);
    if (!st)
        return DID_ERROR;
    if (st->fDismissed)
        return st->ulResult;
    if (WinInternalEnding())
        return 0;
    MakeModal(hwndDlg);
    WinShowWindow(hwndDlg, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
    const ULONG ulLoop = WinInternalRunModal(hwndDlg);
    // Ended by a signal: nothing the dialog was about to accept counts.
    if (WinInternalEnding())
        return 0;
    st = FindDialog(hwndDlg);
    return st ? st->ulResult : ulLoop;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    DialogState* st = FindDialog(hwndDlg);
    if (!st)
        return FALSE;
    st->ulResult = usResult;
    st->fDismissed = true;
    WinShowWindow(hwndDlg, FALSE);
    if (WinInternalInModal(hwndDlg))
        WinInternalEndModal(hwndDlg, usResult);
    return TRUE;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg,
                PVOID pCreateParams) {
    // The run is ending: no dialog is shown any more, and none is accepted.
    if (WinInternalEnding())
        return 0;
    // Asked before the dialog exists, so a dialog opened while this one
    // initialises is asked after it.
    auto& fnStandIn = pmwin::TheStandIns().fnDialog;
    const pmwin::DialogRun fnRun = fnStandIn ? fnStandIn() : pmwin::DialogRun();

    const HWND hwnd = LoadDialog(hwndParent, hwndOwner, pfnDlgProc, idDlg, pCreateParams, true);
    if (!hwnd)
        return DID_ERROR;
    ULONG ulResult;
    {
        WinInternalModalPointer pointer;
        ulResult = fnRun ? fnRun(hwnd) : WinProcessDlg(hwnd);
    }
    if (WinInternalIsAlive(hwnd))
        WinDestroyWindow(hwnd);
    return WinInternalEnding() ? 0 : ulResult;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        // A command nobody took ends the dialog with its id.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
            return MRFROMSHORT(FALSE);
        if (vk == VK_NEWLINE || vk == VK_ENTER) {
            // A push button with the focus is the one Enter presses.
            HWND hwndButton = FocusControl(hwndDlg);
            if (!hwndButton || !IsPushButton(hwndButton))
                hwndButton = DefaultButton(hwndDlg);
            if (hwndButton && WinIsWindowEnabled(hwndButton))
                WinSendMsg(hwndButton, BM_CLICK, MPVOID, MPVOID);
            return MRFROMSHORT(TRUE);
        }
        if (vk == VK_UP || vk == VK_LEFT || vk == VK_DOWN || vk == VK_RIGHT) {
            // Arrows move within the focus button's group; an automatic
            // radio button reached this way is chosen, as by a click.
            const HWND hwndFocus = FocusControl(hwndDlg);
            if (!hwndFocus || WinInternalClass(hwndFocus) != WC_BUTTON)
                return MRFROMSHORT(FALSE);
            const std::vector<HWND> group = GroupAround(hwndDlg, hwndFocus);
            const HWND hwndNext = NextInGroup(group, hwndFocus, vk == VK_DOWN || vk == VK_RIGHT);
            if (!hwndNext)
                return MRFROMSHORT(FALSE);
            WinSetFocus(HWND_DESKTOP, hwndNext);
            if ((WinQueryWindowULong(hwndNext, QWL_STYLE) & BS_PRIMARYSTYLES) ==
                    BS_AUTORADIOBUTTON &&
                WinInternalClass(hwndNext) == WC_BUTTON)
                WinSendMsg(hwndNext, BM_CLICK, MPVOID, MPVOID);
            return MRFROMSHORT(TRUE);
        }
        if (vk == VK_ESC) {
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return MRFROMSHORT(TRUE);
        }
        return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL:
        NoteControlLeftToDefault(mp1, mp2);
        return 0;
    case WM_HELP:
        // A Help button: help for the dialog, through the help manager.
        WinInternalHelpRequest(hwndDlg);
        return 0;
    default:
        return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
    }
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    return hwnd ? WinSendMsg(hwnd, msg, mp1, mp2) : 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    return hwnd ? WinSetWindowText(hwnd, pszText ? pszText : "") : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText) {
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (!hwnd) {
        if (pszText && lMaxText > 0)
            pszText[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(hwnd, lMaxText, pszText));
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
    char sz[16];
    if (fSigned)
        std::snprintf(sz, sizeof sz, "%d", static_cast<int>(static_cast<SHORT>(usValue)));
    else
        std::snprintf(sz, sizeof sz, "%u", static_cast<unsigned>(usValue));
    return WinSetDlgItemText(hwndDlg, idItem, sz);
}

BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned) {
    if (!pResult)
        return FALSE;
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (!hwnd)
        return FALSE;
    std::string str(static_cast<size_t>(std::max<LONG>(0, WinQueryWindowTextLength(hwnd))) + 1,
                    '\0');
    WinQueryWindowText(hwnd, static_cast<LONG>(str.size()), str.data());
    // Blanks around the number are allowed; anything else that is not a
    // number in range fails and leaves the result as it was.
    const char* p = str.c_str();
    while (*p == ' ')
        ++p;
    if (!*p || (!fSigned && *p == '-'))
        return FALSE;
    char* pEnd = nullptr;
    errno = 0;
    const long l = std::strtol(p, &pEnd, 10);
    if (pEnd == p || errno == ERANGE)
        return FALSE;
    while (*pEnd == ' ')
        ++pEnd;
    if (*pEnd)
        return FALSE;
    if (fSigned ? (l < -32768 || l > 32767) : (l < 0 || l > 65535))
        return FALSE;
    *pResult = static_cast<SHORT>(static_cast<USHORT>(l));
    return TRUE;
}
