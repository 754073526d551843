// Opening files: the common open sequence with the steps after every open,
// the Open command, the start-up file, and files and directories dropped on
// the window (the file dialog itself is open_dialog.cpp).

#include "open/open.h"
#include "open/open_internal.h"

#include "history/history.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

BOOL fBringToTop = TRUE;
CHAR szBackupFile[CCHMAXPATH];

namespace {

// The item's path: the container name directly followed by the source name.
// FALSE when the two together do not fit a path buffer.
BOOL ItemPath(PDRAGITEM pditem, PSZ pszPath) {
    std::memset(pszPath, 0, CCHMAXPATH);
    ULONG cchContainer = DrgQueryStrNameLen(pditem->hstrContainerName);
    ULONG cchSource = DrgQueryStrNameLen(pditem->hstrSourceName);
    if (std::size_t{cchContainer} + cchSource >= CCHMAXPATH)
        return FALSE;
    ULONG cch = DrgQueryStrName(pditem->hstrContainerName, CCHMAXPATH, pszPath);
    DrgQueryStrName(pditem->hstrSourceName, CCHMAXPATH - cch, pszPath + cch);
    return TRUE;
}

// OpenNamedFile for the FIFO named in szCurrentFile: shown as a pipe.
BOOL OpenNamedFifo(HWND hwndClient, PCSZ pszPrevious) {
    CHAR szFifo[CCHMAXPATH];
    std::strcpy(szFifo, szCurrentFile);
    std::strcpy(szCurrentFile, pszPrevious);
    const ULONGLONG ullTopRow = vs.ullTopRow;
    const ULONG ulHorzOffset = vs.ulHorzOffset;
    const LONG lMode = QueryViewMode();
    const RecordChoice rcPrevious = rcFile;
    const std::vector<ULONGLONG> vullMarks = ShownMarks();
    const BOOL fWasRotated = RotatedSetShown();
    const BOOL fShown = LoadPipe(hwndClient, -1, szFifo);
    if (fShown && *pszPrevious)
        PushFile(pszPrevious, ullTopRow, ulHorzOffset, lMode, PackRecordChoice(rcPrevious), 0, 0,
                 vullMarks, fWasRotated);
    SetItemAttr(MainMenu(), IDM_FILEINFO, MIA_DISABLED, !fFileLoaded);
    AfterOpen();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return fShown;
}

}  // namespace

void ReadBringToTop() {
    const char* pszValue = std::getenv("KIVPM2TOP");
    if (pszValue && ::strcasecmp(pszValue, "no") == 0)
        fBringToTop = FALSE;
}

void PushFile(PCSZ pszName, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode, ULONG ulRecFormat,
              ULONG ulCodePage, ULONGLONG ullTopSub, const std::vector<ULONGLONG>& vullMarks,
              BOOL fRotated) {
    if (NotForHistory(pszName))
        return;
    if (HistoryPushShown(pszName, ullTopRow, ulHorzOffset, lMode, ulRecFormat, ulCodePage,
                         ullTopSub)) {
        HistorySetMarks(HistoryFront(), vullMarks.data(), static_cast<ULONG>(vullMarks.size()));
        HistoryFront()->fRotated = fRotated;
    }
    SetItemAttr(MainMenu(), IDM_PICK, MIA_DISABLED, FALSE);
    SetItemAttr(MainMenu(), IDM_PREVIOUS, MIA_DISABLED, FALSE);
}

void PushShownFile(PCSZ pszName) {
    PushFile(pszName, vs.ullTopRow, vs.ulHorzOffset, QueryViewMode(), PackRecordChoice(rcFile),
             usFileCodePage, vs.ullTopSub, ShownMarks(), RotatedSetShown());
}

std::vector<ULONGLONG> ShownMarks() {
    std::vector<ULONGLONG> v(static_cast<size_t>(QueryMarks(nullptr, 0)));
    QueryMarks(v.data(), v.size());
    return v;
}

std::vector<ULONGLONG> EntryMarks(const HistoryEntry* pe) {
    if (!pe || !pe->pullMarks)
        return {};
    return std::vector<ULONGLONG>(pe->pullMarks, pe->pullMarks + pe->cMarks);
}

ULONG PackRecordChoice(const RecordChoice& rc) {
    return rc.fChosen ? PackRecWord(rc.ulFormat, rc.flVariant, rc.ulLrecl) : 0;
}

RecordChoice UnpackRecordChoice(ULONG ulWord) {
    RecordChoice rc;
    rc.fChosen = UnpackRecWord(ulWord, &rc.ulFormat, &rc.flVariant, &rc.ulLrecl);
    return rc.fChosen ? rc : RecordChoice{};
}

