// The window layer: windows and messages, the message loop, the standard
// frame, menus, accelerators, scroll bars, timers, pointers, painting, and
// the dialog manager with its controls and message boxes.
//
// Coordinates are pels with the origin at the lower-left corner and y growing
// upwards: a child's position is relative to its parent's lower-left corner,
// a top-level window's to the screen's.
//
// Message parameters used by this layer (all 16-bit halves unsigned unless
// said otherwise):
//   WM_CREATE      mp1 control data, mp2 PCREATESTRUCT; a nonzero result
//                  fails the creation
//   WM_SIZE        mp1 MPFROM2SHORT(old cx, old cy), mp2 MPFROM2SHORT(cx, cy)
//   WM_COMMAND     mp1 MPFROMSHORT(command id), mp2 MPFROM2SHORT(CMDSRC_*,
//                  fPointer)
//   WM_CONTROL     mp1 MPFROM2SHORT(control id, notification code), mp2
//                  control-specific (the control's HWND for EN_/LN_/BN_)
//   WM_INITMENU    mp1 MPFROMSHORT(menu id), mp2 the menu's HWND
//   WM_CONTEXTMENU mp1 MPFROM2SHORT(x, y) pointer position in the window,
//                  mp2 MPFROM2SHORT(0, fKeyboard): nonzero when it came from
//                  the keyboard (Shift+F10 or the Menu key)
//   WM_CHORD       mp1 MPFROM2SHORT(x, y) pointer position, mp2 0
//   WM_BUTTON1DOWN and the other button messages, WM_MOUSEMOVE (sent only
//                  while button 1 is held, to the window it was pressed in)
//                  mp1 MPFROM2SHORT(x, y) pointer position in the window (x
//                  and y signed: a drag may leave the window), mp2
//                  MPFROM2SHORT(0, KC_SHIFT | KC_CTRL | KC_ALT held)
//   WM_CHAR        mp1 MPFROMSH2CH(KC_* flags, repeat count, scan code),
//                  mp2 MPFROM2SHORT(character, VK_* virtual key)
//   WM_TIMER       mp1 MPFROMSHORT(timer id)
//   WM_VSCROLL,
//   WM_HSCROLL     mp1 MPFROMSHORT(scroll bar id), mp2 MPFROM2SHORT(slider
//                  position, SB_* command)
//   WM_INITDLG     mp1 the focus window, mp2 the creation parameter
//   WM_SETFOCUS    mp1 the other window, mp2 TRUE when gaining the focus
//   WM_PAINT, WM_CLOSE, WM_QUIT, WM_DESTROY, WM_SAVEAPPLICATION: none
#pragma once

#include "platform/pmdef.h"

using PSHORT = SHORT*;
using PHWND = HWND*;
using HRGN = LHANDLE;
using ULONG_PTR = std::uintptr_t;

// ---------------------------------------------------------------------------
// Special windows

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT  ((HWND)2)
#define HWND_TOP     ((HWND)3)
#define HWND_BOTTOM  ((HWND)4)

// ---------------------------------------------------------------------------
// Messages

#define WM_NULL            0x0000
#define WM_CREATE          0x0001
#define WM_DESTROY         0x0002
#define WM_ENABLE          0x0004
#define WM_SHOW            0x0005
#define WM_MOVE            0x0006
#define WM_SIZE            0x0007
#define WM_ACTIVATE        0x000D
#define WM_SETFOCUS        0x000F
#define WM_COMMAND         0x0020
#define WM_SYSCOMMAND      0x0021
#define WM_HELP            0x0022
#define WM_PAINT           0x0023
#define WM_TIMER           0x0024
#define WM_CLOSE           0x0029
#define WM_QUIT            0x002A
#define WM_CONTROL         0x0030
#define WM_VSCROLL         0x0031
#define WM_HSCROLL         0x0032
#define WM_INITMENU        0x0033
#define WM_MENUSELECT      0x0034
#define WM_MENUEND         0x0035
#define WM_INITDLG         0x003B
#define WM_SAVEAPPLICATION 0x003E
#define WM_MOUSEMOVE       0x0070
#define WM_BUTTON1DOWN     0x0071
#define WM_BUTTON1UP       0x0072
#define WM_BUTTON1DBLCLK   0x0073
#define WM_BUTTON2DOWN     0x0074
#define WM_BUTTON2UP       0x0075
#define WM_BUTTON2DBLCLK   0x0076
#define WM_CHAR            0x007A
#define WM_CONTEXTMENU     0x0090
#define WM_CHORD           0x0091
#define WM_USER            0x1000  // 4096: the program's own messages start here

