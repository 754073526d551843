// A seam for tests of the callers: makes the writes of one key fail as a
// full or read-only disk would, so that the handling of a failed save can be
// exercised while the other records are still written.
#pragma once

#include "platform/pmdef.h"

// While pszKey is set (null clears it), PrfWriteProfileData of that key, in
// any application, fails without touching the profile.
void PrfTestFailWritesOf(PCSZ pszKey);
