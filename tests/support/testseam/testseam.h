// The test seam: a scripted user for tests, in a library that only tests
// link. It answers modal dialogs, message boxes, the file dialog and pop-up
// menus without timers and records what they showed; it records the alarms
// and the pointers set; and it makes threads, reads, profile writes and
// drags happen as a test needs them.
//
// The seam is off until a test calls one of these functions (or
// TestSeamEnable). While it is on, nothing modal ever waits for a person:
//  - WinDlgBox creates and initialises the dialog (WM_INITDLG), records it,
//    shows it and runs the next queued answer with the dialog's handle. The
//    answer acts as a user would (TestSeamPress, TestSeamKey, TestSeamType,
//    TestSeamClose, ...), through the same paths a click or key takes.
//    WinDlgBox returns once the dialog is dismissed; a dialog the answer
//    left open (or one without an answer) is dismissed with DID_CANCEL and
//    recorded as such.
//  - WinMessageBox records the box and returns the queued button id, or
//    its first button's id when none is queued.
//  - WinFileDlg creates and initialises the dialog (the hook's WM_INITDLG),
//    records what it shows and takes the queued answer; without one it is
//    cancelled.
// Answers are taken in the order the dialogs open, so a dialog or box that
// another dialog's procedure opens takes the next answer of its kind.
#pragma once

#include "platform/pmctls/fontdlg_internal.h"
#include "platform/pmctls/pmctls.h"
#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_standins.h"

#include <functional>
#include <string>
#include <vector>

void TestSeamEnable();
// Turns the seam off again, as it is when a process starts: modal calls
// wait for the user. Queued answers and records are kept.
void TestSeamDisable();
// Forgets every queued answer and record (menus included).
void TestSeamReset();

// ---------------------------------------------------------------------------
// What a dialog showed

struct TestSeamControl {
    USHORT id;
    std::string strClass;  // WC_STATIC, WC_BUTTON, ... ("#5", "#3", ...)
    ULONG flStyle;
    std::string strText;  // the window text, "~" kept
    BOOL fVisible;
    BOOL fEnabled;
    BOOL fFocus;
    USHORT usCheck;                  // buttons: BM_QUERYCHECK
    LONG x, y, cx, cy;               // pels, lower left, relative to the dialog
    std::vector<std::string> items;  // list boxes: the item texts
    SHORT sSelected;                 // list boxes: the selected index or LIT_NONE
};

struct TestSeamDialog {
    ULONG idDlg;
    HWND hwnd;
    HWND hwndOwner;
    std::string strTitle;
    LONG x, y, cx, cy;                      // pels, lower left, screen
    std::vector<TestSeamControl> controls;  // in template order
    BOOL fAnswered = FALSE;                 // an answer was queued for it
    BOOL fCancelledBySeam = FALSE;          // left open, dismissed with DID_CANCEL
    ULONG ulResult = 0;                     // what WinDlgBox returned

    const TestSeamControl* Control(USHORT id) const;
};

// The dialog as it is now (usable inside an answer).
TestSeamDialog TestSeamSnapshot(HWND hwndDlg);

// Queues the answer for the next dialog that WinDlgBox runs.
void TestSeamOnDialog(std::function<void(HWND hwndDlg)> fnAnswer);
// Every dialog WinDlgBox ran, as it was after WM_INITDLG, oldest first.
const std::vector<TestSeamDialog>& TestSeamDialogsShown();

// ---------------------------------------------------------------------------
// Acting in a dialog as the user (all synchronous)

// Clicks the button idItem of hwndDlg; FALSE when there is none or it is
// disabled (a click on a disabled button does nothing).
BOOL TestSeamPress(HWND hwndDlg, ULONG idItem);
// Presses and releases a key (VK_NEWLINE, VK_ENTER, VK_ESC, VK_TAB,
// VK_SPACE, VK_UP, ...) in hwnd: a dialog gets it at its focus window, a
// control itself.
BOOL TestSeamKey(HWND hwnd, USHORT vk);
// A key with Shift (KC_SHIFT) and Ctrl (KC_CTRL) held as fsHeld says: vk
// as TestSeamKey takes it, or with vk 0 the letter chLetter ('a' to 'z').
BOOL TestSeamKeyHeld(HWND hwnd, USHORT fsHeld, USHORT vk, char chLetter = 0);
// Types the text into the control (an entry field), key by key.
BOOL TestSeamType(HWND hwnd, const char* pszText);
// The dialog's close button.
BOOL TestSeamClose(HWND hwndDlg);
// Clicks or double-clicks the item iItem of a list box.
BOOL TestSeamClickItem(HWND hwndList, int iItem);
BOOL TestSeamDoubleClickItem(HWND hwndList, int iItem);

// ---------------------------------------------------------------------------
// Message boxes

struct TestSeamMessageBox {
    HWND hwndParent;
    HWND hwndOwner;
    std::string strText;
    std::string strCaption;
    ULONG idWindow;
    ULONG flStyle;
    BOOL fAnswered;
    ULONG ulResult;
};

// Queues the button (MBID_*) the next message box is answered with.
void TestSeamAnswerMessageBox(ULONG ulMbid);
const std::vector<TestSeamMessageBox>& TestSeamMessageBoxesShown();

// ---------------------------------------------------------------------------
// The file dialog (WinFileDlg)

