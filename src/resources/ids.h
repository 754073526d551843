// Identifiers of the program's resources: menus, commands, strings, dialogs
// and their controls, private messages and timers. The numbers are fixed:
// help tables, the profile and the menus all refer to them.
#pragma once

// Resource ids. The frame takes menu 1, accelerator table 1 and icon 1 under
// the one id; the pop-up menu is menu 2.
#define ID_RESOURCE  1
#define ID_POPUPMENU 2
#define ID_HELPTABLE 1

// Main and pop-up menu: submenus and commands.
#define IDM_FILE         9000
#define IDM_OPEN         9001
#define IDM_PICK         9002
#define IDM_PREVIOUS     9003
#define IDM_FILEINFO     9004
#define IDM_EXIT         9005
#define IDM_ABOUT        9006
#define IDM_RELOAD       9010
#define IDM_SEARCHMENU   9100
#define IDM_SEARCH       9101
#define IDM_SEARCHNEXT   9102
#define IDM_SEARCHPREV   9103
#define IDM_GOTO         9104
#define IDM_OPTIONS      9200
#define IDM_FONT         9202
#define IDM_COLOR        9203
#define IDM_TABS         9204
#define IDM_CODEPAGE     9205
#define IDM_SAVE         9206
#define IDM_VIEW         9210
#define IDM_VIEW_TEXT    9211
#define IDM_VIEW_LINENUM 9212
#define IDM_VIEW_HEX     9213
// Options > View > Wrap long lines (a check item of the text views).
#define IDM_WRAP 3400
// Options > Record format: the formats in RECFM_* order from IDM_RECFM_LINES,
// then the two variants of the descriptors.
#define IDM_RECFM         9220
#define IDM_RECFM_LINES   9221
#define IDM_RECFM_EBCDIC  9222
#define IDM_RECFM_FIXED   9223
#define IDM_RECFM_VAR     9224
#define IDM_RECFM_VARBLK  9225
#define IDM_RECFM_AUTO    9226
#define IDM_RECFM_LITTLE  9227
#define IDM_RECFM_EXCLUDE 9228
#define IDM_HELPMENU      9300
#define IDM_EDIT          9400
#define IDM_COPY          9401
#define IDM_SELECTALL     3301
#define IDM_STATUSLINE    3302  // Options > Status line, a check item
// Marks and highlights.
#define IDM_MARK       3600
#define IDM_MARKNEXT   3601
#define IDM_MARKPREV   3602
#define IDM_HIGHLIGHTS 3603
// The Highlights dialog.
#define IDD_HIGHLIGHTS   3610
#define LB_HLPATTERNS    3611
#define EF_HLTEXT        3612
#define LB_HLCOLOR       3613
#define CB_HLWHOLE       3614  // "~Whole line"
#define CB_HLREGEXP      3615  // "Re~gular expression"
#define PB_HLADD         3616  // "~Add"
#define PB_HLDELETE      3617  // "~Delete"
#define IDM_HELP_USING   30001
#define IDM_HELP_GENERAL 30002
#define IDM_HELP_KEYS    30003
#define IDM_HELP_INDEX   30004

// Code-page items: the id is the code page itself.
#define IDM_CP_037  37
#define IDM_CP_273  273
#define IDM_CP_274  274
#define IDM_CP_277  277
#define IDM_CP_278  278
#define IDM_CP_280  280
#define IDM_CP_282  282
#define IDM_CP_284  284
#define IDM_CP_285  285
#define IDM_CP_297  297
#define IDM_CP_437  437
#define IDM_CP_500  500
#define IDM_CP_850  850
#define IDM_CP_860  860
#define IDM_CP_863  863
#define IDM_CP_865  865
#define IDM_CP_819  819   // ISO-8859-1
#define IDM_CP_912  912   // ISO-8859-2
#define IDM_CP_915  915   // ISO-8859-5
#define IDM_CP_923  923   // ISO-8859-15
#define IDM_CP_1200 1200  // UTF-16 big-endian
#define IDM_CP_1202 1202  // UTF-16 little-endian
#define IDM_CP_1208 1208
#define IDM_CP_1250 1250
#define IDM_CP_1251 1251
#define IDM_CP_1252 1252

