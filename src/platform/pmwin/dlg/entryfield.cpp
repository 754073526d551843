// Entry fields: one line of text the user edits.
#include "platform/pmwin/dlg/controls_internal.h"

#include "platform/utf8cut.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>

#include <algorithm>

namespace kv::dlg {
namespace {

class EntryField : public QLineEdit {
public:
    EntryField(QWidget* pParent, ULONG flStyle) : QLineEdit(pParent) {
        setFrame((flStyle & ES_MARGIN) != 0);
        setTextMargins(0, 0, 0, 0);
        setReadOnly((flStyle & ES_READONLY) != 0);
        if (flStyle & ES_UNREADABLE)
            setEchoMode(QLineEdit::Password);
        setAlignment((flStyle & ES_RIGHT)    ? Qt::AlignRight
                     : (flStyle & ES_CENTER) ? Qt::AlignHCenter
                                             : Qt::AlignLeft);
        setFocusPolicy(ControlFocusPolicy(flStyle, true));
    }
    // Connected once the registry has the window: setting the template's
    // text at creation is no change the owner is told of.
    void Connect() {
        connect(this, &QLineEdit::textChanged, this, [this] {
            m_fChanged = true;
            ControlNotify(this, EN_CHANGE);
        });
    }
    // Reading the flag clears it, so EM_QUERYCHANGED answers TRUE once for the changes made since
    // the previous query.
    bool TakeChanged() { return std::exchange(m_fChanged, false); }

    // The limit counts bytes of UTF-8, as the text is handed out.
    void SetLimit(int cb) {
        m_cbLimit = cb;
        setMaxLength(cb);
    }
    // Pastes what fits; anything cut off sounds the alarm. Every way of
    // pasting comes here: the key, EM_PASTE, the pop-up menu's Paste and
    // the middle button's paste of the primary selection.
    void PasteWithinLimit(QClipboard::Mode mode = QClipboard::Clipboard) {
        if (isReadOnly())
            return;
        QString str = QGuiApplication::clipboard()->text(mode);
        str.replace(QLatin1Char('\n'), QLatin1Char(' '));
        str.remove(QLatin1Char('\r'));
        const int cbRoom = m_cbLimit - Bytes(text()) + Bytes(selectedText());
        const std::string strUtf8 = str.toStdString();
        const size_t cbFit = kv::Utf8FitLength(strUtf8.data(), strUtf8.size(),
                                               static_cast<size_t>(std::max(cbRoom, 0)));
        if (cbFit < strUtf8.size())
            WinAlarm(HWND_DESKTOP, WA_WARNING);
        insert(QString::fromUtf8(strUtf8.data(), static_cast<qsizetype>(cbFit)));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Paste)) {
            PasteWithinLimit();
            e->accept();
            return;
        }
        // A character that would not fit is refused with the alarm, not
        // dropped without a word.
        const QString str = e->text();
        if (!isReadOnly() && !str.isEmpty() && str.front().isPrint() &&
            Bytes(text()) - Bytes(selectedText()) + Bytes(str) > m_cbLimit) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    // The field's own pop-up menu: the usual editing items, its Paste kept
    // to the limit as the key is.
    void contextMenuEvent(QContextMenuEvent* e) override {
        auto* pMenu = new QMenu(this);
        pMenu->setAttribute(Qt::WA_DeleteOnClose);
        const bool fEdit = !isReadOnly();
        const bool fShown = echoMode() == QLineEdit::Normal;
        const bool fSelected = hasSelectedText();
        auto add = [&](const char* pszName, const char* pszText, QKeySequence::StandardKey key,
                       bool fEnabled, auto fnDo) {
            QString strText = QLineEdit::tr(pszText);
            const QString strKey = QKeySequence(key).toString(QKeySequence::NativeText);
            if (!strKey.isEmpty())
                strText += QLatin1Char('\t') + strKey;
            QAction* pAction = pMenu->addAction(strText);
            pAction->setObjectName(QLatin1String(pszName));
            pAction->setEnabled(fEnabled);
            connect(pAction, &QAction::triggered, this, fnDo);
        };
        add("edit-undo", "&Undo", QKeySequence::Undo, fEdit && isUndoAvailable(),
            [this] { undo(); });
        add("edit-redo", "&Redo", QKeySequence::Redo, fEdit && isRedoAvailable(),
            [this] { redo(); });
        pMenu->addSeparator();
        add("edit-cut", "Cu&t", QKeySequence::Cut, fEdit && fShown && fSelected, [this] { cut(); });
        add("edit-copy", "&Copy", QKeySequence::Copy, fShown && fSelected, [this] { copy(); });
        add("edit-paste", "&Paste", QKeySequence::Paste,
            fEdit && !QGuiApplication::clipboard()->text().isEmpty(),
            [this] { PasteWithinLimit(); });
        add("edit-delete", "Delete", QKeySequence::UnknownKey, fEdit && fSelected,
            [this] { del(); });
        pMenu->addSeparator();
        add("select-all", "Select All", QKeySequence::SelectAll,
            !text().isEmpty() && selectedText() != text(), [this] { selectAll(); });
        pMenu->popup(e->globalPos());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
            !isReadOnly()) {
            deselect();
            PasteWithinLimit(QClipboard::Selection);
            e->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(e);
    }
    // A window that opens with the focus in the field shows its text
    // selected, so that typing replaces what the field was given (the
    // last line number, the last search text); Tab into the field selects
    // it too (Qt's own). Coming back to a window already open leaves the
    // cursor where the user left it.
    void showEvent(QShowEvent* e) override {
        QLineEdit::showEvent(e);
        m_fOpening = true;
    }
    void changeEvent(QEvent* e) override {
        QLineEdit::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && !isActiveWindow())
            m_fOpening = false;
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        const bool fOpened =
            e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::OtherFocusReason;
        if (std::exchange(m_fOpening, false) && fOpened && !hasSelectedText())
            selectAll();
        ControlNotify(this, EN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        ControlNotify(this, EN_KILLFOCUS);
    }

private:
    static int Bytes(const QString& str) { return static_cast<int>(str.toUtf8().size()); }
    bool m_fChanged = false;
    bool m_fOpening = false;
    int m_cbLimit = 32767;
};

}  // namespace

