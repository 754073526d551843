// The dispatcher of the appearance commands Font, Colors, Tabs and
// Highlights; the code
// page command is codepage.cpp.
#include "appearance/appearance.h"
#include "appearance/appearance_internal.h"

#include "resources/ids.h"

BOOL AppearanceCommand(HWND hwndClient, USHORT usCmd) {
    switch (usCmd) {
    case IDM_FONT:
        FontCommand(hwndClient);
        return TRUE;
    case IDM_COLOR:
        ColorCommand(hwndClient);
        return TRUE;
    case IDM_TABS:
        TabsCommand(hwndClient);
        return TRUE;
    case IDM_HIGHLIGHTS:
        HighlightsCommand(hwndClient);
        return TRUE;
    default:
        return FALSE;
    }
}
