// The widget behind a window of a registered class: Qt input into WM_CHAR,
// WM_CONTEXTMENU, WM_CHORD and mouse messages, resizes into WM_SIZE, paint
// events into WM_PAINT; and the painting calls.
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmgpi/gpi_for_platform.h"

#include <QCursor>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include <map>

namespace pmwin {
namespace {

// Turns Qt events on a registered class's window into messages sent with WinSendMsg, and backs the
// painting calls that a window procedure makes in reply. Positions and rectangles are flipped on
// the way, because the messages count y upwards from the bottom edge. A paint event goes through
// PaintWidget, which hangs a PaintState on the window's record while WM_PAINT runs; WinBeginPaint
// and WinEndPaint work on that state. Areas waiting for paint are kept in the record's rgnDirty as
// well as in Qt, which lets WinUpdateWindow paint them at once.
USHORT VirtualKey(int key) {
    // Relies on both sets of codes running consecutively: F5 gives VK_F1 + 4. F13 and above fall
    // through to the switch and give 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return (USHORT)(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACKSPACE;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Backtab:
        return VK_BACKTAB;
    // Qt tells the main Return key from the keypad's Enter, and the two stay distinct here.
    case Qt::Key_Return:
        return VK_NEWLINE;
    case Qt::Key_Enter:
        return VK_ENTER;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CTRL;
    case Qt::Key_Alt:
        return VK_ALT;
    case Qt::Key_AltGr:
        return VK_ALTGRAF;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPSLOCK;
    case Qt::Key_Escape:
        return VK_ESC;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PAGEUP;
    case Qt::Key_PageDown:
        return VK_PAGEDOWN;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_PRINTSCRN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_ScrollLock:
        return VK_SCRLLOCK;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_SysReq:
        return VK_SYSRQ;
    case Qt::Key_Menu:
        return VK_MENU;
    case Qt::Key_Cancel:
        return VK_BREAK;
    default:
        return 0;
    }
}

// The KC_* flags of the modifier keys held.
USHORT ModifierFlags(Qt::KeyboardModifiers m) {
    USHORT fs = 0;
    if (m & Qt::ShiftModifier)
        fs |= KC_SHIFT;
    if (m & Qt::ControlModifier)
        fs |= KC_CTRL;
    if (m & Qt::AltModifier)
        fs |= KC_ALT;
    return fs;
}

// Meta counts as a modifier for KC_LONEKEY although ModifierFlags has no flag for it.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Meta;
}

class WindowWidget : public QWidget {
public:
    explicit WindowWidget(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // The window paints every pel itself (the default procedure fills
        // with the background), so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // With this policy Qt delivers right-button events to the widget as plain presses and
        // releases; WM_CONTEXTMENU is then sent from mouseReleaseEvent and Key.
        setContextMenuPolicy(Qt::PreventContextMenu);
        setMouseTracking(false);
    }

protected:
    HWND Hwnd() const { return WinInternalHwndFromWidget(this); }

    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like any other

