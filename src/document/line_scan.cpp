// The line-end scanner: where the lines of a block of the file start, CR LF,
// lone CR and lone LF alike, 64 bytes a step with AVX2 where the processor
// has it, SSE2 otherwise; the starts go to a sink in batches, or straight
// into the index's codes of a stretch (StretchLines), a run of empty lines
// as one code.
#include "document/doc_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr BYTE CR = 13;
constexpr BYTE LF = 10;
constexpr ULONG SCAN_BATCH = 512;  // line starts handed to the sink at once

// The CRs and the LFs of 64 bytes, one bit a byte.
struct Ends {
    unsigned long long mCR;
    unsigned long long mLF;
};

#if defined(__x86_64__)
inline Ends Ends64Sse2(const BYTE* pb) {
    const __m128i vCR = _mm_set1_epi8(static_cast<char>(CR));
    const __m128i vLF = _mm_set1_epi8(static_cast<char>(LF));
    Ends e{0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16 * k));
        e.mCR |= static_cast<unsigned long long>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, vCR))))
                 << (16 * k);
        e.mLF |= static_cast<unsigned long long>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, vLF))))
                 << (16 * k);
    }
    return e;
}

__attribute__((target("avx2"))) inline unsigned long long Bits32(__m256i v) {
    return static_cast<unsigned long long>(static_cast<unsigned>(_mm256_movemask_epi8(v)));
}

__attribute__((target("avx2"))) inline Ends Ends64Avx2(const BYTE* pb) {
    const __m256i vCR = _mm256_set1_epi8(static_cast<char>(CR));
    const __m256i vLF = _mm256_set1_epi8(static_cast<char>(LF));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + 32));
    return Ends{Bits32(_mm256_cmpeq_epi8(a, vCR)) | Bits32(_mm256_cmpeq_epi8(b, vCR)) << 32,
                Bits32(_mm256_cmpeq_epi8(a, vLF)) | Bits32(_mm256_cmpeq_epi8(b, vLF)) << 32};
}

// Whether the processor runs AVX2, asked once.
bool HasAvx2() {
    static const bool f = __builtin_cpu_supports("avx2");
    return f;
}
#endif

// The scan's output as 64-bit starts, handed to a sink in batches.
struct Batch {
    ULONGLONG aull[SCAN_BATCH];
    ULONG c = 0;
    PFNLINESTARTS pfnSink;
    PVOID pv;
    bool Add(ULONGLONG ull) {
        aull[c++] = ull;
        if (c < SCAN_BATCH)
            return true;
        c = 0;
        return pfnSink(aull, SCAN_BATCH, pv) != FALSE;
    }
    // The starts after the line ends of m (a bit a byte) in the 64 bytes
    // that start at ibNext - 1.
    bool AddAfter(ULONGLONG ibNext, unsigned long long m) {
        // Room for 64 more without a hand-over in between, and the batch
        // not full after them: Add takes one more without looking.
        if (c >= SCAN_BATCH - 64 && !Flush())
            return false;
        for (; m; m &= m - 1)
            aull[c++] = ibNext + static_cast<ULONG>(__builtin_ctzll(m));
        return true;
    }
    bool Flush() {
        const ULONG cHad = c;
        c = 0;
        return cHad == 0 || pfnSink(aull, cHad, pv) != FALSE;
    }
};

// The scan's output as the index's codes of a stretch: a byte a line for
// the most part, with no look for equal lines, but for the steps whose line
// ends come at every byte or every other one (empty lines, LF or CR LF),
// which go as runs, one run for as many steps in a row as its count holds.
// The state of *psl is kept here while the scan runs, so that it stays in
// registers (the codes' bytes could alias it).
struct Codes {
    StretchLines* psl;
    PBYTE pb;
    PBYTE pbRun = nullptr;  // the last run code, which may grow while it is the last code
    ULONGLONG ullOrigin;
    ULONG ibLast;