// Sources of a WM_COMMAND
#define CMDSRC_OTHER       0
#define CMDSRC_PUSHBUTTON  1
#define CMDSRC_MENU        2
#define CMDSRC_ACCELERATOR 3

// System commands (WM_SYSCOMMAND mp1)
#define SC_CLOSE    0x8004
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_RESTORE  0x8008

// ---------------------------------------------------------------------------
// Keys: WM_CHAR flags (KC_*) and virtual keys (VK_*)

#define KC_NONE       0x0000
#define KC_CHAR       0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE   0x0004
#define KC_SHIFT      0x0008
#define KC_CTRL       0x0010
#define KC_ALT        0x0020
#define KC_KEYUP      0x0040
#define KC_PREVDOWN   0x0080
#define KC_LONEKEY    0x0100
#define KC_DEADKEY    0x0200
#define KC_COMPOSITE  0x0400

#define VK_BUTTON1   0x01
#define VK_BUTTON2   0x02
#define VK_BUTTON3   0x03
#define VK_BREAK     0x04
#define VK_BACKSPACE 0x05
#define VK_TAB       0x06
#define VK_BACKTAB   0x07
#define VK_NEWLINE   0x08
#define VK_SHIFT     0x09
#define VK_CTRL      0x0A
#define VK_ALT       0x0B
#define VK_ALTGRAF   0x0C
#define VK_PAUSE     0x0D
#define VK_CAPSLOCK  0x0E
#define VK_ESC       0x0F
#define VK_SPACE     0x10
#define VK_PAGEUP    0x11
#define VK_PAGEDOWN  0x12
#define VK_END       0x13
#define VK_HOME      0x14
#define VK_LEFT      0x15
#define VK_UP        0x16
#define VK_RIGHT     0x17
#define VK_DOWN      0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT    0x1A
#define VK_DELETE    0x1B
#define VK_SCRLLOCK  0x1C
#define VK_NUMLOCK   0x1D
#define VK_ENTER     0x1E  // the keypad's Enter; the main Enter is VK_NEWLINE
#define VK_SYSRQ     0x1F
#define VK_F1        0x20
#define VK_F2        0x21
#define VK_F3        0x22
#define VK_F4        0x23
#define VK_F5        0x24
#define VK_F6        0x25
#define VK_F7        0x26
#define VK_F8        0x27
#define VK_F9        0x28
#define VK_F10       0x29
#define VK_F11       0x2A
#define VK_F12       0x2B
#define VK_MENU      0x2C  // the keyboard's context-menu key

// ---------------------------------------------------------------------------
// Scroll bars

#define SBS_HORZ      0x0000
#define SBS_VERT      0x0001
#define SBS_THUMBSIZE 0x0002
#define SBS_AUTOTRACK 0x0004

// WM_VSCROLL / WM_HSCROLL commands
#define SB_LINEUP         1
#define SB_LINEDOWN       2
#define SB_LINELEFT       1
#define SB_LINERIGHT      2
#define SB_PAGEUP         3
#define SB_PAGEDOWN       4
#define SB_PAGELEFT       3
#define SB_PAGERIGHT      4
#define SB_SLIDERTRACK    5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL      7

// SBM_SETSCROLLBAR  mp1 MPFROMSHORT(position), mp2 MPFROM2SHORT(first, last)
// SBM_SETPOS        mp1 MPFROMSHORT(position)
// SBM_QUERYPOS      result the position
// SBM_QUERYRANGE    result MRFROM2SHORT(first, last)
// SBM_SETTHUMBSIZE  mp1 MPFROM2SHORT(visible, total)
// Positions and ranges are unsigned 16-bit: 0 to 65535.
#define SBM_SETSCROLLBAR 0x01A0
#define SBM_SETPOS       0x01A1
#define SBM_QUERYPOS     0x01A2
#define SBM_QUERYRANGE   0x01A3
#define SBM_SETTHUMBSIZE 0x01A6

// ---------------------------------------------------------------------------
// Menus

