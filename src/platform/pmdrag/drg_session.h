// Inside the drag layer: the DRAGINFO of one drag and the strings it names.
#pragma once

#include "platform/pmdrag/pmdrag.h"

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

}  // namespace drg
