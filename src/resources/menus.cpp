// Menu 1 (the frame's menu bar), menu 2 (the pop-up menu) and accelerator
// table 1, written like a resource script: each item's level says which
// submenu it belongs to.
#include "resources/resources.h"
#include "resources/ids.h"
#include "resources/res_internal.h"

#include "platform/pmwin/pmwin.h"

// The "~View" and "Code~Page" subtrees are the same in both menus and at
// the same depth (below "~Options"), so one macro writes them for both.
// clang-format off
#define OPTIONS_SUBTREE                                                                     \
    {0, IDM_OPTIONS, "~Options", MIS_SUBMENU | MIS_TEXT, 0},                                \
        {1, IDM_VIEW, "~View", MIS_SUBMENU | MIS_TEXT, 0},                                  \
        {2, IDM_VIEW_TEXT, "~Text", MIS_TEXT, MIA_CHECKED},                                 \
        {2, IDM_VIEW_LINENUM, "Text+~Line #s", MIS_TEXT, 0},                                \
        {2, IDM_VIEW_HEX, "~Hex", MIS_TEXT, 0}, {2, 0, nullptr, MIS_SEPARATOR, 0},          \
        {2, IDM_WRAP, "~Wrap long lines", MIS_TEXT, 0},                                     \
        {1, IDM_FONT, "~Font ...", MIS_TEXT, 0},                                            \
        {1, IDM_COLOR, "~Color ...", MIS_TEXT, 0}, {1, IDM_TABS, "~Tabs ...", MIS_TEXT, 0}, \
        {1, IDM_HIGHLIGHTS, "~Highlights ...", MIS_TEXT, 0},                                \
        {1, IDM_STATUSLINE, "~Status line", MIS_TEXT, MIA_CHECKED},                         \
        {1, IDM_RECFM, "~Record format", MIS_SUBMENU | MIS_TEXT, 0},                        \
        {2, IDM_RECFM_LINES, "~Line ends", MIS_TEXT, MIA_CHECKED},                          \
        {2, IDM_RECFM_EBCDIC, "~EBCDIC line ends", MIS_TEXT, 0},                            \
        {2, IDM_RECFM_FIXED, "~Fixed length ...", MIS_TEXT, 0},                             \
        {2, IDM_RECFM_VAR, "~Variable (RDW)", MIS_TEXT, 0},                                 \
        {2, IDM_RECFM_VARBLK, "Variable ~blocked (BDW and RDW)", MIS_TEXT, 0},              \
        {2, IDM_RECFM_AUTO, "~Automatic", MIS_TEXT, 0}, {2, 0, nullptr, MIS_SEPARATOR, 0},  \
        {2, IDM_RECFM_LITTLE, "L~ittle-endian descriptors", MIS_TEXT, 0},                   \
        {2, IDM_RECFM_EXCLUDE, "Lengths e~xclude the descriptor", MIS_TEXT, 0},             \
        {1, IDM_CODEPAGE, "Code~Page", MIS_SUBMENU | MIS_TEXT, 0},                          \
        {2, 0, "~ASCII", MIS_SUBMENU | MIS_TEXT, 0},                                        \
        {3, IDM_CP_437, "437: ~US-English (original PC)", MIS_TEXT, 0},                     \
        {3, IDM_CP_850, "850: ~Multilingual (PM standard)", MIS_TEXT, 0},                   \
        {3, IDM_CP_860, "860: ~Portuguese", MIS_TEXT, 0},                                   \
        {3, IDM_CP_863, "863: ~Canadian-French", MIS_TEXT, 0},                              \
        {3, IDM_CP_865, "865: ~Norwegian", MIS_TEXT, 0},                                    \
        {2, 0, "~ISO and Windows", MIS_SUBMENU | MIS_TEXT, 0},                              \
        {3, IDM_CP_819, "819: ISO-8859-~1 (Latin-1)", MIS_TEXT, 0},                         \
        {3, IDM_CP_923, "923: ISO-8859-15 (~Latin-9)", MIS_TEXT, 0},                        \
        {3, IDM_CP_912, "912: ISO-8859-~2 (Central European)", MIS_TEXT, 0},                \
        {3, IDM_CP_915, "915: ISO-8859-~5 (Cyrillic)", MIS_TEXT, 0},                        \
        {3, IDM_CP_1250, "1250: Windows C~entral European", MIS_TEXT, 0},                   \
        {3, IDM_CP_1251, "1251: Windows ~Cyrillic", MIS_TEXT, 0},                           \
        {3, IDM_CP_1252, "1252: ~Windows Western", MIS_TEXT, 0},                            \
        {2, 0, "~EBCDIC", MIS_SUBMENU | MIS_TEXT, 0},                                       \
        {3, IDM_CP_037, "037: ~US-English", MIS_TEXT, 0},                                   \
        {3, IDM_CP_273, "273: ~Austrian-German", MIS_TEXT, 0},                              \
        {3, IDM_CP_274, "274: ~Belgian", MIS_TEXT, 0},                                      \
        {3, IDM_CP_277, "277: ~Danish-Norwegian", MIS_TEXT, 0},                             \
        {3, IDM_CP_278, "278: ~Finnish-Swedish", MIS_TEXT, 0},                              \
        {3, IDM_CP_280, "280: ~Italian", MIS_TEXT, 0},                                      \
        {3, IDM_CP_282, "282: ~Portuguese", MIS_TEXT, 0},                                   \
        {3, IDM_CP_284, "284: ~Spanish", MIS_TEXT, 0},                                      \
        {3, IDM_CP_285, "285: U~K-English", MIS_TEXT, 0},                                   \
        {3, IDM_CP_297, "297: F~rench", MIS_TEXT, 0},                                       \
        {3, IDM_CP_500, "500: I~nternational", MIS_TEXT,                                    \
         0}, /* A window's own code page under a UTF-8 locale is 1208: without this         \
                item a user who chose another page could never go back to it. */            \
        {2, 0, "~Unicode", MIS_SUBMENU | MIS_TEXT, 0},                                      \
        {3, IDM_CP_1208, "1208: UTF-~8", MIS_TEXT, 0},                                      \
        {3, IDM_CP_1200, "1200: UTF-16 ~big-endian", MIS_TEXT, 0}, {                        \
        3, IDM_CP_1202, "1202: UTF-16 ~little-endian", MIS_TEXT, 0                          \
    }
