// The record framer and Automatic's choice of a format.
#include "document/record_format.h"

#include "document/doc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr BYTE CR = 0x0D;
constexpr BYTE LF = 0x0A;

// RecordFramer.ulStep: what the bytes at ullUnit hold.
constexpr ULONG STEP_BDW = 0;   // a block's descriptor
constexpr ULONG STEP_RDW = 1;   // a record's descriptor
constexpr ULONG STEP_BODY = 2;  // the record from ullUnit to ullRecEnd, its RDW read

// An RDW's third byte may hold the segment code in its two low bits; the
// rest of the RDW's low half is zero.
constexpr ULONG RDW_ZERO_MASK = 0xFCFFUL;

void NoRecord(const RecordSpan*, PVOID) {}

void Emit(RecordFramer* pfr, ULONGLONG ullText, ULONGLONG ullTextEnd, ULONGLONG ullNext,
          ULONG ulSegment) {
    const RecordSpan rs{ullText, ullTextEnd - ullText, ullNext, ulSegment};
    pfr->pfnRecord(&rs, pfr->pvSink);
    ++pfr->cRecords;
}

// Lines of [pb, pbEnd), whose first byte is at ullBase, ending at b1 or b2.
// A CR (only ever one of the two for the CR/LF rule) takes an LF right
// after it into its line end, also across a block edge: the line waits in
// fPendingCR until the next byte is seen.
void FrameLines(RecordFramer* pfr, const BYTE* pb, const BYTE* pbEnd, ULONGLONG ullBase, BYTE b1,
                BYTE b2) {
    const BYTE* p = pb;
    if (pfr->fPendingCR) {
        if (p == pbEnd)
            return;
        pfr->fPendingCR = FALSE;
        if (*p == LF)
            ++p;
        const ULONGLONG ullNext = ullBase + static_cast<ULONGLONG>(p - pb);
        Emit(pfr, pfr->ullUnit, ullBase - 1, ullNext, SEG_WHOLE);
        pfr->ullUnit = ullNext;
    }
    ULONGLONG ullUnit = pfr->ullUnit;
    for (;;) {
        const BYTE* q = FindEitherByte(p, pbEnd, b1, b2);
        if (q == pbEnd)
            break;
        const ULONGLONG ullEol = ullBase + static_cast<ULONGLONG>(q - pb);
        p = q + 1;
        if (*q == CR) {
            if (p == pbEnd) {
                pfr->fPendingCR = TRUE;
                break;
            }
            if (*p == LF)
                ++p;
        }
        const ULONGLONG ullNext = ullBase + static_cast<ULONGLONG>(p - pb);
        Emit(pfr, ullUnit, ullEol, ullNext, SEG_WHOLE);
        ullUnit = ullNext;
    }
    pfr->ullUnit = ullUnit;
}

void FrameFixed(RecordFramer* pfr, ULONGLONG ullEnd) {
    const ULONG ulLrecl = pfr->rf.ulLrecl;
    ULONGLONG ullUnit = pfr->ullUnit;
    while (ullEnd - ullUnit >= ulLrecl) {
        Emit(pfr, ullUnit, ullUnit + ulLrecl, ullUnit + ulLrecl, SEG_WHOLE);
        ullUnit += ulLrecl;
    }
    pfr->ullUnit = ullUnit;
}

// A descriptor's four bytes as the big-endian word the layouts describe.
ULONG DescriptorWord(const BYTE* pb, ULONG flVariant) {
    if (flVariant & RECV_LITTLE)
        return static_cast<ULONG>(pb[3]) << 24 | static_cast<ULONG>(pb[2]) << 16 |
               static_cast<ULONG>(pb[1]) << 8 | pb[0];
    return static_cast<ULONG>(pb[0]) << 24 | static_cast<ULONG>(pb[1]) << 16 |
           static_cast<ULONG>(pb[2]) << 8 | pb[3];
}