// Item positions and results
#define MIT_END      ((SHORT)(-1))
#define MIT_NONE     ((SHORT)(-1))
#define MIT_MEMERROR ((SHORT)(-1))
#define MIT_ERROR    ((SHORT)(-1))
#define MIT_FIRST    ((SHORT)(-2))
#define MIT_LAST     ((SHORT)(-3))

// Item styles
#define MIS_TEXT            0x0001
#define MIS_BITMAP          0x0002
#define MIS_SEPARATOR       0x0004
#define MIS_OWNERDRAW       0x0008
#define MIS_SUBMENU         0x0010
#define MIS_MULTMENU        0x0020
#define MIS_SYSCOMMAND      0x0040
#define MIS_HELP            0x0080
#define MIS_STATIC          0x0100
#define MIS_BUTTONSEPARATOR 0x0200
#define MIS_BREAK           0x0400
#define MIS_BREAKSEPARATOR  0x0800

// Item attributes
#define MIA_NODISMISS 0x0020
#define MIA_FRAMED    0x1000
#define MIA_CHECKED   0x2000
#define MIA_DISABLED  0x4000
#define MIA_HILITED   0x8000

// Menu window styles
#define MS_ACTIONBAR          0x0001
#define MS_TITLEBUTTON        0x0002
#define MS_VERTICALFLIP       0x0004
#define MS_CONDITIONALCASCADE 0x0040

// MM_INSERTITEM         mp1 PMENUITEM, mp2 the text; result the position
// MM_DELETEITEM         mp1 MPFROM2SHORT(id, fIncludeSubmenus); result items left
// MM_QUERYITEM          mp1 MPFROM2SHORT(id, fIncludeSubmenus), mp2 PMENUITEM;
//                       result TRUE when found
// MM_SETITEMATTR        mp1 MPFROM2SHORT(id, fIncludeSubmenus),
//                       mp2 MPFROM2SHORT(attribute mask, attribute data);
//                       result TRUE when found
// MM_QUERYITEMATTR      mp1 MPFROM2SHORT(id, fIncludeSubmenus), mp2 the mask;
//                       result the item's attributes and'ed with the mask
// MM_SETITEMTEXT        mp1 MPFROMSHORT(id), mp2 the text
// MM_QUERYITEMTEXT      mp1 MPFROM2SHORT(id, buffer size), mp2 the buffer;
//                       result the length copied
// MM_QUERYITEMCOUNT     result the number of items of this menu level
// MM_ITEMIDFROMPOSITION mp1 the position; result the id or MIT_ERROR
// MM_ITEMPOSITIONFROMID mp1 MPFROM2SHORT(id, fIncludeSubmenus); result the
//                       position in its own level or MIT_NONE
// MM_SETDEFAULTITEMID   mp1 the id; sent to a submenu window (conditional cascade)
// MM_QUERYDEFAULTITEMID result the default item id (0 when none)
// MM_ENDMENUMODE        closes the menu when it is shown
#define MM_INSERTITEM          0x0180
#define MM_DELETEITEM          0x0181
#define MM_QUERYITEM           0x0182
#define MM_SETITEM             0x0183
#define MM_QUERYITEMCOUNT      0x0184
#define MM_STARTMENUMODE       0x0185
#define MM_ENDMENUMODE         0x0186
#define MM_REMOVEITEM          0x0188
#define MM_SELECTITEM          0x0189
#define MM_QUERYSELITEMID      0x018A
#define MM_QUERYITEMTEXT       0x018B
#define MM_QUERYITEMTEXTLENGTH 0x018C
#define MM_SETITEMHANDLE       0x018D
#define MM_SETITEMTEXT         0x018E
#define MM_ITEMPOSITIONFROMID  0x018F
#define MM_ITEMIDFROMPOSITION  0x0190
#define MM_QUERYITEMATTR       0x0191
#define MM_SETITEMATTR         0x0192
#define MM_ISITEMVALID         0x0193
#define MM_QUERYITEMRECT       0x0194
#define MM_QUERYDEFAULTITEMID  0x0431
#define MM_SETDEFAULTITEMID    0x0432

struct MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
};
using PMENUITEM = MENUITEM*;

