// The decoders of compressed files, each reading the packed file from its
// start and handing the decoded bytes, in order, to a sink (the spool).
// Each runs on the source's own threads, never the window's.
#pragma once

#include <cstddef>

#include "source/source.h"

// Where decoded bytes go, in order.
struct UnpackSink {
    virtual ~UnpackSink() = default;
    // Takes the next cb decoded bytes; false stops the decoder (the spool's
    // limit was reached, its write failed, or the source is being closed).
    virtual bool Take(const char* pb, size_t cb) = 0;
};

// How a decoder ended: SOURCE_ENDED at the end of the data (every stream,
// member or frame of it), SOURCE_DAMAGED at damage or a cut (offDamageIn:
// the packed offset where the data stopped making sense), or the sink's stop
// (ulState SOURCE_ENDED with fStopped).
struct UnpackEnd {
    ULONG ulState = SOURCE_ENDED;
    ULONGLONG offDamageIn = 0;
    bool fStopped = false;
};

// bzip2, one stream or many, its blocks decoded on cThreads threads at once
// and handed out in order.
UnpackEnd UnpackBzip2(int fdIn, UnpackSink& sink, unsigned cThreads);
