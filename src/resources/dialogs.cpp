// Dialog templates, in dialog units with the origin at the lower left.
// Every dialog sits at (0, 0) of its owner, the client window, and centres
// itself when it starts.
#include "resources/res_internal.h"
#include "resources/resource.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"

// Controls that no code addresses.
#define ID_UNNAMED 0xFFFF

// Style of the two credit lines at the foot of the product information box. It has DT_TOP where
// the box's other text lines have DT_VCENTER, so the text hangs from the top edge of its
// rectangle. The rectangles are tight: one covers y 3 to 11 and the other y 12 to 20, a single
// unit apart, so a font taller than 8.Helv may need new coordinates too. Both span x 4 to 216,
// like the lines above them, which keeps all the centred text on one axis.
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

// Text Search.
static const DLGITEMRES aSearchItems[] = {
    {WC_STATIC, "Search for:", ID_UNNAMED, 8, 88, 72, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_SEARCHTEXT, 10, 77, 239, 8,
     ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE},
    {WC_STATIC, "Flags", ID_UNNAMED, 8, 27, 108, 43, SS_GROUPBOX | WS_VISIBLE},
    {WC_BUTTON, "Search from ~top", CB_FROMTOP, 14, 50, 98, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Case sensitive", CB_CASESENSITIVE, 14, 40, 98, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Re~gular expression", CB_REGEXP, 14, 30, 98, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_STATIC, "Direction", ID_UNNAMED, 142, 27, 108, 43, SS_GROUPBOX | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~Forward", RB_FORWARD, 162, 48, 82, 10,
     BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Reverse", RB_REVERSE, 162, 38, 82, 10,
     BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Start", DID_OK, 57, 5, 44, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 150, 5, 44, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// Searching ...
static const DLGITEMRES aSearchingItems[] = {
    {WC_STATIC, "Target:", ID_UNNAMED, 2, 46, 211, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "", ST_TARGET, 2, 34, 211, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 87, 8, 42, 16,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
};

// Search Result.
static const DLGITEMRES aFoundItems[] = {
    {WC_STATIC, "Found at:", ID_UNNAMED, 2, 50, 187, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "Row:", ID_UNNAMED, 2, 37, 88, 8, SS_TEXT | DT_RIGHT | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "Column:", ID_UNNAMED, 2, 25, 88, 8, SS_TEXT | DT_RIGHT | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "", ST_ROW, 98, 37, 90, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "", ST_COLUMN, 98, 25, 90, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_BUTTON, "Again", DID_OK, 43, 5, 38, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Stop", DID_CANCEL, 112, 5, 38, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// A row holds the id, title, position, size, window style and frame flags, then the items and
// their count. The product information box has frame flags of 0 and an empty title; the other four
// have a title bar and system menu. The order inside an item array matters, because PM takes the
// tab order and the groups from it: a WS_GROUP item opens a group that runs up to the next one. In
// Text Search "Direction" opens the group of the two radio buttons and "Start" ends it, so Forward
// and Reverse exclude each other. An item inserted between them would join that group.
const DLGTEMPLATERES aresDialogs[] = {
    {IDD_ABOUT, "", 0, 0, 221, 134,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, 0,
     aAboutItems, RES_COUNT(aAboutItems)},
    {IDD_PICK, "Select Previous File", 0, 0, 295, 98,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aPickItems, RES_COUNT(aPickItems)},
    {IDD_SEARCH, "Text Search", 0, 0, 266, 101,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aSearchItems, RES_COUNT(aSearchItems)},
    {IDD_SEARCHING, "Searching ...", 0, 0, 216, 64,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aSearchingItems, RES_COUNT(aSearchingItems)},
    {IDD_FOUND, "Search Result", 0, 0, 191, 64,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aFoundItems, RES_COUNT(aFoundItems)},
};
// The count is taken here because RES_COUNT needs the array's bound, and res_internal.h declares
// aresDialogs without one, so table.cpp could not work it out. It comes to 5 now and follows when
// a row is added. Including that header is also what makes both names visible to table.cpp: in C++
// a const at namespace scope is private to its file unless it was declared extern before.
const ULONG cresDialogs = RES_COUNT(aresDialogs);
