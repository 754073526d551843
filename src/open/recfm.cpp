// The Record format submenu: how the file's bytes fall into rows. A new
// format reopens the file, keeping the top row's byte offset.
#include "open/open.h"
#include "open/open_internal.h"

#include <algorithm>

#include "document/document.h"
#include "history/history.h"
#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

namespace {

// Carries the record length into and out of LreclDlgProc: RecordFormatCommand sets it before
// opening the dialog and reads it back only when the dialog returns TRUE.
ULONG ulLreclEdit = LRECL_DEFAULT;

// The choice with, under Automatic, the descriptor toggles and the length
// it found in the file shown: an explicit format chosen next starts from
// them, and the toggles show them.
RecordChoice ChoiceAsShown() {
    RecordChoice rc = rcFile;
    if (fFileLoaded && RecordChoiceInForce() == RECFM_AUTOMATIC) {
        // The format itself stays as chosen. Only a variable format lends its toggles and only a
        // fixed one its length; for other formats the values stored in rcFile stand.
        RecordFormat rf;
        QueryDocRecordFormat(&rf);
        if (rf.ulFormat == RECFM_VAR || rf.ulFormat == RECFM_VARBLK)
            rc.flVariant = rf.flVariant;
        if (rf.ulFormat == RECFM_FIXED)
            rc.ulLrecl = rf.ulLrecl;
    }
    return rc;
}

}  // namespace

MRESULT EXPENTRY LreclDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetDlgItemShort(hwndDlg, EF_LRECL, static_cast<USHORT>(ulLreclEdit), FALSE);
        CenterDialog(hwndDlg);
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            SHORT s = 0;
            // A failed query or a length out of range shows the message and returns without
            // dismissing, so the dialog stays open and ulLreclEdit keeps its old value.
            if (!WinQueryDlgItemShort(hwndDlg, EF_LRECL, &s, FALSE) || s < LRECL_MIN ||
                s > LRECL_MAX) {
                CHAR sz[128];
                LoadResString(IDS_BADLRECL, sz, sizeof sz);
                WinMessageBox(HWND_DESKTOP, hwndDlg, sz, pszAppTitle, 0, MB_OK | MB_WARNING);
                return 0;
            }
            ulLreclEdit = static_cast<ULONG>(s);
            WinDismissDlg(hwndDlg, TRUE);
            return 0;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}

void ReopenForRecords(HWND hwndClient) {
    if (!fFileLoaded || !*szCurrentFile) {
        ApplyRecordChoice();
        return;
    }
    // The place as a byte offset: the hex row of the top row's first byte.
    ULONGLONG ullHexTop = vs.ullTopRow;
    // This must come before LoadFile, because a row number only has meaning under the format that
    // produced it. In hex view the top row already is the hex row.
    if (QueryViewMode() != VIEW_HEX)
        ConvertTopRow(&ullHexTop, TRUE);
    const ULONG ulHorz = vs.ulHorzOffset;
    SetPointer(SPTR_WAIT);
    // No row is given here, since the old one would be wrong under the new format; ShowPlace sets
    // the place once it is known.
    const BOOL fLoaded = LoadFile(hwndClient, szCurrentFile, NO_ROW, ulHorz, QueryViewMode());
    if (fLoaded) {
        ULONGLONG ullTop = ullHexTop;
        if (QueryViewMode() != VIEW_HEX) {
            // The rows up to that offset must be indexed first.
            const ULONGLONG ullWant = ullHexTop * 16;
            // Hex row 100, for example, means byte 1600: the loop waits until more than 1600 + 2 *
            // LRECL_MAX bytes are read, or until the document is complete, which ends the wait for
            // a shorter file. Both exits reach the matching HurryReader(FALSE).
            HurryReader(TRUE);
            for (;;) {
                ULONGLONG cbRead = 0, cbFile = 0;
                BOOL fComplete = FALSE;
                QueryDocBytes(&cbRead, &cbFile);
                QueryDocExtent(nullptr, nullptr, &fComplete);
                if (fComplete || cbRead > ullWant + 2 * LRECL_MAX)
                    break;
                DosSleep(2);
            }
            HurryReader(FALSE);
            ConvertTopRow(&ullTop, FALSE);
        }
        ShowPlace(ullTop, ulHorz);
    }
    SetPointer(SPTR_ARROW);
    AfterOpen();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}

BOOL RecordFormatCommand(HWND hwndClient, USHORT usCmd) {
    if (usCmd < IDM_RECFM_LINES || usCmd > IDM_RECFM_EXCLUDE)
        return FALSE;
    RecordChoice rc = ChoiceAsShown();
    switch (usCmd) {
    case IDM_RECFM_LITTLE:
        rc.flVariant ^= RECV_LITTLE;
        break;
    case IDM_RECFM_EXCLUDE:
        rc.flVariant ^= RECV_EXCLUDE;
        break;
    case IDM_RECFM_FIXED:
        // A stored length outside the limits is replaced by the default, so the dialog opens with
        // a value it would accept.
        ulLreclEdit =
            rc.ulLrecl >= LRECL_MIN && rc.ulLrecl <= LRECL_MAX ? rc.ulLrecl : LRECL_DEFAULT;
        // Cancelling still counts as handled, and as rc is a local copy, neither rcFile nor
        // rcGlobal has changed.
        if (WinDlgBox(HWND_DESKTOP, hwndClient, LreclDlgProc, NULLHANDLE, IDD_LRECL, nullptr) !=
            TRUE)
            return TRUE;
        rc.ulLrecl = ulLreclEdit;
        rc.ulFormat = RECFM_FIXED;
        break;
    case IDM_RECFM_AUTO:
        rc.ulFormat = RECFM_AUTOMATIC;
        break;
    default:
        // The menu ids must follow the order of the RECFM_ values: the first item gives 0, the
        // next 1. CheckRecordItems relies on the same order in reverse.
        rc.ulFormat = usCmd - IDM_RECFM_LINES;
        break;
    }
    rc.fChosen = TRUE;
    // Set before the reopening, which takes no choice as a parameter.
    rcFile = rc;
    rcGlobal = rc;
    ReopenForRecords(hwndClient);
    return TRUE;
}

void CheckRecordItems(HWND hwndMenuWnd) {
    // A stored format above RECFM_VARBLK is held to that item, so the check mark stays within the
    // format items.
    const ULONG ulItem = RecordChoiceInForce() == RECFM_AUTOMATIC
                             ? IDM_RECFM_AUTO
                             : IDM_RECFM_LINES + std::min<ULONG>(rcFile.ulFormat, RECFM_VARBLK);
    for (USHORT us = IDM_RECFM_LINES; us <= IDM_RECFM_AUTO; ++us)
        SetItemAttr(hwndMenuWnd, us, MIA_CHECKED, us == ulItem);
    const RecordChoice rc = ChoiceAsShown();
    SetItemAttr(hwndMenuWnd, IDM_RECFM_LITTLE, MIA_CHECKED, (rc.flVariant & RECV_LITTLE) != 0);
    SetItemAttr(hwndMenuWnd, IDM_RECFM_EXCLUDE, MIA_CHECKED, (rc.flVariant & RECV_EXCLUDE) != 0);
}

BOOL RecordsChangeWithCodePage() {
    if (RecordChoiceInForce() == RECFM_AUTOMATIC)
        return TRUE;
    RecordFormat rf;
    // Under an explicit choice the answer rests on the format the document reports, not on rcFile.
    QueryDocRecordFormat(&rf);
    return rf.ulFormat != RECFM_LINES;
}
