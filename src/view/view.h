// The main window's view: the character cell and font of the drawing
// (font.cpp), the painting of the client area (paint.cpp) and of a shown
// row (row_draw.cpp), the place in the document with the scroll bars
// (scroll.cpp), the navigation keys and the view-mode commands (keys.cpp),
// the opening of a file for the view (load.cpp), selecting and Copy
// (select.cpp), following the file and Reload (follow.cpp), and the waits
// for rows not read yet (wait.cpp). The view alone writes its place; the
// others ask it to move.
#pragma once

#include "platform/pmdef.h"
#include "document/document.h"

#include <string>

// LoadFile's top row for a file shown from its beginning.
#define NO_ROW 0xFFFFFFFFFFFFFFFFull

// The largest position and range the platform's scroll bars take; longer
// ranges are mapped onto it (ScrollBarPos, ScrollPosFromBar).
#define SCROLL_BAR_MAX 0xFFFFu

// The main window's view; one instance (vs), used on the window's thread.
// The view mode itself is the document's (QueryViewMode), the scroll bars
// are the shared hwndVScroll and hwndHScroll (state/state.h). Rows and row
// counts take 64 bits, so that every line and every hex row of any file is
// reached; horizontal offsets and widths take 32.
struct ViewState {
    BOOL fLoadComplete;   // loading finished, as QueryDocExtent last said
    ULONGLONG ullTopRow;  // row drawn at the top of the client area
    // With wrapped lines: where in ullTopRow the top screen row starts (a
    // position of the row as shown); 0 otherwise.
    ULONGLONG ullTopSub;
    ULONG ulHorzOffset;   // rows shifted left by this many pels
    ULONGLONG ullRows;    // rows of the document in the current mode
    ULONG ulWidth;        // widest row in characters (raised by painting)
    ULONG ulVisibleRows;  // cyClient / cyRow, whole rows only
    SHORT cxClient;       // client size from the last WM_SIZE
    SHORT cyClient;
    ULONGLONG ullVertMax;  // largest ullTopRow, as set on the vertical bar
    ULONG ulHorzMax;       // largest ulHorzOffset, as set on the horizontal bar
    SHORT cxEmInc;         // the character cell, in pels
    SHORT cxAveChar;
    SHORT cxMaxChar;
    SHORT cyRow;
    BOOL fIndexFullShown;  // the user was told that this file's index is full
    BOOL fBreakTold;       // ... where this file's record structure broke
};

extern ViewState vs;

// Fonts and the character cell.
void MeasureCell(HWND hwndClient);
// Realises pfatActive (or the default font) and usCodePage in hps and reads
// the font's metrics into the four cell values (cyRow without the external
// leading). Every SelectViewFont is paired with a RestoreViewFont.
void SelectViewFont(HPS hps, SHORT* pcxEmInc, SHORT* pcxAveChar, SHORT* pcxMaxChar, SHORT* pcyRow);
void RestoreViewFont(HPS hps);

// The view's place: ullTopRow at the top, rows shifted left by ulHorzOffset
// pels. A place in rows not read yet waits for them (WaitForViewRows);
// FALSE, the view where it was, when the wait was given up. The caller
// repaints.
BOOL ShowPlace(ULONGLONG ullTopRow, ULONG ulHorzOffset);
// Puts row ullRow in the middle of the window (or as near as the document's
// ends allow) and character ulColumn in sight; FALSE as ShowPlace. The
// caller repaints.
BOOL CenterOnRow(ULONGLONG ullRow, ULONGLONG ullColumn);
// While the file is loading, waits with the wait pointer and a hurried
// reader until the current mode has at least ullRows rows or loading has
// ended (or the index is full), then re-ranges the scroll bars; TRUE then.
// Every move of the view into rows not read yet goes through here. The
// window goes on meanwhile (wait.cpp): FALSE when the user gave the wait
// up with Esc or the program is ending; the caller then leaves the view
// where it was.
BOOL WaitForViewRows(ULONGLONG ullRows);
// TRUE while such a wait is under way.
BOOL ViewWaiting();
// The client's messages while the view waits: TRUE when msg is taken (Esc,
// which gives the wait up; other input and the messages that would move
// the view, held and posted again once the wait is over; files dropped
// meanwhile are the caller's to refuse).
BOOL ViewHoldsMessage(ULONG msg, MPARAM mp1, MPARAM mp2);

