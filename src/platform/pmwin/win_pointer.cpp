// System pointers: one application-wide override cursor stands for the
// pointer the viewer set.
#include "platform/pmwin/win_core.h"
#include "platform/pmwin/win_standins.h"

#include <QApplication>
#include <QCursor>

namespace {

constexpr HPOINTER kPointerBase = 0x7000;

struct PointerState {
    bool fOverride = false;
};

PointerState& Pointer() {
    static PointerState s;
    return s;
}

Qt::CursorShape ShapeOf(LONG iptr) {
    switch (iptr) {
    case SPTR_WAIT:     return Qt::WaitCursor;
    case SPTR_TEXT:     return Qt::IBeamCursor;
    case SPTR_MOVE:     return Qt::SizeAllCursor;
    case SPTR_SIZENWSE: return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW: return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE:   return Qt::SizeHorCursor;
    case SPTR_SIZENS:   return Qt::SizeVerCursor;
    case SPTR_SIZE:     return Qt::SizeAllCursor;
    case SPTR_ILLEGAL:  return Qt::ForbiddenCursor;
    default:            return Qt::ArrowCursor;
    }
}

}  // namespace

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr < SPTR_ARROW || iptr > SPTR_ILLEGAL)
        return NULLHANDLE;
    return kPointerBase + iptr;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    if (hptr < kPointerBase + SPTR_ARROW || hptr > kPointerBase + SPTR_ILLEGAL || !pmwin::EnsureApplication())
        return FALSE;
    auto& ps = Pointer();
    LONG iptr = (LONG)(hptr - kPointerBase);
    if (pmwin::TheStandIns().fnPointer) pmwin::TheStandIns().fnPointer(iptr);
    if (iptr == SPTR_ARROW) {
        if (ps.fOverride)
            QApplication::restoreOverrideCursor();
        ps.fOverride = false;
        return TRUE;
    }
    // One override at most, whatever the callers' nesting.
    if (ps.fOverride)
        QApplication::changeOverrideCursor(QCursor(ShapeOf(iptr)));
    else
        QApplication::setOverrideCursor(QCursor(ShapeOf(iptr)));
    ps.fOverride = true;
    return TRUE;
}