// A block's length with its BDW, or 0 when the BDW does not hold.
ULONGLONG BlockLength(ULONG ulWord, ULONG ulAdjust) {
    if (ulWord & BDW_EXTENDED) {
        const ULONGLONG ull = (ulWord & ~BDW_EXTENDED) + static_cast<ULONGLONG>(ulAdjust);
        return ull >= BDW_MIN ? ull : 0;
    }
    if ((ulWord & 0xFFFFUL) != 0)
        return 0;
    const ULONG ul = (ulWord >> 16) + ulAdjust;
    return ul >= BDW_MIN && ul <= BDW_MAX ? ul : 0;
}

// A record's length with its RDW, or 0 when the RDW does not hold. A zero
// length field never holds, also where lengths exclude the RDW: an empty
// record could not be told from zero padding.
ULONG RecordLength(ULONG ulWord, ULONG ulAdjust) {
    if ((ulWord & RDW_ZERO_MASK) != 0 || (ulWord >> 16) == 0)
        return 0;
    const ULONG ul = (ulWord >> 16) + ulAdjust;
    return ul >= RDW_MIN && ul <= RDW_MAX ? ul : 0;
}

// The structure broke at ullAt (a byte fed already or the end of what was
// fed): lines from there, first those of the carried bytes, then those of
// the block [pb, pbEnd) from ullBase.
void BreakStructure(RecordFramer* pfr, ULONGLONG ullAt, const BYTE* pb, const BYTE* pbEnd,
                    ULONGLONG ullBase) {
    pfr->fBroken = TRUE;
    pfr->ullBreak = ullAt;
    pfr->ulFormat = RECFM_LINES;
    pfr->ullUnit = ullAt;
    pfr->fPendingCR = FALSE;
    if (ullAt < ullBase) {
        const BYTE* pbCarry = pfr->vbCarry.data();
        FrameLines(pfr, pbCarry + (ullAt - pfr->ullCarry), pbCarry + pfr->vbCarry.size(), ullAt, CR,
                   LF);
        ullAt = ullBase;
    }
    FrameLines(pfr, pb + (ullAt - ullBase), pbEnd, ullAt, CR, LF);
    pfr->vbCarry.clear();
}

// Keeps the bytes of the unit still being read, [ullUnit, ullEnd), for the
// next block: its descriptor may be split by the edge, and a record the
// file cuts short is framed as lines at the end.
void CarryUnit(RecordFramer* pfr, const BYTE* pb, ULONG cb, ULONGLONG ullBase) {
    const ULONGLONG ullUnit = pfr->ullUnit;
    std::vector<BYTE>& vb = pfr->vbCarry;
    if (ullUnit >= ullBase) {
        vb.assign(pb + (ullUnit - ullBase), pb + cb);
    } else {
        vb.erase(vb.begin(), vb.begin() + static_cast<std::ptrdiff_t>(ullUnit - pfr->ullCarry));
        vb.insert(vb.end(), pb, pb + cb);
    }
    pfr->ullCarry = ullUnit;
}

