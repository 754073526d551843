// Memory, threads, priorities, sleeping and the critical section on POSIX.
#include "platform/doscalls/doscalls.h"
#include "platform/doscalls/dos_standins.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__) || defined(KV_ASAN)
#define KV_SANITIZED 1
#endif

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------
namespace {

// A mapping starts with one page that records its length, so DosFreeMem
// needs no table; the caller's block starts on the next page.
constexpr std::size_t kHeader = 4096;

}  // namespace

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG /*flag*/) {
    if (!ppb)
        return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    if (cb == 0)
        return ERROR_INVALID_PARAMETER;
#ifdef KV_ASAN
    // Under AddressSanitizer the heap is used so that overruns of the block
    // are caught.
    void* p = std::calloc(1, cb);
    if (!p)
        return ERROR_NOT_ENOUGH_MEMORY;
    *ppb = p;
#else
    // Fresh anonymous pages are zero and cost nothing until touched, so a
    // large buffer does not grow the resident set before it is read into.
    const std::size_t cbMap = kHeader + static_cast<std::size_t>(cb);
    void* p = ::mmap(nullptr, cbMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    *static_cast<std::size_t*>(p) = cbMap;
    *ppb = static_cast<char*>(p) + kHeader;
#endif
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
    if (!pb)
        return NO_ERROR;
#ifdef KV_ASAN
    std::free(pb);
#else
    char* pMap = static_cast<char*>(pb) - kHeader;
    ::munmap(pMap, *reinterpret_cast<std::size_t*>(pMap));
#endif
    return NO_ERROR;
}

// ---------------------------------------------------------------------------
// Critical section
// ---------------------------------------------------------------------------
namespace {

// Never destroyed: a thread may still leave it while the process exits.
std::recursive_mutex& CritSec() {
    static auto* mtx = new std::recursive_mutex;
    return *mtx;
}

thread_local ULONG tl_cCritSec = 0;

void LeaveCritSecOnExit() {
    for (; tl_cCritSec > 0; --tl_cCritSec)
        CritSec().unlock();
}

}  // namespace

APIRET DosEnterCritSec() {
    CritSec().lock();
    ++tl_cCritSec;
    return NO_ERROR;
}

APIRET DosExitCritSec() {
    if (tl_cCritSec == 0)
        return ERROR_NOT_OWNER;
    --tl_cCritSec;
    CritSec().unlock();
    return NO_ERROR;
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
std::atomic<bool (*)()> kv::dos::g_pfnRefuseThread{nullptr};

namespace {

std::atomic<TID> g_tidNext{1};
thread_local TID tl_tid = 0;

// Our own code and the libraries it calls (the regular-expression engine
// among them) need more than the few KiB the viewer's threads ask for;
// the sanitizers need far more again.
#ifdef KV_SANITIZED
constexpr std::size_t kMinStack = 4u << 20;
#else
constexpr std::size_t kMinStack = 256u << 10;
#endif

struct ThreadStart {
    PFNTHREAD pfn;
    PVOID pArg;
    TID tid;
};

void* ThreadTrampoline(void* pv) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(pv));
    tl_tid = start->tid;
    start->pfn(start->pArg);
    LeaveCritSecOnExit();
    return nullptr;
}

}  // namespace

TID DosQueryThreadId() {
    if (tl_tid == 0)
        tl_tid = g_tidNext.fetch_add(1);
    return tl_tid;
}

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID pArg, ULONG /*flFlags*/, ULONG cbStack) {
    if (!pfn)
        return ERROR_INVALID_PARAMETER;
    if (bool (*pfnRefuse)() = kv::dos::g_pfnRefuseThread.load(); pfnRefuse && pfnRefuse())
        return ERROR_NOT_ENOUGH_MEMORY;

    const long lPage = ::sysconf(_SC_PAGESIZE);
    const std::size_t cbPage = lPage > 0 ? static_cast<std::size_t>(lPage) : 4096;
    std::size_t cb =
        std::max<std::size_t>({cbStack, kMinStack, static_cast<std::size_t>(PTHREAD_STACK_MIN)});
    cb = (cb + cbPage - 1) / cbPage * cbPage;

    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attr, cb);

    auto start = std::make_unique<ThreadStart>(ThreadStart{pfn, pArg, g_tidNext.fetch_add(1)});
    const TID tid = start->tid;
    pthread_t th;
    const int rc = ::pthread_create(&th, &attr, ThreadTrampoline, start.get());
    ::pthread_attr_destroy(&attr);
    if (rc != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    start.release();  // the thread owns it now
    if (ptid)
        *ptid = tid;
    return NO_ERROR;
}

// ---------------------------------------------------------------------------
// Priorities
// ---------------------------------------------------------------------------
namespace {

constexpr LONG kTopLevel = 31;

struct ThreadPriority {
    bool fKnown = false;
    int iBaseNice = 0;  // the nice value the thread had before any change
    LONG lLevel = kTopLevel;
    bool fIdle = false;
};
thread_local ThreadPriority tl_prty;

pid_t ThisTid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

}  // namespace

APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID) {
    if (ulScope != PRTYS_THREAD)
        return ERROR_INVALID_PARAMETER;
    if (ulID != 0 && ulID != DosQueryThreadId())
        return ERROR_INVALID_PARAMETER;
    if (ulClass > PRTYC_REGULAR || lDelta < PRTYD_MINIMUM || lDelta > PRTYD_MAXIMUM)
        return ERROR_INVALID_PARAMETER;

    ThreadPriority& p = tl_prty;
    const pid_t tid = ThisTid();
    if (!p.fKnown) {
        errno = 0;
        const int iNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        p.iBaseNice = errno == 0 ? iNice : 0;
        p.fKnown = true;
    }

    const LONG lLevel =
        ulClass == PRTYC_IDLETIME ? 0 : std::clamp<LONG>(p.lLevel + lDelta, 0, kTopLevel);
    const bool fIdle = lLevel == 0;
    // Spread the levels over the nice values between the thread's own and 19.
    const int iSpan = 19 - std::min(p.iBaseNice, 19);
    const int iNice = p.iBaseNice + static_cast<int>((kTopLevel - lLevel) * iSpan / kTopLevel);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), iNice) != 0)
        return ERROR_ACCESS_DENIED;
    if (fIdle != p.fIdle) {
        sched_param sp{};
        if (::pthread_setschedparam(::pthread_self(), fIdle ? SCHED_IDLE : SCHED_OTHER, &sp) != 0)
            return ERROR_ACCESS_DENIED;
    }
    p.lLevel = lLevel;
    p.fIdle = fIdle;
    return NO_ERROR;
}

// ---------------------------------------------------------------------------
// Sleeping
// ---------------------------------------------------------------------------
APIRET DosSleep(ULONG msec) {
    if (msec == 0) {
        ::sched_yield();
        return NO_ERROR;
    }
    timespec ts{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return NO_ERROR;
}
