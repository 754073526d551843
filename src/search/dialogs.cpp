// The Text Search dialog, the progress dialog and the result dialog.
#include "search/search_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

// The record's owner: scans hold a reference, so releasing it here while a
// cancelled scan still finishes its row does not free it under that scan.
std::shared_ptr<REGEXP> spCompiled;

BOOL Checked(HWND hwndDlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

void Check(HWND hwndDlg, USHORT id, BOOL f) {
    WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(f ? 1 : 0), MPVOID);
}

// A text cut at the buffer's end must not end inside a character.
void TrimPartialCharacter(PSZ psz) {
    size_t cb = std::strlen(psz);
    size_t i = cb;
    while (i > 0 && (static_cast<UCHAR>(psz[i - 1]) & 0xC0) == 0x80)
        --i;
    if (i == 0)
        return;
    const UCHAR b = static_cast<UCHAR>(psz[i - 1]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    if (cb - (i - 1) < n)
        psz[i - 1] = '\0';
}

// Why the pattern did not compile, in a box over the Text Search dialog.
void ShowCompileError(HWND hwndDlg) {
    CHAR szReason[256] = "";
    ULONG ulOffset = 0;
    if (!RegQueryError(szReason, sizeof szReason, &ulOffset))
        return;
    // The position in characters of the pattern, counted from 1.
    ULONG ulChar = 1;
    for (ULONG i = 0; i < ulOffset && srq.szText[i]; ++i)
        if ((static_cast<UCHAR>(srq.szText[i]) & 0xC0) != 0x80)
            ++ulChar;
    CHAR szFormat[128] = "";
    LoadResString(IDS_BADPATTERN, szFormat, sizeof szFormat);
    CHAR szText[512];
    std::snprintf(szText, sizeof szText, szFormat, szReason, static_cast<unsigned long>(ulChar));
    WinMessageBox(HWND_DESKTOP, hwndDlg, szText, "Text Search", 0, MB_OK | MB_ERROR);
}

}  // namespace

void ReleaseCompiled() {
    spCompiled.reset();
    srq.pCompiled = nullptr;
}

BOOL CompileTarget() {
    ReleaseCompiled();
    PREGEXP p = RegCompile(srq.szText);
    if (!p)
        return FALSE;
    spCompiled = std::shared_ptr<REGEXP>(p, RegRelease);
    srq.pCompiled = p;
    return TRUE;
}

std::shared_ptr<REGEXP> CompiledRef() {
    return spCompiled;
}

MRESULT EXPENTRY SrchDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        srq.fFromTop = FALSE;
        // The field holds what the request can: typing beyond that is refused.
        WinSendDlgItemMsg(hwndDlg, EF_SEARCHTEXT, EM_SETTEXTLIMIT, MPFROMSHORT(CCHSEARCHTEXT - 1),
                          MPVOID);
        WinSetDlgItemText(hwndDlg, EF_SEARCHTEXT, srq.szText);
        Check(hwndDlg, srq.fReverse ? RB_REVERSE : RB_FORWARD, TRUE);
        Check(hwndDlg, CB_FROMTOP, FALSE);
        Check(hwndDlg, CB_CASESENSITIVE, srq.fCaseSensitive);
        Check(hwndDlg, CB_REGEXP, srq.fRegExp);
        CenterDialog(hwndDlg);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, EF_SEARCHTEXT));
        return MRFROMSHORT(TRUE);  // the focus is set
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
            CHAR szTyped[CCHSEARCHTEXT];
            WinQueryDlgItemText(hwndDlg, EF_SEARCHTEXT, sizeof szTyped, szTyped);
            TrimPartialCharacter(szTyped);
            if (!szTyped[0]) {
                WinMessageBox(HWND_DESKTOP, hwndDlg, "You must specify a search text.",
                              "Text Search", 0, MB_OK | MB_ERROR);
                return 0;
            }
            std::memcpy(srq.szText, szTyped, sizeof szTyped);
            srq.fReverse = Checked(hwndDlg, RB_REVERSE);
            srq.fFromTop = Checked(hwndDlg, CB_FROMTOP);
            srq.fCaseSensitive = Checked(hwndDlg, CB_CASESENSITIVE);
            srq.fRegExp = Checked(hwndDlg, CB_REGEXP);
            if (srq.fRegExp && !CompileTarget()) {
                ShowCompileError(hwndDlg);
                return 0;
            }
            WinDismissDlg(hwndDlg, 1);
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