// clang-format on

#define HELP_ITEMS                                                                          \
    {1, IDM_HELP_INDEX, "Help ~index", MIS_TEXT, 0},                                        \
        {1, IDM_HELP_GENERAL, "~General help", MIS_TEXT, 0},                                \
        {1, IDM_HELP_USING, "~Using help", MIS_TEXT, 0},                                    \
        {1, IDM_HELP_KEYS, "~Keys help", MIS_TEXT, 0}, {1, 0, nullptr, MIS_SEPARATOR, 0}, { \
        1, IDM_ABOUT, "~Product information", MIS_TEXT, 0                                   \
    }

// Row order is menu order, and a row belongs to the nearest row above it whose level is one lower:
// IDM_CP_437 at level 3 falls under "~ASCII" at 2, that under IDM_CODEPAGE at 1, that under
// IDM_OPTIONS at 0. Moving a submenu row without its children hands them to another parent.
// OPTIONS_SUBTREE brings its own level 0 row, but HELP_ITEMS starts at level 1 and so must
// directly follow the IDM_HELPMENU row. Neither macro ends in a comma, so the table supplies it.
// Id 0 is shared by separators and the code-page group submenus and cannot identify a row.
static const MENUITEMRES aMainMenu[] = {
    {0, IDM_FILE, "~File", MIS_SUBMENU | MIS_TEXT, 0},
    {1, IDM_OPEN, "~Open ...", MIS_TEXT, 0},
    {1, IDM_OPENROTATED, "Open ro~tated set", MIS_TEXT, 0},
    {1, IDM_PICK, "~Pick ...", MIS_TEXT, MIA_DISABLED},
    {1, IDM_PREVIOUS, "Pre~vious\t^PgUp", MIS_TEXT, MIA_DISABLED},
    {1, IDM_RELOAD, "~Reload\tF5", MIS_TEXT, MIA_DISABLED},
    {1, 0, nullptr, MIS_SEPARATOR, 0},
    {1, IDM_FILEINFO, "File ~Info ...", MIS_TEXT, MIA_DISABLED},
    {0, IDM_EDIT, "~Edit", MIS_SUBMENU | MIS_TEXT, 0},
    {1, IDM_COPY, "~Copy\t^C", MIS_TEXT, MIA_DISABLED},
    {1, 0, nullptr, MIS_SEPARATOR, 0},
    {1, IDM_MARK, "~Mark line\t^M", MIS_TEXT, 0},
    {1, IDM_MARKNEXT, "Ne~xt mark\tF2", MIS_TEXT, 0},
    {1, IDM_MARKPREV, "Previous m~ark\tShift+F2", MIS_TEXT, 0},
    {1, IDM_SELECTALL, "Select ~All\t^A", MIS_TEXT, 0},
    {0, IDM_SEARCHMENU, "~Search", MIS_SUBMENU | MIS_TEXT, 0},
    {1, IDM_SEARCH, "~Search ...", MIS_TEXT, 0},
    {1, IDM_SEARCHNEXT, "~Next\tF8", MIS_TEXT, MIA_DISABLED},
    {1, IDM_SEARCHPREV, "~Previous\tShift+F8", MIS_TEXT, MIA_DISABLED},
    {1, IDM_FILTER, "~Filter ...\t^F", MIS_TEXT, 0},
    {1, 0, nullptr, MIS_SEPARATOR, 0},
    {1, IDM_GOTO, "~Go to ...\t^G", MIS_TEXT, 0},
    OPTIONS_SUBTREE,
    {0, IDM_HELPMENU, "~Help", MIS_SUBMENU | MIS_TEXT, 0},
    HELP_ITEMS,
};

