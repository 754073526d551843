// The main window's saved state: reading the settings and the file list
// (creation step 4), enabling Pick and Previous (step 9), and saving it all
// again (WM_SAVEAPPLICATION).

#include "shell/shell.h"

#include <cstring>
#include <vector>

#include "history/history.h"
#include "open/open.h"
#include "resources/ids.h"
#include "view/view.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"

namespace {

// The Highlights record (PRF_KEY_HIGHLIGHTS) of the patterns in force.
std::vector<BYTE> EncodeHighlights() {
    HighlightPattern a[MAX_HIGHLIGHTS];
    const ULONG c = QueryHighlights(a);
    std::vector<BYTE> vb;
    auto put = [&](const void* pv, size_t cb) {
        vb.insert(vb.end(), static_cast<const BYTE*>(pv), static_cast<const BYTE*>(pv) + cb);
    };
    put(&c, sizeof c);
    for (ULONG i = 0; i < c; ++i) {
        const ULONG fl = (a[i].fWholeLine ? HLF_WHOLELINE : 0) | (a[i].fRegExp ? HLF_REGEXP : 0) |
                         (a[i].fCaseSensitive ? HLF_CASE : 0);
        put(&a[i].lColor, sizeof a[i].lColor);
        put(&fl, sizeof fl);
        put(a[i].szText, std::strlen(a[i].szText) + 1);
    }
    return vb;
}

// The patterns of a stored record; a damaged one gives those before the
// damage.
void ReadHighlights() {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_HIGHLIGHTS, &cb) || cb < 4 ||
        cb > 64 * 1024)
        return;
    std::vector<BYTE> vb(cb);
    if (!PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_HIGHLIGHTS, vb.data(), &cb))
        return;
    vb.resize(cb);
    HighlightPattern a[MAX_HIGHLIGHTS]{};
    ULONG c = 0, cStored = 0;
    size_t ib = sizeof cStored;
    if (vb.size() < ib)
        return;
    std::memcpy(&cStored, vb.data(), sizeof cStored);
    while (c < cStored && c < MAX_HIGHLIGHTS && vb.size() - ib > 8) {
        LONG lColor = 0;
        ULONG fl = 0;
        std::memcpy(&lColor, vb.data() + ib, 4);
        std::memcpy(&fl, vb.data() + ib + 4, 4);
        const BYTE* pbText = vb.data() + ib + 8;
        const void* pEnd = std::memchr(pbText, 0, vb.size() - ib - 8);
        if (!pEnd || lColor < CLR_DEFAULT || lColor > CLR_PALEGRAY)
            break;
        const size_t cch = static_cast<const BYTE*>(pEnd) - pbText;
        if (cch >= CCHHIGHLIGHTTEXT)
            break;
        std::memcpy(a[c].szText, pbText, cch);
        a[c].lColor = lColor;
        a[c].fWholeLine = (fl & HLF_WHOLELINE) != 0;
        a[c].fRegExp = (fl & HLF_REGEXP) != 0;
        a[c].fCaseSensitive = (fl & HLF_CASE) != 0;
        ++c;
        ib += 8 + cch + 1;
    }
    SetHighlights(a, c);
}

// The patterns stored, or the record taken away when there are none
// (a profile of a user who never made one never gets it).
BOOL WriteHighlights() {
    if (QueryHighlights(nullptr) > 0) {
        const std::vector<BYTE> vb = EncodeHighlights();
        return PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_HIGHLIGHTS, vb.data(),
                                   static_cast<ULONG>(vb.size()));
    }
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_HIGHLIGHTS, &cb))
        return TRUE;
    return PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_HIGHLIGHTS, nullptr, 0);
}

}  // namespace

