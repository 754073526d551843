// The Font command: the standard font dialog with an Apply that restyles
// the window behind it, and a Cancel after Apply that takes it back.
#include "appearance/appearance.h"
#include "appearance/appearance_internal.h"

#include "platform/pmctls/pmctls.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

#include <cstring>

namespace {

// Kept for the whole run, so the dialog reopens on the last choice.
FONTDLG fontdlg;
CHAR szFamilyName[33];
BOOL fFontDlgReady = FALSE;
// The window the record was built for: a new main window starts afresh.
HWND hwndFontDlgOwner = NULLHANDLE;
BOOL fFontApplied = FALSE;
// What Cancel after Apply puts back.
FATTRS fatKept;
USHORT usFontSizeKept;

CHAR szFontTitle[] = "Select Font";
CHAR szFontPreview[] = "AaBbCc 1234";
CHAR szSystemFace[] = "System Proportional";

// An outline font is sized in whole points; an image font has its own.
USHORT FontSizeOf(const FONTDLG& fd) {
    if (!(fd.fAttrs.fsFontUse & FATTR_FONTUSE_OUTLINE))
        return 0;
    return static_cast<USHORT>((static_cast<ULONG>(fd.fxPointSize) >> 16) * 10);
}

void BuildFontDlg() {
    const BOOL fChosen = fatChosen.usRecordLength != 0;
    std::memset(&fontdlg, 0, sizeof(fontdlg));
    std::memset(szFamilyName, 0, sizeof(szFamilyName));
    fontdlg.cbSize = sizeof(FONTDLG);
    fontdlg.pszTitle = szFontTitle;
    fontdlg.pszPreview = szFontPreview;
    fontdlg.pfnDlgProc = TvFontDlgProc;
    fontdlg.pszFamilyname = szFamilyName;
    if (fChosen)
        std::memcpy(szFamilyName, fatChosen.szFacename, FACESIZE);  // szFamilyName[32] stays 0
    else
        std::memcpy(szFamilyName, szSystemFace, sizeof(szSystemFace));
    fontdlg.usFamilyBufLen = sizeof(szFamilyName);
    fontdlg.fl = FNTS_CENTER | FNTS_HELPBUTTON | FNTS_APPLYBUTTON | FNTS_RESETBUTTON;
    if (fChosen) {
        fontdlg.fl |= FNTS_INITFROMFATTRS;
    } else {
        fontdlg.fxPointSize = MAKEFIXED(10, 0);
        fontdlg.usWeight = FWEIGHT_NORMAL;
        fontdlg.usWidth = FWIDTH_NORMAL;
        fontdlg.fAttrs.usCodePage = 437;
    }
}

}  // namespace

BOOL ShowFontDialog(HWND hwndOwner, HPS hps, LONG lFore, LONG lBack) {
    if (hwndOwner != hwndFontDlgOwner) {
        fFontDlgReady = FALSE;
        hwndFontDlgOwner = hwndOwner;
    }
    if (!fFontDlgReady)
        BuildFontDlg();
    fatKept = fatChosen;
    usFontSizeKept = usFontSize;
    fFontApplied = FALSE;

    fontdlg.hpsScreen = hps;
    fontdlg.clrFore = lFore;
    fontdlg.clrBack = lBack;

    WinFontDlg(HWND_DESKTOP, hwndOwner, &fontdlg);
    if (fontdlg.lReturn == DID_OK) {
        fFontDlgReady = TRUE;
        fatChosen = fontdlg.fAttrs;
        usFontSize = FontSizeOf(fontdlg);
        return TRUE;
    }
    if (fFontApplied) {
        fatChosen = fatKept;
        usFontSize = usFontSizeKept;
        WinSendMsg(hwndOwner, UM_FONTCHANGED, MPVOID, MPVOID);
    }
    return FALSE;
}

MRESULT EXPENTRY TvFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        // Help asked for in the dialog finds the help-table entry 1000.
        WinSetWindowUShort(hwnd, QWS_ID, 1000);
        break;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_APPLY_BUTTON) {
            fatChosen = fontdlg.fAttrs;
            usFontSize = FontSizeOf(fontdlg);
            fFontApplied = TRUE;
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), UM_FONTCHANGED, MPVOID, MPVOID);
        }
        break;
    default:
        break;
    }
    return WinDefFontDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT FontChanged(HWND hwndClient) {
    // A Cancel after Apply that restores "no font chosen" goes back to the
    // window's default font: an empty record with the default size would
    // otherwise draw in a font one point high.
    pfatActive = fatChosen.usRecordLength != 0 ? &fatChosen : nullptr;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return 0;
}

void FontCommand(HWND hwndClient) {
    HPS hps = WinGetPS(hwndClient);
    if (ShowFontDialog(hwndClient, hps, lForeColor, lBackColor)) {
        pfatActive = &fatChosen;
        WinInvalidateRect(hwndClient, nullptr, FALSE);
    }
    WinReleasePS(hps);
}
