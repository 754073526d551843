// Rows of the text view searched as one run of bytes: the search's fast
// path, where a candidate's row comes from the line index. The bytes come
// straight from a block of the cache, or are put together when the rows
// cross the edge between two blocks. It stays in the document as the
// document's service "hand me runs of whole rows": only the document knows
// where its rows lie in its bytes; what a match is stays with the search,
// which passes the finder in. SearchBytes is the same for the hex view,
// whose rows are the file's bytes sixteen at a time: runs of those bytes.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>
#include <vector>

namespace {

// Where row ullRow ends, its terminator included, of cLines rows read
// under the lock.
ULONGLONG RowEnd(ULONGLONG ullRow, ULONGLONG cLines, ULONGLONG ibDocEnd) {
    const ULONGLONG ib = ullRow + 1 < cLines ? LineStart(ullRow + 1) : ibDocEnd;
    return std::min(ib, ibDocEnd);
}

// The rows put together when they cross a block edge, per searching thread.
std::vector<BYTE>& Scratch() {
    thread_local std::vector<BYTE> v;
    return v;
}

// The rows ullFirst to ullLast of a UTF-16 file, the bytes [ibBegin,
// ibEnd), searched as UTF-8: the line ends convert one unit to one byte,
// so the row of a hit is counted in the converted text.
void SearchUtf16Run(ULONGLONG ullFirst, ULONGLONG ullLast, ULONGLONG ibBegin, ULONGLONG ibEnd,
                    ULONG cbSpan, BOOL fReverse, PFNSPANFIND pfnFind, PVOID pv, RowSpan* prs) {
    prs->ullFirst = ullFirst;
    prs->ullLast = ullLast;
    if (ullFirst == 0)
        ibBegin = std::min(std::max(ibBegin, doc.ullFirstText), ibEnd);  // no byte-order mark
    const ULONGLONG cbRun = ibEnd - ibBegin;
    if (cbRun > std::max<ULONGLONG>(cbSpan, CACHE_BLOCK) * 2) {
        prs->ulResult = SPAN_PERROW;
        return;
    }
    // The run's bytes where they lie in one cache block, else put together.
    ULONG cbHave = 0, iSlot = 0;
    const BYTE* pbRaw = PinBlockAt(ibBegin, &cbHave, &iSlot);
    const bool fPinned = pbRaw != nullptr;
    if (!fPinned || cbHave < cbRun) {
        if (fPinned)
            UnpinBlock(iSlot);
        std::vector<BYTE>& raw = Scratch();
        raw.resize(static_cast<std::size_t>(cbRun));
        if (ReadDocBytes(ibBegin, raw.data(), static_cast<ULONG>(cbRun)) != cbRun) {
            prs->ulResult = SPAN_GIVEUP;
            return;
        }
        pbRaw = raw.data();
    }
    const ULONG cbGot = static_cast<ULONG>(cbRun);
    thread_local std::vector<CHAR> text;
    if (text.size() < static_cast<std::size_t>(cbGot) / 2 * 3 + 4)
        text.resize(static_cast<std::size_t>(cbGot) / 2 * 3 + 4);
    const ULONG cbText = Utf16ToUtf8(pbRaw, cbGot, doc.ulEncoding == DOCENC_UTF16BE, text.data());
    if (fPinned && cbHave >= cbRun)
        UnpinBlock(iSlot);
    const BYTE* pbText = reinterpret_cast<const BYTE*>(text.data());
    ULONG ibHit = 0;
    ULONG ulResult = pfnFind(pbText, cbText, fReverse, pv, &ibHit);
    if (ulResult == SPAN_HIT) {
        if (ibHit < cbText) {
            ULONGLONG ullRow = ullFirst;
            for (ULONG i = 0; i < ibHit; ++i) {
                const BYTE b = pbText[i];
                if (b == 10 || (b == 13 && pbText[i + 1] != 10))
                    ++ullRow;
            }
            prs->ullHitRow = std::min(ullRow, ullLast);
        } else {
            ulResult = SPAN_GIVEUP;
        }
    } else if (ulResult != SPAN_NONE) {
        ulResult = SPAN_GIVEUP;
    }
    prs->ulResult = ulResult;
}

}  // namespace

