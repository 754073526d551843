// The search: the Text Search dialog and its progress and result dialogs,
// Next and Previous, and Go to; the scan itself is kv_scan's.
#pragma once

#include "platform/pmdef.h"

// The client window's commands IDM_SEARCH, IDM_SEARCHNEXT, IDM_SEARCHPREV
// and IDM_GOTO; TRUE when usCmd is one of them (the search is then over).
BOOL SearchCommand(HWND hwnd, USHORT usCmd);
// TRUE once a target was searched for: Next and Previous have one.
BOOL SearchHasTarget();
