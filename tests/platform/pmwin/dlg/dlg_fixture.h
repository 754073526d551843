// Small dialog templates and a scriptable dialog procedure for the dialog
// layer's tests.
#pragma once

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/dlg/pmdlg.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "../msg_log.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace dlgtest {

// Provides the dialog templates, the window procedures and the base class on which the dialog
// tests are built. Before each test the seam is reset, the templates are installed as resources
// and an owner window is created; a test then loads a modeless dialog by its id or runs a modal
// one itself. TestDlgProc logs a message, offers it to the hook and, if the hook does not take it,
// passes it to the default procedure. The log and the hook outlive a single test, so both are
// cleared during set-up.
enum : USHORT {
    IDD_GEOM = 100,
    ST_LEFT = 101,
    ST_TITLE = 102,
    EF_NAME = 103,
    ST_MNEMONIC = 104,
    IDD_FORM = 200,
    EF_TEXT = 201,
    CB_AUTO = 202,
    CB_SHOW = 203,
    GB_ONE = 204,
    RB_A = 205,
    RB_B = 206,
    GB_TWO = 207,
    RB_C = 208,
    RB_D = 209,
    LB_ITEMS = 210,
    PB_DELETE = 211,
    RB_PLAIN = 212,
    IDD_NODEFAULT = 300,
    PB_ONE = 301,
    IDD_OTHER = 400,
};