// Records behind RDWs (and blocks behind BDWs) in the block of cb bytes
// from ullBase.
void FrameVariable(RecordFramer* pfr, const BYTE* pb, ULONG cb, ULONGLONG ullBase) {
    const ULONGLONG ullEnd = ullBase + cb;
    const bool fBlocked = pfr->rf.ulFormat == RECFM_VARBLK;
    const ULONG flVariant = pfr->rf.flVariant;
    const ULONG ulAdjust = flVariant & RECV_EXCLUDE ? RDW_BYTES : 0;
    ULONGLONG ullUnit = pfr->ullUnit;
    ULONG ulStep = pfr->ulStep;
    ULONGLONG ullRecEnd = pfr->ullRecEnd;
    ULONGLONG ullBlockEnd = pfr->ullBlockEnd;
    ULONG ulSegment = pfr->ulSegment;
    for (;;) {
        if (ulStep == STEP_BODY) {
            if (ullRecEnd > ullEnd)
                break;
            Emit(pfr, ullUnit + RDW_BYTES, ullRecEnd, ullRecEnd, ulSegment);
            ullUnit = ullRecEnd;
            ulStep = fBlocked && ullUnit == ullBlockEnd ? STEP_BDW : STEP_RDW;
            continue;
        }
        // A block with room for less than an RDW left is broken whether or
        // not the file goes on.
        if (ulStep == STEP_RDW && fBlocked && ullBlockEnd - ullUnit < RDW_BYTES) {
            BreakStructure(pfr, ullUnit, pb, pb + cb, ullBase);
            return;
        }
        if (ullEnd - ullUnit < RDW_BYTES)
            break;
        BYTE abSplit[RDW_BYTES];
        const BYTE* pbDesc;
        if (ullUnit >= ullBase) {
            pbDesc = pb + (ullUnit - ullBase);
        } else {
            for (ULONG i = 0; i < RDW_BYTES; ++i) {
                const ULONGLONG ull = ullUnit + i;
                abSplit[i] = ull >= ullBase ? pb[ull - ullBase] : pfr->vbCarry[ull - pfr->ullCarry];
            }
            pbDesc = abSplit;
        }
        const ULONG ulWord = DescriptorWord(pbDesc, flVariant);
        if (ulStep == STEP_BDW) {
            const ULONGLONG cbBlock = BlockLength(ulWord, ulAdjust);
            if (cbBlock == 0) {
                BreakStructure(pfr, ullUnit, pb, pb + cb, ullBase);
                return;
            }
            ullBlockEnd = ullUnit + cbBlock;
            ullUnit += RDW_BYTES;
            ulStep = STEP_RDW;
            continue;
        }
        const ULONG cbRecord = RecordLength(ulWord, ulAdjust);
        if (cbRecord == 0 || (fBlocked && cbRecord > ullBlockEnd - ullUnit)) {
            BreakStructure(pfr, ullUnit, pb, pb + cb, ullBase);
            return;
        }
        ulSegment = (ulWord >> 8) & 3;
        ullRecEnd = ullUnit + cbRecord;
        ulStep = STEP_BODY;
    }
    pfr->ullUnit = ullUnit;
    pfr->ulStep = ulStep;
    pfr->ullRecEnd = ullRecEnd;
    pfr->ullBlockEnd = ullBlockEnd;
    pfr->ulSegment = ulSegment;
    if (ullUnit < ullEnd)
        CarryUnit(pfr, pb, cb, ullBase);
    else
        pfr->vbCarry.clear();
}

}  // namespace

const BYTE* FindEitherByte(const BYTE* pb, const BYTE* pbEnd, BYTE b1, BYTE b2) {
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(b1));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(b2));
    while (pbEnd - pb >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 48));
        const __m128i ea = _mm_or_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(a, v2));
        const __m128i eb = _mm_or_si128(_mm_cmpeq_epi8(b, v1), _mm_cmpeq_epi8(b, v2));
        const __m128i ec = _mm_or_si128(_mm_cmpeq_epi8(c, v1), _mm_cmpeq_epi8(c, v2));
        const __m128i ed = _mm_or_si128(_mm_cmpeq_epi8(d, v1), _mm_cmpeq_epi8(d, v2));
        const __m128i any = _mm_or_si128(_mm_or_si128(ea, eb), _mm_or_si128(ec, ed));
        if (_mm_movemask_epi8(any) != 0) {
            const unsigned long long m =
                static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(ea))) |
                static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(eb)))
                    << 16 |
                static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(ec)))
                    << 32 |
                static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(ed))) << 48;
            return pb + __builtin_ctzll(m);
        }
        pb += 64;
    }
    while (pbEnd - pb >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(a, v2)));
        if (m != 0)
            return pb + __builtin_ctz(static_cast<unsigned>(m));
        pb += 16;
    }
#endif
    for (; pb < pbEnd; ++pb)
        if (*pb == b1 || *pb == b2)
            return pb;
    return pbEnd;
}

