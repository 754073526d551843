// The File Information dialog.
#include "fileinfo/fileinfo.h"

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

#include <cstdio>
#include <cstring>
#include <string>

// Runs a modal dialog that describes one file, with the facts gathered once as the dialog opens.
// FileInfoCommand picks the path and passes it as the creation parameter; on WM_INITDLG
// FileInfoDlgProc hands it to FillFileInfo, which queries the system and fills the controls. Dates
// pass through SetDate to FormatDateTime, which reads the global CountryFormat, so
// QueryCountryFormat has to run before the first date is formatted. The unpacked size and the
// record format belong to the document on view and are added only when the path is that
// document's.
CountryFormatInfo CountryFormat = {};

namespace {

// The strings 16 to 21 are loaded with this limit, terminator included.
constexpr ULONG kcchMessage = 46;

// The own copies of the separators (COUNTRYINFO's fields are this size).
CHAR szDateSep[sizeof(COUNTRYINFO::szDateSeparator)];
CHAR szTimeSep[sizeof(COUNTRYINFO::szTimeSeparator)];

void ShowWarning(HWND hwndOwner, PCSZ pszText, PCSZ pszCaption) {
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, pszCaption, 0, MB_OK | MB_WARNING);
}

// A string of the table formatted with a system error code.
void FormatCodeString(ULONG idString, APIRET rc, PSZ pszBuffer, ULONG cbBuffer) {
    // The loaded string is used as the format itself, so it may hold at most one conversion, and
    // that one must take an unsigned value.
    CHAR szFormat[kcchMessage] = "";
    LoadResString(idString, szFormat, sizeof szFormat);
    std::snprintf(pszBuffer, cbBuffer, szFormat, static_cast<unsigned>(rc));
}

// Writes the time, two spaces, then the date: 14:05 on 9 March 2024 with usDateFmt 1, a 24-hour
// clock, ":" and "/" gives "14:05  09/03/2024". The buffer must hold CCHDATETIME bytes, and
// CountryFormat must be filled, since its separators are printed as strings.
void FormatDateTime(LONG lYear, int iMonth, int iDay, int iHour, int iMinute, PSZ pszBuffer) {
    int cch;
    if (CountryFormat.usTimeFmt != 0) {
        cch = std::snprintf(pszBuffer, CCHDATETIME, "%02d%s%02d  ", iHour, CountryFormat.pszTimeSep,
                            iMinute);
    } else {
        // Hours 13 to 23 lose 12, so 15 prints as 3 pm. 12 stays 12 and is pm, because only hours
        // below 12 are am.
        const int iHour12 = iHour <= 12 ? iHour : iHour - 12;
        cch = std::snprintf(pszBuffer, CCHDATETIME, "%2d%s%02d %s  ", iHour12,
                            CountryFormat.pszTimeSep, iMinute, iHour < 12 ? "am" : "pm");
    }
    // snprintf returns the length it wanted, not the length it wrote. From CCHDATETIME on, the
    // time was cut and pszBuffer + cch would lie outside the buffer.
    if (cch < 0 || cch >= CCHDATETIME)
        return;
    PSZ pszDate = pszBuffer + cch;
    const ULONG cbLeft = CCHDATETIME - static_cast<ULONG>(cch);
    const PCSZ pszSep = CountryFormat.pszDateSep;
    const int iYear = static_cast<int>(lYear);
    switch (CountryFormat.usDateFmt) {
    case 0:
        std::snprintf(pszDate, cbLeft, "%02d%s%02d%s%04d", iMonth, pszSep, iDay, pszSep, iYear);
        break;
    case 1:
        std::snprintf(pszDate, cbLeft, "%02d%s%02d%s%04d", iDay, pszSep, iMonth, pszSep, iYear);
        break;
    case 2:
        std::snprintf(pszDate, cbLeft, "%4d%s%02d%s%02d", iYear, pszSep, iMonth, pszSep, iDay);
        break;
    default:
        break;  // an order this program does not know: the time alone
    }
}

void SetSize(HWND hwndDlg, ULONG idItem, ULONGLONG cb) {
    // The largest 64-bit count has 20 digits; with " bytes" and the terminator it takes 27 of the
    // 32.
    CHAR sz[32];
    std::snprintf(sz, sizeof sz, "%llu bytes", static_cast<unsigned long long>(cb));
    WinSetDlgItemText(hwndDlg, idItem, sz);
}

