// The standard frame (title, menu bar, accelerators, icon, scroll bars and
// the client), window positions in lower-left coordinates with minimise,
// maximise and restore, showing, enabling, activation and focus.
#include "platform/pmwin/win_core_internal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace pmwin {
namespace {

// Declared ahead of their definitions because FitPendingOuter, written inline in FrameWidget,
// calls both.
QMargins Decorations(QWidget* w);
bool BeingFramed(QWidget* w);

// The top-level widget of a standard frame. PlaceTopLevel leaves an outer rectangle in
// rcPendingOuter when the decorations are not known yet, and the event handlers here and a timer
// try to apply it until it has been used once.
class FrameWidget : public QWidget {
public:
    FrameWidget() : QWidget(nullptr, Qt::Window) {}

    // An outer rectangle (Qt coordinates) set before the window manager had
    // framed the window: once it has, the client is fitted into it, so a
    // placement read back and set again stays where it was.
    QRect rcPendingOuter;
    // Timed looks left before the fitting stops polling. It is 0 until the first show, and each
    // show sets it to 200, which at 50 ms a look is about 10 seconds. When it has run out, a later
    // move or resize can still fit the rectangle.
    int cFitTries = 0;

protected:
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        FitPendingOuter();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        FitPendingOuter();
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        // A window manager frames the window after this: look again until
        // it has.
        cFitTries = 200;
        FitPendingOuter();
    }
    // Reached from the move, resize and show events and from its own timer, so it must be harmless
    // to call at any time. A null rectangle means nothing is pending. While the frame is hidden,
    // minimised or maximised the rectangle is kept for a later call.
    void FitPendingOuter() {
        if (rcPendingOuter.isNull() || !isVisible() || isMinimized() || isMaximized())
            return;
        // The margins can be trusted once the window is exposed. An outer 600 x 400 at (100, 100)
        // with margins of 4 at the left, right and bottom and 24 at the top gives a client area of
        // 592 x 372 at (104, 124).
        if (!BeingFramed(this)) {
            QRect rc = rcPendingOuter.marginsRemoved(Decorations(this));
            // Cleared before setGeometry, which can bring on move and resize events that call this
            // method again; the null rectangle stops them at the first test.
            rcPendingOuter = QRect();
            if (rc != geometry())
                setGeometry(rc);
        } else if (cFitTries > 0) {
            --cFitTries;
            // Naming this as the timer's context object drops the call if the frame is deleted
            // first. Several events may each start a timer, but all of them draw on the one
            // counter.
            QTimer::singleShot(50, this, [this] { FitPendingOuter(); });
        }
    }
    void closeEvent(QCloseEvent* e) override {
        // The window manager's close button is the system menu's Close:
        // the frame hears WM_CLOSE and the program decides.
        e->ignore();
        // Posted and not sent: the program may destroy this frame in answer to WM_CLOSE, and that
        // should not happen while Qt is still inside the widget's close event.
        HWND hwnd = WinInternalHwndFromWidget(this);
        if (hwnd)
            WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    }
};

// The cached main frame, returned by reference so that callers assign through it. The handle may
// be stale, so each user tests it with Find before relying on it.
HWND& MainFrame() {
    static HWND h = NULLHANDLE;
    return h;
}

// The primary screen in Qt coordinates, or a nominal 1024 x 768 when Qt reports no screen, so that
// callers always have a size to work with.
QRect ScreenRect() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// The decorations a window not yet shown will get: those of its owner's
// window, else of any shown window that has them. The window manager
// decorates the windows of one program alike, and a dialog placed before
// it is shown (as dialogs are) must count its title bar all the same.
QMargins ExpectedDecorations(const QWindow* pWindow) {
    // Windows without a title bar get no decorations at all.
    const Qt::WindowFlags fl = pWindow->flags();
    const Qt::WindowType type = pWindow->type();
    if ((fl & Qt::FramelessWindowHint) ||
        ((fl & Qt::CustomizeWindowHint) && !(fl & Qt::WindowTitleHint)) || type == Qt::Popup ||
        type == Qt::ToolTip || type == Qt::SplashScreen)
        return QMargins();
    if (const QWindow* pOwner = pWindow->transientParent())
        if (pOwner->isVisible() && !pOwner->frameMargins().isNull())
            return pOwner->frameMargins();
    for (const QWindow* p : QGuiApplication::topLevelWindows())
        if (p != pWindow && p->isVisible() && !p->frameMargins().isNull())
            return p->frameMargins();
    // Nothing to go by, as for the first window of the program. PlaceTopLevel takes null margins
    // on a hidden frame as the sign to leave the rectangle pending.
    return QMargins();
}