// The "~Open" and "~Help" cascades become conditional cascades when the
// client builds the pop-up (their default items are set there).
static const MENUITEMRES aPopupMenu[] = {
    {0, IDM_FILE, "~Open", MIS_SUBMENU | MIS_TEXT, 0},
    {1, IDM_OPEN, "~File ...", MIS_TEXT, 0},
    {1, IDM_PICK, "~Pick ...", MIS_TEXT, 0},
    {1, IDM_PREVIOUS, "Pre~vious", MIS_TEXT, MIA_DISABLED},
    {0, IDM_RELOAD, "~Reload", MIS_TEXT, MIA_DISABLED},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, IDM_FILEINFO, "File ~info ...", MIS_TEXT, MIA_DISABLED},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, IDM_COPY, "~Copy", MIS_TEXT, MIA_DISABLED},
    {0, IDM_MARK, "~Mark line", MIS_TEXT, 0},
    {0, IDM_SELECTALL, "Select ~all", MIS_TEXT, 0},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, IDM_SEARCH, "~Search ...", MIS_TEXT, 0},
    {0, IDM_SEARCHNEXT, "~Next", MIS_TEXT, MIA_DISABLED},
    {0, IDM_SEARCHPREV, "~Previous", MIS_TEXT, MIA_DISABLED},
    {0, IDM_FILTER, "~Filter ...", MIS_TEXT, 0},
    {0, IDM_GOTO, "~Go to ...", MIS_TEXT, 0},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    OPTIONS_SUBTREE,
    {0, IDM_HELPMENU, "~Help", MIS_SUBMENU | MIS_TEXT, 0},
    HELP_ITEMS,
};

