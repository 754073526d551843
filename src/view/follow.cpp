// Following the shown file: a watch on it tells of changes, new rows are
// shown as they are indexed, and a view whose bottom row is the file's last
// stays at the end, scrolled as a key would scroll it. A file cut short,
// rewritten or replaced under its name is opened afresh from its start; a
// file that is gone keeps what was shown. Reload opens it again by name.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

HWATCH hwShown = NULLHANDLE;  // the watch on the shown file, or none
ULONG flNotes = 0;            // NOTE_* the title shows
ULONG cReopened = 0;          // times opened afresh since the last key
ULONG cReopenedShown = 0;     // the count the title shows
// The top row the view was given when growth last kept it at the end
// (NO_ROW: none). Rows indexed since, taken in by a paint or a scroll
// before the growth is told, leave the view above the new end; a view
// still at that top row was at the end all the same.
ULONGLONG ullEndTop = NO_ROW;

#define NOTE_FOLLOWING 0x0001u  // the view stays at the end as the file grows
#define NOTE_REOPENED  0x0002u  // opened afresh from its start; until the next key
#define NOTE_GONE      0x0004u  // no file under the name any more

// The watch's thread tells the window; one post at most until the window
// asks for the facts, so nothing piles up however fast the file changes.
void PostChange(PVOID pv) {
    WinPostMsg(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(pv)), UM_FILECHANGED, MPVOID,
               MPVOID);
}

void SetNotes(ULONG flNew) {
    // Each time the file is opened afresh the note is renewed, so that a
    // second rotation is told from the first.
    if (!(flNew & NOTE_REOPENED))
        cReopened = 0;
    // A pipe is followed while its writer is open, wherever the view is.
    if (PipeShown())
        flNew = (flNew & ~(NOTE_FOLLOWING | NOTE_GONE)) | (PipeGrowing() ? NOTE_FOLLOWING : 0);
    if (!ShownGrowthFollowed())
        flNew &= ~NOTE_FOLLOWING;
    if (flNew == flNotes && cReopened == cReopenedShown)
        return;
    flNotes = flNew;
    cReopenedShown = cReopened;
    UpdateStatusLine();
    static const struct {
        ULONG flNote;
        ULONG idString;
    } aWords[] = {
        {NOTE_GONE, IDS_FILEGONE},
        {NOTE_REOPENED, IDS_REOPENED},
        {NOTE_FOLLOWING, IDS_FOLLOWING},
    };
    CHAR szWords[200] = "";
    for (const auto& w : aWords) {
        if (!(flNotes & w.flNote))
            continue;
        CHAR szWord[64];
        if (szWords[0]) {
            LoadResString(IDS_NOTESJOIN, szWord, sizeof szWord);
            std::strncat(szWords, szWord, sizeof szWords - std::strlen(szWords) - 1);
        }
        if (w.flNote == NOTE_REOPENED && cReopened > 1) {
            CHAR szFormat[64];
            LoadResString(IDS_REOPENEDN, szFormat, sizeof szFormat);
            std::snprintf(szWord, sizeof szWord, szFormat, static_cast<unsigned long>(cReopened));
        } else {
            LoadResString(w.idString, szWord, sizeof szWord);
        }
        std::strncat(szWords, szWord, sizeof szWords - std::strlen(szWords) - 1);
    }
    szFileNotes[0] = '\0';
    if (szWords[0]) {
        CHAR szFormat[32];
        LoadResString(IDS_TITLENOTES, szFormat, sizeof szFormat);
        std::snprintf(szFileNotes, sizeof szFileNotes, szFormat, szWords);
    }
    ApplyTitleRule();
}

// The view's bottom row is the document's last (or the whole document is
// in the window), as the view last knew the rows.
bool AtEnd() {
    // A compressed file's growth is its decoding: taken in, not followed.
    if (!ShownGrowthFollowed())
        return false;
    if (WrapActive())
        return WrapAtEnd();
    const ULONGLONG ullPage = RowsPerWindow();
    return vs.ullRows <= ullPage || vs.ullTopRow >= vs.ullRows - ullPage ||
           (ullEndTop != NO_ROW && vs.ullTopRow == ullEndTop);
}