// The platform's decorations around a top-level window; known once its
// native window exists, which is made here if need be.
QMargins Decorations(QWidget* w) {
    // Child widgets have no decorations, so callers need not make the distinction themselves.
    if (!w->isWindow())
        return QMargins();
    if (!w->windowHandle())
        w->createWinId();
    QWindow* pWindow = w->windowHandle();
    if (!pWindow)
        return QMargins();
    // Null margins on a hidden window mean not known yet and are replaced by the guess; on a
    // visible window they are taken as they are.
    const QMargins m = pWindow->frameMargins();
    return (m.isNull() && !w->isVisible()) ? ExpectedDecorations(pWindow) : m;
}

// Shown but not yet exposed: a window manager may still be building the
// frame (it reparents the window, sizes the frame, moves the window inside
// it and only then maps it), and decorations read meanwhile can be
// half-built: the title bar's height counted below the window instead of
// above it, so a placement fitted with them stays a title bar too high.
bool BeingFramed(QWidget* w) {
    // A hidden window is not exposed either and so counts as being framed; FitPendingOuter tests
    // isVisible first for that reason.
    if (!w->windowHandle())
        w->createWinId();
    return !w->windowHandle() || !w->windowHandle()->isExposed();
}

// A top-level widget's outer rectangle (decorations included) in Qt's
// global coordinates.
QRect OuterRect(QWidget* w) {
    // For a child this is the plain geometry, relative to its Qt parent and not global.
    if (!w->isWindow())
        return w->geometry();
    QMargins m = Decorations(w);
    return w->geometry().adjusted(-m.left(), -m.top(), m.right(), m.bottom());
}

// The window's rectangle relative to its parent window, lower-left origin.
void QueryRect(WindowRecord* rec, LONG* px, LONG* py, LONG* pcx, LONG* pcy) {
    // A record without a widget yields four zeros. Otherwise the result is outer size and
    // lower-left corner, the same terms PlaceTopLevel and WinSetWindowPos accept, so a position
    // read here can be set again.
    QWidget* w = rec->pWidget;
    *px = *py = *pcx = *pcy = 0;
    if (!w)
        return;
    QSize sz = w->size();
    // A hidden menu may not have been laid out yet, so its size comes from the menu's size hint
    // and not from the widget.
    if (rec->pMenu && !w->isVisible())
        sz = MenuSizeHint(rec->hwnd);
    // Top-level windows, and children registered under the desktop, are measured against the
    // screen. A menu's size is put into the rectangle before the conversion, since the lower-left
    // y depends on the height.
    if (w->isWindow() || rec->hwndParent == HWND_DESKTOP) {
        QRect rc = w->isWindow() ? OuterRect(w) : QRect(w->mapToGlobal(QPoint(0, 0)), sz);
        if (rec->pMenu)
            rc.setSize(sz);
        RECTL rcl = WinInternalRectFromQt(HWND_DESKTOP, rc);
        *px = rcl.xLeft;
        *py = rcl.yBottom;
        *pcx = rc.width();
        *pcy = rc.height();
        return;
    }
    QWidget* pw = WinInternalWidget(rec->hwndParent);
    QPoint pt = w->pos();
    // The registered parent need not be the widget's Qt parent. Both are then mapped to the common
    // top-level window and subtracted: a widget at (60, 80) under a parent at (10, 30) is at (50,
    // 50) within it.
    if (pw && pw != w->parentWidget())
        pt = w->mapTo(w->window(), QPoint(0, 0)) - pw->mapTo(pw->window(), QPoint(0, 0));
    RECTL rcl = WinInternalRectFromQt(rec->hwndParent, QRect(pt, sz));
    *px = rcl.xLeft;
    *py = rcl.yBottom;
    *pcx = sz.width();
    *pcy = sz.height();
}

