// The line index: where each line of the file starts, for lines of any
// length in files of any size, at little more than a byte a line, and a
// small fraction of one for runs of empty lines.
//
// Lines go in groups of LINE_GROUP (128). A group has the 64-bit start of
// its first line (its base) and the codes of the deltas of the other 127:
// the distance of each line's start from the line before. A delta of 1 to
// 250 is one byte; a larger one is a byte of 251, 252, 253 or 254 followed
// by 2, 3, 4 or 8 bytes of it, least significant first, so 3, 4, 5 or 9
// bytes in all (LINE_DELTA_MAX). No delta is 0: every line holds a byte at
// least. A run of lines of one length (empty lines) is one code of 255, its
// count and its delta (LINE_RUN, doc_internal.h), never across a group's
// end; whole groups of one run point to one shared code. The lines of a
// log cost a byte each and twelve bytes per group.
//
// The index grows in chunks of LINE_CHUNK (65536) lines: the bases of the
// chunk's 512 groups, where the codes of each lie, then room for the
// longest deltas of all its lines. A chunk is allocated when its first line
// is appended and never moved, so that the reader appends while other
// threads use every entry below the count published to them (PublishLines,
// release and acquire), without a copy or a lock. The table of chunk
// pointers is sized at the open for the most lines the file can hold (no
// more than its bytes), and those it may gain while it is followed. Memory
// is mapped when first touched: the room of a chunk its deltas do not
// fill, and the table's entries past the lines there are, cost nothing.
// A chunk whose 65536 lines are all of one length (empty lines) takes no
// memory of its own: its table entry says so, and a record beside the
// table holds its first start and the length (sixteen bytes).
//
// The reader appends the lines of a whole stretch at once
// (AppendStretchLines): the codes a scan wrote for it, one-byte deltas
// copied 16 at a time, a run split at the groups' ends or taking whole
// chunks.
//
// A line's start is its group's base plus the deltas before it in the
// group; where those are all one byte (a log: always), 16 are summed in one
// step, and a run's lines in one step. LineOfOffset finds the line holding
// a byte by a binary search over the groups' bases, then a walk over the
// codes of the one group it lands in, 16 one-byte deltas or a run at a
// time. An index of fixed-length records (cbFixed) holds no entries at all:
// row r starts at r times the length.
#include "document/doc_internal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr BYTE DELTA_DIRECT_MAX = LINE_DELTA_DIRECT;

// One code at pb: *pc lines of *pd bytes each (1 but for a run); returns
// where the next code starts.
inline const BYTE* ReadCode(const BYTE* pb, PULONG pc, ULONGLONG* pd) {
    BYTE b = *pb++;
    *pc = 1;
    if (b == LINE_RUN) {
        *pc = *pb++;
        b = *pb++;
    }
    if (b <= DELTA_DIRECT_MAX) {
        *pd = b;
        return pb;
    }
    const ULONG cb = b == LINE_DELTA_2 ? 2 : b == LINE_DELTA_3 ? 3 : b == LINE_DELTA_4 ? 4 : 8;
    ULONGLONG d = 0;
    for (ULONG i = 0; i < cb; ++i)
        d |= static_cast<ULONGLONG>(pb[i]) << (8 * i);
    *pd = d;
    return pb + cb;
}

