// The scripted user for pop-up menus, and a record of the alarms sounded.
// When an answer is queued, WinPopupMenu shows nothing: it records the
// menu as it would have appeared and acts on the answer at once (the chosen
// command is posted to the owner as WM_COMMAND, exactly as a user's choice).
// Without a queued answer the real menu is shown. Include it through
// platform/pmwin/dlg/testseam.h.
#pragma once

#include "platform/pmdef.h"

#include <string>
#include <vector>

struct TestSeamMenuItem {
    int         iLevel;           // 0 for the pop-up's own items
    USHORT      id;
    std::string strText;          // as in the resource, "~" and "\t" kept
    USHORT      afStyle;          // MIS_*
    BOOL        fEnabled;
    BOOL        fChecked;
    BOOL        fSubmenu;
    BOOL        fConditionalCascade;
    USHORT      idDefault;        // the submenu's default item, 0 when none
};

struct TestSeamPopup {
    HWND   hwndParent;
    HWND   hwndOwner;
    HWND   hwndMenu;
    LONG   x;                     // as passed: lower-left corner in hwndParent
    LONG   y;
    LONG   cx;                    // the menu's size
    LONG   cy;
    ULONG  fs;                    // PU_* options
    std::vector<TestSeamMenuItem> items;   // depth first
};

// The answer for the next WinPopupMenu: the id of the item the user picks
// (choosing a conditional cascade's item itself issues its default item),
// or TESTSEAM_DISMISS to close the menu without a choice.
#define TESTSEAM_DISMISS 0
void TestSeamAnswerPopupMenu(USHORT idChosen);
// Every pop-up menu shown (or answered) so far, oldest first (the latest 256).
const std::vector<TestSeamPopup>& TestSeamPopupsShown();

// WinAlarm calls so far (WA_* types, oldest first; the latest 256).
const std::vector<ULONG>& TestSeamAlarms();

// The system pointers WinSetPointer was given so far (SPTR_*, oldest first;
// the latest 256).
const std::vector<LONG>& TestSeamPointers();

// Forgets the queued answers and the records.
void TestSeamResetMenus();