// String table.
#define IDS_APPTITLE      1
#define IDS_TITLEFORMAT   2
#define IDS_OPENTITLE     3
#define IDS_SEARCHRESULT  4
#define IDS_NOTFOUND      5
#define IDS_PROFILEERROR  6
#define IDS_WARNING       16
#define IDS_CTRYERROR     17
#define IDS_CTRYDEFAULTS  18
#define IDS_BADEXEMARK    19
#define IDS_APPTYPEACCESS 20
#define IDS_APPTYPEERROR  21
#define IDS_BADPATTERN    22
#define IDS_TOOCOMPLEX    23
#define IDS_GOTO          24  // the Go to dialog's caption
#define IDS_PASTEND       25  // a line past the end (%llu asked, %lu shown)
#define IDS_BADLINE       26  // a line number that is not one
#define IDS_BADOFFSET     27  // an offset that is not one
#define IDS_PASTENDHEX    28  // an offset past the end (%llX asked)
#define IDS_SEARCHED      29  // progress: %lu rows searched
#define IDS_SEARCHEDPCT   30  // progress: %lu rows searched, %lu%% of the file
#define IDS_COPY          31  // the copy's caption
#define IDS_COPYCUT       32  // a copy cut at its limit (%lu rows copied)
#define IDS_INDEXFULL     40  // the line index could not grow (%lu: lines indexed)
#define IDS_RECBREAK      41  // the record structure broke (%llu, %llx: the offset)
#define IDS_BADLRECL      42
// A file that cannot be shown: IDS_CANNOTSHOW (%s: the name) and a reason.
#define IDS_CANNOTSHOW   50
#define IDS_NOSUCHFILE   51
#define IDS_ISDIRECTORY  52
#define IDS_NOTREADABLE  53
#define IDS_NOLOADMEMORY 55
#define IDS_OPENERROR    56  // %04x: the error code
// What the title says of the shown file after its name: IDS_TITLENOTES
// (%s: the words) with the words joined by IDS_NOTESJOIN.
#define IDS_TITLENOTES 60
#define IDS_NOTESJOIN  61
#define IDS_FOLLOWING  62
#define IDS_REOPENED   63
#define IDS_FILEGONE   64
#define IDS_REOPENEDN  65  // IDS_REOPENED again since the last key; %lu: how many times

// Pipes: the name standard input is shown by, and the boxes of a spool that
// stopped (%s: the name shown; %llu: the bytes kept).
#define IDS_STDIN       3800
#define IDS_SPOOLFULL   3801
#define IDS_SPOOLFAILED 3802
// Compressed files and rotated sets: a compressed file's name with its
// packing (%s, %s), the box of damaged data (%s: the file, %llu: the
// compressed offset, %llu: the bytes decoded before it), File Info's
// decompressed size (%s: the bytes; the second while it is still decoded),
// the title of the Open dialog for a rotated set.
#define IDS_PACKEDNAME    3900
#define IDS_PACKDAMAGED   3901
#define IDS_UNPACKEDSIZE  3902
#define IDS_UNPACKEDSOFAR 3903
#define IDS_ROTATEDTITLE  3904
// File > Open rotated set.
#define IDM_OPENROTATED 3910
// The record format in force, as the status line and File Info word it:
// IDS_RECFMAUTO (%s: what Automatic recognised, or IDS_RECFMNONE before a
// file is open) or the format alone; V and VB as IDS_RECFMVAR (%s: V or VB,
// the byte order, what a length counts).
#define IDS_RECFMLINES   3100
#define IDS_RECFMEBCDIC  3101
#define IDS_RECFMFIXED   3102  // %lu: the length
#define IDS_RECFMVAR     3103
#define IDS_RECFMBIG     3104
#define IDS_RECFMLITTLE  3105
#define IDS_RECFMWITH    3106
#define IDS_RECFMWITHOUT 3107
#define IDS_RECFMAUTO    3108
#define IDS_RECFMNONE    3109
// The status line's fields (%s: a number with its digits grouped).
#define IDS_STLINE      3310  // "Line %s of %s"
#define IDS_STOFFSET    3311  // the hex view: %llX the offset, %s the size
#define IDS_STCOLUMN    3312
#define IDS_STPERCENT   3313  // %lu
#define IDS_STCODEPAGE  3314  // %u
#define IDS_STFOLLOWING 3315
#define IDS_STREADING   3316
#define IDS_STFILTER    3317  // %s: the matches of the open filter window

