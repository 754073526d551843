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
    // requested code page. A refusal keeps the code page in use: an id that
    // is no code page (a submenu's, say) must not switch the drawing to the
    // presentation space's default.
    HPS hps = WinGetPS(hwndClient);
    ULONG ulOld = GpiQueryCp(hps);
    if (GpiSetCp(hps, usCmd) && GpiQueryCp(hps) == usCmd)
        usCodePage = usCmd;
    GpiSetCp(hps, ulOld);
    WinReleasePS(hps);

    if (pfatActive)
        pfatActive->usCodePage = usCodePage;

    CheckCodePageItem(usCodePage, TRUE);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
}
