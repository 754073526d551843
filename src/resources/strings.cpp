// The string table.
#include "resources/res_internal.h"
#include "resources/ids.h"

// Pairs each string id from ids.h with its text, which is either a whole message, a fragment for
// building a title, or a template with printf-style conversions. A template fixes the number,
// order and width of the arguments: %llu takes a 64-bit value, %lu a ULONG, and %% prints one
// percent sign. With 1200 and 35, IDS_SEARCHEDPCT reads "1200 rows searched, 35% of the file";
// IDS_RECBREAK consumes two arguments, for an offset in decimal and in hex. Long texts are
// adjacent literals joined without a separator, so each piece but the last ends in its own blank.
const STRINGRES aresStrings[] = {
    {IDS_APPTITLE, "Talvex 32-bit KIV for PM"},
    {IDS_TITLEFORMAT, "KIVPM : %s"},
    {IDS_OPENTITLE, "Open File"},
    {IDS_SEARCHRESULT, "Search Result"},
    {IDS_NOTFOUND, "Target not found!"},
    {IDS_PROFILEERROR, "Error writing profile data!"},
    {IDS_WARNING, "Warning!"},
    {IDS_CTRYERROR, "ERROR 0x%04x: Getting country information."},
    {IDS_CTRYDEFAULTS, "Using default values."},
    {IDS_BADEXEMARK, "ERROR 0x%04x: Bad mark on Executable file."},
    {IDS_APPTYPEACCESS, "Cannot access file for Application Type."},
    {IDS_APPTYPEERROR, "ERROR 0x%04x: DosQueryAppType."},
    {IDS_BADPATTERN, "The regular expression is not valid: %s (at character %lu)."},
    {IDS_TOOCOMPLEX, "The pattern was too complex to test on some rows."},
    {IDS_GOTO, "Go to"},
    {IDS_PASTEND, "Line %llu is past the end of the file: the last line, %llu, is shown."},
    {IDS_BADLINE, "Type a line number from 1 up."},
    {IDS_BADOFFSET, "Type an offset in hex: 1A2B, 0x1A2B or 0000:1A2B."},
    {IDS_PASTENDHEX, "Offset %llX is past the end of the file: the last row is shown."},
    {IDS_SEARCHED, "%llu rows searched"},
    {IDS_SEARCHEDPCT, "%llu rows searched, %lu%% of the file"},
    {IDS_COPY, "Copy"},
    {IDS_COPYCUT,
     "The selection is too large to copy whole: its first %llu rows were copied (at most 64 MiB of "
     "text)."},
    {IDS_INDEXFULL,
     "Not enough memory to index every line: the text views show the first %lu lines only. The Hex "
     "view shows the whole file."},
    {IDS_RECBREAK,
     "The record structure does not hold at offset %llu (0x%llx): from there on the file is "
     "shown by its line ends."},
    {IDS_BADLRECL, "The record length must be 1 to 32760."},
    {IDS_CANNOTSHOW, "%s cannot be shown."},
    {IDS_NOSUCHFILE, "There is no such file."},
    {IDS_ISDIRECTORY, "It is a directory."},
    {IDS_NOTREADABLE,
     "It cannot be read: reading it is not permitted, or it is not a regular file (a FIFO, a "
     "socket or a device)."},
    {IDS_NOLOADMEMORY, "There is not enough memory to load it."},
    {IDS_OPENERROR, "ERROR 0x%04x: opening the file."},
    {IDS_TITLENOTES, " (%s)"},
    {IDS_NOTESJOIN, ", "},
    {IDS_FOLLOWING, "following"},
    {IDS_REOPENED, "reopened from the start"},
    {IDS_FILEGONE, "no longer on disk"},
    {IDS_REOPENEDN, "reopened from the start %lu times"},
};
// Counted here because the extern declaration of the array carries no bound. That header's
// declaration also gives this const external linkage.
const ULONG cresStrings = RES_COUNT(aresStrings);