// Opens pszName for the view (ullTopRow NO_ROW: from the beginning). TRUE on
// success; the result is fFileLoaded. Clears the search hit and shows the
// beginning.
BOOL LoadFile(PCSZ pszName, ULONGLONG ullTopRow);
// Hands rcFile to the document for the next open: Automatic, when it is
// the default and the code page is EBCDIC, for a file without CR or LF.
void ApplyRecordChoice();
// The code page a file opens in (text_encoding.cpp). ApplyEncodingChoice
// hands the document, for the next open, the encoding of the page chosen
// for the file (usFileCodePage), else that of the page in force with
// UTF-16 and byte-order marks recognised; TakeDocEncoding then sets the
// page the document was read in (a UTF-16 one drawn as UTF-8) and its
// check mark. LoadFile calls both.
void ApplyEncodingChoice();
void TakeDocEncoding();
// TRUE when the file shown must be read again for usPage: into or out of
// UTF-16, or into the other UTF-16 (a UTF-8 mark is left out or kept from
// the next open on).
BOOL DocumentNeedsPage(USHORT usPage);
BOOL IsUtf16Page(USHORT usPage);
// The format ApplyRecordChoice asks for: RECFM_AUTOMATIC also for the
// default under an EBCDIC code page.
ULONG RecordChoiceInForce();
// The record format in force as the status line and File Info show it,
// in psz (cb bytes with the terminator): the format of the file shown
// ("Fixed length 80"), under Automatic what it recognised ("Automatic: V,
// big-endian, lengths without the RDW"); with no file, the choice.
void FormatRecordFormatText(char* psz, ULONG cb);
// The same, then puts the view at a remembered place and mode (ullTopRow
// NO_ROW: the beginning), whether the file loaded or not, gives the mode to
// the formatter and repaints. The one place a remembered place is restored.
BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset,
              ViewMode lMode);
// No file is shown (a start-up that opened nothing): fFileLoaded is FALSE.
void ShowNoFile();

// Pipes (pipe.cpp). Shows standard input (fdIn, which it takes over; with
// pszFifo null) or the FIFO pszFifo as the document, spooled as it arrives
// and followed while its writer is open, titled "(standard input)" or by
// the FIFO's name. FALSE when it cannot be shown: the box says why, and the
// file shown before stays. The caller puts the file shown before on the
// list and applies the title rule.
BOOL LoadPipe(HWND hwnd, int fdIn, PCSZ pszFifo);
// TRUE while a pipe is shown (szCurrentFile is its spool's path).
BOOL PipeShown();
// Compressed files and rotated sets (packed.cpp). A file whose first bytes
// say it is compressed (gzip, bzip2, xz, zstd) is decoded into a spool as
// it is shown, under its own name. OpenAsRotatedSet(TRUE) has the next
// LoadFile show the rotated set of the name it is given (its newest part:
// app.log with app.log.1, app.log.2.gz ...) as one document.
void OpenAsRotatedSet(BOOL fRotated);
BOOL RotatedSetShown();
BOOL PackedFileShown();
// A compressed file or rotated set still being decoded into its spool is
// waited for as WaitForViewRows waits (Esc gives it up: FALSE), so that a
// search sees the whole of it; TRUE at once for any other input.
BOOL WaitForSpooledInput();
// The file File Info describes: the file shown, for a rotated set the part
// under the top row (fPart); for a compressed one its packing (PACK_*) and
// the bytes decoded from it so far, all of them when fComplete.
struct ShownFileFacts {
    CHAR szPath[CCHMAXPATH] = "";
    ULONG ulPack = 0;
    ULONGLONG cbUnpacked = 0;
    BOOL fComplete = FALSE;
    BOOL fPart = FALSE;
};
// FALSE with no file shown (or no part known yet).
BOOL QueryShownFile(ShownFileFacts* psf);
// TRUE for a name the previous-file list never takes: a pipe's spool.
BOOL NotForHistory(PCSZ pszName);
// Why pszName cannot be shown, as the string id of the reason; 0 when it
// opens as the loader opens it. fLoadFailed: the loader refused it already,
// so a file that opens here lacked memory. *prc: the code for IDS_OPENERROR.
ULONG OpenProblem(PCSZ pszName, BOOL fLoadFailed, APIRET* prc);
// The box that names the file and the reason it cannot be shown; every way
// of opening a file tells it, and the file shown before stays.
void TellOpenProblem(HWND hwndOwner, PCSZ pszName, ULONG idsReason, APIRET rc);