void AfterOpen() {
    ApplyTitleRule();
    if (fFileLoaded)
        SetItemAttr(MainMenu(), IDM_FILEINFO, MIA_DISABLED, FALSE);
}

BOOL OpenNamedFile(HWND hwndClient, PCSZ pszPrevious, BOOL fRotated) {
    // A name that cannot be opened changes nothing: the box says why and
    // the file shown stays, with its name (File Information describes it).
    CHAR szPrevious[CCHMAXPATH] = "";
    if (pszPrevious)
        CopyPath(szPrevious, pszPrevious);
    APIRET rc = NO_ERROR;
    if (IsFifo(szCurrentFile) && !fRotated)
        return OpenNamedFifo(hwndClient, szPrevious);
    if (const ULONG ids = OpenProblem(szCurrentFile, FALSE, &rc)) {
        TellOpenProblem(hwndClient, szCurrentFile, ids, rc);
        std::strcpy(szCurrentFile, szPrevious);
        return FALSE;
    }
    const BOOL fWasLoaded = fFileLoaded;
    const ULONGLONG ullTopRow = vs.ullTopRow;
    const ULONG ulHorzOffset = vs.ulHorzOffset;
    const LONG lMode = QueryViewMode();
    const std::vector<ULONGLONG> vullMarks = ShownMarks();
    const BOOL fWasRotated = RotatedSetShown();
    // A file opened by its name starts in the format for files never seen.
    const RecordChoice rcPrevious = rcFile;
    const USHORT usPagePrevious = usFileCodePage;
    rcFile = rcGlobal;
    usFileCodePage = 0;
    SetPointer(SPTR_WAIT);
    OpenAsRotatedSet(fRotated);
    const BOOL fLoaded = LoadFile(szCurrentFile, NO_ROW);
    SetPointer(SPTR_ARROW);
    if (!fLoaded) {
        // Refused by the loader after all (memory, or a file changed
        // since): the file shown before is taken back at its place.
        const ULONG ids = OpenProblem(szCurrentFile, TRUE, &rc);
        TellOpenProblem(hwndClient, szCurrentFile, ids, rc);
        std::strcpy(szCurrentFile, szPrevious);
        rcFile = rcPrevious;
        usFileCodePage = usPagePrevious;
        if (fWasLoaded && *szCurrentFile)
            RestoreFile(hwndClient, ullTopRow, ulHorzOffset, lMode, 0, vullMarks);
        SetItemAttr(MainMenu(), IDM_FILEINFO, MIA_DISABLED, !fFileLoaded);
        AfterOpen();
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        return FALSE;
    }
    if (*szPrevious)
        PushFile(szPrevious, ullTopRow, ulHorzOffset, lMode, PackRecordChoice(rcPrevious),
                 usPagePrevious, 0, vullMarks, fWasRotated);
    AfterOpen();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    return TRUE;
}

BOOL RestoreFile(HWND hwndClient, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lMode,
                 ULONGLONG ullTopSub, const std::vector<ULONGLONG>& vullMarks) {
    SetPointer(SPTR_WAIT);
    BOOL fLoaded = LoadFile(hwndClient, szCurrentFile, ullTopRow, ulHorzOffset, lMode);
    if (fLoaded)
        SetMarks(vullMarks.data(), vullMarks.size());
    SetPointer(SPTR_ARROW);
    // Inside a wrapped line: the paint puts it at the start of its screen row.
    if (fLoaded && fWrapLines && vs.ullTopRow == ullTopRow && ullTopSub != 0) {
        vs.ullTopSub = ullTopSub;
        WinInvalidateRect(hwndClient, nullptr, FALSE);
    }
    return fLoaded;
}

BOOL OpenCommand(HWND hwndClient, USHORT usCmd) {
    if (usCmd != IDM_OPEN && usCmd != IDM_OPENROTATED)
        return FALSE;
    // Open rotated set: the log chosen is the set's newest part.
    const BOOL fRotated = usCmd == IDM_OPENROTATED;
    CHAR szTitle[64] = "";
    if (fRotated)
        LoadResString(IDS_ROTATEDTITLE, szTitle, sizeof szTitle);
    std::strcpy(szBackupFile, szCurrentFile);
    // A pipe's spool is no place to start the dialog in.
    if (PipeShown())
        szCurrentFile[0] = '\0';
    for (;;) {
        if (!ShowOpenDialog(hwndClient, fRotated ? szTitle : pszOpenTitle, "*", szCurrentFile)) {
            std::strcpy(szCurrentFile, szBackupFile);
            return TRUE;
        }
        // A chosen directory opens the dialog again inside it; one too long
        // for its pattern is left to fail like any name that does not load.
        if (!IsDirectory(szCurrentFile) || !AppendDirPattern(szCurrentFile))
            break;
    }
    OpenNamedFile(hwndClient, szBackupFile, fRotated);
    return TRUE;
}