// WinPopupMenu options
#define PU_POSITIONONITEM   0x0001
#define PU_HCONSTRAIN       0x0002
#define PU_VCONSTRAIN       0x0004
#define PU_NONE             0x0000
#define PU_MOUSEBUTTON1DOWN 0x0008
#define PU_MOUSEBUTTON2DOWN 0x0010
#define PU_MOUSEBUTTON3DOWN 0x0018
#define PU_SELECTITEM       0x0020
#define PU_MOUSEBUTTON1     0x0040
#define PU_MOUSEBUTTON2     0x0080
#define PU_MOUSEBUTTON3     0x0100
#define PU_KEYBOARD         0x0200

// ---------------------------------------------------------------------------
// Window styles (WS_*: high word, common to every class), class styles (CS_*)

#define WS_VISIBLE      0x80000000UL
#define WS_DISABLED     0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP   0x08000000UL
#define WS_SAVEBITS     0x04000000UL
#define WS_SYNCPAINT    0x02000000UL
#define WS_MINIMIZED    0x01000000UL
#define WS_MAXIMIZED    0x00800000UL
#define WS_ANIMATE      0x00400000UL
#define WS_GROUP        0x00010000UL
#define WS_TABSTOP      0x00020000UL
#define WS_MULTISELECT  0x00040000UL

#define CS_MOVENOTIFY   0x00000001UL
#define CS_SIZEREDRAW   0x00000004UL
#define CS_HITTEST      0x00000008UL
#define CS_PUBLIC       0x00000010UL
#define CS_FRAME        0x00000020UL
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP   0x08000000UL
#define CS_SAVEBITS     0x04000000UL
#define CS_SYNCPAINT    0x02000000UL

// Frame creation flags
#define FCF_TITLEBAR        0x00000001UL
#define FCF_SYSMENU         0x00000002UL
#define FCF_MENU            0x00000004UL
#define FCF_SIZEBORDER      0x00000008UL
#define FCF_MINBUTTON       0x00000010UL
#define FCF_MAXBUTTON       0x00000020UL
#define FCF_MINMAX          (FCF_MINBUTTON | FCF_MAXBUTTON)
#define FCF_VERTSCROLL      0x00000040UL
#define FCF_HORZSCROLL      0x00000080UL
#define FCF_DLGBORDER       0x00000100UL
#define FCF_BORDER          0x00000200UL
#define FCF_SHELLPOSITION   0x00000400UL
#define FCF_TASKLIST        0x00000800UL
#define FCF_NOBYTEALIGN     0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON            0x00004000UL
#define FCF_ACCELTABLE      0x00008000UL
#define FCF_SYSMODAL        0x00010000UL
#define FCF_STATUSLINE      0x00020000UL  // a status line below the client (FID_STATUSLINE)
#define FCF_AUTOICON        0x40000000UL

// Frame styles (low word of a frame's or dialog's style)
#define FS_ICON            0x00000001UL
#define FS_ACCELTABLE      0x00000002UL
#define FS_SHELLPOSITION   0x00000004UL
#define FS_TASKLIST        0x00000008UL
#define FS_NOBYTEALIGN     0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL        0x00000040UL
#define FS_DLGBORDER       0x00000080UL
#define FS_BORDER          0x00000100UL
#define FS_SCREENALIGN     0x00000200UL
#define FS_MOUSEALIGN      0x00000400UL
#define FS_SIZEBORDER      0x00000800UL
#define FS_AUTOICON        0x00001000UL

// Frame control ids
#define FID_SYSMENU    0x8002
#define FID_TITLEBAR   0x8003
#define FID_MINMAX     0x8004
#define FID_MENU       0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT     0x8008
// One row of text below the client and the horizontal scroll bar: its owner
// sets it with WinSetWindowText and shows or hides it with WinShowWindow;
// the client takes the height it leaves.
#define FID_STATUSLINE 0x8009

// ---------------------------------------------------------------------------
// Window classes of the layer (compared as strings)

#define WC_FRAME      ((PCSZ) "#1")
#define WC_COMBOBOX   ((PCSZ) "#2")
#define WC_BUTTON     ((PCSZ) "#3")
#define WC_MENU       ((PCSZ) "#4")
#define WC_STATIC     ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")
#define WC_LISTBOX    ((PCSZ) "#7")
#define WC_SCROLLBAR  ((PCSZ) "#8")
#define WC_TITLEBAR   ((PCSZ) "#9")
#define WC_STATUSLINE ((PCSZ) "#StatusLine")

