// A test build's way to make profile writes fail as a full or read-only
// disk would. The program leaves it empty. Nothing in the viewer includes
// this header.
#pragma once

#include "platform/pmdef.h"

#include <cstddef>
#include <functional>

namespace kv::prf {

// While set, a write it answers true for fails without touching the profile.
std::function<bool(PCSZ pszApp, PCSZ pszKey)>& WriteRefusal();

// While nonzero, the largest profile file readers take and writers write,
// in place of the program's limit (so that a test need not write 64 MiB).
std::size_t& ProfileLimitOverride();

}  // namespace kv::prf
