// Dialog-layer calls that the window layer's public header does not carry.
#pragma once

#include "platform/pmwin/pmwin.h"

// Converts cwpt points of hwndDlg between dialog units and pels: with
// fCalcWindowCoords TRUE from dialog units to window coordinates, else back.
// Dialog units: x a quarter of the dialog font's average character width,
// y an eighth of its height.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);
