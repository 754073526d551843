// Turns Qt's drag events on any widget that has an HWND into DM_DRAGOVER,
// DM_DRAGLEAVE and DM_DROP sent to that window's current procedure, so that
// subclassed windows see them too. One filter serves the whole application.

#include "platform/pmwin/win_drag.h"
#include "platform/pmwin/win_for_platform.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

HWND HwndOf(const QWidget* w) {
    return w ? WinInternalHwndFromWidget(w) : NULLHANDLE;
}

USHORT OperationOf(Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (ctrl && shift)
        return DO_LINK;
    if (ctrl)
        return DO_COPY;
    if (shift)
        return DO_MOVE;
    return DO_DEFAULT;
}

// We only read the files; a copy is the honest answer, where the source
// offers one.
Qt::DropAction ActionFor(const QDropEvent* e) {
    return (e->possibleActions() & Qt::CopyAction) ? Qt::CopyAction : e->proposedAction();
}

// A file URI's path as the bytes of the name: percent-decoded byte by byte,
// never through text, so that a name that is not valid UTF-8 arrives as
// the very file it names. Empty for a URI that is not a local file.
std::string LocalPathOf(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    const QString strHost = url.host();
    if (!strHost.isEmpty() && strHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QByteArray abPath =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return abPath.toStdString();
}

std::vector<drg::ItemSource> ItemsOf(const QMimeData* mime) {
    std::vector<drg::ItemSource> items;
    for (const QUrl& url : mime->urls()) {
        drg::ItemSource src;
        std::string path = LocalPathOf(url);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (!path.empty() && path.front() == '/' && path.find('\0') == std::string::npos) {
            src.fLocal = true;
            src.strPath = std::move(path);
        }
        items.push_back(std::move(src));
    }
    return items;
}

// An entry field is Qt's line edit, which takes dropped text itself.
bool TakesDropsItself(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) != nullptr;
}

class DropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pObj, QEvent* pEvent) override {
        // Drag events reach the top-level QWindow first, which hands them on
        // to the widget underneath; only the widget's copy is ours.
        if (!pObj->isWidgetType())
            return false;
        switch (pEvent->type()) {
        case QEvent::DragEnter:
            return Enter(static_cast<QWidget*>(pObj), static_cast<QDragEnterEvent*>(pEvent));
        case QEvent::DragMove:
            return Move(static_cast<QWidget*>(pObj), static_cast<QDragMoveEvent*>(pEvent));
        case QEvent::DragLeave:
            return Leave(static_cast<QWidget*>(pObj));
        case QEvent::Drop:
            return Drop(static_cast<QWidget*>(pObj), static_cast<QDropEvent*>(pEvent));
        default:
            return false;
        }
    }

private:
    void Position(QWidget* w, const QDropEvent* e) {
        QPoint g = w->mapToGlobal(e->position().toPoint());
        RECTL rcl = WinInternalRectFromQt(HWND_DESKTOP, QRect(g, QSize(1, 1)));
        m_pSession->setPosition(static_cast<SHORT>(rcl.xLeft), static_cast<SHORT>(rcl.yBottom),
                                OperationOf(e->modifiers()));
    }

    // Asks the target and answers Qt: TRUE when the drop would be taken.
    bool Ask(QDropEvent* e) {
        MRESULT mr = WinSendMsg(m_hwndTarget, DM_DRAGOVER, MPFROMP(m_pSession->info()), MPVOID);
        m_fTaken = SHORT1FROMMR(mr) == DOR_DROP;
        if (m_fTaken) {
            e->setDropAction(ActionFor(e));
            e->accept();
            return true;
        }
        e->ignore();
        return false;
    }

    void End() {
        m_pSession.reset();
        m_hwndTarget = NULLHANDLE;
        m_pWidget = nullptr;
    }

    bool Enter(QWidget* w, QDragEnterEvent* e) {
        HWND hwnd = HwndOf(w);
        // Only drags that carry a list of files are offered to our windows.
        if (!hwnd || !e->mimeData() || !e->mimeData()->hasUrls())
            return false;
        if (m_pSession && m_hwndTarget != NULLHANDLE && WinIsWindow(NULLHANDLE, m_hwndTarget))
            WinSendMsg(m_hwndTarget, DM_DRAGLEAVE, MPFROMP(m_pSession->info()), MPVOID);
        End();
        m_pSession =
            std::make_unique<drg::DragSession>(ItemsOf(e->mimeData()), OperationOf(e->modifiers()));
        m_hwndTarget = hwnd;
        m_pWidget = w;
        Position(w, e);
        if (Ask(e))
            return true;
        // Refused: a widget that takes drops of its own (an entry field takes
        // dropped text) may still have it.
        if (TakesDropsItself(w)) {
            End();
            return false;
        }
        // Any other window keeps the drag, refused for now, so that Qt goes
        // on reporting its moves: the answer may change with the position or
        // when a modifier key is let go.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }

    bool Move(QWidget* w, QDragMoveEvent* e) {
        if (!m_pSession || w != m_pWidget)
            return false;
        if (!WinIsWindow(NULLHANDLE, m_hwndTarget)) {
            End();
            e->ignore();
            return true;
        }
        Position(w, e);
        Ask(e);
        return true;
    }

    bool Leave(QWidget* w) {
        if (!m_pSession || w != m_pWidget)
            return false;
        if (WinIsWindow(NULLHANDLE, m_hwndTarget))
            WinSendMsg(m_hwndTarget, DM_DRAGLEAVE, MPFROMP(m_pSession->info()), MPVOID);
        End();
        return true;
    }

    bool Drop(QWidget* w, QDropEvent* e) {
        if (!m_pSession || w != m_pWidget)
            return false;
        // The target may run a dialog inside DM_DROP; the session must not be
        // touched by events that arrive meanwhile.
        std::unique_ptr<drg::DragSession> pSession = std::move(m_pSession);
        HWND hwnd = m_hwndTarget;
        const bool fTaken = m_fTaken;
        End();
        if (!fTaken) {
            // Dropped where the target said no: it hears a leave, not a drop.
            e->ignore();
            if (WinIsWindow(NULLHANDLE, hwnd))
                WinSendMsg(hwnd, DM_DRAGLEAVE, MPFROMP(pSession->info()), MPVOID);
            return true;
        }
        e->setDropAction(ActionFor(e));
        e->accept();
        if (WinIsWindow(NULLHANDLE, hwnd))
            WinSendMsg(hwnd, DM_DROP, MPFROMP(pSession->info()), MPVOID);
        return true;
    }

    std::unique_ptr<drg::DragSession> m_pSession;
    bool m_fTaken = false;  // the target's last answer was DOR_DROP
    HWND m_hwndTarget = NULLHANDLE;
    QPointer<QWidget> m_pWidget;
};

}  // namespace

void drg::InstallDragFilter() {
    static DropFilter* pFilter = nullptr;
    if (pFilter || !qApp)
        return;
    pFilter = new DropFilter(qApp);
    qApp->installEventFilter(pFilter);
}
