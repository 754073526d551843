// The spool of a pipe: its bytes copied, on a thread of its own, as they
// arrive into an unlinked temporary file that only grows, which the
// document reads and follows like any growing file.
#include "source/source.h"
#include "source/source_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace {

std::atomic<ULONGLONG> cbChosenLimit{0};
constexpr ULONGLONG kKeepFree = 1ull << 30;  // the default limit leaves this much free
constexpr size_t kCopyBlock = 1u << 20;      // bytes taken from the pipe at a time

}  // namespace

APIRET SourceErrorOf(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

namespace {

// An unlinked file of mode 0600 in the folder, or -1.
int OpenUnlinked(const std::string& strDir) {
    if (strDir.empty())
        return -1;
    int fd = ::open(strDir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string strName = strDir + "/kivpm-spool-XXXXXX";
    fd = ::mkostemp(strName.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::unlink(strName.c_str());
    ::fchmod(fd, 0600);
    return fd;
}

std::string EnvDir(const char* pszVar, const char* pszTail = "") {
    const char* psz = std::getenv(pszVar);
    if (!psz || psz[0] != '/')
        return {};
    return std::string(psz) + pszTail;
}

}  // namespace

// The spool's file: the user's cache folder first (on disk, where /tmp may
// be memory), then the temporary folder.
int OpenSpoolFile() {
    std::string strCache = EnvDir("XDG_CACHE_HOME");
    if (strCache.empty())
        strCache = EnvDir("HOME", "/.cache");
    if (!strCache.empty())
        ::mkdir(strCache.c_str(), 0700);
    for (const std::string& strDir : {strCache, EnvDir("TMPDIR"), std::string("/tmp")}) {
        const int fd = OpenUnlinked(strDir);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

ULONGLONG DefaultSpoolLimit(int fdSpool) {
    struct statvfs sv {};
    if (::fstatvfs(fdSpool, &sv) != 0)
        return ~0ull;
    const ULONGLONG cbFree = static_cast<ULONGLONG>(sv.f_bavail) * sv.f_frsize;
    return cbFree > kKeepFree ? cbFree - kKeepFree : 0;
}

bool WriteAllTo(int fd, const char* pb, size_t cb) {
    while (cb > 0) {
        const ssize_t n = ::write(fd, pb, cb);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pb += n;
        cb -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t ReadAt(int fd, void* pv, size_t cb, ULONGLONG off) {
    size_t cbDone = 0;
    while (cbDone < cb) {
        const ssize_t n = ::pread(fd, static_cast<char*>(pv) + cbDone, cb - cbDone,
                                  static_cast<off_t>(off + cbDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        cbDone += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(cbDone);
}

namespace {

void CopyPipe(InputSource* ps) {
    std::unique_ptr<char[]> pb(new (std::nothrow) char[kCopyBlock]);
    ULONG ulEnd = SOURCE_ENDED;
    bool fSplice = true;
    while (pb) {
        const ULONGLONG cbDone = ps->cbSpooled.load(std::memory_order_relaxed);
        if (cbDone >= ps->cbLimit) {
            ulEnd = SOURCE_FULL;
            break;
        }
        pollfd apfd[2] = {{ps->fdIn, POLLIN, 0}, {ps->efdStop, POLLIN, 0}};
        if (::poll(apfd, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (apfd[1].revents)
            break;
        if (!apfd[0].revents)
            continue;
        const size_t cbWant =
            static_cast<size_t>(std::min<ULONGLONG>(kCopyBlock, ps->cbLimit - cbDone));
        ssize_t n = -1;
        if (fSplice) {
            // From the pipe into the file without a copy through this thread.
            n = ::splice(ps->fdIn, nullptr, ps->fdSpool, nullptr, cbWant, SPLICE_F_NONBLOCK);
            if (n < 0 && errno == ENOSPC) {
                ulEnd = SOURCE_FAILED;
                break;
            }
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                // Not a pipe (a socket, a terminal, a redirected file), or a
                // file system that does not take it: read and write.
                fSplice = false;
                continue;
            }
        } else {
            n = ::read(ps->fdIn, pb.get(), cbWant);
            if (n > 0 && !WriteAllTo(ps->fdSpool, pb.get(), static_cast<size_t>(n))) {
                ulEnd = SOURCE_FAILED;
                break;
            }
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;  // the writer closed (or the pipe failed): what came is kept
        ps->cbSpooled.store(cbDone + static_cast<ULONGLONG>(n), std::memory_order_release);
    }
    // The writer learns that nobody reads any more, rather than blocking.
    ::close(ps->fdIn);
    ps->fdIn = -1;
    ps->ulState.store(ulEnd, std::memory_order_release);
}

}  // namespace

void SetSpoolLimit(ULONGLONG cbLimit) {
    cbChosenLimit = cbLimit;
}

ULONGLONG SpoolLimit(int fdSpool) {
    const ULONGLONG cbChosen = cbChosenLimit.load();
    return cbChosen ? cbChosen : DefaultSpoolLimit(fdSpool);
}

APIRET StartSpooledSource(std::unique_ptr<InputSource> ps, std::function<void(InputSource*)> fnCopy,
                          HSOURCE* phs) {
    ps->fdSpool = OpenSpoolFile();
    const int eSpool = errno;
    ps->efdStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ps->fdSpool < 0 || ps->efdStop < 0) {
        const APIRET rc = SourceErrorOf(ps->fdSpool < 0 ? eSpool : errno);
        ::close(ps->fdIn);
        if (ps->fdSpool >= 0)
            ::close(ps->fdSpool);
        if (ps->efdStop >= 0)
            ::close(ps->efdStop);
        return rc;
    }
    ps->cbLimit = SpoolLimit(ps->fdSpool);
    std::snprintf(ps->szPath, sizeof ps->szPath, "/proc/self/fd/%d", ps->fdSpool);
    try {
        InputSource* p = ps.get();
        ps->thread = std::thread([p, fn = std::move(fnCopy)] { fn(p); });
    } catch (const std::exception&) {
        ::close(ps->fdIn);
        ::close(ps->fdSpool);
        ::close(ps->efdStop);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *phs = ps.release();
    return NO_ERROR;
}

APIRET OpenPipeSource(int fdIn, HSOURCE* phs) {
    if (!phs || fdIn < 0)
        return ERROR_INVALID_PARAMETER;
    *phs = nullptr;
    auto ps = std::make_unique<InputSource>();
    ps->fdIn = fdIn;
    // A larger pipe lets a fast writer hand over more at each read (no pipe:
    // nothing happens).
    ::fcntl(fdIn, F_SETPIPE_SZ, static_cast<int>(kCopyBlock));
    return StartSpooledSource(std::move(ps), CopyPipe, phs);
}

APIRET OpenFifoSource(PCSZ pszName, HSOURCE* phs) {
    if (!pszName || !phs)
        return ERROR_INVALID_PARAMETER;
    // Not blocking: the copying thread's poll waits for the first writer
    // (a FIFO that never had one does not read as ended).
    int fd;
    do {
        fd = ::open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return SourceErrorOf(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    return OpenPipeSource(fd, phs);
}

PCSZ SourceReadPath(HSOURCE hs) {
    return hs ? hs->szPath : "";
}

void QuerySource(HSOURCE hs, SourceFacts* psf) {
    if (!psf)
        return;
    *psf = SourceFacts{};
    if (!hs)
        return;
    // The state first: a spool seen ended has all its bytes counted.
    psf->ulState = hs->ulState.load(std::memory_order_acquire);
    psf->cbKnown = hs->cbSpooled.load(std::memory_order_acquire);
    psf->cbLimit = hs->cbLimit;
    psf->ulPack = hs->ulPack;
    psf->cbPacked = hs->cbPacked;
    psf->offDamageIn = hs->offDamageIn.load(std::memory_order_acquire);
}

void CloseSource(HSOURCE hs) {
    if (!hs)
        return;
    hs->fStop.store(true, std::memory_order_release);
    const uint64_t u = 1;
    [[maybe_unused]] const ssize_t n = ::write(hs->efdStop, &u, sizeof u);
    if (hs->thread.joinable())
        hs->thread.join();
    ::close(hs->efdStop);
    ::close(hs->fdSpool);
    if (hs->fdIn >= 0)
        ::close(hs->fdIn);
    delete hs;
}
