// Shared between the loader and the formatter; not for other subsystems.
#pragma once

#include "document/document.h"

// Creates the document's lock and events once; FALSE when that failed.
BOOL DocSemaphoresReady();

// The first CR or LF in [pb, pbEnd), or pbEnd.
const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd);
