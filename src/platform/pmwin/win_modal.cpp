// Keeps a modal window on the screen while its loop runs. Everything else
// of the program waits for it, so it must not vanish: another program or
// the window manager may unmap or minimise it, raise its owner over it, or
// destroy its X window. Unmapped or minimised, it is shown again; with its
// owner raised or clicked, it is raised above the owner again; destroyed,
// its loop ends as a Cancel would.
#include "platform/pmwin/win_core_internal.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <vector>

namespace pmwin {
namespace {

struct Guarded {
    HWND hwnd = NULLHANDLE;
    QPointer<QWidget> pWindow;  // the modal window
    WId wid = 0;                // its X window
    QPointer<QWidget> pOwner;   // its owner's top-level window, when it has one
    QTimer* pCheck = nullptr;   // a look after the last event, once things settle
    bool fActivate = false;     // the look also gives it the keyboard
};

std::vector<Guarded>& GuardedWindows() {
    static std::vector<Guarded> v;
    return v;
}

Guarded* FindGuarded(HWND hwnd) {
    for (Guarded& g : GuardedWindows())
        if (g.hwnd == hwnd)
            return &g;
    return nullptr;
}

// Brings the window back to where a modal window belongs: mapped, not
// minimised, above its owner.
void Restore(HWND hwnd) {
    Guarded* g = FindGuarded(hwnd);
    if (!g || !g->pWindow || !WinInternalInModal(hwnd))
        return;
    QWidget* w = g->pWindow;
    if (!w->isVisible())
        return;  // hidden by the program itself, on its way to ending
    bool fActivate = g->fActivate;
    g->fActivate = false;
    if (w->isMinimized()) {
        w->showNormal();
        fActivate = true;
    } else if (w->windowHandle() && !w->windowHandle()->isExposed()) {
        // Qt still counts the window as shown: it is mapped again by being
        // hidden and shown.
        w->hide();
        w->show();
        fActivate = true;
    }
    w->raise();
    if (fActivate)
        w->activateWindow();
}

// Events arrive in bursts (our own hide and show, a window manager taking a
// window over): the look comes a moment after the last one.
void CheckSoon(HWND hwnd, bool fActivate) {
    Guarded* g = FindGuarded(hwnd);
    if (!g)
        return;
    g->fActivate = g->fActivate || fActivate;
    if (!g->pCheck) {
        g->pCheck = new QTimer;
        g->pCheck->setSingleShot(true);
        g->pCheck->setInterval(200);
        QObject::connect(g->pCheck, &QTimer::timeout, [hwnd] { Restore(hwnd); });
    }
    g->pCheck->start();
}

// Its X window is gone: the dialog is closed, and if its procedure does not
// end the loop for it, the loop ends with Cancel.
void Cancel(HWND hwnd) {
    if (!WinInternalInModal(hwnd))
        return;
    WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    if (WinInternalInModal(hwnd))
        WinInternalEndModal(hwnd, DID_CANCEL);
}

class ModalWatch : public QAbstractNativeEventFilter, public QObject {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || GuardedWindows().empty())
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = ev->response_type & 0x7F;
        const bool fSent = (ev->response_type & 0x80) != 0;
        switch (kind) {
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
            for (const Guarded& g : GuardedWindows())
                if (g.wid == e->window) {
                    const HWND hwnd = g.hwnd;
                    QTimer::singleShot(0, [hwnd] { Cancel(hwnd); });
                }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev);
            for (const Guarded& g : GuardedWindows())
                if (g.wid == e->window)
                    CheckSoon(g.hwnd, true);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // The owner restacked (raised over the dialog, without a window
            // manager to keep the dialog above it).
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            if (!fSent)
                for (const Guarded& g : GuardedWindows())
                    if (g.pOwner && g.pOwner->internalWinId() == e->window)
                        CheckSoon(g.hwnd, false);
            break;
        }
        case XCB_BUTTON_PRESS: {
            // A click on the owner, which waits for the dialog: the dialog
            // comes up to be seen.
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(ev);
            for (const Guarded& g : GuardedWindows())
                if (g.pOwner && g.pOwner->internalWinId() == e->event)
                    CheckSoon(g.hwnd, true);
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Minimised through Qt's own view of the window state.
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange)
            for (const Guarded& g : GuardedWindows())
                if (g.pWindow == obj && g.pWindow->isMinimized())
                    CheckSoon(g.hwnd, true);
        return false;
    }
};

ModalWatch* TheWatch() {
    static ModalWatch* p = nullptr;
    if (!p && QCoreApplication::instance()) {
        p = new ModalWatch;  // kept until the process ends
        QCoreApplication::instance()->installNativeEventFilter(p);
    }
    return p;
}

}  // namespace

void ModalGuardBegin(HWND hwnd) {
    QWidget* w = WinInternalWidget(hwnd);
    ModalWatch* pWatch = TheWatch();
    if (!w || !w->isWindow() || !pWatch || FindGuarded(hwnd))
        return;
    Guarded g;
    g.hwnd = hwnd;
    g.pWindow = w;
    g.wid = w->internalWinId();
    if (WindowRecord* rec = Find(hwnd))
        if (QWidget* pOwner = rec->hwndOwner ? WinInternalWidget(rec->hwndOwner) : nullptr)
            if (pOwner->window() != w)
                g.pOwner = pOwner->window();
    w->installEventFilter(pWatch);
    GuardedWindows().push_back(g);
}

void ModalGuardEnd(HWND hwnd) {
    auto& v = GuardedWindows();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->hwnd == hwnd) {
            if (it->pWindow)
                it->pWindow->removeEventFilter(TheWatch());
            delete it->pCheck;
            v.erase(it);
            return;
        }
}

}  // namespace pmwin
