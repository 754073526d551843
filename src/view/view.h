// The main window's view: the character cell and font of the drawing
// (font.cpp), the painting of the rows (paint.cpp), the place in the
// document with the scroll bars (scroll.cpp), the navigation keys and the
// view-mode commands (keys.cpp), and the opening of a file for the view
// (load.cpp). The view alone writes its place; the others ask it to move.
#pragma once

#include "platform/pmdef.h"
#include "document/document.h"

// Lines beyond the wanted top row that an open reads before it returns.
#define LINE_BUDGET 50

// LoadFile's top row for a file shown from its beginning.
#define NO_ROW 0xFFFFFFFFul

// The largest position and range the platform's scroll bars take; longer
// ranges are mapped onto it (ScrollBarPos, ScrollPosFromBar).
#define SCROLL_BAR_MAX 0xFFFFu

// The main window's view; one instance (vs), used on the window's thread.
// The view mode itself is the shared lViewMode, the scroll bars are the
// shared hwndVScroll and hwndHScroll (state/state.h). Rows, counts and offsets take 32
// bits, so that every row and column of a file the loader accepts is
// reached.
struct ViewState {
    BOOL fLoadComplete;   // loading finished, as QueryDocExtent last said
    ULONG ulTopRow;       // row drawn at the top of the client area
    ULONG ulHorzOffset;   // rows shifted left by this many pels
    ULONG ulRows;         // rows of the document in the current mode
    ULONG ulWidth;        // widest row in characters (raised by painting)
    ULONG ulVisibleRows;  // cyClient / cyRow, whole rows only
    SHORT cxClient;       // client size from the last WM_SIZE
    SHORT cyClient;
    ULONG ulVertMax;  // largest ulTopRow, as set on the vertical bar
    ULONG ulHorzMax;  // largest ulHorzOffset, as set on the horizontal bar
    SHORT cxEmInc;    // the character cell, in pels
    SHORT cxAveChar;
    SHORT cxMaxChar;
    SHORT cyRow;
    BOOL fIndexFullShown;  // the user was told that this file's index is full
    BOOL fBreakTold;       // ... where this file's record structure broke
};

extern ViewState vs;

// Fonts and the character cell.
void SetCharBox(HPS hps, SHORT sWidth10, SHORT sHeight10);
void MeasureCell(HWND hwndClient);
// Realises pfatActive (or the default font) and usCodePage in hps and reads
// the font's metrics into the four cell values (cyRow without the external
// leading). Every SelectViewFont is paired with a RestoreViewFont.
void SelectViewFont(HPS hps, SHORT* pcxEmInc, SHORT* pcxAveChar, SHORT* pcxMaxChar, SHORT* pcyRow);
void RestoreViewFont(HPS hps);

// Painting. prclUpdate gives the rows the rectangle touches; when it is
// null, only row usRow is drawn.
BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, ULONG ulRow, BOOL fExtraRow);

// Scroll bars. The limit is (total - visible) x unit, at least 0; a limit
// past SCROLL_BAR_MAX is mapped onto the bar's range, its ends exactly.
void SetScrollBar(HWND hwndBar, ULONG ulTotal, ULONG ulUnit, ULONG ulVisible, PULONG pulPosition,
                  PULONG pulLimit);
// The bar's position for a view position within 0 to ulLimit, and back: the
// smallest position that shows at that bar position, so that a position
// taken from the bar goes back to the same bar position.
USHORT ScrollBarPos(ULONG ulPosition, ULONG ulLimit);
ULONG ScrollPosFromBar(USHORT usBarPos, ULONG ulLimit);
// Set up the vertical or the horizontal scroll bar from vs (SetScrollBar
// with the view's fixed arguments); every paint calls them.
void SetUpVertBar();
void SetUpHorzBar();
// The row pitch for divisions: never 0, whatever the font reported.
SHORT ViewRowPitch();
// Lets go of a row buffer the painter grew for a very long row (a new file
// is shown).
void ReleaseLongRowBuffer();

// The view's place: ulTopRow at the top, rows shifted left by ulHorzOffset
// pels. The caller repaints.
void ShowPlace(ULONG ulTopRow, ULONG ulHorzOffset);
// Puts row ulRow in the middle of the window (or as near as the document's
// ends allow) and character ulColumn in sight. The caller repaints.
void CenterOnRow(ULONG ulRow, ULONG ulColumn);

// Opens pszName for the view (ulTopRow NO_ROW: from the beginning). TRUE on
// success; the result is fFileLoaded. Clears the search hit and shows the
// beginning.
BOOL LoadFile(PCSZ pszName, ULONG ulTopRow);
// Hands rcFile to the document for the next open: Automatic, when it is
// the default and the code page is EBCDIC, for a file without CR or LF.
void ApplyRecordChoice();
// The format ApplyRecordChoice asks for: RECFM_AUTOMATIC also for the
// default under an EBCDIC code page.
ULONG RecordChoiceInForce();
// The same, then puts the view at a remembered place and mode (ulTopRow
// NO_ROW: the beginning), whether the file loaded or not, gives the mode to
// the formatter and repaints. The one place a remembered place is restored.
BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONG ulTopRow, ULONG ulHorzOffset, ViewMode lMode);
// No file is shown (a start-up that opened nothing): fFileLoaded is FALSE.
void ShowNoFile();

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