// The filter window's pop-up menu.
static const MENUITEMRES aFilterMenu[] = {
    {0, IDM_FILTERSHOW, "~Show in the main window\tEnter", MIS_TEXT, 0},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, IDM_FILTERCOPY, "~Copy\t^C", MIS_TEXT, 0},
    {0, IDM_FILTERCOPYNUM, "Copy with ~line numbers", MIS_TEXT, 0},
    {0, 0, nullptr, MIS_SEPARATOR, 0},
    {0, IDM_FILTERREFINE, "~Filter these lines ...\t^F", MIS_TEXT, 0},
};

// Ties each menu id to its rows and their number. The row arrays are static, so code elsewhere
// reaches them through this table; a new menu needs an entry here as well as its array. The ids
// are 1, 2 and 3501, so an id is no index: the entry at position 2 has id 3501. Main and pop-up
// menu repeat command ids such as IDM_COPY, so a command id alone does not tell which menu a row
// is in. What both take from OPTIONS_SUBTREE includes the starting check marks on Text, Status
// line and Line ends.
const MENURES aresMenus[] = {
    {ID_RESOURCE, aMainMenu, RES_COUNT(aMainMenu)},
    {ID_POPUPMENU, aPopupMenu, RES_COUNT(aPopupMenu)},
    {ID_FILTERMENU, aFilterMenu, RES_COUNT(aFilterMenu)},
};
// Taken from the array itself, so it follows when a menu is added or removed; with the three
// entries above it is 3. It has to stand after the array, whose size is known only once its
// initializer is complete. A const at namespace scope is local to its file in C++ unless an
// earlier declaration makes it extern, so other files can link to this name and to aresMenus only
// while an included header declares them.
const ULONG cresMenus = RES_COUNT(aresMenus);

// Each row turns a key into the same command id that the menu rows use, so a key and its menu item
// arrive as the same command. The text after the tab in a menu label is only display:
// "~Reload\tF5" works because of the VK_F5 row here, and changing a key means changing both
// places. The shift flag separates pairs on one key: F8 gives IDM_SEARCHNEXT (9102), Shift+F8
// IDM_SEARCHPREV (9103). AF_CHAR rows compare a character, hence the lower-case letters, while
// AF_VIRTUALKEY rows compare a key code. IDM_COPY has two rows, Ctrl+C and Ctrl+Insert. IDM_EXIT
// is in none of the menus above; F3 is its row here.
static const ACCEL aMainAccel[] = {
    {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
    {AF_VIRTUALKEY, VK_F8, IDM_SEARCHNEXT},
    {AF_VIRTUALKEY, VK_F5, IDM_RELOAD},
    {AF_VIRTUALKEY | AF_CONTROL, VK_PAGEUP, IDM_PREVIOUS},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F8, IDM_SEARCHPREV},
    {AF_CHAR | AF_CONTROL, 'g', IDM_GOTO},
    {AF_CHAR | AF_CONTROL, 'f', IDM_FILTER},
    {AF_CHAR | AF_CONTROL, 'c', IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'a', IDM_SELECTALL},
    {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'm', IDM_MARK},
    {AF_VIRTUALKEY, VK_F2, IDM_MARKNEXT},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F2, IDM_MARKPREV},
};

// The id is the same number as the main menu's, which does not clash because menus and accelerator
// tables are kept in separate lists. No entry exists for the filter window's menu: its labels show
// Enter, ^C and ^F, but aMainAccel has no row for the IDM_FILTERSHOW, IDM_FILTERCOPY or
// IDM_FILTERREFINE commands. Ctrl+F in this table means IDM_FILTER (3500), not IDM_FILTERREFINE
// (3505).
const ACCELTABLERES aresAccelTables[] = {
    {ID_RESOURCE, aMainAccel, RES_COUNT(aMainAccel)},
};
// Counts tables, not keys: it is 1 here, while the 13 key rows are counted in the entry's own last
// field. Adding a key to aMainAccel therefore changes that field and leaves this value alone.
const ULONG cresAccelTables = RES_COUNT(aresAccelTables);
