// The File Information dialog: names, dates in the country's format,
// sizes, attributes and the kind of program a file is.
#pragma once

#include "platform/doscalls/doscalls.h"
#include "platform/pmdef.h"

// The command entry: runs the dialog for IDM_FILEINFO (with szCurrentFile)
// and tells whether usCmd was its command.
BOOL FileInfoCommand(HWND hwnd, USHORT usCmd);

// The country's date and time format, asked for once per run.
struct CountryFormatInfo {
    PSZ pszDateSep;  // null until filled
    PSZ pszTimeSep;
    USHORT usDateFmt;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
    USHORT usTimeFmt;  // 0: 12-hour clock with am/pm; else 24-hour clock
};
extern CountryFormatInfo CountryFormat;

// Room for any text FormatFileDateTime writes.
#define CCHDATETIME 96

MRESULT EXPENTRY FileInfoDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillFileInfo(HWND hwndDlg, PCSZ pszFile);
void QueryCountryFormat(HWND hwndOwner);
// The time, then the date, of a packed date and time (pszBuffer: CCHDATETIME).
void FormatFileDateTime(FDATE fdate, FTIME ftime, PSZ pszBuffer);
// The same for a whole date, any year (the packed one holds 1980 to 2107).
void FormatWholeDateTime(const FDATETIME& dt, PSZ pszBuffer);
ULONG QueryEaSize(PCSZ pszFile);
