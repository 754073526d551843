// ---- Test seam: help (kept apart so that it can join the other seams) ----
// Records what the help window showed, chooses where the help library is
// looked for, and presses F1 inside a menu.
#pragma once

#include "platform/pmdef.h"

#include <string>
#include <vector>

#define TESTSEAM_HELP_PANEL    0
#define TESTSEAM_HELP_INDEX    1
#define TESTSEAM_HELP_CONTENTS 2
#define TESTSEAM_HELP_USING    3

struct TestSeamHelpShown {
    int         iKind;            // TESTSEAM_HELP_*
    USHORT      usPanel;          // the panel, 0 for the others
    std::string strWindowTitle;   // the help window's title
    std::string strPanelTitle;
};

// Starts recording (also done by the calls below).
void TestSeamHelpEnable();
// Everything the help window showed, oldest first.
const std::vector<TestSeamHelpShown>& TestSeamHelpShownList();
// The folders the next help instance looks for its library in, instead of
// the usual ones (an empty list: the library is found nowhere).
void TestSeamHelpLibraryDirs(const std::vector<std::string>& vstrDirs);
// Forgets the record and the folders.
void TestSeamHelpReset();

// Opens the submenu idSubmenu of hwndFrame's menu bar, highlights its item
// idItem (0: none) and presses F1, as the user would. FALSE when there is
// no such menu or item.
BOOL TestSeamHelpKeyInMenu(HWND hwndFrame, USHORT idSubmenu, USHORT idItem);
// Presses a key in the help window (Qt key code and modifiers, e.g.
// Qt::AltModifier); FALSE when it is not shown.
BOOL TestSeamHelpKey(int iQtKey, int iQtModifiers = 0);
// The help window is shown now.
BOOL TestSeamHelpWindowVisible();
// Follows the link to usPanel in the panel shown; FALSE without such a link.
BOOL TestSeamHelpFollowLink(USHORT usPanel);
// Types pszFilter into the index's filter field; the index entries then
// shown, in order.
std::vector<std::string> TestSeamHelpIndex(const char* pszFilter);
