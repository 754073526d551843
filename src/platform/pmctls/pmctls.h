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
#define FDS_CENTER        0x00000001UL   // centred over the owner, else at (x, y) of the owner
#define FDS_HELPBUTTON    0x00000008UL   // a Help button, which sends WM_HELP to the dialog
#define FDS_OPEN_DIALOG   0x00000100UL
#define FDS_SAVEAS_DIALOG 0x00000200UL

// lSRC
#define FDS_SUCCESSFUL      0
#define FDS_ERR_PATH_TOO_LONG 2
#define FDS_ERR_BAD_PARAM   3

// The dialog's window id unless usDlgId gives one, and its Help button's.
#define DID_FILE_DIALOG   256
#define DID_HELP_PB       267

struct FILEDLG {
    ULONG   cbSize;          // sizeof(FILEDLG)
    ULONG   fl;              // FDS_*
    ULONG   ulUser;
    LONG    lReturn;         // DID_OK or DID_CANCEL
    LONG    lSRC;            // FDS_SUCCESSFUL or FDS_ERR_*
    PSZ     pszTitle;        // null: "Open" or "Save As"
    PSZ     pszOKButton;     // null: the default text
    PFNWP   pfnDlgProc;      // the hook, or null
    HMODULE hMod;
    CHAR    szFullFile[CCHMAXPATH];
    USHORT  usDlgId;
    SHORT   x;               // without FDS_CENTER: position relative to the owner
    SHORT   y;
};
using PFILEDLG = FILEDLG*;

// Returns a nonzero value when the dialog ran, NULLHANDLE when the record
// was refused (lSRC tells why). The result of the dialog is in lReturn.
HWND    WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