// Following the shown file (follow.cpp). LoadFile watches the file it
// loaded; the watch's changes come as UM_FILECHANGED.
void UnwatchShownFile();
MRESULT ViewFileChanged(HWND hwnd);

// The selection: from one place in the shown rows to another, each a row
// and a byte of the row as shown (tabs expanded), at a character.
struct SelPoint {
    ULONGLONG ullRow;
    ULONG ib;
};
// The selection in order; FALSE when nothing is selected.
BOOL QuerySelection(SelPoint* pspFrom, SelPoint* pspTo);
// Select All: the whole document, its end following the rows as they are
// read; nothing is read for it.
void SelectAll(HWND hwnd);
// Nothing selected any more (a new file, another view mode).
void ClearSelection();
// The selected text as shown, in UTF-8, rows ended by "\n"; at most
// cbLimit bytes of whole rows: *pcRows the rows taken, *pfCut when rows
// were left out.
std::string SelectedText(ULONG cbLimit, PULONG pcRows, PBOOL pfCut);
// Copy: the selection to the clipboard. Its limit, stated in the help.
#define COPY_LIMIT (64ul * 1024 * 1024)
void CopySelection(HWND hwnd);
// A chord ends a drag the first button began.
void CancelDrag();
// Mouse messages of the view: selecting with button 1.
MRESULT ViewButton1Down(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewButton1DblClk(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewButton1Up(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2);

// The status line below the client (status.cpp): the place, the column,
// how far into the file, the code page, the record format, whether the
// view follows the file. UpdateStatusLine makes its text afresh and hands
// it to the control only when it changed; every paint and loading tick
// calls it. ShowStatusLine shows or hides it (fStatusLine), the client
// taking the height it leaves. StatusLineCommand: IDM_STATUSLINE.
std::string StatusLineText();
void UpdateStatusLine();
void ShowStatusLine(BOOL fShow);
BOOL StatusLineCommand(USHORT usCmd);
// The matches of an open filter window, for the status line; fOpen FALSE
// when none is open any more.
void SetStatusFilterMatches(BOOL fOpen, ULONGLONG cMatches);
// A number with its digits grouped as the country writes them.
std::string GroupDigits(ULONGLONG ull);
// The record format in force, as the status line names it.
void FormatRecordFormatText(char* psz, ULONG cb);
// TRUE while the view follows the shown file's growth.
BOOL ViewFollowing();
// A document row as the main window draws it, for the viewer's other
// windows (the filter's list; shown_row.cpp). hps has the view's font
// selected (SelectViewFont) and its colours set; the row's baseline is at
// y, its left edge ulHorzOffset pels left of the window, cxClient pels
// wide. With cyDecorate (the cell's height from y up) not 0 the row gets
// the main view's highlights and mark (DrawDecoratedRow). The row's length
// in characters, as far as it was fetched.
ULONG DrawShownRow(HPS hps, LONG y, ULONGLONG ullRow, ULONG ulHorzOffset, LONG cxClient,
                   LONG cyDecorate = 0);
// The row's text as shown (tabs expanded), in UTF-8, at most about cbLimit
// bytes.
std::string ShownRowText(ULONGLONG ullRow, ULONG cbLimit);
// Counts the documents the view has opened (a new file, a reload, a file
// reopened from its start): a list of its rows belongs to one of them.
ULONG ShownDocumentSerial();

// Client window messages of the view (the shell's ClientWndProc calls them).
MRESULT ViewPaint(HWND hwnd);
MRESULT ViewSize(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewVScroll(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewHScroll(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewChar(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ViewTimer(HWND hwnd, MPARAM mp1, MPARAM mp2);
// The view-mode commands IDM_VIEW_TEXT to IDM_VIEW_HEX; TRUE when usCmd is
// one of them.
BOOL ViewCommand(HWND hwnd, USHORT usCmd);

// ------------------------------------------------- highlights and marks
// Every occurrence of the last search's target in the rows drawn is
// highlighted (highlight.cpp); the search sets the target after each
// search it ran. A new target replaces the old one; an empty one ends
// the highlighting.
void SetSearchHighlight(PCSZ pszTarget, BOOL fRegExp, BOOL fCaseSensitive);

// The user's highlight patterns: at most MAX_HIGHLIGHTS, each a text (a
// literal, or a regular expression), its colour (a CLR_* index) and
// whether it colours the whole line or only the match. Kept by the
// settings (appearance/ reads and writes them).
#define MAX_HIGHLIGHTS   8
#define CCHHIGHLIGHTTEXT 256
struct HighlightPattern {
    CHAR szText[CCHHIGHLIGHTTEXT];  // UTF-8; empty: no pattern
    LONG lColor;
    BOOL fWholeLine;
    BOOL fRegExp;
    BOOL fCaseSensitive;
};
// The patterns in force (the empty ones left out) into aPatterns (null:
// only counted); their number.
ULONG QueryHighlights(HighlightPattern* aPatterns);
// Takes c patterns (at most MAX_HIGHLIGHTS; empty texts are left out).
// The caller repaints.
void SetHighlights(const HighlightPattern* aPatterns, ULONG c);

// One document row drawn with its decorations, for the painter of any
// window that shows document rows (the main view's and the filter
// windows'): the user's whole-line colours behind it, every occurrence of
// the last search's target and of the user's "match only" patterns in
// their colours, and the row's mark. ullRow: the document row (the
// current mode's); pch, cch: its characters as drawn (a whole row from
// FetchExpandedRow, or the part FetchShownPart or FetchWindowPart gave,
// ichText as for DrawRow); the row's first character is drawn ulOffset
// pels left of xLeft, on baseline y, in a cell cyRow high from y up; the
// row's text area ends at cxRight, cxMargin beyond it a glyph may still
// reach in. hps has the view's font selected, its colours the row's own
// and its mixes those for text (FM_OVERPAINT, BM_LEAVEALONE); they are as
// they were afterwards. Only the rows drawn are matched. The caller draws
// the current search hit over it as before.
void DrawDecoratedRow(HPS hps, ULONGLONG ullRow, const CHAR* pch, ULONG cch, LONG ichText,
                      LONG xLeft, ULONG ulOffset, LONG y, LONG cyRow, LONG cxRight, LONG cxMargin);

// Marks (marks.cpp): rows of the text views the user marked, at most
// MAX_MARKS for the file shown, drawn as a bar of CLR_MARK at the row's
// left edge. A new file starts without marks; the history keeps them
// with its place (the open and the save hand them over).
#define MAX_MARKS 256
#define CLR_MARK  CLR_CYAN
// Marks row ullRow, or takes its mark away; FALSE (nothing changed) for
// a row past the end, in the hex view, or a new mark beyond MAX_MARKS.
BOOL ToggleMark(ULONGLONG ullRow);
BOOL IsRowMarked(ULONGLONG ullRow);
// The marks in ascending order: at most cMax rows into pullRows (null:
// none); the number of marks. For the filter window's "marks and
// matches" and the history.
ULONGLONG QueryMarks(ULONGLONG* pullRows, ULONGLONG cMax);
// The marks of the file shown, replaced by c rows (any order; duplicates
// and those beyond MAX_MARKS dropped).
void SetMarks(const ULONGLONG* pullRows, ULONGLONG c);
// The mark commands (IDM_MARK, IDM_MARKNEXT, IDM_MARKPREV); TRUE when
// usCmd is one of them. IDM_MARK marks the row the pop-up menu was opened
// on (NoteMenuRow), else the top row.
BOOL MarkCommand(HWND hwnd, USHORT usCmd);
// The pop-up menu is opened at y pels from the client's bottom (fMouse),
// or from the keyboard: the row its "~Mark line" takes.
void NoteMenuRow(BOOL fMouse, LONG y);
