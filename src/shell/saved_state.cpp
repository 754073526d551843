// The main window's saved state: reading the settings and the file list
// (creation step 4), enabling Pick and Previous (step 9), and saving it all
// again (WM_SAVEAPPLICATION).

#include "shell/shell.h"

#include "history/history.h"
#include "resources/ids.h"
#include "view/view.h"

#include "platform/pmwin/pmwin.h"

void ReadSettingsStep(HWND hwndClient) {
    (void)hwndClient;
    FATTRS fat{};
    USHORT usSize = 0, usCp = 0, usTab = 0;
    LONG lFore = 0, lBack = 0, lMode = 0;
    ULONG cbFileList = 0;
    if (!ReadSettings(&fat, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbFileList))
        return;
    fSettingsRead = TRUE;
    lForeColor = lFore;
    lBackColor = lBack;
    lViewMode = lMode;
    usCodePage = usCp;
    usTabWidth = usTab;
    if (fat.usRecordLength != 0) {
        // The face name is used as a C string; a damaged record must not
        // run past it.
        fat.szFacename[sizeof fat.szFacename - 1] = '\0';
        fatLoaded = fat;
        fatChosen = fat;
        usFontSize = usSize;
        pfatActive = &fatLoaded;
    }
    if (!HasNoListSwitch(iArgC, ppszArgV))
        ReadFileList(cbFileList);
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
        fPushed = HistoryPushShown(szCurrentFile, vs.ullTopRow, vs.ulHorzOffset, lViewMode);
    ULONG cbFileList = WriteFileList();
    if (fPushed)
        HistoryDeleteFront();
    if (!WriteSettings(&fatChosen, usFontSize, lForeColor, lBackColor, usCodePage, usTabWidth,
                       lViewMode, cbFileList))
        WinMessageBox(HWND_DESKTOP, hwndClient, pszProfileError, pszAppTitle, 0,
                      MB_OK | MB_WARNING);
    SaveWindowPos(hwndFrame);
    return MRFROMLONG(0);
}
