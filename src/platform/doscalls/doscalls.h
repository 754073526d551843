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
#define NO_ERROR                    0
#define ERROR_INVALID_FUNCTION      1
#define ERROR_FILE_NOT_FOUND        2
#define ERROR_PATH_NOT_FOUND        3
#define ERROR_TOO_MANY_OPEN_FILES   4
#define ERROR_ACCESS_DENIED         5
#define ERROR_INVALID_HANDLE        6
#define ERROR_NOT_ENOUGH_MEMORY     8
#define ERROR_READ_FAULT            30
#define ERROR_SHARING_VIOLATION     32
#define ERROR_INVALID_PARAMETER     87
#define ERROR_BUFFER_OVERFLOW       111
#define ERROR_INVALID_NAME          123
#define ERROR_INVALID_LEVEL         124
#define ERROR_FILENAME_EXCED_RANGE  206
#define ERROR_NOT_OWNER             288
#define ERROR_TOO_MANY_SEM_REQUESTS 298
#define ERROR_ALREADY_POSTED        299
#define ERROR_ALREADY_RESET         300
#define ERROR_SEM_BUSY              301
#define ERROR_TIMEOUT               640

using PHFILE = HFILE*;
using PHMTX = HMTX*;
using PHEV = HEV*;
using PTID = TID*;
using PPVOID = PVOID*;

// ---------------------------------------------------------------------------
// Files (read-only: the viewer never writes a file it shows)
// ---------------------------------------------------------------------------

// DosOpen fsOpenFlags
#define OPEN_ACTION_FAIL_IF_EXISTS    0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS    0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW       0x0000
#define OPEN_ACTION_CREATE_IF_NEW     0x0010

// DosOpen fsOpenMode
#define OPEN_ACCESS_READONLY     0x0000
#define OPEN_ACCESS_WRITEONLY    0x0001
#define OPEN_ACCESS_READWRITE    0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE     0x0020
#define OPEN_SHARE_DENYREAD      0x0030
#define OPEN_SHARE_DENYNONE      0x0040
#define OPEN_FLAGS_NOINHERIT     0x0080
#define OPEN_FLAGS_SEQUENTIAL    0x0100
#define OPEN_FLAGS_RANDOM        0x0200

// pulAction results
#define FILE_EXISTED 0x0001

// File attributes (ulAttribute of DosOpen, attrFile of FILESTATUS3)
#define FILE_NORMAL    0x0000
#define FILE_READONLY  0x0001
#define FILE_HIDDEN    0x0002
#define FILE_SYSTEM    0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED  0x0020

// Information levels
#define FIL_STANDARD  1
#define FIL_STANDARDL 11  // FILESTATUS3L: the sizes in 64 bits

// Dates and times in local time, packed as OS/2 packs them.
struct FDATE {
    USHORT day : 5;    // 1-31
    USHORT month : 4;  // 1-12
    USHORT year : 7;   // years since 1980
};
struct FTIME {
    USHORT twosecs : 5;  // seconds / 2
    USHORT minutes : 6;
    USHORT hours : 5;
};

// The standard file information: 24 bytes.
struct FILESTATUS3 {
    FDATE fdateCreation;  // birth time where the file system keeps one, else last write
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;       // size in bytes
    ULONG cbFileAlloc;  // bytes allocated on disk
    ULONG attrFile;     // FILE_* bits
};
using PFILESTATUS3 = FILESTATUS3*;
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);
static_assert(sizeof(FILESTATUS3) == 24);

// The standard information with 64-bit sizes (FIL_STANDARDL): a file of any
// size is reported as it is.
struct FILESTATUS3L {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONGLONG cbFile;       // size in bytes
    ULONGLONG cbFileAlloc;  // bytes allocated on disk
    ULONG attrFile;         // FILE_* bits
};
using PFILESTATUS3L = FILESTATUS3L*;

// Opens an existing regular file for reading. Only read-only access with
// OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW is offered (anything
// else: ERROR_ACCESS_DENIED for write access, ERROR_INVALID_PARAMETER for
// other actions). cbFile, ulAttribute and peaop2 are ignored. A directory,
// FIFO, socket or device is refused with ERROR_ACCESS_DENIED at once, without
// blocking. Missing file: ERROR_FILE_NOT_FOUND; missing directory on the way:
// ERROR_PATH_NOT_FOUND. *pulAction becomes FILE_EXISTED on success.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);

// Reads up to cbRead bytes, retrying interrupted and partial reads, so that
// *pcbActual is below cbRead only at the end of the file.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);

// Reads up to cbRead bytes from byte ullOffset without moving the file's
// position, so that threads may read the same handle at once. Interrupted
// and partial reads are retried: *pcbActual is below cbRead only at the end
// of the file or on an error (then the bytes before it are delivered).
APIRET DosReadAt(HFILE hFile, ULONGLONG ullOffset, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);

