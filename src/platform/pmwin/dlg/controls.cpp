// The dialog controls: static texts, icons and group boxes, push buttons,
// check boxes and radio buttons, entry fields and list boxes. Each is a Qt
// widget behind an HWND whose class procedure answers the control's
// messages; user actions reach the owner as WM_COMMAND or WM_CONTROL.
#include "platform/pmwin/dlg/dlg_internal.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_internal.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cstring>

namespace kv::dlg {

QString MnemonicToQt(const char* psz) {
    const QString str = QString::fromUtf8(psz ? psz : "");
    QString out;
    out.reserve(str.size() + 2);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QChar c = str[i];
        if (c == QLatin1Char('&')) {
            out += QLatin1String("&&");
        } else if (c == QLatin1Char('~')) {
            if (i + 1 < str.size() && str[i + 1] == QLatin1Char('~')) {
                out += QLatin1Char('~');
                ++i;
            } else {
                out += QLatin1Char('&');
            }
        } else {
            out += c;
        }
    }
    return out;
}

ULONG CopyText(const std::string& str, PSZ pszBuffer, LONG cb) {
    if (!pszBuffer || cb <= 0) return 0;
    size_t n = str.size();
    if (n > static_cast<size_t>(cb - 1)) {
        n = static_cast<size_t>(cb - 1);
        // Never end inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(str[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(pszBuffer, str.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<ULONG>(n);
}

namespace {

// The widget's own window: a widget made by a factory has none until the
// registry has taken it, and then it must not report its parent's.
HWND OwnHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

USHORT ControlId(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

void Notify(const QWidget* pWidget, USHORT usCode) {
    const HWND hwnd = OwnHwnd(pWidget);
    if (!hwnd) return;
    const HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (!hwndOwner) return;
    WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(ControlId(hwnd), usCode), MPFROMHWND(hwnd));
}

Qt::FocusPolicy FocusPolicyFor(ULONG flStyle, bool fTakesClickFocus) {
    const bool fTab = (flStyle & WS_TABSTOP) != 0;
    if (fTab) return fTakesClickFocus ? Qt::StrongFocus : Qt::TabFocus;
    return fTakesClickFocus ? Qt::ClickFocus : Qt::NoFocus;
}

// ---------------------------------------------------------------------------
// Static controls

class StaticText : public QLabel {
public:
    StaticText(QWidget* pParent, ULONG flStyle) : QLabel(pParent), m_flStyle(flStyle) {
        Qt::Alignment al;
        if (flStyle & DT_CENTER) al |= Qt::AlignHCenter;
        else if (flStyle & DT_RIGHT) al |= Qt::AlignRight;
        else al |= Qt::AlignLeft;
        if (flStyle & DT_VCENTER) al |= Qt::AlignVCenter;
        else if (flStyle & DT_BOTTOM) al |= Qt::AlignBottom;
        else al |= Qt::AlignTop;
        setAlignment(al);
        setTextFormat(Qt::PlainText);
        setWordWrap((flStyle & DT_WORDBREAK) != 0);
        setFocusPolicy(Qt::NoFocus);
    }
    void SetText(const std::string& str) {
        // Only a mnemonic text turns "~" into an underlined letter; other
        // texts (file names among them) are shown exactly.
        if (m_flStyle & DT_MNEMONIC) setText(MnemonicToQt(str.c_str()));
        else setText(QString::fromUtf8(str));
    }

private:
    ULONG m_flStyle;
};

class StaticIcon : public QWidget {
public:
    StaticIcon(QWidget* pParent, const std::string& strText) : QWidget(pParent) {
        setFocusPolicy(Qt::NoFocus);
        // "#1" names icon resource 1.
        if (strText.size() > 1 && strText[0] == '#') {
            const ULONG id = static_cast<ULONG>(std::strtoul(strText.c_str() + 1, nullptr, 10));
            if (const ICONRES* pIcon = ResFindIcon(id); pIcon && pIcon->ppszXpm)
                m_pixmap = QPixmap(pIcon->ppszXpm);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_pixmap.isNull()) return;
        QPainter painter(this);
        const QPixmap pm = m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
    }

private:
    QPixmap m_pixmap;
};

class GroupBox : public QGroupBox {
public:
    explicit GroupBox(QWidget* pParent) : QGroupBox(pParent) {
        setFocusPolicy(Qt::NoFocus);
        // Controls inside the frame are its siblings, drawn above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

QWidget* MakeStatic(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    switch (params.flStyle & 0x0F) {
    case SS_ICON:
    case SS_SYSICON:
        return new StaticIcon(pParent, params.strText);
    case SS_GROUPBOX: {
        auto* p = new GroupBox(pParent);
        p->setTitle(MnemonicToQt(params.strText.c_str()));
        return p;
    }
    default: {
        auto* p = new StaticText(pParent, params.flStyle);
        p->SetText(params.strText);
        return p;
    }
    }
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        QWidget* pWidget = WinInternalWidget(hwnd);
        if (auto* p = dynamic_cast<StaticText*>(pWidget))
            WinInternalSetTextHooks(hwnd, [p](const std::string& s) { p->SetText(s); }, nullptr);
        else if (auto* g = dynamic_cast<GroupBox*>(pWidget))
            WinInternalSetTextHooks(hwnd, [g](const std::string& s) { g->setTitle(MnemonicToQt(s.c_str())); }, nullptr);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---------------------------------------------------------------------------
// Buttons

ULONG PrimaryStyle(ULONG flStyle) { return flStyle & BS_PRIMARYSTYLES; }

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
    if (!pWidget || !pWidget->parentWidget()) return {hwnd};
    for (QObject* pObj : pWidget->parentWidget()->children()) {
        auto* pw = qobject_cast<QWidget*>(pObj);
        if (!pw) continue;
        const HWND h = OwnHwnd(pw);
        if (h) all.push_back(h);
    }
    size_t iSelf = 0;
    while (iSelf < all.size() && all[iSelf] != hwnd) ++iSelf;
    if (iSelf == all.size()) return {hwnd};
    size_t iFirst = iSelf;
    while (iFirst > 0 && !(WinQueryWindowULong(all[iFirst], QWL_STYLE) & WS_GROUP)) --iFirst;
    size_t iEnd = iSelf + 1;
    while (iEnd < all.size() && !(WinQueryWindowULong(all[iEnd], QWL_STYLE) & WS_GROUP)) ++iEnd;
    std::vector<HWND> group;
    for (size_t i = iFirst; i < iEnd; ++i)
        if (WinInternalClass(all[i]) == WC_BUTTON && IsRadio(WinQueryWindowULong(all[i], QWL_STYLE)))
            group.push_back(all[i]);
    return group;
}

class PushButton : public QPushButton {
public:
    PushButton(QWidget* pParent, ULONG flStyle) : QPushButton(pParent), m_flStyle(flStyle) {
        setAutoDefault(false);
        setDefault((flStyle & BS_DEFAULT) != 0);
        setFocusPolicy(FocusPolicyFor(flStyle, !(flStyle & BS_NOPOINTERFOCUS)));
        connect(this, &QAbstractButton::clicked, this, [this] { Pressed(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (IsArrow(e)) e->ignore();
        else QPushButton::keyPressEvent(e);
    }

private:
    void Pressed() {
        const HWND hwnd = OwnHwnd(this);
        if (!hwnd) return;
        const HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
        if (!hwndOwner) return;
        const ULONG flStyle = WinQueryWindowULong(hwnd, QWL_STYLE);
        const ULONG msg = (flStyle & BS_HELP) ? WM_HELP : (flStyle & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        WinSendMsg(hwndOwner, msg, MPFROMSHORT(ControlId(hwnd)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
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
        const bool fClickFocus = !(flStyle & BS_NOPOINTERFOCUS) && !(fPlain && !(flStyle & WS_TABSTOP));
        this->setFocusPolicy(FocusPolicyFor(flStyle, fClickFocus));
        this->setCheckable(true);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { Notify(this, BN_CLICKED); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (IsArrow(e)) e->ignore();
        else Base::keyPressEvent(e);
    }
    void nextCheckState() override {
        switch (PrimaryStyle(m_flStyle)) {
        case BS_AUTOCHECKBOX:
            this->setChecked(!this->isChecked());
            break;
        case BS_AUTO3STATE:
            Base::nextCheckState();
            break;
        case BS_AUTORADIOBUTTON:
            if (const HWND hwnd = OwnHwnd(this)) {
                for (HWND h : GroupOf(hwnd))
                    if (h != hwnd) WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
            }
            this->setChecked(true);
            break;
        default:
            break;   // plain: the owner decides
        }
    }

private:
    ULONG m_flStyle;
};

class CheckBox : public StateButton<QCheckBox> {
public:
    CheckBox(QWidget* pParent, ULONG flStyle) : StateButton<QCheckBox>(pParent, flStyle) {
        const ULONG p = PrimaryStyle(flStyle);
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
    default:
        p = new PushButton(pParent, params.flStyle);
        break;
    }
    p->setText(MnemonicToQt(params.strText.c_str()));
    return p;
}

USHORT CheckStateOf(const QAbstractButton* p) {
    if (const auto* c = dynamic_cast<const QCheckBox*>(p)) {
        switch (c->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    return p->isChecked() ? 1 : 0;
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<QAbstractButton*>(WinInternalWidget(hwnd));
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        WinInternalSetTextHooks(hwnd, [p](const std::string& s) { p->setText(MnemonicToQt(s.c_str())); }, nullptr);
        return 0;
    case BM_CLICK:
        p->click();
        return 0;
    case BM_QUERYCHECK:
        return MRFROMSHORT(p->isCheckable() ? CheckStateOf(p) : 0);
    case BM_SETCHECK: {
        if (!p->isCheckable()) return MRFROMSHORT(0);
        const USHORT usOld = CheckStateOf(p);
        const USHORT usNew = SHORT1FROMMP(mp1);
        if (auto* c = dynamic_cast<QCheckBox*>(p)) {
            c->setCheckState(usNew == 0 ? Qt::Unchecked
                             : (usNew == 2 && c->isTristate()) ? Qt::PartiallyChecked
                                                               : Qt::Checked);
        } else {
            p->setChecked(usNew != 0);
        }
        return MRFROMSHORT(usOld);
    }
    case BM_QUERYCHECKINDEX: {
        SHORT i = 0;
        for (HWND h : GroupOf(hwnd)) {
            if (SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID))) return MRFROMSHORT(i);
            ++i;
        }
        return MRFROMSHORT(static_cast<USHORT>(-1));
    }
    case BM_QUERYHILITE:
        return MRFROMSHORT(p->isDown() ? TRUE : FALSE);
    case BM_SETHILITE: {
        const BOOL fOld = p->isDown();
        p->setDown(SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(fOld);
    }
    case BM_SETDEFAULT:
        if (auto* pb = dynamic_cast<QPushButton*>(p)) {
            const BOOL fDefault = SHORT1FROMMP(mp1) != 0;
            pb->setDefault(fDefault);
            WinSetWindowBits(hwnd, QWL_STYLE, fDefault ? BS_DEFAULT : 0, BS_DEFAULT);
            return MRFROMSHORT(TRUE);
        }
        return MRFROMSHORT(FALSE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------
// Entry fields

class EntryField : public QLineEdit {
public:
    EntryField(QWidget* pParent, ULONG flStyle) : QLineEdit(pParent) {
        setFrame((flStyle & ES_MARGIN) != 0);
        setTextMargins(0, 0, 0, 0);
        setReadOnly((flStyle & ES_READONLY) != 0);
        if (flStyle & ES_UNREADABLE) setEchoMode(QLineEdit::Password);
        setAlignment((flStyle & ES_RIGHT) ? Qt::AlignRight : (flStyle & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        setFocusPolicy(FocusPolicyFor(flStyle, true));
    }
    // Connected once the registry has the window: setting the template's
    // text at creation is no change the owner is told of.
    void Connect() {
        connect(this, &QLineEdit::textChanged, this, [this] {
            m_fChanged = true;
            Notify(this, EN_CHANGE);
        });
    }
    bool TakeChanged() { return std::exchange(m_fChanged, false); }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        Notify(this, EN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        Notify(this, EN_KILLFOCUS);
    }

private:
    bool m_fChanged = false;
};

QWidget* MakeEntryField(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    auto* p = new EntryField(pParent, params.flStyle);
    p->setText(QString::fromUtf8(params.strText));
    return p;
}

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<EntryField*>(WinInternalWidget(hwnd));
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        WinInternalSetTextHooks(
            hwnd, [p](const std::string& s) { p->setText(QString::fromUtf8(s)); },
            [p] { return p->text().toStdString(); });
        p->Connect();
        return 0;
    case EM_SETTEXTLIMIT: {
        const int cch = SHORT1FROMMP(mp1);
        p->setMaxLength(cch > 0 ? cch : 32767);
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYCHANGED:
        return MRFROMSHORT(p->TakeChanged() ? TRUE : FALSE);
    case EM_SETSEL: {
        const int iFirst = SHORT1FROMMP(mp1), iLast = SHORT2FROMMP(mp1);
        const int n = static_cast<int>(p->text().size());
        const int a = std::min(iFirst, n), b = std::min(iLast, n);
        p->setSelection(std::min(a, b), std::abs(b - a));
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYSEL: {
        const int iStart = p->hasSelectedText() ? p->selectionStart() : p->cursorPosition();
        const int iEnd = p->hasSelectedText() ? p->selectionEnd() : p->cursorPosition();
        return MRFROM2SHORT(iStart, iEnd);
    }
    case EM_QUERYREADONLY:
        return MRFROMSHORT(p->isReadOnly() ? TRUE : FALSE);
    case EM_SETREADONLY: {
        const BOOL fOld = p->isReadOnly();
        p->setReadOnly(SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(fOld);
    }
    case EM_CUT: p->cut(); return MRFROMSHORT(TRUE);
    case EM_COPY: p->copy(); return MRFROMSHORT(TRUE);
    case EM_PASTE: p->paste(); return MRFROMSHORT(TRUE);
    case EM_CLEAR: p->del(); return MRFROMSHORT(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------
// List boxes (single selection)

constexpr int ROLE_HANDLE = Qt::UserRole;
constexpr int CITEMS_MAX = 32767;   // indexes are 16-bit signed

class ListBox : public QListWidget {
public:
    ListBox(QWidget* pParent, ULONG flStyle) : QListWidget(pParent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy((flStyle & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Long items are clipped or scrolled to, never shortened.
        setTextElideMode(Qt::ElideNone);
        setFocusPolicy(FocusPolicyFor(flStyle, true));
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    void Connect() {
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            if (m_cQuiet == 0) Notify(this, LN_SELECT);
        });
    }
    // Insertions and deletions are no selection by the user.
    struct Quiet {
        explicit Quiet(ListBox* p) : m_p(p) { ++m_p->m_cQuiet; }
        ~Quiet() { --m_p->m_cQuiet; }
        ListBox* m_p;
    };

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The list takes Enter itself, so the dialog's default button
            // is not pressed as well.
            e->accept();
            Notify(this, LN_ENTER);
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton && itemAt(e->position().toPoint())) Notify(this, LN_ENTER);
    }

private:
    int m_cQuiet = 0;
};

QWidget* MakeListBox(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    return new ListBox(pParent, params.flStyle);
}

SHORT SortedIndex(const QListWidget* p, const QString& str, bool fAscending) {
    const int n = p->count();
    int i = 0;
    // Equal texts keep their order of insertion.
    while (i < n) {
        const int c = QString::compare(p->item(i)->text(), str, Qt::CaseInsensitive);
        if (fAscending ? c > 0 : c < 0) break;
        ++i;
    }
    return static_cast<SHORT>(i);
}

bool Matches(const QString& strItem, const QString& str, USHORT fs) {
    const Qt::CaseSensitivity cs = (fs & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (fs & LSS_SUBSTRING) return strItem.contains(str, cs);
    if (fs & LSS_PREFIX) return strItem.startsWith(str, cs);
    return QString::compare(strItem, str, cs) == 0;
}

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<ListBox*>(WinInternalWidget(hwnd));
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const int n = p->count();
    const SHORT sIndex = static_cast<SHORT>(SHORT1FROMMP(mp1));
    QListWidgetItem* pItem = (sIndex >= 0 && sIndex < n) ? p->item(sIndex) : nullptr;
    switch (msg) {
    case WM_CREATE:
        p->Connect();
        return 0;
    case LM_QUERYITEMCOUNT:
        return MRFROMSHORT(n);
    case LM_INSERTITEM: {
        const QString str = QString::fromUtf8(mp2 ? static_cast<PCSZ>(mp2) : "");
        if (n >= CITEMS_MAX) return MRFROMSHORT(static_cast<USHORT>(LIT_MEMERROR));
        SHORT i;
        if (sIndex == LIT_END) i = static_cast<SHORT>(n);
        else if (sIndex == LIT_SORTASCENDING) i = SortedIndex(p, str, true);
        else if (sIndex == LIT_SORTDESCENDING) i = SortedIndex(p, str, false);
        else if (sIndex >= 0 && sIndex <= n) i = sIndex;
        else return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        ListBox::Quiet q(p);
        p->insertItem(i, str);
        return MRFROMSHORT(i);
    }
    case LM_DELETEITEM: {
        if (pItem) {
            ListBox::Quiet q(p);
            delete p->takeItem(sIndex);
        }
        return MRFROMSHORT(p->count());
    }
    case LM_DELETEALL: {
        ListBox::Quiet q(p);
        p->clear();
        return MRFROMSHORT(TRUE);
    }
    case LM_SELECTITEM: {
        const bool fSelect = SHORT1FROMMP(mp2) != 0;
        if (sIndex == LIT_NONE && !fSelect) {
            p->clearSelection();
            return MRFROMSHORT(TRUE);
        }
        if (!pItem) return MRFROMSHORT(FALSE);
        if (fSelect) {
            p->setCurrentItem(pItem, QItemSelectionModel::ClearAndSelect);
            p->scrollToItem(pItem);
        } else {
            pItem->setSelected(false);
        }
        return MRFROMSHORT(TRUE);
    }
    case LM_QUERYSELECTION: {
        for (int i = (sIndex == LIT_FIRST) ? 0 : sIndex + 1; i >= 0 && i < n; ++i)
            if (p->item(i)->isSelected()) return MRFROMSHORT(i);
        return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETITEMTEXT:
        if (!pItem) return MRFROMSHORT(FALSE);
        pItem->setText(QString::fromUtf8(mp2 ? static_cast<PCSZ>(mp2) : ""));
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
        if (!pItem) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        return MRFROMSHORT(static_cast<USHORT>(pItem->text().toUtf8().size()));
    case LM_QUERYITEMTEXT: {
        const LONG cb = SHORT2FROMMP(mp1);
        if (!pItem) {
            CopyText(std::string(), static_cast<PSZ>(mp2), cb);
            return MRFROMSHORT(0);
        }
        return MRFROMSHORT(CopyText(pItem->text().toStdString(), static_cast<PSZ>(mp2), cb));
    }
    case LM_SETITEMHANDLE:
        if (!pItem) return MRFROMSHORT(FALSE);
        // Kept pointer-sized: a handle may be a reference to the owner's data.
        pItem->setData(ROLE_HANDLE, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(mp2)));
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMHANDLE:
        if (!pItem) return MRFROMP(nullptr);
        return MRFROMP(reinterpret_cast<void*>(pItem->data(ROLE_HANDLE).value<quintptr>()));
    case LM_SEARCHSTRING: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const SHORT sStart = static_cast<SHORT>(SHORT2FROMMP(mp1));
        if (!mp2) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        if (n == 0) return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
        if (sStart != LIT_FIRST && (sStart < 0 || sStart >= n)) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        const QString str = QString::fromUtf8(static_cast<PCSZ>(mp2));
        // From the item after the start round to the start itself.
        const int iFirst = (sStart == LIT_FIRST) ? 0 : sStart + 1;
        for (int k = 0; k < n; ++k) {
            const int i = (iFirst + k) % n;
            if (Matches(p->item(i)->text(), str, fs)) return MRFROMSHORT(i);
        }
        return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETTOPINDEX:
        if (!pItem) return MRFROMSHORT(FALSE);
        p->scrollToItem(pItem, QAbstractItemView::PositionAtTop);
        return MRFROMSHORT(TRUE);
    case LM_QUERYTOPINDEX: {
        if (n == 0) return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
        const QModelIndex idx = p->indexAt(QPoint(1, 1));
        return MRFROMSHORT(idx.isValid() ? idx.row() : 0);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void EnsureControlClasses() {
    static bool fDone = false;
    if (fDone) return;
    fDone = true;
    WinInternalRegisterClass(WC_STATIC, StaticProc, 0, 8, MakeStatic);
    WinInternalRegisterClass(WC_BUTTON, ButtonProc, 0, 8, MakeButton);
    WinInternalRegisterClass(WC_ENTRYFIELD, EntryFieldProc, 0, 8, MakeEntryField);
    WinInternalRegisterClass(WC_LISTBOX, ListBoxProc, 0, 8, MakeListBox);
}

}  // namespace kv::dlg
