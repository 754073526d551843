// Reads that hang, as on a slow or hung file system: every DosReadAt of a
// byte in a range waits until the test lets it go (or, so that a test never
// hangs for good, until 20 seconds after the hold began).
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
    unsigned long long ibTo = ~0ull;
    bool fHolding = false;
    std::chrono::steady_clock::time_point tEnd;
    ULONG cWaiting = 0;
};

HeldReads& Held() {
    static HeldReads* p = new HeldReads;  // reading threads may outlive the test
    return *p;
}

void BeforeRead(unsigned long long ullOffset, unsigned long cb) {
    HeldReads& h = Held();
    std::unique_lock lock(h.mtx);
    if (!h.fHolding || ullOffset + cb <= h.ibFrom || ullOffset >= h.ibTo ||
        std::chrono::steady_clock::now() >= h.tEnd)
        return;
    ++h.cWaiting;
    h.cv.notify_all();
    h.cv.wait_until(lock, h.tEnd, [&h] { return !h.fHolding; });
    --h.cWaiting;
    h.cv.notify_all();
}

}  // namespace

void DosTestHoldReads(ULONGLONG ibFrom, ULONGLONG ibTo) {
    HeldReads& h = Held();
    {
        std::lock_guard lock(h.mtx);
        h.ibFrom = ibFrom;
        h.ibTo = ibTo;
        h.fHolding = true;
        h.tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
