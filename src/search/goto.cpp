// The Go to command: a line number (in the hex view an offset in hex) to
// put in the middle of the window, as a search puts its hit.
#include "search/search.h"
#include "search/search_internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

namespace {

#define CCHGOTO 32

// What was typed last, for the run: a line and an offset apart.
CHAR szLastLine[CCHGOTO] = "";
CHAR szLastOffset[CCHGOTO] = "";
// The row the dialog accepted, and what the user asked for.
ULONGLONG ullGotoRow = 0;
ULONGLONG ullAsked = 0;

BOOL InHex() {
    return QueryViewMode() == VIEW_HEX;
}

}  // namespace

BOOL ParseGotoText(PCSZ psz, BOOL fHex, ULONGLONG* pullValue) {
    // Blanks around the number are forgiven; anything else is not.
    while (*psz == ' ')
        ++psz;
    const char* pszEnd = psz + std::strlen(psz);
    while (pszEnd > psz && pszEnd[-1] == ' ')
        --pszEnd;
    if (psz == pszEnd)
        return FALSE;
    ULONGLONG ull = 0;
    int cDigits = 0;
    if (!fHex) {
        for (const char* p = psz; p < pszEnd; ++p) {
            if (!std::isdigit(static_cast<unsigned char>(*p)) || ++cDigits > 19)
                return FALSE;
            ull = ull * 10 + static_cast<ULONGLONG>(*p - '0');
        }
        if (ull == 0)
            return FALSE;
        *pullValue = ull;
        return TRUE;
    }
    // 0x1A2B, 1A2B, or the dump's own form 0000:1A2B (the colon once,
    // between the high and the low half).
    if (pszEnd - psz > 2 && psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X'))
        psz += 2;
    BOOL fColon = FALSE;
    for (const char* p = psz; p < pszEnd; ++p) {
        if (*p == ':') {
            if (fColon || p == psz || p + 1 == pszEnd)
                return FALSE;
            fColon = TRUE;
            continue;
        }
        const int c = std::tolower(static_cast<unsigned char>(*p));
        const int v = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0 || ++cDigits > 16)
            return FALSE;
        ull = ull * 16 + static_cast<ULONGLONG>(v);
    }
    *pullValue = ull;
    return TRUE;
}

MRESULT EXPENTRY GotoDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetDlgItemText(hwndDlg, ST_GOTO, InHex() ? "Offset (hex):" : "Line number:");
        WinSendDlgItemMsg(hwndDlg, EF_GOTO, EM_SETTEXTLIMIT, MPFROMSHORT(CCHGOTO - 1), MPVOID);
        WinSetDlgItemText(hwndDlg, EF_GOTO, InHex() ? szLastOffset : szLastLine);
        CenterDialog(hwndDlg);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, EF_GOTO));
        return MRFROMSHORT(TRUE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            CHAR sz[CCHGOTO] = "";
            WinQueryDlgItemText(hwndDlg, EF_GOTO, sizeof sz, sz);
            ULONGLONG ull = 0;
            if (!ParseGotoText(sz, InHex(), &ull)) {
                CHAR szText[128] = "", szCaption[32] = "";
                LoadResString(InHex() ? IDS_BADOFFSET : IDS_BADLINE, szText, sizeof szText);
                LoadResString(IDS_GOTO, szCaption, sizeof szCaption);
                WinMessageBox(HWND_DESKTOP, hwndDlg, szText, szCaption, 0, MB_OK | MB_ERROR);
                return 0;
            }
            std::strcpy(InHex() ? szLastOffset : szLastLine, sz);
            ullAsked = ull;
            const ULONGLONG ullRow = InHex() ? ull / 16 : ull - 1;
            ullGotoRow = ullRow;
            WinDismissDlg(hwndDlg, 1);
            return 0;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}

void GotoCommand(HWND hwnd) {
    if (WinDlgBox(HWND_DESKTOP, hwnd, GotoDlgProc, NULLHANDLE, IDD_GOTO, nullptr) != 1 ||
        !fFileLoaded)
        return;
    ULONGLONG ullRow = ullGotoRow;
    // Waits, with the wait pointer and the reader hurried, for the row;
    // given up, the view stays where it was.
    if (!WaitForViewRows(ullRow + 1))
        return;
    const BOOL fThere = ullRow < vs.ullRows;
    if (!fThere)
        ullRow = vs.ullRows > 0 ? vs.ullRows - 1 : 0;
    if (!CenterOnRow(ullRow, 0))
        return;
    fGotoMarked = TRUE;
    ullGotoMarkRow = ullRow;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (fThere)
        return;
    // The last line is shown before the box tells why.
    WinUpdateWindow(hwnd);
    CHAR szFormat[128] = "", szText[192] = "", szCaption[32] = "";
    LoadResString(IDS_GOTO, szCaption, sizeof szCaption);
    if (InHex()) {
        LoadResString(IDS_PASTENDHEX, szFormat, sizeof szFormat);
        std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long long>(ullAsked));
    } else {
        LoadResString(IDS_PASTEND, szFormat, sizeof szFormat);
        std::snprintf(szText, sizeof szText, szFormat, static_cast<unsigned long long>(ullAsked),
                      static_cast<unsigned long long>(ullRow + 1));
    }
    WinMessageBox(HWND_DESKTOP, hwnd, szText, szCaption, 0, MB_OK | MB_INFORMATION);
}
