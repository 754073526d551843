// Unicode simple case folding of one character: ASCII inline, the rest
// through the two-stage table of case_fold_table.cpp.
#include "platform/codepage/case_fold_internal.h"
#include "platform/codepage/codepage.h"

ULONG GpiFoldCase(ULONG ulChar) {
    if (ulChar < 0x80)
        return (ulChar >= 'A' && ulChar <= 'Z') ? ulChar + 32 : ulChar;
    if (ulChar > 0x10FFFF)
        return ulChar;
    return static_cast<ULONG>(static_cast<int32_t>(ulChar) +
                              kv::cp::kFoldDelta[kv::cp::kFoldBlock[ulChar >> 7]][ulChar & 127]);
}