    explicit Codes(StretchLines* p) : psl(p) {
        p->Close();
        pb = p->pbCodes + p->cbCodes;
        ullOrigin = p->ullOrigin;
        ibLast = p->ibLast;
    }
    void Take(ULONG ib) {
        const ULONG d = ib - ibLast;
        ibLast = ib;
        if (d <= LINE_DELTA_DIRECT) [[likely]]
            *pb++ = static_cast<BYTE>(d);
        else
            pb = PutLineDelta(pb, d);
    }
    // c starts (c > 1) from ibFirst on, each d (at most LINE_DELTA_DIRECT)
    // after the one before.
    void TakeRun(ULONG ibFirst, ULONG c, ULONG d) {
        const ULONG ibEnd = ibFirst + (c - 1) * d;
        if (!(pbRun && pbRun + 3 == pb && pbRun[2] == d && ibFirst - ibLast == d)) {
            Take(ibFirst);
            if (--c < LINE_RUN_MIN) {
                for (; c > 0; --c)
                    *pb++ = static_cast<BYTE>(d);
                ibLast = ibEnd;
                return;
            }
            pbRun = pb;
            pb[0] = LINE_RUN;
            pb[1] = 0;
            pb[2] = static_cast<BYTE>(d);
            pb += 3;
        }
        ibLast = ibEnd;
        const ULONG cRoom = LINE_RUN_MAX - pbRun[1];
        if (c <= cRoom) {
            pbRun[1] = static_cast<BYTE>(pbRun[1] + c);
            return;
        }
        pbRun[1] = LINE_RUN_MAX;
        c -= cRoom;
        if (c < LINE_RUN_MIN) {
            for (; c > 0; --c)
                *pb++ = static_cast<BYTE>(d);
            return;
        }
        pbRun = pb;
        pb[0] = LINE_RUN;
        pb[1] = static_cast<BYTE>(c);
        pb[2] = static_cast<BYTE>(d);
        pb += 3;
    }
    bool Add(ULONGLONG ull) {
        Take(static_cast<ULONG>(ull - ullOrigin));
        return true;
    }
    bool AddAfter(ULONGLONG ibNext, unsigned long long m) {
        const ULONG ib = static_cast<ULONG>(ibNext - ullOrigin);
        if (m == ~0ull) {
            TakeRun(ib, 64, 1);  // a line end at every byte
            return true;
        }
        if (m == 0xAAAAAAAAAAAAAAAAull || m == 0x5555555555555555ull) {
            TakeRun(ib + static_cast<ULONG>(m & 1 ? 0 : 1), 32, 2);  // at every other byte
            return true;
        }
        for (; m; m &= m - 1)
            Take(ib + static_cast<ULONG>(__builtin_ctzll(m)));
        return true;
    }
    bool Flush() {
        psl->cbCodes = static_cast<ULONG>(pb - psl->pbCodes);
        psl->ibLast = ibLast;
        return true;
    }
};

// The scan of one block with the 64-byte step Step (inlined into each
// instruction set's copy), its starts going to out.
template <Ends (*Step)(const BYTE*), class Out>
__attribute__((always_inline)) inline BOOL Scan(const BYTE* pb, ULONG cb, ULONGLONG ibBlock,
                                                PULONG pfPending, Out& out) {
    if (cb == 0)
        return TRUE;
    ULONG i = 0;
    if (*pfPending != PENDING_NONE) {
        const bool fByCR = *pfPending == PENDING_CR;
        *pfPending = PENDING_NONE;
        if (fByCR && pb[0] == LF) {
            i = 1;
            if (cb == 1) {
                *pfPending = PENDING_LF;
                return TRUE;
            }
        }
        if (!out.Add(ibBlock + i))
            return FALSE;
    }
    // One terminator at p: the line after it starts at p + 1, except where a
    // CR is followed by its LF, and a start at the block's end waits for the
    // next block.
    auto Terminator = [&](ULONG p) -> int {
        if (p + 1 == cb) {
            *pfPending = pb[p] == CR ? PENDING_CR : PENDING_LF;
            return 1;
        }
        if (pb[p] == CR && pb[p + 1] == LF)
            return 0;
        return out.Add(ibBlock + p + 1) ? 0 : -1;
    };
    // Steps that end before the block's last byte and hold LFs only (every
    // log of this system), or CRs each followed by its LF (CR LF files),
    // start a line after each LF.
    while (cb - i > 64) {
        __builtin_prefetch(pb + i + 1024);
        const Ends e = Step(pb + i);
        const bool fPaired = e.mCR == 0 || (((e.mCR << 1) & ~e.mLF) == 0 &&
                                            ((e.mCR >> 63) == 0 || pb[i + 64] == LF));
        if (fPaired) {
            if (!out.AddAfter(ibBlock + i + 1, e.mLF))
                return FALSE;
        } else {
            for (unsigned long long m = e.mCR | e.mLF; m; m &= m - 1)
                if (Terminator(i + static_cast<ULONG>(__builtin_ctzll(m))) < 0)
                    return FALSE;
        }
        i += 64;
    }
    for (; i < cb; ++i) {
        if (pb[i] != CR && pb[i] != LF)
            continue;
        if (Terminator(i) < 0)
            return FALSE;
    }
    return out.Flush() ? TRUE : FALSE;
}