    void keyPressEvent(QKeyEvent* e) override { Key(e); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e); }

    // Presses and releases share this path. The context menu keys are taken out first, and the
    // rest become WM_CHAR through WinInternalKeyToCharMsg.
    void Key(QKeyEvent* e) {
        HWND hwnd = Hwnd();
        if (!hwnd)
            return;
        bool fUp = e->type() == QEvent::KeyRelease;
        if (fUp && e->isAutoRepeat())
            return;  // a held key repeats its press, not press and release
        if (!fUp) {
            // Noted before any early return, so that a menu key pressed while a modifier is down
            // also keeps that modifier from counting as a lone key.
            m_iLastKeyDown = e->key();
            bool fShiftF10 = e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier);
            if (e->key() == Qt::Key_Menu || fShiftF10) {
                // From the keyboard: where the pointer is, in window
                // coordinates, and a nonzero second parameter.
                WinSendMsg(hwnd, WM_CONTEXTMENU, PointParam(mapFromGlobal(QCursor::pos())),
                           MPFROM2SHORT(0, TRUE));
                return;
            }
        } else if (e->key() == Qt::Key_Menu ||
                   (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier))) {
            // The press was sent as WM_CONTEXTMENU, so its release is dropped too and the window
            // sees no key-up without a key-down.
            return;
        }
        MPARAM mp1, mp2;
        if (!WinInternalKeyToCharMsg(e, &mp1, &mp2))
            return;
        // A modifier let go with no other key pressed since it went down is a lone key. Ctrl down,
        // Ctrl up qualifies; Ctrl down, C down, C up, Ctrl up does not, since the last press was
        // C.
        if (fUp && IsModifierKey(e->key()) && m_iLastKeyDown == e->key()) {
            USHORT fs = SHORT1FROMMP(mp1) | KC_LONEKEY;
            mp1 = MPFROMSH2CH(fs, CHAR3FROMMP(mp1), CHAR4FROMMP(mp1));
        }
        MRESULT mr = WinSendMsg(hwnd, WM_CHAR, mp1, mp2);
        // F10 that nobody took opens the frame's menu bar, the keyboard's way in.
        if (!mr && !fUp && e->key() == Qt::Key_F10 && !(e->modifiers() & ~Qt::KeypadModifier))
            OpenMenuBar(hwnd);
    }

    // Looks up the frame's FID_MENU child and activates the first item that can be chosen. Without
    // a frame, a menu bar or such an item, nothing happens.
    static void OpenMenuBar(HWND hwnd) {
        WindowRecord* frame = FrameOf(hwnd);
        auto* bar =
            frame
                ? qobject_cast<QMenuBar*>(WinInternalWidget(WinWindowFromID(frame->hwnd, FID_MENU)))
                : nullptr;
        if (!bar)
            return;
        for (QAction* a : bar->actions())
            if (a->isEnabled() && a->isVisible() && !a->isSeparator()) {
                bar->setActiveAction(a);
                return;
            }
    }

    // Names a pel, hence the - 1: in a window 100 high, Qt's y 0 becomes 99 and y 99 becomes 0. A
    // drag outside the window gives negative values or values past the edge, so receivers must
    // read the shorts as signed.
    MPARAM PointParam(const QPoint& pt) const {
        return MPFROM2SHORT((SHORT)pt.x(), (SHORT)(height() - 1 - pt.y()));
    }

    // The second parameter of the mouse messages: the keys held (KC_*).
    static MPARAM KeysParam(Qt::KeyboardModifiers m) { return MPFROM2SHORT(0, ModifierFlags(m)); }

    void mouseMoveEvent(QMouseEvent* e) override {
        // Without mouse tracking Qt reports moves only while a button is
        // held, and to the window the press was in: a drag.
        HWND hwnd = Hwnd();
        // Moves during a chord are dropped, and so are those with only the right button held; a
        // drag here means the left button.
        if (!hwnd || m_fChord || !(e->buttons() & Qt::LeftButton))
            return;
        WinSendMsg(hwnd, WM_MOUSEMOVE, PointParam(e->position().toPoint()),
                   KeysParam(e->modifiers()));
    }

    void mousePressEvent(QMouseEvent* e) override {
        HWND hwnd = Hwnd();
        if (!hwnd)
            return;
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
        // A press with no other button held starts a click of its own: a
        // chord whose releases this window never heard (a dialog the chord
        // opened took them) is over.
        if (!(e->buttons() & ~e->button()))
            m_fChord = false;
        // buttons() already includes the button just pressed, so the second press of the pair gets
        // here whichever came first. It is sent as WM_CHORD instead of a button-down.
        if ((e->buttons() & both) == both) {
            // Both buttons together are a chord, and the pending right
            // click no longer opens the context menu.
            m_fChord = true;
            WinSendMsg(hwnd, WM_CHORD, PointParam(e->position().toPoint()), MPVOID);
            return;
        }
        ULONG msg = e->button() == Qt::LeftButton    ? WM_BUTTON1DOWN
                    : e->button() == Qt::RightButton ? WM_BUTTON2DOWN
                                                     : 0;
        if (msg)
            WinSendMsg(hwnd, msg, PointParam(e->position().toPoint()), KeysParam(e->modifiers()));
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        HWND hwnd = Hwnd();
        if (!hwnd)
            return;
        QPoint pt = e->position().toPoint();
        ULONG msg = e->button() == Qt::LeftButton    ? WM_BUTTON1UP
                    : e->button() == Qt::RightButton ? WM_BUTTON2UP
                                                     : 0;
        // The button-up goes out even during a chord; only the context menu is held back.
        if (msg)
            WinSendMsg(hwnd, msg, PointParam(pt), KeysParam(e->modifiers()));
        // The handler of the button-up may have destroyed the window, so it is looked up again
        // before the second message.
        if (e->button() == Qt::RightButton && !m_fChord && Find(hwnd))
            WinSendMsg(hwnd, WM_CONTEXTMENU, PointParam(pt), MPFROM2SHORT(0, FALSE));
        // Cleared only when both buttons are up, and after the test above. If the left button is
        // let go first, the right one's release still finds the chord set and opens no menu.
        if (!(e->buttons() & (Qt::LeftButton | Qt::RightButton)))
            m_fChord = false;
    }

    // Qt delivers this event in place of the second press, so a double click reads as down, up,
    // double click, up.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        HWND hwnd = Hwnd();
        if (!hwnd)
            return;
        ULONG msg = e->button() == Qt::LeftButton    ? WM_BUTTON1DBLCLK
                    : e->button() == Qt::RightButton ? WM_BUTTON2DBLCLK
                                                     : 0;
        if (msg)
            WinSendMsg(hwnd, msg, PointParam(e->position().toPoint()), KeysParam(e->modifiers()));
    }

    void wheelEvent(QWheelEvent* e) override {
        // The wheel works the frame's scroll bars as their arrows would.
        HWND hwnd = Hwnd();
        WindowRecord* frame = hwnd ? FrameOf(hwnd) : nullptr;
        // Only a frame's client window scrolls by wheel; for others the event is ignored, which
        // lets Qt offer it to the parent widget.
        if (!frame || frame->pFrame->hwndClient != hwnd) {
            e->ignore();
            return;
        }
        // Fine-grained wheels send small deltas, so what does not make a full step is kept for the
        // next event. Two deltas of 30 add up to 60: one step, with 20 left over. Division
        // truncates towards zero, so -50 gives one step the other way and leaves -10.
        m_ptWheel += e->angleDelta();
        auto steps = [](int& acc) {
            int n = acc / 40;  // three lines per notch of 120
            acc -= n * 40;
            return n;
        };
        int ny = steps(m_ptWheel.ry());
        int nx = steps(m_ptWheel.rx());
        // Shift turns the vertical wheel into horizontal scrolling, and the other way round.
        if (e->modifiers() & Qt::ShiftModifier)
            std::swap(nx, ny);
        auto run = [&](ULONG idBar, int n) {
            HWND hwndBar = WinWindowFromID(frame->hwnd, idBar);
            if (!hwndBar || !WinIsWindowEnabled(hwndBar))
                return;
            // Each step is a message of its own, and its owner may answer by moving the slider or
            // destroying the bar. So the bar is checked and its position queried anew every time
            // round.
            for (int i = 0; i < std::abs(n) && Find(hwndBar); ++i)
                ScrollBarNotify(
                    hwndBar, n > 0 ? SB_LINEUP : SB_LINEDOWN,
                    (USHORT)LONGFROMMR(WinSendMsg(hwndBar, SBM_QUERYPOS, MPVOID, MPVOID)));
        };
        run(FID_VERTSCROLL, ny);
        run(FID_HORZSCROLL, nx);
        e->accept();
    }

    void resizeEvent(QResizeEvent* e) override {
        HWND hwnd = Hwnd();
        if (!hwnd)
            return;
        // The first resize has no valid old size; it is reported as 0 by 0.
        QSize o = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(o.width(), o.height()),
                   MPFROM2SHORT(e->size().width(), e->size().height()));
    }

    void focusInEvent(QFocusEvent*) override {
        if (HWND hwnd = Hwnd())
            WinSendMsg(hwnd, WM_SETFOCUS, MPVOID, MPFROMSHORT(TRUE));
    }

    void focusOutEvent(QFocusEvent*) override {
        if (HWND hwnd = Hwnd())
            WinSendMsg(hwnd, WM_SETFOCUS, MPVOID, MPFROMSHORT(FALSE));
    }

    void paintEvent(QPaintEvent* e) override {
        HWND hwnd = Hwnd();
        if (hwnd)
            PaintWidget(hwnd, this, e->region());
    }

