// What the window tests of inputs that arrive over time (pipes, compressed
// files, rotated sets) share: the shown document's rows, and a wait that
// runs the loop, with the loading timer's look sent as the loop would send
// it, until a condition holds.
#pragma once

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

// The text of row ullRow, or "<none>".
inline std::string Row(ULONGLONG ullRow) {
    CHAR ach[512];
    ULONG cb = 0;
    if (FetchRow(ullRow, ach, sizeof ach, &cb) != 0)
        return "<none>";
    return std::string(ach, std::min<ULONG>(cb, sizeof ach));
}

// The rows the document holds so far.
inline ULONGLONG Rows() {
    ULONGLONG c = 0;
    ULONG ul = 0;
    BOOL f = FALSE;
    QueryDocExtent(&c, &ul, &f);
    return c;
}

// Dispatches what is posted until fDone holds; FALSE after 60 s.
inline bool PumpUntil(const std::function<bool()>& fDone) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < tEnd) {
        QMSG qmsg{};
        while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &qmsg);
        QApplication::processEvents();
        if (fDone())
            return true;
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        usleep(2000);
    }
    return false;
}
