// The test seam: a scripted user for tests, in a library that only tests
// link. It answers modal dialogs, message boxes, the file dialog and pop-up
// menus without timers and records what they showed; it records the alarms
// and the pointers set; and it makes threads, profile writes and drags
// happen as a test needs them.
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

#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"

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
    USHORT      id;
    std::string strClass;      // WC_STATIC, WC_BUTTON, ... ("#5", "#3", ...)
    ULONG       flStyle;
    std::string strText;       // the window text, "~" kept
    BOOL        fVisible;
    BOOL        fEnabled;
    BOOL        fFocus;
    USHORT      usCheck;       // buttons: BM_QUERYCHECK
    LONG x, y, cx, cy;         // pels, lower left, relative to the dialog
    std::vector<std::string> items;   // list boxes: the item texts
    SHORT       sSelected;     // list boxes: the selected index or LIT_NONE
};

struct TestSeamDialog {
    ULONG       idDlg;
    HWND        hwnd;
    HWND        hwndOwner;
    std::string strTitle;
    LONG x, y, cx, cy;         // pels, lower left, screen
    std::vector<TestSeamControl> controls;   // in template order
    BOOL        fAnswered = FALSE;           // an answer was queued for it
    BOOL        fCancelledBySeam = FALSE;    // left open, dismissed with DID_CANCEL
    ULONG       ulResult = 0;                // what WinDlgBox returned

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
    HWND        hwndParent;
    HWND        hwndOwner;
    std::string strText;
    std::string strCaption;
    ULONG       idWindow;
    ULONG       flStyle;
    BOOL        fAnswered;
    ULONG       ulResult;
};

// Queues the button (MBID_*) the next message box is answered with.
void TestSeamAnswerMessageBox(ULONG ulMbid);
const std::vector<TestSeamMessageBox>& TestSeamMessageBoxesShown();

// ---------------------------------------------------------------------------
// The file dialog (WinFileDlg)

struct TestSeamFileDialog {
    HWND        hwndOwner;
    std::string strTitle;
    std::string strDirectory;   // the directory it opened in (absolute)
    std::string strPattern;     // the name filter, "*" when none
    std::string strFileName;    // the file name it proposed, "" when none
    ULONG       fl;             // FDS_* of the FILEDLG
    BOOL        fHelpButton;    // a Help button was shown
    USHORT      usWindowId;     // the dialog's id after WM_INITDLG (QWS_ID)
    LONG x, y, cx, cy;          // pels, lower left, screen
    BOOL        fAnswered;
    LONG        lReturn;        // DID_OK or DID_CANCEL
    std::string strResult;      // szFullFile on DID_OK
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

// ---------------------------------------------------------------------------
// Faults and drags a test makes happen

// While set, DosCreateThread fails with ERROR_NOT_ENOUGH_MEMORY.
void DosTestFailThreadCreation(BOOL fFail);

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
PDRAGINFO DrgTestCreateDraginfo(const char* const* apszPaths, ULONG cPaths,
                                USHORT usOperation);
void DrgTestDestroyDraginfo(PDRAGINFO pdinfo);
