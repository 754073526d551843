// Shared between the files that tell the file-information facts.
#pragma once

#include "platform/doscalls/doscalls.h"

// DosQueryPathInfo's FIL_QUERYFULLNAME and FIL_QUERYEASIZE.
APIRET DosQueryPathFacts(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// The whole status of a path, symbolic links followed.
APIRET QueryFileFacts(PCSZ pszPath, FILESTATUS4& fs);

// The error a failed look-up of pszPath with errno err gives.
APIRET FactsPathError(int err, PCSZ pszPath);

// Twice the bytes of the names and values of the readable extended
// attributes of pszPath itself (no link followed), capped at 0xFFFFFFFF.
ULONG XattrListCount(PCSZ pszPath);
