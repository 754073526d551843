// Watching a shown file with inotify, or by comparing its status on the
// caller's timer where the kernel cannot tell.
//
// Each watch has its own inotify instance and thread: a file and its
// directory are then two distinct watch descriptors of that instance, and
// two watches of files in one directory never share (and remove) each
// other's. The file is watched through the watch's own duplicate of the
// caller's handle, so its events follow that file, not whatever the name
// leads to later; the directory's events for the name tell the rest.
#include "platform/doscalls/doscalls.h"
#include "platform/doscalls/dos_facts.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr ULONG kChangeBits = WATCH_WRITTEN | WATCH_ATTRIB | WATCH_NAME | WATCH_MOVED;

constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kDirMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MOVE_SELF |
                              IN_DELETE_SELF | IN_ONLYDIR;

// File systems whose inotify reports only the changes made on this machine:
// a writer elsewhere is seen only by comparing the status.
bool RemoteFileSystem(const std::string& strDir) {
    struct statfs sfs {};
    if (::statfs(strDir.c_str(), &sfs) != 0)
        return false;
    switch (static_cast<unsigned long>(sfs.f_type)) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x65735546ul:  // FUSE (sshfs and the like)
    case 0x73757245ul:  // Coda
    case 0x5346414Ful:  // AFS
    case 0x01021997ul:  // 9P
    case 0x00C36400ul:  // Ceph
    case 0x47504653ul:  // GPFS
    case 0x0BD00BD0ul:  // Lustre
        return true;
    default:
        return false;
    }
}

ULONGLONG Nanoseconds(const struct timespec& ts) {
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(ts.tv_nsec);
}

// Everything a comparison looks at: all of the facts but the mode and the
// changes noticed.
bool SameFacts(const WATCHFACTS& a, const WATCHFACTS& b) {
    return a.cbFile == b.cbFile && a.idDevice == b.idDevice && a.idInode == b.idInode &&
           a.nsLastWrite == b.nsLastWrite && a.cLinks == b.cLinks && a.rcName == b.rcName &&
           a.fNameExists == b.fNameExists && a.fSameFile == b.fSameFile && a.cbName == b.cbName &&
           a.idNameDevice == b.idNameDevice && a.idNameInode == b.idNameInode;
}

class Watch {
public:
    Watch(std::string strPath, int fd, HEV hev, PFNWATCH pfn, PVOID pArg)
        : m_strPath(std::move(strPath)), m_fd(fd), m_hev(hev), m_pfn(pfn), m_pArg(pArg) {
        const std::size_t iSlash = m_strPath.rfind('/');
        m_strDir = iSlash == 0 ? "/" : m_strPath.substr(0, iSlash);
        m_strBase = m_strPath.substr(iSlash + 1);
    }

    ~Watch() {
        CloseNotify();
        ::close(m_fd);
    }

    // Sets up the kernel's notification; false leaves the watch to polls.
    bool StartNotify() {
        m_ifd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_ifd < 0)
            return false;
        // The magic link names the open file itself, whatever its name now.
        const std::string strSelf = "/proc/self/fd/" + std::to_string(m_fd);
        m_wdFile = ::inotify_add_watch(m_ifd, strSelf.c_str(), kFileMask);
        if (m_wdFile < 0)
            m_wdFile = ::inotify_add_watch(m_ifd, m_strPath.c_str(), kFileMask);
        m_wdDir = ::inotify_add_watch(m_ifd, m_strDir.c_str(), kDirMask);
        m_efdStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wdFile < 0 || m_wdDir < 0 || m_efdStop < 0) {
            CloseNotify();
            return false;
        }
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            CloseNotify();
            return false;
        }
        m_ulMode.store(RemoteFileSystem(m_strDir) ? WATCH_MODE_POLL : WATCH_MODE_NOTIFY);
        return true;
    }

    // The baseline for DosCheckWatch, posting at once when the name already
    // leads to another file.
    void Begin() {
        bool fOther;
        {
            std::lock_guard lk(m_mtxLast);
            TakeFacts(m_last);
            fOther = !m_last.fSameFile;
        }
        if (fOther)
            Notify(WATCH_NAME);
    }

    void Query(WATCHFACTS& facts) {
        // Cleared before the facts are taken: a change noticed after this
        // posts again, one before it is in what is taken.
        const ULONG fl = m_flPending.exchange(0);
        std::lock_guard lk(m_mtxLast);
        TakeFacts(facts);
        m_last = facts;
        facts.flChanges = fl;
    }

    bool Check() {
        WATCHFACTS now{};
        bool fChanged;
        {
            std::lock_guard lk(m_mtxLast);
            TakeFacts(now);
            fChanged = !SameFacts(now, m_last);
            m_last = now;
        }
        if (fChanged)
            Notify(WATCH_POLLED);
        return fChanged;
    }

    // Stops the thread; after this nothing is posted or called any more.
    void Close() {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            ssize_t n;
            do {
                n = ::write(m_efdStop, &one, sizeof one);
            } while (n < 0 && errno == EINTR);
            m_thread.join();
        }
        std::lock_guard lk(m_mtxNotify);
        m_fClosed = true;
    }