USHORT SearchRows(ULONGLONG ullRow, BOOL fReverse, ULONG cbSpan, PFNSPANFIND pfnFind, PVOID pv,
                  RowSpan* prs) {
    if (!pfnFind || !prs)
        return DOC_FAILED;
    // While loading, the last indexed line may go on in the next block.
    if (!LockWhenRead([ullRow] { return !doc.fIndexFull && ullRow + 1 >= doc.cLines; }))
        return DOC_FAILED;
    if (!doc.index.ppbChunks || ullRow >= doc.cLines) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    const bool fLoading = doc.hFile != HFILE_NONE;
    // Rows whose text is all read and ends at its terminator.
    const ULONGLONG cComplete = doc.cLines - ((fLoading || doc.fIndexFull) ? 1 : 0);
    prs->ullFirst = prs->ullLast = prs->ullHitRow = ullRow;
    // Records' rows are not one run: descriptors lie between their texts.
    if (ullRow >= cComplete || doc.rf.ulFormat != RECFM_LINES) {
        DosReleaseMutexSem(doc.hmtxDoc);
        prs->ulResult = SPAN_PERROW;
        return 0;
    }
    if (cbSpan == 0)
        cbSpan = 1;
    const ULONGLONG ibDocEnd = DocEnd();
    const ULONGLONG cLines = doc.cLines;
    // The index below cComplete and the cache serve pinned users without
    // the lock: other threads searching other rows are not held up.
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);
    ULONGLONG ullFirst, ullLast;
    ULONGLONG ibBegin, ibEnd;
    if (!fReverse) {
        ullFirst = ullRow;
        ibBegin = LineStart(ullRow);
        ullLast = LineOfOffset(&doc.index, ibBegin + cbSpan - 1, ullRow, cComplete);
        ibEnd = RowEnd(ullLast, cLines, ibDocEnd);
    } else {
        ullLast = ullRow;
        ibEnd = RowEnd(ullRow, cLines, ibDocEnd);
        const ULONGLONG ibLimit = ibEnd > cbSpan ? ibEnd - cbSpan : 0;
        ullFirst = LineOfOffset(&doc.index, ibLimit, 0, ullRow + 1);
        if (LineStart(ullFirst) < ibLimit && ullFirst < ullRow)
            ++ullFirst;
        ibBegin = LineStart(ullFirst);
    }
    if (ibBegin >= ibEnd) {
        // The file lost these rows since they were indexed: the search
        // ends as at the end of the file.
        UnpinDocument();
        return DOC_FAILED;
    }
    if (IsUtf16(doc.ulEncoding)) {
        SearchUtf16Run(ullFirst, ullLast, ibBegin, ibEnd, cbSpan, fReverse, pfnFind, pv, prs);
        prs->ullHitRow = prs->ulResult == SPAN_HIT ? prs->ullHitRow : ullRow;
        if (prs->ulResult == SPAN_PERROW)
            prs->ullFirst = prs->ullLast = prs->ullHitRow = ullRow;
        UnpinDocument();
        return 0;
    }

    // The block that holds the run's first byte (last, in reverse); rows
    // that go past it are left to the next run, and a run that cannot be
    // cut so is put together.
    const BYTE* pbRun = nullptr;
    ULONG iSlot = 0;
    bool fPinned = false;
    ULONG cbHave = 0;
    if (!fReverse) {
        pbRun = PinBlockAt(ibBegin, &cbHave, &iSlot);
        fPinned = pbRun != nullptr;
        const ULONGLONG ibBlockEnd = ibBegin + cbHave;
        if (fPinned && ibEnd > ibBlockEnd) {
            const ULONGLONG ullCut = LineOfOffset(&doc.index, ibBlockEnd, ullFirst, ullLast + 1);
            if (ullCut > ullFirst) {
                ullLast = ullCut - 1;
                ibEnd = LineStart(ullCut);
            } else {
                // The first row crosses the block's end: it alone is put
                // together, and the next run starts in the next block.
                ullLast = ullFirst;
                ibEnd = RowEnd(ullFirst, cLines, ibDocEnd);
            }
        }
    } else {
        const ULONGLONG ibBlock = (ibEnd - 1) & ~static_cast<ULONGLONG>(CACHE_BLOCK - 1);
        const ULONGLONG ibFrom = std::max(ibBlock, ibBegin);
        const BYTE* pb = PinBlockAt(ibFrom, &cbHave, &iSlot);
        fPinned = pb != nullptr;
        if (fPinned && ibBegin < ibBlock) {
            // The first row starting in the block.
            ULONGLONG ullCut = LineOfOffset(&doc.index, ibBlock, ullFirst, ullLast + 1);
            if (LineStart(ullCut) < ibBlock)
                ++ullCut;
            if (ullCut <= ullLast) {
                ullFirst = ullCut;
                ibBegin = LineStart(ullCut);
            } else {
                // The last row starts before the block: it alone is put
                // together, and the next run ends in the block before.
                ullFirst = ullLast;
                ibBegin = LineStart(ullLast);
            }
        }
        // A first row that starts before the block is put together below.
        if (fPinned && ibBegin >= ibFrom && ibFrom + cbHave > ibBegin) {
            pbRun = pb + (ibBegin - ibFrom);
            cbHave = static_cast<ULONG>(ibFrom + cbHave - ibBegin);
        } else {
            cbHave = 0;
        }
    }

    const ULONGLONG cbRun = ibEnd - ibBegin;
    ULONG ulResult;
    ULONG ibHit = 0;
    if (fPinned && ibBegin + cbHave >= ibEnd && cbHave != 0) {
        ulResult = pfnFind(pbRun, static_cast<ULONG>(cbRun), fReverse, pv, &ibHit);
    } else if (cbRun > std::max<ULONGLONG>(cbSpan, CACHE_BLOCK)) {
        // One row longer than a run: tested on its own.
        ulResult = SPAN_PERROW;
    } else {
        std::vector<BYTE>& v = Scratch();
        v.resize(static_cast<std::size_t>(cbRun));
        const ULONG cbGot = ReadDocBytes(ibBegin, v.data(), static_cast<ULONG>(cbRun));
        ulResult = cbGot == cbRun ? pfnFind(v.data(), cbGot, fReverse, pv, &ibHit) : SPAN_GIVEUP;
    }
    if (fPinned)
        UnpinBlock(iSlot);

    prs->ullHitRow = ullRow;
    if (ulResult == SPAN_PERROW) {
        prs->ullFirst = prs->ullLast = ullRow;
    } else {
        if (ulResult == SPAN_HIT) {
            if (ibHit < cbRun) {
                // Lines below a count read under the lock stay as they are.
                prs->ullHitRow = LineOfOffset(&doc.index, ibBegin + ibHit, ullFirst, ullLast + 1);
            } else {
                ulResult = SPAN_GIVEUP;
            }
        } else if (ulResult != SPAN_NONE) {
            ulResult = SPAN_GIVEUP;
        }
        prs->ullFirst = ullFirst;
        prs->ullLast = ullLast;
    }
    UnpinDocument();
    prs->ulResult = ulResult;
    return 0;
}

