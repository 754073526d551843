// The process entry: the window system, the main window, the message loop
// and the end.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "platform/helpmgr/helpmgr.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/pmres.h"
#include "resources/resource.h"
#include "resources/resources.h"

#define CLIENT_CLASS "kivPM"

static const ULONG flFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                  FCF_MINBUTTON | FCF_MAXBUTTON | FCF_VERTSCROLL |
                                  FCF_HORZSCROLL | FCF_SHELLPOSITION | FCF_TASKLIST |
                                  FCF_ICON | FCF_ACCELTABLE;
static_assert(flFrameFlags == 0x0000CCFF, "the main window's frame flags");

BOOL CreateMainWindow(int argc, char** argv)
{
    iArgC = argc;
    ppszArgV = argv;
    RegisterResources();

    hab = WinInitialize(0);
    if (!hab)
        return FALSE;
    hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq)
        return FALSE;
    hwndHelp = CreateHelp(hab);

    if (!WinRegisterClass(hab, CLIENT_CLASS, ClientWndProc,
                          CS_CLIPCHILDREN | CS_SYNCPAINT | CS_SIZEREDRAW, 0))
        return FALSE;
    // Created hidden: the last creation steps place and show it.
    ULONG flCreate = flFrameFlags;
    HWND hwndClientNew = NULLHANDLE;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, CLIENT_CLASS, "", 0,
                                   NULLHANDLE, ID_RESOURCE, &hwndClientNew);
    if (!hwndFrame)
        return FALSE;
    hwndClient = hwndClientNew;
    // The help table knows the main window by this id.
    WinSetWindowUShort(hwndFrame, QWS_ID, 1);
    WinAssociateHelpInstance(hwndHelp, hwndFrame);
    return TRUE;
}

void RunMessageLoop()
{
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
}

int EndApplication()
{
    if (hwndFrame)
        WinDestroyWindow(hwndFrame);
    hwndFrame = hwndClient = hwndMenu = hwndVScroll = hwndHScroll = NULLHANDLE;
    if (hwndHelp)
        WinDestroyHelpInstance(hwndHelp);
    hwndHelp = NULLHANDLE;
    if (hmq)
        WinDestroyMsgQueue(hmq);
    if (hab)
        WinTerminate(hab);
    hmq = NULLHANDLE;
    hab = NULLHANDLE;
    return 0;
}

int KivMain(int argc, char** argv)
{
    if (!CreateMainWindow(argc, argv)) {
        EndApplication();
        return 1;
    }
    RunMessageLoop();
    return EndApplication();
}
