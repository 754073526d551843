// The regular-expression component: Perl-compatible patterns (PCRE2, UTF-8,
// Unicode properties), compiled once into a record that the caller releases,
// then matched against texts of a given length (a text may hold NUL bytes).
//
// A record may be used by several threads, one match at a time: RegExecute
// serialises on the record, so a scan still finishing its row cannot disturb
// the next scan's use of the same record.
#pragma once

#include "platform/pmdef.h"

using PCCH = const char*;

// The compiled record. Only its first field is meant to be read: after a
// successful RegExecute it addresses the first character of the match
// within the text. The rest belongs to the component.
struct REGEXP {
    PCCH pchMatch;
    ULONG cbMatch;  // bytes of the match
};
using PREGEXP = REGEXP*;

// Compiles the NUL-terminated pattern (UTF-8; invalid UTF-8 fails). Null
// when it does not compile; RegQueryError then tells why.
PREGEXP RegCompile(PCSZ pszPattern);

// RegCompile for texts that are all ASCII (REG_ASCII_TEXT): on those it
// finds what RegCompile's record finds, without the cost of Unicode
// properties; on other texts the two may differ.
#define REG_ASCII_TEXT 1
PREGEXP RegCompileEx(PCSZ pszPattern, ULONG flOptions);

// Nonzero when the cbText bytes at pchText (valid UTF-8) hold a match; the
// record's pchMatch is then its start. pusReserved1/2 may be null and are
// set to 0. A test that reaches the match, depth or heap limit counts as no
// match; RegLimitReached then tells so.
USHORT RegExecute(PREGEXP pre, PCCH pchText, ULONG cbText, PUSHORT pusReserved1,
                  PUSHORT pusReserved2);

// RegExecute for a match starting at ibFrom or later: the bytes before it
// are the text's context (lookbehind, \b), and ^ does not match at ibFrom
// unless it is 0. REG_NOT_EOL: the text goes on after cbText, so $ does not
// match at its end. ibFrom must start a character.
#define REG_NOT_EOL 1
USHORT RegExecuteFrom(PREGEXP pre, PCCH pchText, ULONG cbText, ULONG ibFrom, ULONG flOptions);

// Releases a record of RegCompile; null is ignored.
void RegRelease(PREGEXP pre);

// The reason the calling thread's last failed RegCompile gave, and the
// offset in bytes of the pattern where it failed. FALSE when the last
// compile of this thread succeeded (or none was made).
BOOL RegQueryError(PSZ pszReason, ULONG cbReason, PULONG pulOffset);

// TRUE when the calling thread's last RegExecute gave up at a limit.
BOOL RegLimitReached();