// ---------------------------------------------------------------------------
// Positions

#define SWP_SIZE            0x0001
#define SWP_MOVE            0x0002
#define SWP_ZORDER          0x0004
#define SWP_SHOW            0x0008
#define SWP_HIDE            0x0010
#define SWP_NOREDRAW        0x0020
#define SWP_NOADJUST        0x0040
#define SWP_ACTIVATE        0x0080
#define SWP_DEACTIVATE      0x0100
#define SWP_EXTSTATECHANGE  0x0200
#define SWP_MINIMIZE        0x0400
#define SWP_MAXIMIZE        0x0800
#define SWP_RESTORE         0x1000
#define SWP_FOCUSACTIVATE   0x2000
#define SWP_FOCUSDEACTIVATE 0x4000

// The rectangle is in the order height, width, y, x.
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

// WinQueryWindow
#define QW_NEXT       0
#define QW_PREV       1
#define QW_TOP        2
#define QW_BOTTOM     3
#define QW_OWNER      4
#define QW_PARENT     5
#define QW_NEXTTOP    6
#define QW_PREVTOP    7
#define QW_FRAMEOWNER 8

// Window words. Indexes >= 0 address the class's window data (every window
// has at least 8 bytes, so QWL_USER holds a pointer); the negative ones are
// the layer's own words.
#define QWL_USER      0
#define QWS_USER      0
#define QWS_ID        (-1)
#define QWL_STYLE     (-2)
#define QWP_PFNWP     (-3)
#define QWL_HMQ       (-4)
#define QWS_FLAGS     (-8)
#define QWS_RESULT    (-9)
#define QWS_XRESTORE  (-10)
#define QWS_YRESTORE  (-11)
#define QWS_CXRESTORE (-12)
#define QWS_CYRESTORE (-13)
#define QWS_XMINIMIZE (-14)
#define QWS_YMINIMIZE (-15)

// WinScrollWindow
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATERGN  0x0002

// ---------------------------------------------------------------------------
// System values, pointers, alarms

#define SV_CXSCREEN      20
#define SV_CYSCREEN      21
#define SV_CXVSCROLL     22
#define SV_CYHSCROLL     23
#define SV_CYTITLEBAR    30
#define SV_CXBORDER      4
#define SV_CYBORDER      5
#define SV_CXSIZEBORDER  8
#define SV_CYSIZEBORDER  9
#define SV_CXDLGFRAME    10
#define SV_CYDLGFRAME    11
#define SV_CYMENU        32
#define SV_CXICON        38
#define SV_CYICON        39
#define SV_CXPOINTER     40
#define SV_CYPOINTER     41
#define SV_DBLCLKTIME    1
#define SV_CMOUSEBUTTONS 43
#define SV_CXFULLSCREEN  26
#define SV_CYFULLSCREEN  27
// SV_CXSCREEN and SV_CYSCREEN are the primary screen, where desktop
// coordinates have their origin (its lower-left corner). With several
// screens the desktop is the rectangle that holds them all: its lower-left
// corner (negative where a screen lies left of or below the primary one)
// and its size.
#define SV_XDESKTOP  150
#define SV_YDESKTOP  151
#define SV_CXDESKTOP 152
#define SV_CYDESKTOP 153

#define SPTR_ARROW    1
#define SPTR_TEXT     2
#define SPTR_WAIT     3
#define SPTR_SIZE     4
#define SPTR_MOVE     5
#define SPTR_SIZENWSE 6
#define SPTR_SIZENESW 7
#define SPTR_SIZEWE   8
#define SPTR_SIZENS   9
#define SPTR_ILLEGAL  18

#define WA_WARNING 0
#define WA_NOTE    1
#define WA_ERROR   2

// ---------------------------------------------------------------------------
// Presentation parameters (WinSetPresParam)

#define PP_FOREGROUNDCOLOR      1L  // RGB as 0x00RRGGBB
#define PP_FOREGROUNDCOLORINDEX 2L  // a colour index (CLR_*)
#define PP_BACKGROUNDCOLOR      3L
#define PP_BACKGROUNDCOLORINDEX 4L
#define PP_FONTNAMESIZE         15L  // "18.Helv Bold Italic", terminator included in the size

