// The line index: where each line of the file starts, for lines of any
// length in files of any size, at little more than a byte a line.
//
// Lines go in groups of LINE_GROUP (128). A group's record holds the 64-bit
// start of its first line and a pointer to the deltas of the other 127: the
// distance of each line's start from the line before. A delta of 1 to 250
// is one byte; a larger one is a byte of 251, 252, 253 or 254 followed by
// 2, 3, 4 or 8 bytes of it, least significant first, so 3, 4, 5 or 9 bytes
// in all (LINE_DELTA_MAX). No delta is 0: every line holds a byte at least.
// The lines of a log cost a byte each and a sixteen-byte record per group.
//
// The index grows in chunks of LINE_CHUNK (65536) lines: the chunk's 512
// group records, then room for the longest deltas of all its lines. A chunk
// is allocated when its first line is appended and never moved, so that
// the reader appends while other threads use every entry below the count
// published to them (PublishLines, release and acquire), without a copy or
// a lock. The table of chunk pointers is sized at the open for the most
// lines the file can hold (no more than its bytes), and those it may gain
// while it is followed. Memory is mapped when first touched: the room of a
// chunk its deltas do not fill, and the table's entries past the lines
// there are, cost nothing.
//
// A line's start is its group's base plus the deltas before it in the
// group; where those are all one byte (a log: always), 16 are summed in one
// step. LineOfOffset finds the line holding a byte by a binary search over
// the groups' bases, then a walk over the deltas of the one group it lands
// in. An index of fixed-length records (cbFixed) holds no entries at all:
// row r starts at r times the length.
#include "document/doc_internal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Delta bytes: 1 to 250 stand for themselves; 251 to 254 say that 2, 3, 4
// or 8 bytes follow, least significant first. A line holds at least one
// byte, so no delta is 0.
constexpr BYTE DELTA_DIRECT_MAX = 250;
constexpr BYTE DELTA_2 = 251;
constexpr BYTE DELTA_3 = 252;
constexpr BYTE DELTA_4 = 253;
constexpr BYTE DELTA_8 = 254;

PBYTE PutDelta(PBYTE pb, ULONGLONG d) {
    if (d <= DELTA_DIRECT_MAX) {
        *pb++ = static_cast<BYTE>(d);
        return pb;
    }
    ULONG cb;
    if (d <= 0xFFFF) {
        *pb++ = DELTA_2;
        cb = 2;
    } else if (d <= 0xFFFFFF) {
        *pb++ = DELTA_3;
        cb = 3;
    } else if (d <= 0xFFFFFFFFull) {
        *pb++ = DELTA_4;
        cb = 4;
    } else {
        *pb++ = DELTA_8;
        cb = 8;
    }
    for (ULONG i = 0; i < cb; ++i, d >>= 8)
        *pb++ = static_cast<BYTE>(d);
    return pb;
}

// Adds the first c deltas at pb to ull. Where the first bytes hold no
// longer delta (logs: every one), 16 of them are added in one step.
ULONGLONG SumDeltas(const BYTE* pb, ULONG c, ULONGLONG ull) {
#if defined(__SSE2__)
    const __m128i vMax = _mm_set1_epi8(static_cast<char>(DELTA_DIRECT_MAX));
    __m128i vSum = _mm_setzero_si128();
    while (c >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        // A byte above DELTA_DIRECT_MAX: min(v, max) differs from v there.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, vMax), v)) != 0xFFFF)
            break;
        vSum = _mm_add_epi64(vSum, _mm_sad_epu8(v, _mm_setzero_si128()));
        pb += 16;
        c -= 16;
    }
    ull += static_cast<ULONGLONG>(_mm_cvtsi128_si64(vSum)) +
           static_cast<ULONGLONG>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(vSum, vSum)));
