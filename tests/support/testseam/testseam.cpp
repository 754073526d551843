// The scripted user: queued answers and the records of what was shown,
// installed into the layer's stand-ins when a test binary starts.
#include "support/testseam/testseam.h"

#include "platform/pmctls/filedlg_internal.h"
#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmwin/win_for_platform.h"
#include "platform/pmwin/win_standins.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>

#include <deque>
#include <optional>

// The file dialog is stood in for only where the binary holds it: a test
// of the window layer alone links no pmctls, so these stay unresolved
// (null) there instead of pulling the standard dialogs in.
namespace kv::ctls {
// Plays the user towards the window layer: hooks installed at program start record each dialog,
// message box, file dialog and pop-up menu and give back a queued answer. Queues and records live
// in one process-wide Seam, without a lock. The first three kinds are taken over only while the
// seam is active, which queueing an answer for them or reading their records switches on; menus,
// alarms and pointers are recorded regardless. Dialog answers are callbacks run on the open
// dialog, which they drive with synthetic Qt events through TestSeamPress, TestSeamKey and their
// siblings; whatever they leave open is cancelled.
[[gnu::weak]] std::function<FileDlgRun()>& FileDlgStandIn();
[[gnu::weak]] BOOL FileDlgChoose(HWND hwndFileDlg, const char* pszPath);
[[gnu::weak]] std::string FileDlgChosen(HWND hwndFileDlg);
}  // namespace kv::ctls

namespace {

// Answers are used in the order they were queued and are not matched to a window by id, so an
// unexpected dialog takes the answer meant for the next one.
struct Seam {
    bool fActive = false;
    std::deque<std::function<void(HWND)>> dialogAnswers;
    std::deque<ULONG> boxAnswers;
    std::deque<std::function<void(HWND)>> fileAnswers;
    std::vector<TestSeamDialog> dialogs;
    std::vector<TestSeamMessageBox> boxes;
    std::vector<TestSeamFileDialog> files;
    // Pop-up menus, alarms and pointers are recorded whether or not the
    // seam is on; a long test keeps only the latest of each.
    std::deque<USHORT> menuAnswers;
    std::vector<TestSeamPopup> popups;
    std::vector<ULONG> alarms;
    std::vector<LONG> pointers;
};

// Built at the first call, so a hook that runs during the start-up of another source file still
// finds it constructed.
Seam& S() {
    static Seam seam;
    return seam;
}

void Activate() {
    S().fActive = true;
}

constexpr std::size_t kKeptRecords = 256;
template <typename T>
void KeepRecord(std::vector<T>& records, T record) {
    // At 256 records the oldest goes first, so after the 257th, index 0 is the second one
    // recorded; indexes into these lists are not stable.
    if (records.size() >= kKeptRecords)
        records.erase(records.begin());
    records.push_back(std::move(record));
}

// The oldest queued answer, taken off the queue; empty when none is queued.
std::function<void(HWND)> TakeAnswer(std::deque<std::function<void(HWND)>>& answers) {
    // The answer leaves the queue before it runs, so a dialog opened from inside an answer takes
    // the next one and not the same one again.
    std::function<void(HWND)> fnAnswer;
    if (!answers.empty()) {
        fnAnswer = std::move(answers.front());
        answers.pop_front();
    }
    return fnAnswer;
}

// Copies the window's place on the screen into a record's x, y, cx, cy.
template <typename T>
void KeepPlace(HWND hwnd, T& rec) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    rec.x = swp.x;
    rec.y = swp.y;
    rec.cx = swp.cx;
    rec.cy = swp.cy;
}

// Cancels a dialog the answer left open (fCancelled says so); the result
// the dialog ended with.
ULONG CancelIfOpen(HWND hwnd, bool& fCancelled) {
    // The result is read through st after WinDismissDlg, so the state has to outlive the
    // dismissal. A window without dialog state counts as DID_CANCEL but is not reported as
    // cancelled here.
    const kv::dlg::DialogState* st = kv::dlg::FindDialog(hwnd);
    fCancelled = st && !st->fDismissed;
    if (fCancelled)
        WinDismissDlg(hwnd, DID_CANCEL);
    return st ? st->ulResult : DID_CANCEL;
}

