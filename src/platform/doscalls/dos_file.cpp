// Files and path information on POSIX.
#include "platform/doscalls/doscalls.h"
#include "platform/doscalls/dos_facts.h"
#include "platform/doscalls/dos_standins.h"

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the OS/2-style file calls with POSIX ones, a handle being simply the descriptor number.
// DosOpen hands out read-only descriptors for regular files, DosRead and DosReadAt both go through
// ReadFully, and DosClose releases the descriptor. The two query calls meet in QueryStandard, one
// bringing a descriptor and the other a path. DosCopyToMemory drains a file into an anonymous
// memory file and returns that as a further handle, which the caller closes too. Failed path
// look-ups are translated from errno by PathError.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// ENOENT says nothing about which component is missing; OS/2
// tells a missing file (2) from a missing directory (3).
APIRET MissingPathError(const char* pszPath) {
    // The parent is what precedes the last slash: "/a/b" gives "/a", "/b" gives "/", and a bare
    // "b" gives the current directory.
    const char* pszSlash = std::strrchr(pszPath, '/');
    std::string strDir;
    if (!pszSlash)
        strDir = ".";
    else if (pszSlash == pszPath)
        strDir = "/";
    else
        strDir.assign(pszPath, pszSlash);
    struct stat st {};
    // stat follows links, so a link to a directory counts as an existing parent. A parent that
    // exists but is not a directory gives the path error.
    if (::stat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

// Takes errno as an argument because the ENOENT branch makes its own stat call, which may
// overwrite the global. Codes without a case, EACCES and EIO among them, become access denied.
APIRET PathError(int err, const char* pszPath) {
    switch (err) {
    case ENOENT:
        return MissingPathError(pszPath);
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // The same code that QueryStandard gives for a file too large for the 32-bit level.
    case EOVERFLOW:
    case EFBIG:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Converts to local time and packs it in the OS/2 form, where the year counts from 1980 and
// seconds go in steps of two. 2004-03-05 10:20:31 is stored as year 24, month 3, day 5, hours 10,
// minutes 20, twosecs 15.
void PackDateTime(std::time_t t, FDATE& date, FTIME& time) {
    std::tm tm{};
    // A failed conversion leaves a zeroed tm, that is year 1900, which the range check below turns
    // into 1 January 1980.
    if (!::localtime_r(&t, &tm))
        tm = std::tm{};
    int iYear = tm.tm_year + 1900;
    // The packed year runs from 1980 to 2107: keep dates outside that range
    // at its ends rather than wrapping them into nonsense.
    if (iYear < 1980) {
        tm = std::tm{};
        // A zeroed tm has day 0, which is no date; month 0 is already January.
        tm.tm_mday = 1;
        iYear = 1980;
    } else if (iYear > 2107) {
        tm = std::tm{};
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        // 58 is the last even second, stored as 29.
        tm.tm_sec = 58;
        iYear = 2107;
    }
    date.day = static_cast<USHORT>(tm.tm_mday);
    date.month = static_cast<USHORT>(tm.tm_mon + 1);
    date.year = static_cast<USHORT>(iYear - 1980);
    time.twosecs = static_cast<USHORT>(tm.tm_sec / 2);
    time.minutes = static_cast<USHORT>(tm.tm_min);
    time.hours = static_cast<USHORT>(tm.tm_hour);
}

// fd >= 0: the open file; otherwise pszPath.
APIRET QueryStandard(int fd, const char* pszPath, PVOID pInfoBuf, ULONG cbInfoBuf,
                     ULONG ulInfoLevel) {
    // The level is checked before the buffer, since it decides which structure the buffer must
    // hold. A larger buffer is accepted, and only the structure's own size is written.
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL)
        return ERROR_INVALID_LEVEL;
    const bool fLong = ulInfoLevel == FIL_STANDARDL;
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < (fLong ? sizeof(FILESTATUS3L) : sizeof(FILESTATUS3)))
        return ERROR_BUFFER_OVERFLOW;

    struct statx stx {};
    int rc;
    do {
        // With a descriptor, the empty path and AT_EMPTY_PATH make statx describe the open file
        // itself. With a path the flags are 0, so a final symbolic link is followed.
        rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx)
                     : ::statx(AT_FDCWD, pszPath, 0, STATX_BASIC_STATS | STATX_BTIME, &stx);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return fd >= 0 ? (errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED)
                       : PathError(errno, pszPath);

    const bool fDir = S_ISDIR(stx.stx_mode);
    // The short structure has a 32-bit size, so a larger file is refused here instead of being
    // reported with a truncated size. Directories pass because their size is reported as 0.
    if (!fLong && !fDir && stx.stx_size > 0xFFFFFFFFull)
        return ERROR_NOT_ENOUGH_MEMORY;

    FILESTATUS3 fs{};
    const std::time_t tWrite = static_cast<std::time_t>(stx.stx_mtime.tv_sec);
    // Not all file systems record a birth time. The mask tells whether this one did; otherwise the
    // last write time stands in for it.
    const std::time_t tBirth =
        (stx.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(stx.stx_btime.tv_sec) : tWrite;
    PackDateTime(tBirth, fs.fdateCreation, fs.ftimeCreation);
    PackDateTime(static_cast<std::time_t>(stx.stx_atime.tv_sec), fs.fdateLastAccess,
                 fs.ftimeLastAccess);
    PackDateTime(tWrite, fs.fdateLastWrite, fs.ftimeLastWrite);
    fs.cbFile = fDir ? 0 : static_cast<ULONG>(stx.stx_size);
    // stx_blocks counts 512-byte units whatever the file system's block size: 9 blocks are 4608
    // bytes. The short level caps the result at 0xFFFFFFFF, the long one carries it whole.
    const unsigned long long cbAlloc = static_cast<unsigned long long>(stx.stx_blocks) * 512u;
    fs.cbFileAlloc = cbAlloc > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cbAlloc);
    ULONG attr = FILE_NORMAL;
    if (fDir)
        attr |= FILE_DIRECTORY;
    // Looks at the owner's write bit alone, not at whether the calling process could write.
    if (!(stx.stx_mode & S_IWUSR))
        attr |= FILE_READONLY;
    // Hidden follows the leading-dot convention, so ".profile" is hidden while "." and ".." are
    // not. It needs a name: a query by handle passes no path and never sets this flag.
    if (pszPath) {
        const char* pszSlash = std::strrchr(pszPath, '/');
        const char* pszBase = pszSlash ? pszSlash + 1 : pszPath;
        if (pszBase[0] == '.' && std::strcmp(pszBase, ".") != 0 && std::strcmp(pszBase, "..") != 0)
            attr |= FILE_HIDDEN;
    }
    fs.attrFile = attr;
    // The structure is built in a local and copied out at the end, so a failing call leaves the
    // caller's buffer untouched.
    if (!fLong) {
        std::memcpy(pInfoBuf, &fs, sizeof fs);
        return NO_ERROR;
    }
    FILESTATUS3L fsl{};
    fsl.fdateCreation = fs.fdateCreation;
    fsl.ftimeCreation = fs.ftimeCreation;
    fsl.fdateLastAccess = fs.fdateLastAccess;
    fsl.ftimeLastAccess = fs.ftimeLastAccess;
    fsl.fdateLastWrite = fs.fdateLastWrite;
    fsl.ftimeLastWrite = fs.ftimeLastWrite;
    fsl.cbFile = fDir ? 0 : stx.stx_size;
    fsl.cbFileAlloc = cbAlloc;
    fsl.attrFile = attr;
    std::memcpy(pInfoBuf, &fsl, sizeof fsl);
    return NO_ERROR;
}

// Must come before a handle is cast to int, so that the cast cannot change its value.
bool ValidFd(HFILE hFile) {
    return hFile <= static_cast<HFILE>(INT_MAX);
}

// Reads until cbRead bytes, the end of the file or an error; from the file
// pointer when pullOffset is null, else from *pullOffset without moving it.
// *pcbActual holds what was read, also when an error stops it.
APIRET ReadFully(HFILE hFile, const ULONGLONG* pullOffset, PVOID pBuffer, ULONG cbRead,
                 PULONG pcbActual) {
    if (pcbActual)
        *pcbActual = 0;
    if (!ValidFd(hFile))
        return ERROR_INVALID_HANDLE;
    // A null buffer is accepted when nothing is to be read.
    if (!pBuffer && cbRead)
        return ERROR_INVALID_PARAMETER;
    // Written as a subtraction so that the check cannot overflow itself. It keeps offset plus
    // length within the signed 64-bit range for the off_t passed to pread below.
    if (pullOffset && *pullOffset > static_cast<ULONGLONG>(INT64_MAX) - cbRead)
        return ERROR_INVALID_PARAMETER;
    const int fd = static_cast<int>(hFile);
    auto* pb = static_cast<char*>(pBuffer);
    ULONG cbDone = 0;
    APIRET rc = NO_ERROR;
    while (cbDone < cbRead) {
        const ssize_t n = pullOffset ? ::pread(fd, pb + cbDone, cbRead - cbDone,
                                               static_cast<off_t>(*pullOffset + cbDone))
                                     : ::read(fd, pb + cbDone, cbRead - cbDone);
        if (n > 0) {
            cbDone += static_cast<ULONG>(n);
            continue;
        }
        // End of file is no error: asking for 100 bytes with 40 left returns NO_ERROR and a count
        // of 40.
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        rc = errno == EBADF
                 ? ERROR_INVALID_HANDLE
                 : (errno == EISDIR || errno == EAGAIN ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
        break;
    }
    if (pcbActual)
        *pcbActual = cbDone;
    return rc;
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG /*cbFile*/,
               ULONG /*ulAttribute*/, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID /*peaop2*/) {
    if (!pszFileName || !phf)
        return ERROR_INVALID_PARAMETER;
    // The low three bits of the mode hold the access wanted, and only reading is offered. The
    // other mode bits are not rejected; two of them choose the read-ahead advice below.
    if ((fsOpenMode & 0x0007) != OPEN_ACCESS_READONLY)
        return ERROR_ACCESS_DENIED;
    // Only "open if it exists, fail if it does not" is accepted, which is why the action reported
    // on success is FILE_EXISTED.
    if (fsOpenFlags != (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW))
        return ERROR_INVALID_PARAMETER;
    if (std::strlen(pszFileName) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;

    // Refuse anything but a regular file before opening it: opening a device
    // may have side effects and a FIFO would wait for a writer.
    struct stat st {};
    if (::stat(pszFileName, &st) != 0)
        return PathError(errno, pszFileName);
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;

    // O_NONBLOCK keeps a FIFO swapped in since the stat from blocking the open.
    int fd;
    do {
        fd = ::open(pszFileName, kOpenFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return PathError(errno, pszFileName);
    // The name may have come to mean another file since the stat, so the type is checked again on
    // the descriptor, which can no longer change its file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // O_NONBLOCK was wanted for the open alone; it is removed so that later reads work in the
    // ordinary blocking way.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (fsOpenMode & OPEN_FLAGS_SEQUENTIAL)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (fsOpenMode & OPEN_FLAGS_RANDOM)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    *phf = static_cast<HFILE>(fd);
    if (pulAction)
        *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

// Reads at the file pointer and advances it, so handles that share the pointer through
// DosDupHandle affect each other here.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    return ReadFully(hFile, nullptr, pBuffer, cbRead, pcbActual);
}

std::atomic<void (*)(unsigned long long, unsigned long)> kv::dos::g_pfnBeforeRead{nullptr};

// Leaves the file pointer alone. The hook, when one is set, runs first with the requested offset
// and length, even for a request that ReadFully then rejects.
APIRET DosReadAt(HFILE hFile, ULONGLONG ullOffset, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (auto pfn = kv::dos::g_pfnBeforeRead.load(std::memory_order_relaxed))
        pfn(ullOffset, cbRead);
    return ReadFully(hFile, &ullOffset, pBuffer, cbRead, pcbActual);
}

// *phfNew must come in as -1, the request for a new handle; replacing a given one is not
// supported. The duplicate shares file pointer and status flags with the original, but each must
// be closed on its own.
APIRET DosDupHandle(HFILE hFile, PHFILE phfNew) {
    if (!phfNew || *phfNew != static_cast<HFILE>(-1))
        return ERROR_INVALID_PARAMETER;
    if (!ValidFd(hFile))
        return ERROR_INVALID_HANDLE;
    const int fd = ::fcntl(static_cast<int>(hFile), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_TOO_MANY_OPEN_FILES;
    *phfNew = static_cast<HFILE>(fd);
    return NO_ERROR;
}

// Copies at most cbMax bytes and sets *pfCut when there was more. The handle and size are stored
// only on success. Both file pointers are left where the copying stopped, so the copy's stands at
// its end; DosReadAt is not affected by that.
APIRET DosCopyToMemory(HFILE hFile, ULONGLONG cbMax, PHFILE phfCopy, ULONGLONG* pcbCopy,
                       PBOOL pfCut) {
    if (!phfCopy || *phfCopy != static_cast<HFILE>(-1) || !pcbCopy || !pfCut)
        return ERROR_INVALID_PARAMETER;
    if (!ValidFd(hFile))
        return ERROR_INVALID_HANDLE;
    constexpr ULONG CB_PIECE = 65536;
    std::unique_ptr<char[]> pab(new (std::nothrow) char[CB_PIECE]);
    // Without a buffer no memory file is created, so the single check below covers both failures
    // with nothing to release.
    const int fdCopy = pab ? ::memfd_create("kivpm-copy", MFD_CLOEXEC) : -1;
    if (fdCopy < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    // Such files give their content to plain reads from the start on, in
    // pieces of any size. Without blocking: one that waits for something
    // to tell (/proc/kmsg) ends with what it has now.
    const int fd = static_cast<int>(hFile);
    ::lseek(fd, 0, SEEK_SET);
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    char* ab = pab.get();
    ULONGLONG cb = 0;
    APIRET rc = NO_ERROR;
    *pfCut = FALSE;
    for (;;) {
        // Near the limit one byte more than allowed is requested, to tell a file that ends exactly
        // there from a longer one. With cbMax 100 the read asks for 101: getting 100 is no cut,
        // getting 101 keeps 100 and sets *pfCut. The sum never exceeds CB_PIECE, so it fits the
        // buffer.
        const ULONGLONG cbWant = cbMax - cb < CB_PIECE ? cbMax - cb + 1 : CB_PIECE;
        const ssize_t n = ::read(fd, ab, cbWant);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more to read at the moment counts as the end, and what was collected so far is a
        // successful copy.
        if (n < 0 && errno == EAGAIN)
            break;
        if (n < 0) {
            rc = ERROR_READ_FAULT;
            break;
        }
        if (n == 0)
            break;
        ULONGLONG cbTake = static_cast<ULONGLONG>(n);
        if (cb + cbTake > cbMax) {
            cbTake = cbMax - cb;
            *pfCut = TRUE;
        }
        // write may take only part of a piece, so it is repeated until the piece is stored. The
        // break on failure leaves just this inner loop; the rc check after it ends the outer one.
        for (ULONGLONG cbDone = 0; cbDone < cbTake;) {
            const ssize_t w = ::write(fdCopy, ab + cbDone, cbTake - cbDone);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                rc = ERROR_NOT_ENOUGH_MEMORY;
                break;
            }
            cbDone += static_cast<ULONGLONG>(w);
        }
        if (rc != NO_ERROR)
            break;
        cb += cbTake;
        if (*pfCut)
            break;
    }
    // Puts the saved flags back on success and on error alike, since they belong to the open file
    // and would otherwise stay changed for its duplicates too.
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl);
    if (rc != NO_ERROR) {
        ::close(fdCopy);
        return rc;
    }
    *phfCopy = static_cast<HFILE>(fdCopy);
    *pcbCopy = cb;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
    if (!ValidFd(hFile))
        return ERROR_INVALID_HANDLE;
    // close() must not be retried on EINTR: the descriptor is gone either way.
    if (::close(static_cast<int>(hFile)) != 0 && errno == EBADF)
        return ERROR_INVALID_HANDLE;
    return NO_ERROR;
}

// Passes no path, so the attributes come from the descriptor alone.
APIRET DosQueryFileInfo(HFILE hFile, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!ValidFd(hFile))
        return ERROR_INVALID_HANDLE;
    return QueryStandard(static_cast<int>(hFile), nullptr, pInfoBuf, cbInfoBuf, ulInfoLevel);
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!pszPathName)
        return ERROR_INVALID_PARAMETER;
    if (std::strlen(pszPathName) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // These two levels do not ask for a status structure and are answered elsewhere; the remaining
    // ones go to QueryStandard, which rejects those it does not know. The -1 there selects the
    // path instead of a descriptor.
    if (ulInfoLevel == FIL_QUERYFULLNAME || ulInfoLevel == FIL_QUERYEASIZE)
        return DosQueryPathFacts(pszPathName, ulInfoLevel, pInfoBuf, cbInfoBuf);
    return QueryStandard(-1, pszPathName, pInfoBuf, cbInfoBuf, ulInfoLevel);
}
