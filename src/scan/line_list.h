// A compact ascending list of row numbers: rows in blocks of 128, each
// block a 64-bit start and the distances after it as variable-length
// numbers, so that dense rows take about a byte each and no row more than
// eight. Never shared between threads without the owner's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pmdef.h"

class LineList {
public:
    void Append(ULONGLONG ullRow);  // rows strictly ascending
    ULONGLONG Count() const { return m_cRows; }
    ULONGLONG At(ULONGLONG i) const;  // i < Count(); fast (block index)
    // Index of the first listed row >= ullRow (Count() when none).
    ULONGLONG LowerBound(ULONGLONG ullRow) const;
    size_t BytesUsed() const;
    void Clear();

private:
    struct Block {
        ULONGLONG ullFirst;  // the block's first row
        uint32_t ibDeltas;   // where its distances start in m_vbDeltas
    };
    static constexpr ULONG ROWS_PER_BLOCK = 128;
    std::vector<Block> m_vBlocks;
    std::vector<uint8_t> m_vbDeltas;
    ULONGLONG m_cRows = 0;
    ULONGLONG m_ullLast = 0;
};
