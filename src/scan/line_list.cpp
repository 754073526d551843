// The compact list of row numbers: appending a row to its last block,
// finding the i-th row through the block's first row, and the first row
// at or past a given one by a search over the blocks' first rows.
#include "scan/line_list.h"

#include <algorithm>

namespace {

// The most bytes one step takes (a varint of 64 bits).
constexpr size_t kcbStepMost = 10;
constexpr size_t kcbChunkFirst = 4 * 1024;
constexpr size_t kcbChunkMost = 64 * 1024;

size_t ChunkSize(size_t iChunk) {
    return iChunk >= 4 ? kcbChunkMost : kcbChunkFirst << iChunk;
}

}  // namespace

void LineList::Append(ULONGLONG ullRow) {
    if (m_cRows % LINE_LIST_BLOCK == 0) {
        // A new block: its first row whole, its steps in a chunk with room
        // for all of them.
        const size_t cbBlockMost = (LINE_LIST_BLOCK - 1) * kcbStepMost;
        if (m_vChunk.empty() || ChunkSize(m_vChunk.size() - 1) - m_cbLastChunk < cbBlockMost) {
            const size_t cb = ChunkSize(m_vChunk.size());
            m_vChunk.push_back(std::make_unique<unsigned char[]>(cb));
            m_cbChunkBytes += cb;
            m_cbLastChunk = 0;
        }
        m_vullBase.push_back(ullRow);
        m_vibBlock.push_back(static_cast<ULONGLONG>(m_vChunk.size() - 1) << 32 | m_cbLastChunk);
    } else {
        // The step less one: a run of rows, one after the other, is a
        // run of zero bytes.
        ULONGLONG ull = ullRow - m_ullLast - 1;
        unsigned char* pb = m_vChunk.back().get() + m_cbLastChunk;
        while (ull >= 0x80) {
            *pb++ = static_cast<unsigned char>(ull | 0x80);
            ull >>= 7;
        }
        *pb++ = static_cast<unsigned char>(ull);
        m_cbLastChunk = static_cast<size_t>(pb - m_vChunk.back().get());
    }
    m_ullLast = ullRow;
    ++m_cRows;
}

const unsigned char* LineList::BlockBytes(size_t iBlock) const {
    const ULONGLONG ib = m_vibBlock[iBlock];
    return m_vChunk[static_cast<size_t>(ib >> 32)].get() + (ib & 0xFFFFFFFFu);
}

namespace {

// The row after ullRow in a block, its step read from pb.
inline ULONGLONG NextRow(const unsigned char*& pb, ULONGLONG ullRow) {
    ULONGLONG ull = 0;
    unsigned sh = 0;
    for (;;) {
        const unsigned char b = *pb++;
        ull |= static_cast<ULONGLONG>(b & 0x7F) << sh;
        if (b < 0x80)
            break;
        sh += 7;
    }
    return ullRow + ull + 1;
}

}  // namespace

ULONGLONG LineList::At(ULONGLONG i) const {
    const size_t iBlock = static_cast<size_t>(i / LINE_LIST_BLOCK);
    ULONGLONG ullRow = m_vullBase[iBlock];
    const unsigned char* pb = BlockBytes(iBlock);
    for (ULONGLONG k = i % LINE_LIST_BLOCK; k > 0; --k)
        ullRow = NextRow(pb, ullRow);
    return ullRow;
}

ULONGLONG LineList::LowerBound(ULONGLONG ullRow) const {
    // The last block starting at or before ullRow holds it if any does;
    // before every block, the first row is the answer.
    const auto it = std::upper_bound(m_vullBase.begin(), m_vullBase.end(), ullRow);
    if (it == m_vullBase.begin())
        return 0;
    const size_t iBlock = static_cast<size_t>(it - m_vullBase.begin()) - 1;
    ULONGLONG i = static_cast<ULONGLONG>(iBlock) * LINE_LIST_BLOCK;
    ULONGLONG ullAt = m_vullBase[iBlock];
    if (ullAt == ullRow)
        return i;
    const ULONGLONG iEnd = std::min<ULONGLONG>(i + LINE_LIST_BLOCK, m_cRows);
    const unsigned char* pb = BlockBytes(iBlock);
    for (++i; i < iEnd; ++i) {
        ullAt = NextRow(pb, ullAt);
        if (ullAt >= ullRow)
            return i;
    }
    return i;
}

void LineList::CopyRows(ULONGLONG i, ULONGLONG cRows, ULONGLONG* pullRows) const {
    while (cRows > 0) {
        const size_t iBlock = static_cast<size_t>(i / LINE_LIST_BLOCK);
        ULONGLONG k = i % LINE_LIST_BLOCK;
        ULONGLONG ullRow = m_vullBase[iBlock];
        const unsigned char* pb = BlockBytes(iBlock);
        for (; k > 0; --k)
            ullRow = NextRow(pb, ullRow);
        // The rest of this block, one step each.
        ULONGLONG cHere = std::min<ULONGLONG>(cRows, LINE_LIST_BLOCK - i % LINE_LIST_BLOCK);
        i += cHere;
        cRows -= cHere;
        *pullRows++ = ullRow;
        while (--cHere > 0)
            *pullRows++ = ullRow = NextRow(pb, ullRow);
    }
}

size_t LineList::BytesUsed() const {
    return sizeof(*this) + m_vullBase.capacity() * sizeof(ULONGLONG) +
           m_vibBlock.capacity() * sizeof(ULONGLONG) + m_vChunk.capacity() * sizeof(m_vChunk[0]) +
           m_cbChunkBytes;
}

void LineList::Clear() {
    m_vullBase.clear();
    m_vibBlock.clear();
    m_vChunk.clear();
    m_cbLastChunk = 0;
    m_cbChunkBytes = 0;
    m_cRows = 0;
    m_ullLast = 0;
}
