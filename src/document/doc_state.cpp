// The one document record and whether its semaphores exist.
//
// Everything in the document's sources reaches the loaded file through doc;
// its lock and its two events are made here once, on first use from any
// thread, and live with the process. This file calls nothing else of the
// document, so that doc_internal.h's inlines (LockWhenRead, the pins) point
// only here.
#include "document/doc_internal.h"

Document doc;

// The lock and the two events exist for the life of the process; a
// function-local static makes their creation safe from any thread.
BOOL DocSemaphoresReady() {
    static const bool fReady = [] {
        return DosCreateMutexSem(nullptr, &doc.hmtxDoc, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevProgress, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevWake, 0, FALSE) == NO_ERROR;
    }();
    return fReady ? TRUE : FALSE;
}