// ---------------------------------------------------------------------------
// Dialogs, controls and message boxes

#define DID_OK     1
#define DID_CANCEL 2
#define DID_ERROR  0xFFFF

// Static text and text drawing
#define DT_LEFT            0x0000
#define DT_QUERYEXTENT     0x0002
#define DT_UNDERSCORE      0x0010
#define DT_STRIKEOUT       0x0020
#define DT_TEXTATTRS       0x0040
#define DT_EXTERNALLEADING 0x0080
#define DT_CENTER          0x0100
#define DT_RIGHT           0x0200
#define DT_TOP             0x0000
#define DT_VCENTER         0x0400
#define DT_BOTTOM          0x0800
#define DT_HALFTONE        0x1000
#define DT_MNEMONIC        0x2000
#define DT_WORDBREAK       0x4000
#define DT_ERASERECT       0x8000

#define SS_TEXT          0x0001
#define SS_GROUPBOX      0x0002
#define SS_ICON          0x0003
#define SS_BITMAP        0x0004
#define SS_FGNDRECT      0x0005
#define SS_HALFTONERECT  0x0006
#define SS_BKGNDRECT     0x0007
#define SS_FGNDFRAME     0x0008
#define SS_HALFTONEFRAME 0x0009
#define SS_BKGNDFRAME    0x000A
#define SS_SYSICON       0x000B
#define SS_AUTOSIZE      0x0040

// Entry fields
#define ES_LEFT       0x0000
#define ES_CENTER     0x0001
#define ES_RIGHT      0x0002
#define ES_AUTOSCROLL 0x0004
#define ES_MARGIN     0x0008
#define ES_AUTOTAB    0x0010
#define ES_READONLY   0x0020
#define ES_COMMAND    0x0040
#define ES_UNREADABLE 0x0080
#define ES_AUTOSIZE   0x0200

// EM_SETTEXTLIMIT  mp1 MPFROMSHORT(limit)
// EM_QUERYCHANGED  result TRUE when the text changed since the last query
// EM_SETSEL        mp1 MPFROM2SHORT(first, last)
// EM_QUERYSEL      result MRFROM2SHORT(first, last)
#define EM_QUERYCHANGED   0x0140
#define EM_QUERYSEL       0x0141
#define EM_SETSEL         0x0142
#define EM_SETTEXTLIMIT   0x0143
#define EM_CUT            0x0144
#define EM_COPY           0x0145
#define EM_CLEAR          0x0146
#define EM_PASTE          0x0147
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR   0x0149
#define EM_QUERYREADONLY  0x014A
#define EM_SETREADONLY    0x014B
#define EM_SETINSERTMODE  0x014C

#define EN_SETFOCUS  0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE    0x0004
#define EN_SCROLL    0x0008
#define EN_MEMERROR  0x0010
#define EN_OVERFLOW  0x0020

// List boxes
#define LS_MULTIPLESEL 0x0001
#define LS_OWNERDRAW   0x0002
#define LS_NOADJUSTPOS 0x0004
#define LS_HORZSCROLL  0x0008
#define LS_EXTENDEDSEL 0x0010

#define LIT_CURSOR         (-4)
#define LIT_ERROR          (-3)
#define LIT_MEMERROR       (-2)
#define LIT_NONE           (-1)
#define LIT_FIRST          (-1)
#define LIT_END            (-1)
#define LIT_SORTASCENDING  (-2)
#define LIT_SORTDESCENDING (-3)

#define LSS_SUBSTRING     0x0001
#define LSS_PREFIX        0x0002
#define LSS_CASESENSITIVE 0x0004

