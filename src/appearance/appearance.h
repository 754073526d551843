// The appearance choices of the main window: font, colours, tab width and
// code page.
#pragma once

#include "platform/pmdef.h"

// The code-page command: usCmd is taken as the code page to draw in. Every
// command id that no other command takes arrives here; an id the drawing
// layer refuses as a code page leaves the code page as it was.
void CodePageCommand(HWND hwndClient, USHORT usCmd);

// The Font, Colors and Tabs commands (IDM_FONT, IDM_COLOR, IDM_TABS); FALSE
// for any other id.
BOOL AppearanceCommand(HWND hwndClient, USHORT usCmd);

// UM_FONTCHANGED at the client window: draw with the chosen font from now on.
MRESULT FontChanged(HWND hwndClient);

// The font dialog over hwndOwner, its sample in the given colours; TRUE
// after OK, with fatChosen and usFontSize holding the choice.
BOOL ShowFontDialog(HWND hwndOwner, HPS hps, LONG lFore, LONG lBack);

MRESULT EXPENTRY TvFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ColrDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY TabsDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
