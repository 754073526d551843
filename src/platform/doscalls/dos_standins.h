// A test build's way to make thread creation and the country query fail,
// and reads slow, so that the paths a caller takes then are exercised. The
// program leaves them null. Nothing in the viewer includes this header.
#pragma once

#include <atomic>

namespace kv::dos {

// While set and returning true, DosCreateThread fails with
// ERROR_NOT_ENOUGH_MEMORY.
extern std::atomic<bool (*)()> g_pfnRefuseThread;

// While not NO_ERROR, DosQueryCtryInfo fails with it, so that the path
// taken when the country's conventions are not available is exercised.
extern std::atomic<unsigned long> g_rcRefuseCountryInfo;

// While set, DosReadAt calls it before it reads cb bytes at ullOffset, on
// the reading thread: a test's slow or hung file system.
extern std::atomic<void (*)(unsigned long long ullOffset, unsigned long cb)> g_pfnBeforeRead;

}  // namespace kv::dos
