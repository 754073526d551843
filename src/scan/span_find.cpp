// The finders that SearchRows and SearchBytes call on a run of whole rows.
//
// Each says where a candidate starts, never what the answer is: the scan
// fetches the row that holds the candidate and tests it on its own, so the
// row, the column and the rules of the row test stay the row-by-row ones.
// A finder that cannot tell says so (SPAN_GIVEUP), and the scan tests the
// run's rows one by one.
//
// A literal is looked for with FindNeedle. A pattern runs over the run
// itself, forward only, and only when every byte of the run is ASCII. A
// chain of byte classes finds its places with FindClassChain; with fVerify
// the lines around a place (LF to LF, whatever the rows' ends) are run
// through the pattern before they count, and a line with a byte from 0x80
// up is left to the row test.
//
// The hex finder searches the file's own bytes for the needle, or for the
// chain of classes where the plan has no needle, and wants it whole inside
// one hex row of 16 bytes, as the character column shows it: the hex text
// of a row is made only where that holds.
#include "scan/scan_internal.h"

#include <cstring>

namespace {

// The chain's first place, or with fVerify the first place whose lines the
// pattern matches. The lines run from the LF before the place to the LF
// after the chain: whole rows whatever their ends. A line with a byte from
// 0x80 up, or one the pattern gave up on, is left to the row test.
ULONG FindChainInSpan(const BulkPlan& plan, const BYTE* pb, ULONG cb, BOOL fReverse,
                      PULONG pibHit) {
    const ClassChain& chain = plan.chain;
    for (ULONG ib = 0; ib < cb;) {
        const BYTE* p = FindClassChain(pb + ib, cb - ib, chain, fReverse != FALSE);
        if (!p)
            return SPAN_NONE;
        const ULONG ibAt = static_cast<ULONG>(p - pb);
        REGEXP* pre = plan.spCompiled.get();
        if (fReverse || !plan.fVerify || !pre) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        ULONG ibLine = ibAt;
        while (ibLine > ib && pb[ibLine - 1] != '\n')
            --ibLine;
        const auto* pLf = static_cast<const BYTE*>(
            std::memchr(pb + ibAt + chain.cPos - 1, '\n', cb - (ibAt + chain.cPos - 1)));
        const ULONG ibEnd = pLf ? static_cast<ULONG>(pLf - pb) + 1 : cb;
        const char* pch = reinterpret_cast<const char*>(pb + ibLine);
        if (HasHighByteSpan(pb + ibLine, ibEnd - ibLine)) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        if (RegExecute(pre, pch, ibEnd - ibLine, nullptr, nullptr)) {
            *pibHit = static_cast<ULONG>(pre->pchMatch - reinterpret_cast<const char*>(pb));
            return SPAN_HIT;
        }
        if (RegLimitReached()) {
            *pibHit = ibAt;
            return SPAN_HIT;
        }
        ib = ibEnd;
    }
    return SPAN_NONE;
}

}  // namespace

ULONG FindInSpan(const BYTE* pb, ULONG cb, BOOL fReverse, PVOID pv, PULONG pibHit) {
    const auto& plan = *static_cast<const BulkPlan*>(pv);
    if (plan.kind == BulkPlan::CLASSES)
        return FindChainInSpan(plan, pb, cb, fReverse, pibHit);
    if (plan.kind == BulkPlan::PATTERN) {
        // The pattern sees the bytes as the row test would only when all
        // are ASCII; it runs forward only.
        if (fReverse || HasHighByteSpan(pb, cb))
            return SPAN_GIVEUP;
        REGEXP* pre = plan.spCompiled.get();
        if (!pre)
            return SPAN_GIVEUP;
        const char* pch = reinterpret_cast<const char*>(pb);
        if (!RegExecute(pre, pch, cb, nullptr, nullptr))
            return RegLimitReached() ? SPAN_GIVEUP : SPAN_NONE;
        *pibHit = static_cast<ULONG>(pre->pchMatch - pch);
        return SPAN_HIT;
    }
    const BYTE* pHit = FindNeedle(pb, cb, plan.needle, fReverse != FALSE);
    if (!pHit)
        return SPAN_NONE;
    *pibHit = static_cast<ULONG>(pHit - pb);
    return SPAN_HIT;
}

ULONG FindInHexBytes(const BYTE* pb, ULONG cb, ULONGLONG ibBase, BOOL fReverse, PVOID pv,
                     PULONG pibHit) {
    const auto& plan = *static_cast<const BulkPlan*>(pv);
    const bool fChain = plan.needle.strBytes.empty();
    const size_t cbN = fChain ? plan.chain.cPos : plan.needle.strBytes.size();
    if (cbN == 0)
        return SPAN_GIVEUP;
    auto Find = [&](const BYTE* p, size_t cbAt, bool fBack) {
        return fChain ? FindClassChain(p, cbAt, plan.chain, fBack)
                      : FindNeedle(p, cbAt, plan.needle, fBack);
    };
    // Each hex row is tested alone, its character column shut by "*": a
    // place the needle crosses the edge of a row of 16 is no candidate.
    auto InOneRow = [&](const BYTE* p) {
        const ULONGLONG ib = ibBase + static_cast<ULONGLONG>(p - pb);
        return ib % 16 + cbN <= 16;
    };
    if (!fReverse) {
        for (const BYTE* p = pb; p < pb + cb;) {
            const BYTE* pHit = Find(p, static_cast<size_t>(pb + cb - p), false);
            if (!pHit)
                return SPAN_NONE;
            if (InOneRow(pHit)) {
                *pibHit = static_cast<ULONG>(pHit - pb);
                return SPAN_HIT;
            }
            p = pHit + 1;
        }
        return SPAN_NONE;
    }
    for (size_t cbLeft = cb; cbLeft >= cbN;) {
        const BYTE* pHit = Find(pb, cbLeft, true);
        if (!pHit)
            return SPAN_NONE;
        if (InOneRow(pHit)) {
            *pibHit = static_cast<ULONG>(pHit - pb);
            return SPAN_HIT;
        }
        // The places that start before this one.
        cbLeft = static_cast<size_t>(pHit - pb) + cbN - 1;
    }
    return SPAN_NONE;
}
