// Cutting UTF-8 text to fit a caller's buffer, for the layer's calls that
// copy a text out: a cut never ends inside a character, so the copy stays
// valid UTF-8. Nothing in the viewer includes this header.
#pragma once

#include <cstddef>

namespace kv {

// The bytes of pch (cch long) that fit in cbMax bytes, moved back to the
// start of a character when the cut would split one.
inline std::size_t Utf8FitLength(const char* pch, std::size_t cch, std::size_t cbMax) {
    if (cch <= cbMax)
        return cch;
    std::size_t n = cbMax;
    while (n > 0 && (static_cast<unsigned char>(pch[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace kv
