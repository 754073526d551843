// The Pick command with the Select Previous File dialog, and Previous.

#include "open/open.h"
#include "open/open_internal.h"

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

// Where the Pick dialog took its entry from (it moved it to the front).
ULONG ulPickChosen = 0;

// Puts the front entry back at ulIndex, the others in their order.
void PutBackFront(ULONG ulIndex) {
    for (ULONG i = 0; i < ulIndex; ++i)
        HistoryMoveToFront(ulIndex);
}

// Shows the front entry of the list where it was left, and puts the file
// being left on the list in its place; an empty list leaves everything as
// it is. A file that cannot be shown is named in a box and nothing
// changes: the file shown stays with its title, place and mode, and the
// entry goes back to ulIndex, where it was before the command.
void TakeBackFront(HWND hwndClient, ULONG ulIndex) {
    const HistoryEntry* pe = HistoryFront();
    if (!pe)
        return;
    CHAR szWanted[CCHMAXPATH] = "";
    CopyPath(szWanted, pe->pszPath);
    const ULONGLONG ullTopRow = pe->ullTopRow;
    const ULONG ulHorzOffset = pe->ulHorzOffset;
    const LONG lMode = pe->lViewMode;
    const ULONG ulRecFormat = pe->ulRecFormat;
    const USHORT usPage = static_cast<USHORT>(pe->ulCodePage);
    const ULONGLONG ullTopSub = pe->ullTopSub;
    const std::vector<ULONGLONG> vullMarks = EntryMarks(pe);
    const BOOL fRotated = pe->fRotated;
    APIRET rc = NO_ERROR;
    if (const ULONG ids = OpenProblem(szWanted, FALSE, &rc)) {
        TellOpenProblem(hwndClient, szWanted, ids, rc);
        PutBackFront(ulIndex);
        return;
    }
    const BOOL fWasLoaded = fFileLoaded;
    const ULONGLONG ullWasTop = vs.ullTopRow;
    const ULONG ulWasHorz = vs.ulHorzOffset;
    const LONG lWasMode = QueryViewMode();
    const RecordChoice rcWas = rcFile;
    const USHORT usPageWas = usFileCodePage;
    const std::vector<ULONGLONG> vullWasMarks = ShownMarks();
    const BOOL fWasRotated = RotatedSetShown();
    std::strcpy(szBackupFile, szCurrentFile);
    std::strcpy(szCurrentFile, szWanted);
    rcFile = UnpackRecordChoice(ulRecFormat);
    usFileCodePage = usPage;
    OpenAsRotatedSet(fRotated);
    if (!RestoreFile(hwndClient, ullTopRow, ulHorzOffset, lMode, ullTopSub, vullMarks)) {
        // Refused by the loader after all (memory, or a file changed
        // since): the file shown before is taken back at its place.
        const ULONG ids = OpenProblem(szWanted, TRUE, &rc);
        TellOpenProblem(hwndClient, szWanted, ids, rc);
        std::strcpy(szCurrentFile, szBackupFile);
        rcFile = rcWas;
        usFileCodePage = usPageWas;
        if (fWasLoaded && *szCurrentFile) {
            RestoreFile(hwndClient, ullWasTop, ulWasHorz, lWasMode, 0, vullWasMarks);
        } else {
            SetViewMode(lWasMode);
            ShowPlace(ullWasTop, ulWasHorz);
        }
        SetItemAttr(MainMenu(), IDM_FILEINFO, MIA_DISABLED, !fFileLoaded);
        PutBackFront(ulIndex);
        AfterOpen();
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        return;
    }
    HistoryDeleteFront();
    if (*szBackupFile)
        PushFile(szBackupFile, ullWasTop, ulWasHorz, lWasMode, PackRecordChoice(rcWas), usPageWas,
                 0, vullWasMarks, fWasRotated);
    AfterOpen();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}

void PickFromList(HWND hwndClient) {
    LONG lMode = QueryViewMode();
    if (WinDlgBox(HWND_DESKTOP, hwndClient, PickDlgProc, NULLHANDLE, IDD_PICK, &lMode)) {
        // The dialog has moved the chosen entry to the front.
        TakeBackFront(hwndClient, ulPickChosen);
    } else if (HistoryIsEmpty()) {
        HWND hwnd = MainMenu();
        for (USHORT usId : {IDM_PICK, IDM_PREVIOUS})
            SetItemAttr(hwnd, usId, MIA_DISABLED, TRUE);
    }
}

void PreviousCommand(HWND hwndClient) {
    TakeBackFront(hwndClient, 0);
}

SHORT Selection(HWND hwndDlg) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendDlgItemMsg(hwndDlg, LB_FILES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
}

}  // namespace

BOOL PickCommand(HWND hwndClient, USHORT usCmd) {
    switch (usCmd) {
    case IDM_PICK:
        PickFromList(hwndClient);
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
            ulPickChosen = static_cast<ULONG>(sIndex);
            HistoryMoveToFront(ulPickChosen);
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
