// The full name and the whole status of a path, for the file-information box.
#include "platform/doscalls/dos_facts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Works on the text alone, without touching the file system: "a/b" gives "a", "b" gives ".", and
// "/b" gives "/", since cutting at position 0 would leave an empty string.
std::string DirectoryOf(const std::string& strPath) {
    const std::size_t i = strPath.rfind('/');
    if (i == std::string::npos)
        return ".";
    return i == 0 ? "/" : strPath.substr(0, i);
}

// Local time in the process's zone. A time that localtime_r can't convert comes back all zero, so
// callers must test fValid before using the other fields.
FDATETIME WholeDateTime(std::int64_t tSeconds) {
    FDATETIME dt{};
    const std::time_t t = static_cast<std::time_t>(tSeconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        return dt;
    dt.fValid = TRUE;
    dt.year = static_cast<LONG>(tm.tm_year) + 1900;
    dt.month = static_cast<UCHAR>(tm.tm_mon + 1);
    dt.day = static_cast<UCHAR>(tm.tm_mday);
    dt.hours = static_cast<UCHAR>(tm.tm_hour);
    dt.minutes = static_cast<UCHAR>(tm.tm_min);
    dt.seconds = static_cast<UCHAR>(tm.tm_sec);
    return dt;
}

// The packed form only where it holds the date exactly; else zero.
void PackExact(const FDATETIME& dt, FDATE& date, FTIME& time) {
    date = FDATE{};
    time = FTIME{};
    // The packed year counts from 1980 in seven bits, so 1980 + 127 = 2107 is the last year that
    // fits.
    if (!dt.fValid || dt.year < 1980 || dt.year > 2107)
        return;
    date.day = dt.day;
    date.month = dt.month;
    date.year = static_cast<USHORT>(dt.year - 1980);
    // Units of two seconds: 59 is stored as 29. The odd second survives only in the unpacked form.
    time.twosecs = static_cast<USHORT>(dt.seconds / 2);
    time.minutes = dt.minutes;
    time.hours = dt.hours;
}

// Builds the whole name in strFull first, so the caller's buffer is written only on success.
APIRET FullName(PCSZ pszPath, PVOID pInfoBuf, ULONG cbInfoBuf) {
    std::string strFull;
    if (char* psz = ::realpath(pszPath, nullptr)) {
        strFull = psz;
        std::free(psz);
    } else {
        // A link whose target is missing also ends here with ENOENT; the result is then the link's
        // own name in its directory.
        if (errno != ENOENT)
            return FactsPathError(errno, pszPath);
        // The file itself is gone: its directory's canonical name and its
        // own last component, as the name of a file not yet there.
        const std::string strPath = pszPath;
        const std::string strDir = DirectoryOf(strPath);
        const std::string strBase =
            strPath.substr(strPath.rfind('/') == std::string::npos ? 0 : strPath.rfind('/') + 1);
        char* pszDir = ::realpath(strDir.c_str(), nullptr);
        if (!pszDir)
            return ERROR_PATH_NOT_FOUND;
        strFull = pszDir;
        std::free(pszDir);
        if (strBase.empty() || strBase == "." || strBase == "..")
            return ERROR_FILE_NOT_FOUND;
        // The root already ends in a slash: "/" and "a" must give "/a", not "//a".
        if (strFull != "/")
            strFull += '/';
        strFull += strBase;
    }
    // The terminator counts too: a name of 10 characters needs 11 bytes.
    if (strFull.size() + 1 > cbInfoBuf)
        return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, strFull.c_str(), strFull.size() + 1);
    return NO_ERROR;
}

}  // namespace

