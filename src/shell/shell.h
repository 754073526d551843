// The application shell: the process entry, the main window and its one
// dispatcher, the shell state and the settings every subsystem shares, and
// two helpers the dialogs use. All of it belongs to the main thread.
#pragma once

#include "platform/pmdef.h"
#include "platform/pmgpi/pmgpi.h"

// ------------------------------------------------------------ shell state
extern HAB  hab;
extern HMQ  hmq;
extern HWND hwndHelp;        // help instance; NULLHANDLE while there is none
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;        // the frame's menu bar
extern HWND hwndVScroll;     // frame id FID_VERTSCROLL
extern HWND hwndHScroll;     // frame id FID_HORZSCROLL

// The program arguments, kept for the creation steps.
extern int    iArgC;
extern char** ppszArgV;

// The six start-up strings (string ids 1 to 6), loaded once at creation
// and kept until the process ends. Empty strings until then.
extern PSZ pszAppTitle;      // IDS_APPTITLE
extern PSZ pszTitleFormat;   // IDS_TITLEFORMAT
extern PSZ pszOpenTitle;     // IDS_OPENTITLE
extern PSZ pszSearchResult;  // IDS_SEARCHRESULT
extern PSZ pszNotFound;      // IDS_NOTFOUND
extern PSZ pszProfileError;  // IDS_PROFILEERROR

#define CCHTITLE 2048

// The title last set on the frame; also scratch space on the main thread
// (message texts, string loading, the painter's row buffer).
extern CHAR szTitle[CCHTITLE];
// The file last asked for, loaded or not; empty when none was ever asked.
extern CHAR szCurrentFile[CCHMAXPATH];
extern BOOL fFileLoaded;     // the result of the last LoadFile
extern BOOL fSettingsRead;   // a settings record was read at creation

// ---------------------------------------------------------------- settings
extern LONG    lForeColor;   // colour index, default CLR_PALEGRAY
extern LONG    lBackColor;   // colour index, default CLR_BLACK
extern USHORT  usTabWidth;   // default 8
extern USHORT  usCodePage;   // set at creation from the window when no settings
extern LONG    lViewMode;    // a ViewMode: 0 text, 1 numbered text, 2 hex
extern FATTRS  fatLoaded;    // the font read from the profile
extern FATTRS  fatChosen;    // the font dialog's working copy; the one saved
extern USHORT  usFontSize;   // tenths of a point, belongs to fatChosen; default 10
extern FATTRS* pfatActive;   // &fatLoaded, &fatChosen, or null for the default font

// --------------------------------------------------------------- search hit
extern BOOL   fHitMarked;
extern ULONG  ulHitRow;     // 32-bit, like every row
extern ULONG  ulHitColumn;

// ------------------------------------------------------------- operations
// The client window procedure: the dispatcher of the main window.
MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Centres a dialog over the client area in each dimension in which it is
// smaller; in the others it keeps its position. Called on WM_INITDLG.
void CenterDialog(HWND hwndDlg);

// Loads a string of the program's string table into pszBuffer (at most
// cbBuffer bytes with the terminator); the length WinLoadString reports.
ULONG LoadResString(ULONG idString, PSZ pszBuffer, ULONG cbBuffer);

// The title rule: "KIVPM : <file>" and the loading timer while a file is
// loaded, the product title otherwise; set on the frame.
void ApplyTitleRule();

// The product information box (dialog 4500).
MRESULT EXPENTRY AboutDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// The process entry, in three steps so that tests can drive the window
// between them. KivMain runs all three and returns the exit code.
BOOL CreateMainWindow(int argc, char** argv);   // start-up steps 1-5
void RunMessageLoop();                          // until WM_QUIT
int  EndApplication();                          // destroys all; returns 0
int  KivMain(int argc, char** argv);