void ReadSettingsStep(HWND hwndClient) {
    (void)hwndClient;
    ReadHighlights();
    FATTRS fat{};
    USHORT usSize = 0, usCp = 0, usTab = 0;
    LONG lFore = 0, lBack = 0, lMode = 0;
    ULONG cbFileList = 0;
    if (!ReadSettings(&fat, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbFileList)) {
        NoteStoredFileList(0);  // no Settings: no stored list this start could read
        return;
    }
    fSettingsRead = TRUE;
    lForeColor = lFore;
    lBackColor = lBack;
    SetViewMode(lMode);
    usCodePage = usCp;
    usTabWidth = usTab;
    rcGlobal = UnpackRecordChoice(ReadSettingsRecFormat());
    const ULONG flSettings = ReadSettingsFlags();
    fTabStops = (flSettings & SETF_TABSTOPS) != 0;
    fWrapLines = (flSettings & SETF_WRAP) != 0;
    rcFile = rcGlobal;
    if (flSettings & SETF_NOSTATUSLINE)
        ShowStatusLine(FALSE);
    if (fat.usRecordLength != 0) {
        // The face name is used as a C string; a damaged record must not
        // run past it.
        fat.szFacename[sizeof fat.szFacename - 1] = '\0';
        fatLoaded = fat;
        fatChosen = fat;
        usFontSize = usSize;
        pfatActive = &fatLoaded;
    }
    // The list stored now is what the save keeps apart from what other
    // instances add meanwhile, whether it is read or left aside.
    if (!HasNoListSwitch(iArgC, ppszArgV))
        ReadFileList(cbFileList);
    else
        NoteStoredFileList(cbFileList);
}

void EnablePickPrevious(HWND hwndClient) {
    (void)hwndClient;
    if (HistoryIsEmpty())
        return;
    HWND hwnd = MainMenu();
    for (USHORT usId : {IDM_PICK, IDM_PREVIOUS})
        SetItemAttr(hwnd, usId, MIA_DISABLED, FALSE);
}

MRESULT SaveApplication(HWND hwndClient) {
    // The shown file goes into the stored list so that the next start comes
    // back to it; in memory it is taken off again, so that a save while the
    // program runs (IDM_SAVE) does not leave the shown file on the list.
    BOOL fPushed = FALSE;
    if (*szCurrentFile && !NotForHistory(szCurrentFile))
        fPushed = HistoryPushShown(szCurrentFile, vs.ullTopRow, vs.ulHorzOffset, QueryViewMode(),
                                   PackRecordChoice(rcFile), usFileCodePage,
                                   fWrapLines ? vs.ullTopSub : 0);
    if (fPushed) {
        // The file's marks go with its place.
        static_assert(MAX_MARKS <= HISTORY_MAX_MARKS);
        ULONGLONG aullMarks[MAX_MARKS];
        const ULONGLONG cMarks = QueryMarks(aullMarks, MAX_MARKS);
        HistorySetMarks(HistoryFront(), aullMarks, static_cast<ULONG>(cMarks));
        // A rotated set comes back as the set.
        HistoryFront()->fRotated = RotatedSetShown();
    }
    // The list and the Settings record that gives its length are written
    // under one hold of the profile's lock: another instance's save comes
    // wholly before or after, and takes in what this one wrote.
    const BOOL fLocked = PrfLockProfile(HINI_USERPROFILE);
    ULONG cbFileList = WriteFileList();
    if (fPushed)
        HistoryDeleteFront();
    const BOOL fWritten =
        WriteSettings(&fatChosen, usFontSize, lForeColor, lBackColor, SettingsCodePage(),
                      usTabWidth, QueryViewMode(), cbFileList, PackRecordChoice(rcGlobal),
                      (fTabStops ? SETF_TABSTOPS : 0) | (fStatusLine ? 0 : SETF_NOSTATUSLINE) |
                          (fWrapLines ? SETF_WRAP : 0));
    const BOOL fHighlights = WriteHighlights();
    if (fLocked)
        PrfUnlockProfile(HINI_USERPROFILE);
    if (!fWritten || !fHighlights)
        WinMessageBox(HWND_DESKTOP, hwndClient, pszProfileError, pszAppTitle, 0,
                      MB_OK | MB_WARNING);
    SaveWindowPos(hwndFrame);
    return MRFROMLONG(0);
}