void SetDate(HWND hwndDlg, ULONG idItem, BOOL fStatus, const FDATETIME& dt) {
    // The buffer starts empty, so a failed status or a date not marked valid clears the control
    // instead of formatting whatever dt holds.
    CHAR sz[CCHDATETIME] = "";
    if (fStatus && dt.fValid)
        FormatWholeDateTime(dt, sz);
    WinSetDlgItemText(hwndDlg, idItem, sz);
}

void SetCheck(HWND hwndDlg, ULONG idItem, BOOL fChecked) {
    // Callers pass masked flag bits, so any nonzero value is reduced to 1 here; MPFROMSHORT keeps
    // only 16 bits, and the button expects a check state.
    WinSendDlgItemMsg(hwndDlg, idItem, BM_SETCHECK, MPFROMSHORT(fChecked ? 1 : 0), MPVOID);
}

void FillAppType(HWND hwndDlg, APIRET rc, ULONG flags) {
    if (rc != NO_ERROR) {
        WinEnableWindow(WinWindowFromID(hwndDlg, GB_EXEFLAGS), FALSE);
        // The ids are walked as numbers, so CB_PM to CB_DUALMODE must stay consecutive, with no
        // unrelated control between them.
        for (ULONG id = CB_PM; id <= CB_DUALMODE; ++id)
            WinEnableWindow(WinWindowFromID(hwndDlg, id), FALSE);
        CHAR szText[kcchMessage + 16] = "";
        switch (rc) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_EXE_SIGNATURE:
        case ERROR_BAD_EXE_FORMAT:
            return;  // no executable: nothing to say
        case ERROR_SHARING_VIOLATION:
            LoadResString(IDS_APPTYPEACCESS, szText, kcchMessage);
            break;
        case ERROR_EXE_MARKED_INVALID:
            FormatCodeString(IDS_BADEXEMARK, rc, szText, sizeof szText);
            break;
        default:
            FormatCodeString(IDS_APPTYPEERROR, rc, szText, sizeof szText);
            break;
        }
        CHAR szCaption[kcchMessage] = "";
        LoadResString(IDS_WARNING, szCaption, sizeof szCaption);
        ShowWarning(hwndDlg, szText, szCaption);
        return;
    }
    // The low two bits are one value, not two flags. FAPPTYP_WINDOWAPI is 3 and includes the bit
    // of FAPPTYP_WINDOWCOMPAT, 2, so a PM program would tick the second box too if fPm did not
    // exclude it.
    const BOOL fPm = (flags & 3) == FAPPTYP_WINDOWAPI;
    SetCheck(hwndDlg, CB_PM, fPm);
    SetCheck(hwndDlg, CB_WINDOWCOMPAT, !fPm && (flags & FAPPTYP_WINDOWCOMPAT));
    SetCheck(hwndDlg, CB_DLL, flags & FAPPTYP_DLL);
    SetCheck(hwndDlg, CB_DOS, flags & FAPPTYP_DOS);
    SetCheck(hwndDlg, CB_DUALMODE, flags & FAPPTYP_BOUND);
}

}  // namespace

BOOL FileInfoCommand(HWND hwnd, USHORT usCmd) {
    if (usCmd != IDM_FILEINFO)
        return FALSE;
    // A rotated set is described by the part under the top row.
    ShownFileFacts sff;
    if (!QueryShownFile(&sff))
        std::snprintf(sff.szPath, sizeof sff.szPath, "%s", szCurrentFile);
    // WinDlgBox returns only once the dialog is dismissed, so the path in the local sff outlives
    // every use the dialog makes of it.
    WinDlgBox(HWND_DESKTOP, hwnd, FileInfoDlgProc, NULLHANDLE, IDD_FILEINFO, sff.szPath);
    return TRUE;
}

MRESULT EXPENTRY FileInfoDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        const PCSZ pszFile = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        FillFileInfo(hwndDlg, pszFile ? pszFile : "");
        CenterDialog(hwndDlg);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, DID_OK));
        // TRUE tells PM that the focus was set here, so it does not choose a control itself.
        return MRFROMSHORT(TRUE);
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            WinDismissDlg(hwndDlg, 1);
            return 0;
        }
        break;
    case WM_CLOSE:
        WinDismissDlg(hwndDlg, 1);
        return 0;
    default:
        break;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

