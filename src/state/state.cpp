// The shell state and the settings with their values before any profile
// data is read.
#include "state/state.h"

// Defines the shared globals with values that hold until start-up replaces them: null handles,
// empty strings, no file loaded. Two functions pick between the code-page variables, one for the
// menu's check mark and one for the settings.
HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;
HWND hwndHelp = NULLHANDLE;
HWND hwndFrame = NULLHANDLE;
HWND hwndClient = NULLHANDLE;
HWND hwndMenu = NULLHANDLE;
HWND hwndStatusLine = NULLHANDLE;
BOOL fStatusLine = TRUE;
HWND hwndVScroll = NULLHANDLE;
HWND hwndHScroll = NULLHANDLE;

int iArgC = 0;
char** ppszArgV = nullptr;

// All six pointers share this one array, which has room for the terminator only.
static CHAR szEmpty[1] = "";
PSZ pszAppTitle = szEmpty;
PSZ pszTitleFormat = szEmpty;
PSZ pszOpenTitle = szEmpty;
PSZ pszSearchResult = szEmpty;
PSZ pszNotFound = szEmpty;
PSZ pszProfileError = szEmpty;

CHAR szTitle[CCHTITLE] = "";
CHAR szCurrentFile[CCHMAXPATH] = "";
CHAR szShownName[CCHMAXPATH] = "";
BOOL fFileLoaded = FALSE;
BOOL fSettingsRead = FALSE;
CHAR szFileNotes[256] = "";

LONG lForeColor = CLR_PALEGRAY;
LONG lBackColor = CLR_BLACK;
USHORT usTabWidth = 8;
BOOL fTabStops = FALSE;
RecordChoice rcFile;
RecordChoice rcGlobal;
USHORT usCodePage = 0;
USHORT usFileCodePage = 0;
USHORT usUnicodePage = 0;
USHORT usPageBeforeUnicode = 0;

USHORT CheckedCodePage() {
    // 1200 or 1202 is returned as it is; 1208 and 0 fall to usCodePage.
    return usUnicodePage == CP_UTF16BE || usUnicodePage == CP_UTF16LE ? usUnicodePage : usCodePage;
}

USHORT SettingsCodePage() {
    // Any non-zero page counts here, 1208 included: with 850 in force before such a file, this
    // gives 850.
    return usUnicodePage ? usPageBeforeUnicode : usCodePage;
}
BOOL fWrapLines = FALSE;
FATTRS fatLoaded = {};
FATTRS fatChosen = {};
USHORT usFontSize = 10;
FATTRS* pfatActive = nullptr;

BOOL fHitMarked = FALSE;
ULONGLONG ullHitRow = 0;
ULONGLONG ullHitColumn = 0;
BOOL fGotoMarked = FALSE;
ULONGLONG ullGotoMarkRow = 0;
