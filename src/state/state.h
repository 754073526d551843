// What every part of the viewer shares: the shell state, the settings, the
// search hit, and the small helpers the dialogs and commands use. All of it
// belongs to the main thread.
#pragma once

#include "platform/pmdef.h"
#include "platform/pmgpi/pmgpi.h"

// ------------------------------------------------------------ shell state
extern HAB hab;
extern HMQ hmq;
extern HWND hwndHelp;  // help instance; NULLHANDLE while there is none
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;        // the frame's menu bar
extern HWND hwndStatusLine;  // frame id FID_STATUSLINE
// The status line is shown (Options > Status line; on by default).
extern BOOL fStatusLine;
extern HWND hwndVScroll;  // frame id FID_VERTSCROLL
extern HWND hwndHScroll;  // frame id FID_HORZSCROLL

// The program arguments, kept for the creation steps.
extern int iArgC;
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

// The title last set on the frame; the start-up strings are also loaded
// through it.
extern CHAR szTitle[CCHTITLE];
// The file last asked for, loaded or not; empty when none was ever asked.
extern CHAR szCurrentFile[CCHMAXPATH];
// The name the title and File Info show when szCurrentFile is not one the
// user knows (a pipe's spool: "(standard input)" or the FIFO's name);
// empty for a file.
extern CHAR szShownName[CCHMAXPATH];
extern BOOL fFileLoaded;    // the result of the last LoadFile
extern BOOL fSettingsRead;  // a settings record was read at creation

// ---------------------------------------------------------------- settings
extern LONG lForeColor;     // colour index, default CLR_PALEGRAY
extern LONG lBackColor;     // colour index, default CLR_BLACK
extern USHORT usTabWidth;   // default 8
extern BOOL fTabStops;      // tabs move to the next multiple of the width; default FALSE
extern USHORT usCodePage;   // set at creation from the window when no settings
extern BOOL fWrapLines;     // long lines go on in the rows below (text views); default off
extern FATTRS fatLoaded;    // the font read from the profile
extern FATTRS fatChosen;    // the font dialog's working copy; the one saved
extern USHORT usFontSize;   // tenths of a point, belongs to fatChosen; default 10
extern FATTRS* pfatActive;  // &fatLoaded, &fatChosen, or null for the default font

// The record format the next file opens with (the document's RECFM_*
// numbers, Automatic included), its fixed length and variant flags;
// fChosen when the user chose it (else an EBCDIC code page makes it
// Automatic for a file without CR or LF at its start).
struct RecordChoice {
    ULONG ulFormat = 0;
    ULONG ulLrecl = 80;
    ULONG flVariant = 0;
    BOOL fChosen = FALSE;
};
extern RecordChoice rcFile;    // the file shown
extern RecordChoice rcGlobal;  // files never seen (a setting)

// The code pages of UTF-16, by their CCSIDs. A UTF-16 file's rows reach the
// view as UTF-8, so it is drawn in 1208 while its page is checked.
#define CP_UTF16BE 1200
#define CP_UTF16LE 1202
// The code page chosen for the file shown (kept with it in the previous-
// file list), 0 when none was.
extern USHORT usFileCodePage;
// While the file shown is read as Unicode by what it holds rather than by
// a choice (a byte-order mark, UTF-16's zeros): its page (1200, 1202 or
// 1208), and the page in force before it, which the next file gets back.
// 0 otherwise.
extern USHORT usUnicodePage;
extern USHORT usPageBeforeUnicode;
// The page the Code page menu checks: usCodePage, or the UTF-16 page a
// file is read in.
USHORT CheckedCodePage();
// The page in force for files without a page of their own (what the
// settings keep).
USHORT SettingsCodePage();

// --------------------------------------------------------------- search hit
extern BOOL fHitMarked;
extern ULONGLONG ullHitRow;  // 64-bit, like every row
extern ULONGLONG ullHitColumn;
// The line Go to put in the middle, marked as a hit is until the hit's mark
// would go (another search, file or numbering of rows).
extern BOOL fGotoMarked;
extern ULONGLONG ullGotoMarkRow;

// What the title says of the shown file after its name, worded by the view
// (" (following)"); empty for nothing.
extern CHAR szFileNotes[256];

// The client window's loading timer: the title rule starts it, the view
// stops it once the whole file is in.
#define TID_LOADING 1

// ------------------------------------------------------------- helpers
// Centres a dialog over the client area in each dimension in which it is
// smaller; in the others it keeps its position. Called on WM_INITDLG.
void CenterDialog(HWND hwndDlg);

// The common end of a dialog procedure: Cancel and the close button dismiss
// the dialog with FALSE; every other message goes to WinDefDlgProc.
MRESULT CancelOrDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// Loads a string of the program's string table into pszBuffer (at most
// cbBuffer bytes with the terminator); the length WinLoadString reports.
ULONG LoadResString(ULONG idString, PSZ pszBuffer, ULONG cbBuffer);

// The title rule: "KIVPM : <file>" followed by szFileNotes, and the
// loading timer while a file is loaded (it also looks at the shown file for
// changes); the product title otherwise; set on the frame.
void ApplyTitleRule();

// Copies pszSource into pszTarget (cbTarget bytes with the terminator),
// cut at a character boundary of UTF-8 when it does not fit.
void CopyTextCut(PSZ pszTarget, ULONG cbTarget, PCSZ pszSource);

// Shows one of the system pointers (SPTR_WAIT, SPTR_ARROW).
void SetPointer(LONG lPointer);

// The frame's menu bar, also before creation step 8 has noted it.
HWND MainMenu();

// Sets (fOn) or clears the usMask attribute (MIA_CHECKED, MIA_DISABLED) of
// the item usItem of hwndMenuWnd, searching its submenus.
void SetItemAttr(HWND hwndMenuWnd, USHORT usItem, USHORT usMask, BOOL fOn);

// TRUE when the argument begins with "-n" (any case): the switch that keeps
// the file list from being read.
BOOL IsNoListSwitch(PCSZ pszArg);
// TRUE when some program argument after the name is that switch.
BOOL HasNoListSwitch(int iArgC, char** ppszArgV);
