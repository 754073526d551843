// The kinds of input below the document. Every input is handed to the
// document as a file it reads by a path with pread: a plain file is its
// own path; a pipe (standard input, a FIFO) is copied as it arrives into
// an unlinked spool file (spool.cpp) that only grows, and the document reads
// that file, following it as it grows. What the window asks of a source is
// the path to read, the bytes known so far and whether more may come; it
// never learns how the bytes got there.
//
// Threads: a spool copies on a thread of its own; QuerySource may be called
// from any thread; OpenPipeSource and CloseSource belong to the caller that
// owns the source (the window's thread).
#pragma once

#include "platform/doscalls/doscalls.h"
#include "platform/pmdef.h"

// What a source is doing.
#define SOURCE_GROWING 0  // more may come (the pipe's writer is open)
#define SOURCE_ENDED   1  // complete: the writer closed, or a read of the pipe failed
#define SOURCE_FULL    2  // stopped at its limit; what came before it is kept
#define SOURCE_FAILED  3  // the spool file could not be written (its disk is full)
#define SOURCE_DAMAGED \
    4  // compressed data ended in damage or was cut short: the bytes before it are kept

// How a file's bytes are packed, told by its first bytes (never its name).
#define PACK_NONE  0
#define PACK_GZIP  1  // one member or many
#define PACK_BZIP2 2  // one stream or many
#define PACK_XZ    3
#define PACK_ZSTD  4

struct SourceFacts {
    ULONGLONG cbKnown = 0;  // bytes the path holds for the document
    ULONGLONG cbLimit = 0;  // where a spool stops
    ULONG ulState = SOURCE_ENDED;
    ULONG ulPack = PACK_NONE;   // a compressed file's packing (a rotated set: PACK_NONE)
    ULONGLONG cbPacked = 0;     // a compressed file's own size on disk
    ULONGLONG offDamageIn = 0;  // SOURCE_DAMAGED: the compressed offset of the damage
                                // (a rotated set: of its first damaged part's, which
                                // the part's fDamaged tells)
};

// One file of a rotated set, as its bytes lie in the set's spool.
struct SourcePart {
    CHAR szName[CCHMAXPATH] = "";  // the part's own path
    ULONG ulPack = PACK_NONE;
    ULONGLONG offStart = 0;     // where its bytes start in the document
    ULONGLONG cbBytes = 0;      // its (decompressed) bytes spooled so far
    BOOL fNewest = FALSE;       // the part that is followed as it grows
    BOOL fDamaged = FALSE;      // its packed data ended in damage: the bytes before it are kept
    ULONGLONG offDamageIn = 0;  // fDamaged: the packed offset in the part where it ended
};

struct InputSource;
using HSOURCE = InputSource*;

// Starts spooling the pipe (or FIFO, terminal, socket) fdIn, which the
// source takes over and closes: a thread copies its bytes as they arrive
// into an unlinked file of mode 0600 under $XDG_CACHE_HOME (or ~/.cache,
// then $TMPDIR, then /tmp) until the writer closes or the limit is
// reached. The limit is the free space of the spool's file system less
// 1 GiB, unless SetSpoolLimit chose one. 0 with *phs, or the platform's
// error code (fdIn is closed then too).
APIRET OpenPipeSource(int fdIn, HSOURCE* phs);

// The same for the FIFO pszName, opened without waiting for a writer: the
// spool waits on its own thread for one, and ends when the last writer
// has come and gone.
APIRET OpenFifoSource(PCSZ pszName, HSOURCE* phs);

// The packing of the file pszName by its first bytes: PACK_*; PACK_NONE
// also for a file that cannot be read (its open then tells why).
ULONG QueryPacking(PCSZ pszName);

// The packing's own name, for the title and File Info: "gzip", "bzip2",
// "xz", "zstd" ("" for PACK_NONE).
PCSZ PackingName(ULONG ulPack);

// Starts decompressing the compressed file pszName, on threads of the
// source's own, into a spool as above; the spool ends (SOURCE_ENDED) at the
// end of the data, or at damage (SOURCE_DAMAGED, offDamageIn telling where),
// or at the limit (SOURCE_FULL). 0 with *phs, or the platform's error code.
APIRET OpenPackedSource(PCSZ pszName, HSOURCE* phs);

// Starts the rotated set of pszName (app.log with app.log.1, app.log.2.gz
// ... and logrotate's app.log-YYYYMMDD names) as one spool: the parts
// oldest first, each decompressed as above, then the newest part (pszName
// itself) followed as it grows while the source is open.
APIRET OpenRotatedSource(PCSZ pszName, HSOURCE* phs);

// The parts of a rotated set: how many (0 for any other source), and the
// part that holds the document's byte offOffset (FALSE if none does).
ULONG QuerySourcePartCount(HSOURCE hs);
BOOL QuerySourcePart(HSOURCE hs, ULONGLONG offOffset, SourcePart* psp);

// The part iPart of a rotated set in the spool's order, 0 the oldest
// (FALSE past the last): also the parts that gave no bytes, such as a
// part damaged from its start.
BOOL QuerySourcePartAt(HSOURCE hs, ULONG iPart, SourcePart* psp);

// The limit of the spools started from now on; 0 puts the default back.
void SetSpoolLimit(ULONGLONG cbLimit);

// The path the document reads (valid while the source is open).
PCSZ SourceReadPath(HSOURCE hs);

void QuerySource(HSOURCE hs, SourceFacts* psf);

// Stops the copying (the pipe is closed: its writer sees it gone) and
// closes the spool; the file's space comes back once the document lets go
// of it too.
void CloseSource(HSOURCE hs);
