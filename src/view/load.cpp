// Opening a file for the view: the document is opened with a budget of
// lines, the view starts at its beginning or at a remembered place, and the
// search hit of the previous file is dropped. The only writer of fFileLoaded.
// Also the box that tells why a file cannot be shown, which every way of
// opening one uses.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

bool IsEbcdicCodePage(USHORT us) {
    switch (us) {
    case 37:
    case 273:
    case 274:
    case 277:
    case 278:
    case 280:
    case 282:
    case 284:
    case 285:
    case 297:
    case 500:
        return true;
    default:
        return false;
    }
}

// The budget counts lines, also for a hex view being restored; past the
// last row it simply asks for every row there can be.
ULONGLONG BudgetFor(ULONGLONG ullTopRow) {
    return ullTopRow == NO_ROW               ? LINE_BUDGET
           : ullTopRow > ~0ull - LINE_BUDGET ? ~0ull
                                             : ullTopRow + LINE_BUDGET;
}

// The view's state for a document just opened with ullReady lines.
void TakeDocument(ULONGLONG ullReady) {
    NoteNewDocument();
    ReleaseLongRowBuffer();
    ForgetWrapLayout();
    vs.ullRows = ullReady;
    vs.fLoadComplete = FALSE;
    vs.fIndexFullShown = FALSE;
    ShowPlace(0, 0);
    fHitMarked = FALSE;
    fGotoMarked = FALSE;
    ullHitRow = 0;
    ClearSelection();
    ullHitColumn = 0;
    fFileLoaded = TRUE;
}

}  // namespace

ULONG RecordChoiceInForce() {
    if (!rcFile.fChosen && rcFile.ulFormat == RECFM_LINES && IsEbcdicCodePage(usCodePage))
        return RECFM_AUTOMATIC;
    return rcFile.ulFormat;
}

void ApplyRecordChoice() {
    RecordFormat rf;
    rf.ulFormat = rcFile.ulFormat;
    rf.ulLrecl = rcFile.ulLrecl;
    rf.flVariant = rcFile.flVariant;
    // The default under an EBCDIC page: Automatic for a file without CR or LF.
    if (rf.ulFormat != RECFM_AUTOMATIC && RecordChoiceInForce() == RECFM_AUTOMATIC)
        rf.ulFormat = RECFM_UNLESS_LINES;
    SetDocRecordFormat(&rf);
}

BOOL LoadFile(PCSZ pszName, ULONGLONG ullTopRow) {
    ULONGLONG ullReady = vs.ullRows;
    ForgetFileNotes();
    ApplyRecordChoice();
    ApplyEncodingChoice();
    vs.fBreakTold = FALSE;
    // A compressed file or a rotated set is read from its spool.
    APIRET rcSpool = NO_ERROR;
    PCSZ pszRead = SpooledInputPath(pszName, FALSE, &rcSpool);
    SetDocInputGrows(pszRead != pszName || IsPipePath(pszName));
    // The marks were the file's left; the open hands over the new one's.
    SetMarks(nullptr, 0);
    if (!pszRead || OpenDocument(pszRead, BudgetFor(ullTopRow), &ullReady) != 0) {
        // The engine keeps the previous document when a file cannot be
        // opened, but the view has let it go: its rows are not read again.
        NoteSpooledLoad(FALSE);
        StopReader();
        FreeDocument();
        fFileLoaded = FALSE;
        UnwatchShownFile();
        return FALSE;
    }
    TakeDocument(ullReady);
    TakeDocEncoding();
    NoteLoadedPath(pszName);
    NoteSpooledLoad(TRUE);
    WatchShownFile(hwndClient);
    return TRUE;
}

