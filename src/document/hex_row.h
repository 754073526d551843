// One row of the hex view, formatted from its bytes by tables.
#pragma once

#include "platform/doscalls/doscalls.h"
#include "platform/pmdef.h"

// Writes the HEX_ROW_WIDTH characters of the hex row of the cb bytes (1 to
// 16) at pb, which lie at file offset ullOffset, to pch: the offset as
// "hhhh:hhhh" (past 4 GiB wider, into the blanks around it), the bytes' pairs with "-" after the
// eighth, and between two
// "*" the character column, control bytes and 0x80 shown as ".".
void FormatHexRow(const BYTE* pb, ULONG cb, ULONGLONG ullOffset, char* pch);
