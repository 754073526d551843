// The memory of the line index, one chunk at a time, carved from slabs of
// several chunks: every mapping the system hands out costs a page of its
// own besides, which a slab pays once for SLAB_CHUNKS chunks. A slab goes
// back when the last of its chunks is freed. The writers of every index
// (one reader at a time, an open beside an ending reader) share the slabs
// under a lock.
#include "document/doc_internal.h"

#include <mutex>
#include <vector>

namespace {

constexpr ULONG SLAB_CHUNKS = 16;

struct Slab {
    PBYTE pb;  // SLAB_CHUNKS chunks of cbChunk bytes
    ULONG cbChunk;
    ULONG cTaken;  // chunks handed out so far
    ULONG cLive;   // of them, not freed yet
};

std::mutex& SlabLock() {
    static std::mutex* p = new std::mutex;  // lives with the process
    return *p;
}

std::vector<Slab>& Slabs() {
    static std::vector<Slab>* p = new std::vector<Slab>;
    return *p;
}

}  // namespace

PVOID AllocLineChunk(ULONG cb) {
    // Chunks start on pages, as mappings do: the parts of one a small
    // index touches (its bases, its first codes) take the fewest pages.
    cb = (cb + 4095) & ~4095u;
    std::lock_guard<std::mutex> lock(SlabLock());
    std::vector<Slab>& v = Slabs();
    if (v.empty() || v.back().cTaken == SLAB_CHUNKS || v.back().cbChunk != cb) {
        PVOID pv = nullptr;
        if (static_cast<ULONGLONG>(cb) * SLAB_CHUNKS > 0xFFFFFFFFull ||
            DosAllocMem(&pv, cb * SLAB_CHUNKS, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
            return nullptr;
        try {
            v.push_back(Slab{static_cast<PBYTE>(pv), cb, 0, 0});
        } catch (...) {
            DosFreeMem(pv);
            return nullptr;
        }
    }
    Slab& s = v.back();
    PBYTE pb = s.pb + static_cast<ULONGLONG>(s.cTaken) * cb;
    ++s.cTaken;
    ++s.cLive;
    return pb;
}

void FreeLineChunk(PVOID pv) {
    if (!pv)
        return;
    std::lock_guard<std::mutex> lock(SlabLock());
    std::vector<Slab>& v = Slabs();
    for (std::size_t i = 0; i < v.size(); ++i) {
        Slab& s = v[i];
        const PBYTE pb = static_cast<PBYTE>(pv);
        if (pb < s.pb || pb >= s.pb + static_cast<ULONGLONG>(s.cbChunk) * SLAB_CHUNKS)
            continue;
        // The slab's untaken chunks go with it: the next chunk starts a
        // fresh slab rather than reuse memory a reader may still see.
        if (--s.cLive == 0) {
            DosFreeMem(s.pb);
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}
