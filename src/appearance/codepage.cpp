// The code-page command: the command id is the code page to draw in, and
// the page chosen for the file shown. UTF-16 and UTF-8 read the file's
// rows differently: the file is then read again.
#include "appearance/appearance.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"
#include "view/view.h"

void CodePageCommand(HWND hwndClient, USHORT usCmd) {
    SetItemAttr(hwndMenu, CheckedCodePage(), MIA_CHECKED, FALSE);

    USHORT usChosen = usCmd;
    if (!IsUtf16Page(usCmd)) {
        // Ask a presentation space of the window whether it can draw in the
        // requested code page and take the page it reports afterwards: the
        // one requested, or on a refusal (an id that is no code page, a
        // submenu's say) the window's own page.
        HPS hps = WinGetPS(hwndClient);
        ULONG ulOld = GpiQueryCp(hps);
        GpiSetCp(hps, usCmd);
        usChosen = static_cast<USHORT>(GpiQueryCp(hps));
        GpiSetCp(hps, ulOld);
        WinReleasePS(hps);
        // The page for every file from now on, as it always was.
        usCodePage = usChosen;
        usUnicodePage = 0;
        usPageBeforeUnicode = 0;
        if (pfatActive)
            pfatActive->usCodePage = usCodePage;
    }
    // The page taken while a file is shown is that file's.
    if (fFileLoaded)
        usFileCodePage = usChosen;
    if (fFileLoaded && *szCurrentFile && usChosen == usCmd && DocumentNeedsPage(usChosen)) {
        LoadFile(hwndClient, szCurrentFile, vs.ullTopRow, vs.ulHorzOffset, QueryViewMode());
        return;  // the open set the page and its check mark
    }
    if (fFileLoaded && *szCurrentFile)
        TakeDocEncoding();
    else
        SetItemAttr(hwndMenu, CheckedCodePage(), MIA_CHECKED, TRUE);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}
