// Pieces shared by the view's own sources only.
#pragma once

#include "platform/pmdef.h"

#include <vector>

// TRUE while the font selected by SelectViewFont has put up the wait pointer
// (font.cpp, for the painter).
BOOL SelectViewFontWaitPointer();

// What the scroll bars, the keys and the opening of a file share
// (scroll.cpp).
// Whole rows the client area holds.
ULONG RowsPerWindow();
// Reads the document's extent into vs.
void RefreshExtent();
void InvalidateAll(HWND hwnd);
// The rows the vertical bar maps: while the file is read, the estimate of
// its whole row count (the rows read so far when nothing better is known),
// else vs.ullRows (estimate.cpp).
ULONGLONG EstimatedRows();
// The largest top row the rows read so far fill a window from.
ULONGLONG ReadTopMax();
// Tells the user once per file that its index could not hold every line.
void ShowIndexFull(HWND hwnd);
void ShowRecordBreak(HWND hwnd);

// The shown file opened again by its name, at ullTopRow (NO_ROW: the start)
// and ulHorzOffset in the current mode (load.cpp); FALSE, with the document
// shown before kept, when it cannot be opened. An empty file is shown empty.
BOOL ReloadFile(HWND hwnd, ULONGLONG ullTopRow, ULONG ulHorzOffset);
// The view at the end of the document, waiting for the reader to finish
// (keys.cpp); FALSE when the wait was given up (the view stays).
BOOL ShowEnd(HWND hwnd);
// The notes of the title are dropped (another file is shown).
void ForgetFileNotes();

// What the selection and the copy need of the painter (paint.cpp).
// Characters of row ullRow as the view shows them (tabs expanded), in the
// painter's buffer: valid until the next fetch. A row the painter fetches
// whole is given whole; of a longer one the part from ichFrom on, at most
// cchWant characters (and at most 65536), begun and ended at characters.
struct ShownPart {
    PCCH pch;
    ULONG cch;
    ULONG ichFirst;  // the row's character pch[0] is
    ULONG cchRow;    // the row's length as far as it is known
    LONG ichText;    // where the file's text starts in the part, -1: look
};
BOOL FetchShownPart(ULONGLONG ullRow, ULONG ichFrom, ULONG cchWant, ShownPart* pPart);
// The part of row ullRow that the window shows, as the painter draws it;
// its first character lies *pllX0 pels from the row's left edge. hps has
// the view's font selected.
BOOL FetchShownPartAtWindow(HPS hps, ULONGLONG ullRow, ShownPart* pPart, long long* pllX0);
// One character of a shown row: its bytes, the character, its code page.
struct ShownChar {
    ULONG ib;
    ULONG cb;
    ULONG ulChar;  // Unicode
    USHORT usCp;
};
// The characters of a shown row, as the painter draws them: a byte drawn
// as a graphic (a control byte's PC glyph) is that graphic.
void ShownChars(PCCH pch, ULONG cch, std::vector<ShownChar>& vChars, LONG ichText = -1);
// The byte position of the character boundary nearest llX pels from the
// row's left edge, measured in hps (with the view's font selected).
ULONG ShownByteAtX(HPS hps, PCCH pch, ULONG cch, long long llX, LONG ichText = -1);
void PaintSelection(HPS hps);
