// Help table 1 and its subtables: which help panel belongs to which window
// and to which of its items.
#include "resources/res_internal.h"
#include "resources/ids.h"

static const HELPTABLEITEMRES aHelpTable[] = {
    {1, 1, IDM_HELP_GENERAL},  // the main frame
    {IDD_ABOUT, 1, IDM_HELP_GENERAL},
    {7000, 7000, 7000},  // the open dialog
    {5000, 5000, 5000},  // Text Search
    {IDD_PICK, 3000, 3000},
    {1000, 1000, 1000},  // the font dialog
    {2000, 2000, 2000},  // Set Colors
    {6000, 6000, 6000},  // Set Tabs
    {IDD_LRECL, IDD_LRECL, IDD_LRECL},
    {5050, 5050, 5050},  // "Searching ..."
    {5060, 5060, 5060},  // Search Result
    {IDD_FILEINFO, IDD_FILEINFO, IDD_FILEINFO},
    {IDD_GOTO, IDD_GOTO, IDD_GOTO},
    {IDD_HIGHLIGHTS, IDD_HIGHLIGHTS, IDM_HIGHLIGHTS},
    {IDD_FILTER, IDD_FILTER, IDD_FILTER},
    {ID_FILTERWINDOW, ID_FILTERWINDOW, ID_FILTERWINDOW},
};

// Menu items: each command and submenu to the panel of its own number.
static const HELPSUBITEMRES aMenuHelp[] = {
    {9000, 9000},
    {9001, 9001},
    {IDM_OPENROTATED, IDM_OPENROTATED},
    {9002, 9002},
    {9003, 9003},
    {9004, 9004},
    {9005, 9005},
    {9006, 9006},
    {IDM_RELOAD, IDM_RELOAD},
    {9100, 9100},
    {9101, 9101},
    {9102, 9102},
    {9200, 9200},
    {9201, 9201},
    {9202, 9202},
    {9203, 9203},
    {9204, 9204},
    {9205, 9205},
    {9206, 9206},
    {IDM_SEARCHPREV, IDM_SEARCHPREV},
    {IDM_GOTO, IDM_GOTO},
    {IDM_FILTER, IDD_FILTER},
    {IDM_EDIT, IDM_EDIT},
    {IDM_COPY, IDM_COPY},
    {IDM_MARK, IDM_MARK},
    {IDM_MARKNEXT, IDM_MARKNEXT},
    {IDM_MARKPREV, IDM_MARKPREV},
    {IDM_HIGHLIGHTS, IDM_HIGHLIGHTS},
    {IDM_SELECTALL, IDM_SELECTALL},
    {IDM_STATUSLINE, IDM_STATUSLINE},
    {IDM_RECFM, IDM_RECFM},
    {IDM_RECFM_LINES, IDM_RECFM},
    {IDM_RECFM_EBCDIC, IDM_RECFM},
    {IDM_RECFM_FIXED, IDM_RECFM},
    {IDM_RECFM_VAR, IDM_RECFM},
    {IDM_RECFM_VARBLK, IDM_RECFM},
    {IDM_RECFM_AUTO, IDM_RECFM},
    {IDM_RECFM_LITTLE, IDM_RECFM},
    {IDM_RECFM_EXCLUDE, IDM_RECFM},
    {IDM_HELPMENU, IDM_HELP_GENERAL},
    {IDM_HELP_USING, 0},
    {IDM_HELP_GENERAL, IDM_HELP_GENERAL},
    {IDM_HELP_KEYS, 0},
    {IDM_HELP_INDEX, 0},
};

// The dialogs' OK and Cancel buttons.
static const HELPSUBITEMRES aButtonHelp[] = {
    {1, 1},
    {2, 2},
};

static const HELPSUBITEMRES aSearchingHelp[] = {{5050, 5050}};
// The filter window's pop-up menu items: the window's panel.
static const HELPSUBITEMRES aFilterWindowHelp[] = {
    {IDM_FILTERSHOW, ID_FILTERWINDOW},
    {IDM_FILTERCOPY, ID_FILTERWINDOW},
    {IDM_FILTERCOPYNUM, ID_FILTERWINDOW},
    {IDM_FILTERREFINE, ID_FILTERWINDOW},
};
static const HELPSUBITEMRES aFoundHelp[] = {{5060, 5060}};
// The focus rests on OK, the dialog's only button: F1 there is about the
// dialog.
static const HELPSUBITEMRES aFileInfoHelp[] = {{1, IDD_FILEINFO}};

const HELPTABLERES aresHelpTables[] = {
    {ID_HELPTABLE, aHelpTable, RES_COUNT(aHelpTable)},
};
const ULONG cresHelpTables = RES_COUNT(aresHelpTables);

const HELPSUBTABLERES aresHelpSubtables[] = {
    {1, aMenuHelp, RES_COUNT(aMenuHelp)},
    {1000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {2000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {3000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {5000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {6000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {IDD_LRECL, aButtonHelp, RES_COUNT(aButtonHelp)},
    {7000, aButtonHelp, RES_COUNT(aButtonHelp)},
    {5050, aSearchingHelp, RES_COUNT(aSearchingHelp)},
    {5060, aFoundHelp, RES_COUNT(aFoundHelp)},
    {IDD_FILEINFO, aFileInfoHelp, RES_COUNT(aFileInfoHelp)},
    {IDD_GOTO, aButtonHelp, RES_COUNT(aButtonHelp)},
    {IDD_HIGHLIGHTS, aButtonHelp, RES_COUNT(aButtonHelp)},
    {IDD_FILTER, aButtonHelp, RES_COUNT(aButtonHelp)},
    {ID_FILTERWINDOW, aFilterWindowHelp, RES_COUNT(aFilterWindowHelp)},
};
const ULONG cresHelpSubtables = RES_COUNT(aresHelpSubtables);
