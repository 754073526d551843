// What the kinds of input share inside the source library: the source
// record, the spool file and its limit, and the decoders of compressed
// files, each reading the packed file from its start and handing the
// decoded bytes, in order, to a sink (the spool). Decoders run on the
// source's own threads, never the window's.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/source.h"

struct InputSource {
    int fdIn = -1;                   // the pipe, FIFO or packed file being read
    int fdSpool = -1;                // the spool the document reads
    int efdStop = -1;                // written once when the source is closed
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

// Gives the source (its fdIn set, if it reads one) its spool file, its stop
// event and its limit, then runs fnCopy(ps) on a thread of the source's own;
// 0 with *phs, or the platform's error code, fdIn closed then too.
APIRET StartSpooledSource(std::unique_ptr<InputSource> ps, std::function<void(InputSource*)> fnCopy,
                          HSOURCE* phs);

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

// Reads cb bytes of fd from offset off with pread (EINTR retried): -1 on
// error (errno), else the bytes read, short only at the end of the file.
ssize_t ReadAt(int fd, void* pv, size_t cb, ULONGLONG off);

// A regular file opened for reading, or -1 with errno. A FIFO or a device is
// not opened at all: a FIFO's open would let a writer waiting for a reader
// go on, and its close then cut that writer off.
int OpenRegularFile(PCSZ pszName);

// The packing of the open file fd by its first bytes (read at offset 0).
ULONG PackingOfFile(int fd);

// The files of pszName's rotated set, oldest first, pszName itself last:
// its siblings in its folder named NAME.N (the highest N oldest) and
// logrotate's NAME-YYYYMMDD, NAME-YYYYMMDDHH and NAME-YYYY-MM-DD (dates
// ascending, before the numbered ones), each with or without a packing
// suffix (.gz, .bz2, .xz, .zst); ties by modification time. Only regular
// files count. Without siblings, pszName alone.
std::vector<std::string> FindRotatedParts(PCSZ pszName);

// Where decoded bytes go, in order.
struct UnpackSink {
    virtual ~UnpackSink() = default;
    // Takes the next cb decoded bytes; false stops the decoder (the spool's
    // limit was reached, its write failed, or the source is being closed).
    // A decoder busy a while without output asks with cb 0 whether to go on.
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
// descriptor's position is not used) of packing ulPack into the sink;
// PACK_NONE hands over the file's bytes as they are. Decoding needs memory
// it could not get: SOURCE_FAILED.
UnpackEnd UnpackFile(int fdIn, ULONG ulPack, UnpackSink& sink);

// gzip, one member or many, each member's CRC32 and size checked.
UnpackEnd UnpackGzip(int fdIn, UnpackSink& sink);

// xz, one stream or many (and the padding between them), its blocks decoded
// on up to cThreads threads at once within a bounded memory.
UnpackEnd UnpackXz(int fdIn, UnpackSink& sink, unsigned cThreads);

// zstd, one frame or many, skippable frames skipped.
UnpackEnd UnpackZstd(int fdIn, UnpackSink& sink);

// bzip2, one stream or many, its blocks decoded on cThreads threads at once
// and handed out in order.
UnpackEnd UnpackBzip2(int fdIn, UnpackSink& sink, unsigned cThreads);
