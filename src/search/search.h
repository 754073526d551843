// The search: the Text Search dialog, the scan thread with its progress
// dialog, the result dialog and the Next command.
#pragma once

#include "platform/pmdef.h"

// The client window's commands IDM_SEARCH and IDM_SEARCHNEXT; TRUE when
// usCmd is one of them (the search is then over).
BOOL SearchCommand(HWND hwnd, USHORT usCmd);