void InitRecordFramer(RecordFramer* pfr, const RecordFormat* prf, PFNRECORD pfnRecord, PVOID pv,
                      ULONGLONG ullStart) {
    pfr->rf = *prf;
    if (pfr->rf.ulFormat > RECFM_VARBLK)
        pfr->rf.ulFormat = RECFM_LINES;
    if (pfr->rf.ulLrecl < LRECL_MIN || pfr->rf.ulLrecl > LRECL_MAX)
        pfr->rf.ulLrecl = LRECL_DEFAULT;
    pfr->pfnRecord = pfnRecord ? pfnRecord : NoRecord;
    pfr->pvSink = pv;
    pfr->ullPos = ullStart;
    pfr->ulFormat = pfr->rf.ulFormat;
    pfr->ulStep = pfr->ulFormat == RECFM_VARBLK ? STEP_BDW : STEP_RDW;
    pfr->ullUnit = ullStart;
    pfr->ullRecEnd = ullStart;
    pfr->ullBlockEnd = ullStart;
    pfr->ulSegment = SEG_WHOLE;
    pfr->fPendingCR = FALSE;
    pfr->vbCarry.clear();
    pfr->ullCarry = ullStart;
    pfr->cRecords = 0;
    pfr->fBroken = FALSE;
    pfr->ullBreak = 0;
    pfr->fFinished = FALSE;
}

ULONG FrameRecords(RecordFramer* pfr, const BYTE* pb, ULONG cb, ULONGLONG ullOffset) {
    if (pfr->fFinished || ullOffset != pfr->ullPos)
        return FRAME_REFUSED;
    if (cb == 0)
        return FRAME_OK;
    const BOOL fWasBroken = pfr->fBroken;
    switch (pfr->ulFormat) {
    case RECFM_EBCDIC:
        FrameLines(pfr, pb, pb + cb, ullOffset, EBCDIC_NL, EBCDIC_LF);
        break;
    case RECFM_FIXED:
        FrameFixed(pfr, ullOffset + cb);
        break;
    case RECFM_VAR:
    case RECFM_VARBLK:
        FrameVariable(pfr, pb, cb, ullOffset);
        break;
    default:
        FrameLines(pfr, pb, pb + cb, ullOffset, CR, LF);
        break;
    }
    pfr->ullPos = ullOffset + cb;
    return pfr->fBroken && !fWasBroken ? FRAME_BROKE : FRAME_OK;
}

ULONG FinishRecords(RecordFramer* pfr) {
    if (pfr->fFinished)
        return FRAME_REFUSED;
    pfr->fFinished = TRUE;
    const BOOL fWasBroken = pfr->fBroken;
    const ULONGLONG ullEnd = pfr->ullPos;
    if ((pfr->ulFormat == RECFM_VAR || pfr->ulFormat == RECFM_VARBLK) && pfr->ullUnit < ullEnd) {
        // A descriptor or a record the file cuts short: every byte of it is
        // in the carry.
        BreakStructure(pfr, pfr->ullUnit, nullptr, nullptr, ullEnd);
    }
    if (pfr->fPendingCR) {
        pfr->fPendingCR = FALSE;
        Emit(pfr, pfr->ullUnit, ullEnd - 1, ullEnd, SEG_WHOLE);
        pfr->ullUnit = ullEnd;
    }
    if (pfr->ullUnit < ullEnd && pfr->ulFormat != RECFM_VAR && pfr->ulFormat != RECFM_VARBLK) {
        Emit(pfr, pfr->ullUnit, ullEnd, ullEnd, SEG_WHOLE);
        pfr->ullUnit = ullEnd;
    }
    if (pfr->cRecords == 0)
        Emit(pfr, pfr->ullUnit, pfr->ullUnit, pfr->ullUnit, SEG_WHOLE);
    pfr->vbCarry.clear();
    pfr->vbCarry.shrink_to_fit();
    return pfr->fBroken && !fWasBroken ? FRAME_BROKE : FRAME_OK;
}