private:
    // Set from the press that completes a chord until both buttons are up, or until a press made
    // with no other button held.
    bool m_fChord = false;
    // The Qt key of the latest press, compared on release to recognise a lone modifier.
    int m_iLastKeyDown = 0;
    // Wheel movement not yet turned into steps, kept separately for each direction.
    QPoint m_ptWheel;
};

// Presentation spaces handed out by WinBeginPaint outside a paint.
std::map<HPS, HWND>& LoosePaintSpaces() {
    static std::map<HPS, HWND> m;
    return m;
}

// Converts edges, not pels, so there is no - 1 as in PointParam: yBottom is the rectangle's lower
// edge and yTop lies one past its highest row. In a widget 100 high, a Qt rectangle with top 10
// and height 20 becomes yTop 90, yBottom 70.
RECTL RectlFromQt(QWidget* w, const QRect& rc) {
    RECTL rcl;
    rcl.xLeft = rc.left();
    rcl.xRight = rc.left() + rc.width();
    rcl.yTop = w->height() - rc.top();
    rcl.yBottom = w->height() - (rc.top() + rc.height());
    return rcl;
}

// The inverse of RectlFromQt: yTop 90 and yBottom 70 in a widget 100 high give top 10 and height
// 20 again.
QRect QtFromRectl(QWidget* w, const RECTL& rcl) {
    return QRect(rcl.xLeft, w->height() - rcl.yTop, rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom);
}

}  // namespace

