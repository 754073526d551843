// Pieces shared by the view's own sources only.
#pragma once

#include "platform/pmdef.h"

// TRUE while the font selected by SelectViewFont has put up the wait pointer.
BOOL SelectViewFontWaitPointer();

// The row pitch for divisions: never 0, whatever the font reported.
SHORT ViewRowPitch();

// Set up the vertical or the horizontal scroll bar from vs (SetScrollBar
// with the view's fixed arguments).
void SetUpVertBar();
void SetUpHorzBar();
