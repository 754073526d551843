// The client window: its dispatcher, its creation and its destruction.
#include "shell/shell.h"
#include "shell/shell_internal.h"

#include "appearance/appearance.h"
#include "document/document.h"
#include "filter/filter.h"
#include "history/history.h"
#include "open/open.h"
#include "platform/helpmgr/helpmgr.h"
#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "view/view.h"

#include <cstdlib>
#include <cstring>

// How long the end waits for a reader to stop, in ms: one between reads
// stops at once.
#define END_GRACE 250

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // While the view waits for the reader, the window paints and answers
    // Esc and F3; what would move the view or open a file waits its turn,
    // and nothing is dropped on it.
    if (ViewWaiting()) {
        if (msg == DM_DRAGOVER)
            return MRFROM2SHORT(DOR_NODROP, 0);
        // A drop that comes all the same is refused item by item (its
        // names live only as long as the drop).
        if (msg == UM_OPENFILE || msg == UM_OPENDIR)
            return MRFROMLONG(DROP_REFUSED);
        if (ViewHoldsMessage(msg, mp1, mp2))
            return 0;
    }
    switch (msg) {
    case WM_CREATE:
        return CreateClient(hwnd);
    case WM_DESTROY:
        return DestroyClient(hwnd);

    case WM_COMMAND: {
        const MRESULT mr = ShellCommand(hwnd, mp1, mp2);
        // A command may have shown another file, mode, code page or font.
        FilterDocumentChanged();
        FilterRepaint();
        return mr;
    }
    case WM_INITMENU:
        return ShellInitMenu(hwnd);
    case WM_CONTEXTMENU:
        return ShellContextMenu(hwnd, mp1, mp2);
    case WM_CHORD:
        return ShellChord(hwnd);

    case WM_PAINT:
        return ViewPaint(hwnd);
    case WM_SIZE:
        return ViewSize(hwnd, mp1, mp2);
    case WM_VSCROLL:
        return ViewVScroll(hwnd, mp1, mp2);
    case WM_HSCROLL:
        return ViewHScroll(hwnd, mp1, mp2);
    case WM_CHAR:
        return ViewChar(hwnd, mp1, mp2);
    case WM_TIMER: {
        const MRESULT mr = ViewTimer(hwnd, mp1, mp2);
        FilterDocumentChanged();
        return mr;
    }
    case WM_BUTTON1DOWN:
        return ViewButton1Down(hwnd, mp1, mp2);
    case WM_BUTTON1DBLCLK:
        return ViewButton1DblClk(hwnd, mp1, mp2);
    case WM_BUTTON1UP:
        return ViewButton1Up(hwnd, mp1, mp2);
    case WM_MOUSEMOVE:
        return ViewMouseMove(hwnd, mp1, mp2);

    case WM_SAVEAPPLICATION:
        return SaveApplication(hwnd);
    case UM_FONTCHANGED: {
        const MRESULT mr = FontChanged(hwnd);
        FilterRepaint();
        return mr;
    }
    case UM_FILECHANGED: {
        const MRESULT mr = ViewFileChanged(hwnd);
        FilterDocumentChanged();
        return mr;
    }

    case HM_ERROR:
    case HM_QUERY_KEYS_HELP:
        return HelpMessage(hwnd, msg, mp1);

    case DM_DRAGLEAVE:
    case DM_DRAGOVER:
    case DM_DROP:
    case UM_OPENFILE:
    case UM_OPENDIR:
        return OpenDragMsg(hwnd, msg, mp1, mp2);

    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The start-up strings, in the order of their ids 1 to 6.
static PSZ* const appszStartup[] = {
    &pszAppTitle, &pszTitleFormat, &pszOpenTitle, &pszSearchResult, &pszNotFound, &pszProfileError,
};

static void LoadStartupStrings() {
    // The copies made by an earlier main window of this process (tests make
    // several) are given back before new ones are taken.
    static PSZ apszOwned[sizeof(appszStartup) / sizeof(appszStartup[0])] = {};
    static CHAR szNone[1] = "";
    for (ULONG i = 0; i < sizeof(appszStartup) / sizeof(appszStartup[0]); i++) {
        szTitle[0] = '\0';
        LoadResString(IDS_APPTITLE + i, szTitle, sizeof(szTitle));
        if (apszOwned[i]) {
            *appszStartup[i] = szNone;
            free(apszOwned[i]);
        }
        // A string that cannot be copied stays empty: no title is better
        // than no window.
        apszOwned[i] = strdup(szTitle);
        if (apszOwned[i])
            *appszStartup[i] = apszOwned[i];
    }
    szTitle[0] = '\0';
}

MRESULT CreateClient(HWND hwnd) {
    hwndClient = hwnd;
    hwndFrame = WinQueryWindow(hwnd, QW_PARENT);
    // The frame controls exist already; the view's set-up of the scroll
    // bars during the start-up load needs them before step 8.
    hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    hwndVScroll = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    hwndHScroll = WinWindowFromID(hwndFrame, FID_HORZSCROLL);
    hwndStatusLine = WinWindowFromID(hwndFrame, FID_STATUSLINE);

    SetPointer(SPTR_WAIT);   // 1
    LoadStartupStrings();    // 2
    ReadBringToTop();        // 3
    ReadSettingsStep(hwnd);  // 4
    MeasureCell(hwnd);       // 5
    OpenStartupFile(hwnd);   // 6
    // 7, the view mode, is the document's: step 4 and the open gave it.

    hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);  // 8
    SetItemAttr(hwndMenu, CheckedCodePage(), MIA_CHECKED, TRUE);
    hwndVScroll = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    hwndHScroll = WinWindowFromID(hwndFrame, FID_HORZSCROLL);

    EnablePickPrevious(hwnd);  // 9

    AfterOpen();  // 10

    RestoreWindowPos(hwndFrame);  // 11

    SetPointer(SPTR_ARROW);  // 12
    return 0;
}

MRESULT DestroyClient(HWND) {
    FreePopupMenu();
    CloseFilterWindows();
    UnwatchShownFile();
    // The reader thread may still be reading: the document is freed once it
    // has stopped. A read that does not come back (a slow or hung file
    // system) does not hold the end; the document is left to it.
    EndDocument(END_GRACE);
    return 0;
}
