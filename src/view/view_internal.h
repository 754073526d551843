// Pieces shared by the view's own sources only.
#pragma once

#include "platform/pmdef.h"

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
// Tells the user once per file that its index could not hold every line.
void ShowIndexFull(HWND hwnd);
void ShowRecordBreak(HWND hwnd);