std::string TextOf(HWND hwnd) {
    const LONG cch = WinQueryWindowTextLength(hwnd);
    // One byte more than the text for the closing zero: 5 characters need a buffer of 6, cut back
    // to the 5 reported as copied. A negative length or count is taken as 0 and ends as an empty
    // string.
    std::string str(static_cast<size_t>(std::max<LONG>(cch, 0)) + 1, '\0');
    const LONG n = WinQueryWindowText(hwnd, static_cast<LONG>(str.size()), str.data());
    str.resize(static_cast<size_t>(std::max<LONG>(n, 0)));
    return str;
}

// A key of 0 means that the virtual key has no Qt counterpart here. The text is what the key
// types, empty for keys that only move or act.
struct KeyInfo {
    int key;
    const char* pszText;
};

KeyInfo QtKey(USHORT vk) {
    switch (vk) {
    case VK_NEWLINE:
        return {Qt::Key_Return, "\r"};
    case VK_ENTER:
        return {Qt::Key_Enter, "\r"};
    case VK_ESC:
        return {Qt::Key_Escape, "\x1b"};
    case VK_TAB:
        return {Qt::Key_Tab, "\t"};
    case VK_BACKTAB:
        return {Qt::Key_Backtab, ""};
    case VK_SPACE:
        return {Qt::Key_Space, " "};
    case VK_BACKSPACE:
        return {Qt::Key_Backspace, "\b"};
    case VK_DELETE:
        return {Qt::Key_Delete, ""};
    case VK_UP:
        return {Qt::Key_Up, ""};
    case VK_DOWN:
        return {Qt::Key_Down, ""};
    case VK_LEFT:
        return {Qt::Key_Left, ""};
    case VK_RIGHT:
        return {Qt::Key_Right, ""};
    case VK_HOME:
        return {Qt::Key_Home, ""};
    case VK_END:
        return {Qt::Key_End, ""};
    case VK_PAGEUP:
        return {Qt::Key_PageUp, ""};
    case VK_PAGEDOWN:
        return {Qt::Key_PageDown, ""};
    case VK_F1:
        return {Qt::Key_F1, ""};
    case VK_F2:
        return {Qt::Key_F2, ""};
    default:
        return {0, ""};
    }
}

// The widget a key for hwnd goes to: a dialog's focus control (or the
// dialog itself), a control itself.
QWidget* KeyTarget(HWND hwnd) {
    QWidget* pw = WinInternalWidget(hwnd);
    if (!pw)
        return nullptr;
    if (pw->isWindow()) {
        // A window's focusWidget is the child that last took focus in it, even while the window is
        // not the active one, so keys reach the right control without activation. A hidden focus
        // child is passed over for the window itself.
        if (QWidget* pf = pw->focusWidget(); pf && pf->isVisible())
            return pf;
    }
    return pw;
}