// LM_QUERYITEMCOUNT      result the count
// LM_INSERTITEM          mp1 MPFROMSHORT(index, LIT_END or LIT_SORT*), mp2
//                        the text; result the index or LIT_ERROR/LIT_MEMERROR
// LM_SETTOPINDEX         mp1 MPFROMSHORT(index)
// LM_DELETEITEM          mp1 MPFROMSHORT(index); result the items left
// LM_SELECTITEM          mp1 MPFROMSHORT(index or LIT_NONE), mp2 fSelect
// LM_QUERYSELECTION      mp1 MPFROMSHORT(LIT_FIRST or the index after which
//                        to search); result the index or LIT_NONE
// LM_SETITEMTEXT         mp1 MPFROMSHORT(index), mp2 the text
// LM_QUERYITEMTEXTLENGTH mp1 MPFROMSHORT(index); result the length
// LM_QUERYITEMTEXT       mp1 MPFROM2SHORT(index, buffer size), mp2 the
//                        buffer; result the length copied
// LM_SETITEMHANDLE       mp1 MPFROMSHORT(index), mp2 the handle (ULONG)
// LM_QUERYITEMHANDLE     mp1 MPFROMSHORT(index); result the handle
// LM_SEARCHSTRING        mp1 MPFROM2SHORT(LSS_* flags, LIT_FIRST or the index
//                        after which to search), mp2 the text; result the
//                        index or LIT_NONE
// LM_QUERYTOPINDEX       result the index
// LM_DELETEALL           result TRUE
#define LM_QUERYITEMCOUNT      0x0160
#define LM_INSERTITEM          0x0161
#define LM_SETTOPINDEX         0x0162
#define LM_DELETEITEM          0x0163
#define LM_SELECTITEM          0x0164
#define LM_QUERYSELECTION      0x0165
#define LM_SETITEMTEXT         0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT       0x0168
#define LM_SETITEMHANDLE       0x0169
#define LM_QUERYITEMHANDLE     0x016A
#define LM_SEARCHSTRING        0x016B
#define LM_SETITEMHEIGHT       0x016C
#define LM_QUERYTOPINDEX       0x016D
#define LM_DELETEALL           0x016E

#define LN_SELECT    1
#define LN_SETFOCUS  2
#define LN_KILLFOCUS 3
#define LN_SCROLL    4
#define LN_ENTER     5

// Buttons
#define BS_PUSHBUTTON      0x0000
#define BS_CHECKBOX        0x0001
#define BS_AUTOCHECKBOX    0x0002
#define BS_RADIOBUTTON     0x0003
#define BS_AUTORADIOBUTTON 0x0004
#define BS_3STATE          0x0005
#define BS_AUTO3STATE      0x0006
#define BS_USERBUTTON      0x0007
#define BS_PRIMARYSTYLES   0x000F
#define BS_HELP            0x0100
#define BS_SYSCOMMAND      0x0200
#define BS_DEFAULT         0x0400
#define BS_NOPOINTERFOCUS  0x0800
#define BS_NOBORDER        0x1000
#define BS_NOCURSORSELECT  0x2000
#define BS_AUTOSIZE        0x4000

// BM_CLICK         presses the button as a click would (mp1 TRUE: up only)
// BM_QUERYCHECK    result 0 unchecked, 1 checked, 2 indeterminate
// BM_SETCHECK      mp1 MPFROMSHORT(state); result the previous state
// BM_QUERYCHECKINDEX result the index of the checked radio button of the group
// BM_SETDEFAULT    mp1 fDefault
#define BM_CLICK           0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE     0x0122
#define BM_SETHILITE       0x0123
#define BM_QUERYCHECK      0x0124
#define BM_SETCHECK        0x0125
#define BM_SETDEFAULT      0x0126

#define BN_CLICKED    1
#define BN_DBLCLICKED 2
#define BN_PAINT      3

// Message boxes
#define MB_OK               0x0000
#define MB_OKCANCEL         0x0001
#define MB_RETRYCANCEL      0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO            0x0004
#define MB_YESNOCANCEL      0x0005
#define MB_CANCEL           0x0006
#define MB_ENTER            0x0007
#define MB_ENTERCANCEL      0x0008
#define MB_NOICON           0x0000
#define MB_CUANOTIFICATION  0x0000
#define MB_ICONQUESTION     0x0010
#define MB_QUERY            0x0010
#define MB_ICONEXCLAMATION  0x0020
#define MB_WARNING          0x0020
#define MB_CUAWARNING       0x0020
#define MB_ICONASTERISK     0x0030
#define MB_INFORMATION      0x0030
#define MB_ICONHAND         0x0040
#define MB_ERROR            0x0040
#define MB_CUACRITICAL      0x0040
#define MB_CRITICAL         0x0040
#define MB_DEFBUTTON1       0x0000
#define MB_DEFBUTTON2       0x0100
#define MB_DEFBUTTON3       0x0200
#define MB_APPLMODAL        0x0000
#define MB_SYSTEMMODAL      0x1000
#define MB_HELP             0x2000
#define MB_MOVEABLE         0x4000

