// System pointers: one application-wide override cursor stands for the
// pointer the viewer set, except while a modal window runs.
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmwin/win_for_platform.h"
#include "platform/pmwin/win_standins.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <vector>

namespace {

constexpr HPOINTER kPointerBase = 0x7000;

// The pointer set at each level: [0] outside every modal window, one more
// for each modal window that runs. A level shows the pointer set in it, or
// the normal one when none was.
struct PointerState {
    std::vector<LONG> levels{SPTR_ARROW};
    bool fOverride = false;
    // A pointer noted while nothing was on screen waits for the loop.
    bool fPending = false;
};

PointerState& Pointer() {
    static PointerState s;
    return s;
}

Qt::CursorShape ShapeOf(LONG iptr) {
    switch (iptr) {
    case SPTR_WAIT:
        return Qt::WaitCursor;
    case SPTR_TEXT:
        return Qt::IBeamCursor;
    case SPTR_MOVE:
        return Qt::SizeAllCursor;
    case SPTR_SIZENWSE:
        return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW:
        return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE:
        return Qt::SizeHorCursor;
    case SPTR_SIZENS:
        return Qt::SizeVerCursor;
    case SPTR_SIZE:
        return Qt::SizeAllCursor;
    case SPTR_ILLEGAL:
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}

}  // namespace

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr < SPTR_ARROW || iptr > SPTR_ILLEGAL)
        return NULLHANDLE;
    return kPointerBase + iptr;
}

// Shows the top level's pointer: one application-wide override at most,
// none for the normal pointer.
static void ApplyPointer() {
    auto& ps = Pointer();
    const LONG iptr = ps.levels.back();
    if (iptr == SPTR_ARROW) {
        if (ps.fOverride)
            QApplication::restoreOverrideCursor();
        ps.fOverride = false;
        return;
    }
    if (ps.fOverride)
        QApplication::changeOverrideCursor(QCursor(ShapeOf(iptr)));
    else
        QApplication::setOverrideCursor(QCursor(ShapeOf(iptr)));
    ps.fOverride = true;
}

// While the main window is being made hidden and no other window of the
// program is up, a pointer reaches no one. Put on then, the wait pointer
// would have its images loaded when the frame is shown, only to be replaced
// by the normal pointer before the frame's first paint: it is put on at the
// loop's next turn instead, as the pointer set by then.
static bool NoWindowUpWhileMaking() {
    const pmwin::WindowRecord* rec = pmwin::Find(WinInternalMainFrame());
    if (!rec || !rec->pFrame || !rec->pFrame->fCreating)
        return false;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return false;
    return true;
}

static void ShowPointer() {
    auto& ps = Pointer();
    if (!NoWindowUpWhileMaking()) {
        ApplyPointer();
        return;
    }
    if (ps.fPending)
        return;
    ps.fPending = true;
    QTimer::singleShot(0, qApp, [] {
        Pointer().fPending = false;
        ApplyPointer();
    });
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    if (hptr < kPointerBase + SPTR_ARROW || hptr > kPointerBase + SPTR_ILLEGAL ||
        !pmwin::EnsureApplication())
        return FALSE;
    LONG iptr = (LONG)(hptr - kPointerBase);
    if (pmwin::TheStandIns().fnPointer)
        pmwin::TheStandIns().fnPointer(iptr);
    Pointer().levels.back() = iptr;
    ShowPointer();
    return TRUE;
}

WinInternalModalPointer::WinInternalModalPointer() {
    Pointer().levels.push_back(SPTR_ARROW);
    if (QCoreApplication::instance())
        ShowPointer();
}

WinInternalModalPointer::~WinInternalModalPointer() {
    auto& ps = Pointer();
    if (ps.levels.size() > 1)
        ps.levels.pop_back();
    if (QCoreApplication::instance())
        ShowPointer();
}

LONG WinInternalPointerShown() {
    return Pointer().levels.back();
}
