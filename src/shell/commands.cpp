// Commands, menu states, the pop-up menu and the chord.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "appearance/appearance.h"
#include "fileinfo/fileinfo.h"
#include "filter/filter.h"
#include "history/history.h"
#include "open/open.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "search/search.h"
#include "view/view.h"

// The copy of menu 2 shown last; released when the next copy is made or the
// window goes.
static HWND hwndPopupMenu = NULLHANDLE;

void FreePopupMenu() {
    if (hwndPopupMenu) {
        WinDestroyWindow(hwndPopupMenu);
        hwndPopupMenu = NULLHANDLE;
    }
}

static BOOL HaveSelection() {
    SelPoint spFrom{}, spTo{};
    return QuerySelection(&spFrom, &spTo);
}

static void CheckViewItems(HWND hwndMenuWnd) {
    static const USHORT ausViewItems[] = {IDM_VIEW_TEXT, IDM_VIEW_LINENUM, IDM_VIEW_HEX};
    for (USHORT usItem : ausViewItems)
        SetItemAttr(hwndMenuWnd, usItem, MIA_CHECKED, usItem - IDM_VIEW_TEXT == QueryViewMode());
    SetItemAttr(hwndMenuWnd, IDM_WRAP, MIA_CHECKED, fWrapLines);
    SetItemAttr(hwndMenuWnd, IDM_WRAP, MIA_DISABLED, QueryViewMode() == VIEW_HEX);
}

MRESULT ShellCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT usCmd = SHORT1FROMMP(mp1);
    switch (usCmd) {
    case IDM_EXIT:
        WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return 0;
    case IDM_SAVE:
        WinSendMsg(hwnd, WM_SAVEAPPLICATION, MPVOID, MPVOID);
        return 0;
    case IDM_ABOUT:
        WinDlgBox(HWND_DESKTOP, hwnd, AboutDlgProc, NULLHANDLE, IDD_ABOUT, nullptr);
        return 0;

    case IDM_HELP_USING:
    case IDM_HELP_GENERAL:
    case IDM_HELP_KEYS:
    case IDM_HELP_INDEX:
        return HelpCommand(hwnd, mp1, mp2);

    case IDM_SEARCH:
        // F8 belongs to the search again.
        FilterYieldKeys();
        SearchCommand(hwnd, usCmd);
        return 0;
    case IDM_SEARCHNEXT:
    case IDM_SEARCHPREV:
        // Through the filter's lines while a filter window was the last
        // thing used; a hit the filter marked has no search to go on with.
        if (!FilterStep(hwnd, usCmd == IDM_SEARCHNEXT) && SearchHasTarget())
            SearchCommand(hwnd, usCmd);
        return 0;
    case IDM_GOTO:
        SearchCommand(hwnd, usCmd);
        return 0;
    case IDM_FILTER:
        FilterCommand(hwnd, usCmd);
        return 0;

    case IDM_COPY:
        CopySelection(hwnd);
        return 0;
    case IDM_SELECTALL:
        SelectAll(hwnd);
        return 0;

    case IDM_FONT:
    case IDM_COLOR:
    case IDM_TABS:
    case IDM_HIGHLIGHTS:
        AppearanceCommand(hwnd, usCmd);
        return 0;

    default:
        break;
    }
    if (FileInfoCommand(hwnd, usCmd) || MarkCommand(hwnd, usCmd))
        return 0;
    if (StatusLineCommand(usCmd) || ViewCommand(hwnd, usCmd) || PickCommand(hwnd, usCmd) ||
        OpenCommand(hwnd, usCmd) || RecordFormatCommand(hwnd, usCmd))
        return 0;
    // Every other id, the submenu ids included, is taken as a code page;
    // the default record format follows it (EBCDIC pages: Automatic).
    const ULONG ulRecordsBefore = RecordChoiceInForce();
    CodePageCommand(hwnd, usCmd);
    if (RecordChoiceInForce() != ulRecordsBefore && RecordsChangeWithCodePage())
        ReopenForRecords(hwnd);
    return 0;
}