namespace {

// Whether the descriptors of format rf chain through the sample: every one
// holds, and either the sample is the whole file and the records end with
// it, or at least two whole records precede the sample's end.
bool ChainHolds(const RecordFormat& rf, const BYTE* pb, ULONG cb, bool fWholeFile) {
    RecordFramer fr;
    InitRecordFramer(&fr, &rf, nullptr, nullptr);
    if (cb < RDW_BYTES || FrameRecords(&fr, pb, cb, 0) != FRAME_OK)
        return false;
    if (fWholeFile)
        return FinishRecords(&fr) == FRAME_OK;
    return fr.cRecords >= 2;
}

// EBCDIC text with line ends: no ASCII CR or LF, at least 95 % of the bytes
// EBCDIC text (0x40 to 0xFE, HT 0x05, NL 0x15, LF 0x25), and NL and LF at
// least once per 1024 bytes (at least once in a shorter sample).
bool EbcdicText(const BYTE* pb, ULONG cb) {
    ULONG cEnds = 0;
    ULONG cText = 0;
    for (ULONG i = 0; i < cb; ++i) {
        const BYTE b = pb[i];
        if (b == CR || b == LF)
            return false;
        if (b == EBCDIC_NL || b == EBCDIC_LF)
            ++cEnds;
        else if (b < 0x40 && b != 0x05)
            continue;
        else if (b == 0xFF)
            continue;
        ++cText;
    }
    const ULONG cEndsWanted = cb / 1024 > 1 ? cb / 1024 : 1;
    return cEnds >= cEndsWanted &&
           static_cast<ULONGLONG>(cText) * 100 >= static_cast<ULONGLONG>(cb) * 95;
}

}  // namespace

RecordFormat DetectRecordFormat(const BYTE* pb, ULONG cb, ULONGLONG cbFile) {
    if (cb > cbFile)
        cb = static_cast<ULONG>(cbFile);
    const ULONG cbFixedSample = cb;
    if (cb > DETECT_SAMPLE)
        cb = DETECT_SAMPLE;
    const bool fWholeFile = cb == cbFile;
    // Blocked before unblocked: a BDW reads as an RDW holding its block, so
    // a blocked file also chains as unblocked records. The usual layout
    // before its variants.
    static constexpr ULONG aflVariants[] = {0, RECV_LITTLE, RECV_EXCLUDE,
                                            RECV_LITTLE | RECV_EXCLUDE};
    for (const ULONG flVariant : aflVariants) {
        for (const ULONG ulFormat : {RECFM_VARBLK, RECFM_VAR}) {
            RecordFormat rf;
            rf.ulFormat = ulFormat;
            rf.flVariant = flVariant;
            if (ChainHolds(rf, pb, cb, fWholeFile))
                return rf;
        }
    }
    RecordFormat rf;
    if (const ULONG ulLrecl = DetectFixedLength(pb, cbFixedSample, cbFile); ulLrecl != 0) {
        rf.ulFormat = RECFM_FIXED;
        rf.ulLrecl = ulLrecl;
        return rf;
    }
    if (cb != 0 && EbcdicText(pb, cb))
        rf.ulFormat = RECFM_EBCDIC;
    return rf;
}

ULONG RecordTextLength(const BYTE* pbRdw, ULONG flVariant) {
    const ULONG ul =
        RecordLength(DescriptorWord(pbRdw, flVariant), (flVariant & RECV_EXCLUDE) ? RDW_BYTES : 0);
    return ul ? ul - RDW_BYTES : 0;
}

BOOL ScanEbcdicStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                      PFNLINESTARTS pfnSink, PVOID pv) {
    if (cb == 0)
        return TRUE;
    constexpr ULONG BATCH = 128;
    ULONGLONG aull[BATCH];
    ULONG c = 0;
    auto Add = [&](ULONGLONG ull) {
        aull[c++] = ull;
        if (c < BATCH)
            return true;
        c = 0;
        return pfnSink(aull, BATCH, pv) != FALSE;
    };
    // A line end at the previous block's last byte: its line starts here.
    if (*pfPending != PENDING_NONE) {
        *pfPending = PENDING_NONE;
        if (!Add(ibBlock))
            return FALSE;
    }
    const BYTE* const pbEnd = pb + cb;
    for (const BYTE* p = pb;;) {
        const BYTE* q = FindEitherByte(p, pbEnd, EBCDIC_NL, EBCDIC_LF);
        if (q == pbEnd)
            break;
        if (q + 1 == pbEnd) {
            *pfPending = PENDING_LF;
            break;
        }
        if (!Add(ibBlock + static_cast<ULONGLONG>(q + 1 - pb)))
            return FALSE;
        p = q + 1;
    }
    return c == 0 || pfnSink(aull, c, pv) != FALSE ? TRUE : FALSE;
}
