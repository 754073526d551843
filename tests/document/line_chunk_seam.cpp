// The allocation of line-index memory with a limit a test can set, and its
// release. Linked into the test binary, it stands in for the library's own
// definitions.
#include "line_chunk_seam.h"

#include <atomic>

#include "document/doc_internal.h"

namespace {
std::atomic<LONG> cAllowed{-1};
}

void LineChunkSeamAllow(LONG cChunks) {
    cAllowed.store(cChunks);
}

PVOID AllocLineChunk(ULONG cb) {
    LONG c = cAllowed.load();
    while (c >= 0) {
        if (c == 0)
            return nullptr;
        if (cAllowed.compare_exchange_weak(c, c - 1))
            break;
    }
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return nullptr;
    return pv;
}

void FreeLineChunk(PVOID pv) {
    DosFreeMem(pv);
}
