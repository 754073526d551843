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

struct SourceFacts {
    ULONGLONG cbKnown = 0;  // bytes the path holds for the document
    ULONGLONG cbLimit = 0;  // where a spool stops
    ULONG ulState = SOURCE_ENDED;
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

// The limit of the spools started from now on; 0 puts the default back.
void SetSpoolLimit(ULONGLONG cbLimit);

// The path the document reads (valid while the source is open).
PCSZ SourceReadPath(HSOURCE hs);

void QuerySource(HSOURCE hs, SourceFacts* psf);

// Stops the copying (the pipe is closed: its writer sees it gone) and
// closes the spool; the file's space comes back once the document lets go
// of it too.
void CloseSource(HSOURCE hs);