BOOL ReloadFile(HWND hwnd, ULONGLONG ullTopRow, ULONG ulHorzOffset) {
    ULONGLONG ullReady = vs.ullRows;
    // A pipe's spool is read again from its start; the pipe goes on filling
    // it. A compressed file (or a rotated set) is decoded again.
    APIRET rcSpool = NO_ERROR;
    PCSZ pszRead = SpooledInputPath(szCurrentFile, TRUE, &rcSpool);
    SetDocInputGrows(pszRead != szCurrentFile || IsPipePath(szCurrentFile));
    if (!pszRead || ReopenDocument(pszRead, BudgetFor(ullTopRow), &ullReady) != 0) {
        NoteSpooledLoad(FALSE);
        return FALSE;
    }
    NoteSpooledLoad(TRUE);
    TakeDocument(ullReady);
    ShowPlace(ullTopRow == NO_ROW ? 0 : ullTopRow, ulHorzOffset);
    RefreshExtent();
    SetUpVertBar();
    SetUpHorzBar();
    InvalidateAll(hwnd);
    WatchShownFile(hwnd);
    // The loading timer re-ranges the bars while the rest is read.
    ApplyTitleRule();
    return TRUE;
}

BOOL LoadFile(HWND hwndClient, PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset,
              ViewMode lMode) {
    const BOOL fLoaded = LoadFile(pszName, ullTopRow);
    // The mode first: a place in rows not read yet is waited for in the
    // rows of its own mode.
    SetViewMode(lMode);
    // A file that did not load keeps its place and mode all the same, so
    // that it goes back on the list where it was left.
    if (!fLoaded || ullTopRow != NO_ROW)
        ShowPlace(ullTopRow, ulHorzOffset);
    else
        ShowPlace(vs.ullTopRow, ulHorzOffset);
    InvalidateAll(hwndClient);
    return fLoaded;
}

ULONG OpenProblem(PCSZ pszName, BOOL fLoadFailed, APIRET* prc) {
    *prc = NO_ERROR;
    FILESTATUS3 fs{};
    APIRET rc = DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs);
    if (rc == NO_ERROR && (fs.attrFile & FILE_DIRECTORY))
        return IDS_ISDIRECTORY;
    // A size beyond 32 bits does not fit the short record, but the loader
    // takes such files.
    const BOOL fHuge = rc == ERROR_NOT_ENOUGH_MEMORY;
    if (rc == NO_ERROR || fHuge) {
        // Opened as the loader opens it.
        HFILE hFile = 0;
        ULONG ulAction = 0;
        rc = DosOpen(pszName, &hFile, &ulAction, 0, FILE_NORMAL,
                     OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
        if (rc == NO_ERROR) {
            // Refused by the loader: one whose first byte cannot be read
            // (as some of /proc) is told as such, not as a lack of memory.
            BYTE b = 0;
            ULONG cb = 0;
            const BOOL fReadable = !fLoadFailed || DosRead(hFile, &b, 1, &cb) == NO_ERROR;
            DosClose(hFile);
            if (!fReadable)
                return IDS_NOTREADABLE;
            return fLoadFailed ? IDS_NOLOADMEMORY : 0;
        }
    }
    switch (rc) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return IDS_NOSUCHFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return IDS_NOTREADABLE;
    case ERROR_NOT_ENOUGH_MEMORY:
        return IDS_NOLOADMEMORY;
    default:
        *prc = rc;
        return IDS_OPENERROR;
    }
}

void TellOpenProblem(HWND hwndOwner, PCSZ pszName, ULONG idsReason, APIRET rc) {
    CHAR szFormat[128] = "";
    LoadResString(IDS_CANNOTSHOW, szFormat, sizeof szFormat);
    std::string strText(std::strlen(szFormat) + std::strlen(pszName) + 1, '\0');
    std::snprintf(strText.data(), strText.size(), szFormat, pszName);
    strText.resize(std::strlen(strText.c_str()));
    CHAR szReason[256] = "";
    LoadResString(idsReason, szReason, sizeof szReason);
    CHAR szCoded[256] = "";
    if (idsReason == IDS_OPENERROR)
        std::snprintf(szCoded, sizeof szCoded, szReason, static_cast<unsigned>(rc));
    strText += "\n";
    strText += idsReason == IDS_OPENERROR ? szCoded : szReason;
    WinMessageBox(HWND_DESKTOP, hwndOwner, strText.c_str(), pszAppTitle, 0, MB_OK | MB_WARNING);
}

void ShowNoFile() {
    fFileLoaded = FALSE;
}