void SendKey(QWidget* pTarget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(pTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(pTarget, &release);
}

QListWidget* ListOf(HWND hwnd) {
    return dynamic_cast<QListWidget*>(WinInternalWidget(hwnd));
}

// Mouse events go to the window, as the window system delivers them, so
// that Qt finds the widget under the pointer and applies its focus rules.
void SendMouse(QWidget* pTarget, const QPointF& pt, QEvent::Type t) {
    QWidget* pTop = pTarget->window();
    QWindow* pWindow = pTop->windowHandle();
    const QPointF ptGlobal = pTarget->mapToGlobal(pt);
    // Qt reports the buttons still down after the event, so a release names the left button as its
    // cause but lists none as held.
    const Qt::MouseButtons buttons =
        t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // A top-level widget has no QWindow until its native window is created; until then the event
    // goes straight to the target in its own coordinates. Otherwise the point is moved to the
    // window's: (8, 10) on a button placed at (100, 50) becomes (108, 60).
    if (pWindow) {
        const QPointF ptWindow = pTarget->mapTo(pTop, pt);
        QMouseEvent e(t, ptWindow, ptWindow, ptGlobal, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pWindow, &e);
    } else {
        QMouseEvent e(t, pt, ptGlobal, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pTarget, &e);
    }
}

void Click(QWidget* pTarget, const QPointF& pt, bool fDouble) {
    SendMouse(pTarget, pt, QEvent::MouseButtonPress);
    SendMouse(pTarget, pt, QEvent::MouseButtonRelease);
    // Qt delivers a double click as press, release, double click, release; the double-click event
    // stands in place of the second press.
    if (fDouble) {
        SendMouse(pTarget, pt, QEvent::MouseButtonDblClick);
        SendMouse(pTarget, pt, QEvent::MouseButtonRelease);
    }
}

bool MouseOnItem(HWND hwndList, int iItem, bool fDouble) {
    QListWidget* pList = ListOf(hwndList);
    // Refuses what a user could not click: a disabled or hidden list, or an index outside 0 to
    // count - 1.
    if (!pList || !pList->isEnabled() || !pList->isVisible() || iItem < 0 ||
        iItem >= pList->count())
        return false;
    QListWidgetItem* pItem = pList->item(iItem);
    // Has to come before the rectangle is asked for: visualItemRect depends on the scroll
    // position, and an item out of view would give a point outside the viewport.
    pList->scrollToItem(pItem);
    Click(pList->viewport(), pList->visualItemRect(pItem).center(), fDouble);
    return true;
}

// ---------------------------------------------------------------------------
// What the layer hands to the seam

ULONG FirstButton(ULONG flStyle) {
    // Unanswered: the first button, as a user pressing Enter would.
    switch (flStyle & 0x000F) {
    case MB_RETRYCANCEL:
        return MBID_RETRY;
    case MB_ABORTRETRYIGNORE:
        return MBID_ABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return MBID_YES;
    case MB_CANCEL:
        return MBID_CANCEL;
    case MB_ENTER:
    case MB_ENTERCANCEL:
        return MBID_ENTER;
    default:
        return MBID_OK;
    }
}

std::optional<ULONG> OnMessageBox(const pmwin::MessageBoxCall& call) {
    if (!S().fActive)
        return std::nullopt;
    TestSeamMessageBox box{call.hwndParent,
                           call.hwndOwner,
                           call.pszText ? call.pszText : "",
                           call.pszCaption ? call.pszCaption : "",
                           call.idWindow,
                           call.flStyle,
                           FALSE,
                           MBID_OK};
    // The queued id is returned without a check against the style: MBID_YES queued for an MB_OK
    // box comes back as MBID_YES.
    if (!S().boxAnswers.empty()) {
        box.fAnswered = TRUE;
        box.ulResult = S().boxAnswers.front();
        S().boxAnswers.pop_front();
    } else {
        box.fAnswered = FALSE;
        box.ulResult = FirstButton(call.flStyle);
    }
    S().boxes.push_back(box);
    return box.ulResult;
}

pmwin::DialogRun OnDialog() {
    if (!S().fActive)
        return {};
    // Taken when the layer asks for a runner, before the dialog is handed over. An empty answer
    // still yields a runner, which records the dialog and cancels it.
    std::function<void(HWND)> fnAnswer = TakeAnswer(S().dialogAnswers);
    return [fnAnswer = std::move(fnAnswer)](HWND hwnd) -> ULONG {
        // Taken before the answer runs, so the record shows the dialog as it opened; only the
        // result and the cancelled flag are filled in afterwards.
        TestSeamDialog rec = TestSeamSnapshot(hwnd);
        rec.fAnswered = fnAnswer ? TRUE : FALSE;
        S().dialogs.push_back(rec);
        // An index and not a reference, because an answer can open further dialogs and the growing
        // vector may move its elements. An answer can also call TestSeamReset, hence the range
        // check before the result is stored.
        const size_t iRec = S().dialogs.size() - 1;
        // A dialog already dismissed, for instance while it was being set up, is neither shown nor
        // answered, although its answer has left the queue.
        if (const kv::dlg::DialogState* st = kv::dlg::FindDialog(hwnd); st && !st->fDismissed) {
            kv::dlg::MakeModal(hwnd);
            WinShowWindow(hwnd, TRUE);
            if (fnAnswer)
                fnAnswer(hwnd);
        }
        bool fCancelled = false;
        const ULONG ulResult = CancelIfOpen(hwnd, fCancelled);
        if (iRec < S().dialogs.size()) {
            S().dialogs[iRec].ulResult = ulResult;
            S().dialogs[iRec].fCancelledBySeam = fCancelled ? TRUE : FALSE;
        }
        return ulResult;
    };
}

kv::ctls::FileDlgRun OnFileDialog() {
    if (!S().fActive)
        return {};
    std::function<void(HWND)> fnAnswer = TakeAnswer(S().fileAnswers);
    return
        [fnAnswer = std::move(fnAnswer)](HWND hwnd, const kv::ctls::FileDlgStart& start) -> ULONG {
            // The FILEDLG is reached through the window's QWL_USER pointer; when that is null, the
            // recorded flags are 0.
            const auto* pfild = static_cast<const FILEDLG*>(WinQueryWindowPtr(hwnd, QWL_USER));
            QWidget* pw = WinInternalWidget(hwnd);
            TestSeamFileDialog rec{};
            rec.hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
            rec.strTitle = pw ? pw->windowTitle().toStdString() : TextOf(hwnd);
            rec.strDirectory = start.strDirectory;
            rec.strPattern = start.strPattern;
            rec.strFileName = start.strFileName;
            rec.fl = pfild ? pfild->fl : 0;
            rec.fHelpButton = start.fHelpButton ? TRUE : FALSE;
            rec.usWindowId = WinQueryWindowUShort(hwnd, QWS_ID);
            KeepPlace(hwnd, rec);
            rec.fAnswered = fnAnswer ? TRUE : FALSE;
            S().files.push_back(rec);
            const size_t iRec = S().files.size() - 1;
            const kv::dlg::DialogState* st = kv::dlg::FindDialog(hwnd);
            if (st && !st->fDismissed && fnAnswer) {
                // Set before the window is shown, because Qt does not apply a change of modality
                // to a visible window until it is hidden and shown again.
                if (pw)
                    pw->setWindowModality(Qt::ApplicationModal);
                WinShowWindow(hwnd, TRUE);
                fnAnswer(hwnd);
            }
            bool fCancelled = false;
            const ULONG ulResult = CancelIfOpen(hwnd, fCancelled);
            if (iRec < S().files.size()) {
                // The record knows only DID_OK and DID_CANCEL: any other result is noted as a
                // cancel, while the layer still gets the original value. The chosen path is kept
                // for DID_OK alone.
                S().files[iRec].lReturn = ulResult == DID_OK ? DID_OK : DID_CANCEL;
                S().files[iRec].strResult =
                    ulResult == DID_OK ? kv::ctls::FileDlgChosen(hwnd) : std::string();
            }
            return ulResult;
        };
}

// Flattens the menu tree depth first, each submenu's items right after the item that opens it. A
// submenu item at level 0 is followed by its items at level 1, then by the next one at level 0.
void RecordItems(HWND hwndMenu, int iLevel, std::vector<TestSeamMenuItem>& out) {
    pmwin::WindowRecord* rec = pmwin::Find(hwndMenu);
    if (!rec || !rec->pMenu)
        return;
    for (auto& it : rec->pMenu->items) {
        TestSeamMenuItem ti;
        ti.iLevel = iLevel;
        ti.id = it.id;
        ti.strText = it.strText;
        ti.afStyle = it.afStyle;
        ti.fEnabled = !(it.afAttribute & MIA_DISABLED);
        ti.fChecked = (it.afAttribute & MIA_CHECKED) != 0;
        ti.fSubmenu = it.hwndSubMenu != NULLHANDLE;
        ti.fConditionalCascade = ti.fSubmenu && pmwin::MenuIsCascade(it.hwndSubMenu);
        pmwin::WindowRecord* sub = pmwin::Find(it.hwndSubMenu);
        ti.idDefault = sub && sub->pMenu ? sub->pMenu->idDefault : 0;
        out.push_back(ti);
        if (it.hwndSubMenu)
            RecordItems(it.hwndSubMenu, iLevel + 1, out);
    }
}

bool OnPopupMenu(const pmwin::PopupMenuCall& call) {
    TestSeamPopup rp{call, {}};
    RecordItems(call.hwndMenu, 0, rp.items);
    // Recorded before the answer is looked for, so a menu without an answer leaves a record too,
    // and the items are seen as they were before a command changes them.
    KeepRecord(S().popups, std::move(rp));
    if (S().menuAnswers.empty())
        return false;
    const USHORT idChosen = S().menuAnswers.front();
    S().menuAnswers.pop_front();
    HWND hwndIn;
    size_t i;
    // TESTSEAM_DISMISS, or an id that the menu does not hold, uses up the answer and issues no
    // command; the call still reports the menu as handled.
    if (idChosen != TESTSEAM_DISMISS &&
        pmwin::MenuFindItem(call.hwndMenu, idChosen, true, &hwndIn, &i)) {
        // A disabled item cannot be chosen; a plain submenu item only opens it.
        const pmwin::MenuItem it = pmwin::Find(hwndIn)->pMenu->items[i];
        if (!(it.afAttribute & MIA_DISABLED)) {
            // The command is issued on the menu that was popped up, even when the item sits in a
            // submenu; a conditional cascade issues its default on the submenu itself.
            if (!it.hwndSubMenu)
                pmwin::MenuIssueCommand(call.hwndMenu, it.id);
            else if (pmwin::MenuIsCascade(it.hwndSubMenu))
                pmwin::MenuIssueDefault(it.hwndSubMenu);
        }
    }
    return true;
}

// Every test binary that links the seam has it in place before its first
// test: the records of menus, alarms and pointers start with the process.
[[maybe_unused]] const bool g_fInstalled = [] {
    pmwin::StandIns& si = pmwin::TheStandIns();
    si.fnDialog = OnDialog;
    si.fnMessageBox = OnMessageBox;
    si.fnPopupMenu = OnPopupMenu;
    si.fnAlarm = [](ULONG rgfType) { KeepRecord(S().alarms, rgfType); };
    si.fnPointer = [](LONG lSysPointer) { KeepRecord(S().pointers, lSysPointer); };
    // An unresolved weak function has a null address, and calling it would crash, so the address
    // is tested first.
    if (&kv::ctls::FileDlgStandIn)
        kv::ctls::FileDlgStandIn() = OnFileDialog;
    return true;
}();

}  // namespace

