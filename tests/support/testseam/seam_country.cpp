// The country query that fails, as when the conventions are not available.
#include "support/testseam/testseam.h"

#include "platform/doscalls/dos_standins.h"

void DosTestFailCountryInfo(APIRET rc) {
    kv::dos::g_rcRefuseCountryInfo.store(rc);
}
