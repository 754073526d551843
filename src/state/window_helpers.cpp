// The window chores the dialogs and commands of every part share: the
// title rule, centring a dialog and the end of its procedure, loading a string, the pointer, menu
// item attributes, a text cut to fit, and the -n switch.
#include "state/state.h"

#include "platform/pmwin/pmwin.h"
#include "platform/utf8cut.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

void CopyTextCut(PSZ pszTarget, ULONG cbTarget, PCSZ pszSource) {
    if (!pszTarget || cbTarget == 0)
        return;
    size_t cch = pszSource ? strlen(pszSource) : 0;
    // Do not leave half a character at the end.
    cch = kv::Utf8FitLength(pszSource, cch, cbTarget - 1);
    if (cch)
        memcpy(pszTarget, pszSource, cch);
    pszTarget[cch] = '\0';
}

void ApplyTitleRule() {
    if (fFileLoaded) {
        // The format holds one %s; a name longer than the title buffer is
        // cut, never written past it.
        static CHAR szFormatted[CCHTITLE + CCHMAXPATH];
        const int cch = snprintf(szFormatted, sizeof(szFormatted), pszTitleFormat,
                                 *szShownName ? szShownName : szCurrentFile);
        if (cch >= 0 && static_cast<size_t>(cch) < sizeof(szFormatted))
            snprintf(szFormatted + cch, sizeof(szFormatted) - cch, "%s", szFileNotes);
        CopyTextCut(szTitle, sizeof(szTitle), szFormatted);
        WinStartTimer(hab, hwndClient, TID_LOADING, 1000);
    } else {
        CopyTextCut(szTitle, sizeof(szTitle), pszAppTitle);
    }
    WinSetWindowText(hwndFrame, szTitle);
}

void CenterDialog(HWND hwndDlg) {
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

MRESULT CancelOrDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE || (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL)) {
        WinDismissDlg(hwndDlg, FALSE);
        return 0;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

ULONG LoadResString(ULONG idString, PSZ pszBuffer, ULONG cbBuffer) {
    if (!pszBuffer || cbBuffer == 0)
        return 0;
    LONG cchMax = cbBuffer > 0x7FFFFFFFUL ? 0x7FFFFFFF : static_cast<LONG>(cbBuffer);
    LONG cch = WinLoadString(hab, NULLHANDLE, idString, cchMax, pszBuffer);
    return cch > 0 ? static_cast<ULONG>(cch) : 0;
}

void SetPointer(LONG lPointer) {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, lPointer, FALSE));
}

HWND MainMenu() {
    return hwndMenu ? hwndMenu : WinWindowFromID(hwndFrame, FID_MENU);
}

void SetItemAttr(HWND hwndMenuWnd, USHORT usItem, USHORT usMask, BOOL fOn) {
    WinSendMsg(hwndMenuWnd, MM_SETITEMATTR, MPFROM2SHORT(usItem, TRUE),
               MPFROM2SHORT(usMask, fOn ? usMask : 0));
}

BOOL IsNoListSwitch(PCSZ pszArg) {
    return pszArg && strncasecmp(pszArg, "-n", 2) == 0;
}

BOOL HasNoListSwitch(int iArgC, char** ppszArgV) {
    for (int i = 1; i < iArgC; i++)
        if (IsNoListSwitch(ppszArgV[i]))
            return TRUE;
    return FALSE;
}