// Adds the first c deltas at pb to ull. Where the first bytes hold no
// longer delta and no run (logs: every one), 16 of them are added in one
// step; a run adds its lines in one step.
// fRuns: the group holds a run, so that fewer bytes than lines may be
// left in it: no 16 bytes are loaded at once (they could reach codes the
// writer is still writing).
ULONGLONG SumDeltas(const BYTE* pb, ULONG c, ULONGLONG ull, bool fRuns) {
#if defined(__SSE2__)
    const __m128i vMax = _mm_set1_epi8(static_cast<char>(DELTA_DIRECT_MAX));
    __m128i vSum = _mm_setzero_si128();
    while (!fRuns && c >= 16) {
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
    while (c > 0) {
        if (*pb <= DELTA_DIRECT_MAX) {
            ull += *pb++;
            --c;
            continue;
        }
        ULONG cLines;
        ULONGLONG d;
        pb = ReadCode(pb, &cLines, &d);
        if (cLines > c)
            cLines = c;
        ull += cLines * d;
        c -= cLines;
    }
    return ull;
}

// A chunk: the bases of its groups, then where each group's deltas lie
// (from the chunk's start), then room for the deltas of all its lines.
constexpr ULONG GROUPS_OF_CHUNK = LINE_CHUNK / LINE_GROUP;
constexpr ULONG CB_CHUNK_BASES = GROUPS_OF_CHUNK * sizeof(ULONGLONG);
constexpr ULONG CB_CHUNK_GROUPS = CB_CHUNK_BASES + GROUPS_OF_CHUNK * sizeof(ULONG);
// 16 bytes more: the copy of one-byte deltas stores 16 at a time.
constexpr ULONG CB_CHUNK = CB_CHUNK_GROUPS + LINE_CHUNK * LINE_DELTA_MAX + 16;
constexpr ULONG GROUP_OF_CHUNK_SHIFT = LINE_CHUNK_SHIFT - LINE_GROUP_SHIFT;

ULONGLONG* Bases(PBYTE pbChunk) {
    return reinterpret_cast<ULONGLONG*>(pbChunk);
}
// Where a group's codes lie from the chunk's start, with PLACE_RUNS when
// it holds a run. The writer sets that mark while readers may be reading
// the group's first lines: the places are read and written atomically.
PULONG DeltaPlaces(PBYTE pbChunk) {
    return reinterpret_cast<PULONG>(pbChunk + CB_CHUNK_BASES);
}
constexpr ULONG PLACE_RUNS = 1UL << 31;

// The table entry of a chunk of lines of one length (no memory of its own).
PBYTE UniformChunk() {
    static BYTE b;
    return &b;
}

// Group ullGroup's first line start, and its codes (*pfRuns: with a run).
ULONGLONG GroupBase(const LineIndex* pli, ULONGLONG ullGroup) {
    const ULONGLONG ullChunk = ullGroup >> GROUP_OF_CHUNK_SHIFT;
    PBYTE pbChunk = pli->ppbChunks[ullChunk];
    if (pbChunk == UniformChunk())
        return pli->pullUniform[2 * ullChunk] +
               (ullGroup & (GROUPS_OF_CHUNK - 1)) * LINE_GROUP * pli->pullUniform[2 * ullChunk + 1];
    return Bases(pbChunk)[ullGroup & (GROUPS_OF_CHUNK - 1)];
}
const BYTE* GroupDeltas(const LineIndex* pli, ULONGLONG ullGroup, bool* pfRuns) {
    PBYTE pbChunk = pli->ppbChunks[ullGroup >> GROUP_OF_CHUNK_SHIFT];
    const ULONG ulPlace =
        __atomic_load_n(&DeltaPlaces(pbChunk)[ullGroup & (GROUPS_OF_CHUNK - 1)], __ATOMIC_RELAXED);
    *pfRuns = (ulPlace & PLACE_RUNS) != 0;
    return pbChunk + (ulPlace & ~PLACE_RUNS);
}

// Starts the group holding line ull (the writer's next) at ullBase, its
// codes at pbDeltas in the same chunk.
void SetGroup(LineIndex* pli, ULONGLONG ull, ULONGLONG ullBase, const BYTE* pbDeltas,
              ULONG flRuns = 0) {
    PBYTE pbChunk = pli->ppbChunks[ull >> LINE_CHUNK_SHIFT];
    const ULONG iGroup = static_cast<ULONG>((ull & (LINE_CHUNK - 1)) >> LINE_GROUP_SHIFT);
    Bases(pbChunk)[iGroup] = ullBase;
    __atomic_store_n(&DeltaPlaces(pbChunk)[iGroup], static_cast<ULONG>(pbDeltas - pbChunk) | flRuns,
                     __ATOMIC_RELAXED);
}

// Marks the group of the writer's last line as holding a run, before the
// run's lines are published.
void MarkRuns(LineIndex* pli) {
    const ULONGLONG ull = pli->cWritten - 1;
    PULONG pul = &DeltaPlaces(
        pli->ppbChunks[ull >> LINE_CHUNK_SHIFT])[(ull & (LINE_CHUNK - 1)) >> LINE_GROUP_SHIFT];
    const ULONG ul = __atomic_load_n(pul, __ATOMIC_RELAXED);
    if ((ul & PLACE_RUNS) == 0)
        __atomic_store_n(pul, ul | PLACE_RUNS, __ATOMIC_RELAXED);
}

// The codes from pb on that go on a run of lines of d bytes: their lines
// added to *pcLines (a stretch holds fewer lines than 4 GiB); returns the
// first code of another length.
const BYTE* JoinRun(const BYTE* pb, const BYTE* pbEnd, PULONG pcLines, ULONGLONG d) {
    while (pb < pbEnd) {
        ULONG c;
        ULONGLONG dNext;
        const BYTE* pbNext = ReadCode(pb, &c, &dNext);
        if (dNext != d)
            break;
        *pcLines += c;
        pb = pbNext;
    }
    return pb;
}

// The records of uniform chunks, allocated with the first (mapped as they
// are touched); false when memory ran out (the chunk is then allocated).
bool UniformRoom(LineIndex* pli) {
    if (pli->pullUniform)
        return true;
    PVOID pv = nullptr;
    if (pli->cChunks * 2 * sizeof(ULONGLONG) > 0xFFFFFFFFull ||
        DosAllocMem(&pv, static_cast<ULONG>(pli->cChunks * 2 * sizeof(ULONGLONG)),
                    PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return false;
    pli->pullUniform = static_cast<ULONGLONG*>(pv);
    return true;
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
            if (pli->ppbChunks[ull] != UniformChunk())
                FreeLineChunk(pli->ppbChunks[ull]);
        DosFreeMem(pli->ppbChunks);
    }
    DosFreeMem(pli->pullUniform);
    pli->pullUniform = nullptr;
    pli->cUniform = 0;
    pli->ppbChunks = nullptr;
    pli->cChunks = 0;
    pli->cPublished.store(0, std::memory_order_relaxed);
    pli->cWritten = 0;
    pli->ullLast = 0;
    pli->pbNext = nullptr;
    pli->cbDeltas = 0;
    pli->pbShared = nullptr;
    pli->ullSharedDelta = 0;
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
    pliTo->pbShared = pliFrom->pbShared;
    pliTo->ullSharedDelta = pliFrom->ullSharedDelta;
    pliTo->pullUniform = pliFrom->pullUniform;
    pliTo->cUniform = pliFrom->cUniform;
    pliFrom->pullUniform = nullptr;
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
            pli->pbShared = nullptr;  // a group's deltas lie in its own chunk
        }
        SetGroup(pli, ull, ullStart, pli->pbNext);
    } else {
        PBYTE pbAfter = PutLineDelta(pli->pbNext, ullStart - pli->ullLast);
        pli->cbDeltas += static_cast<ULONGLONG>(pbAfter - pli->pbNext);
        pli->pbNext = pbAfter;
    }
    pli->ullLast = ullStart;
    pli->cWritten = ull + 1;
    return TRUE;
}

