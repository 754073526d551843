// The Set Tabs dialog: the tab width, digits only, and whether tabs move
// to the next stop.
#include "appearance/appearance.h"
#include "appearance/appearance_internal.h"

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

USHORT usTabWidthEdit;
BOOL fTabStopsEdit;
CHAR szTabText[128];

// Removes every non-digit from the field, with one alarm, when there is one.
void FilterDigits(HWND hwndDlg) {
    WinQueryDlgItemText(hwndDlg, EF_TABWIDTH, sizeof(szTabText), szTabText);
    ULONG i = 0;
    while (szTabText[i] >= '0' && szTabText[i] <= '9')
        i++;
    if (!szTabText[i])
        return;
    ULONG j = i;
    for (; szTabText[i]; i++)
        if (szTabText[i] >= '0' && szTabText[i] <= '9')
            szTabText[j++] = szTabText[i];
    szTabText[j] = '\0';
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    WinSetDlgItemText(hwndDlg, EF_TABWIDTH, szTabText);
}

}  // namespace

MRESULT EXPENTRY TabsDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetDlgItemShort(hwndDlg, EF_TABWIDTH, usTabWidthEdit, FALSE);
        WinSendDlgItemMsg(hwndDlg, CB_TABSTOPS, BM_SETCHECK, MPFROMSHORT(fTabStopsEdit ? 1 : 0),
                          MPVOID);
        CenterDialog(hwndDlg);
        return 0;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == EF_TABWIDTH && SHORT2FROMMP(mp1) == EN_CHANGE) {
            FilterDigits(hwndDlg);
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
            // An empty field or a number beyond 16 bits is no width: the
            // conversion fails and the width stays as it was.
            SHORT sWidth = static_cast<SHORT>(usTabWidthEdit);
            WinQueryDlgItemShort(hwndDlg, EF_TABWIDTH, &sWidth, FALSE);
            usTabWidthEdit = static_cast<USHORT>(sWidth);
            fTabStopsEdit = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, CB_TABSTOPS, BM_QUERYCHECK,
                                                           MPVOID, MPVOID)) == 1;
            WinDismissDlg(hwndDlg, TRUE);
            return 0;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}

BOOL TabsCommand(HWND hwndClient) {
    usTabWidthEdit = usTabWidth;
    fTabStopsEdit = fTabStops;
    if (WinDlgBox(HWND_DESKTOP, hwndClient, TabsDlgProc, NULLHANDLE, IDD_TABS, nullptr) != TRUE)
        return FALSE;
    usTabWidth = usTabWidthEdit;
    fTabStops = fTabStopsEdit;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return TRUE;
}