private:
    void CloseNotify() {
        if (m_ifd >= 0)
            ::close(m_ifd);  // removes its watches
        if (m_efdStop >= 0)
            ::close(m_efdStop);
        m_ifd = m_efdStop = -1;
    }

    // Posts once per run of changes: only the first change after a query
    // posts; the rest are bits in a word already set.
    void Notify(ULONG fl) {
        if (m_flPending.fetch_or(fl) != 0)
            return;
        std::lock_guard lk(m_mtxNotify);
        if (m_fClosed)
            return;
        if (m_hev)
            DosPostEventSem(m_hev);
        if (m_pfn)
            m_pfn(m_pArg);
    }

    void TakeFacts(WATCHFACTS& f) const {
        f = WATCHFACTS{};
        f.ulMode = m_ulMode.load();
        struct stat st {};
        if (::fstat(m_fd, &st) == 0) {
            f.cbFile = static_cast<ULONGLONG>(st.st_size);
            f.idDevice = static_cast<ULONGLONG>(st.st_dev);
            f.idInode = static_cast<ULONGLONG>(st.st_ino);
            f.nsLastWrite = Nanoseconds(st.st_mtim);
            f.cLinks = static_cast<ULONG>(st.st_nlink);
        }
        struct stat stName {};
        if (::stat(m_strPath.c_str(), &stName) != 0) {
            f.rcName = FactsPathError(errno, m_strPath.c_str());
            return;
        }
        if (!S_ISREG(stName.st_mode)) {
            f.rcName = ERROR_ACCESS_DENIED;
            return;
        }
        f.rcName = NO_ERROR;
        f.fNameExists = TRUE;
        f.cbName = static_cast<ULONGLONG>(stName.st_size);
        f.idNameDevice = static_cast<ULONGLONG>(stName.st_dev);
        f.idNameInode = static_cast<ULONGLONG>(stName.st_ino);
        f.fSameFile = f.idNameDevice == f.idDevice && f.idNameInode == f.idInode ? TRUE : FALSE;
    }

    // The kernel no longer reports on the directory: the name's changes are
    // found by the timer's checks from now on.
    void LoseDirectory() {
        m_ulMode.store(WATCH_MODE_POLL);
        if (m_wdDir >= 0)
            ::inotify_rm_watch(m_ifd, m_wdDir);
        m_wdDir = -1;
    }

    ULONG Translate(const struct inotify_event& ev) {
        if (ev.mask & IN_Q_OVERFLOW)
            return kChangeBits | WATCH_LOST;
        if (ev.wd == m_wdFile) {
            ULONG fl = 0;
            if (ev.mask & IN_MODIFY)
                fl |= WATCH_WRITTEN;
            if (ev.mask & IN_ATTRIB)
                fl |= WATCH_ATTRIB;
            if (ev.mask & (IN_MOVE_SELF | IN_DELETE_SELF))
                fl |= WATCH_MOVED;
            if (ev.mask & IN_IGNORED) {
                // The file's watch is gone (its file system was unmounted).
                m_wdFile = -1;
                m_ulMode.store(WATCH_MODE_POLL);
                fl |= WATCH_MOVED | WATCH_LOST;
            }
            return fl;
        }
        if (ev.wd == m_wdDir) {
            if (ev.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                LoseDirectory();
                return WATCH_NAME | WATCH_LOST;
            }
            if (ev.len != 0 && m_strBase == ev.name)
                return WATCH_NAME;
        }
        return 0;
    }

    void Run() {
        alignas(struct inotify_event) char ab[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
        struct pollfd apfd[2] = {{m_ifd, POLLIN, 0}, {m_efdStop, POLLIN, 0}};
        for (;;) {
            const int n = ::poll(apfd, 2, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_ulMode.store(WATCH_MODE_POLL);
                Notify(WATCH_LOST);
                return;
            }
            if (apfd[1].revents)
                return;
            ULONG fl = 0;
            for (;;) {
                const ssize_t cb = ::read(m_ifd, ab, sizeof ab);
                if (cb <= 0)
                    break;  // EAGAIN: all read
                for (ssize_t i = 0; i < cb;) {
                    const auto* pev = reinterpret_cast<const struct inotify_event*>(ab + i);
                    fl |= Translate(*pev);
                    i += static_cast<ssize_t>(sizeof(struct inotify_event) + pev->len);
                }
            }
            if (fl)
                Notify(fl);
        }
    }

    const std::string m_strPath;  // absolute
    std::string m_strDir;
    std::string m_strBase;
    const int m_fd;  // the watch's own duplicate of the caller's handle
    const HEV m_hev;
    const PFNWATCH m_pfn;
    const PVOID m_pArg;

    int m_ifd = -1;
    int m_efdStop = -1;
    int m_wdFile = -1;  // the thread's after the start
    int m_wdDir = -1;
    std::thread m_thread;
    std::atomic<ULONG> m_ulMode{WATCH_MODE_POLL};
    std::atomic<ULONG> m_flPending{0};

    std::mutex m_mtxLast;
    WATCHFACTS m_last{};

    std::mutex m_mtxNotify;
    bool m_fClosed = false;
};

