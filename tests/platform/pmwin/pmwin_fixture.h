// A recording window class and a small resource table for the window
// layer's tests.
#pragma once

#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_for_platform.h"
#include "support/testseam/testseam.h"
#include "msg_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Runs before the default handling; returning true ends the message there.
inline std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT*)>& Hook() {
    // Being a static local of an inline function, the hook is one object for the whole test
    // binary. It outlives each test, which is why TearDown empties it.
    static std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT*)> f;
    return f;
}

// The message is logged before the hook or the default handling sees it. A message the hook
// swallows is therefore still on record, and so is one whose hook destroys hwnd.
inline MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Log().push_back({hwnd, msg, mp1, mp2});
    MRESULT mr = 0;
    // An empty std::function throws when called, so it is tested first. A hook that returns true
    // without writing through its last argument makes the message return 0.
    if (Hook() && Hook()(hwnd, msg, mp1, mp2, &mr))
        return mr;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Copies the matching entries, oldest first, so the result stays valid when Log() is cleared or
// grows afterwards.
inline std::vector<Msg> Messages(ULONG msg) {
    std::vector<Msg> v;
    for (auto& m : Log())
        if (m.msg == msg)
            v.push_back(m);
    return v;
}

// Test resources: menu 1 (a bar), menu 2 (a pop-up with two cascades),
// accelerator table 1, a few strings, icon 1.
namespace testres {

enum : USHORT {
    ID_FILE = 100,
    ID_OPEN = 101,
    ID_PICK = 102,
    ID_PREV = 103,
    ID_OPTIONS = 200,
    ID_VIEW = 210,
    ID_TEXT = 211,
    ID_HEX = 212,
    ID_CP437 = 437,
    ID_CP850 = 850,
    ID_HELP = 300,
    ID_HELPINDEX = 301,
    ID_GENERAL = 302,
    ID_EXIT = 900,
    ID_NEXT = 901,
};

// The first field is the nesting level, and an item belongs to the nearest earlier item one level
// up. ID_HEX at level 2 thus sits under ID_VIEW at level 1, which sits under ID_OPTIONS at level
// 0. Order matters: moving a row can move it to another submenu.
inline const MENUITEMRES aMenuBar[] = {
    {0, ID_FILE, "~File", MIS_SUBMENU | MIS_TEXT, 0},
    {1, ID_OPEN, "~Open ...", MIS_TEXT, 0},
    {1, ID_PICK, "~Pick ...", MIS_TEXT, MIA_DISABLED},
    {1, 0, nullptr, MIS_SEPARATOR, 0},
    {1, ID_PREV, "Pre~vious\t^PgUp", MIS_TEXT, MIA_DISABLED},
    {0, ID_OPTIONS, "~Options", MIS_SUBMENU | MIS_TEXT, 0},
    {1, ID_VIEW, "~View", MIS_SUBMENU | MIS_TEXT, 0},
    {2, ID_TEXT, "~Text", MIS_TEXT, MIA_CHECKED},
    {2, ID_HEX, "~Hex", MIS_TEXT, 0},
    {1, 0, "Code~Page", MIS_SUBMENU | MIS_TEXT, 0},
    {2, ID_CP437, "437", MIS_TEXT, 0},
    {2, ID_CP850, "850", MIS_TEXT, 0},
};

// Labels and ids pair up differently here than in menu 1: ID_FILE reads "~Open" and ID_OPEN reads
// "~File ...". Look items up by id, not by text.
inline const MENUITEMRES aPopup[] = {
    {0, ID_FILE, "~Open", MIS_SUBMENU | MIS_TEXT, 0},
    {1, ID_OPEN, "~File ...", MIS_TEXT, 0},
    {1, ID_PICK, "~Pick ...", MIS_TEXT, 0},
    {1, ID_PREV, "Pre~vious", MIS_TEXT, MIA_DISABLED},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, ID_NEXT, "~Next", MIS_TEXT, MIA_DISABLED},
    {0, ID_HELP, "~Help", MIS_SUBMENU | MIS_TEXT, 0},
    {1, ID_HELPINDEX, "Help ~index", MIS_TEXT, 0},
    {1, ID_GENERAL, "~General help", MIS_TEXT, 0},
};

inline const MENURES aMenus[] = {
    {1, aMenuBar, RES_COUNT(aMenuBar)},
    {2, aPopup, RES_COUNT(aPopup)},
};

inline const ACCEL aAccel[] = {
    {AF_VIRTUALKEY, VK_F3, ID_EXIT},
    {AF_VIRTUALKEY, VK_F8, ID_NEXT},
    {AF_VIRTUALKEY | AF_CONTROL, VK_PAGEUP, ID_PREV},
};

// Table 1 shares its number with menu 1 and icon 1 because CreateMain passes a single resource id,
// 1, for the whole frame.
inline const ACCELTABLERES aAccelTables[] = {{1, aAccel, RES_COUNT(aAccel)}};

inline const STRINGRES aStrings[] = {
    {1, "Talvex 32-bit KIV for PM"},
    {2, "KIVPM : %s"},
    {5, ""},
};

// XPM layout: 2 wide, 2 high, 2 colours, 1 character per pixel, then the two colours and the two
// rows. The result is red and blue in a chequer.
inline const char* const aIconXpm[] = {
    "2 2 2 1", "a c #ff0000", "b c #0000ff", "ab", "ba",
};

inline const ICONRES aIcons[] = {{1, aIconXpm}};

// The initialisers are positional, so they must follow the field order of RESOURCETABLE. The
// nullptr and 0 pair leaves one kind of resource without entries.
inline const RESOURCETABLE table = {
    aMenus,   RES_COUNT(aMenus),   aAccelTables, RES_COUNT(aAccelTables),
    aStrings, RES_COUNT(aStrings), nullptr,      0,
    aIcons,   RES_COUNT(aIcons),
};

}  // namespace testres

// The application, the class "TestClient" and a standard window with every
// frame control.
class PmwinTest : public ::testing::Test {
protected:
    // The resources are set before any window can ask for them, and the class is registered once a
    // queue exists. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        // The records of pop-up menus, alarms and pointers start empty in
        // every test, also when the binary runs whole.
        TestSeamReset();
        TestSeamDisable();
        Log().clear();
        WinSetResources(&testres::table);
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(
            WinRegisterClass(hab, "TestClient", RecordingProc, CS_SIZEREDRAW | CS_SYNCPAINT, 8));
    }

    // The flags are passed by address, hence the by-value parameter. A failed ASSERT leaves this
    // function but not the calling test. A second call overwrites both handles.
    void CreateMain(ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                               FCF_MINBUTTON | FCF_MAXBUTTON | FCF_VERTSCROLL | FCF_HORZSCROLL |
                               FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE) {
        hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "TestClient", "", 0, NULLHANDLE, 1,
                                       &hwndClient);
        ASSERT_NE(hwndFrame, NULLHANDLE);
        ASSERT_NE(hwndClient, NULLHANDLE);
    }

    void TearDown() override {
        // Hooks capture locals of the test body by reference, and those are gone by now. The hook
        // must be emptied before the teardown calls below can cause another message.
        Hook() = nullptr;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    // TearDown releases whatever these hold, so a test that restarts the session must store its
    // new handles here.
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND hwndFrame = NULLHANDLE;
    HWND hwndClient = NULLHANDLE;
};