BOOL KeepStretchStarts(const ULONGLONG* pullStarts, ULONG cStarts, PVOID pv) {
    auto* psl = static_cast<StretchLines*>(pv);
    for (ULONG i = 0; i < cStarts; ++i)
        psl->Add(static_cast<ULONG>(pullStarts[i] - psl->ullOrigin));
    return TRUE;
}

BOOL AppendStretchLines(LineIndex* pli, const StretchLines* psl, ULONGLONG ibStretch,
                        PULONG pcchWidest) {
    const BYTE* pb = psl->pbCodes;
    const BYTE* const pbEnd = pb + psl->cbCodes;
    if (pb == pbEnd)
        return TRUE;
    ULONG cchWidest = *pcchWidest;
    ULONG cLines;
    ULONGLONG d;
    // The first start counts from the stretch's start.
    pb = ReadCode(pb, &cLines, &d);
    if (cLines > 1)
        pb = JoinRun(pb, pbEnd, &cLines, d);
    cchWidest = std::max(cchWidest, LineWidthEstimate(ibStretch + d - pli->ullLast));
    BOOL fOk = AppendLineStart(pli, ibStretch + d);
    --cLines;
#if defined(__SSE2__)
    const __m128i vMax = _mm_set1_epi8(static_cast<char>(DELTA_DIRECT_MAX));
    const __m128i vLane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i vAll = _mm_set1_epi8(static_cast<char>(-1));
    __m128i vHigh = _mm_setzero_si128();  // the largest one-byte delta copied
    __m128i vLow = vAll;                  // and the smallest
#endif
    while (fOk) {
        if (cLines > 0)
            cchWidest = std::max(cchWidest, LineWidthEstimate(d));
        // cLines lines of d bytes each, a run in each group they fall in.
        while (cLines > 0) {
            const ULONG k = static_cast<ULONG>(pli->cWritten & (LINE_GROUP - 1));
            const ULONGLONG ullChunk = pli->cWritten >> LINE_CHUNK_SHIFT;
            if ((pli->cWritten & (LINE_CHUNK - 1)) == 0 && cLines >= LINE_CHUNK &&
                ullChunk < pli->cChunks && UniformRoom(pli)) {
                // A whole chunk of the run: its first start and the length.
                pli->pullUniform[2 * ullChunk] = pli->ullLast + d;
                pli->pullUniform[2 * ullChunk + 1] = d;
                pli->ppbChunks[ullChunk] = UniformChunk();
                ++pli->cUniform;
                pli->ullLast += LINE_CHUNK * d;
                pli->cWritten += LINE_CHUNK;
                cLines -= LINE_CHUNK;
                continue;
            }
            if (k == 0 && cLines >= LINE_GROUP && (pli->cWritten & (LINE_CHUNK - 1)) != 0) {
                // Whole groups of the run in this chunk: a record each, all
                // pointing to one run code of their deltas.
                if (!pli->pbShared || pli->ullSharedDelta != d) {
                    PBYTE pbTo = pli->pbNext;
                    *pbTo++ = LINE_RUN;
                    *pbTo++ = static_cast<BYTE>(LINE_GROUP - 1);
                    pbTo = PutLineDelta(pbTo, d);
                    pli->pbShared = pli->pbNext;
                    pli->ullSharedDelta = d;
                    pli->cbDeltas += static_cast<ULONGLONG>(pbTo - pli->pbNext);
                    pli->pbNext = pbTo;
                }
                do {
                    SetGroup(pli, pli->cWritten, pli->ullLast + d, pli->pbShared, PLACE_RUNS);
                    pli->ullLast += LINE_GROUP * d;
                    pli->cWritten += LINE_GROUP;
                    cLines -= LINE_GROUP;
                } while (cLines >= LINE_GROUP && (pli->cWritten & (LINE_CHUNK - 1)) != 0);
                continue;
            }
            if (k == 0) {
                // The base of a new group (in a new chunk perhaps).
                if (!AppendLineStart(pli, pli->ullLast + d)) {
                    fOk = FALSE;
                    break;
                }
                --cLines;
                continue;
            }
            const ULONG c = std::min<ULONG>(cLines, LINE_GROUP - k);
            PBYTE pbTo = pli->pbNext;
            if (c >= LINE_RUN_MIN) {
                MarkRuns(pli);
                *pbTo++ = LINE_RUN;
                *pbTo++ = static_cast<BYTE>(c);
                pbTo = PutLineDelta(pbTo, d);
            } else {
                for (ULONG i = 0; i < c; ++i)
                    pbTo = PutLineDelta(pbTo, d);
            }
            pli->cbDeltas += static_cast<ULONGLONG>(pbTo - pli->pbNext);
            pli->pbNext = pbTo;
            pli->ullLast += c * d;
            pli->cWritten += c;
            cLines -= c;
        }
        if (!fOk || pb == pbEnd)
            break;
#if defined(__SSE2__)
        // One-byte deltas inside a group (a log's) are copied 16 at a time,
        // up to the first longer code or run (the codes' room holds 64
        // bytes more than they fill, so 16 can always be loaded).
        for (ULONG cRoom = LINE_GROUP - static_cast<ULONG>(pli->cWritten & (LINE_GROUP - 1));
             cRoom < LINE_GROUP && pb < pbEnd;) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
            const ULONG fPlain =
                static_cast<ULONG>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, vMax), v)));
            ULONG c = fPlain == 0xFFFF ? 16 : static_cast<ULONG>(__builtin_ctz(~fPlain));
            c = std::min<ULONG>(c, std::min<ULONG>(cRoom, static_cast<ULONG>(pbEnd - pb)));
            if (c == 0)
                break;
            // The lanes below c: their bytes are the deltas taken.
            const __m128i vTaken = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(c)), vLane);
            const __m128i vDeltas = _mm_and_si128(v, vTaken);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pli->pbNext), v);
            const __m128i vSum = _mm_sad_epu8(vDeltas, _mm_setzero_si128());
            vHigh = _mm_max_epu8(vHigh, vDeltas);
            vLow = _mm_min_epu8(vLow, _mm_or_si128(v, _mm_andnot_si128(vTaken, vAll)));
            pli->ullLast +=
                static_cast<ULONGLONG>(_mm_cvtsi128_si64(vSum)) +
                static_cast<ULONGLONG>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(vSum, vSum)));
            pli->pbNext += c;
            pli->cbDeltas += c;
            pli->cWritten += c;
            pb += c;
            cRoom -= c;
        }
        if (pb == pbEnd)
            break;
