// The scripted user: queued answers and the records of what was shown.
#include "platform/pmwin/dlg/dlg_internal.h"
#include "platform/pmwin/dlg/testseam.h"
#include "platform/pmwin/win_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>

#include <deque>

namespace {

// Lets a test play the user: it queues answers for dialogs, message boxes and file dialogs, and
// reads back records of what was shown. The TestSeam calls fill the queues and switch the seam on;
// the functions in kv::dlg take answers in first-in, first-out order and append the records. An
// answer has to be queued before its dialog asks for it. Key, mouse and close calls send Qt events
// to the real widgets, so the normal handlers run. All of this shares one state without a lock, so
// the calls belong on the GUI thread.
struct Seam {
    bool fActive = false;
    std::deque<std::function<void(HWND)>> dialogAnswers;
    std::deque<ULONG> boxAnswers;
    std::deque<std::function<void(HWND)>> fileAnswers;
    std::vector<TestSeamDialog> dialogs;
    std::vector<TestSeamMessageBox> boxes;
    std::vector<TestSeamFileDialog> files;
};

// The state is built on first use, so it is ready however early the first call comes.
Seam& S() {
    static Seam seam;
    return seam;
}

void Activate() { S().fActive = true; }

std::string TextOf(HWND hwnd) {
    const LONG cch = WinQueryWindowTextLength(hwnd);
    // One byte more than the length leaves room for the terminator: a length of 4 gives a buffer
    // of 5, cut back afterwards to the count actually copied. Negative results count as 0.
    std::string str(static_cast<size_t>(std::max<LONG>(cch, 0)) + 1, '\0');
    const LONG n = WinQueryWindowText(hwnd, static_cast<LONG>(str.size()), str.data());
    str.resize(static_cast<size_t>(std::max<LONG>(n, 0)));
    return str;
}

struct KeyInfo {
    int key;
    const char* pszText;
};

// Pairs the Qt key code with the text its event carries, which is empty for keys that produce no
// character. Key 0 marks a virtual key without a mapping; TestSeamKey refuses it.
KeyInfo QtKey(USHORT vk) {
    switch (vk) {
    case VK_NEWLINE: return {Qt::Key_Return, "\r"};
    case VK_ENTER: return {Qt::Key_Enter, "\r"};
    case VK_ESC: return {Qt::Key_Escape, "\x1b"};
    case VK_TAB: return {Qt::Key_Tab, "\t"};
    case VK_BACKTAB: return {Qt::Key_Backtab, ""};
    case VK_SPACE: return {Qt::Key_Space, " "};
    case VK_BACKSPACE: return {Qt::Key_Backspace, "\b"};
    case VK_DELETE: return {Qt::Key_Delete, ""};
    case VK_UP: return {Qt::Key_Up, ""};
    case VK_DOWN: return {Qt::Key_Down, ""};
    case VK_LEFT: return {Qt::Key_Left, ""};
    case VK_RIGHT: return {Qt::Key_Right, ""};
    case VK_HOME: return {Qt::Key_Home, ""};
    case VK_END: return {Qt::Key_End, ""};
    case VK_PAGEUP: return {Qt::Key_PageUp, ""};
    case VK_PAGEDOWN: return {Qt::Key_PageDown, ""};
    case VK_F1: return {Qt::Key_F1, ""};
    default: return {0, ""};
    }
}

// The widget a key for hwnd goes to: a dialog's focus control (or the
// dialog itself), a control itself.
QWidget* KeyTarget(HWND hwnd) {
    QWidget* pw = WinInternalWidget(hwnd);
    if (!pw) return nullptr;
    if (pw->isWindow()) {
        // focusWidget() remembers the window's focus child even while the window is not active, so
        // keys find their control without real keyboard focus.
        if (QWidget* pf = pw->focusWidget(); pf && pf->isVisible()) return pf;
    }
    return pw;
}

void SendKey(QWidget* pTarget, int key, const QString& text) {
    // sendEvent delivers synchronously and takes no ownership, so the events can live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(pTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(pTarget, &release);
}

QListWidget* ListOf(HWND hwnd) { return dynamic_cast<QListWidget*>(WinInternalWidget(hwnd)); }

// Mouse events go to the window, as the window system delivers them, so
// that Qt finds the widget under the pointer and applies its focus rules.
void SendMouse(QWidget* pTarget, const QPointF& pt, QEvent::Type t) {
    QWidget* pTop = pTarget->window();
    QWindow* pWindow = pTop->windowHandle();
    const QPointF ptGlobal = pTarget->mapToGlobal(pt);
    // Qt expects the buttons held after the event: none on release, the left one on press and
    // double click.
    const Qt::MouseButtons buttons = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    if (pWindow) {
        const QPointF ptWindow = pTarget->mapTo(pTop, pt);
        QMouseEvent e(t, ptWindow, ptWindow, ptGlobal, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pWindow, &e);
    } else {
        // Without a native window there is nothing to route the event, so the widget gets it
        // directly, in its own coordinates.
        QMouseEvent e(t, pt, ptGlobal, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pTarget, &e);
    }
}

void Click(QWidget* pTarget, const QPointF& pt, bool fDouble) {
    SendMouse(pTarget, pt, QEvent::MouseButtonPress);
    SendMouse(pTarget, pt, QEvent::MouseButtonRelease);
    // A double click follows a complete single click, giving press, release, double click, release
    // in Qt's usual order.
    if (fDouble) {
        SendMouse(pTarget, pt, QEvent::MouseButtonDblClick);
        SendMouse(pTarget, pt, QEvent::MouseButtonRelease);
    }
}

bool MouseOnItem(HWND hwndList, int iItem, bool fDouble) {
    QListWidget* pList = ListOf(hwndList);
    if (!pList || !pList->isEnabled() || !pList->isVisible() || iItem < 0 || iItem >= pList->count()) return false;
    QListWidgetItem* pItem = pList->item(iItem);
    // The item must be scrolled into view first: visualItemRect is in viewport coordinates, and
    // the centre of a hidden row could lie outside the viewport.
    pList->scrollToItem(pItem);
    Click(pList->viewport(), pList->visualItemRect(pItem).center(), fDouble);
    return true;
}

}  // namespace

