// What the kinds of input share inside the source library: the source
// record, the spool file and its limit, and the decoders of compressed
// files, each reading the packed file from its start and handing the
// decoded bytes, in order, to a sink (the spool). Decoders run on the
// source's own threads, never the window's.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/source.h"

struct InputSource {
    int fdIn = -1;     // the pipe, FIFO or packed file being read
    int fdSpool = -1;  // the spool the document reads
    int efdStop = -1;  // written once when the source is closed
    std::atomic<bool> fStop{false};  // set before efdStop is written
    ULONGLONG cbLimit = 0;
    std::atomic<ULONGLONG> cbSpooled{0};
    std::atomic<ULONG> ulState{SOURCE_GROWING};
    ULONG ulPack = PACK_NONE;
    ULONGLONG cbPacked = 0;
    std::atomic<ULONGLONG> offDamageIn{0};
    char szPath[48] = "";
    // A rotated set's parts, in the order of the spool (under mtxParts).
    std::mutex mtxParts;
    std::vector<SourcePart> vParts;
    std::thread thread;
};

// The platform's error code for errno e.
APIRET SourceErrorOf(int e);

// A new unlinked spool file of mode 0600: the user's cache folder first
// ($XDG_CACHE_HOME, ~/.cache: on disk, where /tmp may be memory), then
// $TMPDIR, then /tmp. -1 with errno if none can be made.
int OpenSpoolFile();

// Where a spool in fdSpool's file system stops: SetSpoolLimit's choice, else
// the free space less 1 GiB.
ULONGLONG SpoolLimit(int fdSpool);

// Writes all cb bytes to fd (EINTR retried); false on a failed write.
bool WriteAllTo(int fd, const char* pb, size_t cb);

// Where decoded bytes go, in order.
struct UnpackSink {
    virtual ~UnpackSink() = default;
    // Takes the next cb decoded bytes; false stops the decoder (the spool's
    // limit was reached, its write failed, or the source is being closed).
    virtual bool Take(const char* pb, size_t cb) = 0;
};

// How a decoder ended: SOURCE_ENDED at the end of the data (every stream,
// member or frame of it), SOURCE_DAMAGED at damage or a cut (offDamageIn:
// the packed offset where the data stopped making sense), or stopped by
// the sink (fStopped).
struct UnpackEnd {
    ULONG ulState = SOURCE_ENDED;
    ULONGLONG offDamageIn = 0;
    bool fStopped = false;
};

// Decodes the whole packed file fdIn (read from offset 0 with pread, so the
// descriptor's position is not used) of packing ulPack into the sink.
UnpackEnd UnpackFile(int fdIn, ULONG ulPack, UnpackSink& sink);

// bzip2, one stream or many, its blocks decoded on cThreads threads at once
// and handed out in order.
UnpackEnd UnpackBzip2(int fdIn, UnpackSink& sink, unsigned cThreads);