// A second handle of the same open file (*phfNew must be (HFILE)-1 on entry
// and receives the new handle); each is closed on its own.
APIRET DosDupHandle(HFILE hFile, PHFILE phfNew);

APIRET DosClose(HFILE hFile);

// A file that reports no size but has content (those of /proc and /sys):
// reads hFile from its start to its end, at most cbMax bytes, into a new
// file held in memory, so that it can be read at any offset as it was at
// this moment. *phfCopy (which must be (HFILE)-1 on entry) receives the
// copy's handle, *pcbCopy its size (0: the file is empty), *pfCut whether
// the file went on past cbMax. It never waits: a file that would block
// (one that waits for something to tell) ends where it would.
// ERROR_NOT_ENOUGH_MEMORY when no copy can be made, ERROR_READ_FAULT when
// the file cannot be read.
APIRET DosCopyToMemory(HFILE hFile, ULONGLONG cbMax, PHFILE phfCopy, ULONGLONG* pcbCopy,
                       PBOOL pfCut);

// FIL_STANDARD or FIL_STANDARDL; cbInfoBuf must be at least the size of
// the level's record (else ERROR_BUFFER_OVERFLOW). At FIL_STANDARD a size
// that does not fit 32 bits is refused with ERROR_NOT_ENOUGH_MEMORY, never
// truncated.
APIRET DosQueryFileInfo(HFILE hFile, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// As DosQueryFileInfo, for a path (symbolic links are followed). A missing
// path gives ERROR_FILE_NOT_FOUND when its directory exists, else
// ERROR_PATH_NOT_FOUND; a directory has FILE_DIRECTORY in attrFile. A name
// whose last component starts with "." is FILE_HIDDEN.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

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
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID pArg, ULONG flFlags, ULONG cbStack);

// The id of the calling thread as DosCreateThread gives it (the first thread
// that asks gets 1 if it was not started by DosCreateThread).
TID DosQueryThreadId();

#define PRTYS_PROCESS     0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD      2

#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR  2

#define PRTYD_MINIMUM (-31)
#define PRTYD_MAXIMUM 31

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
APIRET DosExitCritSec();  // ERROR_NOT_OWNER when not entered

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
APIRET DosReleaseMutexSem(HMTX hmtx);  // ERROR_NOT_OWNER if not the owner
APIRET DosCloseMutexSem(HMTX hmtx);    // ERROR_SEM_BUSY while owned

// Event semaphores: posted until reset; every waiter wakes on a post.
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET DosPostEventSem(HEV hev);                     // ERROR_ALREADY_POSTED if it was
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);  // ERROR_ALREADY_RESET if it was
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);    // ERROR_TIMEOUT
APIRET DosCloseEventSem(HEV hev);                    // ERROR_SEM_BUSY while a thread waits

// ---------------------------------------------------------------------------
// File facts for the file-information box: the full name, the whole status
// with the extended-attribute size, the application type and the country's
// date and time conventions.
// ---------------------------------------------------------------------------
#define ERROR_INVALID_EXE_SIGNATURE 191
#define ERROR_EXE_MARKED_INVALID    192
#define ERROR_BAD_EXE_FORMAT        193
#define ERROR_NO_MORE_FILES         18
#define ERROR_NLS_NO_CTRY_CODE      397

#define FIL_QUERYEASIZE   2
#define FIL_QUERYFULLNAME 5

// A date and time in local time, whole: the packed FDATE holds only the
// years 1980 to 2107, and files from archives are often dated 1970.
struct FDATETIME {
    BOOL fValid;  // FALSE: the file system keeps no such date
    LONG year;    // e.g. 1970, 2004, 2200
    UCHAR month;  // 1-12
    UCHAR day;    // 1-31
    UCHAR hours;  // 0-23
    UCHAR minutes;
    UCHAR seconds;
};

// The status with the extended-attribute size (FIL_QUERYEASIZE). The packed
// dates are set only where they are exact (else all zero); the whole dates
// beside them are always set where the file system has the date. Sizes are
// 64-bit: a file larger than 4 GiB is reported as it is.
struct FILESTATUS4 {
    FDATE fdateCreation;  // zero when the file system keeps no birth time
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONGLONG cbFile;       // size in bytes
    ULONGLONG cbFileAlloc;  // bytes allocated on disk (blocks x 512)
    ULONG attrFile;         // FILE_* bits
    ULONG cbList;           // extended attributes, as DosFindFirst counts them
    FDATETIME dtCreation;
    FDATETIME dtLastAccess;
    FDATETIME dtLastWrite;
};
using PFILESTATUS4 = FILESTATUS4*;

