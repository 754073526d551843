// The three dialog commands of the appearance, each in its own file, for
// the dispatcher (command.cpp).
#pragma once

#include "platform/pmdef.h"

// The font dialog; the window draws with the choice after OK (font_dialog.cpp).
void FontCommand(HWND hwndClient);
// The Colors and Tabs dialogs; TRUE after OK, the window repainted
// (colors.cpp, tabs.cpp).
BOOL ColorCommand(HWND hwndClient);
BOOL TabsCommand(HWND hwndClient);
// The Highlights dialog: the user's patterns after OK, the window
// repainted (highlights_dialog.cpp).
BOOL HighlightsCommand(HWND hwndClient);
// The names of the colours the Colors dialog offers, in its order.
ULONG ColorCount();
const char* ColorName(ULONG i);
LONG ColorIndex(ULONG i);
