// The viewer's and the platform's one rule for not cutting a UTF-8
// character: where a text may end or a piece of it begin so that no
// character is split.
#pragma once

#include <cstddef>

namespace kv {

// TRUE for the bytes that go on a character (10xxxxxx), never begin one.
constexpr bool Utf8IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The bytes of pch (cch long) that fit in cbMax bytes, moved back to the
// start of a character when the cut would split one.
inline std::size_t Utf8FitLength(const char* pch, std::size_t cch, std::size_t cbMax) {
    if (cch <= cbMax)
        return cch;
    std::size_t n = cbMax;
    while (n > 0 && Utf8IsContinuation(static_cast<unsigned char>(pch[n])))
        --n;
    return n;
}

// As Utf8FitLength, but moving back at most cbBackMax bytes: when no
// character begins that near the cut (a run of stray continuation bytes),
// the cut stays at cbMax, so that a caller cutting a text into pieces never
// gets a piece of length 0.
inline std::size_t Utf8FitLengthNear(const char* pch, std::size_t cch, std::size_t cbMax,
                                     std::size_t cbBackMax) {
    if (cch <= cbMax)
        return cch;
    const std::size_t nLow = cbMax > cbBackMax ? cbMax - cbBackMax : 0;
    std::size_t n = cbMax;
    while (n > nLow && Utf8IsContinuation(static_cast<unsigned char>(pch[n])))
        --n;
    return Utf8IsContinuation(static_cast<unsigned char>(pch[n])) ? cbMax : n;
}

// The length of pch (cb bytes) without its last character when that one is
// cut short: its lead byte announces more bytes than follow it. Stray
// continuation bytes with no lead before them are kept.
inline std::size_t Utf8CompleteLength(const char* pch, std::size_t cb) {
    std::size_t i = cb;
    while (i > 0 && Utf8IsContinuation(static_cast<unsigned char>(pch[i - 1])))
        --i;
    if (i == 0)
        return cb;
    const unsigned char b = static_cast<unsigned char>(pch[i - 1]);
    const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    return cb - (i - 1) < n ? i - 1 : cb;
}

// The offset past the continuation bytes from ib on, stepping over at most
// cbMax of them; the caller keeps ib + cbMax within pch.
inline std::size_t Utf8SkipContinuation(const char* pch, std::size_t ib, std::size_t cbMax) {
    const std::size_t ibEnd = ib + cbMax;
    while (ib < ibEnd && Utf8IsContinuation(static_cast<unsigned char>(pch[ib])))
        ++ib;
    return ib;
}

}  // namespace kv