BOOL OpenStartupFile(HWND hwndClient) {
    PCSZ pszArg = nullptr;
    // --rotated LOG: the rotated set whose newest part is LOG.
    BOOL fRotated = FALSE;
    for (int i = 1; i < iArgC; ++i) {
        if (!fRotated && std::strcmp(ppszArgV[i], "--rotated") == 0 && i + 1 < iArgC) {
            fRotated = TRUE;
            continue;
        }
        if (fRotated || !IsNoListSwitch(ppszArgV[i])) {
            pszArg = ppszArgV[i];
            break;
        }
    }
    if (fRotated && pszArg) {
        if (!CopyPath(szCurrentFile, pszArg)) {
            ShowNoFile();
            return fFileLoaded;
        }
        OpenAsRotatedSet(TRUE);
        if (!LoadFile(szCurrentFile, NO_ROW)) {
            APIRET rc = NO_ERROR;
            const ULONG ids = OpenProblem(szCurrentFile, TRUE, &rc);
            TellOpenProblem(hwndClient, szCurrentFile, ids ? ids : IDS_NOTREADABLE, rc);
        }
        return fFileLoaded;
    }
    // "-", no name with data on standard input, or a FIFO: a pipe.
    const BOOL fDash = pszArg && std::strcmp(pszArg, "-") == 0;
    if (fDash || (!pszArg && StandardInputIsData())) {
        const int fd = TakeStandardInput();
        if (fd >= 0)
            LoadPipe(hwndClient, fd, nullptr);
        return fFileLoaded;
    }
    if (pszArg && IsFifo(pszArg)) {
        LoadPipe(hwndClient, -1, pszArg);
        return fFileLoaded;
    }
    if (pszArg) {
        if (!CopyPath(szCurrentFile, pszArg)) {
            // Too long for any path buffer: refused like a file that does
            // not load.
            ShowNoFile();
            return fFileLoaded;
        }
        BOOL fAccepted = TRUE;
        for (;;) {
            // "*" and "?" are legal in names: a name that exists is that
            // file (or directory), only one that does not is a pattern.
            FILESTATUS3 fs{};
            const BOOL fExists = DosQueryPathInfo(szCurrentFile, FIL_STANDARD, &fs, sizeof fs) == 0;
            if (fExists && (fs.attrFile & FILE_DIRECTORY) && AppendDirPattern(szCurrentFile)) {
                // the directory's pattern
            } else if (!fExists && std::strpbrk(szCurrentFile, "*?")) {
                // the pattern itself is the dialog's start
            } else {
                break;
            }
            if (!ShowOpenDialog(hwndClient, pszOpenTitle, szCurrentFile, szCurrentFile)) {
                fAccepted = FALSE;
                break;
            }
        }
        if (fAccepted) {
            // Nothing was shown before: the window stays empty, and the box
            // says why.
            if (!LoadFile(szCurrentFile, NO_ROW)) {
                APIRET rc = NO_ERROR;
                const ULONG ids = OpenProblem(szCurrentFile, TRUE, &rc);
                TellOpenProblem(hwndClient, szCurrentFile, ids, rc);
            }
            return fFileLoaded;
        }
    }
    ShowNoFile();
    if (!HistoryIsEmpty()) {
        ULONGLONG ullTopRow = 0;
        ULONG ulHorzOffset = 0;
        LONG lMode = QueryViewMode();
        ULONG ulRecFormat = 0, ulCodePage = 0;
        ULONGLONG ullTopSub = 0;
        const std::vector<ULONGLONG> vullMarks = EntryMarks(HistoryFront());
        const BOOL fRotatedSet = HistoryFront()->fRotated;
        HistoryPop(szCurrentFile, &ullTopRow, &ulHorzOffset, &lMode, &ulRecFormat, &ulCodePage,
                   &ullTopSub);
        rcFile = UnpackRecordChoice(ulRecFormat);
        usFileCodePage = static_cast<USHORT>(ulCodePage);
        OpenAsRotatedSet(fRotatedSet);
        RestoreFile(hwndClient, ullTopRow, ulHorzOffset, lMode, ullTopSub, vullMarks);
    }
    return fFileLoaded;
}