// The highest start-up string (1 to 6 are loaded at creation).
#define IDS_LASTSTARTUP IDS_PROFILEERROR

// Set Colors dialog.
#define IDD_COLORS    2000
#define LB_FOREGROUND 2001
#define LB_BACKGROUND 2002

// Set Tabs dialog.
#define IDD_TABS    6000
#define EF_TABWIDTH 6001
#define CB_TABSTOPS 3201  // "Tabs move to the next ~stop"

// Fixed Length dialog.
#define IDD_LRECL 6100
#define EF_LRECL  6101

// Select Previous File dialog.
#define IDD_PICK  3000
#define LB_FILES  3001
#define PB_DELETE 3002

// File Information dialog.
#define IDD_FILEINFO    4000
#define ST_FILENAME     4001
#define ST_FILEPATH     4002
#define ST_CREATION     4003
#define ST_MODIFICATION 4004
#define ST_ACCESS       4005
#define ST_FILESIZE     4006
#define ST_ALLOCSIZE    4007
#define ST_EASIZE       4008
#define ST_RECFM        3110  // File Info: the record format in force
#define ST_UNPACKED     3920  // File Info: a compressed file's decompressed size
#define ST_UNPACKEDNAME 3921  // ... and its label, both hidden for other files
#define CB_READONLY     4009
#define CB_ARCHIVE      4010
#define CB_HIDDEN       4011
#define CB_SYSTEM       4012
#define CB_PM           4013
#define CB_WINDOWCOMPAT 4014
#define CB_DLL          4015
#define CB_DOS          4016
#define CB_DUALMODE     4017
#define GB_EXEFLAGS     4018
// Text Search dialog.
#define IDD_SEARCH       5000
#define EF_SEARCHTEXT    5001
#define CB_FROMTOP       5002
#define CB_CASESENSITIVE 5003
#define CB_REGEXP        5004
#define RB_FORWARD       5005
#define RB_REVERSE       5006

// Searching ... (progress) and Search Result dialogs.
#define IDD_SEARCHING 5050
#define ST_TARGET     5051
#define ST_PROGRESS   5052
#define IDD_FOUND     5060
#define ST_ROW        5061
#define ST_COLUMN     5062

// The Filter: its command, the filter window's pop-up menu and commands,
// the dialog, its strings and the window's id for help and the profile.
#define IDM_FILTER          3500
#define ID_FILTERMENU       3501  // the filter window's pop-up menu
#define IDM_FILTERCOPY      3502  // "~Copy"
#define IDM_FILTERCOPYNUM   3503  // "Copy with ~line numbers"
#define IDM_FILTERSHOW      3504  // "~Show in the main window"
#define IDM_FILTERREFINE    3505  // "~Filter these lines ..."
#define IDD_FILTER          3510
#define EF_FILTERTEXT       3511
#define CB_FILTERCASE       3512
#define CB_FILTERREGEXP     3513
#define CB_FILTERNOT        3514
#define CB_FILTERMARKS      3515  // "~Marks and matches"
#define ID_FILTERWINDOW     3520  // the filter window's frame
#define IDS_FILTERTITLE     3530  // %s of %s lines match "%s"
#define IDS_FILTERSEARCHING 3531  // while counting: %lu, the share done
#define IDS_FILTERNOTTITLE  3532  // the same, of the lines that do not match

// Go to dialog.
#define IDD_GOTO 5070
#define ST_GOTO  5071
#define EF_GOTO  5072

// Product information box.
#define IDD_ABOUT      4500
#define ST_ABOUT_TITLE 4501

// Private messages (WM_USER is 4096).
#define UM_SEARCHDONE  4097
#define UM_OPENFILE    4106
#define UM_OPENDIR     4107
#define UM_FONTCHANGED 4108
#define UM_FILECHANGED 4109  // the watch on the shown file saw a change
#define UM_FILTERHITS  4150  // a filter's scan found rows or ended

// Timers of the client window: the loading timer (TID_LOADING) is defined
// with the shared state, in state/state.h.
