// The scripted user for the font dialog (WinFontDlg), beside the window
// layer's seam: answers the dialog without timers and records what it
// showed. The first call of any of these functions turns it on; from then
// on a font dialog without a queued answer is cancelled.
#pragma once

#include "platform/pmctls/fontdlg_internal.h"
#include "platform/pmctls/pmctls.h"

#include <functional>
#include <string>
#include <vector>

using TestSeamFontView = kv::ctls::FontDlgView;

struct TestSeamFontDialog {
    HWND        hwnd;
    HWND        hwndOwner;
    FONTDLG     fdIn;            // the record after WM_INITDLG (its pointers not to be followed)
    std::string strFamilyIn;     // pszFamilyname then
    std::string strPreviewIn;    // pszPreview
    std::string strTitleIn;      // pszTitle
    TestSeamFontView view;       // what the dialog showed then
    BOOL        fAnswered;
    LONG        lReturn;         // DID_OK or DID_CANCEL
    FONTDLG     fdOut;           // the record as the dialog left it
    std::string strFamilyOut;
};

// Queues the answer for the next font dialog; fnAnswer gets its handle.
void TestSeamOnFontDialog(std::function<void(HWND hwndFontDlg)> fnAnswer);
// The next font dialog chooses family, style ("Regular", "Bold", ...) and a
// typed size, then presses OK; null pszFamily cancels it.
void TestSeamAnswerFontDialog(const char* pszFamily, const char* pszStyle = "Regular", const char* pszSize = "10");
// Every font dialog shown, oldest first.
const std::vector<TestSeamFontDialog>& TestSeamFontDialogsShown();
void TestSeamResetFont();

// Inside an answer: what the dialog shows now, and acting in it as a user.
TestSeamFontView TestSeamFontSnapshot(HWND hwndFontDlg);
BOOL TestSeamFontSelectFamily(HWND hwndFontDlg, const char* pszFamily);
BOOL TestSeamFontSelectStyle(HWND hwndFontDlg, const char* pszStyle);
BOOL TestSeamFontSelectSize(HWND hwndFontDlg, const char* pszSize);
BOOL TestSeamFontTypeSize(HWND hwndFontDlg, const char* pszSize);
BOOL TestSeamFontSetFixedOnly(HWND hwndFontDlg, BOOL fOn);
// DID_OK, DID_CANCEL, DID_APPLY_BUTTON, DID_RESET_BUTTON, DID_FONT_HELP.
BOOL TestSeamFontPress(HWND hwndFontDlg, ULONG idButton);
// Hands out fat and fxPointSize as the user's choice (a font the screen may
// not have, an image font) with OK or Apply.
BOOL TestSeamFontChooseAttrs(HWND hwndFontDlg, const FATTRS& fat, FIXED fxPointSize, ULONG idButton);
