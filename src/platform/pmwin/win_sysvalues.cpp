// System values: screen, pointer and double-click metrics.
#include "platform/pmwin/win_core_internal.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

// Answers a system metric from Qt's primary screen, application font and style, with fixed values
// where there is no screen or style to ask. The application has to exist before any of these can
// be queried, so EnsureApplication comes first and its failure gives 0, as does an unlisted index.
LONG WinQuerySysValue(HWND, LONG iSysValue) {
    if (!pmwin::EnsureApplication())
        return 0;
    QScreen* scr = QGuiApplication::primaryScreen();
    QRect rc = scr ? scr->geometry() : QRect(0, 0, 1024, 768);
    QRect rcAvail = scr ? scr->availableGeometry() : rc;
    // Every screen together, in Qt's coordinates (top-left origin at the
    // primary screen's top-left corner).
    QRect rcDesktop = scr ? scr->virtualGeometry() : rc;
    QStyle* st = QApplication::style();
    switch (iSysValue) {
    case SV_CXSCREEN:
        return rc.width();
    case SV_CYSCREEN:
        return rc.height();
    case SV_CXFULLSCREEN:
        return rcAvail.width();
    case SV_CYFULLSCREEN:
        return rcAvail.height();
    case SV_XDESKTOP:
        return rcDesktop.x();
    case SV_YDESKTOP:
        // The bottom edge of all screens, measured upwards from the primary screen's bottom. With
        // a primary screen 1080 high and a desktop from y 0 to 1440, this is 1080 - 1440 = -360:
        // the desktop reaches 360 pels below the primary screen.
        return rc.height() - (rcDesktop.y() + rcDesktop.height());
    case SV_CXDESKTOP:
        return rcDesktop.width();
    case SV_CYDESKTOP:
        return rcDesktop.height();
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
        return st ? st->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SV_CYTITLEBAR:
        // A style may report 0 here; callers still get at least 1.
        return st ? std::max(st->pixelMetric(QStyle::PM_TitleBarHeight), 1) : 20;
    case SV_CXBORDER:
    case SV_CYBORDER:
        return 1;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
        return st ? std::max(st->pixelMetric(QStyle::PM_DefaultFrameWidth), 1) : 2;
    case SV_CYMENU:
        return st ? std::max(st->pixelMetric(QStyle::PM_MenuBarItemSpacing), 0) +
                        QFontMetrics(QApplication::font()).height() + 8
                  : 24;
    case SV_CXICON:
    case SV_CYICON:
        return 32;
    case SV_CXPOINTER:
    case SV_CYPOINTER:
        return 32;
    case SV_DBLCLKTIME:
        return QApplication::doubleClickInterval();
    case SV_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}