QWidget* MakeEntryField(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    auto* p = new EntryField(pParent, params.flStyle);
    // Set before Connect has run, so m_fChanged stays false and no EN_CHANGE is sent.
    p->setText(QString::fromUtf8(params.strText));
    return p;
}

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<EntryField*>(WinInternalWidget(hwnd));
    if (!p)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        WinInternalSetTextHooks(
            hwnd, [p](const std::string& s) { p->setText(QString::fromUtf8(s)); },
            [p] { return p->text().toStdString(); });
        p->Connect();
        return 0;
    case EM_SETTEXTLIMIT: {
        const int cb = SHORT1FROMMP(mp1);
        // Zero or a value above 32767 selects the largest limit.
        p->SetLimit(cb > 0 && cb <= 32767 ? cb : 32767);
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYCHANGED:
        return MRFROMSHORT(p->TakeChanged() ? TRUE : FALSE);
    case EM_SETSEL: {
        const int iFirst = SHORT1FROMMP(mp1), iLast = SHORT2FROMMP(mp1);
        const int n = static_cast<int>(p->text().size());
        // Both ends are clamped to the text and may come in either order: for "hello", (2, 99) and
        // (99, 2) both select 3 characters from position 2. Equal ends only place the cursor.
        const int a = std::min(iFirst, n), b = std::min(iLast, n);
        p->setSelection(std::min(a, b), std::abs(b - a));
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYSEL: {
        // Qt reports -1 as the selection start when nothing is selected, so the cursor position
        // stands for both ends then.
        const int iStart = p->hasSelectedText() ? p->selectionStart() : p->cursorPosition();
        const int iEnd = p->hasSelectedText() ? p->selectionEnd() : p->cursorPosition();
        return MRFROM2SHORT(iStart, iEnd);
    }
    case EM_QUERYREADONLY:
        return MRFROMSHORT(p->isReadOnly() ? TRUE : FALSE);
    case EM_SETREADONLY: {
        // Read before the change, since the reply is the previous state.
        const BOOL fOld = p->isReadOnly();
        p->setReadOnly(SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(fOld);
    }
    case EM_CUT:
        p->cut();
        return MRFROMSHORT(TRUE);
    case EM_COPY:
        p->copy();
        return MRFROMSHORT(TRUE);
    case EM_PASTE:
        // Takes the same path as the keyboard, so the byte limit and the alarm apply here too.
        p->PasteWithinLimit();
        return MRFROMSHORT(TRUE);
    case EM_CLEAR:
        p->del();
        return MRFROMSHORT(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace kv::dlg
