// DRAGINFO records and their string handles, validated on every use so that
// a stale or foreign pointer is refused instead of followed.
#include "platform/pmwin/win_drag.h"

#include <map>
#include <set>

namespace drg {
namespace {

// Keeps two tables for the whole process, one of live drag sessions and one of the texts behind
// string handles, and builds the item records that carry those handles. A session's constructor
// makes five handles per item and then enters the session in its table; the destructor takes both
// out again. Lookups go through the tables, so a pointer or handle whose session has ended yields
// null.
std::set<DragSession*>& Sessions() {
    static std::set<DragSession*> s;
    return s;
}

std::map<HSTR, std::string>& Strings() {
    static std::map<HSTR, std::string> m;
    return m;
}

// Numbers count upwards from 1 and are not handed back on erase, so a handle kept past its session
// does not name a newer string.
HSTR MakeString(std::string s) {
    static HSTR hstrNext = 1;
    HSTR h = hstrNext++;
    Strings().emplace(h, std::move(s));
    return h;
}

}  // namespace

DragSession::DragSession(const std::vector<ItemSource>& items, USHORT usOperation) {
    m_info.cbDraginfo = sizeof(DRAGINFO) + static_cast<ULONG>(items.size() * sizeof(DRAGITEM));
    m_info.cbDragitem = sizeof(DRAGITEM);
    m_info.usOperation = usOperation;
    // The count has 16 bits, so items past 65535 are left out; m_items and the loop follow this
    // count, not items.size().
    m_info.cditem = static_cast<USHORT>(items.size() > 0xFFFF ? 0xFFFF : items.size());
    m_items.resize(m_info.cditem);
    for (USHORT i = 0; i < m_info.cditem; ++i) {
        const ItemSource& src = items[i];
        std::string strContainer, strName;
        if (src.fLocal && !src.strPath.empty() && src.strPath[0] == '/') {
            // "/home/a/b.txt" gives container "/home/a/" and name "b.txt"; the container keeps its
            // slash, so the two join back into the path.
            std::size_t slash = src.strPath.rfind('/');
            strContainer = src.strPath.substr(0, slash + 1);
            strName = src.strPath.substr(slash + 1);
        }
        DRAGITEM& it = m_items[i];
        it.ulItemID = i;
        it.hstrType = MakeString(src.fLocal ? "Plain Text" : "");
        it.hstrRMF = MakeString(src.fLocal ? "<DRM_OS2FILE,DRF_TEXT>" : "");
        it.hstrContainerName = MakeString(std::move(strContainer));
        it.hstrSourceName = MakeString(std::move(strName));
        it.hstrTargetName = MakeString({});
        it.fsSupportedOps = DO_COPY;
        for (HSTR h :
             {it.hstrType, it.hstrRMF, it.hstrContainerName, it.hstrSourceName, it.hstrTargetName})
            m_strings.push_back(h);
    }
    Sessions().insert(this);
}

DragSession::~DragSession() {
    Sessions().erase(this);
    for (HSTR h : m_strings)
        Strings().erase(h);
}

void DragSession::setPosition(SHORT x, SHORT y, USHORT usOperation) {
    m_info.xDrop = x;
    m_info.yDrop = y;
    m_info.usOperation = usOperation;
}

DragSession* DragSession::find(PDRAGINFO pdinfo) {
    // Compares addresses without reading through pdinfo, which may point at freed memory.
    for (DragSession* s : Sessions())
        if (s->info() == pdinfo)
            return s;
    return nullptr;
}

PDRAGITEM DragSession::item(ULONG ulIndex) {
    return ulIndex < m_items.size() ? &m_items[ulIndex] : nullptr;
}

const std::string* DragString(HSTR hstr) {
    auto it = Strings().find(hstr);
    return it == Strings().end() ? nullptr : &it->second;
}

}  // namespace drg
