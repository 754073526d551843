// The alarm: the desktop's beep, whatever the kind asked for.
#include "platform/pmwin/win_standins.h"

#include <QApplication>

BOOL WinAlarm(HWND, ULONG rgfType) {
    if (auto& fnAlarm = pmwin::TheStandIns().fnAlarm)
        fnAlarm(rgfType);
    QApplication::beep();
    return TRUE;
}