void FormatProgress(ULONGLONG ulStart, ULONGLONG ulNow, BOOL fReverse, ULONGLONG ulRows,
                    ULONG ulReadPermille, PSZ pszOut, ULONG cbOut) {
    const ULONGLONG cRows =
        (fReverse ? ulStart - std::min(ulNow, ulStart) : ulNow - std::min(ulNow, ulStart));
    CHAR szFormat[96] = "";
    if (ulRows == 0) {
        LoadResString(IDS_SEARCHED, szFormat, sizeof szFormat);
        std::snprintf(pszOut, cbOut, szFormat, static_cast<unsigned long long>(cRows));
        return;
    }
    // Where the scan is in the file: its row among the rows indexed, scaled
    // by the share of the file read so far (rows of a log are much alike).
    const double dAt = std::min(1.0, double(ulNow) / double(ulRows)) *
                       (std::min<ULONG>(ulReadPermille, 1000) / 1000.0);
    LoadResString(IDS_SEARCHEDPCT, szFormat, sizeof szFormat);
    std::snprintf(pszOut, cbOut, szFormat, static_cast<unsigned long long>(cRows),
                  static_cast<unsigned long>(dAt * 100.0));
}

namespace {

void ShowProgress(HWND hwndDlg) {
    const std::shared_ptr<ScanJob>& spJob = spCurrentScan;
    if (!spJob || spJob->hwndDlg != hwndDlg)
        return;
    CHAR sz[128];
    FormatProgress(spJob->ullStartRow, spJob->ullRowNow.load(std::memory_order_relaxed),
                   spJob->fReverse, spJob->ullRowsKnown.load(std::memory_order_relaxed),
                   spJob->ulReadPermille.load(std::memory_order_relaxed), sz, sizeof sz);
    WinSetDlgItemText(hwndDlg, ST_PROGRESS, sz);
}

}  // namespace

MRESULT EXPENTRY SrchingDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetDlgItemText(hwndDlg, ST_TARGET, srq.szText);
        sst.fCancelled = FALSE;
        CenterDialog(hwndDlg);
        // Without a thread the dialog stays open until the user cancels it.
        if (spCurrentScan && StartScan(spCurrentScan, hwndDlg)) {
            ShowProgress(hwndDlg);
            // A few times a second, from what the scan wrote last.
            WinStartTimer(NULLHANDLE, hwndDlg, TID_PROGRESS, PROGRESS_INTERVAL);
        }
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != TID_PROGRESS)
            break;
        ShowProgress(hwndDlg);
        return 0;

    case UM_SEARCHDONE: {
        // Only the message of this dialog's own scan, once it is complete.
        const std::shared_ptr<ScanJob>& spJob = spCurrentScan;
        if (!spJob || spJob->hwndDlg != hwndDlg || !spJob->fDone.load(std::memory_order_acquire))
            return 0;
        if (spJob->fFound) {
            ullHitRow = spJob->ullRow;
            ullHitColumn = spJob->ullColumn;
        }
        sst.fContinue = FALSE;
        WinStopTimer(NULLHANDLE, hwndDlg, TID_PROGRESS);
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) != DID_CANCEL)
            break;
        [[fallthrough]];
    case WM_CLOSE:
        // The scan stops before its next row; nothing waits for it.
        if (spCurrentScan)
            spCurrentScan->fCancel.store(true);
        sst.fCancelled = TRUE;
        sst.fContinue = FALSE;
        WinStopTimer(NULLHANDLE, hwndDlg, TID_PROGRESS);
        WinDismissDlg(hwndDlg, 0);
        return 0;
    default:
        break;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

MRESULT EXPENTRY FoundDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        const HWND hwndOwner = WinQueryWindow(hwndDlg, QW_OWNER);
        const LONG lRowHeight = mp2 ? *static_cast<const SHORT*>(mp2) : 0;
        RECTL rcl = {};
        SWP swp = {};
        if (hwndOwner && WinQueryWindowRect(hwndOwner, &rcl) && WinQueryWindowPos(hwndDlg, &swp)) {
            POINTL ptl = {0, 0};
            WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptl, 1);
            const LONG cw = rcl.xRight - rcl.xLeft, ch = rcl.yTop - rcl.yBottom;
            const LONG dw = swp.cx, dh = swp.cy;
            const LONG x = cw > dw ? ptl.x + (cw - dw) / 2 : ptl.x;
            LONG y = ch > dh ? ptl.y + (ch - dh) / 2 - (lRowHeight + dh) / 2 : ptl.y;
            // Below the screen: above the middle instead.
            if (y < 0)
                y = ptl.y + lRowHeight + (ch - dh) / 2 + dh / 2;
            WinSetWindowPos(hwndDlg, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
        }
        CHAR sz[24];
        std::snprintf(sz, sizeof sz, "%llu", static_cast<unsigned long long>(ullHitRow) + 1);
        WinSetDlgItemText(hwndDlg, ST_ROW, sz);
        std::snprintf(sz, sizeof sz, "%llu", static_cast<unsigned long long>(ullHitColumn) + 1);
        WinSetDlgItemText(hwndDlg, ST_COLUMN, sz);
        sst.fContinue = FALSE;
        return 0;
    }
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            sst.fContinue = TRUE;
            WinDismissDlg(hwndDlg, 1);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}
