// A seam for tests of the callers: makes thread creation fail so that the
// path taken when a thread cannot be started can be exercised.
#pragma once

#include "platform/pmdef.h"

// While set, DosCreateThread fails with ERROR_NOT_ENOUGH_MEMORY.
void DosTestFailThreadCreation(BOOL fFail);

// While rc is not NO_ERROR, DosQueryCtryInfo fails with it, so that the
// path taken when the country's conventions are not available can be
// exercised.
void DosTestFailCountryInfo(APIRET rc);