#define MBID_OK     1
#define MBID_CANCEL 2
#define MBID_ABORT  3
#define MBID_RETRY  4
#define MBID_IGNORE 5
#define MBID_YES    6
#define MBID_NO     7
#define MBID_HELP   8
#define MBID_ENTER  9
#define MBID_ERROR  0xFFFF

// ---------------------------------------------------------------------------
// Records

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

// WinPeekMsg
#define PM_REMOVE   0x0001
#define PM_NOREMOVE 0x0000

// The second parameter of WM_CREATE.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

// Frame control data for WinCreateWindow(WC_FRAME, ...).
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};
using PFRAMECDATA = FRAMECDATA*;

// ---------------------------------------------------------------------------
// Anchor block and message queue

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

// Blocks until a message is queued; FALSE when it is WM_QUIT (then the main
// window has received WM_SAVEAPPLICATION, exactly once per run).
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// For a long wait of the window's thread, called again and again while it
// waits: delivers what the window system holds now (input, painting,
// timers) and dispatches the posted messages, without blocking; WM_QUIT
// stays queued for the loop that ends the run. FALSE when the run is
// ending (WM_QUIT is queued, or a signal ended it): the wait is to be
// given up.
BOOL WinProcessPending(HAB hab);

// Direct call of the window's current procedure (main thread only).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Thread-safe; FALSE for a window that does not exist. A message whose
// window is destroyed before it is dispatched is dropped. hwnd NULLHANDLE
// posts to the queue itself (WM_QUIT).
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------
// Windows

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// The standard frame: title bar, menu bar (menu resource idResources),
// accelerator table idResources, icon idResources, scroll bars, and the
// client window of class pszClientClass, which receives WM_CREATE inside
// this call with the frame controls present.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);

HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);

USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND WinQueryFocus(HWND hwndDesktop);

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);

// ---------------------------------------------------------------------------
// Timers, pointers, alarms, strings

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
// Copies the string (at most cchMax - 1 bytes and a terminator); returns the
// length copied, 0 when the string does not exist.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

// ---------------------------------------------------------------------------
// Painting

// The presentation space of the current paint of hwnd and the rectangle to
// update (in the window's coordinates). Outside a paint the space measures
// only and the rectangle is the whole window.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
// prcl null: the whole window.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
// Paints what is invalid now, before returning.
BOOL WinUpdateWindow(HWND hwnd);
// dy > 0 moves the pixels up. The uncovered strip is invalidated.
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, PRECTL prclScroll, PRECTL prclClip,
                     HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs);

// ---------------------------------------------------------------------------
// Menus and accelerators

// A menu window from menu resource idMenu, owned by hwndFrame (a pop-up
// menu; the frame's menu bar comes from WinCreateStdWindow).
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
// Shows the pop-up menu with its lower-left corner at (x, y) of hwndParent;
// returns at once. The chosen item is posted to the menu's owner as
// WM_COMMAND (CMDSRC_MENU). WM_INITMENU reaches the owner before it shows.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);

// ---------------------------------------------------------------------------
// Clipboard (win_clipboard.cpp): UTF-8 text for other programs, on the
// clipboard (CF_TEXT) or as the X primary selection (CF_PRIMARY), which a
// middle click pastes. Open, empty, set, close, as for any format.

#define CF_TEXT     1
#define CF_PRIMARY  0x0100
#define CFI_POINTER 0x0400  // ulData is the address of NUL-terminated text

// TRUE when the clipboard was free for this thread to open.
BOOL WinOpenClipbrd(HAB hab);
// Drops what the open clipboard holds in every format.
BOOL WinEmptyClipbrd(HAB hab);
// Offers the text at ulData (CFI_POINTER) in format ulFmt; the text is
// copied, so it need live only for the call. FALSE when not open.
BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG ulFmt, ULONG rgfFmtInfo);
// The text in format ulFmt, or 0: valid until the clipboard is closed.
ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG ulFmt);
BOOL WinCloseClipbrd(HAB hab);

// ---------------------------------------------------------------------------
// Dialogs and message boxes (implemented in dlg/)

// Modal: creates the dialog from template idDlg, sends WM_INITDLG with
// pCreateParams, runs until WinDismissDlg and returns its result.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned);
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);
