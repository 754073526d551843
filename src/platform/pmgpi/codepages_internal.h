// The code pages as the presentation spaces draw them, into a QString.
// Internal to the drawing layer (and its tests); the tables themselves are
// platform/codepage/codepage_for_platform.h.
#pragma once

#include "platform/codepage/codepage_for_platform.h"
#include "platform/pmdef.h"

#include <QString>

#include <cstddef>

namespace kv::gpi {

// Appends the characters shown for cb bytes drawn in uCodePage to str.
void DecodeForDisplay(unsigned uCodePage, const unsigned char* pb, std::size_t cb, QString& str);

}  // namespace kv::gpi
