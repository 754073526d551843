// The places where a test build stands in for the person at the screen.
// The program leaves every one of them empty; while one is set, the call it
// names hands its work to it instead of waiting for a user (the alarm and
// the pointer only tell it what they did). Nothing in the viewer includes
// this header.
#pragma once

#include "platform/pmwin/pmwin.h"

#include <functional>
#include <optional>

namespace pmwin {

struct MessageBoxCall {
    HWND hwndParent;
    HWND hwndOwner;
    PCSZ pszText;
    PCSZ pszCaption;
    ULONG idWindow;
    ULONG flStyle;
};

struct PopupMenuCall {
    HWND hwndParent;
    HWND hwndOwner;
    HWND hwndMenu;
    LONG x;  // as passed: lower-left corner in hwndParent
    LONG y;
    LONG cx;  // the menu's size
    LONG cy;
    ULONG fs;  // PU_* options
};

// Runs a loaded, initialised dialog in place of the modal loop; returns
// what WinDlgBox returns.
using DialogRun = std::function<ULONG(HWND hwndDlg)>;

struct StandIns {
    // WinDlgBox asks before it loads the dialog, so that a dialog opened
    // while this one initialises asks after it; an empty answer leaves the
    // dialog to the user.
    std::function<DialogRun()> fnDialog;
    // WinMessageBox: a value is the button pressed; none shows the box.
    std::function<std::optional<ULONG>(const MessageBoxCall&)> fnMessageBox;
    // WinPopupMenu, after WM_INITMENU: true when the menu was dealt with
    // and must not be shown.
    std::function<bool(const PopupMenuCall&)> fnPopupMenu;
    std::function<void(ULONG rgfType)> fnAlarm;
    std::function<void(LONG lSysPointer)> fnPointer;
};

StandIns& TheStandIns();

// The menu model, for whoever chooses from a menu without showing it.
bool MenuFindItem(HWND hwndMenu, USHORT id, bool fSubmenus, HWND* phwndIn, size_t* pIndex);
bool MenuIsCascade(HWND hwndSub);
// Posts the item's command to the menu's owner, as a user's choice does.
void MenuIssueCommand(HWND hwndMenu, USHORT id);
// Choosing a conditional cascade itself: its default item (or its first).
void MenuIssueDefault(HWND hwndSub);

}  // namespace pmwin
