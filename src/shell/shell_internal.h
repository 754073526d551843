// The shell's own pieces, shared between its files.
#pragma once

#include "platform/pmdef.h"

// WM_CREATE and WM_DESTROY of the client window.
MRESULT CreateClient(HWND hwnd);
MRESULT DestroyClient(HWND hwnd);

// WM_COMMAND, WM_INITMENU, WM_CONTEXTMENU and WM_CHORD.
MRESULT ShellCommand(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ShellInitMenu(HWND hwnd);
MRESULT ShellContextMenu(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ShellChord(HWND hwnd);

// Releases the last pop-up menu copy, if any.
void FreePopupMenu();

// Help (help.cpp): the instance of start-up step 3, the four help commands,
// HM_QUERY_KEYS_HELP and HM_ERROR.
HWND CreateHelp(HAB habApp);
MRESULT HelpCommand(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT HelpMessage(HWND hwnd, ULONG msg, MPARAM mp1);
