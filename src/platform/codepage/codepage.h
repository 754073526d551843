// The characters of a code page as text, without the window system: a row's
// bytes decoded in one of the viewer's pages, whether a page keeps ASCII,
// and Unicode simple case folding. The drawing layer (pmgpi.h) offers the
// same calls; the scan engine reaches them here.
#pragma once

#include "platform/pmdef.h"

// Every byte is one character, as in the hex view's character column: under
// 1208 a byte of 0x80 and above is then taken as in 850.
#define CPD_SINGLEBYTE 0x0001L
// The characters as text output draws them rather than as the page defines
// them: a control byte as its PC graphic (0x01 as U+263A), byte 0 and the
// controls without one as a blank, the soft hyphen as a hyphen; what a
// copy of the window's text gives.
#define CPD_SHOWN 0x0002L

// Decodes cb bytes of ulCodePage: the sixteen IBM pages by their tables (the
// PC pages ASCII below 0x80), 1208 as UTF-8 with invalid bytes as in 850;
// control bytes stay control characters unless fl holds CPD_SHOWN. An
// unknown page reads as 850.
// GpiDecodeCpToUtf8 writes valid UTF-8 (room for 3 * cb bytes) and returns
// the bytes written; GpiDecodeCpToUtf32 writes one character per element
// (room for cb) and returns the count.
ULONG GpiDecodeCpToUtf8(ULONG ulCodePage, const UCHAR* pb, ULONG cb, ULONG fl, PCH pchOut);
ULONG GpiDecodeCpToUtf32(ULONG ulCodePage, const UCHAR* pb, ULONG cb, ULONG fl, PULONG pulOut);

// TRUE when the page shows the bytes 0x00 to 0x7F as ASCII and no byte
// above as an ASCII character (the PC pages and 1208).
BOOL GpiCpKeepsAscii(ULONG ulCodePage);

// Unicode simple case folding of one character.
ULONG GpiFoldCase(ULONG ulChar);
