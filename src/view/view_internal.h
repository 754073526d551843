// Pieces shared by the view's own sources only.
#pragma once

#include "platform/pmdef.h"

// Shows one of the system pointers (SPTR_WAIT, SPTR_ARROW).
void SetPointer(LONG lPointer);

// TRUE while the font selected by SelectViewFont has put up the wait pointer.
BOOL SelectViewFontWaitPointer();

// The row pitch for divisions: never 0, whatever the font reported.
SHORT ViewRowPitch();

// Set up the vertical or the horizontal scroll bar from vs (SetScrollBar
// with the view's fixed arguments).
void SetUpVertBar();
void SetUpHorzBar();

// Lets go of a row buffer grown for a very long row (a new file is shown).
void ReleaseLongRowBuffer();