// DosQueryPathInfo also answers (symbolic links are followed):
//  - FIL_QUERYFULLNAME: the canonical absolute name ("/" separators, no
//    links, no "." or ".."), NUL-terminated in pInfoBuf. A file that does
//    not exist (any more) in an existing directory gets that directory's
//    canonical name and its own last component. Too small a buffer:
//    ERROR_BUFFER_OVERFLOW.
//  - FIL_QUERYEASIZE: a FILESTATUS4. Creation is the birth time where the
//    file system reports one, else none. FILE_READONLY: the user may not
//    write the file; FILE_HIDDEN: its name starts with "."; FILE_SYSTEM: the
//    file is immutable (chattr +i); FILE_ARCHIVED: the file system keeps the
//    no-dump flag and the file does not have it (it is due for backup).

// A search for one file (the name is taken literally) at FIL_QUERYEASIZE.
#define HDIR_CREATE    ((HDIR)0xFFFFFFFFu)
#define CCHMAXPATHCOMP 256
using HDIR = ULONG;
using PHDIR = HDIR*;

struct FILEFINDBUF4 {
    ULONG oNextEntryOffset;  // 0: the last (only) entry
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONGLONG cbFile;
    ULONGLONG cbFileAlloc;
    ULONG attrFile;
    // Twice the bytes of the names and values of the extended attributes the
    // user may read (0 when there are none): half of it is the figure a
    // caller shows. A Linux attribute name has a namespace prefix ("user.",
    // "security.", ...), so a list that is not empty is never below 12.
    ULONG cbList;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
};
using PFILEFINDBUF4 = FILEFINDBUF4*;

// Finds the one file pszFileSpec names (no wildcards: "*" and "?" are name
// characters here). *phdir must be HDIR_CREATE; it receives a new handle to
// close with DosFindClose. flAttribute: FILE_HIDDEN, FILE_SYSTEM,
// FILE_DIRECTORY allow such entries (FILE_READONLY and FILE_ARCHIVED always
// match). *pcFileNames: 1 in, the number found out. Only FIL_QUERYEASIZE.
// Not found (or excluded by the mask): ERROR_NO_MORE_FILES.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindClose(HDIR hDir);  // ERROR_INVALID_HANDLE for an unknown handle

// Application types.
#define FAPPTYP_NOTSPEC         0x0000
#define FAPPTYP_NOTWINDOWCOMPAT 0x0001
#define FAPPTYP_WINDOWCOMPAT    0x0002
#define FAPPTYP_WINDOWAPI       0x0003
#define FAPPTYP_BOUND           0x0008
#define FAPPTYP_DLL             0x0010
#define FAPPTYP_DOS             0x0020
#define FAPPTYP_PHYSDRV         0x0040
#define FAPPTYP_VIRTDRV         0x0080

// Reads the file's header and tells what kind of program it is:
//  ELF program (also a position-independent one) -> WINDOWAPI when it needs
//  a Qt GUI, GTK/GDK, X11/xcb or Wayland client library, else WINDOWCOMPAT;
//  ELF shared library -> DLL; "#!" script -> WINDOWCOMPAT;
//  MZ without a new header -> DOS; NE/LE/LX/PE -> their own program type
//  bits, DLL for a library, BOUND for an NE program with a whole DOS part.
// No executable (also an object file or core dump): ERROR_INVALID_EXE_SIGNATURE.
// A header that claims a format but does not hold together:
// ERROR_BAD_EXE_FORMAT. A module its linker marked as not loadable:
// ERROR_EXE_MARKED_INVALID. An unreadable file: ERROR_SHARING_VIOLATION.
APIRET DosQueryAppType(PCSZ pszName, PULONG pFlags);

// Country information: only the fields the viewer reads are kept.
struct COUNTRYCODE {
    ULONG country;   // 0: the one in effect
    ULONG codepage;  // 0: the one in effect
};
using PCOUNTRYCODE = COUNTRYCODE*;

struct COUNTRYINFO {
    ULONG country;
    ULONG codepage;
    ULONG fsDateFmt;           // 0 month-day-year, 1 day-month-year, 2 year-month-day
    CHAR szDateSeparator[16];  // UTF-8, may be longer than one character
    CHAR szTimeSeparator[16];
    UCHAR fsTimeFmt;                // 0: 12-hour clock, 1: 24-hour clock
    CHAR szThousandsSeparator[16];  // between groups of three digits, UTF-8
};
using PCOUNTRYINFO = COUNTRYINFO*;

// The user's date and time conventions (LC_TIME, through the locale data of
// the toolkit, so no generated C library locales are needed). The C locale:
// month-day-year with "/" and ":" and the 24-hour clock, digits grouped
// with ",". Only country 0 and
// code page 0; a date format the layer cannot read gives
// ERROR_NLS_NO_CTRY_CODE.
APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual);

