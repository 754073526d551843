// Profile writes that fail as on a full or read-only disk.
#include "support/testseam/testseam.h"

#include "platform/pmshapi/prf_standins.h"

#include <string>

void PrfTestFailWritesOf(PCSZ pszKey) {
    if (!pszKey) {
        kv::prf::WriteRefusal() = nullptr;
        return;
    }
    kv::prf::WriteRefusal() = [strKey = std::string(pszKey)](PCSZ, PCSZ pszWritten) {
        return pszWritten && strKey == pszWritten;
    };
}

void PrfTestSetProfileLimit(ULONG cbLimit) {
    kv::prf::ProfileLimitOverride() = cbLimit;
}
