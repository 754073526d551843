// The line index: 64-bit starts of groups of lines, variable-length deltas
// for the lines inside a group.
#include "document/doc_internal.h"

#include <cstring>

namespace {

// Delta bytes: 1 to 250 stand for themselves; 251 to 254 say that 2, 3, 4
// or 8 bytes follow, least significant first. A line holds at least one
// byte, so no delta is 0.
constexpr BYTE DELTA_DIRECT_MAX = 250;
constexpr BYTE DELTA_2 = 251;
constexpr BYTE DELTA_3 = 252;
constexpr BYTE DELTA_4 = 253;
constexpr BYTE DELTA_8 = 254;

// A pool's first bytes link it to the pool before, for the release.
constexpr ULONG POOL_LINK = sizeof(PBYTE);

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

// Adds the first c deltas at pb to ull.
ULONGLONG SumDeltas(const BYTE* pb, ULONG c, ULONGLONG ull) {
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

const LineGroup& Group(const LineIndex* pli, ULONGLONG ulGroup) {
    return pli->ppSegments[ulGroup >> LINE_SEGMENT_SHIFT][ulGroup & (LINE_SEGMENT - 1)];
}

// Room for a whole group's deltas in the current pool, or a new pool.
bool PoolForGroup(LineIndex* pli) {
    constexpr ULONG cbGroup = (LINE_GROUP - 1) * LINE_DELTA_MAX;
    if (pli->pbPool && static_cast<ULONG>(pli->pbPoolEnd - pli->pbPoolNext) >= cbGroup)
        return true;
    PBYTE pb = static_cast<PBYTE>(AllocLineChunk(LINE_POOL));
    if (!pb)
        return false;
    std::memcpy(pb, &pli->pbPool, POOL_LINK);
    pli->pbPool = pb;
    pli->pbPoolNext = pb + POOL_LINK;
    pli->pbPoolEnd = pb + LINE_POOL;
    return true;
}

}  // namespace

BOOL AllocLineIndex(LineIndex* pli, ULONGLONG cbFile) {
    FreeLineIndex(pli);
    // Every line holds at least one byte: no more lines than bytes.
    const ULONGLONG cGroups = cbFile / LINE_GROUP + 1;
    const ULONGLONG cSegments = cGroups / LINE_SEGMENT + 1;
    if (cSegments * sizeof(LineGroup*) > 0xFFFFFFFFull)
        return FALSE;
    pli->ppSegments = static_cast<LineGroup**>(
        AllocLineChunk(static_cast<ULONG>(cSegments * sizeof(LineGroup*))));
    if (!pli->ppSegments)
        return FALSE;
    pli->cSegments = cSegments;
    pli->cWritten = 0;
    pli->ullLast = 0;
    if (!AppendLineStart(pli, 0)) {
        FreeLineIndex(pli);
        return FALSE;
    }
    PublishLines(pli);
    return TRUE;
}

void FreeLineIndex(LineIndex* pli) {
    if (pli->ppSegments) {
        for (ULONGLONG ul = 0; ul < pli->cSegments && pli->ppSegments[ul]; ++ul)
            DosFreeMem(pli->ppSegments[ul]);
        DosFreeMem(pli->ppSegments);
    }
    for (PBYTE pb = pli->pbPool; pb;) {
        PBYTE pbBefore;
        std::memcpy(&pbBefore, pb, POOL_LINK);
        DosFreeMem(pb);
        pb = pbBefore;
    }
    pli->ppSegments = nullptr;
    pli->cSegments = 0;
    pli->cPublished.store(0, std::memory_order_relaxed);
    pli->cWritten = 0;
    pli->ullLast = 0;
    pli->pbPool = pli->pbPoolNext = pli->pbPoolEnd = nullptr;
    pli->cbDeltas = 0;
}

void MoveLineIndex(LineIndex* pliTo, LineIndex* pliFrom) {
    pliTo->ppSegments = pliFrom->ppSegments;
    pliTo->cSegments = pliFrom->cSegments;
    pliTo->cPublished.store(pliFrom->cPublished.load(std::memory_order_relaxed),
                            std::memory_order_release);
    pliTo->cWritten = pliFrom->cWritten;
    pliTo->ullLast = pliFrom->ullLast;
    pliTo->pbPool = pliFrom->pbPool;
    pliTo->pbPoolNext = pliFrom->pbPoolNext;
    pliTo->pbPoolEnd = pliFrom->pbPoolEnd;
    pliTo->cbDeltas = pliFrom->cbDeltas;
    pliFrom->ppSegments = nullptr;
    pliFrom->cSegments = 0;
    pliFrom->pbPool = pliFrom->pbPoolNext = pliFrom->pbPoolEnd = nullptr;
    FreeLineIndex(pliFrom);
}

BOOL AppendLineStart(LineIndex* pli, ULONGLONG ullStart) {
    const ULONGLONG ul = pli->cWritten;
    if ((ul & (LINE_GROUP - 1)) == 0) {
        // A new group: the ones before stay where they are, so readers on
        // other threads never see a line start move.
        const ULONGLONG ulGroup = ul >> LINE_GROUP_SHIFT;
        const ULONGLONG ulSegment = ulGroup >> LINE_SEGMENT_SHIFT;
        if (ulSegment >= pli->cSegments)
            return FALSE;
        if (!pli->ppSegments[ulSegment]) {
            auto* pSeg = static_cast<LineGroup*>(AllocLineChunk(LINE_SEGMENT * sizeof(LineGroup)));
            if (!pSeg)
                return FALSE;
            pli->ppSegments[ulSegment] = pSeg;
        }
        if (!PoolForGroup(pli))
            return FALSE;
        LineGroup& g = pli->ppSegments[ulSegment][ulGroup & (LINE_SEGMENT - 1)];
        g.ullBase = ullStart;
        g.pbDeltas = pli->pbPoolNext;
    } else {
        PBYTE pbAfter = PutDelta(pli->pbPoolNext, ullStart - pli->ullLast);
        pli->cbDeltas += static_cast<ULONGLONG>(pbAfter - pli->pbPoolNext);
        pli->pbPoolNext = pbAfter;
    }
    pli->ullLast = ullStart;
    pli->cWritten = ul + 1;
    return TRUE;
}

void PublishLines(LineIndex* pli) {
    pli->cPublished.store(pli->cWritten, std::memory_order_release);
}

ULONGLONG IndexLineStart(const LineIndex* pli, ULONGLONG ul) {
    const LineGroup& g = Group(pli, ul >> LINE_GROUP_SHIFT);
    return SumDeltas(g.pbDeltas, static_cast<ULONG>(ul & (LINE_GROUP - 1)), g.ullBase);
}

ULONGLONG LineOfOffset(const LineIndex* pli, ULONGLONG ib, ULONGLONG ulLow, ULONGLONG ulHigh) {
    if (ulHigh <= ulLow + 1)
        return ulLow;
    // The groups first, by their bases; then the lines of the one group.
    ULONGLONG gLow = ulLow >> LINE_GROUP_SHIFT;
    ULONGLONG gHigh = ((ulHigh - 1) >> LINE_GROUP_SHIFT) + 1;
    while (gHigh - gLow > 1) {
        const ULONGLONG gMid = gLow + (gHigh - gLow) / 2;
        if (Group(pli, gMid).ullBase <= ib)
            gLow = gMid;
        else
            gHigh = gMid;
    }
    const LineGroup& g = Group(pli, gLow);
    ULONGLONG ul = gLow << LINE_GROUP_SHIFT;
    ULONGLONG ullStart = g.ullBase;
    const BYTE* pb = g.pbDeltas;
    ULONGLONG ulBest = ul >= ulLow ? ul : ulLow;
    for (++ul; ul < ulHigh && (ul & (LINE_GROUP - 1)) != 0; ++ul) {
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
        if (ul >= ulLow)
            ulBest = ul;
    }
    return ulBest;
}

ULONGLONG LineIndexBytes(const LineIndex* pli) {
    // What the entries take: the segment table, a record per group and the
    // deltas (the rest of the last segment and pool is reserved, untouched).
    const ULONGLONG cGroups = (pli->cWritten + LINE_GROUP - 1) / LINE_GROUP;
    return pli->cSegments * sizeof(LineGroup*) + cGroups * sizeof(LineGroup) + pli->cbDeltas;
}

ULONGLONG LineStart(ULONGLONG ulLine) {
    return IndexLineStart(&doc.index, ulLine);
}
