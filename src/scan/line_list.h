// A compact ascending list of row numbers, as a filter's result keeps them:
// delta blocks of LINE_LIST_BLOCK rows, each with its first row whole and
// the rest as the varint of their step from the row before (a step of one
// takes one byte). Never any row's text.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/pmdef.h"

// Rows a block holds (the last one fewer).
#define LINE_LIST_BLOCK 128

// A compact ascending list of row numbers (delta blocks): at most 8 bytes a
// row (rows below 2^49), about 1-1.5 bytes a row when rows are dense.
// Readers may share a list that no one appends to any more; appending while
// another thread reads is the caller's to guard.
class LineList {
public:
    void Append(ULONGLONG ullRow);  // rows strictly ascending
    ULONGLONG Count() const { return m_cRows; }
    ULONGLONG At(ULONGLONG i) const;  // i < Count(); fast (block index)
    // Index of the first listed row >= ullRow (Count() when none).
    ULONGLONG LowerBound(ULONGLONG ullRow) const;
    size_t BytesUsed() const;
    // The cRows rows from index i on into pullRows (i + cRows <= Count()).
    void CopyRows(ULONGLONG i, ULONGLONG cRows, ULONGLONG* pullRows) const;
    void Clear();

private:
    // The bytes of the blocks, in chunks that never move (no copy as the
    // list grows), from 4 KiB doubling to 64 KiB; a block never straddles
    // two chunks.
    const unsigned char* BlockBytes(size_t iBlock) const;

    std::vector<ULONGLONG> m_vullBase;  // each block's first row
    std::vector<ULONGLONG> m_vibBlock;  // where its steps start: chunk << 32 | offset
    std::vector<std::unique_ptr<unsigned char[]>> m_vChunk;
    size_t m_cbLastChunk = 0;   // bytes used of the last chunk
    size_t m_cbChunkBytes = 0;  // bytes of every chunk
    ULONGLONG m_cRows = 0;
    ULONGLONG m_ullLast = 0;
};