void TestSeamEnable() {
    Activate();
}

void TestSeamDisable() {
    // Queued answers and records stay, and the answers wait for the next activation. Reading the
    // dialog, message box or file dialog records switches the seam on again.
    S().fActive = false;
}

void TestSeamReset() {
    const bool fActive = S().fActive;
    // Replaces everything, the menu, alarm and pointer records included, so pointers and
    // references to earlier records no longer hold. Only the active flag is carried over.
    S() = Seam{};
    S().fActive = fActive;
}

// With duplicate ids the first in child order wins. The pointer leads into this record and is good
// only as long as the record is.
const TestSeamControl* TestSeamDialog::Control(USHORT idControl) const {
    for (const TestSeamControl& c : controls)
        if (c.id == idControl)
            return &c;
    return nullptr;
}

TestSeamDialog TestSeamSnapshot(HWND hwndDlg) {
    TestSeamDialog d{};
    d.hwnd = hwndDlg;
    d.idDlg = WinQueryWindowUShort(hwndDlg, QWS_ID);
    // The id in the dialog's state takes precedence over the window's own id word, which serves
    // for windows without such a state.
    if (const kv::dlg::DialogState* st = kv::dlg::FindDialog(hwndDlg))
        d.idDlg = st->idDlg;
    d.hwndOwner = WinQueryWindow(hwndDlg, QW_OWNER);
    d.strTitle = TextOf(hwndDlg);
    KeepPlace(hwndDlg, d);
    QWidget* pw = WinInternalWidget(hwndDlg);
    if (!pw)
        return d;
    const HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
    // Only direct children are looked at; widgets nested inside a control are not listed.
    for (QObject* pObj : pw->children()) {
        auto* pc = qobject_cast<QWidget*>(pObj);
        if (!pc)
            continue;
        const HWND h = WinInternalHwndFromWidget(pc);
        // Keeps a child only if its handle leads back to the same widget, so a control is not
        // recorded through some other widget.
        if (!h || WinInternalWidget(h) != pc)
            continue;
        TestSeamControl c{};
        c.id = WinQueryWindowUShort(h, QWS_ID);
        c.strClass = WinInternalClass(h);
        c.flStyle = WinQueryWindowULong(h, QWL_STYLE);
        c.strText = TextOf(h);
        // Asks whether the control would show once the dialog does. OnDialog takes its snapshot
        // before showing the window, when isVisible would be false for every control.
        c.fVisible = pc->isVisibleTo(pw) ? TRUE : FALSE;
        c.fEnabled = pc->isEnabled() ? TRUE : FALSE;
        // The dialog's own focusWidget is asked as well, since a dialog that is not yet shown or
        // active can have a chosen control without the real input focus.
        c.fFocus = (h == hwndFocus || pc->hasFocus() || pw->focusWidget() == pc) ? TRUE : FALSE;
        KeepPlace(h, c);
        c.sSelected = LIT_NONE;
        if (c.strClass == WC_BUTTON) {
            c.usCheck = SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID));
        } else if (c.strClass == WC_LISTBOX) {
            const SHORT n =
                static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
            for (SHORT i = 0; i < n; ++i) {
                // One more than the text for the closing zero: a 3-character item gets a buffer of
                // 4 and is then cut to the length copied.
                const LONG cb =
                    SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i), MPVOID)) + 1;
                std::string s2(static_cast<size_t>(cb), '\0');
                const USHORT cch = SHORT1FROMMR(
                    WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, cb), MPFROMP(s2.data())));
                s2.resize(cch);
                c.items.push_back(s2);
            }
            // LIT_FIRST asks for the first selected item only; further ones in a
            // multiple-selection list are not recorded.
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

