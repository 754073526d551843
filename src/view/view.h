// The main window's view: the character cell and font of the drawing, the
// painting of the rows, the position in the document with the scroll bars,
// the navigation keys and the view-mode commands, and the opening of a file
// for the view.
#pragma once

#include "platform/pmdef.h"
#include "document/document.h"

// Lines beyond the wanted top row that an open reads before it returns.
#define LINE_BUDGET 50

// The top row of an open that starts from the beginning.
#define NO_ROW 0xFFFF

// The main window's view; one instance (vs), used on the window's thread.
// The view mode itself is the shared lViewMode, the scroll bars are the
// shared hwndVScroll and hwndHScroll (state/state.h).
struct ViewState {
    BOOL   fLoadComplete;   // loading finished, as QueryDocExtent last said
    USHORT usTopRow;        // row drawn at the top of the client area
    USHORT usHorzOffset;    // rows shifted left by this many pels
    USHORT usRows;          // rows of the document in the current mode
    USHORT usWidth;         // widest row in characters (raised by painting)
    USHORT usVisibleRows;   // cyClient / cyRow, whole rows only
    SHORT  cxClient;        // client size from the last WM_SIZE
    SHORT  cyClient;
    USHORT usVertMax;       // largest usTopRow, as set on the vertical bar
    USHORT usHorzMax;       // largest usHorzOffset, as set on the horizontal bar
    SHORT  cxEmInc;         // the character cell, in pels
    SHORT  cxAveChar;
    SHORT  cxMaxChar;
    SHORT  cyRow;
};

extern ViewState vs;

// Fonts and the character cell.
void SetCharBox(HPS hps, SHORT sWidth10, SHORT sHeight10);
void MeasureCell(HWND hwndClient);
// Realises pfatActive (or the default font) and usCodePage in hps and reads
// the font's metrics into the four cell values (cyRow without the external
// leading). Every SelectViewFont is paired with a RestoreViewFont.
void SelectViewFont(HPS hps, SHORT* pcxEmInc, SHORT* pcxAveChar,
                    SHORT* pcxMaxChar, SHORT* pcyRow);
void RestoreViewFont(HPS hps);

// Painting. prclUpdate gives the rows the rectangle touches; when it is
// null, only row usRow is drawn.
BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, USHORT usRow,
               BOOL fExtraRow);

// Scroll bars.
void SetScrollBar(HWND hwndBar, USHORT usTotal, USHORT usUnit,
                  USHORT usVisible, PUSHORT pusPosition, PUSHORT pusLimit);

// Opens pszName for the view (usTopRow NO_ROW: from the beginning). TRUE on
// success. Clears the search hit; the caller restores a remembered place.
BOOL LoadFile(PCSZ pszName, USHORT usTopRow);
// The same, then restores a remembered place and mode on success (usTopRow
// NO_ROW: the beginning) and gives the mode to the formatter.
BOOL LoadFile(HWND hwndClient, PCSZ pszName, USHORT usTopRow,
              USHORT usHorzOffset, ViewMode lMode);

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
