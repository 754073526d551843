// The process entry: the window system, the main window, the message loop
// and the end.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "platform/helpmgr/helpmgr.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/pmres.h"
#include "resources/ids.h"
#include "resources/resources.h"

#include "kivpm_config.h"
#include "document/document.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Runs the program from its arguments to its exit code. KivMain first answers a lone help or
// version argument without touching the window system; otherwise CreateMainWindow builds
// everything, RunMessageLoop dispatches until the quit message and EndApplication tears it all
// down. The handles live in shared globals and are stored as soon as they are obtained, so
// EndApplication can also clean up after a start that failed halfway.
#define CLIENT_CLASS "kivPM"

static const ULONG flFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                  FCF_MINBUTTON | FCF_MAXBUTTON | FCF_VERTSCROLL | FCF_HORZSCROLL |
                                  FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE |
                                  FCF_STATUSLINE;
static_assert(flFrameFlags == 0x0002CCFF, "the main window's frame flags");

BOOL CreateMainWindow(int argc, char** argv) {
    // Stored before any window exists: WM_CREATE runs inside WinCreateStdWindow, and its settings
    // step already searches the arguments for the -n switch.
    iArgC = argc;
    ppszArgV = argv;
    RegisterResources();

    hab = WinInitialize(0);
    if (!hab)
        return FALSE;
    hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq)
        return FALSE;
    // Not checked, unlike the handles before it: the viewer starts without help too, and
    // HelpCommand tests for NULLHANDLE.
    hwndHelp = CreateHelp(hab);

    if (!WinRegisterClass(hab, CLIENT_CLASS, ClientWndProc,
                          CS_CLIPCHILDREN | CS_SYNCPAINT | CS_SIZEREDRAW, 0))
        return FALSE;
    // Created hidden: the last creation steps place and show it.
    ULONG flCreate = flFrameFlags;
    HWND hwndClientNew = NULLHANDLE;
    // CreateClient runs within this call and sets hwndFrame and hwndClient itself. On failure the
    // assignment puts NULLHANDLE back into hwndFrame, so EndApplication does not try to destroy
    // the frame.
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, CLIENT_CLASS, "", 0, NULLHANDLE,
                                   ID_RESOURCE, &hwndClientNew);
    if (!hwndFrame)
        return FALSE;
    hwndClient = hwndClientNew;
    // The help table knows the main window by this id.
    WinSetWindowUShort(hwndFrame, QWS_ID, 1);
    WinAssociateHelpInstance(hwndHelp, hwndFrame);
    return TRUE;
}

void RunMessageLoop() {
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
}

// Undoes CreateMainWindow in reverse order. The frame goes first, so that the client's WM_DESTROY
// work, stopping the reader and freeing the document, runs while the queue and hab still exist.
// The cleared handles make a second call do nothing.
int EndApplication() {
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

// "--help" (or "-h") or "--version" as the only argument answers on standard
// output without a window; anything else, ./--help and ./-h included, goes to
// the viewer.
static BOOL AnswerInfoArgument(int argc, char** argv, int* piExit) {
    if (argc != 2)
        return FALSE;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kivpm %s\n", KIVPM_VERSION);
    } else if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(
            "Usage: kivpm [-n] [FILE | PATTERN | DIRECTORY | FIFO | -]\n"
            "       kivpm [-n] --rotated LOG\n"
            "       kivpm -h | --help | --version\n"
            "A read-only file viewer: shows FILE as text, with line numbers or as a\n"
            "hex dump; a compressed FILE (gzip, bzip2, xz, zstd) as its decompressed\n"
            "text. Without FILE it reopens the file viewed last, where it was left.\n"
            "\n"
            "  FILE       the file to show (one named like an option: ./-h)\n"
            "  PATTERN    a name with * or ? shows the Open dialog with it\n"
            "  DIRECTORY  shows the Open dialog in that directory\n"
            "  FIFO, -    reads the FIFO, or standard input, as it arrives (also\n"
            "             standard input without FILE when it is a pipe)\n"
            "  --rotated LOG  shows LOG with its rotated siblings (LOG.1, LOG.2.gz,\n"
            "             LOG-YYYYMMDD ...) as one log, oldest first\n"
            "  -n         leaves the list of previously viewed files unread\n"
            "  -h, --help shows this text\n"
            "  --version  shows the version\n"
            "\n"
            "See kivpm(1) and the program's help (F1) for the keys.\n",
            stdout);
    } else {
        return FALSE;
    }
    *piExit = std::fflush(stdout) == 0 ? 0 : 1;
    return TRUE;
}

int KivMain(int argc, char** argv) {
    int iExit = 0;
    if (AnswerInfoArgument(argc, argv, &iExit))
        return iExit;
    if (!CreateMainWindow(argc, argv)) {
        EndApplication();
        return 1;
    }
    RunMessageLoop();
    const int iEnd = EndApplication();
    if (DocumentLeftBehind()) {
        // Threads are still inside reads that have not come back: the
        // state is saved, and the process ends without them and without
        // running its destructors under them.
        std::fflush(nullptr);
        _exit(iEnd);
    }
    return iEnd;
}
