// Private to the window layer's core: the window record and the pieces the
// core's source files share. Not for the dialog manager (it uses
// win_for_platform.h) nor for anyone else.
#pragma once

#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_for_platform.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QPainter;

namespace pmwin {

struct MenuItem {
    USHORT id = 0;
    std::string strText;
    USHORT afStyle = MIS_TEXT;
    USHORT afAttribute = 0;
    HWND hwndSubMenu = NULLHANDLE;
    ULONG hItem = 0;
};

struct MenuData {
    std::vector<MenuItem> items;
    USHORT idDefault = 0;
    bool fActionBar = false;
};

struct ScrollData {
    bool fVert = true;
    USHORT usPos = 0;
    USHORT usFirst = 0;
    USHORT usLast = 0;
    USHORT usVisible = 0;
    USHORT usTotal = 0;
};

struct FrameData {
    HWND hwndClient = NULLHANDLE;
    HACCEL haccel = NULLHANDLE;
    ULONG flCreate = 0;
    // The restore rectangle as set through the window words; used by the
    // next minimise/maximise/restore instead of the current rectangle.
    bool fRestoreSet = false;
    LONG xRestore = 0, yRestore = 0, cxRestore = 0, cyRestore = 0;
    USHORT xMinimize = 0, yMinimize = 0;
    // WM_CREATE of the client is running: a save now would store a window
    // not yet placed, so the end's save waits for the loop.
    bool fCreating = false;
};

struct PaintState {
    QPainter* pPainter = nullptr;
    QRect rcUpdate;
    HPS hps = NULLHANDLE;
};

struct ModalState {
    QEventLoop* pLoop = nullptr;
    bool fEnded = false;
    ULONG ulResult = 0;
};

struct WindowRecord {
    HWND hwnd = NULLHANDLE;
    std::string strClass;
    PFNWP pfnwp = nullptr;
    HWND hwndParent = NULLHANDLE;
    HWND hwndOwner = NULLHANDLE;
    ULONG id = 0;
    ULONG flStyle = 0;
    ULONG flClassStyle = 0;
    std::string strText;
    std::vector<BYTE> abWords;
    QPointer<QWidget> pWidget;
    bool fDestroying = false;

    std::function<void(const std::string&)> fnSetText;
    std::function<std::string()> fnQueryText;
    std::vector<std::function<void()>> onDestroy;
    std::shared_ptr<void> pExtra;

    std::unique_ptr<MenuData> pMenu;
    std::unique_ptr<ScrollData> pScroll;
    std::unique_ptr<FrameData> pFrame;
    PaintState* pPaint = nullptr;
    QRegion rgnDirty;  // invalidated, not painted yet
};

// The record of a live window (main thread), nullptr otherwise.
WindowRecord* Find(HWND hwnd);
// Every live window's handle, in creation order.
std::vector<HWND> AllWindows();

// The application-wide state made by WinInitialize.
bool EnsureApplication();

// Menus (win_menu.cpp)
HWND MenuCreateFromResource(const MENURES* pres, HWND hwndParent, HWND hwndOwner, bool fActionBar,
                            QWidget* pParentWidget);
MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void MenuSyncQt(HWND hwndMenu);
QSize MenuSizeHint(HWND hwndMenu);

// Accelerators (win_accel.cpp)
// The accelerator table's command for a key, 0 when none.
USHORT AccelLookup(HACCEL haccel, USHORT fsKey, USHORT usVk, USHORT usChar);

// Scroll bars (win_scroll.cpp)
HWND ScrollBarCreate(HWND hwndParent, HWND hwndOwner, ULONG id, ULONG flStyle,
                     QWidget* pParentWidget);
MRESULT EXPENTRY ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// As a user's action on the bar: the scroll message to its owner.
void ScrollBarNotify(HWND hwndBar, USHORT usCmd, USHORT usPos);

// The status line (win_status.cpp)
HWND StatusLineCreate(HWND hwndFrame, ULONG id, QWidget* pParentWidget);

// Frames (win_frame.cpp)
MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool FrameQueryWord(WindowRecord* prec, LONG index, ULONG* pul);
bool FrameSetWord(WindowRecord* prec, LONG index, USHORT us);
// The nearest frame from hwnd upwards (hwnd itself included).
WindowRecord* FrameOf(HWND hwnd);

// Messages (win_queue.cpp)
// The save at the end of the run: once, however many ways the end is asked.
void SendSaveApplicationOnce();
// The save the session manager asks for when the desktop session may end:
// the user can still cancel the logout, so it does not count as the end's.
void SendSaveApplicationForSession();
// Forgets a result given to a window that never ran its modal loop.
void ModalForget(HWND hwnd);
// While a modal loop runs, its window is kept shown and above its owner;
// destroyed from outside, its loop ends as Cancel (win_modal.cpp).
void ModalGuardBegin(HWND hwnd);
void ModalGuardEnd(HWND hwnd);

// Painting (win_widget.cpp)
void PaintWidget(HWND hwnd, QWidget* pWidget, const QRegion& rgn);

}  // namespace pmwin
