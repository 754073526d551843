// The window layer's registry for the platform: shared by the core (frames,
// menus, scroll bars, the message loop, the drag translation) and the
// dialog manager with its controls, and used by the platform libraries
// above pmwin (the standard dialogs, the help manager), the test seam and
// tests. The viewer's libraries cannot reach this header.
//
// Every window is an HWND naming a record: class, current procedure, parent,
// owner, id, style, text, window words, and the Qt widget behind it (if
// any). Handles are never reused, so a stale handle names no window.
// All calls are for the main thread, except WinInternalIsAlive.
#pragma once

#include "platform/pmdef.h"
#include "platform/pmwin/pmwin.h"

#include <functional>
#include <memory>
#include <string>

class QFont;
class QKeyEvent;
class QPoint;
class QRect;
class QString;
class QWidget;

struct WinCreateParams {
    QWidget* pWidget = nullptr;  // owned by the registry from now on; may be null
    std::string strClass;
    PFNWP pfnwp = nullptr;         // the window's procedure (a control's default one)
    HWND hwndParent = NULLHANDLE;  // HWND_DESKTOP for a top-level window
    HWND hwndOwner = NULLHANDLE;
    ULONG id = 0;
    ULONG flStyle = 0;
    std::string strText;
    ULONG cbWindowData = 0;  // raised to at least 8
};

// Registers a window for pWidget and returns its handle. The widget gets
// setAcceptDrops(true) and is found again by WinInternalHwndFromWidget. No
// message is sent; the caller sends WM_CREATE when it wants one.
HWND WinInternalCreate(const WinCreateParams& params);

// A window class whose windows are built by a factory (the control classes):
// WinCreateWindow calls fnFactory(pParentWidget, params) to make the widget,
// registers it with pfnDefault as its procedure and sends WM_CREATE.
// WinSubclassWindow then works on such windows like on any other, and
// messages sent with WinSendMsg reach the current procedure.
using WinWidgetFactory = std::function<QWidget*(
    QWidget* pParentWidget, const WinCreateParams& params, PVOID pCtlData, PVOID pPresParams)>;
BOOL WinInternalRegisterClass(PCSZ pszClass, PFNWP pfnDefault, ULONG flClassStyle,
                              ULONG cbWindowData, WinWidgetFactory fnFactory);
// The procedure a class was registered with (nullptr when unknown): a
// control's default procedure, to which subclass procedures pass messages on.
PFNWP WinInternalClassProc(PCSZ pszClass);

QWidget* WinInternalWidget(HWND hwnd);
// The window of the nearest widget from pWidget upwards that has one.
HWND WinInternalHwndFromWidget(const QWidget* pWidget);
// Thread-safe.
BOOL WinInternalIsAlive(HWND hwnd);
std::string WinInternalClass(HWND hwnd);
PFNWP WinInternalProc(HWND hwnd);

// How texts reach a widget: WinSetWindowText stores the text and calls
// fnSet; WinQueryWindowText asks fnQuery when given (an entry field's text
// is the widget's), else returns the stored text.
void WinInternalSetTextHooks(HWND hwnd, std::function<void(const std::string&)> fnSet,
                             std::function<std::string()> fnQuery);
// Called once, after WM_DESTROY, before the widget goes.
void WinInternalOnDestroy(HWND hwnd, std::function<void()> fnOnDestroy);
// Private data of the window's owner module, freed with the window.
void WinInternalSetExtra(HWND hwnd, std::shared_ptr<void> pExtra);
void* WinInternalExtra(HWND hwnd);

// A widget that turns Qt input and painting into messages for its window:
// WM_CHAR (key presses and releases), WM_CONTEXTMENU, WM_CHORD, WM_SIZE,
// WM_PAINT, WM_BUTTON*; with the frame's accelerator table applied first.
// Used for the client windows of WinCreateWindow and may be used for dialog
// frames.
QWidget* WinInternalCreateWindowWidget(QWidget* pParentWidget);

// The WM_CHAR parameters for a Qt key event; FALSE when the key means
// nothing to the layer (a lone modifier is still reported, with KC_LONEKEY
// on release).
BOOL WinInternalKeyToCharMsg(const QKeyEvent* pEvent, MPARAM* pmp1, MPARAM* pmp2);

// Coordinates. hwndParent's lower-left system (the screen's for
// HWND_DESKTOP) against Qt's top-left system of the parent widget (global
// for the desktop).
LONG WinInternalParentHeight(HWND hwndParent);
QRect WinInternalRectToQt(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy);
RECTL WinInternalRectFromQt(HWND hwndParent, const QRect& rc);
// A pel of hwnd: (x, y) lower-left <-> widget coordinates.
QPoint WinInternalPointToQt(HWND hwnd, LONG x, LONG y);
POINTL WinInternalPointFromQt(HWND hwnd, const QPoint& pt);

// A nested modal loop for hwnd: runs Qt's event loop, dispatching posted
// messages, until WinInternalEndModal(hwnd, ulResult); returns ulResult.
// Ends at once with DID_CANCEL when the window is destroyed meanwhile.
ULONG WinInternalRunModal(HWND hwnd);
void WinInternalEndModal(HWND hwnd, ULONG ulResult);
BOOL WinInternalInModal(HWND hwnd);

// Dispatches the messages posted so far (those for dead windows dropped),
// leaving WM_QUIT queued. For tests and nested loops.
void WinInternalDispatchPosted();

// A font from a presentation parameter such as "18.Helv Bold Italic"
// ("Helv" and "System Proportional" are the desktop's proportional font).
QFont WinInternalFontFromName(PCSZ pszNameSize);

// The frame that owns the main window's state: the first standard frame
// still alive (NULLHANDLE when none).
HWND WinInternalMainFrame();

// The text of a title bar as the window system is to show it: the text
// exactly (Qt's "[*]" placeholder is not one here) and each byte that is
// not part of valid UTF-8 as \xHH, so that a name in another encoding
// stays legible and tells which file it is.
QString WinInternalTitleText(const std::string& strText);
void WinInternalSetTitle(QWidget* pWidget, const std::string& strText);

// While a modal window runs, the user sees the normal pointer, whatever
// pointer the program set before it; a pointer set while it runs is shown,
// and the one set before comes back when it ends. Nests.
class WinInternalModalPointer {
public:
    WinInternalModalPointer();
    ~WinInternalModalPointer();
    WinInternalModalPointer(const WinInternalModalPointer&) = delete;
    WinInternalModalPointer& operator=(const WinInternalModalPointer&) = delete;
};
// The system pointer (SPTR_*) the user sees now.
LONG WinInternalPointerShown();

// TRUE once a signal has ended the run: the modal loops open then have
// ended, and a dialog or message box asked for now returns at once with a
// result that accepts nothing (WinDlgBox 0, WinMessageBox MBID_ERROR, a
// file dialog DID_CANCEL), so nothing a dialog would start runs after the
// state was saved. The state's own save may still show its boxes.
BOOL WinInternalEnding();