void FillFileInfo(HWND hwndDlg, PCSZ pszFile) {
    // 1. The queries, all made now. A name that is not there any more still
    // gets its full name from its directory; a failed status leaves the
    // dates, sizes and attributes empty rather than showing zeros as facts.
    CHAR szFull[CCHMAXPATH] = "";
    if (DosQueryPathInfo(pszFile, FIL_QUERYFULLNAME, szFull, sizeof szFull) != NO_ERROR) {
        std::strncpy(szFull, pszFile, sizeof szFull - 1);
        // strncpy adds no terminator when the name fills the room it is given.
        szFull[sizeof szFull - 1] = '\0';
    }
    // A pipe is named as the title names it; its sizes and dates are its
    // spool's: the bytes that have come so far.
    ShownFileFacts sff;
    // The paths are compared as text: another spelling of the same file does not match and gets
    // neither unpacked size nor record format.
    const BOOL fShown = QueryShownFile(&sff) && std::strcmp(pszFile, sff.szPath) == 0;
    if (fShown && PipeShown())
        std::snprintf(szFull, sizeof szFull, "%s", szShownName);
    FILESTATUS4 fs = {};
    const BOOL fStatus = DosQueryPathInfo(pszFile, FIL_QUERYEASIZE, &fs, sizeof fs) == NO_ERROR;
    ULONG flAppType = 0;
    const APIRET rcAppType = DosQueryAppType(pszFile, &flAppType);
    // This has to come before the split below, which writes a terminator into szFull and leaves
    // only the directory.
    const ULONG cbEa = QueryEaSize(szFull[0] ? szFull : pszFile);

    // 2. Name and path, split at the last separator; the root keeps its "/".
    PSZ pszSlash = std::strrchr(szFull, '/');
    if (pszSlash) {
        // The name goes out before the cut, because for a file in the root the cut overwrites the
        // name's first character. "/usr/a.txt" gives "a.txt" and "/usr"; "/a.txt" gives "a.txt"
        // and "/".
        WinSetDlgItemText(hwndDlg, ST_FILENAME, pszSlash + 1);
        if (pszSlash == szFull)
            pszSlash[1] = '\0';
        else
            *pszSlash = '\0';
        WinSetDlgItemText(hwndDlg, ST_FILEPATH, szFull);
    } else {
        WinSetDlgItemText(hwndDlg, ST_FILENAME, szFull);
        WinSetDlgItemText(hwndDlg, ST_FILEPATH, "");
    }

    // 3. and 4. The dates in the country's format.
    QueryCountryFormat(hwndDlg);
    SetDate(hwndDlg, ST_CREATION, fStatus, fs.dtCreation);
    SetDate(hwndDlg, ST_MODIFICATION, fStatus, fs.dtLastWrite);
    SetDate(hwndDlg, ST_ACCESS, fStatus, fs.dtLastAccess);

    // 5. Sizes, whole, however large.
    if (fStatus) {
        SetSize(hwndDlg, ST_FILESIZE, fs.cbFile);
        SetSize(hwndDlg, ST_ALLOCSIZE, fs.cbFileAlloc);
    } else {
        WinSetDlgItemText(hwndDlg, ST_FILESIZE, "");
        WinSetDlgItemText(hwndDlg, ST_ALLOCSIZE, "");
    }
    SetSize(hwndDlg, ST_EASIZE, cbEa);
    // A compressed file (or part of a rotated set): the bytes it holds.
    const BOOL fPacked = fShown && sff.ulPack != 0;
    WinShowWindow(WinWindowFromID(hwndDlg, ST_UNPACKEDNAME), fPacked);
    WinShowWindow(WinWindowFromID(hwndDlg, ST_UNPACKED), fPacked);
    CHAR szUnpacked[96] = "";
    if (fPacked) {
        CHAR szFormat[48] = "";
        // Both strings must take one text argument, not a number, since the count is passed as
        // finished digits.
        LoadResString(sff.fComplete ? IDS_UNPACKEDSIZE : IDS_UNPACKEDSOFAR, szFormat,
                      sizeof szFormat);
        // Whole, as the sizes above are written.
        const std::string strBytes = std::to_string(sff.cbUnpacked);
        std::snprintf(szUnpacked, sizeof szUnpacked, szFormat, strBytes.c_str());
    }
    WinSetDlgItemText(hwndDlg, ST_UNPACKED, szUnpacked);

    // 6. Attributes.
    const ULONG attr = fStatus ? fs.attrFile : 0;
    SetCheck(hwndDlg, CB_READONLY, attr & FILE_READONLY);
    SetCheck(hwndDlg, CB_ARCHIVE, attr & FILE_ARCHIVED);
    SetCheck(hwndDlg, CB_HIDDEN, attr & FILE_HIDDEN);
    SetCheck(hwndDlg, CB_SYSTEM, attr & FILE_SYSTEM);

    // 7. The kind of program.
    FillAppType(hwndDlg, rcAppType, flAppType);

    // 8. How the shown file falls into rows (under Automatic, what it found).
    CHAR szRecfm[160] = "";
    // FormatRecordFormatText is given no path; it can only speak of the document on view, so for
    // any other file the field is blanked.
    if (fShown)
        FormatRecordFormatText(szRecfm, sizeof szRecfm);
    WinSetDlgItemText(hwndDlg, ST_RECFM, szRecfm);
}