#endif
        pb = ReadCode(pb, &cLines, &d);
        if (cLines > 1)
            pb = JoinRun(pb, pbEnd, &cLines, d);
    }
#if defined(__SSE2__)
    // The widest of the copied deltas: the largest less two, or 1 for a
    // line of its terminator alone.
    alignas(16) BYTE abHigh[16];
    alignas(16) BYTE abLow[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(abHigh), vHigh);
    _mm_store_si128(reinterpret_cast<__m128i*>(abLow), vLow);
    for (ULONG i = 0; i < 16; ++i) {
        if (abHigh[i] != 0)
            cchWidest = std::max(cchWidest, LineWidthEstimate(abHigh[i]));
        if (abLow[i] == 1)
            cchWidest = std::max(cchWidest, LineWidthEstimate(1));
    }
#endif
    *pcchWidest = cchWidest;
    return fOk;
}

void PublishLines(LineIndex* pli) {
    pli->cPublished.store(pli->cWritten, std::memory_order_release);
}

ULONGLONG IndexLineStart(const LineIndex* pli, ULONGLONG ull) {
    if (pli->cbFixed != 0)
        return ull * pli->cbFixed;
    const ULONGLONG ullChunk = ull >> LINE_CHUNK_SHIFT;
    if (pli->ppbChunks[ullChunk] == UniformChunk())
        return pli->pullUniform[2 * ullChunk] +
               (ull & (LINE_CHUNK - 1)) * pli->pullUniform[2 * ullChunk + 1];
    const ULONGLONG ullGroup = ull >> LINE_GROUP_SHIFT;
    bool fRuns;
    const BYTE* pb = GroupDeltas(pli, ullGroup, &fRuns);
    return SumDeltas(pb, static_cast<ULONG>(ull & (LINE_GROUP - 1)), GroupBase(pli, ullGroup),
                     fRuns);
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
        if (GroupBase(pli, gMid) <= ib)
            gLow = gMid;
        else
            gHigh = gMid;
    }
    ULONGLONG ull = gLow << LINE_GROUP_SHIFT;  // the line starting at ullStart
    ULONGLONG ullStart = GroupBase(pli, gLow);
    const ULONGLONG ullEndOfGroup = std::min<ULONGLONG>(ullHigh, (ull | (LINE_GROUP - 1)) + 1);
    if (pli->ppbChunks[gLow >> GROUP_OF_CHUNK_SHIFT] == UniformChunk()) {
        // Lines of one length: the line is counted out.
        const ULONGLONG d = pli->pullUniform[2 * (gLow >> GROUP_OF_CHUNK_SHIFT) + 1];
        if (ib >= ullStart)
            ull += std::min<ULONGLONG>((ib - ullStart) / d, ullEndOfGroup - ull - 1);
        return ull >= ullLow ? ull : ullLow;
    }
    bool fRuns;
    const BYTE* pb = GroupDeltas(pli, gLow, &fRuns);
    // The lines after the base, 16 one-byte deltas at a time, then code by
    // code, while they start at or before ib: a run's lines at once.
    const ULONGLONG ullEnd = ullEndOfGroup;
