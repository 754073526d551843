// The Text Search dialog, the progress dialog and the result dialog.
#include "search/search_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/pmwin/pmwin.h"
#include "platform/utf8cut.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

BOOL Checked(HWND hwndDlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

void Check(HWND hwndDlg, USHORT id, BOOL f) {
    WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(f ? 1 : 0), MPVOID);
}

// A text cut at the buffer's end must not end inside a character.
void TrimPartialCharacter(PSZ psz) {
    psz[kv::Utf8CompleteLength(psz, std::strlen(psz))] = '\0';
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
        if (!kv::Utf8IsContinuation(static_cast<unsigned char>(srq.szText[i])))
            ++ulChar;
    CHAR szFormat[128] = "";
    LoadResString(IDS_BADPATTERN, szFormat, sizeof szFormat);
    CHAR szText[512];
    std::snprintf(szText, sizeof szText, szFormat, szReason, static_cast<unsigned long>(ulChar));
    WinMessageBox(HWND_DESKTOP, hwndDlg, szText, "Text Search", 0, MB_OK | MB_ERROR);
}

}  // namespace

void ReleaseCompiled() {
    if (srq.pCompiled)
        RegRelease(srq.pCompiled);
    srq.pCompiled = nullptr;
}

BOOL CompileTarget() {
    ReleaseCompiled();
    srq.pCompiled = RegCompile(srq.szText);
    return srq.pCompiled ? TRUE : FALSE;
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

void FormatProgress(ULONGLONG ullStart, ULONGLONG ullNow, BOOL fReverse, ULONGLONG ullRows,
                    ULONG ulReadPermille, PSZ pszOut, ULONG cbOut) {
    const ULONGLONG cRows =
        (fReverse ? ullStart - std::min(ullNow, ullStart) : ullNow - std::min(ullNow, ullStart));
    CHAR szFormat[96] = "";
    if (ullRows == 0) {
        LoadResString(IDS_SEARCHED, szFormat, sizeof szFormat);
        std::snprintf(pszOut, cbOut, szFormat, static_cast<unsigned long long>(cRows));
        return;
    }
    // Where the scan is in the file: its row among the rows indexed, scaled
    // by the share of the file read so far (rows of a log are much alike).
    const double dAt = std::min(1.0, double(ullNow) / double(ullRows)) *
                       (std::min<ULONG>(ulReadPermille, 1000) / 1000.0);
    LoadResString(IDS_SEARCHEDPCT, szFormat, sizeof szFormat);
    std::snprintf(pszOut, cbOut, szFormat, static_cast<unsigned long long>(cRows),
                  static_cast<unsigned long>(dAt * 100.0));
}

namespace {

SearchRun* RunOf(HWND hwndDlg) {
    return static_cast<SearchRun*>(WinQueryWindowPtr(hwndDlg, QWL_USER));
}

void ShowProgress(HWND hwndDlg) {
    const SearchRun* pRun = RunOf(hwndDlg);
    if (!pRun)
        return;
    CHAR sz[128];
    FormatProgress(pRun->job.ullStartRow, pRun->ullRowNow.load(std::memory_order_relaxed),
                   pRun->job.fReverse, pRun->ullRowsKnown.load(std::memory_order_relaxed),
                   pRun->ulReadPermille.load(std::memory_order_relaxed), sz, sizeof sz);
    WinSetDlgItemText(hwndDlg, ST_PROGRESS, sz);
}

}  // namespace

void SearchRun::Progress(const ScanProgress& prog) {
    ullRowNow.store(prog.ullRowNow, std::memory_order_relaxed);
    ullRowsKnown.store(prog.ullRowsKnown, std::memory_order_relaxed);
    ulReadPermille.store(prog.ulReadPermille, std::memory_order_relaxed);
}

void SearchRun::Done(const ScanResult& r) {
    // The result is complete before fDone is set (release) and before the
    // post; the dialog reads it only after both (acquire on fDone). The
    // scan then lets go of this run: nothing of it runs after its post
    // that the main thread relies on.
    result = r;
    fDone.store(true, std::memory_order_release);
    if (!r.fCancelled)
        WinPostMsg(
            hwndDlg, UM_SEARCHDONE, MPFROMSHORT(r.fFound ? 1 : 0),
            r.fFound ? MPFROM2SHORT(static_cast<USHORT>(r.ullRow), static_cast<USHORT>(r.ullColumn))
                     : MPVOID);
}

MRESULT EXPENTRY SrchingDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        auto* pRun = static_cast<SearchRun*>(mp2);
        WinSetWindowPtr(hwndDlg, QWL_USER, pRun);
        WinSetDlgItemText(hwndDlg, ST_TARGET, pRun ? pRun->job.strTarget.c_str() : "");
        sst.fCancelled = FALSE;
        CenterDialog(hwndDlg);
        if (pRun) {
            pRun->hwndDlg = hwndDlg;
            pRun->spControl = StartScan(pRun->job, pRun->shared_from_this());
        }
        // Without a thread the dialog stays open until the user cancels it.
        if (pRun && pRun->spControl) {
            ShowProgress(hwndDlg);
            // A few times a second, from what the scan wrote last.
            WinStartTimer(NULLHANDLE, hwndDlg, TID_PROGRESS, PROGRESS_INTERVAL);
        }
        return 0;
    }
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != TID_PROGRESS)
            break;
        ShowProgress(hwndDlg);
        return 0;

    case UM_SEARCHDONE: {
        // Only the message of this dialog's own scan, once it is complete
        // (a cancelled scan posts nothing).
        const SearchRun* pRun = RunOf(hwndDlg);
        if (!pRun || !pRun->fDone.load(std::memory_order_acquire))
            return 0;
        if (pRun->result.fFound) {
            ullHitRow = pRun->result.ullRow;
            ullHitColumn = pRun->result.ullColumn;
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
        if (const SearchRun* pRun = RunOf(hwndDlg); pRun && pRun->spControl)
            pRun->spControl->Cancel();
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
