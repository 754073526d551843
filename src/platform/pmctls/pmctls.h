// The standard file dialog.
//
// WinFileDlg shows the dialog modally and fills in the FILEDLG record:
// szFullFile goes in as the starting point ("/docs/*.txt": the directory
// /docs with the pattern *.txt; "/docs/a.txt": /docs with a.txt proposed;
// a name without "/" is taken in the current directory) and comes back as
// the chosen file's full path when lReturn is DID_OK. A hook procedure
// (pfnDlgProc) receives the dialog's messages, WM_INITDLG first (mp2 the
// FILEDLG, which QWL_USER of the dialog also holds), and passes what it does
// not handle to WinDefFileDlgProc.
#pragma once

#include "platform/pmdef.h"
#include "platform/pmwin/pmwin.h"

// fl
#define FDS_CENTER        0x00000001UL  // centred over the owner, else at (x, y) of the owner
#define FDS_HELPBUTTON    0x00000008UL  // a Help button, which sends WM_HELP to the dialog
#define FDS_OPEN_DIALOG   0x00000100UL
#define FDS_SAVEAS_DIALOG 0x00000200UL

// lSRC
#define FDS_SUCCESSFUL        0
#define FDS_ERR_PATH_TOO_LONG 2
#define FDS_ERR_BAD_PARAM     3

// The dialog's window id unless usDlgId gives one, and its Help button's.
#define DID_FILE_DIALOG 256
#define DID_HELP_PB     267

struct FILEDLG {
    ULONG cbSize;  // sizeof(FILEDLG)
    ULONG fl;      // FDS_*
    ULONG ulUser;
    LONG lReturn;      // DID_OK or DID_CANCEL
    LONG lSRC;         // FDS_SUCCESSFUL or FDS_ERR_*
    PSZ pszTitle;      // null: "Open" or "Save As"
    PSZ pszOKButton;   // null: the default text
    PFNWP pfnDlgProc;  // the hook, or null
    HMODULE hMod;
    CHAR szFullFile[CCHMAXPATH];
    USHORT usDlgId;
    SHORT x;  // without FDS_CENTER: position relative to the owner
    SHORT y;
};
using PFILEDLG = FILEDLG*;

// Returns a nonzero value when the dialog ran, NULLHANDLE when the record
// was refused (lSRC tells why). The result of the dialog is in lReturn.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------
// The standard font dialog.
//
// WinFontDlg shows the dialog modally over the fonts of the screen: a family
// list (with a "Fixed-width fonts only" check box, remembered for the run),
// a style list, a size list with a field for any size, and a sample of
// pszPreview in clrFore on clrBack. The hook (pfnDlgProc) gets WM_INITDLG
// (mp2 the FONTDLG, which QWL_USER of the dialog also holds) and every
// WM_COMMAND before the dialog acts on it, and passes them on to
// WinDefFontDlgProc. When Apply or OK reaches the hook, the record already
// holds the font shown: fAttrs, fxPointSize, usWeight, usWidth, flStyle and
// the family name (its plain name, without a foundry). A Cancel leaves
// those fields as they went in, and so does an OK or Apply on the font of
// the attributes the dialog opened with (FNTS_INITFROMFATTRS): the record
// comes back as it was given.
//
// Starting point: with FNTS_INITFROMFATTRS and a filled fAttrs
// (usRecordLength not 0) the font of fAttrs, at fxPointSize or, when that
// is 0, at the size the attributes draw at; otherwise the family in
// pszFamilyname with fxPointSize (0: 10 points), usWeight and flStyle. Each
// family is listed once by its plain name. A face named with its foundry,
// or not installed, opens on the family the logical font of that face draws
// with; "System Proportional" names the desktop's proportional font.

#include "platform/pmgpi/pmgpi.h"

// fl
#define FNTS_CENTER         0x00000001UL  // centred over the owner, else at (x, y) of the owner
#define FNTS_HELPBUTTON     0x00000008UL  // Help: WM_HELP to the dialog
#define FNTS_APPLYBUTTON    0x00000010UL  // Apply: WM_COMMAND DID_APPLY_BUTTON
#define FNTS_RESETBUTTON    0x00000020UL  // Reset: back to the font the dialog opened with
#define FNTS_INITFROMFATTRS 0x00000080UL

// lSRC
#define FNTS_SUCCESSFUL    0
#define FNTS_ERR_BAD_PARAM 3

#define FWEIGHT_NORMAL 5
#define FWEIGHT_BOLD   8
#define FWIDTH_NORMAL  5

// The dialog's window id unless usDlgId gives one, and its controls.
#define DID_FONT_DIALOG  300
#define DID_APPLY_BUTTON 311
#define DID_RESET_BUTTON 312
#define DID_FONT_HELP    313
#define DID_FONT_FAMILY  320  // list
#define DID_FONT_STYLE   321  // list
#define DID_FONT_SIZE    322  // size field
#define DID_FONT_SIZES   323  // list
#define DID_FONT_FIXED   324  // "Fixed-width fonts only"
#define DID_FONT_SAMPLE  325

// The design's record of 168 bytes, field for field; with 64-bit pointers
// it is larger, so cbSize is sizeof(FONTDLG).
struct FONTDLG {
    ULONG cbSize;  // sizeof(FONTDLG)
    HPS hpsScreen;
    HPS hpsPrinter;     // not used
    PSZ pszTitle;       // null: "Font"
    PSZ pszPreview;     // the sample text; null: "abcdABCD"
    PSZ pszPtSizeList;  // not used
    PFNWP pfnDlgProc;   // the hook, or null
    PSZ pszFamilyname;  // in and out, usFamilyBufLen bytes
    FIXED fxPointSize;  // in and out, points in 16.16
    ULONG fl;           // FNTS_*
    ULONG flFlags;
    ULONG flType;  // out: FATTR_FONTUSE_OUTLINE for a scalable font
    ULONG flTypeMask;
    ULONG flStyle;  // in and out: FATTR_SEL_ITALIC, FATTR_SEL_BOLD
    ULONG flStyleMask;
    LONG clrFore;  // colour indexes of the sample
    LONG clrBack;
    ULONG ulUser;
    LONG lReturn;    // DID_OK or DID_CANCEL
    LONG lSRC;       // FNTS_SUCCESSFUL or FNTS_ERR_*
    LONG lEmHeight;  // out, pels
    LONG lXHeight;
    LONG lExternalLeading;
    HMODULE hMod;
    FATTRS fAttrs;            // in with FNTS_INITFROMFATTRS; out
    SHORT sNominalPointSize;  // out, tenths of a point
    USHORT usWeight;          // in and out: FWEIGHT_*
    USHORT usWidth;           // in and out: FWIDTH_*
    SHORT x;                  // without FNTS_CENTER: position relative to the owner
    SHORT y;
    USHORT usDlgId;
    USHORT usFamilyBufLen;
    USHORT usReserved;
};
using PFONTDLG = FONTDLG*;

// Returns a nonzero value when the dialog ran, NULLHANDLE when the record
// was refused (lSRC tells why). The result of the dialog is in lReturn.
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd);
MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
