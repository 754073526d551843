// Kernel services: files, path information, memory, threads, priorities,
// mutex and event semaphores, sleeping and the critical section, on POSIX.
//
// Only what the viewer calls is offered, with the behaviour it relies on.
// Every call returns an APIRET: NO_ERROR (0) or one of the error numbers
// below (OS/2's numbers, so that texts formatted with "%04x"
// show the codes users of that system know).
#pragma once

#include "platform/pmdef.h"

// ---------------------------------------------------------------------------
// Error numbers
// ---------------------------------------------------------------------------
#define NO_ERROR                   0
#define ERROR_INVALID_FUNCTION     1
#define ERROR_FILE_NOT_FOUND       2
#define ERROR_PATH_NOT_FOUND       3
#define ERROR_TOO_MANY_OPEN_FILES  4
#define ERROR_ACCESS_DENIED        5
#define ERROR_INVALID_HANDLE       6
#define ERROR_NOT_ENOUGH_MEMORY    8
#define ERROR_READ_FAULT          30
#define ERROR_SHARING_VIOLATION   32
#define ERROR_INVALID_PARAMETER   87
#define ERROR_BUFFER_OVERFLOW    111
#define ERROR_INVALID_NAME       123
#define ERROR_INVALID_LEVEL      124
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NOT_OWNER          288
#define ERROR_TOO_MANY_SEM_REQUESTS 298
#define ERROR_ALREADY_POSTED     299
#define ERROR_ALREADY_RESET      300
#define ERROR_SEM_BUSY           301
#define ERROR_TIMEOUT            640

using PHFILE = HFILE*;
using PHMTX  = HMTX*;
using PHEV   = HEV*;
using PTID   = TID*;
using PPVOID = PVOID*;

// ---------------------------------------------------------------------------
// Files (read-only: the viewer never writes a file it shows)
// ---------------------------------------------------------------------------

// DosOpen fsOpenFlags
#define OPEN_ACTION_FAIL_IF_EXISTS     0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS     0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS  0x0002
#define OPEN_ACTION_FAIL_IF_NEW        0x0000
#define OPEN_ACTION_CREATE_IF_NEW      0x0010

// DosOpen fsOpenMode
#define OPEN_ACCESS_READONLY           0x0000
#define OPEN_ACCESS_WRITEONLY          0x0001
#define OPEN_ACCESS_READWRITE          0x0002
#define OPEN_SHARE_DENYREADWRITE       0x0010
#define OPEN_SHARE_DENYWRITE           0x0020
#define OPEN_SHARE_DENYREAD            0x0030
#define OPEN_SHARE_DENYNONE            0x0040
#define OPEN_FLAGS_NOINHERIT           0x0080
#define OPEN_FLAGS_SEQUENTIAL          0x0100
#define OPEN_FLAGS_RANDOM              0x0200

// pulAction results
#define FILE_EXISTED   0x0001

// File attributes (ulAttribute of DosOpen, attrFile of FILESTATUS3)
#define FILE_NORMAL     0x0000
#define FILE_READONLY   0x0001
#define FILE_HIDDEN     0x0002
#define FILE_SYSTEM     0x0004
#define FILE_DIRECTORY  0x0010
#define FILE_ARCHIVED   0x0020

// Information levels
#define FIL_STANDARD    1

// Dates and times in local time, packed as OS/2 packs them.
struct FDATE {
    USHORT day   : 5;   // 1-31
    USHORT month : 4;   // 1-12
    USHORT year  : 7;   // years since 1980
};
struct FTIME {
    USHORT twosecs : 5; // seconds / 2
    USHORT minutes : 6;
    USHORT hours   : 5;
};

// The standard file information: 24 bytes.
struct FILESTATUS3 {
    FDATE fdateCreation;    // birth time where the file system keeps one, else last write
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;           // size in bytes
    ULONG cbFileAlloc;      // bytes allocated on disk
    ULONG attrFile;         // FILE_* bits
};
using PFILESTATUS3 = FILESTATUS3*;
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);
static_assert(sizeof(FILESTATUS3) == 24);

// Opens an existing regular file for reading. Only read-only access with
// OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW is offered (anything
// else: ERROR_ACCESS_DENIED for write access, ERROR_INVALID_PARAMETER for
// other actions). cbFile, ulAttribute and peaop2 are ignored. A directory,
// FIFO, socket or device is refused with ERROR_ACCESS_DENIED at once, without
// blocking. Missing file: ERROR_FILE_NOT_FOUND; missing directory on the way:
// ERROR_PATH_NOT_FOUND. *pulAction becomes FILE_EXISTED on success.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
               ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode,
               PVOID peaop2);

