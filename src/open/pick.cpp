// The Pick command with the Select Previous File dialog, and Previous.

#include "open/open.h"

#include "history/history.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"

#include <cstring>

namespace {

// The Pick dialog's state while it is open.
LONG lPickViewMode = 0;
PFNWP pfnOldListProc = nullptr;

// Shared end of Pick and Previous: szCurrentFile holds the file taken back,
// szBackupFile the one being left.
void SwitchBack(HWND hwndClient, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode) {
    if (*szBackupFile)
        PushShownFile(szBackupFile);
    RestoreFile(hwndClient, ullTopRow, ulHorzOffset, lMode);
    AfterOpen();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}

// Takes the front entry off the list and shows it where it was left; an
// empty list leaves everything as it is.
static void TakeBackFront(HWND hwndClient) {
    std::strcpy(szBackupFile, szCurrentFile);
    ULONGLONG ullTopRow = 0;
    ULONG ulHorzOffset = 0;
    LONG lSavedMode = lViewMode;
    HistoryPop(szCurrentFile, &ullTopRow, &ulHorzOffset, &lSavedMode);
    if (!*szCurrentFile) {
        std::strcpy(szCurrentFile, szBackupFile);
        return;
    }
    SwitchBack(hwndClient, ullTopRow, ulHorzOffset, lSavedMode);
}

void PickCommand(HWND hwndClient) {
    LONG lMode = lViewMode;
    if (WinDlgBox(HWND_DESKTOP, hwndClient, PickDlgProc, NULLHANDLE, IDD_PICK, &lMode)) {
        // The dialog has moved the chosen entry to the front.
        TakeBackFront(hwndClient);
    } else if (HistoryIsEmpty()) {
        HWND hwnd = MainMenu();
        for (USHORT usId : {IDM_PICK, IDM_PREVIOUS})
            SetItemAttr(hwnd, usId, MIA_DISABLED, TRUE);
    }
}

void PreviousCommand(HWND hwndClient) {
    TakeBackFront(hwndClient);
}

SHORT Selection(HWND hwndDlg) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendDlgItemMsg(hwndDlg, LB_FILES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
}

}  // namespace

BOOL HistoryCommand(HWND hwndClient, USHORT usCmd) {
    switch (usCmd) {
    case IDM_PICK:
        PickCommand(hwndClient);
        return TRUE;
    case IDM_PREVIOUS:
        PreviousCommand(hwndClient);
        return TRUE;
    default:
        return FALSE;
    }
}

MRESULT EXPENTRY PickDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        WinSendDlgItemMsg(hwnd, LB_FILES, LM_DELETEALL, MPVOID, MPVOID);
        if (const LONG* plMode = static_cast<const LONG*>(PVOIDFROMMP(mp2)))
            lPickViewMode = *plMode;
        for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
            WinSendDlgItemMsg(hwnd, LB_FILES, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                              MPFROMP(p->pszPath));
        WinSendDlgItemMsg(hwnd, LB_FILES, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        pfnOldListProc = WinSubclassWindow(WinWindowFromID(hwnd, LB_FILES), ListSubclassProc);
        CenterDialog(hwnd);
        return MRFROMLONG(FALSE);
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == LB_FILES && SHORT2FROMMP(mp1) == LN_ENTER)
            return WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID);
        break;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
            SHORT sIndex = Selection(hwnd);
            if (sIndex < 0)
                return MRFROMLONG(0);  // nothing chosen: stay open
            HistoryMoveToFront(static_cast<ULONG>(sIndex));
            WinDismissDlg(hwnd, TRUE);
            return MRFROMLONG(0);
        }
        case PB_DELETE: {
            SHORT sIndex = Selection(hwnd);
            if (sIndex < 0)
                return MRFROMLONG(0);
            HistoryMoveToFront(static_cast<ULONG>(sIndex));
            HistoryDeleteFront();
            if (HistoryIsEmpty()) {
                WinDismissDlg(hwnd, FALSE);
                return MRFROMLONG(0);
            }
            WinSendDlgItemMsg(hwnd, LB_FILES, LM_DELETEITEM, MPFROMSHORT(sIndex), MPVOID);
            WinSendDlgItemMsg(hwnd, LB_FILES, LM_SETTOPINDEX, MPFROMSHORT(0), MPVOID);
            WinSendDlgItemMsg(hwnd, LB_FILES, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
            return MRFROMLONG(0);
        }
        default:
            break;
        }
        break;
    case UM_OPENFILE: {
        // The list box shows the list item for item: a file it cannot take
        // (it is full) does not go on the list either, and the drop fails.
        PCSZ pszPath = static_cast<PCSZ>(PVOIDFROMMP(mp1));
        if (!pszPath || !HistoryPush(pszPath, 0, 0, lPickViewMode))
            return MRFROMLONG(DROP_REFUSED);
        const SHORT sIndex = static_cast<SHORT>(SHORT1FROMMR(
            WinSendDlgItemMsg(hwnd, LB_FILES, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(pszPath))));
        if (sIndex != 0) {
            HistoryDeleteFront();
            return MRFROMLONG(DROP_REFUSED);
        }
        return MRFROMLONG(0);
    }
    case UM_OPENDIR:
        return MRFROMLONG(0);
    default:
        break;
    }
    return CancelOrDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ListSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case DM_DRAGLEAVE:
        return MRFROMLONG(0);
    case DM_DRAGOVER:
        return QueryDragOver(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)), TRUE);
    case DM_DROP:
        return DropFiles(WinQueryWindow(hwnd, QW_PARENT), static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
    default:
        return pfnOldListProc ? pfnOldListProc(hwnd, msg, mp1, mp2)
                              : WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
