// The Search, Next and Previous commands: the dialogs in turn, the centring
// of the view on the hit and its mark.
#include "search/search.h"
#include "search/search_internal.h"

#include <string>

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

void PublishHit(BOOL fMarked) {
    // The hit's row and column are the scan's; the mark shows them to the
    // painter and the menus.
    fHitMarked = fMarked;
}

ScanJob MakeScanJob(BOOL fOpposite) {
    ScanJob job;
    job.strTarget = srq.szText;
    job.fRegExp = srq.fRegExp;
    job.fCaseSensitive = srq.fCaseSensitive;
    job.ulCodePage = usCodePage;
    job.lMode = QueryViewMode();
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    job.ulRecFormat = rf.ulFormat;
    const BOOL fReverse = fOpposite ? !srq.fReverse : srq.fReverse;
    job.fReverse = fReverse;
    if (srq.fFromTop) {
        job.ullStartRow = 0;
    } else if (sst.fContinue) {
        // The row beyond the hit: further hits in the hit's row are skipped.
        if (fReverse) {
            if (ullHitRow == 0)
                job.fNothingLeft = TRUE;
            else
                job.ullStartRow = ullHitRow - 1;
        } else {
            job.ullStartRow = ullHitRow + 1;
        }
    } else {
        job.ullStartRow = vs.ullTopRow;
    }
    return job;
}

namespace {

void ShowNotFound(HWND hwnd, const ScanResult* pResult) {
    std::string strText = pszNotFound ? pszNotFound : "";
    if (pResult && pResult->fLimitHit) {
        CHAR sz[256] = "";
        LoadResString(IDS_TOOCOMPLEX, sz, sizeof sz);
        strText += "\n";
        strText += sz;
    }
    WinMessageBox(HWND_DESKTOP, hwnd, strText.c_str(), pszSearchResult, 0, MB_OK | MB_INFORMATION);
}

// One scan with its progress dialog, and the result: TRUE for Again.
// fOpposite: against the request's direction, which stays as it is.
BOOL ScanAndShow(HWND hwnd, BOOL fOpposite = FALSE) {
    // The old hit's row is drawn plain again: without this it kept its
    // exchanged colours after "Target not found!" until the next scroll.
    const BOOL fWasMarked = fHitMarked || fGotoMarked;
    PublishHit(FALSE);
    fGotoMarked = FALSE;
    if (fWasMarked)
        WinInvalidateRect(hwnd, nullptr, FALSE);
    // A compressed file is searched whole, not only as far as it is
    // decoded yet.
    if (!WaitForSpooledInput())
        return FALSE;
    auto spRun = std::make_shared<SearchRun>();
    spRun->job = MakeScanJob(fOpposite);
    // Every occurrence of the target on screen is highlighted from now on.
    SetSearchHighlight(srq.szText, srq.fRegExp, srq.fCaseSensitive);
    const ULONG ulResult =
        WinDlgBox(HWND_DESKTOP, hwnd, SrchingDlgProc, NULLHANDLE, IDD_SEARCHING, spRun.get());
    // However the dialog ended, its scan is over for the window.
    if (spRun->spControl)
        spRun->spControl->Cancel();
    if (ulResult != 1) {
        if (!sst.fCancelled)
            ShowNotFound(hwnd,
                         spRun->fDone.load(std::memory_order_acquire) ? &spRun->result : nullptr);
        return FALSE;
    }
    // A hit beyond the rows read is waited for; given up, the view stays.
    if (!CenterOnRow(ullHitRow, ullHitColumn))
        return FALSE;
    PublishHit(TRUE);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    SHORT cyRow = vs.cyRow;
    return WinDlgBox(HWND_DESKTOP, hwnd, FoundDlgProc, NULLHANDLE, IDD_FOUND, &cyRow) == 1;
}

}  // namespace

void RunSearch(HWND hwnd, USHORT usCmd) {
    if (usCmd == IDM_SEARCH) {
        if (WinDlgBox(HWND_DESKTOP, hwnd, SrchDlgProc, NULLHANDLE, IDD_SEARCH, nullptr) != 1)
            return;
        while (ScanAndShow(hwnd))
            srq.fFromTop = FALSE;  // Again set fContinue
        return;
    }
    // Next and Previous: from the hit, Previous the other way round; Again
    // in the result dialog keeps the way the command went.
    const BOOL fOpposite = usCmd == IDM_SEARCHPREV;
    srq.fFromTop = FALSE;
    do {
        sst.fContinue = TRUE;
    } while (ScanAndShow(hwnd, fOpposite));
}

BOOL SearchHasTarget() {
    return srq.szText[0] != '\0';
}

BOOL SearchCommand(HWND hwnd, USHORT usCmd) {
    switch (usCmd) {
    case IDM_SEARCH:
        RunSearch(hwnd, usCmd);
        return TRUE;
    case IDM_GOTO:
        GotoCommand(hwnd);
        return TRUE;
    case IDM_SEARCHNEXT:
    case IDM_SEARCHPREV:
        // F8 and Shift+F8 reach here whatever the menu shows: like the menu
        // items, they do nothing while no hit is marked.
        if (fHitMarked)
            RunSearch(hwnd, usCmd);
        return TRUE;
    default:
        return FALSE;
    }
}