// Takes the error by value because the stat below may overwrite errno.
APIRET FactsPathError(int err, PCSZ pszPath) {
    switch (err) {
    // ENOENT alone doesn't tell a missing file from a missing directory, so the parent is looked
    // up. DosFindFirst relies on the difference: only ERROR_FILE_NOT_FOUND becomes
    // ERROR_NO_MORE_FILES there.
    case ENOENT: {
        struct stat st {};
        const std::string strDir = DirectoryOf(pszPath);
        return ::stat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Twice the sum of name and value lengths: one attribute "user.a" (6) with a 10-byte value gives
// 32. Zero means no attributes or an unreadable list. Links are not followed, so the caller
// resolves them first.
ULONG XattrListCount(PCSZ pszPath) {
    // The list may change between the two calls: ask again when it grew.
    std::unique_ptr<char[]> pNames;
    ssize_t cbNames = 0;
    for (int iTry = 0; iTry < 4; ++iTry) {
        cbNames = ::llistxattr(pszPath, nullptr, 0);
        if (cbNames <= 0)
            return 0;
        pNames = std::make_unique<char[]>(static_cast<std::size_t>(cbNames));
        cbNames = ::llistxattr(pszPath, pNames.get(), static_cast<std::size_t>(cbNames));
        if (cbNames >= 0)
            break;
        if (errno != ERANGE)
            return 0;
    }
    // Also reached with -1 when all four tries ended in ERANGE.
    if (cbNames <= 0)
        return 0;

    unsigned long long cbTotal = 0;
    const char* const pchEnd = pNames.get() + cbNames;
    for (const char* pszName = pNames.get(); pszName < pchEnd;) {
        const std::size_t cchName = ::strnlen(pszName, static_cast<std::size_t>(pchEnd - pszName));
        if (pszName + cchName >= pchEnd)
            break;  // no terminator: a damaged list
        // An attribute the user may not read is not counted.
        const ssize_t cbValue = ::lgetxattr(pszPath, pszName, nullptr, 0);
        if (cbValue >= 0)
            cbTotal += cchName + static_cast<unsigned long long>(cbValue);
        pszName += cchName + 1;
    }
    cbTotal *= 2;
    // The sum is kept in 64 bits so that it can be capped here instead of wrapping when narrowed.
    return cbTotal > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cbTotal);
}

// Clears fs first, so after a failed statx it holds zeros, not old data.
APIRET QueryFileFacts(PCSZ pszPath, FILESTATUS4& fs) {
    fs = FILESTATUS4{};
    struct statx stx {};
    int rc;
    do {
        rc = ::statx(AT_FDCWD, pszPath, 0, STATX_BASIC_STATS | STATX_BTIME, &stx);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return FactsPathError(errno, pszPath);

    const bool fDir = S_ISDIR(stx.stx_mode);
    // stx_mask tells which times the file system supplied. One it lacks, often the creation time,
    // stays zero with fValid unset, and PackExact then leaves its packed form zero.
    if (stx.stx_mask & STATX_BTIME)
        fs.dtCreation = WholeDateTime(stx.stx_btime.tv_sec);
    if (stx.stx_mask & STATX_ATIME)
        fs.dtLastAccess = WholeDateTime(stx.stx_atime.tv_sec);
    if (stx.stx_mask & STATX_MTIME)
        fs.dtLastWrite = WholeDateTime(stx.stx_mtime.tv_sec);
    PackExact(fs.dtCreation, fs.fdateCreation, fs.ftimeCreation);
    PackExact(fs.dtLastAccess, fs.fdateLastAccess, fs.ftimeLastAccess);
    PackExact(fs.dtLastWrite, fs.fdateLastWrite, fs.ftimeLastWrite);

    fs.cbFile = fDir ? 0 : stx.stx_size;
    // stx_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can have less allocated than cbFile.
    fs.cbFileAlloc = static_cast<ULONGLONG>(stx.stx_blocks) * 512u;

    ULONG attr = FILE_NORMAL;
    if (fDir)
        attr |= FILE_DIRECTORY;
    // Whether this user may write it, not the owner's mode bits: a file of
    // someone else's, or on a read-only mount, is read-only to the viewer's user.
    if (::faccessat(AT_FDCWD, pszPath, W_OK, AT_EACCESS) != 0)
        attr |= FILE_READONLY;
    // Hidden is judged by the name as given, not by the name of a link's target.
    const char* pszSlash = std::strrchr(pszPath, '/');
    const char* pszBase = pszSlash ? pszSlash + 1 : pszPath;
    if (pszBase[0] == '.' && std::strcmp(pszBase, ".") != 0 && std::strcmp(pszBase, "..") != 0)
        attr |= FILE_HIDDEN;
    if ((stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
        (stx.stx_attributes & STATX_ATTR_IMMUTABLE))
        attr |= FILE_SYSTEM;
    // The mask must be tested first: where the file system doesn't report this flag, its clear bit
    // means unknown and would wrongly set FILE_ARCHIVED.
    if ((stx.stx_attributes_mask & STATX_ATTR_NODUMP) && !(stx.stx_attributes & STATX_ATTR_NODUMP))
        attr |= FILE_ARCHIVED;
    fs.attrFile = attr;

    // The attributes of what the name leads to, as the rest of the status.
    char* pszReal = ::realpath(pszPath, nullptr);
    // XattrListCount would read a link's own attributes, hence the resolved name; the given one
    // serves if resolving fails.
    fs.cbList = XattrListCount(pszReal ? pszReal : pszPath);
    std::free(pszReal);
    return NO_ERROR;
}

APIRET DosQueryPathFacts(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (pszPathName[0] == '\0')
        return ERROR_FILE_NOT_FOUND;
    // Handled before the size test below because a name needs only its own length, which FullName
    // checks.
    if (ulInfoLevel == FIL_QUERYFULLNAME)
        return FullName(pszPathName, pInfoBuf, cbInfoBuf);
    if (cbInfoBuf < sizeof(FILESTATUS4))
        return ERROR_BUFFER_OVERFLOW;
    FILESTATUS4 fs;
    const APIRET rc = QueryFileFacts(pszPathName, fs);
    // Copied only on success, so a failed query leaves the caller's buffer as it was.
    if (rc == NO_ERROR)
        std::memcpy(pInfoBuf, &fs, sizeof fs);
    return rc;
}