#endif
    while (c--) {
        const BYTE b = *pb++;
        if (b <= DELTA_DIRECT_MAX) {
            ull += b;
            continue;
        }
        const ULONG cb = b == DELTA_2 ? 2 : b == DELTA_3 ? 3 : b == DELTA_4 ? 4 : 8;
        ULONGLONG d = 0;
        for (ULONG i = 0; i < cb; ++i)
            d |= static_cast<ULONGLONG>(pb[i]) << (8 * i);
        pb += cb;
        ull += d;
    }
    return ull;
}

// A chunk: its group records, then room for the deltas of all its lines.
constexpr ULONG CB_CHUNK_GROUPS = (LINE_CHUNK / LINE_GROUP) * sizeof(LineGroup);
constexpr ULONG CB_CHUNK = CB_CHUNK_GROUPS + LINE_CHUNK * LINE_DELTA_MAX;

LineGroup* Groups(PBYTE pbChunk) {
    return reinterpret_cast<LineGroup*>(pbChunk);
}

const LineGroup& Group(const LineIndex* pli, ULONGLONG ullGroup) {
    constexpr ULONG cGroupShift = LINE_CHUNK_SHIFT - LINE_GROUP_SHIFT;
    return Groups(pli->ppbChunks[ullGroup >> cGroupShift])[ullGroup & ((1UL << cGroupShift) - 1)];
}

}  // namespace

BOOL AllocLineIndex(LineIndex* pli, ULONGLONG cbFile) {
    FreeLineIndex(pli);
    // Every line holds at least one byte: no more lines than bytes.
    const ULONGLONG cChunks = cbFile / LINE_CHUNK + 1;
    if (cChunks * sizeof(PBYTE) > 0xFFFFFFFFull)
        return FALSE;
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, static_cast<ULONG>(cChunks * sizeof(PBYTE)),
                    PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return FALSE;
    pli->ppbChunks = static_cast<PBYTE*>(pv);
    pli->cChunks = cChunks;
    if (!AppendLineStart(pli, 0)) {
        FreeLineIndex(pli);
        return FALSE;
    }
    PublishLines(pli);
    return TRUE;
}

void FreeLineIndex(LineIndex* pli) {
    if (pli->ppbChunks) {
        for (ULONGLONG ull = 0; ull < pli->cChunks && pli->ppbChunks[ull]; ++ull)
            DosFreeMem(pli->ppbChunks[ull]);
        DosFreeMem(pli->ppbChunks);
    }
    pli->ppbChunks = nullptr;
    pli->cChunks = 0;
    pli->cPublished.store(0, std::memory_order_relaxed);
    pli->cWritten = 0;
    pli->ullLast = 0;
    pli->pbNext = nullptr;
    pli->cbDeltas = 0;
    pli->cbFixed = 0;
}

void MoveLineIndex(LineIndex* pliTo, LineIndex* pliFrom) {
    pliTo->ppbChunks = pliFrom->ppbChunks;
    pliTo->cChunks = pliFrom->cChunks;
    pliTo->cPublished.store(pliFrom->cPublished.load(std::memory_order_relaxed),
                            std::memory_order_release);
    pliTo->cWritten = pliFrom->cWritten;
    pliTo->ullLast = pliFrom->ullLast;
    pliTo->pbNext = pliFrom->pbNext;
    pliTo->cbDeltas = pliFrom->cbDeltas;
    pliTo->cbFixed = pliFrom->cbFixed;
    pliFrom->ppbChunks = nullptr;
    pliFrom->cChunks = 0;
    FreeLineIndex(pliFrom);
}

