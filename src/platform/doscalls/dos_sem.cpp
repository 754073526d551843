// Mutex and event semaphores on the C++ thread library.
#include "platform/doscalls/doscalls.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Waits on cv until fReady() holds or ulTimeout ms have passed.
template <class Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, ULONG ulTimeout,
             Pred fReady)
{
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        cv.wait(lk, fReady);
        return true;
    }
    return cv.wait_until(lk, Clock::now() + std::chrono::milliseconds(ulTimeout), fReady);
}

class MutexSem {
public:
    APIRET Request(ULONG ulTimeout)
    {
        const auto self = std::this_thread::get_id();
        std::unique_lock lk(m_mtx);
        if (m_cOwned != 0 && m_owner == self) {
            if (m_cOwned == 0xFFFF)
                return ERROR_TOO_MANY_SEM_REQUESTS;
            ++m_cOwned;
            return NO_ERROR;
        }
        if (!WaitFor(m_cv, lk, ulTimeout, [this] { return m_cOwned == 0; }))
            return ERROR_TIMEOUT;
        m_owner = self;
        m_cOwned = 1;
        return NO_ERROR;
    }

    APIRET Release()
    {
        std::unique_lock lk(m_mtx);
        if (m_cOwned == 0 || m_owner != std::this_thread::get_id())
            return ERROR_NOT_OWNER;
        if (--m_cOwned == 0) {
            m_owner = {};
            lk.unlock();
            m_cv.notify_one();
        }
        return NO_ERROR;
    }

    bool Owned()
    {
        std::lock_guard lk(m_mtx);
        return m_cOwned != 0;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    ULONG m_cOwned = 0;
};

class EventSem {
public:
    explicit EventSem(bool fPosted) : m_fPosted(fPosted) {}

    APIRET Post()
    {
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

    APIRET Reset(PULONG pulPostCt)
    {
        std::lock_guard lk(m_mtx);
        if (pulPostCt)
            *pulPostCt = m_cPosts;
        m_cPosts = 0;
        if (!m_fPosted)
            return ERROR_ALREADY_RESET;
        m_fPosted = false;
        return NO_ERROR;
    }

    APIRET Wait(ULONG ulTimeout)
    {
        std::unique_lock lk(m_mtx);
        return WaitFor(m_cv, lk, ulTimeout, [this] { return m_fPosted; }) ? NO_ERROR
                                                                          : ERROR_TIMEOUT;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_fPosted;
    ULONG m_cPosts = 0;
};

// Handles name entries of a table, so that a stale or wrong handle is an
// error code and never a wild pointer.
template <class T>
class HandleTable {
public:
    LHANDLE Add(std::shared_ptr<T> p)
    {
        std::lock_guard lk(m_mtx);
        const LHANDLE h = m_hNext++;
        m_map.emplace(h, std::move(p));
        return h;
    }

    std::shared_ptr<T> Find(LHANDLE h)
    {
        std::lock_guard lk(m_mtx);
        auto it = m_map.find(h);
        return it == m_map.end() ? nullptr : it->second;
    }

    template <class Pred>
    APIRET Remove(LHANDLE h, Pred fBusy)
    {
        std::lock_guard lk(m_mtx);
        auto it = m_map.find(h);
        if (it == m_map.end())
            return ERROR_INVALID_HANDLE;
        if (fBusy(*it->second))
            return ERROR_SEM_BUSY;
        m_map.erase(it);
        return NO_ERROR;
    }

private:
    std::mutex m_mtx;
    std::unordered_map<LHANDLE, std::shared_ptr<T>> m_map;
    LHANDLE m_hNext = 1;
};

HandleTable<MutexSem>& Mutexes()
{
    static HandleTable<MutexSem> table;
    return table;
}

HandleTable<EventSem>& Events()
{
    static HandleTable<EventSem> table;
    return table;
}

APIRET CheckCreate(PCSZ pszName, const void* ph, ULONG flAttr)
{
    if (!ph)
        return ERROR_INVALID_PARAMETER;
    if ((pszName && *pszName) || (flAttr & DC_SEM_SHARED))
        return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}

} // namespace

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState)
{
    if (APIRET rc = CheckCreate(pszName, phmtx, flAttr))
        return rc;
    auto p = std::make_shared<MutexSem>();
    if (fState)
        p->Request(SEM_INDEFINITE_WAIT);
    *phmtx = Mutexes().Add(std::move(p));
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout)
{
    auto p = Mutexes().Find(hmtx);
    return p ? p->Request(ulTimeout) : ERROR_INVALID_HANDLE;
}

APIRET DosReleaseMutexSem(HMTX hmtx)
{
    auto p = Mutexes().Find(hmtx);
    return p ? p->Release() : ERROR_INVALID_HANDLE;
}

APIRET DosCloseMutexSem(HMTX hmtx)
{
    return Mutexes().Remove(hmtx, [](MutexSem& m) { return m.Owned(); });
}

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState)
{
    if (APIRET rc = CheckCreate(pszName, phev, flAttr))
        return rc;
    *phev = Events().Add(std::make_shared<EventSem>(fState != FALSE));
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev)
{
    auto p = Events().Find(hev);
    return p ? p->Post() : ERROR_INVALID_HANDLE;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    auto p = Events().Find(hev);
    return p ? p->Reset(pulPostCt) : ERROR_INVALID_HANDLE;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    auto p = Events().Find(hev);
    return p ? p->Wait(ulTimeout) : ERROR_INVALID_HANDLE;
}

APIRET DosCloseEventSem(HEV hev)
{
    return Events().Remove(hev, [](EventSem&) { return false; });
}
