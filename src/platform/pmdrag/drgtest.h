// A seam for tests of drop targets: a drag of the given paths made without a
// drag source, to pass as mp1 of DM_ messages.
#pragma once

#include "platform/pmdrag/pmdrag.h"

// Each path becomes one item (split at its last "/" into container and
// source name); a path that does not begin with "/" stands for an item that
// is not a local file (empty names).
PDRAGINFO DrgTestCreateDraginfo(const char* const* apszPaths, ULONG cPaths,
                                USHORT usOperation);
void DrgTestDestroyDraginfo(PDRAGINFO pdinfo);