// ---------------------------------------------------------------------------
// Watching a shown file: growth, truncation, the name given to another file
// (rotation), the file gone. A watch posts the caller's event semaphore when
// something may have changed; the caller then asks for the facts as they
// are at that moment and decides from them, never from the kinds of events
// that came. Nothing is queued per event: any number of changes between two
// queries cost one word and at most one post.
// ---------------------------------------------------------------------------
using HWATCH = LHANDLE;
using PHWATCH = HWATCH*;
using PFNWATCH = void (*)(PVOID pArg);

// DosOpenWatch flWatch
#define WATCH_POLL 0x0001  // use no kernel notification: DosCheckWatch finds the changes

// WATCHFACTS ulMode
#define WATCH_MODE_NOTIFY 1  // the kernel reports changes as they happen
#define WATCH_MODE_POLL   2  // changes are found only by DosCheckWatch (on a timer)

// WATCHFACTS flChanges: what was noticed since the last query. Advice only:
// events of one kind may come without a change, and the facts decide.
#define WATCH_WRITTEN 0x0001  // the file was written or cut (grown, truncated, rewritten)
#define WATCH_ATTRIB  0x0002  // its status changed (also its link count: an unlink)
#define WATCH_NAME    0x0004  // the name was created, moved or removed in its directory
#define WATCH_MOVED   0x0008  // the file itself was moved or deleted
#define WATCH_POLLED  0x0010  // DosCheckWatch saw the facts differ
#define WATCH_LOST    0x0020  // events were lost; if they can no longer come, ulMode is now POLL

struct WATCHFACTS {
    ULONG ulMode;     // WATCH_MODE_*
    ULONG flChanges;  // WATCH_* since the last query (cleared by this one)
    // The file the watch's handle holds open (it stays that file whatever
    // happens to its name).
    ULONGLONG cbFile;    // its size now
    ULONGLONG idDevice;  // its identity: device and inode
    ULONGLONG idInode;
    ULONGLONG nsLastWrite;  // its last write, ns since 1970
    ULONG cLinks;           // 0: no name leads to it any more
    // The name as given, looked up now (symbolic links followed).
    APIRET rcName;     // NO_ERROR: a regular file is there; else why not
    BOOL fNameExists;  // rcName == NO_ERROR
    BOOL fSameFile;    // the name leads to the handle's file
    ULONGLONG cbName;  // the size of the file the name leads to (0: none)
    ULONGLONG idNameDevice;
    ULONGLONG idNameInode;
};
using PWATCHFACTS = WATCHFACTS*;

// Watches the regular file pszPath, which hFile (from DosOpen) holds open;
// hFile is duplicated, so the caller may close its own handle at any time.
// hev (may be NULLHANDLE) is posted, and pfn(pArg) (may be NULL) called,
// when a change is noticed and none has been since the last DosQueryWatch.
// pfn runs on the watch's own thread (or in DosCheckWatch's caller): it must
// be short and must not close or check the watch. A relative name is taken against
// the current directory of this moment.
// Errors: a missing path ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, a
// directory or anything else but a regular file ERROR_ACCESS_DENIED, a bad
// hFile ERROR_INVALID_HANDLE, too long a name ERROR_FILENAME_EXCED_RANGE,
// flWatch bits unknown ERROR_INVALID_PARAMETER, no descriptor left
// ERROR_TOO_MANY_OPEN_FILES. When the kernel's notification is not to be
// had (not offered, its limits reached, a network file system that reports
// only local changes) the watch opens in WATCH_MODE_POLL. If the name
// already leads to another file, the watch is posted at once.
APIRET DosOpenWatch(PCSZ pszPath, HFILE hFile, HEV hev, PFNWATCH pfn, PVOID pArg, ULONG flWatch,
                    PHWATCH phw);

// The facts now, clearing flChanges. Reset the semaphore BEFORE asking:
// a change after the question then posts it again, one before is in the facts.
APIRET DosQueryWatch(HWATCH hw, PWATCHFACTS pFacts);

// Compares the facts with those of the last query or check and, when they
// differ, notes WATCH_POLLED and posts as a change would. Cheap (two stats):
// call it on a timer in every mode, as the only source of changes in
// WATCH_MODE_POLL and as a safety net otherwise. *pfChanged (may be NULL)
// tells whether the facts differed.
APIRET DosCheckWatch(HWATCH hw, PBOOL pfChanged);

// Stops the watch: once it returns, neither the semaphore is posted nor
// the function called by this watch again. Safe while changes arrive.
APIRET DosCloseWatch(HWATCH hw);
