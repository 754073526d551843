// The main window's placement: the "Window" record.

#include "shell/shell.h"

#include "history/history.h"

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"

#include <cstdint>

// Carries the main window's position, size and minimized or maximized state from one run to the
// next through a record in the user profile. SaveWindowPos writes the record; RestoreWindowPos
// reads it back and uses its rectangle only if IsPlacementVisible finds that it still meets the
// desktop. Otherwise the frame keeps the place it was created with. Each path of the restore ends
// by showing the frame, which was created hidden.
BOOL IsPlacementVisible(LONG x, LONG y, LONG cx, LONG cy) {
    // The whole desktop, every screen together: a window left on a second
    // screen comes back there, one on a screen that is gone does not.
    // Sums in 64 bits: a damaged record's values must not overflow.
    const std::int64_t xDesktop = WinQuerySysValue(HWND_DESKTOP, SV_XDESKTOP);
    const std::int64_t yDesktop = WinQuerySysValue(HWND_DESKTOP, SV_YDESKTOP);
    const std::int64_t xRightEdge = xDesktop + WinQuerySysValue(HWND_DESKTOP, SV_CXDESKTOP);
    const std::int64_t yTopEdge = yDesktop + WinQuerySysValue(HWND_DESKTOP, SV_CYDESKTOP);
    const std::int64_t cyTitle = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const std::int64_t right = std::int64_t{x} + cx;
    const std::int64_t top = std::int64_t{y} + cy;
    // Touching edges count as visible: on a desktop from 0 to 1920, a window 800 wide passes at x
    // = -800 and fails at -801. The last test keeps the title bar's lower edge from lying above
    // the desktop, out of the mouse's reach: with the desktop's top at 1080 and a title bar 20
    // high, top may be at most 1100.
    return x <= xRightEdge && y <= yTopEdge && right >= xDesktop && top >= yDesktop &&
           top - cyTitle <= yTopEdge;
}

BOOL SaveWindowPos(HWND hwndFrame) {
    SWP swp{};
    if (!WinQueryWindowPos(hwndFrame, &swp))
        return FALSE;
    PlacementRecord rec{};
    rec.ulState = swp.fl & WINDOW_STATE_MASK;
    rec.ulIconY = WinQueryWindowUShort(hwndFrame, QWS_YMINIMIZE);
    rec.ulIconX = WinQueryWindowUShort(hwndFrame, QWS_XMINIMIZE);
    // The current rectangle of a minimized or maximized frame is not the one to come back to, so
    // the frame's restore words are saved instead.
    if (rec.ulState) {
        rec.cy = WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE);
        rec.cx = WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE);
        rec.y = WinQueryWindowUShort(hwndFrame, QWS_YRESTORE);
        rec.x = WinQueryWindowUShort(hwndFrame, QWS_XRESTORE);
    } else {
        rec.cy = swp.cy;
        rec.cx = swp.cx;
        rec.y = swp.y;
        rec.x = swp.x;
    }
    return PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &rec, sizeof rec);
}

BOOL RestoreWindowPos(HWND hwndFrame) {
    PlacementRecord rec{};
    ULONG cbStored = 0;
    ULONG cb = sizeof rec;
    // A shorter record is not a placement; a longer one is read by its
    // leading bytes.
    if (!PrfQueryProfileSize(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &cbStored) ||
        cbStored < sizeof rec ||
        !PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &rec, &cb) ||
        cb != sizeof rec) {
        WinShowWindow(hwndFrame, TRUE);
        return FALSE;
    }
    WinSetWindowUShort(hwndFrame, QWS_YMINIMIZE, static_cast<USHORT>(rec.ulIconY));
    WinSetWindowUShort(hwndFrame, QWS_XMINIMIZE, static_cast<USHORT>(rec.ulIconX));
    const BOOL fVisible = IsPlacementVisible(rec.x, rec.y, rec.cx, rec.cy);
    const ULONG ulState = rec.ulState & WINDOW_STATE_MASK;
    if (ulState) {
        if (fVisible) {
            WinSetWindowUShort(hwndFrame, QWS_CYRESTORE, static_cast<USHORT>(rec.cy));
            WinSetWindowUShort(hwndFrame, QWS_CXRESTORE, static_cast<USHORT>(rec.cx));
            WinSetWindowUShort(hwndFrame, QWS_YRESTORE, static_cast<USHORT>(rec.y));
            WinSetWindowUShort(hwndFrame, QWS_XRESTORE, static_cast<USHORT>(rec.x));
        }
        // Without SWP_SIZE and SWP_MOVE the zeros are ignored. The restore words set above take
        // effect when the user later restores the window.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, ulState | SWP_SHOW | SWP_ACTIVATE);
    } else if (fVisible) {
        WinSetWindowPos(hwndFrame, NULLHANDLE, rec.x, rec.y, rec.cx, rec.cy,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    } else {
        WinShowWindow(hwndFrame, TRUE);
    }
    return TRUE;
}