template <Ends (*Step)(const BYTE*)>
__attribute__((always_inline)) inline BOOL ScanToSink(const BYTE* pb, ULONG cb, ULONGLONG ibBlock,
                                                      PULONG pfPending, PFNLINESTARTS pfnSink,
                                                      PVOID pv) {
    Batch batch;
    batch.pfnSink = pfnSink;
    batch.pv = pv;
    return Scan<Step>(pb, cb, ibBlock, pfPending, batch);
}

#if !defined(__x86_64__)
Ends Ends64Plain(const BYTE* pb) {
    Ends e{0, 0};
    for (int k = 0; k < 64; ++k) {
        e.mCR |= static_cast<unsigned long long>(pb[k] == CR) << k;
        e.mLF |= static_cast<unsigned long long>(pb[k] == LF) << k;
    }
    return e;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) BOOL ScanAvx2(const BYTE* pb, ULONG cb, ULONGLONG ibBlock,
                                              PULONG pfPending, PFNLINESTARTS pfnSink, PVOID pv) {
    return ScanToSink<Ends64Avx2>(pb, cb, ibBlock, pfPending, pfnSink, pv);
}
__attribute__((target("avx2"))) void ScanCodesAvx2(const BYTE* pb, ULONG cb, ULONGLONG ibBlock,
                                                   PULONG pfPending, StretchLines* psl) {
    Codes codes{psl};
    Scan<Ends64Avx2>(pb, cb, ibBlock, pfPending, codes);
}
#endif

}  // namespace

const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd) {
#if defined(__x86_64__)
    while (pbEnd - pb >= 64) {
        const Ends e = Ends64Sse2(pb);
        if (const unsigned long long m = e.mCR | e.mLF)
            return pb + __builtin_ctzll(m);
        pb += 64;
    }
#endif
    for (; pb < pbEnd; ++pb)
        if (*pb == CR || *pb == LF)
            return pb;
    return pbEnd;
}

BOOL ScanLineStarts(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                    PFNLINESTARTS pfnSink, PVOID pv) {
#if defined(__x86_64__)
    if (HasAvx2())
        return ScanAvx2(pb, cb, ibBlock, pfPending, pfnSink, pv);
    return ScanToSink<Ends64Sse2>(pb, cb, ibBlock, pfPending, pfnSink, pv);
#else
    return ScanToSink<Ends64Plain>(pb, cb, ibBlock, pfPending, pfnSink, pv);
#endif
}

void ScanStretchLines(const BYTE* pb, ULONG cb, ULONGLONG ibBlock, PULONG pfPending,
                      StretchLines* psl) {
#if defined(__x86_64__)
    if (HasAvx2()) {
        ScanCodesAvx2(pb, cb, ibBlock, pfPending, psl);
        return;
    }
    Codes codes{psl};
    Scan<Ends64Sse2>(pb, cb, ibBlock, pfPending, codes);
#else
    Codes codes{psl};
    Scan<Ends64Plain>(pb, cb, ibBlock, pfPending, codes);
#endif
}