void PaintWidget(HWND hwnd, QWidget* pWidget, const QRegion& rgn) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return;
    QPainter painter(pWidget);
    PaintState ps;
    ps.pPainter = &painter;
    ps.rcUpdate = rgn.boundingRect();
    // The previous state is put back afterwards, so a paint nested inside another leaves the outer
    // one usable.
    PaintState* pOld = rec->pPaint;
    rec->pPaint = &ps;
    // Taken off before the message is sent, so that anything the handler invalidates while
    // painting stays marked for the next paint.
    rec->rgnDirty -= rgn;
    WinSendMsg(hwnd, WM_PAINT, MPVOID, MPVOID);
    // WM_PAINT may have destroyed the window and its record; the old pointer must not be used
    // without a new lookup.
    if ((rec = Find(hwnd)) != nullptr)
        rec->pPaint = pOld;
    // Still set only if the handler did not call WinEndPaint. The space draws through the local
    // painter, so it has to go before this function returns.
    if (ps.hps)
        GpiInternalDestroyPS(ps.hps);
}

}  // namespace pmwin

using namespace pmwin;

QWidget* WinInternalCreateWindowWidget(QWidget* pParentWidget) {
    return new WindowWidget(pParentWidget);
}

// Packs flags and scan code into the first parameter, character and virtual key into the second.
// On FALSE neither output is written.
BOOL WinInternalKeyToCharMsg(const QKeyEvent* e, MPARAM* pmp1, MPARAM* pmp2) {
    if (!e || !pmp1 || !pmp2)
        return FALSE;
    USHORT fs = 0;
    USHORT vk = VirtualKey(e->key());
    if (vk)
        fs |= KC_VIRTUALKEY;
    USHORT ch = 0;
    QString text = e->text();
    if (!text.isEmpty()) {
        // Only the first UTF-16 unit of the text is passed on.
        ch = text.at(0).unicode();
        fs |= KC_CHAR;
    }
    // Ctrl with a letter is that letter with KC_CTRL, not the control
    // character the keyboard makes of it: accelerators name the letter.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z &&
        (ch == 0 || ch < 0x20)) {
        // The letter is lower case even with Shift held, which shows only as KC_SHIFT: Ctrl+C and
        // Ctrl+Shift+C both give 'a' + 2 = 'c'.
        ch = (USHORT)('a' + (e->key() - Qt::Key_A));
        fs |= KC_CHAR;
    }
    UCHAR scan = (UCHAR)(e->nativeScanCode() & 0xFF);
    if (scan)
        fs |= KC_SCANCODE;
    fs |= ModifierFlags(e->modifiers());
    if (e->type() == QEvent::KeyRelease)
        fs |= KC_KEYUP;
    else if (e->isAutoRepeat())
        fs |= KC_PREVDOWN;
    // With neither virtual key, character nor scan code there is nothing to identify the key by,
    // and Key then sends no message.
    if (!(fs & (KC_VIRTUALKEY | KC_CHAR)) && !scan)
        return FALSE;
    *pmp1 = MPFROMSH2CH(fs, 1, scan);
    *pmp2 = MPFROM2SHORT(ch, vk);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Painting

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    WindowRecord* rec = Find(hwnd);
    QWidget* w = rec ? rec->pWidget.data() : nullptr;
    if (!w)
        return NULLHANDLE;
    // Inside WM_PAINT the space is made on the first call and handed out again on further ones. It
    // draws with PaintWidget's painter, and the rectangle returned is the bounding box of the area
    // being painted.
    if (rec->pPaint) {
        if (!rec->pPaint->hps)
            rec->pPaint->hps =
                GpiInternalCreatePaintPS(w, rec->pPaint->pPainter, rec->pPaint->rcUpdate);
        if (prclPaint)
            *prclPaint = RectlFromQt(w, rec->pPaint->rcUpdate);
        return rec->pPaint->hps;
    }
    // Outside a paint there is no painter to draw with, so the caller gets a space for measuring
    // only and the whole window as its rectangle. It is remembered so that WinEndPaint can
    // recognise it.
    HPS hps = GpiInternalCreateMeasurePS(w);
    if (hps)
        LoosePaintSpaces()[hps] = hwnd;
    if (prclPaint)
        *prclPaint = RectlFromQt(w, w->rect());
    return hps;
}