// Fills CountryFormat on the first call. pszDateSep doubles as the mark that this is done and is
// set after a failure too, so later calls return at once and the warning is not repeated for each
// dialog.
void QueryCountryFormat(HWND hwndOwner) {
    if (CountryFormat.pszDateSep)
        return;
    // Zero for both asks for the current country and the current code page.
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci = {};
    ULONG cbActual = 0;
    const APIRET rc = DosQueryCtryInfo(sizeof ci, &cc, &ci, &cbActual);
    if (rc != NO_ERROR) {
        CHAR szCaption[kcchMessage + 16] = "";
        CHAR szText[kcchMessage] = "";
        FormatCodeString(IDS_CTRYERROR, rc, szCaption, sizeof szCaption);
        LoadResString(IDS_CTRYDEFAULTS, szText, sizeof szText);
        ShowWarning(hwndOwner, szText, szCaption);
        // With these defaults 15:05 on 9 March 2024 comes out as " 3:05 pm  03-09-2024".
        std::strcpy(szDateSep, "-");
        std::strcpy(szTimeSep, ":");
        CountryFormat.usDateFmt = 0;
        CountryFormat.usTimeFmt = 0;
    } else {
        // CountryFormat keeps pointers, and ci ends with this call, so the separators are copied
        // to static storage. The last byte is then forced to zero in case a separator fills its
        // whole field.
        std::memcpy(szDateSep, ci.szDateSeparator, sizeof szDateSep);
        std::memcpy(szTimeSep, ci.szTimeSeparator, sizeof szTimeSep);
        szDateSep[sizeof szDateSep - 1] = '\0';
        szTimeSep[sizeof szTimeSep - 1] = '\0';
        CountryFormat.usDateFmt = static_cast<USHORT>(ci.fsDateFmt);
        CountryFormat.usTimeFmt = ci.fsTimeFmt;
    }
    CountryFormat.pszTimeSep = szTimeSep;
    CountryFormat.pszDateSep = szDateSep;
}

void FormatFileDateTime(FDATE fdate, FTIME ftime, PSZ pszBuffer) {
    // The packed year counts from 1980, so 44 means 2024.
    FormatDateTime(1980 + fdate.year, fdate.month, fdate.day, ftime.hours, ftime.minutes,
                   pszBuffer);
}

// Does not look at dt.fValid; that test is left to the caller, as SetDate makes it.
void FormatWholeDateTime(const FDATETIME& dt, PSZ pszBuffer) {
    FormatDateTime(dt.year, dt.month, dt.day, dt.hours, dt.minutes, pszBuffer);
}

// Looks up the single entry pszFile names and derives the size from its cbList. A failed search
// also gives 0, so the caller cannot tell it from a file without extended attributes.
ULONG QueryEaSize(PCSZ pszFile) {
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF4 ffb = {};
    ULONG cFound = 1;
    if (DosFindFirst(pszFile, &hdir, 0x37, &ffb, sizeof ffb, &cFound, FIL_QUERYEASIZE) != NO_ERROR)
        return 0;
    DosFindClose(hdir);
    // A list of 4 bytes is no more than its own length field and counts as empty. Larger values
    // are halved: 300 gives 150.
    return ffb.cbList <= 4 ? 0 : ffb.cbList >> 1;
}
