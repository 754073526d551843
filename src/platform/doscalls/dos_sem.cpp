// Mutex and event semaphores on the C++ thread library.
#include "platform/doscalls/doscalls.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <atomic>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits on cv until fReady() holds or ulTimeout ms have passed.
template <class Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, ULONG ulTimeout,
             Pred fReady) {
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        cv.wait(lk, fReady);
        return true;
    }
    return cv.wait_until(lk, Clock::now() + std::chrono::milliseconds(ulTimeout), fReady);
}

// An uncontended request or release is one atomic operation; only a thread
// that has to wait uses the mutex and condition variable.
class MutexSem {
public:
    APIRET Request(ULONG ulTimeout) {
        const TID self = DosQueryThreadId();
        // Only the owner can find its own id here.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            if (m_cOwned == 0xFFFF)
                return ERROR_TOO_MANY_SEM_REQUESTS;
            ++m_cOwned;
            return NO_ERROR;
        }
        if (!TryTake()) {
            if (ulTimeout == SEM_IMMEDIATE_RETURN)
                return ERROR_TIMEOUT;
            std::unique_lock lk(m_mtx);
            m_cWaiters.fetch_add(1);
            const bool fGot = WaitFor(m_cv, lk, ulTimeout, [this] { return TryTake(); });
            m_cWaiters.fetch_sub(1);
            if (!fGot)
                return ERROR_TIMEOUT;
        }
        m_owner.store(self, std::memory_order_relaxed);
        m_cOwned = 1;
        return NO_ERROR;
    }

    APIRET Release() {
        if (m_owner.load(std::memory_order_relaxed) != DosQueryThreadId())
            return ERROR_NOT_OWNER;
        if (--m_cOwned != 0)
            return NO_ERROR;
        m_owner.store(0, std::memory_order_relaxed);
        m_fTaken.store(false);
        // Paired with the waiter's count-then-try: either it sees the
        // semaphore free or this sees the waiter.
        if (m_cWaiters.load() != 0) {
            { std::lock_guard lk(m_mtx); }
            m_cv.notify_one();
        }
        return NO_ERROR;
    }

    bool Owned() const { return m_fTaken.load(); }

private:
    bool TryTake() {
        bool fFree = false;
        return m_fTaken.compare_exchange_strong(fFree, true);
    }

    std::atomic<bool> m_fTaken{false};
    std::atomic<TID> m_owner{0};
    ULONG m_cOwned = 0;  // touched by the owner only
    std::atomic<ULONG> m_cWaiters{0};
    std::mutex m_mtx;
    std::condition_variable m_cv;
};

class EventSem {
public:
    explicit EventSem(bool fPosted) : m_fPosted(fPosted) {}

    APIRET Post() {
        {
            std::lock_guard lk(m_mtx);
            ++m_cPosts;
            if (m_fPosted)
                return ERROR_ALREADY_POSTED;
            m_fPosted = true;
        }
        m_cv.notify_all();
        return NO_ERROR;
    }

    APIRET Reset(PULONG pulPostCt) {
        std::lock_guard lk(m_mtx);
        if (pulPostCt)
            *pulPostCt = m_cPosts;
        m_cPosts = 0;
        if (!m_fPosted)
            return ERROR_ALREADY_RESET;
        m_fPosted = false;
        return NO_ERROR;
    }

    APIRET Wait(ULONG ulTimeout) {
        std::unique_lock lk(m_mtx);
        ++m_cWaiters;
        const bool fPosted = WaitFor(m_cv, lk, ulTimeout, [this] { return m_fPosted; });
        --m_cWaiters;
        return fPosted ? NO_ERROR : ERROR_TIMEOUT;
    }

    bool Waited() {
        std::lock_guard lk(m_mtx);
        return m_cWaiters != 0;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_fPosted;
    ULONG m_cPosts = 0;
    ULONG m_cWaiters = 0;
};

// A handle names a slot of a fixed table. Looking one up is a single atomic
// load (the document's lock is taken for every row drawn), and a stale or
// wrong handle is an error code, never a wild pointer: a closed semaphore's
// object is kept, so a thread still inside a call on it stays on valid memory.
template <class T>
class HandleTable {
public:
    static constexpr std::size_t kSlots = 4096;

