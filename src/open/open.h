// Which file the main window shows: the command line at start-up, the Open
// command with the file dialog, files and directories dropped on the window,
// and the files taken back from the previous-file list (Pick and Previous).
#pragma once

#include "platform/pmdef.h"
#include "state/state.h"
#include "platform/pmdrag/pmdrag.h"

// Whether the main window is activated after a dropped file was opened;
// FALSE when KIVPM2TOP is "no" (any case).
extern BOOL fBringToTop;
// szCurrentFile's previous value while a switch of files is under way.
extern CHAR szBackupFile[CCHMAXPATH];

// Creation step 3: reads KIVPM2TOP.
void ReadBringToTop();
// Creation step 6: the start-up file from the command line, through the
// file dialog, or the most recent file of the list. Returns fFileLoaded.
// Nothing is pushed on the list.
BOOL OpenStartupFile(HWND hwndClient);

// DM_DRAGOVER, DM_DRAGLEAVE, DM_DROP, UM_OPENFILE and UM_OPENDIR of the
// client window.
MRESULT OpenDragMsg(HWND hwndClient, ULONG msg, MPARAM mp1, MPARAM mp2);
// IDM_OPEN; TRUE when usCmd is it.
BOOL OpenCommand(HWND hwndClient, USHORT usCmd);

// The file dialog: pszName (CCHMAXPATH bytes) in and out; pszFallback is
// used when pszName is empty. TRUE with the chosen name on OK.
BOOL ShowOpenDialog(HWND hwndOwner, PCSZ pszTitle, PCSZ pszFallback, PSZ pszName);
MRESULT EXPENTRY TvOpenDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL IsDirectory(PCSZ pszPath);
// The DM_DRAGOVER answer for a drag; fRefuseDirs refuses any directory.
MRESULT QueryDragOver(PDRAGINFO pdinfo, BOOL fRefuseDirs);
// Sends UM_OPENFILE or UM_OPENDIR to hwndTarget for each item in order; an
// item the target answers DROP_REFUSED is reported to its source as failed.
MRESULT DropFiles(HWND hwndTarget, PDRAGINFO pdinfo);
// What a target answers UM_OPENFILE or UM_OPENDIR with when it could not
// take the name (0 when it did).
#define DROP_REFUSED 1

// The common open sequence for the name in szCurrentFile: loads, pushes
// pszPrevious (when not empty) with the view's place, retitles, repaints.
// A name that cannot be shown is named in a box with the reason, and the
// file shown before stays (szCurrentFile gets pszPrevious back): FALSE.
BOOL OpenNamedFile(HWND hwndClient, PCSZ pszPrevious);
// Puts pszName on the previous-file list with the given place and mode (or
// the view's, PushShownFile), and enables Pick and Previous.
void PushFile(PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode, ULONG ulRecFormat,
              ULONGLONG ullTopSub = 0);
void PushShownFile(PCSZ pszName);
// The steps after every open, loaded or not: the title rule, and File Info
// enabled for a file that loaded.
void AfterOpen();
// Appends the wildcard that makes a directory a file-dialog pattern; FALSE
// (and pszPath unchanged) when the result would not fit CCHMAXPATH.
BOOL AppendDirPattern(PSZ pszPath);

// IDM_PICK and IDM_PREVIOUS; TRUE when usCmd is one of them.
BOOL HistoryCommand(HWND hwndClient, USHORT usCmd);

MRESULT EXPENTRY PickDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ListSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Loads szCurrentFile as a file taken back from the list and puts the view
// at its saved place and mode, whether or not it loaded. The load's result.
// ullTopSub: with wrapped lines, where in the top row the window begins.
BOOL RestoreFile(HWND hwndClient, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode,
                 ULONGLONG ullTopSub = 0);

// The Record format items (IDM_RECFM_*): the format for the file shown and
// for files never seen; TRUE when usCmd is one of them.
BOOL RecordFormatCommand(HWND hwndClient, USHORT usCmd);
MRESULT EXPENTRY LreclDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Opens the file shown again in the record format of rcFile (and the code
// page), at the top row's byte offset.
void ReopenForRecords(HWND hwndClient);
// A record choice as the profile keeps it (REC_WORD; 0 for the default),
// and back: 0 gives the default (a file on the list was left in it; the
// choice for files never seen, rcGlobal, is for files opened by name).
ULONG PackRecordChoice(const RecordChoice& rc);
RecordChoice UnpackRecordChoice(ULONG ulWord);
// Whether the file shown must be opened again now that the default
// record format changed with the code page: to Automatic, or back from an
// Automatic that found records.
BOOL RecordsChangeWithCodePage();
// The check marks of the Record format submenu in hwndMenuWnd.
void CheckRecordItems(HWND hwndMenuWnd);