// Places a top-level window by its outer rectangle in lower-left screen coordinates. Without fMove
// the x and y passed in are ignored, and without fSize cx and cy are.
void PlaceTopLevel(QWidget* w, LONG x, LONG y, LONG cx, LONG cy, bool fMove, bool fSize) {
    QRect outer = OuterRect(w);
    QMargins m = Decorations(w);
    // The present outer size is filled in even for a pure move, because turning a lower-left y
    // into Qt's top edge needs the height.
    if (!fSize) {
        cx = outer.width();
        cy = outer.height();
    }
    QPoint ptOuter = outer.topLeft();
    if (fMove)
        ptOuter = WinInternalRectToQt(HWND_DESKTOP, x, y, cx, cy).topLeft();
    else if (fSize) {
        // The lower-left corner stays where it was when only the size changes.
        RECTL rcl = WinInternalRectFromQt(HWND_DESKTOP, outer);
        // Shrinking the height from 300 to 200 therefore moves Qt's top edge down by 100, while
        // the bottom edge stays.
        ptOuter = WinInternalRectToQt(HWND_DESKTOP, rcl.xLeft, rcl.yBottom, cx, cy).topLeft();
    }
    // setGeometry takes the client area, so the decorations are taken off again. A requested size
    // smaller than the decorations becomes 0 and not negative.
    w->setGeometry(QRect(ptOuter + QPoint(m.left(), m.top()),
                         QSize(std::max<LONG>(cx - m.left() - m.right(), 0),
                               std::max<LONG>(cy - m.top() - m.bottom(), 0))));
    // The outer rectangle is kept only for a hidden frame whose margins could not even be guessed.
    // In the other cases it is reset, so that an older pending placement cannot override this one.
    // The minimum of 1 keeps a zero-sized request from looking like the null rectangle that means
    // nothing pending.
    if (auto* pFrame = dynamic_cast<FrameWidget*>(w))
        pFrame->rcPendingOuter =
            m.isNull() && !w->isVisible()
                ? QRect(ptOuter, QSize(std::max<LONG>(cx, 1), std::max<LONG>(cy, 1)))
                : QRect();
    // Qt would otherwise put off the layout; activating it gives the client and the controls their
    // new sizes before this call returns.
    if (w->layout())
        w->layout()->activate();
}

// The rectangle to which a frame restores.
void RestoreRect(WindowRecord* rec, LONG* px, LONG* py, LONG* pcx, LONG* pcy) {
    // The caller must pass a record with frame data. The sources are tried in order: the rectangle
    // the program set, Qt's normal geometry of a minimised or maximised window, then the current
    // position.
    FrameData* fd = rec->pFrame.get();
    QWidget* w = rec->pWidget;
    if (fd->fRestoreSet) {
        *px = fd->xRestore;
        *py = fd->yRestore;
        *pcx = fd->cxRestore;
        *pcy = fd->cyRestore;
        return;
    }
    if (w && (w->isMinimized() || w->isMaximized())) {
        QMargins m = Decorations(w);
        // normalGeometry leaves out the decorations, so they are added to get an outer rectangle
        // like the other two sources give.
        QRect rc = w->normalGeometry().adjusted(-m.left(), -m.top(), m.right(), m.bottom());
        if (w->normalGeometry().isValid()) {
            RECTL rcl = WinInternalRectFromQt(HWND_DESKTOP, rc);
            *px = rcl.xLeft;
            *py = rcl.yBottom;
            *pcx = rc.width();
            *pcy = rc.height();
            return;
        }
    }
    QueryRect(rec, px, py, pcx, pcy);
}

}  // namespace

// Starts with hwnd itself, so a frame is its own answer, and climbs through the parents, not the
// owners. It ends with nullptr at the first handle that names no record.
WindowRecord* FrameOf(HWND hwnd) {
    for (WindowRecord* rec = Find(hwnd); rec; rec = Find(rec->hwndParent))
        if (rec->pFrame)
            return rec;
    return nullptr;
}