MRESULT QueryDragOver(PDRAGINFO pdinfo, BOOL fRefuseDirs) {
    USHORT usDrop = DOR_NEVERDROP;
    USHORT usDefaultOp = 0;
    if (!DrgAccessDraginfo(pdinfo))
        return MRFROM2SHORT(usDrop, usDefaultOp);
    if (pdinfo->usOperation == DO_DEFAULT) {
        usDrop = DOR_DROP;
        usDefaultOp = DO_COPY;
        const ULONG cItems = DrgQueryDragitemCount(pdinfo);
        CHAR szPath[CCHMAXPATH];
        for (ULONG i = 0; i < cItems; ++i) {
            PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfo, i);
            FILESTATUS3 fs{};
            if (!pditem || !ItemPath(pditem, szPath) ||
                DosQueryPathInfo(szPath, FIL_STANDARD, &fs, sizeof fs) != 0) {
                usDrop = DOR_NEVERDROP;
                usDefaultOp = 0;
                break;
            }
            if ((fs.attrFile & FILE_DIRECTORY) && (cItems > 1 || fRefuseDirs)) {
                usDrop = DOR_NEVERDROP;
                usDefaultOp = DO_COPY;
                break;
            }
        }
    }
    DrgFreeDraginfo(pdinfo);
    return MRFROM2SHORT(usDrop, usDefaultOp);
}

MRESULT DropFiles(HWND hwndTarget, PDRAGINFO pdinfo) {
    if (!DrgAccessDraginfo(pdinfo))
        return MRFROMLONG(0);
    const ULONG cItems = DrgQueryDragitemCount(pdinfo);
    for (ULONG i = 0; i < cItems; ++i) {
        PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfo, i);
        if (!pditem)
            continue;
        CHAR szPath[CCHMAXPATH];
        FILESTATUS3 fs{};
        // An item that vanished since the drag-over check is sent as a file
        // and fails to load like any missing file.
        // An item whose name does not fit a path is not opened: its source
        // hears that it failed.
        BOOL fTaken = ItemPath(pditem, szPath);
        if (fTaken) {
            BOOL fDir = DosQueryPathInfo(szPath, FIL_STANDARD, &fs, sizeof fs) == 0 &&
                        (fs.attrFile & FILE_DIRECTORY);
            MRESULT mr =
                WinSendMsg(hwndTarget, fDir ? UM_OPENDIR : UM_OPENFILE, MPFROMP(szPath), MPVOID);
            // A target that could not take the name says so.
            if (LONGFROMMR(mr) == DROP_REFUSED)
                fTaken = FALSE;
        }
        DrgSendTransferMsg(pditem->hwndItem, DM_ENDCONVERSATION, MPFROMLONG(pditem->ulItemID),
                           MPFROMLONG(fTaken ? DMFL_TARGETSUCCESSFUL : DMFL_TARGETFAIL));
    }
    DrgFreeDraginfo(pdinfo);
    return MRFROMLONG(0);
}

MRESULT OpenDragMsg(HWND hwndClient, ULONG msg, MPARAM mp1, MPARAM mp2) {
    (void)mp2;
    switch (msg) {
    case DM_DRAGOVER:
        return QueryDragOver(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)), FALSE);
    case DM_DRAGLEAVE:
        return MRFROMLONG(0);
    case DM_DROP:
        return DropFiles(hwndClient, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
    case UM_OPENFILE: {
        PCSZ pszPath = static_cast<PCSZ>(PVOIDFROMMP(mp1));
        if (!pszPath || ::strnlen(pszPath, CCHMAXPATH) >= CCHMAXPATH)
            return MRFROMLONG(DROP_REFUSED);
        std::strcpy(szBackupFile, szCurrentFile);
        CopyPath(szCurrentFile, pszPath);
        const BOOL fShown = OpenNamedFile(hwndClient, szBackupFile);
        if (fBringToTop)
            WinSetActiveWindow(HWND_DESKTOP, hwndClient);
        // The source hears that a file that could not be shown was not taken.
        return MRFROMLONG(fShown ? 0 : DROP_REFUSED);
    }
    case UM_OPENDIR: {
        PCSZ pszPath = static_cast<PCSZ>(PVOIDFROMMP(mp1));
        CHAR szPattern[CCHMAXPATH];
        if (!pszPath || !CopyPath(szPattern, pszPath) || !AppendDirPattern(szPattern))
            return MRFROMLONG(DROP_REFUSED);
        std::strcpy(szBackupFile, szCurrentFile);
        std::strcpy(szCurrentFile, szPattern);
        if (ShowOpenDialog(hwndClient, pszOpenTitle, "*", szCurrentFile))
            OpenNamedFile(hwndClient, szBackupFile);
        else
            std::strcpy(szCurrentFile, szBackupFile);
        return MRFROMLONG(0);
    }
    default:
        return WinDefWindowProc(hwndClient, msg, mp1, mp2);
    }
}