namespace kv::dlg {

bool SeamActive() { return S().fActive; }

// Hands the answer over without running it. It has already left the queue by then, so it may queue
// further answers when it runs. With an empty queue fnAnswer stays untouched.
bool SeamTakeDialogAnswer(std::function<void(HWND)>& fnAnswer) {
    if (S().dialogAnswers.empty()) return false;
    fnAnswer = std::move(S().dialogAnswers.front());
    S().dialogAnswers.pop_front();
    return true;
}

// Returns an index, not a pointer, because dialogs shown later can make the vector move its
// elements. SeamDialogDone uses it to complete the record.
size_t SeamDialogShownAt(const TestSeamDialog& shown) {
    S().dialogs.push_back(shown);
    return S().dialogs.size() - 1;
}

void SeamDialogDone(size_t i, ULONG ulResult, bool fCancelledBySeam) {
    // If a reset has emptied the list in the meantime, the old index is out of range and the
    // result is dropped.
    if (i >= S().dialogs.size()) return;
    S().dialogs[i].ulResult = ulResult;
    S().dialogs[i].fCancelledBySeam = fCancelledBySeam ? TRUE : FALSE;
}

void SeamMessageBox(TestSeamMessageBox& box) {
    if (!S().boxAnswers.empty()) {
        box.fAnswered = TRUE;
        box.ulResult = S().boxAnswers.front();
        S().boxAnswers.pop_front();
    } else {
        // Unanswered: the first button, as a user pressing Enter would.
        box.fAnswered = FALSE;
        // The low four bits name the button set: MB_YESNO | MB_ICONQUESTION is 0x0014, which masks
        // to 4 and yields MBID_YES. MB_OK and MB_OKCANCEL take the default case.
        switch (box.flStyle & 0x000F) {
        case MB_RETRYCANCEL: box.ulResult = MBID_RETRY; break;
        case MB_ABORTRETRYIGNORE: box.ulResult = MBID_ABORT; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: box.ulResult = MBID_YES; break;
        case MB_CANCEL: box.ulResult = MBID_CANCEL; break;
        case MB_ENTER:
        case MB_ENTERCANCEL: box.ulResult = MBID_ENTER; break;
        default: box.ulResult = MBID_OK; break;
        }
    }
    // Recorded last, so the stored copy includes the answer that the caller also gets back through
    // box.
    S().boxes.push_back(box);
}

bool SeamTakeFileDialogAnswer(std::function<void(HWND)>& fnAnswer) {
    if (S().fileAnswers.empty()) return false;
    fnAnswer = std::move(S().fileAnswers.front());
    S().fileAnswers.pop_front();
    return true;
}

size_t SeamFileDialogShownAt(const TestSeamFileDialog& shown) {
    S().files.push_back(shown);
    return S().files.size() - 1;
}

void SeamFileDialogDone(size_t i, LONG lReturn, const std::string& strResult) {
    if (i >= S().files.size()) return;
    S().files[i].lReturn = lReturn;
    S().files[i].strResult = strResult;
}

}  // namespace kv::dlg

