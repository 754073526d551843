// Path helpers of the open subsystem.

#include "open/open.h"
#include "open/open_internal.h"

#include "platform/doscalls/doscalls.h"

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