// Calling this before the code under test is enough to have its dialogs recorded and cancelled.
// The reference is to the live list, so its elements may move when another dialog is shown.
const std::vector<TestSeamDialog>& TestSeamDialogsShown() {
    Activate();
    return S().dialogs;
}

BOOL TestSeamPress(HWND hwndDlg, ULONG idItem) {
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    auto* p = dynamic_cast<QAbstractButton*>(WinInternalWidget(hwnd));
    // TRUE says only that the click was sent; a control that is no button, or is disabled or
    // hidden, gets none.
    if (!p || !p->isEnabled() || !p->isVisible())
        return FALSE;
    // A real click on the button's face, near its left edge where a check
    // box has its box.
    Click(p, QPointF(std::min(8, p->width() / 2), p->height() / 2), false);
    return TRUE;
}

BOOL TestSeamKey(HWND hwnd, USHORT vk) {
    const KeyInfo k = QtKey(vk);
    QWidget* pTarget = KeyTarget(hwnd);
    if (!k.key || !pTarget)
        return FALSE;
    if (k.key == Qt::Key_Tab || k.key == Qt::Key_Backtab) {
        // Focus moves are the window's, not a key the target sees.
        if (QWidget* pw = WinInternalWidget(hwnd)) {
            QWidget* pFrom = pw->isWindow() ? (pw->focusWidget() ? pw->focusWidget() : pw) : pw;
            QWidget* pNext = pFrom;
            // The focus chain is a ring, so the walk ends at the first visible, enabled widget of
            // this window that takes Tab focus, or back at the start if there is no other.
            do {
                pNext = (k.key == Qt::Key_Tab) ? pNext->nextInFocusChain()
                                               : pNext->previousInFocusChain();
            } while (pNext && pNext != pFrom &&
                     !((pNext->focusPolicy() & Qt::TabFocus) && pNext->isEnabled() &&
                       pNext->isVisible() && pNext->window() == pFrom->window()));
            if (pNext)
                pNext->setFocus(k.key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return TRUE;
    }
    SendKey(pTarget, k.key, QString::fromLatin1(k.pszText));
    return TRUE;
}

BOOL TestSeamKeyHeld(HWND hwnd, USHORT fsHeld, USHORT vk, char chLetter) {
    QWidget* pTarget = KeyTarget(hwnd);
    if (!pTarget)
        return FALSE;
    Qt::KeyboardModifiers mods;
    if (fsHeld & KC_SHIFT)
        mods |= Qt::ShiftModifier;
    if (fsHeld & KC_CTRL)
        mods |= Qt::ControlModifier;
    int key = 0;
    QString text;
    // A virtual key takes precedence over the letter. Tab is sent here as an ordinary key event,
    // unlike in TestSeamKey, which moves the focus itself.
    if (vk) {
        const KeyInfo k = QtKey(vk);
        key = k.key;
        text = QString::fromLatin1(k.pszText);
    } else if (chLetter >= 'a' && chLetter <= 'z') {
        // Only a to z are mapped: 'c' gives Key_C, and with Ctrl the text is character 3. Other
        // characters leave the key at 0, and the call returns FALSE.
        key = Qt::Key_A + (chLetter - 'a');
        // What a keyboard makes of Ctrl and a letter: its control character.
        text = (fsHeld & KC_CTRL) ? QString(QChar(chLetter - 'a' + 1)) : QString(QChar(chLetter));
    }
    if (!key)
        return FALSE;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(pTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(pTarget, &release);
    return TRUE;
}

BOOL TestSeamType(HWND hwnd, const char* pszText) {
    // The target is chosen once, so the whole text goes to it even if the focus moves part way
    // through.
    QWidget* pTarget = KeyTarget(hwnd);
    if (!pTarget || !pszText)
        return FALSE;
    const QString str = QString::fromUtf8(pszText);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QString ch = str.mid(i, 1);
        // Qt's codes for Latin letters and digits equal their upper-case characters, so 'b' is
        // sent as Key_B with the text "b". Other characters go as Key_unknown, with the text alone
        // saying what was typed.
        const int key = ch[0].isLetterOrNumber() ? ch[0].toUpper().unicode() : 0;
        SendKey(pTarget, key ? key : Qt::Key_unknown, ch);
    }
    return TRUE;
}

BOOL TestSeamClose(HWND hwndDlg) {
    QWidget* pw = WinInternalWidget(hwndDlg);
    if (!pw)
        return FALSE;
    // Only the close handler runs: QWidget::close would also hide the window after an accepted
    // event, but sending the event does not. TRUE does not say that the dialog closed.
    QCloseEvent e;
    QApplication::sendEvent(pw, &e);
    return TRUE;
}

BOOL TestSeamClickItem(HWND hwndList, int iItem) {
    return MouseOnItem(hwndList, iItem, false) ? TRUE : FALSE;
}

BOOL TestSeamDoubleClickItem(HWND hwndList, int iItem) {
    return MouseOnItem(hwndList, iItem, true) ? TRUE : FALSE;
}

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
        // Copied because the answer runs later, when the caller's string may be gone.
        std::string strPath = pszPath;
        // The result of choosing is dropped: if the dialog does not accept the path and stays
        // open, OnFileDialog cancels it and the record shows DID_CANCEL.
        TestSeamOnFileDialog([strPath](HWND hwnd) { TestSeamChooseFile(hwnd, strPath.c_str()); });
    } else {
        TestSeamOnFileDialog([](HWND hwnd) {
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        });
    }
}

const std::vector<TestSeamFileDialog>& TestSeamFileDialogsShown() {
    Activate();
    return S().files;
}

BOOL TestSeamChooseFile(HWND hwndFileDlg, const char* pszPath) {
    // In a binary without the file dialog the weak function is null, and nothing can be chosen.
    return &kv::ctls::FileDlgChoose ? kv::ctls::FileDlgChoose(hwndFileDlg, pszPath) : FALSE;
}

// ---------------------------------------------------------------------------
// Pop-up menus, alarms and pointers

void TestSeamAnswerPopupMenu(USHORT idChosen) {
    // Does not activate the seam: menu answers work without it, and dialogs keep their normal
    // behaviour.
    S().menuAnswers.push_back(idChosen);
}

const std::vector<TestSeamPopup>& TestSeamPopupsShown() {
    return S().popups;
}

const std::vector<ULONG>& TestSeamAlarms() {
    return S().alarms;
}

const std::vector<LONG>& TestSeamPointers() {
    return S().pointers;
}

void TestSeamResetMenus() {
    // Leaves the dialog, message box and file dialog records and their queued answers alone,
    // unlike TestSeamReset.
    S().menuAnswers.clear();
    S().popups.clear();
    S().alarms.clear();
    S().pointers.clear();
}