// FALSE means that the window is no frame or that the index is not one of the frame's words; *pul
// is then untouched.
bool FrameQueryWord(WindowRecord* rec, LONG index, ULONG* pul) {
    if (!rec->pFrame)
        return false;
    LONG x, y, cx, cy;
    switch (index) {
    case QWS_XRESTORE:
    case QWS_YRESTORE:
    case QWS_CXRESTORE:
    case QWS_CYRESTORE:
        // All four values are worked out for any one index. The result is cut to 16 bits, so an x
        // of -20 reads as 65516; FrameSetWord turns that back into -20.
        RestoreRect(rec, &x, &y, &cx, &cy);
        *pul = (USHORT)(index == QWS_XRESTORE    ? x
                        : index == QWS_YRESTORE  ? y
                        : index == QWS_CXRESTORE ? cx
                                                 : cy);
        return true;
    case QWS_XMINIMIZE:
        *pul = rec->pFrame->xMinimize;
        return true;
    case QWS_YMINIMIZE:
        *pul = rec->pFrame->yMinimize;
        return true;
    // These two words read as 0, and FrameSetWord accepts writes to them without storing anything.
    case QWS_FLAGS:
    case QWS_RESULT:
        *pul = 0;
        return true;
    default:
        return false;
    }
}

// Setting a restore word moves nothing by itself. The rectangle waits in the frame data until
// WinSetWindowPos minimises, maximises or restores the window.
bool FrameSetWord(WindowRecord* rec, LONG index, USHORT us) {
    FrameData* fd = rec->pFrame.get();
    if (!fd)
        return false;
    switch (index) {
    case QWS_XRESTORE:
    case QWS_YRESTORE:
    case QWS_CXRESTORE:
    case QWS_CYRESTORE:
        // The first word written fills in the whole rectangle, so the other three have sensible
        // values. With a frame at (100, 50) of 640 x 480, writing 65516 to the x word leaves (-20,
        // 50) and 640 x 480.
        if (!fd->fRestoreSet) {
            RestoreRect(rec, &fd->xRestore, &fd->yRestore, &fd->cxRestore, &fd->cyRestore);
            fd->fRestoreSet = true;
        }
        // The words are 16-bit: positions read back sign-extended.
        (index == QWS_XRESTORE    ? fd->xRestore
         : index == QWS_YRESTORE  ? fd->yRestore
         : index == QWS_CXRESTORE ? fd->cxRestore
                                  : fd->cyRestore) =
            (index == QWS_XRESTORE || index == QWS_YRESTORE) ? (LONG)(SHORT)us : (LONG)us;
        return true;
    case QWS_XMINIMIZE:
        // Kept for FrameQueryWord to give back; no window is moved here.
        fd->xMinimize = us;
        return true;
    case QWS_YMINIMIZE:
        fd->yMinimize = us;
        return true;
    case QWS_FLAGS:
    case QWS_RESULT:
        return true;
    default:
        return false;
    }
}

MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WindowRecord* rec = Find(hwnd);
    HWND hwndClient = rec && rec->pFrame ? rec->pFrame->hwndClient : NULLHANDLE;
    // The client can be gone while the frame still holds its handle. A stale handle is treated
    // like a frame without a client.
    if (!Find(hwndClient))
        hwndClient = NULLHANDLE;
    switch (msg) {
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_SAVEAPPLICATION:
    case WM_HELP:
        // The frame's controls report to the frame; the client does the work.
        return hwndClient ? WinSendMsg(hwndClient, msg, mp1, mp2) : 0;
    // Unlike the group above, WM_CLOSE has a default without a client: it goes to WinDefWindowProc
    // and is not dropped with 0.
    case WM_CLOSE:
        if (hwndClient)
            return WinSendMsg(hwndClient, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Reported as not handled, and not passed down to the client as the messages above are.
    case WM_CHAR:
        return (MRESULT)FALSE;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pmwin

using namespace pmwin;

// The cached handle is used as long as it names a window. After that the registry is searched
// again, and when nothing fits, the null result makes the next call search anew.
HWND WinInternalMainFrame() {
    HWND& h = MainFrame();
    if (h && Find(h))
        return h;
    h = NULLHANDLE;
    for (HWND hw : AllWindows()) {
        WindowRecord* rec = Find(hw);
        // A frame without a client, or one already being destroyed, does not qualify.
        if (rec->pFrame && rec->pFrame->hwndClient && !rec->fDestroying) {
            h = hw;
            break;
        }
    }
    return h;
}

// Builds in a fixed order: the frame widget and its record, the controls, the client, the layout,
// WM_CREATE to the client, and showing last. A failure returns NULLHANDLE. The module handle is
// ignored, and a null pflCreateFlags means no controls.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE, ULONG idResources,
                        PHWND phwndClient) {
    // Cleared first, so that after a failure the caller does not find an old handle there.
    if (phwndClient)
        *phwndClient = NULLHANDLE;
    if (!EnsureApplication())
        return NULLHANDLE;
    // Tested before anything is built, so an unregistered class leaves no half-made frame behind.
    // A null or empty class name is allowed and gives a frame without a client.
    if (pszClientClass && *pszClientClass && !WinInternalClassProc(pszClientClass))
        return NULLHANDLE;
    ULONG fl = pflCreateFlags ? *pflCreateFlags : 0;
    if (hwndParent == NULLHANDLE)
        hwndParent = HWND_DESKTOP;

    auto* pw = new FrameWidget;
    Qt::WindowFlags wf = Qt::Window | Qt::WindowCloseButtonHint;
    if (fl & FCF_TITLEBAR)
        wf |= Qt::WindowTitleHint;
    if (fl & FCF_SYSMENU)
        wf |= Qt::WindowSystemMenuHint;
    if (fl & FCF_MINBUTTON)
        wf |= Qt::WindowMinimizeButtonHint;
    if (fl & FCF_MAXBUTTON)
        wf |= Qt::WindowMaximizeButtonHint;
    pw->setWindowFlags(wf);
    WinInternalSetTitle(pw, pszTitle ? pszTitle : "");

    WinCreateParams params;
    params.pWidget = pw;
    params.strClass = WC_FRAME;
    params.pfnwp = FrameWndProc;
    params.hwndParent = hwndParent;
    // The frame is registered as hidden; WinShowWindow at the end sets WS_VISIBLE together with
    // the widget's real state.
    params.flStyle = flStyle & ~WS_VISIBLE;
    params.strText = pszTitle ? pszTitle : "";
    HWND hwndFrame = WinInternalCreate(params);
    WindowRecord* rec = Find(hwndFrame);
    // Frame data is what makes a record a frame for FrameOf and FrameWndProc, so it is attached
    // before the controls are created under this window.
    rec->pFrame = std::make_unique<FrameData>();
    rec->pFrame->flCreate = fl;
    pw->setFocusPolicy(Qt::NoFocus);

    // The cells are: client at row 0, column 0, vertical scroll bar to its right, horizontal one
    // below it, and the status line in row 2 across both columns. The menu bar lies above the
    // grid.
    auto* grid = new QGridLayout(pw);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    if (fl & FCF_MENU) {
        // The menu, the accelerator table and the icon are all looked up under the same
        // idResources. A menu or icon that is not found is simply left out.
        if (const MENURES* pmr = ResFindMenu(idResources)) {
            HWND hwndMenu = MenuCreateFromResource(pmr, hwndFrame, hwndFrame, true, pw);
            if (WindowRecord* m = Find(hwndMenu)) {
                m->id = FID_MENU;
                // The cast relies on the menu having been created as an action bar, whose widget
                // is a QMenuBar.
                grid->setMenuBar(static_cast<QMenuBar*>(m->pWidget.data()));
            }
        }
    }
    if (fl & FCF_VERTSCROLL) {
        HWND h = ScrollBarCreate(hwndFrame, hwndFrame, FID_VERTSCROLL, SBS_VERT, pw);
        if (QWidget* w = WinInternalWidget(h))
            grid->addWidget(w, 0, 1);
    }
    if (fl & FCF_HORZSCROLL) {
        HWND h = ScrollBarCreate(hwndFrame, hwndFrame, FID_HORZSCROLL, SBS_HORZ, pw);
        if (QWidget* w = WinInternalWidget(h))
            grid->addWidget(w, 1, 0);
    }
    if (fl & FCF_STATUSLINE) {
        HWND h = StatusLineCreate(hwndFrame, FID_STATUSLINE, pw);
        if (QWidget* w = WinInternalWidget(h))
            grid->addWidget(w, 2, 0, 1, 2);
    }
    if (fl & FCF_ACCELTABLE)
        rec->pFrame->haccel = WinLoadAccelTable(NULLHANDLE, NULLHANDLE, idResources);
    if (fl & FCF_ICON) {
        if (const ICONRES* pir = ResFindIcon(idResources)) {
            QIcon icon(QPixmap(pir->ppszXpm));
            pw->setWindowIcon(icon);
            // The first frame with an icon also provides the application's default, which windows
            // without an icon of their own show.
            if (QApplication::windowIcon().isNull())
                QApplication::setWindowIcon(icon);
        }
    }
    if (fl & FCF_SHELLPOSITION) {
        // Where a shell would put a new window: cascaded a little from the
        // top-left corner, a comfortable part of the screen in size.
        QRect scr = ScreenRect();
        // A 1920 x 1080 screen gives 1280 x 720 at (192, 108). The lower limits of 320 and 240 are
        // cut back to the screen's size below, so a very small screen is not exceeded.
        int cx = std::max(320, scr.width() * 2 / 3);
        int cy = std::max(240, scr.height() * 2 / 3);
        pw->setGeometry(scr.x() + scr.width() / 10, scr.y() + scr.height() / 10,
                        std::min(cx, scr.width()), std::min(cy, scr.height()));
    }

    HWND hwndClient = NULLHANDLE;
    if (pszClientClass && *pszClientClass) {
        WinCreateParams cp;
        cp.pWidget = WinInternalCreateWindowWidget(pw);
        cp.strClass = pszClientClass;
        cp.pfnwp = WinInternalClassProc(pszClientClass);
        cp.hwndParent = hwndFrame;
        cp.hwndOwner = hwndFrame;
        cp.id = FID_CLIENT;
        cp.flStyle = flClientStyle;
        hwndClient = WinInternalCreate(cp);
        grid->addWidget(cp.pWidget, 0, 0);
        // Focus given to the frame goes on to the client, as with WinSetFocus on the frame's
        // handle.
        pw->setFocusProxy(cp.pWidget);
        // Stored before WM_CREATE is sent, so that FrameWndProc can already forward what the
        // controls report while the client is being created.
        rec->pFrame->hwndClient = hwndClient;
    }
    // Laid out now, while still hidden, so that the height and width put into the CREATESTRUCT are
    // those the client gets in the grid.
    grid->activate();

    if (hwndClient) {
        // Set before WM_CREATE, so that the client's handler already finds a main frame. A live
        // earlier one is not replaced.
        if (!MainFrame() || !Find(MainFrame()))
            MainFrame() = hwndFrame;
        QWidget* wc = WinInternalWidget(hwndClient);
        CREATESTRUCT cs{nullptr,      nullptr,        FID_CLIENT, NULLHANDLE, hwndFrame,
                        wc->height(), wc->width(),    0,          0,          flClientStyle,
                        nullptr,      pszClientClass, hwndFrame};
        rec->pFrame->fCreating = true;
        const MRESULT mrCreate = WinSendMsg(hwndClient, WM_CREATE, MPVOID, MPFROMP(&cs));
        // The handler may have destroyed the frame, so the record is looked up again and the older
        // rec is not used from here on.
        if (WindowRecord* r = Find(hwndFrame))
            r->pFrame->fCreating = false;
        // A nonzero answer to WM_CREATE refuses the window, and the whole frame goes with its
        // client.
        if (mrCreate) {
            WinDestroyWindow(hwndFrame);
            return NULLHANDLE;
        }
        // The handler may also accept the creation and yet have destroyed the frame; the caller
        // must not get a dead handle.
        if (!Find(hwndFrame))
            return NULLHANDLE;
        if (flClientStyle & WS_VISIBLE)
            wc->show();
    }
    // The frame is shown last, when the client has been created and has handled WM_CREATE.
    if (flStyle & WS_VISIBLE)
        WinShowWindow(hwndFrame, TRUE);
    if (phwndClient)
        *phwndClient = hwndClient;
    return hwndFrame;
}

// ---------------------------------------------------------------------------
// Positions

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp)
        return FALSE;
    *pswp = SWP{};
    pswp->hwnd = hwnd;
    // The desktop has no record, so it is answered here: origin (0, 0) and the size of the primary
    // screen.
    if (hwnd == HWND_DESKTOP) {
        QRect scr = ScreenRect();
        pswp->cx = scr.width();
        pswp->cy = scr.height();
        pswp->fl = SWP_SHOW;
        return TRUE;
    }
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    QueryRect(rec, &pswp->x, &pswp->y, &pswp->cx, &pswp->cy);
    // Without a widget the rectangle is zero, and neither SWP_SHOW nor SWP_HIDE is set.
    if (QWidget* w = rec->pWidget) {
        pswp->fl = w->isVisible() ? SWP_SHOW : SWP_HIDE;
        if (w->isWindow() && w->isMinimized())
            pswp->fl |= SWP_MINIMIZE;
        else if (w->isWindow() && w->isMaximized())
            pswp->fl |= SWP_MAXIMIZE;
    }
    return TRUE;
}

