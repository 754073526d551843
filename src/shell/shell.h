// The application shell: the process entry, the main window's creation
// sequence and its one dispatcher, the commands and the save steps. It is
// the top of the viewer: it may use every part, and no part uses it. What
// the parts share lives in state/state.h.
#pragma once

#include "platform/pmdef.h"
#include "state/state.h"

// ------------------------------------------------------------- operations
// The client window procedure: the dispatcher of the main window.
MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The product information box (dialog 4500).
MRESULT EXPENTRY AboutDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// The process entry, in three steps so that tests can drive the window
// between them. KivMain runs all three and returns the exit code.
BOOL CreateMainWindow(int argc, char** argv);  // start-up steps 1-5
void RunMessageLoop();                         // until WM_QUIT
int EndApplication();                          // destroys all; returns 0
int KivMain(int argc, char** argv);

// ------------------------------------------------- creation and save steps
// Creation step 4: the settings and, unless an argument begins with "-n",
// the file list.
void ReadSettingsStep(HWND hwndClient);
// Creation step 9: IDM_PICK and IDM_PREVIOUS enabled when the list is not
// empty.
void EnablePickPrevious(HWND hwndClient);
// WM_SAVEAPPLICATION.
MRESULT SaveApplication(HWND hwndClient);

// The main window's placement, the "Window" record (screen coordinates,
// origin lower left).
BOOL IsPlacementVisible(LONG x, LONG y, LONG cx, LONG cy);
BOOL SaveWindowPos(HWND hwndFrame);
// Creation step 11: shows the frame in every case; TRUE when a placement
// was read.
BOOL RestoreWindowPos(HWND hwndFrame);
