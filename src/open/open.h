// Which file the main window shows: the command line at start-up, the Open
// command with the file dialog, files and directories dropped on the window,
// and the files taken back from the previous-file list (Pick and Previous).
#pragma once

#include "platform/pmdef.h"
#include "state/state.h"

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

// What a target answers UM_OPENFILE or UM_OPENDIR with when it could not
// take the name (0 when it did).
#define DROP_REFUSED 1

// The steps after every open, loaded or not: the title rule, and File Info
// enabled for a file that loaded.
void AfterOpen();

// IDM_PICK and IDM_PREVIOUS; TRUE when usCmd is one of them.
BOOL PickCommand(HWND hwndClient, USHORT usCmd);

// The Record format items (IDM_RECFM_*): the format for the file shown and
// for files never seen; TRUE when usCmd is one of them.
BOOL RecordFormatCommand(HWND hwndClient, USHORT usCmd);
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
