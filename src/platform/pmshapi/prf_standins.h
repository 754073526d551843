// A test build's way to make profile writes fail as a full or read-only
// disk would. The program leaves it empty. Nothing in the viewer includes
// this header.
#pragma once

#include "platform/pmdef.h"

#include <functional>

namespace kv::prf {

// While set, a write it answers true for fails without touching the profile.
std::function<bool(PCSZ pszApp, PCSZ pszKey)>& WriteRefusal();

}  // namespace kv::prf