// The rows the document has now; a view that was at the end moves on to
// the new end by scrolling the window, and the strip from the row that was
// last (it may have grown) to the bottom is drawn again.
void ShowGrowth(HWND hwnd, bool fWasAtEnd) {
    const ULONGLONG ullOldRows = vs.ullRows;
    const ULONGLONG ullOldTop = vs.ullTopRow;
    RefreshExtent();
    if (WrapActive()) {
        // Wrapped, the new end is found among the screen rows.
        if (fWasAtEnd)
            WrapShowEnd();
        SetUpVertBar();
        SetUpHorzBar();
        InvalidateAll(hwnd);
        WinUpdateWindow(hwnd);
        return;
    }
    const ULONGLONG ullPage = RowsPerWindow();
    if (fWasAtEnd && vs.ullRows > ullPage)
        vs.ullTopRow = std::max(ullOldTop, vs.ullRows - ullPage);
    ullEndTop = fWasAtEnd ? vs.ullTopRow : NO_ROW;
    SetUpVertBar();
    SetUpHorzBar();
    // Rows only grow here: the step is never negative.
    const ULONGLONG d = vs.ullTopRow - ullOldTop;
    const SHORT cyRow = ViewRowPitch();
    if (d > 0 && d < ullPage)
        WinScrollWindow(hwnd, 0, static_cast<LONG>(d) * cyRow, nullptr, nullptr, NULLHANDLE,
                        nullptr, SW_INVALIDATERGN);
    else if (d != 0)
        InvalidateAll(hwnd);
    if (vs.ullRows != ullOldRows || d == 0) {
        // The window row of the row that was last (0 when it is above).
        const ULONGLONG ullOldLast = ullOldRows ? ullOldRows - 1 : 0;
        const ULONGLONG k = ullOldLast > vs.ullTopRow ? ullOldLast - vs.ullTopRow : 0;
        if (k <= ullPage) {
            RECTL rcl{0, 0, std::max<SHORT>(vs.cxClient, 0),
                      static_cast<LONG>(vs.cyClient - static_cast<LONG>(k) * cyRow)};
            if (rcl.yTop > 0)
                WinInvalidateRect(hwnd, &rcl, FALSE);
        }
    }
    WinUpdateWindow(hwnd);
}

// Opens the shown file again by its name at ullTop (NO_ROW: from the
// start), keeping the mode and the offset; one that was at the end goes on
// to the new end. FALSE, with what was shown kept, when it cannot be opened.
BOOL Reopen(HWND hwnd, ULONGLONG ullTop, bool fToEnd) {
    if (!ReloadFile(hwnd, ullTop, vs.ulHorzOffset))
        return FALSE;
    if (fToEnd)
        ShowEnd(hwnd);
    return TRUE;
}

}  // namespace

