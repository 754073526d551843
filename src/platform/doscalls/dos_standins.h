// A test build's way to make thread creation fail, so that the path a
// caller takes when no thread can be started is exercised. The program
// leaves it null. Nothing in the viewer includes this header.
#pragma once

#include <atomic>

namespace kv::dos {

// While set and returning true, DosCreateThread fails with
// ERROR_NOT_ENOUGH_MEMORY.
extern std::atomic<bool (*)()> g_pfnRefuseThread;

}  // namespace kv::dos