// A window's own rectangle starts at (0, 0), so only the size is taken from the position. For a
// top-level window that size includes the decorations.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    SWP swp;
    if (!prcl || !WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    *prcl = RECTL{0, 0, swp.cx, swp.cy};
    return TRUE;
}

// The flags are worked through in order: state and rectangle, z-order, hiding, showing,
// activation. With both SWP_HIDE and SWP_SHOW the window ends up shown. A window without a widget
// is refused.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    WindowRecord* rec = Find(hwnd);
    QWidget* w = rec ? rec->pWidget.data() : nullptr;
    if (!w)
        return FALSE;
    bool fMove = fl & SWP_MOVE, fSize = fl & SWP_SIZE;
    if (w->isWindow()) {
        // Null for a top-level window that is no standard frame, such as a dialog, so each use of
        // the restore rectangle tests it.
        FrameData* fd = rec->pFrame.get();
        if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) {
            // The restore rectangle becomes the normal geometry first, so
            // that restoring later goes there.
            if (fd && fd->fRestoreSet && !w->isMinimized() && !w->isMaximized()) {
                PlaceTopLevel(w, fd->xRestore, fd->yRestore, fd->cxRestore, fd->cyRestore, true,
                              true);
                // The rectangle is now the window's normal geometry. Were the flag left set,
                // RestoreRect would keep reporting it after the user had moved the window. When it
                // is used, the x, y, cx and cy passed in are ignored.
                fd->fRestoreSet = false;
            } else if (fMove || fSize) {
                PlaceTopLevel(w, x, y, cx, cy, fMove, fSize);
            }
            // Minimising wins when both flags are given.
            if (fl & SWP_MINIMIZE)
                w->showMinimized();
            else
                w->showMaximized();
        } else if (fl & SWP_RESTORE) {
            // The state is left first, so that the placements below act on a normal window. The
            // stored rectangle is applied before the one passed in, so an explicit position or
            // size has the last word.
            w->showNormal();
            if (fd && fd->fRestoreSet) {
                PlaceTopLevel(w, fd->xRestore, fd->yRestore, fd->cxRestore, fd->cyRestore, true,
                              true);
                fd->fRestoreSet = false;
            }
            if (fMove || fSize)
                PlaceTopLevel(w, x, y, cx, cy, fMove, fSize);
        } else if (fMove || fSize) {
            if (w->isMinimized() || w->isMaximized()) {
                // Moving a minimised or maximised frame sets where it restores to.
                if (fd) {
                    LONG x0, y0, cx0, cy0;
                    // Parts not given keep their former values: moving a maximised frame that
                    // restores to (100, 50), 640 x 480, to (20, 30) stores (20, 30), 640 x 480.
                    RestoreRect(rec, &x0, &y0, &cx0, &cy0);
                    fd->xRestore = fMove ? x : x0;
                    fd->yRestore = fMove ? y : y0;
                    fd->cxRestore = fSize ? cx : cx0;
                    fd->cyRestore = fSize ? cy : cy0;
                    fd->fRestoreSet = true;
                }
            } else {
                PlaceTopLevel(w, x, y, cx, cy, fMove, fSize);
            }
        }
    } else if (fMove || fSize) {
        LONG x0, y0, cx0, cy0;
        // Missing parts are taken from the current rectangle. With only a new size the old
        // lower-left corner stays, so the window grows or shrinks at its top edge.
        QueryRect(rec, &x0, &y0, &cx0, &cy0);
        if (!fMove) {
            x = x0;
            y = y0;
        }
        if (!fSize) {
            cx = cx0;
            cy = cy0;
        }
        QRect rc = WinInternalRectToQt(rec->hwndParent, x, y, cx, cy);
        QWidget* pw = WinInternalWidget(rec->hwndParent);
        // The reverse of the mapping in QueryRect: the corner goes from the registered parent up
        // to the top-level window and down into the Qt parent that setGeometry counts from.
        if (pw && w->parentWidget() && pw != w->parentWidget())
            rc.moveTopLeft(
                w->parentWidget()->mapFrom(w->window(), pw->mapTo(w->window(), rc.topLeft())));
        w->setGeometry(rc);
    }
    if (fl & SWP_ZORDER) {
        if (hwndInsertBehind == HWND_BOTTOM)
            w->lower();
        else
            w->raise();
    }
    if (fl & SWP_HIDE)
        w->hide();
    if (fl & SWP_SHOW) {
        if (w->isWindow() && !(fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) && !w->isVisible())
            w->show();
        else
            w->setVisible(true);
    }
    // Activating a minimised window would bring it back up on most desktops.
    if ((fl & SWP_ACTIVATE) && !w->window()->isMinimized()) {
        // For a child this raises and activates the top-level window that contains it.
        w->window()->raise();
        w->window()->activateWindow();
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    // The style bit is recorded even when there is no widget, or when a pop-up menu is left hidden
    // below.
    rec->flStyle = fShow ? (rec->flStyle | WS_VISIBLE) : (rec->flStyle & ~WS_VISIBLE);
    if (QWidget* w = rec->pWidget) {
        if (rec->pMenu && !rec->pMenu->fActionBar && fShow)
            return TRUE;  // pop-up menus show through WinPopupMenu only
        w->setVisible(fShow != FALSE);
        // A frame control shown or hidden: the client takes the room at
        // once, and hears of it by WM_SIZE.
        WindowRecord* recParent = Find(rec->hwndParent);
        // Showing or hiding can run handlers that destroy windows, so both the parent and hwnd are
        // looked up afresh before the layout is touched.
        if (recParent && recParent->pFrame && recParent->pWidget && recParent->pWidget->layout() &&
            Find(hwnd))
            recParent->pWidget->layout()->activate();
    }
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    // Qt counts a widget as visible only if its ancestors are too, so a child of a hidden frame
    // gives FALSE even with WS_VISIBLE in its style.
    QWidget* w = WinInternalWidget(hwnd);
    return w && w->isVisible() ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    rec->flStyle = fEnable ? (rec->flStyle & ~WS_DISABLED) : (rec->flStyle | WS_DISABLED);
    if (QWidget* w = rec->pWidget)
        w->setEnabled(fEnable != FALSE);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    // The widget is asked first, and Qt reports it as disabled while a parent is. The style bit,
    // which holds only the window's own setting, decides when there is no widget.
    if (QWidget* w = rec->pWidget)
        return w->isEnabled() ? TRUE : FALSE;
    return rec->flStyle & WS_DISABLED ? FALSE : TRUE;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    QWidget* w = WinInternalWidget(hwnd);
    if (!w)
        return FALSE;
    // Acts on the containing top-level window, so the handle of a control will do as well.
    w->window()->raise();
    w->window()->activateWindow();
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
    // The active widget need not have a handle of its own; the nearest one upwards that has is
    // returned, and the same goes for WinQueryFocus.
    return WinInternalHwndFromWidget(QApplication::activeWindow());
}

BOOL WinSetFocus(HWND, HWND hwnd) {
    QWidget* w = WinInternalWidget(hwnd);
    if (!w)
        return FALSE;
    w->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    return WinInternalHwndFromWidget(QApplication::focusWidget());
}
