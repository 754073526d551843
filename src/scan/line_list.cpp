// The compact list of row numbers: blocks of 128 rows, a start and the
// distances of the rest as LEB128 numbers.
#include "scan/line_list.h"

#include <algorithm>

// Stores ascending row numbers compactly: appending writes a full start every 128 rows and
// otherwise the distance from the previous row, lookup by index adds the distances up again, and
// the search picks a block by its start before decoding inside it. Rows must never decrease, since
// the distance is unsigned and the search relies on sorted starts.
void LineList::Append(ULONGLONG ullRow) {
    if (m_cRows % ROWS_PER_BLOCK == 0) {
        m_vBlocks.push_back({ullRow, static_cast<uint32_t>(m_vbDeltas.size())});
    } else {
        ULONGLONG d = ullRow - m_ullLast;
        while (d >= 0x80) {
            // Low seven bits first, the top bit meaning more follows: 300 becomes 0xAC, 0x02.
            m_vbDeltas.push_back(static_cast<uint8_t>(d | 0x80));
            d >>= 7;
        }
        m_vbDeltas.push_back(static_cast<uint8_t>(d));
    }
    m_ullLast = ullRow;
    ++m_cRows;
}

// Needs i below the row count; decodes up to 127 distances from the block's start.
ULONGLONG LineList::At(ULONGLONG i) const {
    const Block& b = m_vBlocks[i / ROWS_PER_BLOCK];
    ULONGLONG ull = b.ullFirst;
    size_t ib = b.ibDeltas;
    for (ULONGLONG k = i % ROWS_PER_BLOCK; k > 0; --k) {
        ULONGLONG d = 0;
        int shift = 0;
        for (;;) {
            const uint8_t by = m_vbDeltas[ib++];
            d |= static_cast<ULONGLONG>(by & 0x7F) << shift;
            if (!(by & 0x80))
                break;
            shift += 7;
        }
        ull += d;
    }
    return ull;
}

ULONGLONG LineList::LowerBound(ULONGLONG ullRow) const {
    if (m_cRows == 0)
        return 0;
    // The last block that starts at or before the row, then within it.
    auto it = std::upper_bound(m_vBlocks.begin(), m_vBlocks.end(), ullRow,
                               [](ULONGLONG r, const Block& b) { return r < b.ullFirst; });
    if (it == m_vBlocks.begin())
        return 0;
    ULONGLONG i = static_cast<ULONGLONG>(it - m_vBlocks.begin() - 1) * ROWS_PER_BLOCK;
    const ULONGLONG iEnd = std::min(m_cRows, i + ROWS_PER_BLOCK);
    for (; i < iEnd; ++i)
        if (At(i) >= ullRow)
            return i;
    // The whole block lies below ullRow, so the answer is the next block's first index, or the row
    // count.
    return iEnd;
}

size_t LineList::BytesUsed() const {
    return m_vBlocks.capacity() * sizeof(Block) + m_vbDeltas.capacity();
}

void LineList::Clear() {
    // Capacity stays, so BytesUsed does not drop.
    m_vBlocks.clear();
    m_vbDeltas.clear();
    m_cRows = 0;
    m_ullLast = 0;
}
