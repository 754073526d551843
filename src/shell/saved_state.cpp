// The main window's saved state: reading the settings and the file list
// (creation step 4), enabling Pick and Previous (step 9), and saving it all
// again (WM_SAVEAPPLICATION).

#include "shell/shell.h"

#include "history/history.h"
#include "open/open.h"
#include "resources/ids.h"
#include "view/view.h"

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmwin/pmwin.h"

void ReadSettingsStep(HWND hwndClient) {
    (void)hwndClient;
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
    fTabStops = (ReadSettingsFlags() & SETF_TABSTOPS) != 0;
    rcFile = rcGlobal;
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
    if (*szCurrentFile)
        fPushed = HistoryPushShown(szCurrentFile, vs.ullTopRow, vs.ulHorzOffset, QueryViewMode(),
                                   PackRecordChoice(rcFile));
    if (fPushed) {
        // The file's marks go with its place.
        static_assert(MAX_MARKS <= HISTORY_MAX_MARKS);
        ULONGLONG aullMarks[MAX_MARKS];
        const ULONGLONG cMarks = QueryMarks(aullMarks, MAX_MARKS);
        HistorySetMarks(HistoryFront(), aullMarks, static_cast<ULONG>(cMarks));
    }
    // The list and the Settings record that gives its length are written
    // under one hold of the profile's lock: another instance's save comes
    // wholly before or after, and takes in what this one wrote.
    const BOOL fLocked = PrfLockProfile(HINI_USERPROFILE);
    ULONG cbFileList = WriteFileList();
    if (fPushed)
        HistoryDeleteFront();
    const BOOL fWritten = WriteSettings(&fatChosen, usFontSize, lForeColor, lBackColor, usCodePage,
                                        usTabWidth, QueryViewMode(), cbFileList,
                                        PackRecordChoice(rcGlobal), fTabStops ? SETF_TABSTOPS : 0);
    if (fLocked)
        PrfUnlockProfile(HINI_USERPROFILE);
    if (!fWritten)
        WinMessageBox(HWND_DESKTOP, hwndClient, pszProfileError, pszAppTitle, 0,
                      MB_OK | MB_WARNING);
    SaveWindowPos(hwndFrame);
    return MRFROMLONG(0);
}
