// What the files of the open subsystem share and no one else uses: the
// file dialog, drops, the previous-file list's dialog and the open sequence.
#pragma once

#include <vector>

#include "history/history.h"

#include "platform/pmdef.h"
#include "platform/pmdrag/pmdrag.h"
#include "state/state.h"

// Copies pszFrom into a CCHMAXPATH buffer; FALSE (buffer unchanged) when it
// does not fit, so that a long name is never cut to another file's name.
BOOL CopyPath(PSZ pszTo, PCSZ pszFrom);

// Whether the main window is activated after a dropped file was opened;
// FALSE when KIVPM2TOP is "no" (any case).
extern BOOL fBringToTop;
// szCurrentFile's previous value while a switch of files is under way.
extern CHAR szBackupFile[CCHMAXPATH];

// The file dialog: pszName (CCHMAXPATH bytes) in and out; pszFallback is
// used when pszName is empty. TRUE with the chosen name on OK.
BOOL ShowOpenDialog(HWND hwndOwner, PCSZ pszTitle, PCSZ pszFallback, PSZ pszName);
MRESULT EXPENTRY TvOpenDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL IsDirectory(PCSZ pszPath);
// TRUE when pszPath names a FIFO (shown as a pipe, never opened as a file).
BOOL IsFifo(PCSZ pszPath);
// TRUE when standard input holds data to show (a pipe, a socket or a
// redirected file), not a terminal or a device.
BOOL StandardInputIsData();
// A descriptor of standard input for the spool (-1 when none can be had);
// standard input itself becomes /dev/null.
int TakeStandardInput();
// The DM_DRAGOVER answer for a drag; fRefuseDirs refuses any directory.
MRESULT QueryDragOver(PDRAGINFO pdinfo, BOOL fRefuseDirs);
// Sends UM_OPENFILE or UM_OPENDIR to hwndTarget for each item in order; an
// item the target answers DROP_REFUSED is reported to its source as failed.
MRESULT DropFiles(HWND hwndTarget, PDRAGINFO pdinfo);

// The common open sequence for the name in szCurrentFile: loads, pushes
// pszPrevious (when not empty) with the view's place, retitles, repaints.
// A name that cannot be shown is named in a box with the reason, and the
// file shown before stays (szCurrentFile gets pszPrevious back): FALSE.
// fRotated: the name is the newest part of a rotated set, shown as one.
BOOL OpenNamedFile(HWND hwndClient, PCSZ pszPrevious, BOOL fRotated = FALSE);
// Puts pszName on the previous-file list with the given place and mode (or
// the view's, PushShownFile), and enables Pick and Previous. fRotated:
// pszName is the newest part of a rotated set, to be reopened as the set.
void PushFile(PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode, ULONG ulRecFormat,
              ULONG ulCodePage = 0, ULONGLONG ullTopSub = 0,
              const std::vector<ULONGLONG>& vullMarks = {}, BOOL fRotated = FALSE);
// The marks of the file shown, in order, and those an entry of the list
// keeps.
std::vector<ULONGLONG> ShownMarks();
std::vector<ULONGLONG> EntryMarks(const HistoryEntry* pe);
void PushShownFile(PCSZ pszName);
// Appends the wildcard that makes a directory a file-dialog pattern; FALSE
// (and pszPath unchanged) when the result would not fit CCHMAXPATH.
BOOL AppendDirPattern(PSZ pszPath);

MRESULT EXPENTRY PickDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ListSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Loads szCurrentFile as a file taken back from the list and puts the view
// at its saved place and mode, whether or not it loaded. The load's result.
// ullTopSub: with wrapped lines, where in the top row the window begins.
// The file then has the marks vullMarks.
BOOL RestoreFile(HWND hwndClient, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode,
                 ULONGLONG ullTopSub = 0, const std::vector<ULONGLONG>& vullMarks = {});

MRESULT EXPENTRY LreclDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