BOOL AppendLineStart(LineIndex* pli, ULONGLONG ullStart) {
    const ULONGLONG ull = pli->cWritten;
    if ((ull & (LINE_GROUP - 1)) == 0) {
        // A new group, perhaps in a new chunk: the entries before stay where
        // they are, so readers on other threads never see a line start move.
        const ULONGLONG ullChunk = ull >> LINE_CHUNK_SHIFT;
        if ((ull & (LINE_CHUNK - 1)) == 0) {
            PBYTE pb =
                ullChunk < pli->cChunks ? static_cast<PBYTE>(AllocLineChunk(CB_CHUNK)) : nullptr;
            if (!pb)
                return FALSE;
            pli->ppbChunks[ullChunk] = pb;
            pli->pbNext = pb + CB_CHUNK_GROUPS;
        }
        LineGroup& g =
            Groups(pli->ppbChunks[ullChunk])[(ull & (LINE_CHUNK - 1)) >> LINE_GROUP_SHIFT];
        g.ullBase = ullStart;
        g.pbDeltas = pli->pbNext;
    } else {
        PBYTE pbAfter = PutDelta(pli->pbNext, ullStart - pli->ullLast);
        pli->cbDeltas += static_cast<ULONGLONG>(pbAfter - pli->pbNext);
        pli->pbNext = pbAfter;
    }
    pli->ullLast = ullStart;
    pli->cWritten = ull + 1;
    return TRUE;
}

void PublishLines(LineIndex* pli) {
    pli->cPublished.store(pli->cWritten, std::memory_order_release);
}

ULONGLONG IndexLineStart(const LineIndex* pli, ULONGLONG ull) {
    if (pli->cbFixed != 0)
        return ull * pli->cbFixed;
    const LineGroup& g = Group(pli, ull >> LINE_GROUP_SHIFT);
    return SumDeltas(g.pbDeltas, static_cast<ULONG>(ull & (LINE_GROUP - 1)), g.ullBase);
}

ULONGLONG LineOfOffset(const LineIndex* pli, ULONGLONG ib, ULONGLONG ullLow, ULONGLONG ullHigh) {
    if (ullHigh <= ullLow + 1)
        return ullLow;
    if (pli->cbFixed != 0)
        return std::clamp<ULONGLONG>(ib / pli->cbFixed, ullLow, ullHigh - 1);
    // The groups first, by their bases; then the lines of the one group.
    ULONGLONG gLow = ullLow >> LINE_GROUP_SHIFT;
    ULONGLONG gHigh = ((ullHigh - 1) >> LINE_GROUP_SHIFT) + 1;
    while (gHigh - gLow > 1) {
        const ULONGLONG gMid = gLow + (gHigh - gLow) / 2;
        if (Group(pli, gMid).ullBase <= ib)
            gLow = gMid;
        else
            gHigh = gMid;
    }
    const LineGroup& g = Group(pli, gLow);
    ULONGLONG ull = gLow << LINE_GROUP_SHIFT;
    ULONGLONG ullStart = g.ullBase;
    const BYTE* pb = g.pbDeltas;
    ULONGLONG ullBest = ull >= ullLow ? ull : ullLow;
    for (++ull; ull < ullHigh && (ull & (LINE_GROUP - 1)) != 0; ++ull) {
        const BYTE* pbNext = pb;
        const ULONGLONG ullNext = SumDeltas(pb, 1, ullStart);
        pbNext += *pb <= DELTA_DIRECT_MAX ? 1
                  : *pb == DELTA_2        ? 3
                  : *pb == DELTA_3        ? 4
                  : *pb == DELTA_4        ? 5
                                          : 9;
        if (ullNext > ib)
            break;
        ullStart = ullNext;
        pb = pbNext;
        if (ull >= ullLow)
            ullBest = ull;
    }
    return ullBest;
}

ULONGLONG LineIndexBytes(const LineIndex* pli) {
    // What the entries take: the chunk table, a record per group and the
    // deltas (the rest of a chunk is reserved, untouched).
    // Only the table's entries in use are counted: the room kept for
    // growth is never touched.
    const ULONGLONG cGroups = (pli->cWritten + LINE_GROUP - 1) / LINE_GROUP;
    const ULONGLONG cChunksUsed = (pli->cWritten + LINE_CHUNK - 1) / LINE_CHUNK;
    return cChunksUsed * sizeof(PBYTE) + cGroups * sizeof(LineGroup) + pli->cbDeltas;
}

ULONGLONG LineStart(ULONGLONG ullLine) {
    return IndexLineStart(&doc.index, ullLine);
}
