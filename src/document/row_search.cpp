// Rows of the text view searched as one run of the buffer's bytes: the
// search's fast path, where a candidate's row comes from the line index.
// It stays in the document as the document's service "hand me runs of whole
// rows": only the document knows where its rows lie in its bytes; what a
// match is stays with the search, which passes the finder in.
#include "document/document.h"
#include "document/doc_internal.h"

namespace {

// The last row in [ulLow, ulHigh) that starts at or before ib; LineStart
// (ulLow) <= ib. The caller holds the lock or a pin and ulHigh <= cLines.
ULONG RowOfOffset(ULONG ib, ULONG ulLow, ULONG ulHigh) {
    while (ulHigh - ulLow > 1) {
        const ULONG ulMid = ulLow + (ulHigh - ulLow) / 2;
        if (LineStart(ulMid) <= ib)
            ulLow = ulMid;
        else
            ulHigh = ulMid;
    }
    return ulLow;
}

// Where row ulRow ends, its terminator included (the caller holds the lock).
ULONG RowEnd(ULONG ulRow) {
    const ULONG ib = ulRow + 1 < doc.cLines ? LineStart(ulRow + 1) : doc.cbRead;
    return ib < doc.cbRead ? ib : doc.cbRead;
}

}  // namespace

USHORT SearchRows(ULONG ulRow, BOOL fReverse, ULONG cbSpan, PFNSPANFIND pfnFind, PVOID pv,
                  RowSpan* prs) {
    if (!pfnFind || !prs)
        return DOC_FAILED;
    // While loading, the last indexed line may go on in the next page.
    if (!LockWhenRead([ulRow] { return !doc.fIndexFull && ulRow + 1 >= doc.cLines; }))
        return DOC_FAILED;
    if (!doc.ppulLineStart || !doc.pbBuffer || ulRow >= doc.cLines) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    const bool fLoading = doc.hFile != HFILE_NONE;
    // Rows whose text is all read and ends at its terminator.
    const ULONG cComplete = doc.cLines - ((fLoading || doc.fIndexFull) ? 1 : 0);
    if (ulRow >= cComplete) {
        DosReleaseMutexSem(doc.hmtxDoc);
        prs->ulResult = SPAN_PERROW;
        prs->ulFirst = prs->ulLast = prs->ulHitRow = ulRow;
        return 0;
    }
    if (cbSpan == 0)
        cbSpan = 1;
    ULONG ulFirst, ulLast, ibBegin, ibEnd;
    if (!fReverse) {
        ulFirst = ulRow;
        ibBegin = LineStart(ulRow);
        const ULONG ibLimit = cbSpan <= 0xFFFFFFFFu - ibBegin ? ibBegin + cbSpan : 0xFFFFFFFFu;
        ulLast = RowOfOffset(ibLimit - 1, ulRow, cComplete);
        ibEnd = RowEnd(ulLast);
    } else {
        ulLast = ulRow;
        ibEnd = RowEnd(ulRow);
        const ULONG ibLimit = ibEnd > cbSpan ? ibEnd - cbSpan : 0;
        ulFirst = RowOfOffset(ibLimit, 0, ulRow + 1);
        if (LineStart(ulFirst) < ibLimit && ulFirst < ulRow)
            ++ulFirst;
        ibBegin = LineStart(ulFirst);
    }
    const BYTE* pbBuffer = doc.pbBuffer;
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);

    ULONG ibHit = 0;
    ULONG ulResult = pfnFind(pbBuffer + ibBegin, ibEnd - ibBegin, fReverse, pv, &ibHit);
    prs->ulHitRow = ulRow;
    if (ulResult == SPAN_HIT) {
        if (ibHit < ibEnd - ibBegin)
            prs->ulHitRow = RowOfOffset(ibBegin + ibHit, ulFirst, ulLast + 1);
        else
            ulResult = SPAN_GIVEUP;
    } else if (ulResult != SPAN_NONE) {
        ulResult = SPAN_GIVEUP;
    }
    UnpinDocument();
    prs->ulResult = ulResult;
    prs->ulFirst = ulFirst;
    prs->ulLast = ulLast;
    return 0;
}
