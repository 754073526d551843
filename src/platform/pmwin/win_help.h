// F1 and the dialogs' Help buttons, as the window layer sees them: it finds
// the window help is asked for and the item (the highlighted menu item
// while a menu is open, else the control with the focus) and hands both to
// the help manager through one hook. The layer knows nothing of help
// tables; the help manager knows nothing of Qt's menus.
#pragma once

#include "platform/pmdef.h"

struct WINHELPREQUEST {
    HWND hwndWindow;  // the frame or dialog help is asked for
    USHORT idItem;    // the menu item or focus control; 0 when none
    BOOL fMenu;       // idItem is a menu item
};

// The hook answers TRUE when it took the request. Without a hook F1 is an
// ordinary key.
using PFNHELPHOOK = BOOL (*)(const WINHELPREQUEST* preq);
void WinInternalSetHelpHook(PFNHELPHOOK pfnHook);

// A Help button or WM_HELP nobody took in hwndWindow: the request for it,
// with its focus control as the item.
BOOL WinInternalHelpRequest(HWND hwndWindow);
