// Thread creation that fails, as when memory runs out.
#include "support/testseam/testseam.h"

#include "platform/doscalls/dos_standins.h"

void DosTestFailThreadCreation(BOOL fFail) {
    kv::dos::g_pfnRefuseThread.store(fFail ? +[] { return true; } : nullptr);
}