struct TestSeamFileDialog {
    HWND hwndOwner;
    std::string strTitle;
    std::string strDirectory;  // the directory it opened in (absolute)
    std::string strPattern;    // the name filter, "*" when none
    std::string strFileName;   // the file name it proposed, "" when none
    ULONG fl;                  // FDS_* of the FILEDLG
    BOOL fHelpButton;          // a Help button was shown
    USHORT usWindowId;         // the dialog's id after WM_INITDLG (QWS_ID)
    LONG x, y, cx, cy;         // pels, lower left, screen
    BOOL fAnswered;
    LONG lReturn;           // DID_OK or DID_CANCEL
    std::string strResult;  // szFullFile on DID_OK
};

// The next file dialog returns pszPath (as the user's choice, through the
// dialog's OK path and its hook), or is cancelled when pszPath is null.
void TestSeamAnswerFileDialog(const char* pszPath);
// A general answer: fnAnswer gets the dialog's handle and may choose with
// TestSeamChooseFile or cancel with WM_COMMAND DID_CANCEL.
void TestSeamOnFileDialog(std::function<void(HWND hwndFileDlg)> fnAnswer);
// In a file dialog: takes pszPath as the user's choice and presses OK.
BOOL TestSeamChooseFile(HWND hwndFileDlg, const char* pszPath);
const std::vector<TestSeamFileDialog>& TestSeamFileDialogsShown();

// ---------------------------------------------------------------------------
// Pop-up menus, alarms and pointers
//
// When an answer is queued, WinPopupMenu shows nothing: it records the
// menu as it would have appeared and acts on the answer at once (the chosen
// command is posted to the owner as WM_COMMAND, exactly as a user's choice).
// Without a queued answer the real menu is shown (and recorded).

struct TestSeamMenuItem {
    int iLevel;  // 0 for the pop-up's own items
    USHORT id;
    std::string strText;  // as in the resource, "~" and "\t" kept
    USHORT afStyle;       // MIS_*
    BOOL fEnabled;
    BOOL fChecked;
    BOOL fSubmenu;
    BOOL fConditionalCascade;
    USHORT idDefault;  // the submenu's default item, 0 when none
};

// A pop-up menu as WinPopupMenu was asked for it, with its items.
struct TestSeamPopup : pmwin::PopupMenuCall {
    std::vector<TestSeamMenuItem> items;  // depth first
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

// ---------------------------------------------------------------------------
// Faults and drags a test makes happen

// While set, DosCreateThread fails with ERROR_NOT_ENOUGH_MEMORY.
void DosTestFailThreadCreation(BOOL fFail);
// While rc is not NO_ERROR, DosQueryCtryInfo fails with it.
void DosTestFailCountryInfo(APIRET rc);
// A slow or hung file system: from now on every DosReadAt of a byte from
// ibFrom up to ibTo waits until DosTestReleaseReads (or until 20 seconds
// after this call, so that no test hangs for good).
void DosTestHoldReads(ULONGLONG ibFrom, ULONGLONG ibTo);
void DosTestReleaseReads();
// The reads waiting now; waiting (at most a minute) until one is: TRUE
// when one is.
ULONG DosTestReadsHeld();
BOOL DosTestAwaitHeldRead();

// While pszKey is set (null clears it), PrfWriteProfileData of that key, in
// any application, fails without touching the profile, as on a full or
// read-only disk.
void PrfTestFailWritesOf(PCSZ pszKey);
// While nonzero (0 restores it), the largest profile file that is read or
// written, in place of the program's 64 MiB.
void PrfTestSetProfileLimit(ULONG cbLimit);

// A drag of the given paths made without a drag source, to pass as mp1 of
// DM_ messages. Each path becomes one item (split at its last "/" into
// container and source name); a path that does not begin with "/" stands
// for an item that is not a local file (empty names).
PDRAGINFO DrgTestCreateDraginfo(const char* const* apszPaths, ULONG cPaths, USHORT usOperation);
void DrgTestDestroyDraginfo(PDRAGINFO pdinfo);

// ---------------------------------------------------------------------------
// The font dialog (WinFontDlg): the first call of any of these functions
// turns its part on; from then on a font dialog without a queued answer is
// cancelled.

using TestSeamFontView = kv::ctls::FontDlgView;

struct TestSeamFontDialog {
    HWND hwnd;
    HWND hwndOwner;
    FONTDLG fdIn;              // the record after WM_INITDLG (its pointers not to be followed)
    std::string strFamilyIn;   // pszFamilyname then
    std::string strPreviewIn;  // pszPreview
    std::string strTitleIn;    // pszTitle
    TestSeamFontView view;     // what the dialog showed then
    BOOL fAnswered;
    LONG lReturn;   // DID_OK or DID_CANCEL
    FONTDLG fdOut;  // the record as the dialog left it
    std::string strFamilyOut;
};

// Queues the answer for the next font dialog; fnAnswer gets its handle.
void TestSeamOnFontDialog(std::function<void(HWND hwndFontDlg)> fnAnswer);
// The next font dialog chooses family, style ("Regular", "Bold", ...) and a
// typed size, then presses OK; null pszFamily cancels it.
void TestSeamAnswerFontDialog(const char* pszFamily, const char* pszStyle = "Regular",
                              const char* pszSize = "10");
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
BOOL TestSeamFontChooseAttrs(HWND hwndFontDlg, const FATTRS& fat, FIXED fxPointSize,
                             ULONG idButton);

// ---------------------------------------------------------------------------
// Help: records what the help window showed, chooses where the help library
// is looked for, and presses F1 inside a menu.

#define TESTSEAM_HELP_PANEL    0
#define TESTSEAM_HELP_INDEX    1
#define TESTSEAM_HELP_CONTENTS 2
#define TESTSEAM_HELP_USING    3

struct TestSeamHelpShown {
    int iKind;                   // TESTSEAM_HELP_*
    USHORT usPanel;              // the panel, 0 for the others
    std::string strWindowTitle;  // the help window's title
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
