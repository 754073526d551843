// Replaces the document's allocation of line-index memory in the test
// binaries that link line_chunk_seam.cpp, so that a test can let memory run
// out for the index.
#pragma once

#include "platform/pmdef.h"

// Chunks that may still be allocated; -1 (the default) for no limit.
void LineChunkSeamAllow(LONG cChunks);
