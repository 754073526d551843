// The Set Colors dialog: text and background colour from the fixed table
// of the window system's default colours.
#include "appearance/appearance.h"
#include "appearance/appearance_internal.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

#include <cstring>

namespace {

// Lets the user pick text and background colour from one fixed table, which the Highlights dialog
// also reads by index. ColorCommand runs the dialog; at its start both lists get rows that carry
// pointers to their table entries, and OK follows those pointers back to set lForeColor and
// lBackColor. Both are set before the dialog is dismissed, so ColorCommand only has to repaint.
struct ColorEntry {
    const char* pszName;
    LONG lIndex;
};

// The order matters outside this dialog: the Highlights list appends the names in table order and
// uses its row number as the index for ColorIndex.
const ColorEntry ColorTable[] = {
    {"White", CLR_WHITE},         {"Black", CLR_BLACK},       {"Background", CLR_BACKGROUND},
    {"Blue", CLR_BLUE},           {"Red", CLR_RED},           {"Pink", CLR_PINK},
    {"Green", CLR_GREEN},         {"Cyan", CLR_CYAN},         {"Yellow", CLR_YELLOW},
    {"Neutral", CLR_NEUTRAL},     {"Default", CLR_DEFAULT},   {"Darkgray", CLR_DARKGRAY},
    {"Darkblue", CLR_DARKBLUE},   {"Darkred", CLR_DARKRED},   {"Darkpink", CLR_DARKPINK},
    {"Darkgreen", CLR_DARKGREEN}, {"Darkcyan", CLR_DARKCYAN}, {"Brown", CLR_BROWN},
    {"Palegray", CLR_PALEGRAY},
};

}  // namespace

ULONG ColorCount() {
    return sizeof ColorTable / sizeof ColorTable[0];
}
// The index is not checked here or in ColorIndex: callers keep it below ColorCount().
const char* ColorName(ULONG i) {
    return ColorTable[i].pszName;
}
LONG ColorIndex(ULONG i) {
    return ColorTable[i].lIndex;
}

namespace {

void FillColorLists(HWND hwndDlg) {
    const HWND ahwndList[] = {WinWindowFromID(hwndDlg, LB_FOREGROUND),
                              WinWindowFromID(hwndDlg, LB_BACKGROUND)};
    for (HWND hwndList : ahwndList)
        WinSendMsg(hwndList, LM_DELETEALL, MPVOID, MPVOID);

    const ColorEntry* pFore = nullptr;
    const ColorEntry* pBack = nullptr;
    for (const ColorEntry& entry : ColorTable) {
        for (HWND hwndList : ahwndList) {
            // The row number holds only until the next insertion: White goes in at 0, then Black
            // sorts before it and moves it to 1. The entry's address is therefore attached at
            // once, as the item's handle.
            SHORT sIndex = SHORT1FROMMR(WinSendMsg(
                hwndList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(entry.pszName)));
            WinSendMsg(hwndList, LM_SETITEMHANDLE, MPFROMSHORT(sIndex),
                       MPFROMP(const_cast<ColorEntry*>(&entry)));
        }
        if (entry.lIndex == lForeColor)
            pFore = &entry;
        if (entry.lIndex == lBackColor)
            pBack = &entry;
    }

    // A colour the table does not hold (a profile written elsewhere) selects
    // nothing; Set then keeps it.
    const ColorEntry* apSelected[] = {pFore, pBack};
    // Selecting waits until the lists are complete, and finds the row by name, because sorting has
    // moved the rows since they were inserted.
    for (int i = 0; i < 2; i++) {
        if (!apSelected[i])
            continue;
        SHORT sFound = SHORT1FROMMR(WinSendMsg(ahwndList[i], LM_SEARCHSTRING,
                                               MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                                               MPFROMP(apSelected[i]->pszName)));
        if (sFound != LIT_NONE && sFound != LIT_ERROR)
            WinSendMsg(ahwndList[i], LM_SELECTITEM, MPFROMSHORT(sFound), MPFROMSHORT(TRUE));
    }
}

// Leaves lColor untouched when no row is selected.
void TakeSelection(HWND hwndDlg, USHORT idList, LONG& lColor) {
    HWND hwndList = WinWindowFromID(hwndDlg, idList);
    SHORT sSel =
        SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
    if (sSel == LIT_NONE)
        return;
    auto* pEntry = static_cast<const ColorEntry*>(
        PVOIDFROMMR(WinSendMsg(hwndList, LM_QUERYITEMHANDLE, MPFROMSHORT(sSel), MPVOID)));
    if (pEntry)
        lColor = pEntry->lIndex;
}

}  // namespace

MRESULT EXPENTRY ColrDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        FillColorLists(hwndDlg);
        CenterDialog(hwndDlg);
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            TakeSelection(hwndDlg, LB_FOREGROUND, lForeColor);
            TakeSelection(hwndDlg, LB_BACKGROUND, lBackColor);
            WinDismissDlg(hwndDlg, TRUE);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CancelOrDefDlgProc(hwndDlg, msg, mp1, mp2);
}

BOOL ColorCommand(HWND hwndClient) {
    // Only OK dismisses with TRUE in ColrDlgProc; any other result leaves without a repaint.
    if (WinDlgBox(HWND_DESKTOP, hwndClient, ColrDlgProc, NULLHANDLE, IDD_COLORS, nullptr) != TRUE)
        return FALSE;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return TRUE;
}
