// The code-page command: the command id is the code page to draw in.
#include "appearance/appearance.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "shell/shell.h"

namespace {

void CheckCodePageItem(USHORT usId, BOOL fChecked)
{
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(usId, TRUE),
               MPFROM2SHORT(MIA_CHECKED, fChecked ? MIA_CHECKED : 0));
}

} // namespace

void CodePageCommand(HWND hwndClient, USHORT usCmd)
{
    CheckCodePageItem(usCodePage, FALSE);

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

    CheckCodePageItem(usCodePage, TRUE);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}
