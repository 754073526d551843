// Help: the help instance, the four help commands, the keys-help answer and
// the Help Manager's error box.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "platform/helpmgr/helpmgr.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"

#include <cstdio>

// Start-up step 3: the instance from its record. NULLHANDLE when the help
// library cannot be loaded; the help commands then reach no window.
HWND CreateHelp(HAB habApp) {
    static CHAR szHelpTitle[] = "Help for Talvex KIV for PM";
    static CHAR szLibrary[] = "kivpm.hlp";
    HELPINIT hinit = {};
    hinit.cb = sizeof(hinit);
    hinit.ulReturnCode = 0;
    hinit.pszTutorialName = nullptr;
    hinit.phtHelpTable = PHELPTABLE_FROM_RESID(ID_HELPTABLE);
    hinit.hmodHelpTableModule = NULLHANDLE;
    hinit.hmodAccelActionBarModule = NULLHANDLE;
    hinit.idAccelTable = 0;
    hinit.idActionBar = 0;
    hinit.pszHelpWindowTitle = szHelpTitle;
    hinit.fShowPanelId = 0;
    hinit.pszHelpLibraryName = szLibrary;
    return WinCreateHelpInstance(habApp, &hinit);
}

MRESULT HelpCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    ULONG msg = 0;
    switch (SHORT1FROMMP(mp1)) {
    case IDM_HELP_INDEX:
        msg = HM_HELP_INDEX;
        break;
    case IDM_HELP_GENERAL:
        msg = HM_EXT_HELP;
        break;
    case IDM_HELP_USING:
        msg = HM_DISPLAY_HELP;
        break;
    case IDM_HELP_KEYS:
        msg = HM_KEYS_HELP;
        break;
    default:
        break;
    }
    // Without an instance the message reaches no window: nothing is shown.
    if (msg && hwndHelp)
        WinSendMsg(hwndHelp, msg, MPVOID, MPVOID);
    return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
}

MRESULT HelpMessage(HWND hwnd, ULONG msg, MPARAM mp1) {
    if (msg == HM_QUERY_KEYS_HELP)
        return MRFROMSHORT(IDM_HELP_KEYS);
    // HM_ERROR
    const ULONG ulError = LONGFROMMP(mp1);
    if (ulError == HMERR_HELPITEM_NOT_FOUND)
        snprintf(szTitle, sizeof(szTitle),
                 "Sorry, Help not yet available for this section of the program.");
    else
        snprintf(szTitle, sizeof(szTitle),
                 "Help Manager Error 0x%08x, please inform Talvex Software.",
                 static_cast<unsigned>(ulError));
    WinMessageBox(HWND_DESKTOP, hwnd, szTitle, "Help Manager", 0, MB_OK | MB_WARNING);
    return 0;
}
