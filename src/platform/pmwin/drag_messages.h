// Drag-and-drop as the viewer sees it: the target window receives
// DM_DRAGOVER while something is dragged over it (its answer decides whether
// a drop is possible), DM_DRAGLEAVE when the drag leaves, and DM_DROP; mp1
// of each is the drag's DRAGINFO. Files dragged from a file manager arrive as
// items whose container name is the directory (ending in "/") and whose
// source name is the file's name; an item that is not a local file has
// empty names. The window layer sends these messages (win_drag.cpp); the
// calls that read the DRAGINFO are pmdrag's (platform/pmdrag/pmdrag.h).
#pragma once

#include "platform/pmdef.h"

#define DM_DRAGLEAVE       813
#define DM_DRAGOVER        814
#define DM_DROP            815
#define DM_ENDCONVERSATION 830

// First half of the DM_DRAGOVER answer.
#define DOR_NODROP    0
#define DOR_DROP      1
#define DOR_NODROPOP  2
#define DOR_NEVERDROP 3

// Operations: DO_DEFAULT while no modifier key is held.
#define DO_DEFAULT 0xBFFE
#define DO_COPY    0x0010
#define DO_MOVE    0x0020
#define DO_LINK    0x0018

// mp2 of DM_ENDCONVERSATION.
#define DMFL_TARGETSUCCESSFUL 0x0001
#define DMFL_TARGETFAIL       0x0002

using HSTR = LHANDLE;

struct DRAGITEM {
    HWND hwndItem;  // the source window; null for another program
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName;  // the directory, with a trailing "/"
    HSTR hstrSourceName;     // the name inside it
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
};
using PDRAGITEM = DRAGITEM*;

struct DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;  // DO_DEFAULT, DO_COPY, DO_MOVE or DO_LINK
    HWND hwndSource;
    SHORT xDrop;  // pointer position, screen coordinates
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
};
using PDRAGINFO = DRAGINFO*;
