// The string table.
#include "resources/res_internal.h"
#include "resources/ids.h"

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
};
const ULONG cresStrings = RES_COUNT(aresStrings);
