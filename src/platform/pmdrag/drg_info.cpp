// The drag-information calls on the records the window layer keeps while a
// drag is over one of our windows.
#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/win_drag.h"

#include <algorithm>
#include <cstring>

using drg::DragSession;

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    return DragSession::find(pdinfo) ? TRUE : FALSE;
}

// The layer owns the record for the whole drag; freeing ends only the
// caller's access.
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
    return DragSession::find(pdinfo) ? TRUE : FALSE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) {
    DragSession* s = DragSession::find(pdinfo);
    return s ? s->info()->cditem : 0;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex) {
    DragSession* s = DragSession::find(pdinfo);
    return s ? s->item(ulIndex) : nullptr;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    if (!pBuffer || cbBuffer == 0)
        return 0;
    const std::string* pstr = drg::DragString(hstr);
    if (!pstr) {
        pBuffer[0] = '\0';
        return 0;
    }
    std::size_t cch = std::min<std::size_t>(pstr->size(), cbBuffer - 1);
    std::memcpy(pBuffer, pstr->data(), cch);
    pBuffer[cch] = '\0';
    return static_cast<ULONG>(cch);
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
    const std::string* pstr = drg::DragString(hstr);
    return pstr ? static_cast<ULONG>(pstr->size()) : 0;
}

MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hwnd == NULLHANDLE || !WinIsWindow(NULLHANDLE, hwnd))
        return MRFROMLONG(0);
    return WinSendMsg(hwnd, msg, mp1, mp2);
}
