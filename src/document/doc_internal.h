// Shared between the loader and the formatter; not for other subsystems.
#pragma once

#include "document/document.h"

// Creates the document's lock and events once; FALSE when that failed.
BOOL DocSemaphoresReady();

// The first CR or LF in [pb, pbEnd), or pbEnd.
const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd);

// One chunk of the line index (LINE_CHUNK entries), or null when memory
// has run out. Kept in a source of its own.
PULONG AllocLineChunk();

// The chunk table for a file of cbFile bytes (it never holds more lines
// than bytes) with its first chunk; FALSE when either cannot be allocated.
BOOL AllocLineIndex(ULONG cbFile);
// Releases the chunks and the table.
void FreeLineIndex();
