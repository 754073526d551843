// The product information box.
#include "shell/shell.h"

#include "platform/pmwin/pmwin.h"

MRESULT EXPENTRY AboutDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        CenterDialog(hwndDlg);
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            WinDismissDlg(hwndDlg, 1);
            return 0;
        }
        break;
    default:
        break;
    }
    // Esc's Cancel command and the rest: the default dialog handling.
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