void TestSeamEnable() { Activate(); }

void TestSeamReset() {
    // Assigning a fresh Seam clears the flag along with the queues and records, so it is saved and
    // put back: a reset does not switch the seam off.
    const bool fActive = S().fActive;
    S() = Seam{};
    S().fActive = fActive;
    TestSeamResetMenus();
}

// The pointer leads into this snapshot's own controls and is valid only as long as they are. With
// duplicate ids the first one wins.
const TestSeamControl* TestSeamDialog::Control(USHORT idControl) const {
    for (const TestSeamControl& c : controls)
        if (c.id == idControl) return &c;
    return nullptr;
}

TestSeamDialog TestSeamSnapshot(HWND hwndDlg) {
    TestSeamDialog d{};
    d.hwnd = hwndDlg;
    d.idDlg = WinQueryWindowUShort(hwndDlg, QWS_ID);
    // For a known dialog, the template's id takes precedence over the window's id word.
    if (const kv::dlg::DialogState* st = kv::dlg::FindDialog(hwndDlg)) d.idDlg = st->idDlg;
    d.hwndOwner = WinQueryWindow(hwndDlg, QW_OWNER);
    d.strTitle = TextOf(hwndDlg);
    SWP swp{};
    WinQueryWindowPos(hwndDlg, &swp);
    d.x = swp.x;
    d.y = swp.y;
    d.cx = swp.cx;
    d.cy = swp.cy;
    QWidget* pw = WinInternalWidget(hwndDlg);
    if (!pw) return d;
    const HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
    // Only direct children are visited, in Qt's child order.
    for (QObject* pObj : pw->children()) {
        auto* pc = qobject_cast<QWidget*>(pObj);
        if (!pc) continue;
        const HWND h = WinInternalHwndFromWidget(pc);
        // A child is listed only if its handle leads back to the same widget; this passes over
        // widgets that are not layer windows themselves.
        if (!h || WinInternalWidget(h) != pc) continue;
        TestSeamControl c{};
        c.id = WinQueryWindowUShort(h, QWS_ID);
        c.strClass = WinInternalClass(h);
        c.flStyle = WinQueryWindowULong(h, QWL_STYLE);
        c.strText = TextOf(h);
        // Asks whether the control would show if the dialog did, so the answer does not depend on
        // the dialog being on screen yet.
        c.fVisible = pc->isVisibleTo(pw) ? TRUE : FALSE;
        c.fEnabled = pc->isEnabled() ? TRUE : FALSE;
        // Any of three signs is enough; the last one still holds while the dialog is not the
        // active window.
        c.fFocus = (h == hwndFocus || pc->hasFocus() || pw->focusWidget() == pc) ? TRUE : FALSE;
        SWP s{};
        WinQueryWindowPos(h, &s);
        c.x = s.x;
        c.y = s.y;
        c.cx = s.cx;
        c.cy = s.cy;
        c.sSelected = LIT_NONE;
        if (c.strClass == WC_BUTTON) {
            c.usCheck = SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID));
        } else if (c.strClass == WC_LISTBOX) {
            const SHORT n = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
            for (SHORT i = 0; i < n; ++i) {
                // The extra byte is for the terminator: "abc" has length 3, so the buffer is 4 and
                // is cut back to the 3 bytes copied.
                const LONG cb = SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i), MPVOID)) + 1;
                std::string s2(static_cast<size_t>(cb), '\0');
                const USHORT cch = SHORT1FROMMR(
                    WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, cb), MPFROMP(s2.data())));
                s2.resize(cch);
                c.items.push_back(s2);
            }
            // The result half is unsigned, so "no selection" arrives as 0xFFFF; the cast to SHORT
            // turns it back into -1, which is LIT_NONE.
            c.sSelected = static_cast<SHORT>(
                SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
        }
        d.controls.push_back(std::move(c));
    }
    return d;
}

void TestSeamOnDialog(std::function<void(HWND hwndDlg)> fnAnswer) {
    Activate();
    S().dialogAnswers.push_back(std::move(fnAnswer));
}

// This is the live list, not a copy: it grows as dialogs are shown and a reset empties it. Don't
// keep pointers to its elements across either.
const std::vector<TestSeamDialog>& TestSeamDialogsShown() {
    Activate();
    return S().dialogs;
}

