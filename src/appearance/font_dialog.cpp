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

// The window's default font as the record described it when no font was
// chosen: an OK on it unchanged keeps the default font, none chosen.
BOOL fDefaultDescribed = FALSE;
CHAR szDefaultFamily[33];
LONG lDefaultTenths;
ULONG flDefaultStyle;

LONG Tenths(FIXED fx) {
    return static_cast<LONG>((static_cast<long long>(fx) * 10 + 32768) / 65536);
}

// An outline font is sized in whole points; an image font has its own.
USHORT FontSizeOf(const FONTDLG& fd) {
    if (!(fd.fAttrs.fsFontUse & FATTR_FONTUSE_OUTLINE))
        return 0;
    return static_cast<USHORT>((static_cast<ULONG>(fd.fxPointSize) >> 16) * 10);
}

// The record opens the dialog on the font the window is drawn with: the
// chosen one at its own size and style, or else the presentation space's
// default font as its metrics describe it.
void BuildFontDlg(HPS hps) {
    const BOOL fChosen = fatChosen.usRecordLength != 0;
    fDefaultDescribed = FALSE;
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
    fontdlg.usWidth = FWIDTH_NORMAL;
    if (fChosen) {
        fontdlg.fl |= FNTS_INITFROMFATTRS;
        fontdlg.fAttrs = fatChosen;
        // An image font (size 0) is left to the size it draws at.
        fontdlg.fxPointSize = MAKEFIXED(usFontSize / 10, (usFontSize % 10) * 65536 / 10);
        fontdlg.flStyle = fatChosen.fsSelection & (FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
        fontdlg.usWeight = (fatChosen.fsSelection & FATTR_SEL_BOLD) ? FWEIGHT_BOLD : FWEIGHT_NORMAL;
        return;
    }
    fontdlg.fxPointSize = MAKEFIXED(10, 0);
    fontdlg.usWeight = FWEIGHT_NORMAL;
    fontdlg.fAttrs.usCodePage = 437;
    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm) && fm.szFamilyname[0]) {
        std::memset(szFamilyName, 0, sizeof(szFamilyName));
        std::memcpy(szFamilyName, fm.szFamilyname, FACESIZE);
        if (fm.sNominalPointSize > 0)
            fontdlg.fxPointSize =
                MAKEFIXED(fm.sNominalPointSize / 10, (fm.sNominalPointSize % 10) * 65536 / 10);
        if (fm.fsSelection & FM_SEL_ITALIC)
            fontdlg.flStyle |= FATTR_SEL_ITALIC;
        if (fm.fsSelection & FM_SEL_BOLD) {
            fontdlg.flStyle |= FATTR_SEL_BOLD;
            fontdlg.usWeight = FWEIGHT_BOLD;
        }
        fDefaultDescribed = TRUE;
        std::memcpy(szDefaultFamily, szFamilyName, sizeof(szDefaultFamily));
        lDefaultTenths = Tenths(fontdlg.fxPointSize);
        flDefaultStyle = fontdlg.flStyle;
    }
}

// The dialog left the default font as it described it.
BOOL DefaultFontUnchanged() {
    return fatKept.usRecordLength == 0 && fDefaultDescribed &&
           std::strncmp(szFamilyName, szDefaultFamily, sizeof(szFamilyName)) == 0 &&
           Tenths(fontdlg.fxPointSize) == lDefaultTenths &&
           (fontdlg.flStyle & (FATTR_SEL_BOLD | FATTR_SEL_ITALIC)) == flDefaultStyle;
}

// What the dialog handed out becomes the chosen font; the window's default
// font handed back unchanged stays the default font, none chosen.
void TakeDialogFont() {
    if (fontdlg.fAttrs.usRecordLength == 0 || DefaultFontUnchanged()) {
        fatChosen = fatKept;
        usFontSize = usFontSizeKept;
        return;
    }
    fatChosen = fontdlg.fAttrs;
    usFontSize = FontSizeOf(fontdlg);
}

}  // namespace

BOOL ShowFontDialog(HWND hwndOwner, HPS hps, LONG lFore, LONG lBack) {
    if (hwndOwner != hwndFontDlgOwner) {
        fFontDlgReady = FALSE;
        hwndFontDlgOwner = hwndOwner;
    }
    if (!fFontDlgReady)
        BuildFontDlg(hps);
    else if (fatChosen.usRecordLength != 0)
        fontdlg.fAttrs.usCodePage = fatChosen.usCodePage;  // the code page chosen since
    fatKept = fatChosen;
    usFontSizeKept = usFontSize;
    fFontApplied = FALSE;

    fontdlg.hpsScreen = hps;
    fontdlg.clrFore = lFore;
    fontdlg.clrBack = lBack;

    WinFontDlg(HWND_DESKTOP, hwndOwner, &fontdlg);
    if (fontdlg.lReturn == DID_OK) {
        fFontDlgReady = TRUE;
        TakeDialogFont();
        // The record reopens on the size drawn: whole points.
        if (fatChosen.usRecordLength != 0 && usFontSize != 0)
            fontdlg.fxPointSize = MAKEFIXED(usFontSize / 10, 0);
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
            TakeDialogFont();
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
    // "No font chosen" (a Cancel after Apply, or an OK on the default font
    // unchanged) goes back to the window's default font: an empty record
    // with the default size would otherwise draw in a font one point high.
    pfatActive = fatChosen.usRecordLength != 0 ? &fatChosen : nullptr;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return 0;
}

void FontCommand(HWND hwndClient) {
    HPS hps = WinGetPS(hwndClient);
    if (ShowFontDialog(hwndClient, hps, lForeColor, lBackColor))
        FontChanged(hwndClient);
    WinReleasePS(hps);
}
