// Private to the font dialog and the scripted user of tests: what a running
// font dialog shows, acting in it as a user would, and the hooks through
// which a test answers it. The hooks stay empty in the program.
#pragma once

#include "platform/pmctls/pmctls.h"

#include <functional>
#include <string>
#include <vector>

namespace kv::ctls {

// The dialog as it is now.
struct FontDlgView {
    std::string strTitle;
    std::vector<std::string> families;  // the family list as shown
    std::vector<std::string> styles;
    std::vector<std::string> sizes;  // the size list
    std::string strFamily;           // the selected items, "" when none
    std::string strStyle;
    std::string strSizeText;  // the size field
    BOOL fFixedOnly;
    BOOL fOk, fApply, fReset, fCancel, fHelp;  // buttons shown
    std::string strPreview;                    // the sample's text
    ULONG ulPreviewFore;                       // its colours, 0xRRGGBB
    ULONG ulPreviewBack;
    std::string strPreviewFamily;  // the sample's font
    LONG lPreviewTenths;           // its size in tenths of a point
    BOOL fPreviewBold, fPreviewItalic;
    USHORT usWindowId;
    LONG x, y, cx, cy;  // pels, lower left, screen
};

BOOL FontDlgQuery(HWND hwndFontDlg, FontDlgView& view);
// Acting in the dialog as the user: selecting a list item by its text,
// typing a size, the check box, pressing a button by its id (DID_OK,
// DID_CANCEL, DID_APPLY_BUTTON, DID_RESET_BUTTON, DID_FONT_HELP). FALSE when
// there is no such item or button.
BOOL FontDlgSelectFamily(HWND hwndFontDlg, const char* pszFamily);
BOOL FontDlgSelectStyle(HWND hwndFontDlg, const char* pszStyle);
BOOL FontDlgSelectSize(HWND hwndFontDlg, const char* pszSize);
BOOL FontDlgTypeSize(HWND hwndFontDlg, const char* pszSize);
BOOL FontDlgSetFixedOnly(HWND hwndFontDlg, BOOL fOn);
BOOL FontDlgPress(HWND hwndFontDlg, ULONG idButton);
// Makes the dialog hand out this font as if the user had chosen it (a font
// the screen may not have, an image font say) and presses OK or Apply.
BOOL FontDlgChooseAttrs(HWND hwndFontDlg, const FATTRS& fat, FIXED fxPointSize, ULONG idButton);

// The scripted user's hooks; null in the program.
struct FontDlgStandIn {
    // An answer for the dialog now opening; false when none is queued.
    bool (*pfnTakeAnswer)(std::function<void(HWND)>& fnAnswer);
    // The dialog after WM_INITDLG; returns its record's index for pfnDone.
    size_t (*pfnShown)(HWND hwndFontDlg, HWND hwndOwner, const FONTDLG& fd, bool fAnswered);
    void (*pfnDone)(size_t iShown, const FONTDLG& fd);
};
extern const FontDlgStandIn* pFontDlgStandIn;

}  // namespace kv::ctls
