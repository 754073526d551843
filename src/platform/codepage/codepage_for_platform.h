// The code pages' tables and UTF-8 steps that the drawing layer shares with
// the decoding here: offered to the platform libraries only.
#pragma once

#include "platform/pmdef.h"

#include <cstddef>

namespace kv::gpi {

// One IBM single-byte code page as published: control bytes still map to the
// Unicode control characters.
struct RawCodePage {
    unsigned uCodePage;
    bool fPc;                // a PC (ASCII-based) page, not EBCDIC
    const char16_t* pTable;  // 256 entries
};

extern const RawCodePage kRawCodePages[];
extern const int kRawCodePageCount;

// The ISO 8859 and Windows pages by their CCSIDs (819, 912, 915, 923, 1250,
// 1251, 1252), ASCII-based like the PC pages; their bytes 0x80 to 0x9F
// that are controls show as a blank.
extern const RawCodePage kLatinCodePages[];
extern const int kLatinCodePageCount;

// The published table of a single-byte page (IBM or Latin), or null.
const RawCodePage* FindRawCodePage(unsigned uCodePage);

// TRUE for the pages text can be drawn in: the sixteen IBM pages, the
// Latin pages and 1208.
bool IsSupportedCodePage(unsigned uCodePage);

// The 256 characters a screen shows for the bytes of a single-byte page:
// the published table with the PC graphic characters in place of control
// codes (byte 0 and the controls without a PC glyph show as a blank).
// For 1208 this is the table of 850, used for bytes that are not valid
// UTF-8. Null for an unsupported page.
const char16_t* DisplayTable(unsigned uCodePage);

// What a screen shows for a Unicode control character below U+10000: its PC
// glyph for the C0 codes and DEL, a blank for the C1 codes, a hyphen for
// the soft hyphen; anything else as itself.
char16_t ShowControl(char16_t ch);

// Length of the valid UTF-8 sequence at pb (at most cb bytes), or 0 when the
// byte there does not begin one; cp takes its character. Overlong forms,
// surrogates and values past U+10FFFF are invalid.
std::size_t Utf8Sequence(const unsigned char* pb, std::size_t cb, char32_t& cp);

// The number of bytes (0-3) at the end of pb that begin a valid UTF-8
// sequence the buffer cuts short: a string drawn in pieces may split a
// character between two pieces.
std::size_t Utf8IncompleteTail(const unsigned char* pb, std::size_t cb);

}  // namespace kv::gpi
