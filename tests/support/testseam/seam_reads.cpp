// Reads that hang, as on a slow or hung file system: every DosReadAt at or
// past an offset waits until the test lets it go (or, so that a test never
// hangs for good, until a minute has passed).
#include "support/testseam/testseam.h"

#include "platform/doscalls/dos_standins.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct HeldReads {
    std::mutex mtx;
    std::condition_variable cv;
    unsigned long long ibFrom = ~0ull;
    bool fHolding = false;
    ULONG cWaiting = 0;
};

HeldReads& Held() {
    static HeldReads* p = new HeldReads;  // reading threads may outlive the test
    return *p;
}

void BeforeRead(unsigned long long ullOffset, unsigned long cb) {
    HeldReads& h = Held();
    std::unique_lock lock(h.mtx);
    if (!h.fHolding || ullOffset + cb <= h.ibFrom)
        return;
    ++h.cWaiting;
    h.cv.notify_all();
    h.cv.wait_for(lock, std::chrono::minutes(1), [&h] { return !h.fHolding; });
    --h.cWaiting;
    h.cv.notify_all();
}

}  // namespace

void DosTestHoldReadsFrom(ULONGLONG ibFrom) {
    HeldReads& h = Held();
    {
        std::lock_guard lock(h.mtx);
        h.ibFrom = ibFrom;
        h.fHolding = true;
    }
    kv::dos::g_pfnBeforeRead.store(BeforeRead);
}

void DosTestReleaseReads() {
    HeldReads& h = Held();
    std::lock_guard lock(h.mtx);
    h.fHolding = false;
    h.cv.notify_all();
}

ULONG DosTestReadsHeld() {
    HeldReads& h = Held();
    std::lock_guard lock(h.mtx);
    return h.cWaiting;
}

BOOL DosTestAwaitHeldRead() {
    HeldReads& h = Held();
    std::unique_lock lock(h.mtx);
    return h.cv.wait_for(lock, std::chrono::minutes(1), [&h] { return h.cWaiting > 0; }) ? TRUE
                                                                                          : FALSE;
}
