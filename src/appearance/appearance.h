// The appearance choices of the main window that are not dialogs of their
// own: the code-page command.
#pragma once

#include "platform/pmdef.h"

// The code-page command: usCmd is taken as the code page to draw in. Every
// command id that no other command takes arrives here; an id the drawing
// layer refuses as a code page leaves the code page as it was.
void CodePageCommand(HWND hwndClient, USHORT usCmd);
