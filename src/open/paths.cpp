// Path helpers of the open subsystem, and what standard input and a named
// FIFO are.

#include "open/open.h"
#include "open/open_internal.h"

#include "platform/doscalls/doscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

BOOL CopyPath(PSZ pszTo, PCSZ pszFrom) {
    std::size_t cch = ::strnlen(pszFrom, CCHMAXPATH);
    if (cch >= CCHMAXPATH)
        return FALSE;
    // memmove lets both pointers name the same buffer, and cch + 1 takes the terminating null
    // along.
    std::memmove(pszTo, pszFrom, cch + 1);
    return TRUE;
}

BOOL IsDirectory(PCSZ pszPath) {
    FILESTATUS3 fs{};
    return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof fs) == 0 &&
           (fs.attrFile & FILE_DIRECTORY);
}

BOOL AppendDirPattern(PSZ pszPath) {
    std::size_t cch = std::strlen(pszPath);
    const char* pszTail = (cch && pszPath[cch - 1] == '/') ? "*" : "/*";
    if (cch + std::strlen(pszTail) >= CCHMAXPATH)
        return FALSE;
    std::strcpy(pszPath + cch, pszTail);
    return TRUE;
}

BOOL IsFifo(PCSZ pszPath) {
    struct stat st {};
    return pszPath && ::stat(pszPath, &st) == 0 && S_ISFIFO(st.st_mode);
}

BOOL StandardInputIsData() {
    // A pipe, a socket or a redirected file; a terminal, and the /dev/null
    // a desktop starts programs with, are no input.
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode));
}

int TakeStandardInput() {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return -1;
    // Nothing else reads the pipe: standard input becomes /dev/null, so
    // that closing the spool's copy lets the writer know.
    const int fdNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fdNull >= 0) {
        ::dup2(fdNull, STDIN_FILENO);
        ::close(fdNull);
    }
    return fd;
}
