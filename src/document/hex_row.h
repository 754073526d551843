// One row of the hex view, formatted from its bytes by tables.
#pragma once

#include "platform/pmdef.h"

// Writes the HEX_ROW_WIDTH characters of the hex row of the cb bytes (1 to
// 16) at pb, which lie at file offset ulOffset, to pch: the offset as
// "hhhh:hhhh", the bytes' pairs with "-" after the eighth, and between two
// "*" the character column, control bytes and 0x80 shown as ".".
void FormatHexRow(const BYTE* pb, ULONG cb, ULONG ulOffset, char* pch);