MRESULT ShellInitMenu(HWND) {
    SetItemAttr(hwndMenu, IDM_SEARCHNEXT, MIA_DISABLED, !fHitMarked);
    SetItemAttr(hwndMenu, IDM_SEARCHPREV, MIA_DISABLED, !fHitMarked);
    SetItemAttr(hwndMenu, IDM_COPY, MIA_DISABLED, !HaveSelection());
    SetItemAttr(hwndMenu, IDM_SELECTALL, MIA_DISABLED, !fFileLoaded);
    SetItemAttr(hwndMenu, IDM_STATUSLINE, MIA_CHECKED, fStatusLine);
    CheckViewItems(hwndMenu);
    CheckRecordItems(hwndMenu);
    return 0;
}

// Makes the submenu of usItem (a top-level item of hwndPopup) a conditional
// cascade whose default item is usDefault.
static void MakeConditionalCascade(HWND hwndPopup, USHORT usItem, USHORT usDefault) {
    MENUITEM mi = {};
    if (!WinSendMsg(hwndPopup, MM_QUERYITEM, MPFROM2SHORT(usItem, FALSE), MPFROMP(&mi)) ||
        !mi.hwndSubMenu)
        return;
    WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
    WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(usDefault), MPVOID);
}

MRESULT ShellContextMenu(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    FreePopupMenu();
    HWND hwndPopup = WinLoadMenu(hwnd, NULLHANDLE, ID_POPUPMENU);
    if (!hwndPopup)
        return 0;
    hwndPopupMenu = hwndPopup;

    MakeConditionalCascade(hwndPopup, IDM_FILE, IDM_OPEN);
    MakeConditionalCascade(hwndPopup, IDM_HELPMENU, IDM_HELP_GENERAL);

    LONG x, y;
    if (LONGFROMMP(mp2)) {
        // From the keyboard: centred over the client area.
        RECTL rclClient = {};
        SWP swpMenu = {};
        WinQueryWindowRect(hwnd, &rclClient);
        WinQueryWindowPos(hwndPopup, &swpMenu);
        LONG cxClient = rclClient.xRight - rclClient.xLeft;
        LONG cyClient = rclClient.yTop - rclClient.yBottom;
        x = swpMenu.cx < cxClient ? (cxClient - swpMenu.cx) / 2 : 0;
        y = swpMenu.cy < cyClient ? (cyClient - swpMenu.cy) / 2 : 0;
    } else {
        x = SHORT1FROMMP(mp1);
        y = SHORT2FROMMP(mp1);
    }
    // "~Mark line" takes the row under the pointer, from the keyboard the
    // top row.
    NoteMenuRow(LONGFROMMP(mp2) == 0, y);

    // Pick and Previous are only ever enabled here: the copy's "~Pick ..."
    // is enabled in its resource, its "Pre~vious" disabled.
    if (!HistoryIsEmpty()) {
        SetItemAttr(hwndPopup, IDM_PICK, MIA_DISABLED, FALSE);
        SetItemAttr(hwndPopup, IDM_PREVIOUS, MIA_DISABLED, FALSE);
    }
    SetItemAttr(hwndPopup, IDM_FILEINFO, MIA_DISABLED, !fFileLoaded);
    SetItemAttr(hwndPopup, IDM_RELOAD, MIA_DISABLED, !fFileLoaded);
    SetItemAttr(hwndPopup, IDM_SEARCHNEXT, MIA_DISABLED, !fHitMarked);
    SetItemAttr(hwndPopup, IDM_SEARCHPREV, MIA_DISABLED, !fHitMarked);
    SetItemAttr(hwndPopup, IDM_COPY, MIA_DISABLED, !HaveSelection());
    SetItemAttr(hwndPopup, IDM_SELECTALL, MIA_DISABLED, !fFileLoaded);
    SetItemAttr(hwndPopup, IDM_STATUSLINE, MIA_CHECKED, fStatusLine);
    CheckViewItems(hwndPopup);
    CheckRecordItems(hwndPopup);
    SetItemAttr(hwndPopup, CheckedCodePage(), MIA_CHECKED, TRUE);

    WinPopupMenu(hwnd, hwnd, hwndPopup, x, y, 0,
                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
    return 0;
}

MRESULT ShellChord(HWND hwnd) {
    // Button 1 held for the chord began no selection drag.
    CancelDrag();
    // The Pick dialog runs whatever the state of the menu items.
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_PICK), MPVOID);
    return 0;
}