BOOL WinEndPaint(HPS hps) {
    if (!hps)
        return FALSE;
    auto& loose = LoosePaintSpaces();
    if (loose.erase(hps)) {
        GpiInternalDestroyPS(hps);
        return TRUE;
    }
    for (HWND h : AllWindows()) {
        WindowRecord* rec = Find(h);
        if (rec->pPaint && rec->pPaint->hps == hps) {
            GpiInternalDestroyPS(hps);
            // Cleared so that PaintWidget does not destroy the space a second time; another
            // WinBeginPaint in the same paint then makes a new one.
            rec->pPaint->hps = NULLHANDLE;
            return TRUE;
        }
    }
    // Spaces from WinGetPS are recorded in neither place and end up here; they are given back with
    // WinReleasePS.
    return FALSE;
}

HPS WinGetPS(HWND hwnd) {
    if (hwnd == HWND_DESKTOP || hwnd == NULLHANDLE)
        return GpiInternalCreateMeasurePS(nullptr);
    QWidget* w = WinInternalWidget(hwnd);
    return w ? GpiInternalCreateMeasurePS(w) : NULLHANDLE;
}

BOOL WinReleasePS(HPS hps) {
    if (!hps)
        return FALSE;
    // No record is consulted or cleared, so a space from WinBeginPaint has to go through
    // WinEndPaint instead.
    GpiInternalDestroyPS(hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    if (!hps || !prcl)
        return FALSE;
    QPainter* p = GpiInternalPainter(hps);
    QWidget* w = GpiInternalWidget(hps);
    if (!p || !w)
        return TRUE;  // a measuring space draws nothing
    p->fillRect(QtFromRectl(w, *prcl), GpiInternalColor(lColor));
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
    WindowRecord* rec = Find(hwnd);
    QWidget* w = rec ? rec->pWidget.data() : nullptr;
    if (!w)
        return FALSE;
    // No rectangle means the whole window; one reaching outside is cut to the widget.
    QRect rc = prcl ? QtFromRectl(w, *prcl).intersected(w->rect()) : w->rect();
    rec->rgnDirty += rc;
    w->update(rc);
    if (fIncludeChildren)
        for (QWidget* c : w->findChildren<QWidget*>())
            c->update();
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    QWidget* w = rec ? rec->pWidget.data() : nullptr;
    if (!w)
        return FALSE;
    // A window not on the screen yet is painted when it gets there.
    QWindow* win = w->window()->windowHandle();
    // A window already in its WM_PAINT is not painted again from within it, and one with nothing
    // waiting gets no message.
    if (rec->pPaint || !w->isVisible() || rec->rgnDirty.isEmpty() || !win || !win->isExposed())
        return TRUE;
    // A copy, because repaint runs PaintWidget before it returns, and that shrinks rgnDirty while
    // the region is still in use.
    QRegion rgn = rec->rgnDirty;
    w->repaint(rgn);
    return TRUE;
}

// Moves the pixels already drawn and marks what they uncover; WM_PAINT is not sent from here but
// follows with Qt's next paint event or a WinUpdateWindow.
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, PRECTL prclScroll, PRECTL prclClip, HRGN,
                     PRECTL prclUpdate, ULONG) {
    WindowRecord* rec = Find(hwnd);
    QWidget* w = rec ? rec->pWidget.data() : nullptr;
    if (!w)
        return 0;
    QRect rc = prclScroll ? QtFromRectl(w, *prclScroll) : w->rect();
    if (prclClip)
        rc = rc.intersected(QtFromRectl(w, *prclClip));
    rc = rc.intersected(w->rect());
    int qdx = dx, qdy = -dy;  // our y grows upwards
    // The part of the area that no moved pixel lands on. Scrolling a window 100 high by dy 10
    // moves its contents up 10 rows and uncovers Qt's rows 90 to 99.
    QRegion exposed = QRegion(rc) - QRegion(rc.translated(qdx, qdy));
    // What was waiting to be painted moves with the pixels.
    QRegion moved = rec->rgnDirty.intersected(rc);
    // Waiting areas outside the scrolled rectangle stay where they are; those inside move along,
    // lose what leaves the rectangle, and are joined by the uncovered strip.
    rec->rgnDirty = (rec->rgnDirty - moved) + moved.translated(qdx, qdy).intersected(rc) + exposed;
    // The two Qt calls differ: with a rectangle only the pixels inside it move, without one the
    // child widgets move as well.
    if (prclScroll || prclClip)
        w->scroll(qdx, qdy, rc);
    else
        w->scroll(qdx, qdy);
    if (prclUpdate)
        *prclUpdate = RectlFromQt(w, exposed.boundingRect());
    return exposed.isEmpty() ? 1 : 2;
}
