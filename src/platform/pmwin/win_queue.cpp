// The message queue and loop: sending, posting from any thread, the loop
// over Qt's event loop, nested modal loops, timers, and WM_SAVEAPPLICATION:
// once at the end of the run (after WM_QUIT, on SIGTERM or SIGINT), and
// whenever the session manager asks before a logout that may be cancelled.
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmwin/win_drag.h"

#include "platform/pmgpi/gpi_for_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSessionManager>
#include <QShortcutEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>

namespace pmwin {
namespace {

constexpr HAB kHab = 1;
constexpr HMQ kHmq = 1;

// Wakes the main thread after a post; dispatches posted messages unless the
// top-level WinGetMsg is the one waiting for them.
class Pump : public QObject {
public:
    static constexpr QEvent::Type kWake = QEvent::Type(QEvent::User + 0x4B56);
    bool event(QEvent* e) override;
};

struct QueueState {
    std::mutex mtx;
    std::deque<QMSG> q;
    std::atomic<bool> fWakePending{false};
    Pump* pPump = nullptr;
    bool fGetMsgWaiting = false;
    int cModal = 0;
    std::set<std::pair<HWND, ULONG>> timersPending;  // WM_TIMER queued, not yet dispatched
    std::map<std::pair<HWND, ULONG>, QTimer*> timers;
    bool fSaveSent = false;
    bool fSaving = false;  // a WM_SAVEAPPLICATION is being handled
    bool fEnding = false;  // a signal has ended the run
    bool fOwnApp = false;
    bool fInitialized = false;
    bool fTerminated = false;  // WinTerminate ran; WinInitialize begins anew
    int fdSignal[2] = {-1, -1};
    QSocketNotifier* pNotifier = nullptr;
    QObject* pAccelFilter = nullptr;
    std::vector<HWND> modalStack;
    std::map<HWND, ModalState> modal;
};

QueueState& Q() {
    static QueueState* p = new QueueState;  // lives until the process ends
    return *p;
}

bool PopMessage(QMSG* pqmsg, bool fKeepQuit) {
    auto& qs = Q();
    std::lock_guard lock(qs.mtx);
    if (qs.q.empty())
        return false;
    auto it = qs.q.begin();
    if (fKeepQuit) {
        // A nested loop leaves WM_QUIT for the outer loop and serves the rest.
        while (it != qs.q.end() && it->msg == WM_QUIT)
            ++it;
        if (it == qs.q.end())
            return false;
    }
    *pqmsg = *it;
    qs.q.erase(it);
    return true;
}

void Wake() {
    auto& qs = Q();
    if (!qs.pPump)
        return;
    if (!qs.fWakePending.exchange(true))
        QCoreApplication::postEvent(qs.pPump, new QEvent(Pump::kWake));
}

bool Pump::event(QEvent* e) {
    if (e->type() != kWake)
        return QObject::event(e);
    auto& qs = Q();
    qs.fWakePending = false;
    if (!qs.fGetMsgWaiting || QThread::currentThread()->loopLevel() > 0 || qs.cModal > 0)
        WinInternalDispatchPosted();
    return true;
}

// -- Signals: a self-pipe turns SIGTERM/SIGINT into a main-thread event.

void OnSignal(int sig) {
    int fd = Q().fdSignal[1];
    if (fd >= 0) {
        unsigned char b = (unsigned char)sig;
        [[maybe_unused]] ssize_t n = write(fd, &b, 1);
    }
}

void InstallSignals() {
    auto& qs = Q();
    if (qs.fdSignal[0] >= 0 || pipe(qs.fdSignal) != 0)
        return;
    for (int fd : qs.fdSignal) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    qs.pNotifier = new QSocketNotifier(qs.fdSignal[0], QSocketNotifier::Read, qs.pPump);
    QObject::connect(qs.pNotifier, &QSocketNotifier::activated, [] {
        unsigned char ab[16];
        while (read(Q().fdSignal[0], ab, sizeof ab) > 0) {
        }
        SendSaveApplicationOnce();
        // Modal loops end with a result that accepts nothing, so that the
        // main loop sees WM_QUIT and no dialog's work runs after the save.
        Q().fEnding = true;
        for (HWND h : std::vector<HWND>(Q().modalStack))
            WinInternalEndModal(h, 0);
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // A second signal while we are ending takes the default action.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void RemoveSignals() {
    auto& qs = Q();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete qs.pNotifier;
    qs.pNotifier = nullptr;
    for (int& fd : qs.fdSignal) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// -- Accelerators and mnemonics: one application-wide filter, so that a key
// reaches the frame's table wherever the focus is inside that frame.

// A button's mnemonic (or other shortcut) presses it at once, as a click
// would, so that the keys typed after it find it pressed: Qt's own press
// waits a tenth of a second and lets those keys act first. A mnemonic two
// controls share only moves the focus; that stays Qt's.
bool PressOnMnemonic(QObject* obj, QEvent* e) {
    auto* p = qobject_cast<QAbstractButton*>(obj);
    if (!p || static_cast<QShortcutEvent*>(e)->isAmbiguous())
        return false;
    if (p->isEnabled()) {
        if (p->isCheckable() && (p->focusPolicy() & Qt::ClickFocus))
            p->setFocus(Qt::ShortcutFocusReason);
        p->click();
    }
    return true;
}

class AccelFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Shortcut)
            return PressOnMnemonic(obj, e);
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) ||
            !obj->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        if (w->inherits("QMenu") || w->inherits("QMenuBar"))
            return false;
        HWND hwnd = WinInternalHwndFromWidget(w);
        WindowRecord* frame = hwnd ? FrameOf(hwnd) : nullptr;
        if (!frame || !frame->pFrame->haccel)
            return false;
        MPARAM mp1, mp2;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!WinInternalKeyToCharMsg(ke, &mp1, &mp2))
            return false;
        USHORT fs = SHORT1FROMMP(mp1);
        USHORT cmd = AccelLookup(frame->pFrame->haccel, fs, SHORT2FROMMP(mp2), SHORT1FROMMP(mp2));
        if (!cmd)
            return false;
        if (e->type() == QEvent::KeyPress)
            WinSendMsg(frame->hwnd, WM_COMMAND, MPFROMSHORT(cmd),
                       MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;  // the release of an accelerator key is not a character either
    }
};

// While the QApplication is made, Qt's messages are held back: when no
// display can be opened Qt ends the process from its fatal message, so the
// handler says so in one line and exits with 1 itself (Qt would abort).
// Otherwise the held messages go on to the handler that was there before.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>* pHeld = nullptr;

void PrintDisplayProblem() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    const char* pszPlatform = env("QT_QPA_PLATFORM");  // Qt's own choice when unset
    const char* pszX = env("DISPLAY");
    const char* pszWayland = env("WAYLAND_DISPLAY");
    std::string why;
    const std::string platform = pszPlatform ? pszPlatform : "";
    if (!platform.empty() && platform.find("xcb") == std::string::npos &&
        platform.find("wayland") == std::string::npos)
        why = "the window system \"" + platform + "\" could not be started";
    else if (!pszX && !pszWayland)
        why = "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    else
        why = std::string("cannot connect to the display") + (pszX ? " DISPLAY=" : "") +
              (pszX ? pszX : "") + (pszWayland ? " WAYLAND_DISPLAY=" : "") +
              (pszWayland ? pszWayland : "");
    std::fprintf(stderr, "%s: cannot open a window: %s\n", program_invocation_short_name,
                 why.c_str());
}

void HoldMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
    if (type == QtFatalMsg) {
        PrintDisplayProblem();
        std::fflush(nullptr);
        _exit(1);
    }
    if (pHeld)
        pHeld->push_back({type, QByteArray(ctx.category ? ctx.category : "default"), text});
}

void MakeApplication(int& argc, char** argv) {
    std::vector<HeldMessage> held;
    pHeld = &held;
    QtMessageHandler prev = qInstallMessageHandler(HoldMessage);
    new QApplication(argc, argv);  // kept until the process ends
    qInstallMessageHandler(prev);
    pHeld = nullptr;
    for (const HeldMessage& m : held) {
        QMessageLogger log(nullptr, 0, nullptr, m.category.constData());
        switch (m.type) {
        case QtDebugMsg:
            log.debug("%s", qUtf8Printable(m.text));
            break;
        case QtInfoMsg:
            log.info("%s", qUtf8Printable(m.text));
            break;
        case QtWarningMsg:
            log.warning("%s", qUtf8Printable(m.text));
            break;
        default:
            log.critical("%s", qUtf8Printable(m.text));
            break;
        }
    }
}

}  // namespace

bool EnsureApplication() {
    auto& qs = Q();
    if (qs.fInitialized)
        return true;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "kivpm";
        static char* argv[] = {arg0, nullptr};
        GpiInternalStartFontConfiguration();
        MakeApplication(argc, argv);
        qs.fOwnApp = true;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    qs.fInitialized = true;
    QApplication::setQuitOnLastWindowClosed(false);
    qs.pPump = new Pump;
    qs.pAccelFilter = new AccelFilter;
    qApp->installEventFilter(qs.pAccelFilter);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qs.pPump,
                     [](QSessionManager&) { SendSaveApplicationForSession(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qs.pPump,
                     [] { SendSaveApplicationOnce(); });
    InstallSignals();
    drg::InstallDragFilter();
    return true;
}

namespace {

// Sends WM_SAVEAPPLICATION to the main window; false when there is none
// yet (or it is still being created).
bool SendSave() {
    auto& qs = Q();
    HWND hwndFrame = WinInternalMainFrame();
    WindowRecord* rec = Find(hwndFrame);
    if (!rec || rec->pFrame->fCreating)
        return false;
    HWND hwndClient = rec->pFrame->hwndClient;
    // The save's own boxes (a profile that cannot be written) are shown
    // even when a signal ends the run.
    const bool fEnding = qs.fEnding;
    qs.fEnding = false;
    qs.fSaving = true;
    WinSendMsg(Find(hwndClient) ? hwndClient : hwndFrame, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    qs.fSaving = false;
    qs.fEnding = qs.fEnding || fEnding;
    return true;
}

}  // namespace

void SendSaveApplicationOnce() {
    auto& qs = Q();
    if (qs.fSaveSent)
        return;
    if (qs.fSaving) {
        // The save running now (the session's) stores the state already.
        qs.fSaveSent = true;
        return;
    }
    qs.fSaveSent = true;
    // Without a main window (or while it is created) the loop's WM_QUIT
    // saves later.
    if (!SendSave())
        qs.fSaveSent = false;
}

void SendSaveApplicationForSession() {
    auto& qs = Q();
    // After the end's save there is nothing left to store; a save already
    // running stores the same.
    if (qs.fSaveSent || qs.fSaving)
        return;
    SendSave();
}

}  // namespace pmwin

using namespace pmwin;

// ---------------------------------------------------------------------------

HAB WinInitialize(ULONG) {
    if (!EnsureApplication())
        return NULLHANDLE;
    // Begun again after WinTerminate: the ends of this session are caught
    // and saved once, as in the first.
    auto& qs = Q();
    if (qs.fTerminated) {
        qs.fTerminated = false;
        qs.fSaveSent = false;
        InstallSignals();
    }
    return kHab;
}

BOOL WinTerminate(HAB) {
    auto& qs = Q();
    if (!qs.fInitialized)
        return FALSE;
    for (HWND h : AllWindows()) {
        WindowRecord* rec = Find(h);
        if (rec && (rec->hwndParent == HWND_DESKTOP || rec->hwndParent == HWND_OBJECT))
            WinDestroyWindow(h);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveSignals();
    qs.fEnding = false;
    qs.fTerminated = true;
    {
        std::lock_guard lock(qs.mtx);
        qs.q.clear();
    }
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB, LONG) {
    return EnsureApplication() ? kHmq : NULLHANDLE;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    return hmq == kHmq ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WindowRecord* rec = Find(hwnd);
    if (!rec || !rec->pfnwp)
        return 0;
    return rec->pfnwp(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hwnd != NULLHANDLE && !WinInternalIsAlive(hwnd))
        return FALSE;
    auto& qs = Q();
    {
        std::lock_guard lock(qs.mtx);
        QMSG qmsg{hwnd, msg, mp1, mp2, 0, {0, 0}, 0};
        qs.q.push_back(qmsg);
    }
    Wake();
    return TRUE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG) {
    auto& qs = Q();
    if (!pqmsg || !EnsureApplication())
        return FALSE;
    for (;;) {
        if (PopMessage(pqmsg, false)) {
            if (pqmsg->msg == WM_QUIT) {
                SendSaveApplicationOnce();
                return FALSE;
            }
            return TRUE;
        }
        qs.fGetMsgWaiting = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        qs.fGetMsgWaiting = false;
        // Widgets of destroyed windows go here, outside every event handler.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG, ULONG fl) {
    auto& qs = Q();
    if (!pqmsg)
        return FALSE;
    if (fl & PM_REMOVE) {
        if (!PopMessage(pqmsg, false))
            return FALSE;
        if (pqmsg->msg == WM_QUIT)
            SendSaveApplicationOnce();
        return TRUE;
    }
    std::lock_guard lock(qs.mtx);
    if (qs.q.empty())
        return FALSE;
    *pqmsg = qs.q.front();
    return TRUE;
}

BOOL WinProcessPending(HAB) {
    auto& qs = Q();
    if (!EnsureApplication())
        return FALSE;
    // Input, painting and timers as the window system has them now; then
    // what was posted, WM_QUIT left for the loop that ends the run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    WinInternalDispatchPosted();
    std::lock_guard lock(qs.mtx);
    const bool fQuit =
        std::any_of(qs.q.begin(), qs.q.end(), [](const QMSG& m) { return m.msg == WM_QUIT; });
    return fQuit || qs.fEnding ? FALSE : TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg)
        return 0;
    if (pqmsg->msg == WM_TIMER)
        Q().timersPending.erase({pqmsg->hwnd, SHORT1FROMMP(pqmsg->mp1)});
    if (pqmsg->hwnd == NULLHANDLE || !Find(pqmsg->hwnd))
        return 0;  // its window is gone: dropped
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

void WinInternalDispatchPosted() {
    QMSG qmsg;
    // Only what is queued now: a handler that posts again is served next time.
    size_t c;
    {
        std::lock_guard lock(Q().mtx);
        c = Q().q.size();
    }
    while (c-- > 0 && PopMessage(&qmsg, true))
        WinDispatchMsg(kHab, &qmsg);
}

// ---------------------------------------------------------------------------
// The default window procedure

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return 0;
    case WM_PAINT: {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        if (hps) {
            WinFillRect(hps, &rcl, 0 /* CLR_BACKGROUND */);
            WinEndPaint(hps);
        }
        return 0;
    }
    case WM_CHAR: {
        // Unhandled keys travel up the owner chain, as in dialogs.
        // A chain that loops back on itself ends instead of recursing forever.
        static int cDepth = 0;
        WindowRecord* rec = Find(hwnd);
        HWND hwndOwner = rec ? rec->hwndOwner : NULLHANDLE;
        if (!hwndOwner || hwndOwner == HWND_DESKTOP || !Find(hwndOwner) || cDepth >= 32)
            return (MRESULT)FALSE;
        ++cDepth;
        MRESULT mr = WinSendMsg(hwndOwner, msg, mp1, mp2);
        --cDepth;
        return mr;
    }
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
            WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Nested modal loops

ULONG WinInternalRunModal(HWND hwnd) {
    if (!Find(hwnd))
        return DID_ERROR;
    auto& qs = Q();
    ModalState& ms = qs.modal[hwnd];
    if (ms.fEnded) {
        // Ended before the loop began (e.g. from WM_INITDLG).
        ULONG ul = ms.ulResult;
        qs.modal.erase(hwnd);
        return ul;
    }
    QEventLoop loop;
    ms.pLoop = &loop;
    WinInternalModalPointer pointer;
    ++qs.cModal;
    qs.modalStack.push_back(hwnd);
    // Messages posted before the loop started are served inside it.
    Wake();
    ModalGuardBegin(hwnd);
    loop.exec();
    ModalGuardEnd(hwnd);
    --qs.cModal;
    std::erase(qs.modalStack, hwnd);
    // The state is kept apart from the record, so that a result given just
    // before the window was destroyed still arrives.
    ULONG ul = qs.modal[hwnd].ulResult;
    qs.modal.erase(hwnd);
    return ul;
}

void WinInternalEndModal(HWND hwnd, ULONG ulResult) {
    if (!Find(hwnd))
        return;
    ModalState& ms = Q().modal[hwnd];
    if (ms.fEnded)
        return;
    ms.fEnded = true;
    ms.ulResult = ulResult;
    if (ms.pLoop)
        ms.pLoop->quit();
}

namespace pmwin {

void ModalForget(HWND hwnd) {
    auto& qs = Q();
    auto it = qs.modal.find(hwnd);
    if (it != qs.modal.end() && !it->second.pLoop)
        qs.modal.erase(it);
}

}  // namespace pmwin

BOOL WinInternalEnding() {
    return Q().fEnding ? TRUE : FALSE;
}

BOOL WinInternalInModal(HWND hwnd) {
    auto& qs = Q();
    auto it = qs.modal.find(hwnd);
    return it != qs.modal.end() && it->second.pLoop && !it->second.fEnded ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Timers: WM_TIMER is queued at most once per timer until dispatched.

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    if (!Find(hwnd) || !EnsureApplication())
        return 0;
    auto& qs = Q();
    if (idTimer == 0)
        idTimer = 0x7FFF;
    auto key = std::make_pair(hwnd, idTimer);
    QTimer*& pt = qs.timers[key];
    if (!pt) {
        pt = new QTimer(qs.pPump);
        QObject::connect(pt, &QTimer::timeout, qs.pPump, [key] {
            auto& s = Q();
            if (s.timersPending.insert(key).second)
                WinPostMsg(key.first, WM_TIMER, MPFROMSHORT(key.second), MPVOID);
        });
    }
    pt->start(std::max<ULONG>(dtTimeout, 1));
    return idTimer;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    auto& qs = Q();
    BOOL fFound = FALSE;
    for (auto it = qs.timers.begin(); it != qs.timers.end();) {
        if (it->first.first == hwnd && (idTimer == 0xFFFFFFFF || it->first.second == idTimer)) {
            delete it->second;
            qs.timersPending.erase(it->first);
            std::lock_guard lock(qs.mtx);
            std::erase_if(qs.q, [&](const QMSG& m) {
                return m.msg == WM_TIMER && m.hwnd == hwnd &&
                       SHORT1FROMMP(m.mp1) == it->first.second;
            });
            it = qs.timers.erase(it);
            fFound = TRUE;
        } else {
            ++it;
        }
    }
    return fFound;
}
