// Shared between the loader and the formatter; not for other subsystems.
#pragma once

#include "document/document.h"

// Creates the document's lock and events once; FALSE when that failed.
BOOL DocSemaphoresReady();

// The first CR or LF in [pb, pbEnd), or pbEnd.
const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd);

// One chunk of the line index (LINE_CHUNK entries), or null when memory
// has run out. Kept in a source of its own.
PULONG AllocLineChunk();

// The chunk table for a file of cbFile bytes (it never holds more lines
// than bytes) with its first chunk; FALSE when either cannot be allocated.
BOOL AllocLineIndex(ULONG cbFile);
// Releases the chunks and the table.
void FreeLineIndex();

// Takes the lock (at most LOCK_TIMEOUT) and, while fMissing() holds and the
// file is still loading, lets the reader go on until it has got further.
// Returns with the lock held, or FALSE without it.
template <class Missing>
bool LockWhenRead(Missing fMissing) {
    if (!DocSemaphoresReady())
        return false;
    if (DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return false;
    while (fMissing() && doc.hFile != HFILE_NONE) {
        // Reset under the lock: a page read after this wakes the wait below.
        DosResetEventSem(doc.hevProgress, nullptr);
        DosReleaseMutexSem(doc.hmtxDoc);
        DosWaitEventSem(doc.hevProgress, ROW_POLL);
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    }
    return true;
}

// Users of the buffer and the index after the lock is released. A pin is
// taken under hmtxDoc, so FreeDocument, which holds the lock, waits only for
// the pins already taken, and none can be added meanwhile.
inline void PinDocument() {
    doc.cPins.fetch_add(1, std::memory_order_relaxed);
}
inline void UnpinDocument() {
    if (doc.cPins.fetch_sub(1, std::memory_order_release) == 1)
        doc.cPins.notify_all();
}
// The caller holds hmtxDoc.
inline void WaitUnpinned() {
    for (ULONG c = doc.cPins.load(std::memory_order_acquire); c != 0;
         c = doc.cPins.load(std::memory_order_acquire))
        doc.cPins.wait(c, std::memory_order_acquire);
}