// Reads up to cbRead bytes, retrying interrupted and partial reads, so that
// *pcbActual is below cbRead only at the end of the file.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);

APIRET DosClose(HFILE hFile);

// FIL_STANDARD only; cbInfoBuf must be at least sizeof(FILESTATUS3)
// (else ERROR_BUFFER_OVERFLOW). A size that does not fit 32 bits is refused
// with ERROR_NOT_ENOUGH_MEMORY, never truncated.
APIRET DosQueryFileInfo(HFILE hFile, ULONG ulInfoLevel, PVOID pInfoBuf,
                        ULONG cbInfoBuf);

// As DosQueryFileInfo, for a path (symbolic links are followed). A missing
// path gives ERROR_FILE_NOT_FOUND when its directory exists, else
// ERROR_PATH_NOT_FOUND; a directory has FILE_DIRECTORY in attrFile. A name
// whose last component starts with "." is FILE_HIDDEN.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                        ULONG cbInfoBuf);

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------
#define PAG_READ    0x0001
#define PAG_WRITE   0x0002
#define PAG_EXECUTE 0x0004
#define PAG_COMMIT  0x0010

// Allocates cb bytes, zero-filled. Large blocks are mapped lazily: the pages
// cost no resident memory until they are touched. cb 0 gives
// ERROR_INVALID_PARAMETER; a failed allocation ERROR_NOT_ENOUGH_MEMORY.
// flag is PAG_READ | PAG_WRITE | PAG_COMMIT (other bits are ignored).
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);

// Frees a block of DosAllocMem; NULL is ignored.
APIRET DosFreeMem(PVOID pb);

// ---------------------------------------------------------------------------
// Threads and priorities
// ---------------------------------------------------------------------------
using PFNTHREAD = void (*)(PVOID pArg);

#define CREATE_READY 0

// Starts pfn(pArg) on a new thread with at least cbStack bytes of stack
// (raised to what the platform needs). The thread runs detached and ends
// when pfn returns; a critical section it still holds is then left.
// *ptid (may be NULL) receives a non-zero thread id.
// Failure: ERROR_NOT_ENOUGH_MEMORY (the thread does not exist).
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID pArg, ULONG flFlags,
                       ULONG cbStack);

// The id of the calling thread as DosCreateThread gives it (the first thread
// that asks gets 1 if it was not started by DosCreateThread).
TID DosQueryThreadId();

#define PRTYS_PROCESS     0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD      2

#define PRTYC_NOCHANGE    0
#define PRTYC_IDLETIME    1
#define PRTYC_REGULAR     2

#define PRTYD_MINIMUM   (-31)
#define PRTYD_MAXIMUM     31

// Changes the calling thread's priority (scope PRTYS_THREAD, id 0; other
// scopes or ids: ERROR_INVALID_PARAMETER). Levels run from 0 to 31; a thread
// starts at level 31 of the regular class, which is the platform's normal
// priority. Lowering is real: levels below 31 raise the thread's nice value,
// level 0 (a change of -31) or PRTYC_IDLETIME makes it the lowest (nice 19
// and the idle scheduling class). Raising above the level the thread started
// with is not possible without privileges; the level is then kept at 31.
APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID);

// Sleeps at least msec milliseconds (0: yields).
APIRET DosSleep(ULONG msec);

// A process-wide recursive lock: the critical sections of all threads
// exclude each other (other threads are not suspended). A thread started by
// DosCreateThread that ends inside the critical section leaves it.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();    // ERROR_NOT_OWNER when not entered

// ---------------------------------------------------------------------------
// Semaphores
// ---------------------------------------------------------------------------
#define SEM_INDEFINITE_WAIT  0xFFFFFFFFul
#define SEM_IMMEDIATE_RETURN 0ul
#define DC_SEM_SHARED        0x01

// Mutex semaphores: recursive, owned by a thread. Only unnamed, unshared
// semaphores are offered (a name or DC_SEM_SHARED: ERROR_INVALID_PARAMETER).
// fState TRUE creates it owned by the caller.
APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
// Waits at most ulTimeout ms (SEM_INDEFINITE_WAIT: no limit):
// ERROR_TIMEOUT when the time runs out.
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);   // ERROR_NOT_OWNER if not the owner
APIRET DosCloseMutexSem(HMTX hmtx);     // ERROR_SEM_BUSY while owned

// Event semaphores: posted until reset; every waiter wakes on a post.
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET DosPostEventSem(HEV hev);        // ERROR_ALREADY_POSTED if it was
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt); // ERROR_ALREADY_RESET if it was
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);   // ERROR_TIMEOUT
APIRET DosCloseEventSem(HEV hev);       // ERROR_SEM_BUSY while a thread waits
