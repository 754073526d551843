// Dialog templates, in dialog units with the origin at the lower left.
// Every dialog sits at (0, 0) of its owner, the client window, and centres
// itself when it starts.
#include "resources/res_internal.h"
#include "resources/resource.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"

// Controls that no code addresses.
#define ID_UNNAMED 0xFFFF

#define STATIC_CREDIT   SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE

// The product information box: no title bar, a dialog border.
static const DLGITEMRES aAboutItems[] = {
    {WC_STATIC, "Talvex 32-bit KIV for PM", ST_ABOUT_TITLE, 4, 112, 212, 18,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "18.Helv Bold Italic", CLR_RED},
    {WC_STATIC, "#1", ID_UNNAMED, 100, 98, 22, 21, SS_ICON | WS_VISIBLE},
    {WC_STATIC, "kivpm version 1.0", ID_UNNAMED, 4, 85, 212, 8,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "10.Helv"},
    {WC_STATIC, "A read-only file viewer for the Linux desktop", ID_UNNAMED, 4, 76, 212, 8,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "10.Helv"},
    {WC_STATIC, "Made by the kivpm developers", ID_UNNAMED, 4, 65, 212, 8,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "10.Helv"},
    {WC_STATIC, "Built with Qt 6 in C++20", ID_UNNAMED, 4, 56, 212, 8,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "10.Helv"},
    {WC_STATIC, "Contact: see the README of the kivpm sources", ID_UNNAMED, 4, 47, 212, 8,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "10.Helv"},
    {WC_BUTTON, "OK", DID_OK, 92, 27, 38, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_STATIC, "Regular expressions by the PCRE2 library,", ID_UNNAMED, 4, 12, 212, 8,
     STATIC_CREDIT, "8.Helv"},
    {WC_STATIC, "Copyright (c) University of Cambridge", ID_UNNAMED, 4, 3, 212, 8,
     STATIC_CREDIT, "8.Helv"},
};

// Select Previous File.
static const DLGITEMRES aPickItems[] = {
    {WC_LISTBOX, "", LB_FILES, 7, 25, 284, 70,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "OK", DID_OK, 42, 4, 48, 16,
     BS_PUSHBUTTON | BS_DEFAULT | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~Delete", PB_DELETE, 124, 4, 48, 16, BS_PUSHBUTTON | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 205, 4, 48, 16, BS_PUSHBUTTON | WS_VISIBLE},
};

// Set Colors.
static const DLGITEMRES aColorsItems[] = {
    {WC_STATIC, "Foreground", ID_UNNAMED, 17, 103, 94, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_LISTBOX, "", LB_FOREGROUND, 17, 41, 96, 60,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_STATIC, "Background", ID_UNNAMED, 139, 103, 94, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_LISTBOX, "", LB_BACKGROUND, 139, 41, 96, 60,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Set", DID_OK, 41, 11, 48, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 150, 11, 48, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// Set Tabs.
static const DLGITEMRES aTabsItems[] = {
    {WC_STATIC, "Tab Width:", ID_UNNAMED, 8, 32, 53, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_TABWIDTH, 65, 32, 103, 8,
     ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Set", DID_OK, 28, 8, 38, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 106, 8, 38, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

const DLGTEMPLATERES aresDialogs[] = {
    {IDD_ABOUT, "", 0, 0, 221, 134,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, 0,
     aAboutItems, RES_COUNT(aAboutItems)},
    {IDD_PICK, "Select Previous File", 0, 0, 295, 98,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aPickItems, RES_COUNT(aPickItems)},
    {IDD_COLORS, "Set Colors", 0, 0, 250, 114,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aColorsItems, RES_COUNT(aColorsItems)},
    {IDD_TABS, "Set Tabs", 0, 0, 183, 49,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aTabsItems, RES_COUNT(aTabsItems)},
};
const ULONG cresDialogs = RES_COUNT(aresDialogs);
