// A search for one named file, at the level that reports its extended
// attributes' size.
#include "platform/doscalls/dos_facts.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

// The open search handles. A search finds its one entry at once, so a
// handle holds nothing but its being open.
std::mutex mtxHandles;
std::set<HDIR> setHandles;
HDIR hdirNext = 1;

HDIR NewHandle() {
    std::lock_guard<std::mutex> lock(mtxHandles);
    while (hdirNext == HDIR_CREATE || setHandles.count(hdirNext))
        ++hdirNext;
    const HDIR h = hdirNext++;
    setHandles.insert(h);
    return h;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (*phdir != HDIR_CREATE)
        return ERROR_INVALID_HANDLE;
    if (ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    if (cbBuf < sizeof(FILEFINDBUF4))
        return ERROR_BUFFER_OVERFLOW;
    if (std::strlen(pszFileSpec) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    *pcFileNames = 0;

    FILESTATUS4 fs;
    const APIRET rc = QueryFileFacts(pszFileSpec, fs);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_NO_MORE_FILES;
    if (rc != NO_ERROR)
        return rc;
    // Hidden, system and directory entries are found only when asked for.
    const ULONG attrSpecial = fs.attrFile & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
    if ((attrSpecial & flAttribute) != attrSpecial)
        return ERROR_NO_MORE_FILES;

    const char* pszSlash = std::strrchr(pszFileSpec, '/');
    const char* pszBase = pszSlash ? pszSlash + 1 : pszFileSpec;
    const std::size_t cchName = std::strlen(pszBase);
    if (cchName >= CCHMAXPATHCOMP)
        return ERROR_FILENAME_EXCED_RANGE;

    FILEFINDBUF4 ffb{};
    ffb.fdateCreation = fs.fdateCreation;
    ffb.ftimeCreation = fs.ftimeCreation;
    ffb.fdateLastAccess = fs.fdateLastAccess;
    ffb.ftimeLastAccess = fs.ftimeLastAccess;
    ffb.fdateLastWrite = fs.fdateLastWrite;
    ffb.ftimeLastWrite = fs.ftimeLastWrite;
    ffb.cbFile = fs.cbFile;
    ffb.cbFileAlloc = fs.cbFileAlloc;
    ffb.attrFile = fs.attrFile;
    ffb.cbList = fs.cbList;
    ffb.cchName = static_cast<UCHAR>(cchName);
    std::memcpy(ffb.achName, pszBase, cchName + 1);
    std::memcpy(pfindbuf, &ffb, sizeof ffb);

    *phdir = NewHandle();
    *pcFileNames = 1;
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir) {
    std::lock_guard<std::mutex> lock(mtxHandles);
    return setHandles.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
