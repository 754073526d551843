// The memory of the line index, one chunk at a time.
#include "document/doc_internal.h"

PULONG AllocLineChunk() {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, LINE_CHUNK * sizeof(ULONG), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return nullptr;
    return static_cast<PULONG>(pv);
}