#if defined(__SSE2__)
    const __m128i vMax = _mm_set1_epi8(static_cast<char>(DELTA_DIRECT_MAX));
    while (!fRuns && ull + 16 < ullEnd) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, vMax), v)) != 0xFFFF)
            break;
        const __m128i vSum = _mm_sad_epu8(v, _mm_setzero_si128());
        const ULONGLONG ullNext =
            ullStart + static_cast<ULONGLONG>(_mm_cvtsi128_si64(vSum)) +
            static_cast<ULONGLONG>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(vSum, vSum)));
        if (ullNext > ib)
            break;
        ullStart = ullNext;
        ull += 16;
        pb += 16;
    }
#endif
    while (ull + 1 < ullEnd) {
        ULONG cLines;
        ULONGLONG d;
        pb = ReadCode(pb, &cLines, &d);
        if (ullStart + d > ib)
            break;
        ULONGLONG cTake = std::min<ULONGLONG>(cLines, ullEnd - ull - 1);
        cTake = std::min<ULONGLONG>(cTake, (ib - ullStart) / d);
        ull += cTake;
        ullStart += cTake * d;
        if (cTake < cLines)
            break;
    }
    return ull >= ullLow ? ull : ullLow;
}

ULONGLONG LineIndexBytes(const LineIndex* pli) {
    // What the entries take: the chunk table, a base and a place per group
    // and the deltas (the rest of a chunk is reserved, untouched).
    // Only the table's entries in use are counted: the room kept for
    // growth is never touched.
    // A uniform chunk: its record alone.
    const ULONGLONG cGroups =
        (pli->cWritten + LINE_GROUP - 1) / LINE_GROUP - pli->cUniform * (LINE_CHUNK / LINE_GROUP);
    const ULONGLONG cChunksUsed = (pli->cWritten + LINE_CHUNK - 1) / LINE_CHUNK;
    return cChunksUsed * sizeof(PBYTE) + cGroups * (sizeof(ULONGLONG) + sizeof(ULONG)) +
           pli->cUniform * 2 * sizeof(ULONGLONG) + pli->cbDeltas;
}

ULONGLONG LineStart(ULONGLONG ullLine) {
    return IndexLineStart(&doc.index, ullLine);
}