USHORT SearchBytes(ULONGLONG ib, BOOL fReverse, ULONG cbSpan, PFNBYTEFIND pfnFind, PVOID pv,
                   ByteSpan* pbs) {
    if (!pfnFind || !pbs)
        return DOC_FAILED;
    if (!DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    // The hex view's end: its rows are read where they lie.
    const ULONGLONG ibDocEnd = HexEnd();
    if (fReverse ? ib == 0 || ibDocEnd == 0 : ib >= ibDocEnd) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);
    if (cbSpan == 0)
        cbSpan = 1;
    constexpr ULONGLONG kBlockMask = ~static_cast<ULONGLONG>(CACHE_BLOCK - 1);
    ULONGLONG ibBegin, ibEnd;
    if (!fReverse) {
        ibBegin = ib;
        ibEnd = std::min({ibDocEnd, ib + cbSpan, (ib & kBlockMask) + CACHE_BLOCK});
    } else {
        ibEnd = std::min(ib, ibDocEnd);
        ibBegin = std::max(ibEnd > cbSpan ? ibEnd - cbSpan : 0, (ibEnd - 1) & kBlockMask);
    }
    ULONG cbHave = 0;
    ULONG iSlot = 0;
    const BYTE* pb = PinBlockAt(ibBegin, &cbHave, &iSlot);
    // Bytes the file no longer holds end the run; none at all, the search.
    if (pb && cbHave < ibEnd - ibBegin)
        ibEnd = ibBegin + cbHave;
    if (!pb || ibEnd <= ibBegin) {
        if (pb)
            UnpinBlock(iSlot);
        UnpinDocument();
        return DOC_FAILED;
    }
    const ULONG cbRun = static_cast<ULONG>(ibEnd - ibBegin);
    ULONG ibHit = 0;
    ULONG ulResult = pfnFind(pb, cbRun, ibBegin, fReverse, pv, &ibHit);
    UnpinBlock(iSlot);
    UnpinDocument();
    if (ulResult == SPAN_HIT && ibHit >= cbRun)
        ulResult = SPAN_GIVEUP;
    else if (ulResult != SPAN_HIT && ulResult != SPAN_NONE)
        ulResult = SPAN_GIVEUP;
    pbs->ulResult = ulResult;
    pbs->ibFirst = ibBegin;
    pbs->ibEnd = ibEnd;
    pbs->ibHit = ulResult == SPAN_HIT ? ibBegin + ibHit : ibBegin;
    return 0;
}