// The four numbers after the id are x, y, width and height in dialog units, with y growing upwards
// from the bottom edge: the button at 5 is below the title at 60.
inline const DLGITEMRES aGeomItems[] = {
    {WC_STATIC, "Left", ST_LEFT, 4, 80, 60, 8, SS_TEXT | DT_LEFT | WS_VISIBLE},
    {WC_STATIC, "Title", ST_TITLE, 4, 60, 192, 18, SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE,
     "18.Helv Bold Italic", CLR_RED},
    {WC_STATIC, "~Name:", ST_MNEMONIC, 4, 40, 30, 8, SS_TEXT | DT_RIGHT | DT_MNEMONIC | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_NAME, 40, 40, 100, 8, ES_MARGIN | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~OK", DID_OK, 10, 5, 40, 14, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE},
};

// The order matters: a group runs from one WS_GROUP item to the next. "One" therefore holds RB_A,
// RB_B and RB_PLAIN, "Two" holds RB_C and RB_D, and the list box's own WS_GROUP ends the second.
// CB_SHOW and RB_PLAIN lack WS_TABSTOP on purpose of the tests that expect clicks and arrows to
// leave the focus off them.
inline const DLGITEMRES aFormItems[] = {
    {WC_ENTRYFIELD, "start", EF_TEXT, 10, 130, 150, 8, ES_MARGIN | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Auto", CB_AUTO, 10, 110, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Shown", CB_SHOW, 10, 100, 60, 10, BS_CHECKBOX | WS_VISIBLE},
    {WC_STATIC, "One", GB_ONE, 80, 90, 60, 40, SS_GROUPBOX | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~A", RB_A, 85, 110, 50, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~B", RB_B, 85, 100, 50, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Plain", RB_PLAIN, 85, 92, 50, 8, BS_RADIOBUTTON | WS_VISIBLE},
    {WC_STATIC, "Two", GB_TWO, 150, 90, 60, 40, SS_GROUPBOX | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~C", RB_C, 155, 110, 50, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~D", RB_D, 155, 100, 50, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_LISTBOX, "", LB_ITEMS, 10, 25, 200, 60, LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Start", DID_OK, 10, 5, 40, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Delete", PB_DELETE, 60, 5, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 110, 5, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// The button has no BS_DEFAULT, so Enter finds no default button in a dialog made from these
// items.
inline const DLGITEMRES aNoDefaultItems[] = {
    {WC_BUTTON, "One", PB_ONE, 10, 5, 40, 14, BS_PUSHBUTTON | WS_VISIBLE},
};

inline const DLGTEMPLATERES aDialogs[] = {
    {IDD_GEOM, "Geometry", 10, 20, 200, 100, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU,
     aGeomItems, RES_COUNT(aGeomItems)},
    {IDD_FORM, "Form", 0, 0, 220, 145, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU,
     aFormItems, RES_COUNT(aFormItems)},
    {IDD_NODEFAULT, "No default", 0, 0, 60, 30, FS_DLGBORDER | WS_VISIBLE,
     FCF_TITLEBAR | FCF_SYSMENU, aNoDefaultItems, RES_COUNT(aNoDefaultItems)},
    {IDD_OTHER, "Other", 0, 0, 60, 30, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU,
     aNoDefaultItems, RES_COUNT(aNoDefaultItems)},
};

// Only the dialog table is filled; the other kinds of resource are given as null with a count of
// 0.
inline const RESOURCETABLE resTest = {
    nullptr, 0, nullptr, 0, nullptr, 0, aDialogs, RES_COUNT(aDialogs), nullptr, 0};

// Runs before the default dialog handling; returning true ends the message.
using DlgHook = std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT*)>;
// The static inside an inline function is one object for the whole program, so a test file and
// TestDlgProc see the same hook. It is returned by reference so that tests can assign to it.
inline DlgHook& Hook() {
    static DlgHook f;
    return f;
}

inline MRESULT EXPENTRY TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Logged before the hook runs, so messages that the hook takes are counted too.
    Log().push_back({hwnd, msg, mp1, mp2});
    MRESULT mr = 0;
    // The first test guards against an empty hook, whose call would throw. If the hook takes the
    // message without setting a result, 0 is returned.
    if (Hook() && Hook()(hwnd, msg, mp1, mp2, &mr))
        return mr;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The WM_CONTROL notifications logged so far, as (id, code).
inline std::vector<std::pair<USHORT, USHORT>> Controls() {
    // The first parameter holds the control's id in the low short and the notification code in the
    // high short.
    std::vector<std::pair<USHORT, USHORT>> v;
    for (const Msg& m : Log())
        if (m.msg == WM_CONTROL)
            v.emplace_back(SHORT1FROMMP(m.mp1), SHORT2FROMMP(m.mp1));
    return v;
}

// Gives the command ids in order of arrival, including those that the hook took.
inline std::vector<USHORT> Commands() {
    std::vector<USHORT> v;
    for (const Msg& m : Log())
        if (m.msg == WM_COMMAND)
            v.push_back(SHORT1FROMMP(m.mp1));
    return v;
}

// Holds up to 255 bytes of text; a test with a longer text has to read it with its own buffer.
inline std::string ItemText(HWND hwndDlg, USHORT id) {
    char sz[256];
    WinQueryDlgItemText(hwndDlg, id, sizeof sz, sz);
    return sz;
}

inline MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Item and Widget work on the dialog that Load made last, so a test calls Load before them. Tests
// that use WinDlgBox leave hwndDlg null and get the window from the seam's callback.
class DlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with the seam as a new process has it, also
        // when the binary runs whole.
        TestSeamReset();
        TestSeamDisable();
        // Has to be done before a dialog is created, since the templates are found by id in this
        // table.
        WinSetResources(&resTest);
        hab = WinInitialize(0);
        ASSERT_TRUE(hab);
        WinRegisterClass(hab, "DlgTestOwner", OwnerProc, 0, 0);
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "DlgTestOwner", "owner", WS_VISIBLE, 100, 150,
                                    600, 400, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_TRUE(hwndOwner);
        Log().clear();
        Hook() = nullptr;
    }
    void TearDown() override {
        // The hook may refer to local variables of the test body, which are gone by now, and
        // destroying the dialog can still send it messages. It is therefore dropped before the
        // windows are.
        Hook() = nullptr;
        // The handle may be null or its window already destroyed by the test.
        if (hwndDlg && WinIsWindow(hab, hwndDlg))
            WinDestroyWindow(hwndDlg);
        WinDestroyWindow(hwndOwner);
    }
    // A modeless dialog to work on directly.
    HWND Load(ULONG idDlg, PVOID pCreate = nullptr) {
        hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, idDlg, pCreate);
        return hwndDlg;
    }
    HWND Item(USHORT id) const { return WinWindowFromID(hwndDlg, id); }
    // Gives the Qt widget behind an item, for checks of the focus and for direct use of the field.
    QWidget* Widget(USHORT id) const { return WinInternalWidget(Item(id)); }

    HAB hab = NULLHANDLE;
    HWND hwndOwner = NULLHANDLE;
    HWND hwndDlg = NULLHANDLE;
};

}  // namespace dlgtest
