// The table of Unicode simple case folding (case_fold_table.cpp, generated):
// a code point c folds to c + kFoldDelta[kFoldBlock[c >> 7]][c & 127].
#pragma once

#include <cstdint>

namespace kv::cp {

extern const uint16_t kFoldBlock[0x110000 >> 7];
extern const int32_t kFoldDelta[][128];
extern const unsigned kFoldDeltaRows;

}  // namespace kv::cp
