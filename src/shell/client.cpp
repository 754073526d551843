// The client window: its dispatcher, its creation and destruction, the
// title rule and the two helpers for dialogs.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "appearance/appearance.h"
#include "document/document.h"
#include "history/history.h"
#include "open/open.h"
#include "platform/helpmgr/helpmgr.h"
#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"
#include "resources/resource.h"
#include "view/view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        return CreateClient(hwnd);
    case WM_DESTROY:
        return DestroyClient(hwnd);

    case WM_COMMAND:
        return ShellCommand(hwnd, mp1, mp2);
    case WM_INITMENU:
        return ShellInitMenu(hwnd);
    case WM_CONTEXTMENU:
        return ShellContextMenu(hwnd, mp1, mp2);
    case WM_CHORD:
        return ShellChord(hwnd);

    case WM_PAINT:
        return ViewPaint(hwnd);
    case WM_SIZE:
        return ViewSize(hwnd, mp1, mp2);
    case WM_VSCROLL:
        return ViewVScroll(hwnd, mp1, mp2);
    case WM_HSCROLL:
        return ViewHScroll(hwnd, mp1, mp2);
    case WM_CHAR:
        return ViewChar(hwnd, mp1, mp2);
    case WM_TIMER:
        return ViewTimer(hwnd, mp1, mp2);

    case WM_SAVEAPPLICATION:
        return SaveApplication(hwnd);

    case HM_ERROR:
    case HM_QUERY_KEYS_HELP:
        return HelpMessage(hwnd, msg, mp1);

    case DM_DRAGLEAVE:
    case DM_DRAGOVER:
    case DM_DROP:
    case UM_OPENFILE:
    case UM_OPENDIR:
        return OpenDragMsg(hwnd, msg, mp1, mp2);

    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The start-up strings, in the order of their ids 1 to 6.
static PSZ* const appszStartup[] = {
    &pszAppTitle, &pszTitleFormat, &pszOpenTitle,
    &pszSearchResult, &pszNotFound, &pszProfileError,
};

static void LoadStartupStrings()
{
    // The copies made by an earlier main window of this process (tests make
    // several) are given back before new ones are taken.
    static PSZ apszOwned[sizeof(appszStartup) / sizeof(appszStartup[0])] = {};
    static CHAR szNone[1] = "";
    for (ULONG i = 0; i < sizeof(appszStartup) / sizeof(appszStartup[0]); i++) {
        szTitle[0] = '\0';
        LoadResString(IDS_APPTITLE + i, szTitle, sizeof(szTitle));
        if (apszOwned[i]) {
            *appszStartup[i] = szNone;
            free(apszOwned[i]);
        }
        // A string that cannot be copied stays empty: no title is better
        // than no window.
        apszOwned[i] = strdup(szTitle);
        if (apszOwned[i])
            *appszStartup[i] = apszOwned[i];
    }
    szTitle[0] = '\0';
}

static void SetMenuAttr(HWND hwndMenuWnd, USHORT usItem, USHORT usMask, USHORT usValue)
{
    WinSendMsg(hwndMenuWnd, MM_SETITEMATTR, MPFROM2SHORT(usItem, TRUE),
               MPFROM2SHORT(usMask, usValue));
}

MRESULT CreateClient(HWND hwnd)
{
    hwndClient = hwnd;
    hwndFrame = WinQueryWindow(hwnd, QW_PARENT);
    // The frame controls exist already; the view's set-up of the scroll
    // bars during the start-up load needs them before step 8.
    hwndMenu    = WinWindowFromID(hwndFrame, FID_MENU);
    hwndVScroll = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    hwndHScroll = WinWindowFromID(hwndFrame, FID_HORZSCROLL);

    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));   // 1
    LoadStartupStrings();                                                               // 2
    ReadBringToTop();                                                                   // 3
    ReadSettingsStep(hwnd);                                                             // 4
    MeasureCell(hwnd);                                                                  // 5
    fFileLoaded = OpenStartupFile(hwnd);                                                // 6
    SetViewMode(lViewMode);                                                             // 7

    hwndMenu    = WinWindowFromID(hwndFrame, FID_MENU);                                 // 8
    SetMenuAttr(hwndMenu, usCodePage, MIA_CHECKED, MIA_CHECKED);
    hwndVScroll = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    hwndHScroll = WinWindowFromID(hwndFrame, FID_HORZSCROLL);

    EnablePickPrevious(hwnd);                                                           // 9

    ApplyTitleRule();                                                                   // 10
    if (fFileLoaded)
        SetMenuAttr(hwndMenu, IDM_FILEINFO, MIA_DISABLED, 0);

    RestoreWindowPos(hwndFrame);                                                        // 11

    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));  // 12
    return 0;
}

MRESULT DestroyClient(HWND)
{
    FreePopupMenu();
    // The reader thread may still be reading into the buffer.
    StopReader();
    FreeDocument();
    return 0;
}

void CopyTextCut(PSZ pszTarget, ULONG cbTarget, PCSZ pszSource)
{
    if (!pszTarget || cbTarget == 0)
        return;
    size_t cch = pszSource ? strlen(pszSource) : 0;
    if (cch >= cbTarget) {
        cch = cbTarget - 1;
        // Do not leave half a character at the end.
        while (cch > 0 && (static_cast<UCHAR>(pszSource[cch]) & 0xC0) == 0x80)
            cch--;
    }
    if (cch)
        memcpy(pszTarget, pszSource, cch);
    pszTarget[cch] = '\0';
}

void ApplyTitleRule()
{
    if (fFileLoaded) {
        // The format holds one %s; a name longer than the title buffer is
        // cut, never written past it.
        static CHAR szFormatted[CCHTITLE + CCHMAXPATH];
        snprintf(szFormatted, sizeof(szFormatted), pszTitleFormat, szCurrentFile);
        CopyTextCut(szTitle, sizeof(szTitle), szFormatted);
        WinStartTimer(hab, hwndClient, TID_LOADING, 1000);
    } else {
        CopyTextCut(szTitle, sizeof(szTitle), pszAppTitle);
    }
    WinSetWindowText(hwndFrame, szTitle);
}

void CenterDialog(HWND hwndDlg)
{
    RECTL rclClient = {};
    SWP swpDlg = {};
    if (!WinQueryWindowRect(hwndClient, &rclClient) || !WinQueryWindowPos(hwndDlg, &swpDlg))
        return;
    LONG cxClient = rclClient.xRight - rclClient.xLeft;
    LONG cyClient = rclClient.yTop - rclClient.yBottom;
    LONG x = swpDlg.x;
    LONG y = swpDlg.y;
    if (cxClient > swpDlg.cx)
        x += (cxClient - swpDlg.cx) / 2;
    if (cyClient > swpDlg.cy)
        y += (cyClient - swpDlg.cy) / 2;
    WinSetWindowPos(hwndDlg, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}

ULONG LoadResString(ULONG idString, PSZ pszBuffer, ULONG cbBuffer)
{
    if (!pszBuffer || cbBuffer == 0)
        return 0;
    LONG cchMax = cbBuffer > 0x7FFFFFFFUL ? 0x7FFFFFFF : static_cast<LONG>(cbBuffer);
    LONG cch = WinLoadString(hab, NULLHANDLE, idString, cchMax, pszBuffer);
    return cch > 0 ? static_cast<ULONG>(cch) : 0;
}
