// Buttons: push buttons, check boxes and radio buttons.
#include "platform/pmwin/dlg/controls_internal.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace kv::dlg {
namespace {

// Wraps Qt's push buttons, check boxes and radio buttons as windows of one button class, driven by
// style bits and messages. MakeButton picks the widget from the primary style; ButtonProc then
// answers the messages sent to its window. A click, by the user or through BM_CLICK, first lets
// the widget settle its check state and then sends the owner a command or a WM_CONTROL
// notification. Radio exclusivity goes through the window layer too: the clicked button finds its
// WS_GROUP neighbours and clears them with BM_SETCHECK.
ULONG PrimaryStyle(ULONG flStyle) {
    return flStyle & BS_PRIMARYSTYLES;
}

// Arrow keys on a button are the dialog's (moves within the group), not
// Qt's own focus chain.
bool IsArrow(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

bool IsRadio(ULONG flStyle) {
    const ULONG p = PrimaryStyle(flStyle);
    return p == BS_RADIOBUTTON || p == BS_AUTORADIOBUTTON;
}

// The buttons of hwnd's group, in creation order: the run of siblings from
// the nearest one with WS_GROUP at or before it up to the next WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> all;
    QWidget* pWidget = WinInternalWidget(hwnd);
    if (!pWidget || !pWidget->parentWidget())
        return {hwnd};
    for (QObject* pObj : pWidget->parentWidget()->children()) {
        auto* pw = qobject_cast<QWidget*>(pObj);
        if (!pw)
            continue;
        // Children that are not windows of their own are skipped, so they cannot shift the
        // positions used below.
        const HWND h = ControlHwnd(pw);
        if (h)
            all.push_back(h);
    }
    size_t iSelf = 0;
    while (iSelf < all.size() && all[iSelf] != hwnd)
        ++iSelf;
    if (iSelf == all.size())
        return {hwnd};
    // With four siblings and WS_GROUP on 0 and 3, starting from 2 gives iFirst 0 and iEnd 3, so
    // the run is 0 to 2. Without any WS_GROUP before it, the run starts at the first sibling.
    size_t iFirst = iSelf;
    while (iFirst > 0 && !(WinQueryWindowULong(all[iFirst], QWL_STYLE) & WS_GROUP))
        --iFirst;
    size_t iEnd = iSelf + 1;
    while (iEnd < all.size() && !(WinQueryWindowULong(all[iEnd], QWL_STYLE) & WS_GROUP))
        ++iEnd;
    std::vector<HWND> group;
    // The limits come from siblings of every class, but the result keeps radio buttons only. A
    // hwnd that is not a radio button is therefore absent from its own group.
    for (size_t i = iFirst; i < iEnd; ++i)
        if (WinInternalClass(all[i]) == WC_BUTTON &&
            IsRadio(WinQueryWindowULong(all[i], QWL_STYLE)))
            group.push_back(all[i]);
    return group;
}

class PushButton : public QPushButton {
public:
    PushButton(QWidget* pParent, ULONG flStyle) : QPushButton(pParent), m_flStyle(flStyle) {
        // Qt would otherwise let a focused button take over as default inside a QDialog; here
        // BS_DEFAULT and BM_SETDEFAULT decide.
        setAutoDefault(false);
        setDefault((flStyle & BS_DEFAULT) != 0);
        setFocusPolicy(ControlFocusPolicy(flStyle, !(flStyle & BS_NOPOINTERFOCUS)));
        connect(this, &QAbstractButton::clicked, this, [this] { Pressed(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (IsArrow(e))
            e->ignore();
        else
            QPushButton::keyPressEvent(e);
    }

private:
    void Pressed() {
        const HWND hwnd = ControlHwnd(this);
        if (!hwnd)
            return;
        const HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
        if (!hwndOwner)
            return;
        // Read from the window at each press, so style bits changed after creation count. BS_HELP
        // wins when BS_SYSCOMMAND is set as well.
        const ULONG flStyle = WinQueryWindowULong(hwnd, QWL_STYLE);
        const ULONG msg = (flStyle & BS_HELP)         ? WM_HELP
                          : (flStyle & BS_SYSCOMMAND) ? WM_SYSCOMMAND
                                                      : WM_COMMAND;
        WinSendMsg(hwndOwner, msg, MPFROMSHORT(ControlId(hwnd)),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }
    ULONG m_flStyle;
};

// Check boxes and radio buttons: the automatic kinds change their state
// when clicked, the plain kinds only tell their owner (the display-only
// boxes of an information dialog are plain ones).
template <class Base>
class StateButton : public Base {
public:
    StateButton(QWidget* pParent, ULONG flStyle) : Base(pParent), m_flStyle(flStyle) {
        const ULONG p = PrimaryStyle(flStyle);
        const bool fPlain = p == BS_CHECKBOX || p == BS_RADIOBUTTON || p == BS_3STATE;
        // A plain box without a tab stop is for display: clicks never move
        // the focus to it.
        const bool fClickFocus =
            !(flStyle & BS_NOPOINTERFOCUS) && !(fPlain && !(flStyle & WS_TABSTOP));
        this->setFocusPolicy(ControlFocusPolicy(flStyle, fClickFocus));
        this->setCheckable(true);
        // Qt emits clicked after nextCheckState, so an owner that queries the box on BN_CLICKED
        // sees the new state. Changes made by BM_SETCHECK do not emit clicked and so send no
        // notification.
        QObject::connect(this, &QAbstractButton::clicked, this,
                         [this] { ControlNotify(this, BN_CLICKED); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // An ignored key event travels on to the parent widget, where the dialog turns it into
        // WM_CHAR and moves the focus.
        if (IsArrow(e))
            e->ignore();
        else
            Base::keyPressEvent(e);
    }
    void nextCheckState() override {
        switch (PrimaryStyle(m_flStyle)) {
        case BS_AUTOCHECKBOX:
            this->setChecked(!this->isChecked());
            break;
        case BS_AUTO3STATE:
            // Qt's own cycle runs unchecked, partially checked, checked; in BM_QUERYCHECK values
            // that is 0, 2, 1 and back to 0.
            Base::nextCheckState();
            break;
        case BS_AUTORADIOBUTTON:
            if (const HWND hwnd = ControlHwnd(this)) {
                // The others are cleared before this one is set, so two are not checked at once.
                // Clicking the button that is already chosen leaves it chosen.
                for (HWND h : GroupOf(hwnd))
                    if (h != hwnd)
                        WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
            }
            this->setChecked(true);
            break;
        default:
            break;  // plain: the owner decides
        }
    }

private:
    ULONG m_flStyle;
};

class CheckBox : public StateButton<QCheckBox> {
public:
    CheckBox(QWidget* pParent, ULONG flStyle) : StateButton<QCheckBox>(pParent, flStyle) {
        const ULONG p = PrimaryStyle(flStyle);
        // BM_SETCHECK relies on this flag to decide whether the value 2 is accepted.
        setTristate(p == BS_3STATE || p == BS_AUTO3STATE);
    }
};

class RadioButton : public StateButton<QRadioButton> {
public:
    RadioButton(QWidget* pParent, ULONG flStyle) : StateButton<QRadioButton>(pParent, flStyle) {
        // Groups are the dialog's (WS_GROUP), not Qt's siblings.
        setAutoExclusive(false);
    }
};

USHORT CheckStateOf(const QAbstractButton* p) {
    // Check boxes need checkState: isChecked is also true for a partially checked box and would
    // report 1 instead of 2. The numbers differ from Qt's enum, where partial is 1 and checked is
    // 2.
    if (const auto* c = dynamic_cast<const QCheckBox*>(p)) {
        switch (c->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
        }
    }
    return p->isChecked() ? 1 : 0;
}

}  // namespace

QWidget* MakeButton(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    QAbstractButton* p = nullptr;
    switch (PrimaryStyle(params.flStyle)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        p = new CheckBox(pParent, params.flStyle);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        p = new RadioButton(pParent, params.flStyle);
        break;
    // Any primary style not listed above becomes a push button.
    default:
        p = new PushButton(pParent, params.flStyle);
        break;
    }
    // The widget has no window yet, so the first text is set directly; later texts come through
    // the hook installed on WM_CREATE. "~Save" becomes "&Save".
    p->setText(MnemonicToQt(params.strText.c_str()));
    return p;
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<QAbstractButton*>(WinInternalWidget(hwnd));
    if (!p)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        WinInternalSetTextHooks(
            hwnd, [p](const std::string& s) { p->setText(MnemonicToQt(s.c_str())); }, nullptr);
        return 0;
    case BM_CLICK:
        // Takes the same path as a user's click, notification included, before returning; Qt
        // ignores it on a disabled button.
        p->click();
        return 0;
    case BM_QUERYCHECK:
        return MRFROMSHORT(p->isCheckable() ? CheckStateOf(p) : 0);
    case BM_SETCHECK: {
        if (!p->isCheckable())
            return MRFROMSHORT(0);
        const USHORT usOld = CheckStateOf(p);
        const USHORT usNew = SHORT1FROMMP(mp1);
        if (auto* c = dynamic_cast<QCheckBox*>(p)) {
            // Setting PartiallyChecked would make Qt turn a two-state box into a tristate one, so
            // 2 counts as checked there. Any other nonzero value also means checked.
            c->setCheckState(usNew == 0                        ? Qt::Unchecked
                             : (usNew == 2 && c->isTristate()) ? Qt::PartiallyChecked
                                                               : Qt::Checked);
        } else {
            p->setChecked(usNew != 0);
        }
        return MRFROMSHORT(usOld);
    }
    case BM_QUERYCHECKINDEX: {
        // The index counts the group's radio buttons only: if the third is checked the answer is
        // 2, and with none checked it is -1 as a USHORT, 65535.
        SHORT i = 0;
        for (HWND h : GroupOf(hwnd)) {
            if (SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID)))
                return MRFROMSHORT(i);
            ++i;
        }
        return MRFROMSHORT(static_cast<USHORT>(-1));
    }
    case BM_QUERYHILITE:
        return MRFROMSHORT(p->isDown() ? TRUE : FALSE);
    case BM_SETHILITE: {
        const BOOL fOld = p->isDown();
        // Changes only the pressed look; no click follows and the owner is not told.
        p->setDown(SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(fOld);
    }
    case BM_SETDEFAULT:
        if (auto* pb = dynamic_cast<QPushButton*>(p)) {
            const BOOL fDefault = SHORT1FROMMP(mp1) != 0;
            pb->setDefault(fDefault);
            // The dialog finds the button for Enter by the BS_DEFAULT bit in the window style, not
            // by Qt's flag, so both must change together.
            WinSetWindowBits(hwnd, QWL_STYLE, fDefault ? BS_DEFAULT : 0, BS_DEFAULT);
            return MRFROMSHORT(TRUE);
        }
        return MRFROMSHORT(FALSE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace kv::dlg
