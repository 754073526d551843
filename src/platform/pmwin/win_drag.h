// The DRAGINFO records the window layer makes while something is dragged
// over one of our windows, and the strings they name; the drag-information
// calls of pmdrag read them. Nothing in the viewer includes this header.
#pragma once

#include "platform/pmwin/drag_messages.h"

#include <memory>
#include <string>
#include <vector>

namespace drg {

// One item as it arrives: a local path, or nothing for a non-local item.
struct ItemSource {
    bool fLocal = false;
    std::string strPath;  // absolute, without a trailing "/" (except "/")
};

// Owns a DRAGINFO, its items and their strings while a drag is over one of
// our windows. Pointers handed out stay valid until the session is destroyed.
class DragSession {
public:
    DragSession(const std::vector<ItemSource>& items, USHORT usOperation);
    ~DragSession();
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;

    PDRAGINFO info() { return &m_info; }
    void setPosition(SHORT x, SHORT y, USHORT usOperation);

    static DragSession* find(PDRAGINFO pdinfo);
    PDRAGITEM item(ULONG ulIndex);

private:
    DRAGINFO m_info{};
    std::vector<DRAGITEM> m_items;
    std::vector<HSTR> m_strings;
};

// The text of a string handle; null for a handle no live drag holds.
const std::string* DragString(HSTR hstr);

// Installs, once, the application-wide event filter that turns Qt's drag
// events on any widget that has an HWND into DM_DRAGOVER, DM_DRAGLEAVE and
// DM_DROP sent to that window's current procedure.
void InstallDragFilter();

}  // namespace drg
