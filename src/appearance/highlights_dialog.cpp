// The Highlights dialog: the user's patterns (at most MAX_HIGHLIGHTS), each
// a text or a regular expression with its colour, coloring the whole line
// or only the match. A pattern chosen in the list fills the fields; Add
// takes the fields as a new pattern, Delete takes the chosen one away; OK
// puts the list in force.
#include "appearance/appearance.h"
#include "appearance/appearance_internal.h"

#include <string>

#include "platform/pmwin/pmwin.h"
#include "platform/regexput/regexput.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

namespace {

HighlightPattern aEdit[MAX_HIGHLIGHTS];
ULONG cEdit = 0;

// A colour choice the list starts at: yellow.
constexpr LONG CLR_FIRST_CHOICE = CLR_YELLOW;

const char* NameOfColor(LONG lColor) {
    for (ULONG i = 0; i < ColorCount(); ++i)
        if (ColorIndex(i) == lColor)
            return ColorName(i);
    return "?";
}

void FillPatternList(HWND hwndDlg) {
    const HWND hwndList = WinWindowFromID(hwndDlg, LB_HLPATTERNS);
    WinSendMsg(hwndList, LM_DELETEALL, MPVOID, MPVOID);
    for (ULONG i = 0; i < cEdit; ++i) {
        std::string str = aEdit[i].szText;
        str += "  (";
        str += NameOfColor(aEdit[i].lColor);
        if (aEdit[i].fWholeLine)
            str += ", whole line";
        if (aEdit[i].fRegExp)
            str += ", regular expression";
        str += ")";
        WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(str.c_str()));
    }
}

void SelectColor(HWND hwndDlg, LONG lColor) {
    for (ULONG i = 0; i < ColorCount(); ++i)
        if (ColorIndex(i) == lColor)
            WinSendDlgItemMsg(hwndDlg, LB_HLCOLOR, LM_SELECTITEM, MPFROMSHORT(i),
                              MPFROMSHORT(TRUE));
}

BOOL Checked(HWND hwndDlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

// The chosen pattern's fields shown for editing.
void ShowPattern(HWND hwndDlg, ULONG i) {
    if (i >= cEdit)
        return;
    WinSetDlgItemText(hwndDlg, EF_HLTEXT, aEdit[i].szText);
    SelectColor(hwndDlg, aEdit[i].lColor);
    WinSendDlgItemMsg(hwndDlg, CB_HLWHOLE, BM_SETCHECK, MPFROMSHORT(aEdit[i].fWholeLine ? 1 : 0),
                      MPVOID);
    WinSendDlgItemMsg(hwndDlg, CB_HLREGEXP, BM_SETCHECK, MPFROMSHORT(aEdit[i].fRegExp ? 1 : 0),
                      MPVOID);
}

// The fields as a new pattern; an alarm when the list is full, the text
// empty, or a regular expression does not compile.
void AddPattern(HWND hwndDlg) {
    HighlightPattern hp{};
    WinQueryDlgItemText(hwndDlg, EF_HLTEXT, sizeof hp.szText, hp.szText);
    const SHORT sColor = SHORT1FROMMR(
        WinSendDlgItemMsg(hwndDlg, LB_HLCOLOR, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
    hp.lColor = sColor >= 0 && static_cast<ULONG>(sColor) < ColorCount() ? ColorIndex(sColor)
                                                                         : CLR_FIRST_CHOICE;
    hp.fWholeLine = Checked(hwndDlg, CB_HLWHOLE);
    hp.fRegExp = Checked(hwndDlg, CB_HLREGEXP);
    // Literals match with case as typed; a pattern says (?i) for any case.
    hp.fCaseSensitive = TRUE;
    BOOL fGood = cEdit < MAX_HIGHLIGHTS && hp.szText[0] != '\0';
    if (fGood && hp.fRegExp) {
        PREGEXP pre = RegCompile(hp.szText);
        fGood = pre != nullptr;
        RegRelease(pre);
    }
    if (!fGood) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    aEdit[cEdit++] = hp;
    FillPatternList(hwndDlg);
    WinSendDlgItemMsg(hwndDlg, LB_HLPATTERNS, LM_SELECTITEM, MPFROMSHORT(cEdit - 1),
                      MPFROMSHORT(TRUE));
}

void DeletePattern(HWND hwndDlg) {
    const SHORT s = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, LB_HLPATTERNS, LM_QUERYSELECTION,
                                                   MPFROMSHORT(LIT_FIRST), MPVOID));
    if (s < 0 || static_cast<ULONG>(s) >= cEdit) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    for (ULONG i = static_cast<ULONG>(s); i + 1 < cEdit; ++i)
        aEdit[i] = aEdit[i + 1];
    --cEdit;
    FillPatternList(hwndDlg);
}

}  // namespace

MRESULT EXPENTRY HighlightsDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        WinSendDlgItemMsg(hwndDlg, EF_HLTEXT, EM_SETTEXTLIMIT, MPFROMSHORT(CCHHIGHLIGHTTEXT - 1),
                          MPVOID);
        for (ULONG i = 0; i < ColorCount(); ++i)
            WinSendDlgItemMsg(hwndDlg, LB_HLCOLOR, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                              MPFROMP(ColorName(i)));
        SelectColor(hwndDlg, CLR_FIRST_CHOICE);
        FillPatternList(hwndDlg);
        CenterDialog(hwndDlg);
        return 0;
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == LB_HLPATTERNS && SHORT2FROMMP(mp1) == LN_SELECT) {
            const SHORT s = SHORT1FROMMR(WinSendDlgItemMsg(
                hwndDlg, LB_HLPATTERNS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
            if (s >= 0)
                ShowPattern(hwndDlg, static_cast<ULONG>(s));
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case PB_HLADD:
            AddPattern(hwndDlg);
            return 0;
        case PB_HLDELETE:
            DeletePattern(hwndDlg);
            return 0;
        case DID_OK:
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

BOOL HighlightsCommand(HWND hwndClient) {
    cEdit = QueryHighlights(aEdit);
    if (WinDlgBox(HWND_DESKTOP, hwndClient, HighlightsDlgProc, NULLHANDLE, IDD_HIGHLIGHTS,
                  nullptr) != TRUE)
        return FALSE;
    SetHighlights(aEdit, cEdit);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return TRUE;
}
