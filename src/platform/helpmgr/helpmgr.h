// The help manager: a help instance made from a HELPINIT record, showing
// panels of a help library in its own window, resolving F1 through the
// program's help table, and reporting to the window it is associated with.
//
// Messages to the help instance (both parameters 0 unless said):
//   HM_DISPLAY_HELP  mp1 MPFROMSHORT(panel) shows that panel; panel 0 shows
//                    the help manager's own "Using help" panel
//   HM_EXT_HELP      the extended-help panel of the associated window
//   HM_KEYS_HELP     asks the associated window for its keys-help panel
//                    (HM_QUERY_KEYS_HELP) and shows it
//   HM_HELP_INDEX    the index: every panel's keywords, alphabetical
//   HM_HELP_CONTENTS the panels in the library's order
// Messages to the associated window (its client window when it has one):
//   HM_QUERY_KEYS_HELP  result: the keys-help panel number
//   HM_ERROR            mp1 the error code (HMERR_*)
#pragma once

#include "platform/pmdef.h"

#define HM_DISPLAY_HELP    546
#define HM_EXT_HELP        547
#define HM_HELP_INDEX      554
#define HM_HELP_CONTENTS   555
#define HM_KEYS_HELP       556
#define HM_ERROR           558
#define HM_QUERY_KEYS_HELP 560

#define HM_RESOURCEID 0

// No help item for the window or control, or its panel is not in the library.
#define HMERR_HELPITEM_NOT_FOUND 0x0000100BUL
// The library named in the record was not found or was refused.
#define HMERR_LOAD_DLL 0x00001010UL

struct HELPTABLE;
using PHELPTABLE = HELPTABLE*;
// A help table of the program's resources: id in the low 16 bits, 0xFFFF above.
#define PHELPTABLE_FROM_RESID(id) ((PHELPTABLE)(std::uintptr_t)(0xFFFF0000UL | (USHORT)(id)))

struct HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;
    PSZ pszTutorialName;
    PHELPTABLE phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName;
};
using PHELPINIT = HELPINIT*;

// NULLHANDLE when the help table is not among the resources or the library
// cannot be loaded (phinit->ulReturnCode then says which); in the second
// case one line on standard error names the library.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinit);
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
