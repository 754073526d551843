// The program's resources as plain data tables: menus, accelerator tables,
// the string table, dialog templates, help tables and icons. The program
// hands its one RESOURCETABLE to the layer at start (WinSetResources); the
// layer's loaders (WinLoadString, WinLoadMenu, WinCreateStdWindow,
// WinLoadAccelTable, WinDlgBox) look resources up there by id.
//
// Texts are UTF-8; "~" marks a mnemonic letter ("~~" is a tilde) and "\t"
// separates a menu item's text from its key text.
#pragma once

#include "platform/pmdef.h"

#define RES_COUNT(a) ((ULONG)(sizeof(a) / sizeof((a)[0])))

// ---------------------------------------------------------------------------
// Menus: a flat list read like a resource script. An item with MIS_SUBMENU
// owns the items that follow it with a deeper bLevel, e.g.
//
//   static const MENUITEMRES aMain[] = {
//       {0, 9000, "~File", MIS_SUBMENU | MIS_TEXT, 0},
//       {1, 9001, "~Open ...", MIS_TEXT, 0},
//       {1, 9002, "~Pick ...", MIS_TEXT, MIA_DISABLED},
//       {1, 0,    nullptr, MIS_SEPARATOR, 0},
//       {0, 9100, "~Search", MIS_SUBMENU | MIS_TEXT, 0},
//       ...
//   };
//
// A submenu without a command id uses id 0 (the layer gives it one of its
// own that no command uses). afMenuStyle of a submenu item is the style of
// the submenu window (MS_CONDITIONALCASCADE).
struct MENUITEMRES {
    UCHAR bLevel;
    USHORT id;
    PCSZ pszText;
    USHORT afStyle;      // MIS_*
    USHORT afAttribute;  // MIA_*
    ULONG afMenuStyle = 0;
    USHORT idDefault = 0;  // default item of a conditional cascade
};

struct MENURES {
    ULONG idMenu;
    const MENUITEMRES* pItems;
    ULONG cItems;
};

// ---------------------------------------------------------------------------
// Accelerator tables

#define AF_CHAR       0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE   0x0004
#define AF_SHIFT      0x0008
#define AF_CONTROL    0x0010
#define AF_ALT        0x0020
#define AF_LONEKEY    0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP       0x0200

// key is a VK_* with AF_VIRTUALKEY, else a character (AF_CHAR).
struct ACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
};
using PACCEL = ACCEL*;

struct ACCELTABLERES {
    ULONG idAccelTable;
    const ACCEL* paccel;
    ULONG cAccel;
};

// ---------------------------------------------------------------------------
// The string table

struct STRINGRES {
    ULONG idString;
    PCSZ pszText;
};

// ---------------------------------------------------------------------------
// Dialog templates. Positions and sizes are in dialog units (x: a quarter of
// the dialog font's average character width, y: an eighth of its height),
// the origin at the lower left: a control's relative to the dialog, the
// dialog's relative to its owner.
//
// A control is a class (WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX)
// with its styles, as in a resource script:
//   static text:      WC_STATIC, SS_TEXT | DT_LEFT / DT_CENTER / DT_RIGHT |
//                     DT_VCENTER / DT_TOP | DT_WORDBREAK | DT_MNEMONIC
//   icon:             WC_STATIC, SS_ICON; pszText "#1" names icon resource 1
//   group box:        WC_STATIC, SS_GROUPBOX
//   entry field:      WC_ENTRYFIELD, ES_LEFT | ES_MARGIN | ES_AUTOSCROLL
//   list box:         WC_LISTBOX, LS_HORZSCROLL
//   push button:      WC_BUTTON, BS_PUSHBUTTON (| BS_DEFAULT)
//   check box:        WC_BUTTON, BS_AUTOCHECKBOX or BS_CHECKBOX (plain)
//   radio button:     WC_BUTTON, BS_AUTORADIOBUTTON or BS_RADIOBUTTON
// each with WS_VISIBLE, WS_TABSTOP, WS_GROUP, WS_DISABLED as wanted.
// Presentation parameters: pszFont like "18.Helv Bold Italic" ("Helv" and
// "System Proportional" are the desktop's proportional sans-serif font) and
// a foreground colour index (CLR_*, pmgpi.h), DLGRES_NOCOLOR for none.

#define DLGRES_NOCOLOR ((LONG)0x7FFFFFFF)

struct DLGITEMRES {
    PCSZ pszClass;
    PCSZ pszText;
    USHORT id;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG flStyle;
    PCSZ pszFont = nullptr;
    LONG lForeColor = DLGRES_NOCOLOR;
};

// flStyle: WS_* and FS_* (FS_DLGBORDER, FS_BORDER, FS_SIZEBORDER);
// flCreateFlags: FCF_TITLEBAR, FCF_SYSMENU, ... of the dialog's frame.
struct DLGTEMPLATERES {
    ULONG idDlg;
    PCSZ pszTitle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG flStyle;
    ULONG flCreateFlags;
    const DLGITEMRES* pItems;
    ULONG cItems;
    PCSZ pszFont = nullptr;  // the dialog font; nullptr: "10.Helv"
};

// ---------------------------------------------------------------------------
// Help tables (read by the help manager)

struct HELPSUBITEMRES {
    USHORT idItem;
    USHORT idPanel;
};

struct HELPSUBTABLERES {
    USHORT idSubtable;
    const HELPSUBITEMRES* pItems;
    ULONG cItems;
};

struct HELPTABLEITEMRES {
    USHORT idWindow;
    USHORT idSubtable;
    USHORT idExtPanel;
};

struct HELPTABLERES {
    USHORT idHelpTable;
    const HELPTABLEITEMRES* pItems;
    ULONG cItems;
};

// ---------------------------------------------------------------------------
// Icons: an XPM image as its array of strings.

struct ICONRES {
    ULONG idIcon;
    const char* const* ppszXpm;
};

// ---------------------------------------------------------------------------
// The whole table

struct RESOURCETABLE {
    const MENURES* pMenus;
    ULONG cMenus;
    const ACCELTABLERES* pAccelTables;
    ULONG cAccelTables;
    const STRINGRES* pStrings;
    ULONG cStrings;
    const DLGTEMPLATERES* pDialogs;
    ULONG cDialogs;
    const ICONRES* pIcons;
    ULONG cIcons;
    const HELPTABLERES* pHelpTables = nullptr;
    ULONG cHelpTables = 0;
    const HELPSUBTABLERES* pHelpSubtables = nullptr;
    ULONG cHelpSubtables = 0;
};

// Registers the program's resources; the table must live until the end.
// May be called before WinInitialize.
void WinSetResources(const RESOURCETABLE* pres);
const RESOURCETABLE* WinQueryResources();

// Lookups by id: nullptr when the table has no such resource.
const MENURES* ResFindMenu(ULONG idMenu);
const ACCELTABLERES* ResFindAccelTable(ULONG idAccelTable);
const STRINGRES* ResFindString(ULONG idString);
const DLGTEMPLATERES* ResFindDialog(ULONG idDlg);
const ICONRES* ResFindIcon(ULONG idIcon);
const HELPTABLERES* ResFindHelpTable(ULONG idHelpTable);
const HELPSUBTABLERES* ResFindHelpSubtable(ULONG idSubtable);
