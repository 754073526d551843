// The drag-information calls a drop target makes on the DRAGINFO it
// receives with DM_DRAGOVER, DM_DRAGLEAVE and DM_DROP.
#pragma once

#include "platform/pmwin/drag_messages.h"
#include "platform/pmwin/pmwin.h"

// Access to a DRAGINFO received with a DM_ message; FALSE for a pointer that
// is not a live drag. Every access is paired with DrgFreeDraginfo.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
// The item at index (0-based), null past the end.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex);
// Copies the string into pBuffer (at most cbBuffer bytes with the
// terminator) and returns the number of characters copied. A name that does
// not fit is cut; DrgQueryStrNameLen tells whether it would.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);
// Sends a conversation message to a drag's source window; nothing happens
// (result 0) for a source outside this program.
MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
