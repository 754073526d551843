// The Filter dialog: the target, its flags as Text Search has them,
// "Lines that do not match" and "Marks and matches".
#include "filter/filter_internal.h"

#include <cstdio>
#include <cstring>

#include "platform/pmwin/pmwin.h"
#include "platform/regexput/regexput.h"
#include "platform/utf8cut.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

// Shows the Filter dialog and checks the typed target before the caller's FilterRequest is
// changed. RunFilterDialog passes the request as the creation parameter; FilterDlgProc keeps the
// pointer in QWL_USER, fills the controls from it and writes the answer back on OK. An empty
// target or a pattern that does not compile keeps the dialog open with the request untouched.
#define CCHFILTERTEXT 1024

BOOL Checked(HWND hwndDlg, USHORT id) {
    // A button can also answer 2, for indeterminate; only 1 counts as checked.
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

void Check(HWND hwndDlg, USHORT id, BOOL f) {
    WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(f ? 1 : 0), MPVOID);
}

// Why the pattern did not compile, in a box over the dialog.
void ShowCompileError(HWND hwndDlg, PCSZ pszTyped) {
    CHAR szReason[256] = "";
    ULONG ulOffset = 0;
    // No pattern is passed in, so this has to be asked right after the RegCompile that failed.
    if (!RegQueryError(szReason, sizeof szReason, &ulOffset))
        return;
    // The offset counts bytes, the message characters from 1, so bytes that continue a UTF-8
    // character are not counted. In "é(" the "(" has offset 2 and is reported as character 2.
    ULONG ulChar = 1;
    for (ULONG i = 0; i < ulOffset && pszTyped[i]; ++i)
        if (!kv::Utf8IsContinuation(static_cast<unsigned char>(pszTyped[i])))
            ++ulChar;
    CHAR szFormat[128] = "";
    LoadResString(IDS_BADPATTERN, szFormat, sizeof szFormat);
    CHAR szText[512];
    std::snprintf(szText, sizeof szText, szFormat, szReason, static_cast<unsigned long>(ulChar));
    WinMessageBox(HWND_DESKTOP, hwndDlg, szText, "Filter", 0, MB_OK | MB_ERROR);
}

MRESULT EXPENTRY FilterDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        auto* pReq = static_cast<FilterRequest*>(mp2);
        // Later messages do not carry the pointer, so it is kept with the window; the request must
        // live until the dialog ends.
        WinSetWindowPtr(hwndDlg, QWL_USER, pReq);
        WinSendDlgItemMsg(hwndDlg, EF_FILTERTEXT, EM_SETTEXTLIMIT, MPFROMSHORT(CCHFILTERTEXT - 1),
                          MPVOID);
        if (pReq) {
            WinSetDlgItemText(hwndDlg, EF_FILTERTEXT, pReq->strTarget.c_str());
            Check(hwndDlg, CB_FILTERCASE, pReq->fCaseSensitive);
            Check(hwndDlg, CB_FILTERREGEXP, pReq->fRegExp);
            Check(hwndDlg, CB_FILTERNOT, pReq->fInvert);
            Check(hwndDlg, CB_FILTERMARKS, pReq->fMarks);
        }
        CenterDialog(hwndDlg);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, EF_FILTERTEXT));
        return MRFROMSHORT(TRUE);
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            auto* pReq = static_cast<FilterRequest*>(WinQueryWindowPtr(hwndDlg, QWL_USER));
            CHAR szTyped[CCHFILTERTEXT];
            WinQueryDlgItemText(hwndDlg, EF_FILTERTEXT, sizeof szTyped, szTyped);
            // Text cut to fit the buffer can end inside a UTF-8 character, so the incomplete tail
            // is dropped before the target is tested or stored.
            szTyped[kv::Utf8CompleteLength(szTyped, std::strlen(szTyped))] = '\0';
            if (!szTyped[0]) {
                WinMessageBox(HWND_DESKTOP, hwndDlg, "You must specify a search text.", "Filter", 0,
                              MB_OK | MB_ERROR);
                return 0;
            }
            const BOOL fRegExp = Checked(hwndDlg, CB_FILTERREGEXP);
            if (fRegExp) {
                // Compiled only as a test and released at once; the request carries the text, not
                // the compiled pattern.
                PREGEXP pre = RegCompile(szTyped);
                if (!pre) {
                    ShowCompileError(hwndDlg, szTyped);
                    return 0;
                }
                RegRelease(pre);
            }
            if (pReq) {
                pReq->strTarget = szTyped;
                pReq->fCaseSensitive = Checked(hwndDlg, CB_FILTERCASE);
                pReq->fRegExp = fRegExp;
                pReq->fInvert = Checked(hwndDlg, CB_FILTERNOT);
                pReq->fMarks = Checked(hwndDlg, CB_FILTERMARKS);
            }
            WinDismissDlg(hwndDlg, 1);
            return 0;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}

}  // namespace

BOOL RunFilterDialog(HWND hwndOwner, FilterRequest* pReq) {
    // The result is the value given to WinDismissDlg, 1 for OK; a dialog that could not be created
    // reads as FALSE too.
    return WinDlgBox(HWND_DESKTOP, hwndOwner, FilterDlgProc, NULLHANDLE, IDD_FILTER, pReq) == 1;
}
