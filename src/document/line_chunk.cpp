// The memory of the line index, one block at a time.
#include "document/doc_internal.h"

PVOID AllocLineChunk(ULONG cb) {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return nullptr;
    return pv;
}