// Handles are never reused; a call holding a watch keeps it alive until the
// call returns, even while another thread closes it.
class WatchTable {
public:
    HWATCH Add(std::shared_ptr<Watch> p) {
        std::lock_guard lk(m_mtx);
        const HWATCH hw = m_hwNext++;
        m_map.emplace(hw, std::move(p));
        return hw;
    }

    std::shared_ptr<Watch> Find(HWATCH hw) {
        std::lock_guard lk(m_mtx);
        const auto it = m_map.find(hw);
        return it == m_map.end() ? nullptr : it->second;
    }

    std::shared_ptr<Watch> Take(HWATCH hw) {
        std::lock_guard lk(m_mtx);
        const auto it = m_map.find(hw);
        if (it == m_map.end())
            return nullptr;
        std::shared_ptr<Watch> p = std::move(it->second);
        m_map.erase(it);
        return p;
    }

private:
    std::mutex m_mtx;
    std::unordered_map<HWATCH, std::shared_ptr<Watch>> m_map;
    HWATCH m_hwNext = 1;
};

// Never destroyed: a watch's thread may still run while the process exits.
WatchTable& Watches() {
    static auto* table = new WatchTable;
    return *table;
}

// The name made absolute now, so a later change of directory does not move it.
APIRET AbsolutePath(PCSZ pszPath, std::string& strPath) {
    strPath.clear();
    if (pszPath[0] != '/') {
        char szCwd[CCHMAXPATH];
        if (!::getcwd(szCwd, sizeof szCwd))
            return errno == ERANGE ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND;
        strPath = szCwd;
        if (strPath.back() != '/')
            strPath += '/';
    }
    strPath += pszPath;
    return strPath.size() >= CCHMAXPATH ? ERROR_FILENAME_EXCED_RANGE : NO_ERROR;
}

}  // namespace

APIRET DosOpenWatch(PCSZ pszPath, HFILE hFile, HEV hev, PFNWATCH pfn, PVOID pArg, ULONG flWatch,
                    PHWATCH phw) {
    if (!pszPath || !*pszPath || !phw || (flWatch & ~static_cast<ULONG>(WATCH_POLL)))
        return ERROR_INVALID_PARAMETER;
    if (std::strlen(pszPath) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    if (hFile > static_cast<HFILE>(INT_MAX))
        return ERROR_INVALID_HANDLE;
    struct stat st {};
    if (::fstat(static_cast<int>(hFile), &st) != 0)
        return ERROR_INVALID_HANDLE;
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;

    std::string strPath;
    if (APIRET rc = AbsolutePath(pszPath, strPath))
        return rc;
    if (::stat(strPath.c_str(), &st) != 0)
        return FactsPathError(errno, strPath.c_str());
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;

    const int fd = ::fcntl(static_cast<int>(hFile), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES
                                                  : ERROR_INVALID_HANDLE;
    std::shared_ptr<Watch> pWatch;
    try {
        pWatch = std::make_shared<Watch>(std::move(strPath), fd, hev, pfn, pArg);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!(flWatch & WATCH_POLL))
        pWatch->StartNotify();
    pWatch->Begin();
    *phw = Watches().Add(pWatch);
    return NO_ERROR;
}

APIRET DosQueryWatch(HWATCH hw, PWATCHFACTS pFacts) {
    if (!pFacts)
        return ERROR_INVALID_PARAMETER;
    const std::shared_ptr<Watch> p = Watches().Find(hw);
    if (!p)
        return ERROR_INVALID_HANDLE;
    p->Query(*pFacts);
    return NO_ERROR;
}

APIRET DosCheckWatch(HWATCH hw, PBOOL pfChanged) {
    const std::shared_ptr<Watch> p = Watches().Find(hw);
    if (!p)
        return ERROR_INVALID_HANDLE;
    const bool fChanged = p->Check();
    if (pfChanged)
        *pfChanged = fChanged ? TRUE : FALSE;
    return NO_ERROR;
}

APIRET DosCloseWatch(HWATCH hw) {
    const std::shared_ptr<Watch> p = Watches().Take(hw);
    if (!p)
        return ERROR_INVALID_HANDLE;
    p->Close();
    return NO_ERROR;
}
