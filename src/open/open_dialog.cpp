// The file dialog of the Open command, the start-up file and dropped
// directories.

#include "open/open.h"
#include "open/open_internal.h"

#include "platform/pmctls/pmctls.h"
#include "platform/pmwin/pmwin.h"

#include <cstring>

namespace {

// Help asked for in the dialog finds this entry of the help table.
#define ID_OPENDLG_HELP 7000

}  // namespace

MRESULT EXPENTRY TvOpenDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Help asked for in the dialog finds its own help-table entry.
    if (msg == WM_INITDLG)
        WinSetWindowUShort(hwnd, QWS_ID, ID_OPENDLG_HELP);
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

BOOL ShowOpenDialog(HWND hwndOwner, PCSZ pszTitle, PCSZ pszFallback, PSZ pszName) {
    FILEDLG fdg;
    std::memset(&fdg, 0, sizeof fdg);
    fdg.cbSize = sizeof fdg;
    fdg.fl = FDS_OPEN_DIALOG | FDS_HELPBUTTON | FDS_CENTER;
    fdg.pszTitle = const_cast<PSZ>(pszTitle);
    fdg.pfnDlgProc = TvOpenDlgProc;
    PCSZ pszStart = *pszName ? pszName : (pszFallback && *pszFallback ? pszFallback : "*");
    if (!CopyPath(fdg.szFullFile, pszStart))
        std::strcpy(fdg.szFullFile, "*");
    WinFileDlg(HWND_DESKTOP, hwndOwner, &fdg);
    if (fdg.lReturn != DID_OK)
        return FALSE;
    return CopyPath(pszName, fdg.szFullFile);
}
