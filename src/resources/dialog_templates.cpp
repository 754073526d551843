// Dialog templates, in dialog units with the origin at the lower left.
// Every dialog sits at (0, 0) of its owner, the client window, and centres
// itself when it starts.
#include "resources/res_internal.h"
#include "resources/ids.h"

#include "kivpm_config.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"

// Controls that no code addresses.
#define ID_UNNAMED 0xFFFF

// Fills the whole style field of the two credit rows in the product information box. It is a bare
// chain of ORs, so it belongs between two commas; beside an operator that binds tighter, such as
// &, only its nearest flag would take part. Unlike the centred rows above the button, these align
// to the top of their rectangles. They stand at y 12 and y 3, each 8 high, so they cover 12 to 20
// and 3 to 11, below the OK button that starts at 27.
#define STATIC_CREDIT SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE

// The product information box: no title bar, a dialog border.
static const DLGITEMRES aAboutItems[] = {
    {WC_STATIC, "Talvex 32-bit KIV for PM", ST_ABOUT_TITLE, 4, 112, 212, 18,
     SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, "18.Helv Bold Italic", CLR_RED},
    {WC_STATIC, "#1", ID_UNNAMED, 100, 98, 22, 21, SS_ICON | WS_VISIBLE},
    {WC_STATIC, "kivpm version " KIVPM_VERSION, ID_UNNAMED, 4, 85, 212, 8,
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
    {WC_STATIC, "Copyright (c) University of Cambridge", ID_UNNAMED, 4, 3, 212, 8, STATIC_CREDIT,
     "8.Helv"},
};

// Select Previous File.
static const DLGITEMRES aPickItems[] = {
    {WC_LISTBOX, "", LB_FILES, 7, 25, 284, 70, LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "OK", DID_OK, 42, 4, 48, 16, BS_PUSHBUTTON | BS_DEFAULT | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~Delete", PB_DELETE, 124, 4, 48, 16, BS_PUSHBUTTON | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 205, 4, 48, 16, BS_PUSHBUTTON | WS_VISIBLE},
};

// File Information: value fields are black left-aligned texts, the boxes
// only show (plain check boxes without a tab stop).
#define FI_LABEL   SS_TEXT | DT_RIGHT | DT_TOP | WS_VISIBLE
// Differs from FI_LABEL only in its alignment: labels end at their right edge and values start at
// their left edge, so the two meet across a small gap. "Name:" runs from x 8 to 40 and its value
// starts at 48; "Decompressed:" is wider, ends at 64, and its value starts at 68. Both values
// still end at x 388 (48 + 340 and 68 + 320), so a change to a label's width means changing its
// value's x and width together. The rows using this style pass nullptr for the font only to reach
// the colour field after it.
#define FI_VALUE   SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE
// A group box here is just a frame drawn around neighbours: the table is flat, and nothing ties
// the rows inside to the box except their coordinates. "File Dates" covers x 8 to 190 and y 74 to
// 123, and its three rows lie at y 83, 93 and 103, the top one ending at 111. Whoever moves or
// resizes a box must move those rows too. Only "Exe File Flags" has an id of its own, so code can
// address that frame, while the other three carry ID_UNNAMED.
#define FI_GROUP   SS_GROUPBOX | WS_VISIBLE
// BS_CHECKBOX, not the BS_AUTOCHECKBOX of the dialogs that take input: in PM such a box does not
// change its own mark when clicked, so it keeps the state the program gave it. BS_NOPOINTERFOCUS
// keeps a click from moving the focus to the box. Changing to the automatic style would let the
// user alter a display of the file's attributes. The boxes also carry no WS_GROUP.
#define FI_DISPLAY BS_CHECKBOX | BS_NOPOINTERFOCUS | WS_VISIBLE
// Each row gives class, text, id, x, y, width, height and style, then optionally a font and a
// colour. As y grows upwards, the first rows have the largest values: "Name:" at 159 is the top
// line, OK at 5 the bottom one. A label and its value share the same y, and the lines of text are
// 10 apart. "Decompressed:" has an id as well as its value, so code can address both halves of
// that line; the other labels are fixed. OK is the only tab stop. It spans x 179 to 217, about the
// middle of the dialog's 398 units.
static const DLGITEMRES aFileInfoItems[] = {
    {WC_STATIC, "Name:", ID_UNNAMED, 8, 159, 32, 8, FI_LABEL},
    {WC_STATIC, "Path:", ID_UNNAMED, 8, 149, 32, 8, FI_LABEL},
    {WC_STATIC, "Records:", ID_UNNAMED, 8, 139, 36, 8, FI_LABEL},
    {WC_STATIC, "Decompressed:", ST_UNPACKEDNAME, 8, 129, 56, 8, FI_LABEL},
    {WC_STATIC, "fname", ST_FILENAME, 48, 159, 340, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "fpath", ST_FILEPATH, 48, 149, 340, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "frecfm", ST_RECFM, 48, 139, 340, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "", ST_UNPACKED, 68, 129, 320, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "File Dates", ID_UNNAMED, 8, 74, 182, 49, FI_GROUP},
    {WC_STATIC, "Creation:", ID_UNNAMED, 17, 103, 56, 8, FI_LABEL},
    {WC_STATIC, "Modification:", ID_UNNAMED, 17, 93, 56, 8, FI_LABEL},
    {WC_STATIC, "Access:", ID_UNNAMED, 17, 83, 56, 8, FI_LABEL},
    {WC_STATIC, "fdate", ST_CREATION, 83, 103, 96, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "fdate", ST_MODIFICATION, 83, 93, 96, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "fdate", ST_ACCESS, 83, 83, 96, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "File Sizes", ID_UNNAMED, 205, 74, 182, 49, FI_GROUP},
    {WC_STATIC, "File:", ID_UNNAMED, 214, 103, 56, 8, FI_LABEL},
    {WC_STATIC, "Allocated:", ID_UNNAMED, 214, 93, 56, 8, FI_LABEL},
    {WC_STATIC, "EAs:", ID_UNNAMED, 214, 83, 56, 8, FI_LABEL},
    {WC_STATIC, "fsize", ST_FILESIZE, 280, 103, 97, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "fsize", ST_ALLOCSIZE, 280, 93, 97, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "fsize", ST_EASIZE, 280, 83, 97, 8, FI_VALUE, nullptr, CLR_BLACK},
    {WC_STATIC, "File Attributes", ID_UNNAMED, 9, 26, 182, 43, FI_GROUP},
    {WC_BUTTON, "Read Only", CB_READONLY, 22, 47, 59, 10, FI_DISPLAY},
    {WC_BUTTON, "Archive", CB_ARCHIVE, 22, 35, 59, 10, FI_DISPLAY},
    {WC_BUTTON, "Hidden", CB_HIDDEN, 100, 47, 59, 10, FI_DISPLAY},
    {WC_BUTTON, "System", CB_SYSTEM, 100, 35, 59, 10, FI_DISPLAY},
    {WC_STATIC, "Exe File Flags", GB_EXEFLAGS, 205, 26, 182, 43, FI_GROUP},
    {WC_BUTTON, "PM", CB_PM, 215, 47, 32, 10, FI_DISPLAY},
    {WC_BUTTON, "Window Compat", CB_WINDOWCOMPAT, 262, 47, 91, 10, FI_DISPLAY},
    {WC_BUTTON, "DLL", CB_DLL, 215, 35, 32, 10, FI_DISPLAY},
    {WC_BUTTON, "DOS", CB_DOS, 262, 35, 32, 10, FI_DISPLAY},
    {WC_BUTTON, "Dual Mode", CB_DUALMODE, 310, 35, 63, 10, FI_DISPLAY},
    {WC_BUTTON, "OK", DID_OK, 179, 5, 38, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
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
    {WC_STATIC, "Tab Width:", ID_UNNAMED, 8, 46, 53, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_TABWIDTH, 65, 46, 103, 8,
     ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Tabs move to the next ~stop", CB_TABSTOPS, 8, 28, 160, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Set", DID_OK, 28, 8, 38, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 106, 8, 38, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// Highlights: the patterns, and the fields of the one being added.
#define HL_LABEL SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE
// Row order matters here, since in PM the Tab key follows the order of the items and WS_GROUP
// starts a set within which the arrow keys move. The second of each pair, "Regular expression",
// "Delete" and "Cancel", therefore has no WS_GROUP and stays with the row before it; a row
// inserted between them would join or split the set. OK is the default button, not "Add", so Enter
// is not a shortcut for adding a pattern. The letters marked with "~" (W, g, A, D) differ, and a
// new control needs one not yet taken.
static const DLGITEMRES aHighlightsItems[] = {
    {WC_STATIC, "Patterns:", ID_UNNAMED, 8, 150, 120, 8, HL_LABEL},
    {WC_LISTBOX, "", LB_HLPATTERNS, 8, 96, 264, 52,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_STATIC, "Pattern:", ID_UNNAMED, 8, 84, 40, 8, HL_LABEL},
    {WC_ENTRYFIELD, "", EF_HLTEXT, 52, 84, 218, 8,
     ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_STATIC, "Colour:", ID_UNNAMED, 8, 72, 40, 8, HL_LABEL},
    {WC_LISTBOX, "", LB_HLCOLOR, 52, 30, 90, 50, WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~Whole line", CB_HLWHOLE, 152, 66, 110, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Re~gular expression", CB_HLREGEXP, 152, 54, 110, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Add", PB_HLADD, 152, 34, 48, 13,
     BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "~Delete", PB_HLDELETE, 214, 34, 48, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "OK", DID_OK, 60, 8, 48, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 172, 8, 48, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// Fixed Length.
static const DLGITEMRES aLreclItems[] = {
    {WC_STATIC, "Record length:", ID_UNNAMED, 8, 32, 64, 8,
     SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_LRECL, 76, 32, 92, 8,
     ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Set", DID_OK, 28, 8, 38, 13,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 106, 8, 38, 13, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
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

// Filter: the Text Search dialog's target and flags, the exclusion, and
// the marked lines with the matching ones.
static const DLGITEMRES aFilterItems[] = {
    {WC_STATIC, "Show the lines that match:", ID_UNNAMED, 8, 88, 160, 8,
     SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_FILTERTEXT, 10, 77, 239, 8,
     ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE},
    {WC_STATIC, "Flags", ID_UNNAMED, 8, 27, 242, 43, SS_GROUPBOX | WS_VISIBLE},
    {WC_BUTTON, "~Case sensitive", CB_FILTERCASE, 14, 50, 110, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Re~gular expression", CB_FILTERREGEXP, 14, 40, 110, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "Lines that do ~not match", CB_FILTERNOT, 14, 30, 130, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "~Marks and matches", CB_FILTERMARKS, 140, 50, 105, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {WC_BUTTON, "OK", DID_OK, 57, 5, 44, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 150, 5, 44, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};

// Searching ...
static const DLGITEMRES aSearchingItems[] = {
    {WC_STATIC, "Target:", ID_UNNAMED, 2, 46, 211, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "", ST_TARGET, 2, 34, 211, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_STATIC, "", ST_PROGRESS, 2, 25, 211, 8, SS_TEXT | DT_CENTER | DT_TOP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 87, 8, 42, 16,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
};

// Go to: the label says a line or an offset, as the view is.
static const DLGITEMRES aGotoItems[] = {
    {WC_STATIC, "Line number:", ST_GOTO, 8, 34, 66, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE},
    {WC_ENTRYFIELD, "", EF_GOTO, 78, 34, 92, 8,
     ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "OK", DID_OK, 36, 8, 44, 14,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {WC_BUTTON, "Cancel", DID_CANCEL, 102, 8, 44, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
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

// Ties each dialog id to its title, position, size, frame style, frame controls and item table.
// The table's name appears twice in a row, as the pointer and inside RES_COUNT, and both must name
// the same array: a larger count from another table would run past the end, a smaller one would
// drop the last controls. Items must fit the size given here: in Search Result, 191 by 64, the top
// text ends at 50 + 8 = 58. The product information box has an empty title and 0 for frame
// controls, hence no title bar. In "Searching ..." the default button is Cancel, so Enter stops
// the search.
const DLGTEMPLATERES aresDialogs[] = {
    {IDD_ABOUT, "", 0, 0, 221, 134, FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, 0,
     aAboutItems, RES_COUNT(aAboutItems)},
    {IDD_PICK, "Select Previous File", 0, 0, 295, 98,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aPickItems, RES_COUNT(aPickItems)},
    {IDD_FILEINFO, "File Information", 0, 0, 398, 176,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aFileInfoItems, RES_COUNT(aFileInfoItems)},
    {IDD_COLORS, "Set Colors", 0, 0, 250, 114,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aColorsItems, RES_COUNT(aColorsItems)},
    {IDD_TABS, "Set Tabs", 0, 0, 183, 63, FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS,
     FCF_TITLEBAR | FCF_SYSMENU, aTabsItems, RES_COUNT(aTabsItems)},
    {IDD_HIGHLIGHTS, "Highlights", 0, 0, 280, 162,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aHighlightsItems, RES_COUNT(aHighlightsItems)},
    {IDD_LRECL, "Fixed Length", 0, 0, 183, 49,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aLreclItems, RES_COUNT(aLreclItems)},
    {IDD_SEARCH, "Text Search", 0, 0, 266, 101,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aSearchItems, RES_COUNT(aSearchItems)},
    {IDD_FILTER, "Filter", 0, 0, 266, 101,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aFilterItems, RES_COUNT(aFilterItems)},
    {IDD_SEARCHING, "Searching ...", 0, 0, 216, 64,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aSearchingItems, RES_COUNT(aSearchingItems)},
    {IDD_GOTO, "Go to", 0, 0, 180, 50, FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS,
     FCF_TITLEBAR | FCF_SYSMENU, aGotoItems, RES_COUNT(aGotoItems)},
    {IDD_FOUND, "Search Result", 0, 0, 191, 64,
     FS_DLGBORDER | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR | FCF_SYSMENU,
     aFoundItems, RES_COUNT(aFoundItems)},
};
// Follows the array by itself when a dialog is added or removed; with the twelve rows above, valid
// indexes run from 0 to 11. It has to stand after the array, whose length is known only once its
// initialiser is complete. A const at namespace scope is private to its source file in C++ unless
// an extern declaration comes before it, which holds for the array as well, so code elsewhere can
// reach the two only through such a declaration.
const ULONG cresDialogs = RES_COUNT(aresDialogs);