void WatchShownFile(HWND hwnd) {
    UnwatchShownFile();
    SetItemAttr(MainMenu(), IDM_RELOAD, MIA_DISABLED, !fFileLoaded);
    if (!fFileLoaded)
        return;
    HFILE hf = HFILE_NONE;
    ULONG ulAction = 0;
    // The file the document reads: a compressed file's spool, not the file.
    const PCSZ pszRead = ShownReadPath();
    if (DosOpen(pszRead, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return;
    // Without a watch the file is still shown; Reload reads it again.
    if (DosOpenWatch(pszRead, hf, NULLHANDLE, PostChange,
                     reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(hwnd)), 0,
                     &hwShown) != NO_ERROR)
        hwShown = NULLHANDLE;
    DosClose(hf);
}

void UnwatchShownFile() {
    if (hwShown) {
        DosCloseWatch(hwShown);
        hwShown = NULLHANDLE;
    }
}

void ForgetFileNotes() {
    ullEndTop = NO_ROW;
    flNotes = 0;
    cReopened = 0;
    cReopenedShown = 0;
    szFileNotes[0] = '\0';
}

void NoteViewPlace(BOOL fKey) {
    if (!fFileLoaded)
        return;
    // A move to the end by the user, or growth while there, starts
    // following; any move away ends it.
    ULONG fl = flNotes;
    if (fKey)
        fl &= ~NOTE_REOPENED;
    if (!AtEnd())
        fl &= ~NOTE_FOLLOWING;
    else if (fKey && !(fl & NOTE_GONE))
        fl |= NOTE_FOLLOWING;
    SetNotes(fl);
}

void CheckShownFile(HWND hwnd) {
    if (hwShown)
        DosCheckWatch(hwShown, nullptr);
    if (PipeShown()) {
        CheckShownPipe(hwnd);
        SetNotes(flNotes);
    }
    CheckShownSpool(hwnd);
    // Rows a reader indexes after the change was told come in on the timer.
    if (fFileLoaded && !vs.fLoadComplete)
        ShowGrowth(hwnd, AtEnd());
}

BOOL ViewFollowing() {
    return (flNotes & NOTE_FOLLOWING) != 0;
}

BOOL WatchingShownFile() {
    return hwShown != NULLHANDLE;
}

MRESULT ViewFileChanged(HWND hwnd) {
    WATCHFACTS wf{};
    if (!hwShown || !fFileLoaded || DosQueryWatch(hwShown, &wf) != NO_ERROR)
        return 0;
    const bool fWasAtEnd = AtEnd();
    if (!wf.fNameExists) {
        SetNotes((flNotes | NOTE_GONE) & ~NOTE_FOLLOWING);
        return 0;
    }
    ULONG fl = flNotes & ~NOTE_GONE;
    // Another file under the name (rotated), or this one cut or rewritten:
    // from its start.
    const ULONG ulCheck = wf.fSameFile ? CheckDocFile() : DOC_REPLACED;
    if (ulCheck == DOC_REPLACED) {
        if (!Reopen(hwnd, NO_ROW, fWasAtEnd))
            return 0;
        fl |= NOTE_REOPENED;
        ++cReopened;
    } else if (ulCheck == DOC_GREW) {
        ShowGrowth(hwnd, fWasAtEnd);
    }
    if (fWasAtEnd && ulCheck != DOC_UNCHANGED)
        fl |= NOTE_FOLLOWING;
    SetNotes(fl);
    NoteViewPlace(FALSE);
    return 0;
}

BOOL ReloadCommand(HWND hwnd, USHORT usCmd) {
    if (usCmd != IDM_RELOAD)
        return FALSE;
    if (!fFileLoaded)
        return TRUE;
    const bool fWasAtEnd = AtEnd();
    const ULONGLONG ullTop = vs.ullTopRow, ullSub = vs.ullTopSub;
    if (!Reopen(hwnd, vs.ullTopRow, fWasAtEnd)) {
        // What was shown stays. A file still there that cannot be read
        // (its permissions changed, say) is named in a box with the reason;
        // only one that is gone is noted so in the title.
        APIRET rc = NO_ERROR;
        const ULONG ids = OpenProblem(szCurrentFile, TRUE, &rc);
        if (ids != IDS_NOSUCHFILE) {
            TellOpenProblem(hwnd, szCurrentFile, ids, rc);
            SetNotes(flNotes & ~NOTE_GONE);
            return TRUE;
        }
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        SetNotes((flNotes | NOTE_GONE) & ~NOTE_FOLLOWING);
        return TRUE;
    }
    // Inside a wrapped line the place is kept too (the paint puts it at the
    // start of its screen row).
    if (!fWasAtEnd && vs.ullTopRow == ullTop && WrapActive())
        vs.ullTopSub = ullSub;
    SetNotes(flNotes & ~(NOTE_GONE | NOTE_REOPENED));
    NoteViewPlace(FALSE);
    return TRUE;
}
