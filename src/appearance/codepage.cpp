// The code-page command: the command id is the code page to draw in.
#include "appearance/appearance.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"

void CodePageCommand(HWND hwndClient, USHORT usCmd) {
    SetItemAttr(hwndMenu, usCodePage, MIA_CHECKED, FALSE);

    // Ask a presentation space of the window whether it can draw in the
    // requested code page and take the page it reports afterwards: the one
    // requested, or on a refusal (an id that is no code page, a submenu's
    // say) the window's own page.
    HPS hps = WinGetPS(hwndClient);
    ULONG ulOld = GpiQueryCp(hps);
    GpiSetCp(hps, usCmd);
    usCodePage = static_cast<USHORT>(GpiQueryCp(hps));
    GpiSetCp(hps, ulOld);
    WinReleasePS(hps);

    if (pfatActive)
        pfatActive->usCodePage = usCodePage;

    SetItemAttr(hwndMenu, usCodePage, MIA_CHECKED, TRUE);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}
