// A pipe as the view's document: standard input or a FIFO, spooled as it
// arrives (source/spool.cpp) and shown from its spool file, which the view
// follows while the writer is open. The title names it ("(standard
// input)" or the FIFO's name) in place of the spool's path; that path is
// never put on the previous-file list (there is nothing to reopen), and a
// spool that stopped at its limit says so once in a box (the box every
// spooled input tells it with).
#include "view/view.h"
#include "view/view_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "source/source.h"
#include "state/state.h"

namespace {

HSOURCE hsShown = nullptr;    // the pipe shown, or none
HSOURCE hsOpening = nullptr;  // the pipe being loaded
CHAR szPipeName[CCHMAXPATH] = "";
BOOL fStopTold = FALSE;  // the box of a stopped spool was shown
BOOL fHurrying = FALSE;  // the reader is hurried for the pipe

bool IsPathOf(HSOURCE hs, PCSZ pszName) {
    return hs && pszName && std::strcmp(SourceReadPath(hs), pszName) == 0;
}

void DropPipe() {
    if (!hsShown)
        return;
    if (fHurrying) {
        HurryReader(FALSE);
        fHurrying = FALSE;
    }
    // The document lets go of its own handle to the spool when it is
    // freed; until then the file stays readable.
    CloseSource(hsShown);
    hsShown = nullptr;
    szShownName[0] = '\0';
}

}  // namespace

BOOL IsPipePath(PCSZ pszName) {
    return IsPathOf(hsShown, pszName) || IsPathOf(hsOpening, pszName);
}

void NoteLoadedPath(PCSZ pszName) {
    if (IsPathOf(hsOpening, pszName)) {
        DropPipe();
        hsShown = hsOpening;
        hsOpening = nullptr;
        fStopTold = FALSE;
        std::snprintf(szShownName, sizeof szShownName, "%s", szPipeName);
        // The pipe's bytes are indexed as they come, not at the resting
        // pace of a file nobody waits for: they arrive only once.
        HurryReader(TRUE);
        fHurrying = TRUE;
    } else if (!IsPathOf(hsShown, pszName)) {
        DropPipe();
    }
}

BOOL PipeShown() {
    return hsShown != nullptr;
}

BOOL PipeGrowing() {
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    return hsShown && sf.ulState == SOURCE_GROWING;
}

BOOL NotForHistory(PCSZ pszName) {
    // A pipe's spool is this process's own open file: nothing to reopen.
    static const char szOwn[] = "/proc/self/fd/";
    return !pszName || std::strncmp(pszName, szOwn, sizeof szOwn - 1) == 0 || IsPipePath(pszName);
}

BOOL LoadPipe(HWND hwnd, int fdIn, PCSZ pszFifo) {
    CHAR szName[CCHMAXPATH] = "";
    if (pszFifo)
        std::snprintf(szName, sizeof szName, "%s", pszFifo);
    else
        LoadResString(IDS_STDIN, szName, sizeof szName);
    HSOURCE hs = nullptr;
    const APIRET rcOpen = pszFifo ? OpenFifoSource(pszFifo, &hs) : OpenPipeSource(fdIn, &hs);
    if (rcOpen != NO_ERROR) {
        TellOpenProblem(hwnd, szName,
                        rcOpen == ERROR_ACCESS_DENIED ? IDS_NOTREADABLE : IDS_OPENERROR, rcOpen);
        return FALSE;
    }
    CHAR szPrevious[CCHMAXPATH];
    std::strcpy(szPrevious, szCurrentFile);
    const BOOL fWasLoaded = fFileLoaded;
    const ULONGLONG ullTopRow = vs.ullTopRow;
    const ULONG ulHorzOffset = vs.ulHorzOffset;
    const ViewMode lMode = QueryViewMode();
    const RecordChoice rcPrevious = rcFile;
    hsOpening = hs;
    std::strcpy(szPipeName, szName);
    std::snprintf(szCurrentFile, sizeof szCurrentFile, "%s", SourceReadPath(hs));
    rcFile = rcGlobal;
    SetPointer(SPTR_WAIT);
    const BOOL fLoaded = LoadFile(szCurrentFile, NO_ROW);
    SetPointer(SPTR_ARROW);
    if (!fLoaded) {
        hsOpening = nullptr;
        CloseSource(hs);
        TellOpenProblem(hwnd, szName, IDS_NOLOADMEMORY, NO_ERROR);
        std::strcpy(szCurrentFile, szPrevious);
        rcFile = rcPrevious;
        if (fWasLoaded && *szCurrentFile)
            LoadFile(hwnd, szCurrentFile, ullTopRow, ulHorzOffset, lMode);
        return FALSE;
    }
    NoteViewPlace(FALSE);
    return TRUE;
}

void CheckShownPipe(HWND hwnd) {
    if (!hsShown)
        return;
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    ULONGLONG cbFile = 0;
    // Bytes the watch has not told of yet (the last ones before the writer
    // closed, or a kernel that does not tell) are taken in here.
    if (QueryDocBytes(nullptr, &cbFile) == 0 && sf.cbKnown > cbFile)
        ViewFileChanged(hwnd);
    if (fStopTold || (sf.ulState != SOURCE_FULL && sf.ulState != SOURCE_FAILED))
        return;
    fStopTold = TRUE;
    TellSpoolStopped(hwnd, szShownName, sf);
}

void TellSpoolStopped(HWND hwnd, PCSZ pszName, const SourceFacts& sf) {
    CHAR szFormat[256] = "";
    LoadResString(sf.ulState == SOURCE_FULL ? IDS_SPOOLFULL : IDS_SPOOLFAILED, szFormat,
                  sizeof szFormat);
    std::string strText(std::strlen(szFormat) + std::strlen(pszName) + 32, '\0');
    std::snprintf(strText.data(), strText.size(), szFormat, pszName,
                  static_cast<unsigned long long>(sf.cbKnown));
    strText.resize(std::strlen(strText.c_str()));
    WinMessageBox(HWND_DESKTOP, hwnd, strText.c_str(), pszAppTitle, 0, MB_OK | MB_INFORMATION);
}