BOOL TestSeamPress(HWND hwndDlg, ULONG idItem) {
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    auto* p = dynamic_cast<QAbstractButton*>(WinInternalWidget(hwnd));
    // A user could not click a hidden or disabled button, so the call reports FALSE and sends
    // nothing.
    if (!p || !p->isEnabled() || !p->isVisible()) return FALSE;
    // A real click on the button's face, near its left edge where a check
    // box has its box.
    Click(p, QPointF(std::min(8, p->width() / 2), p->height() / 2), false);
    return TRUE;
}

BOOL TestSeamKey(HWND hwnd, USHORT vk) {
    const KeyInfo k = QtKey(vk);
    QWidget* pTarget = KeyTarget(hwnd);
    if (!k.key || !pTarget) return FALSE;
    if (k.key == Qt::Key_Tab || k.key == Qt::Key_Backtab) {
        // Focus moves are the window's, not a key the target sees.
        if (QWidget* pw = WinInternalWidget(hwnd)) {
            // The walk starts at the window's focus child, or at the window itself when it has
            // none; a control passed directly is its own start.
            QWidget* pFrom = pw->isWindow() ? (pw->focusWidget() ? pw->focusWidget() : pw) : pw;
            QWidget* pNext = pFrom;
            do {
                // The focus chain is a ring, so the loop ends at the latest when it is back at
                // pFrom. Widgets that are hidden, disabled, not reachable by Tab or in another
                // window are stepped over.
                pNext = (k.key == Qt::Key_Tab) ? pNext->nextInFocusChain() : pNext->previousInFocusChain();
            } while (pNext && pNext != pFrom &&
                     !((pNext->focusPolicy() & Qt::TabFocus) && pNext->isEnabled() && pNext->isVisible() &&
                       pNext->window() == pFrom->window()));
            if (pNext) pNext->setFocus(k.key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return TRUE;
    }
    SendKey(pTarget, k.key, QString::fromLatin1(k.pszText));
    return TRUE;
}

BOOL TestSeamType(HWND hwnd, const char* pszText) {
    QWidget* pTarget = KeyTarget(hwnd);
    if (!pTarget || !pszText) return FALSE;
    const QString str = QString::fromUtf8(pszText);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QString ch = str.mid(i, 1);
        // Letters and digits use their upper-case code as the key, so "a" is sent as 0x41
        // (Qt::Key_A) with the text "a". Other characters go out as Key_unknown, and only their
        // text tells them apart.
        const int key = ch[0].isLetterOrNumber() ? ch[0].toUpper().unicode() : 0;
        SendKey(pTarget, key ? key : Qt::Key_unknown, ch);
    }
    return TRUE;
}

// Delivers the close event itself instead of calling QWidget::close(), so what happens next is up
// to the widget's handler. TRUE means only that the event was sent.
BOOL TestSeamClose(HWND hwndDlg) {
    QWidget* pw = WinInternalWidget(hwndDlg);
    if (!pw) return FALSE;
    QCloseEvent e;
    QApplication::sendEvent(pw, &e);
    return TRUE;
}

BOOL TestSeamClickItem(HWND hwndList, int iItem) { return MouseOnItem(hwndList, iItem, false) ? TRUE : FALSE; }

BOOL TestSeamDoubleClickItem(HWND hwndList, int iItem) { return MouseOnItem(hwndList, iItem, true) ? TRUE : FALSE; }

// The value is returned as it stands, without a check that the box has such a button.
void TestSeamAnswerMessageBox(ULONG ulMbid) {
    Activate();
    S().boxAnswers.push_back(ulMbid);
}

const std::vector<TestSeamMessageBox>& TestSeamMessageBoxesShown() {
    Activate();
    return S().boxes;
}

void TestSeamOnFileDialog(std::function<void(HWND hwndFileDlg)> fnAnswer) {
    Activate();
    S().fileAnswers.push_back(std::move(fnAnswer));
}

void TestSeamAnswerFileDialog(const char* pszPath) {
    if (pszPath) {
        // The path is copied into the callback because the answer runs later, when the caller's
        // buffer may be gone.
        std::string strPath = pszPath;
        TestSeamOnFileDialog([strPath](HWND hwnd) { TestSeamChooseFile(hwnd, strPath.c_str()); });
    } else {
        // A null path means the user cancels: the dialog receives the command its Cancel button
        // would send, marked as coming from the pointer.
        TestSeamOnFileDialog([](HWND hwnd) {
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        });
    }
}

const std::vector<TestSeamFileDialog>& TestSeamFileDialogsShown() {
    Activate();
    return S().files;
}