    LHANDLE Add(std::unique_ptr<T> p) {
        std::lock_guard lk(m_mtx);
        for (std::size_t i = 0; i < kSlots; ++i) {
            std::size_t iSlot = (m_iNext + i) % kSlots;
            if (iSlot == 0)
                continue;  // 0 is NULLHANDLE
            if (!m_slots[iSlot].load(std::memory_order_relaxed)) {
                T* pObj = p.get();
                m_retired.push_back(std::move(p));
                m_slots[iSlot].store(pObj, std::memory_order_release);
                m_iNext = iSlot + 1;
                return static_cast<LHANDLE>(iSlot);
            }
        }
        return NULLHANDLE;
    }

    T* Find(LHANDLE h) const {
        return h > 0 && h < kSlots ? m_slots[h].load(std::memory_order_acquire) : nullptr;
    }

    template <class Pred>
    APIRET Remove(LHANDLE h, Pred fBusy) {
        std::lock_guard lk(m_mtx);
        T* p = Find(h);
        if (!p)
            return ERROR_INVALID_HANDLE;
        if (fBusy(*p))
            return ERROR_SEM_BUSY;
        m_slots[h].store(nullptr, std::memory_order_release);
        return NO_ERROR;
    }

private:
    std::mutex m_mtx;
    std::atomic<T*> m_slots[kSlots]{};
    std::vector<std::unique_ptr<T>> m_retired;  // every object ever made
    std::size_t m_iNext = 1;
};

// The tables are never destroyed: a thread still running while the
// process exits may be inside a call on one of their semaphores.
HandleTable<MutexSem>& Mutexes() {
    static auto* table = new HandleTable<MutexSem>;
    return *table;
}

HandleTable<EventSem>& Events() {
    static auto* table = new HandleTable<EventSem>;
    return *table;
}

APIRET CheckCreate(PCSZ pszName, const void* ph, ULONG flAttr) {
    if (!ph)
        return ERROR_INVALID_PARAMETER;
    if ((pszName && *pszName) || (flAttr & DC_SEM_SHARED))
        return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState) {
    if (APIRET rc = CheckCreate(pszName, phmtx, flAttr))
        return rc;
    auto p = std::make_unique<MutexSem>();
    if (fState)
        p->Request(SEM_INDEFINITE_WAIT);
    const HMTX hmtx = Mutexes().Add(std::move(p));
    if (!hmtx)
        return ERROR_TOO_MANY_SEM_REQUESTS;
    *phmtx = hmtx;
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
    MutexSem* p = Mutexes().Find(hmtx);
    return p ? p->Request(ulTimeout) : ERROR_INVALID_HANDLE;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    MutexSem* p = Mutexes().Find(hmtx);
    return p ? p->Release() : ERROR_INVALID_HANDLE;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    return Mutexes().Remove(hmtx, [](MutexSem& m) { return m.Owned(); });
}

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState) {
    if (APIRET rc = CheckCreate(pszName, phev, flAttr))
        return rc;
    const HEV hev = Events().Add(std::make_unique<EventSem>(fState != FALSE));
    if (!hev)
        return ERROR_TOO_MANY_SEM_REQUESTS;
    *phev = hev;
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev) {
    EventSem* p = Events().Find(hev);
    return p ? p->Post() : ERROR_INVALID_HANDLE;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
    EventSem* p = Events().Find(hev);
    return p ? p->Reset(pulPostCt) : ERROR_INVALID_HANDLE;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
    EventSem* p = Events().Find(hev);
    return p ? p->Wait(ulTimeout) : ERROR_INVALID_HANDLE;
}

APIRET DosCloseEventSem(HEV hev) {
    return Events().Remove(hev, [](EventSem& e) { return e.Waited(); });
}
