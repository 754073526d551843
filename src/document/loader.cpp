// The file loader, the line index and the reader thread.
#include "document/document.h"
#include "document/doc_internal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Document doc;

namespace {

constexpr BYTE CR = 13;
constexpr BYTE LF = 10;

bool AllPagesRead() {
    return doc.cPagesRead > doc.cFullPages ||
           (doc.cPagesRead == doc.cFullPages && doc.cbLastPage == 0);
}

}  // namespace

// The lock and the two events exist for the life of the process; a
// function-local static makes their creation safe from any thread.
BOOL DocSemaphoresReady() {
    static const bool fReady = [] {
        return DosCreateMutexSem(nullptr, &doc.hmtxDoc, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevProgress, 0, FALSE) == NO_ERROR &&
               DosCreateEventSem(nullptr, &doc.hevWake, 0, FALSE) == NO_ERROR;
    }();
    return fReady ? TRUE : FALSE;
}

const BYTE* FindLineEnd(const BYTE* pb, const BYTE* pbEnd) {
#if defined(__SSE2__)
    const __m128i vCR = _mm_set1_epi8(static_cast<char>(CR));
    const __m128i vLF = _mm_set1_epi8(static_cast<char>(LF));
    while (pbEnd - pb >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 48));
        const __m128i ea = _mm_or_si128(_mm_cmpeq_epi8(a, vCR), _mm_cmpeq_epi8(a, vLF));
        const __m128i eb = _mm_or_si128(_mm_cmpeq_epi8(b, vCR), _mm_cmpeq_epi8(b, vLF));
        const __m128i ec = _mm_or_si128(_mm_cmpeq_epi8(c, vCR), _mm_cmpeq_epi8(c, vLF));
        const __m128i ed = _mm_or_si128(_mm_cmpeq_epi8(d, vCR), _mm_cmpeq_epi8(d, vLF));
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
        const int m =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, vCR), _mm_cmpeq_epi8(a, vLF)));
        if (m != 0)
            return pb + __builtin_ctz(static_cast<unsigned>(m));
        pb += 16;
    }
#endif
    for (; pb < pbEnd; ++pb)
        if (*pb == CR || *pb == LF)
            return pb;
    return pbEnd;
}

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------
PBYTE NextLineStart(PBYTE pbPos, ULONG cbLeft) {
    PBYTE pbEnd = pbPos + cbLeft;
    if (doc.fPendingStart != PENDING_NONE) {
        const ULONG fByCR = doc.fPendingStart == PENDING_CR;
        doc.fPendingStart = PENDING_NONE;
        if (fByCR && pbPos < pbEnd && *pbPos == LF) {
            ++pbPos;
            if (pbPos == pbEnd) {
                doc.fPendingStart = PENDING_LF;
                return nullptr;
            }
        }
        return pbPos;
    }
    PBYTE pb = const_cast<PBYTE>(FindLineEnd(pbPos, pbEnd));
    if (pb == pbEnd)
        return nullptr;
    if (*pb == CR) {
        ++pb;
        if (pb == pbEnd) {
            doc.fPendingStart = PENDING_CR;
            return nullptr;
        }
        if (*pb != LF)
            return pb;
    }
    ++pb;  // the LF
    if (pb == pbEnd) {
        doc.fPendingStart = PENDING_LF;
        return nullptr;
    }
    return pb;
}

BOOL AllocLineIndex(ULONG cbFile) {
    // Every line holds at least one byte: no more lines than bytes.
    const ULONG cChunks = cbFile / LINE_CHUNK + 1;
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cChunks * sizeof(PULONG), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return FALSE;
    doc.ppulLineStart = static_cast<LineIndex>(pv);
    doc.cLineChunks = cChunks;
    doc.ppulLineStart[0] = AllocLineChunk();
    if (!doc.ppulLineStart[0]) {
        FreeLineIndex();
        return FALSE;
    }
    doc.fIndexFull = FALSE;
    return TRUE;
}

void FreeLineIndex() {
    if (doc.ppulLineStart) {
        for (ULONG ul = 0; ul < doc.cLineChunks && doc.ppulLineStart[ul]; ++ul)
            DosFreeMem(doc.ppulLineStart[ul]);
        DosFreeMem(doc.ppulLineStart);
    }
    doc.ppulLineStart = nullptr;
    doc.cLineChunks = 0;
    doc.fIndexFull = FALSE;
}

void IndexLines(PBYTE pbPage, ULONG cbPage) {
    if (doc.fIndexFull || !doc.ppulLineStart)
        return;
    PBYTE pbEnd = pbPage + cbPage;
    PBYTE pb = pbPage;
    ULONG cLines = doc.cLines;
    ULONG cchWidest = doc.cchWidest;
    ULONG ulPrev = LineStart(cLines - 1);
    PULONG pulChunk = doc.ppulLineStart[cLines >> LINE_CHUNK_SHIFT];
    while (pb < pbEnd) {
        PBYTE pbStart = NextLineStart(pb, static_cast<ULONG>(pbEnd - pb));
        if (!pbStart)
            break;
        const ULONG ulChunk = cLines >> LINE_CHUNK_SHIFT;
        if ((cLines & (LINE_CHUNK - 1)) == 0) {
            // A new chunk: the entries before it stay where they are, so
            // readers on other threads never see a line start move.
            pulChunk = ulChunk < doc.cLineChunks ? AllocLineChunk() : nullptr;
            if (!pulChunk) {
                doc.fIndexFull = TRUE;
                break;
            }
            doc.ppulLineStart[ulChunk] = pulChunk;
        }
        const ULONG ulStart = static_cast<ULONG>(pbStart - doc.pbBuffer);
        pulChunk[cLines & (LINE_CHUNK - 1)] = ulStart;
        // The width estimate discounts two terminator bytes; the painter
        // widens the view to what it actually draws.
        ULONG d = ulStart - ulPrev;
        if (d > 1)
            d -= 2;
        if (d > cchWidest)
            cchWidest = d;
        ulPrev = ulStart;
        ++cLines;
        pb = pbStart;
    }
    doc.cLines = cLines;
    doc.cchWidest = cchWidest;
}

BOOL QueryIndexFull(PULONG pcLines) {
    if (!DocSemaphoresReady())
        return FALSE;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const BOOL fFull = doc.fIndexFull;
    if (pcLines)
        *pcLines = doc.cLines;
    DosReleaseMutexSem(doc.hmtxDoc);
    return fFull;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
void CloseDocFile() {
    if (doc.hFile != HFILE_NONE) {
        DosClose(doc.hFile);
        doc.hFile = HFILE_NONE;
        if (doc.hevProgress)
            DosPostEventSem(doc.hevProgress);
    }
}

BOOL ReadNextPage() {
    if (doc.hFile == HFILE_NONE)
        return FALSE;
    if (AllPagesRead()) {
        CloseDocFile();
        return FALSE;
    }
    const ULONG cbWant = doc.cPagesRead == doc.cFullPages ? doc.cbLastPage : READ_PAGE;
    PBYTE pbPage = doc.pbBuffer + static_cast<std::size_t>(doc.cPagesRead) * READ_PAGE;
    ULONG cbGot = 0;
    const APIRET rc = DosRead(doc.hFile, pbPage, cbWant, &cbGot);
    if (rc != NO_ERROR) {
        // What a failed read left in the page is not the file's: keep the
        // unread part of the buffer zero.
        std::memset(pbPage, 0, cbWant);
        CloseDocFile();
        return FALSE;
    }
    if (cbGot > 0) {
        IndexLines(pbPage, cbGot);
        doc.cbRead += cbGot;
        doc.cPagesRead += 1;
    }
    if (doc.hevProgress)
        DosPostEventSem(doc.hevProgress);
    if (cbGot < cbWant) {
        // The file shrank since the open: it ends where the data ends.
        CloseDocFile();
        return FALSE;
    }
    // Loading is complete with its last page, not a rest later.
    if (AllPagesRead())
        CloseDocFile();
    return TRUE;
}

void ReaderThread() {
    for (;;) {
        if (doc.fReadLowPriority.load())
            DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, PRTYD_MINIMUM, 0);
        const ULONG ulPace = doc.cHurry.load() ? 0 : doc.ulReadPace.load();
        if (ulPace != 0) {
            DosWaitEventSem(doc.hevWake, ulPace);  // woken early by StopReader
            DosResetEventSem(doc.hevWake, nullptr);
        }
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        // The page that completes the file closes it: the reader ends with
        // it. Resting once more would let the next open's StopReader see no
        // reader and this one go on with the next file beside its own reader.
        if (doc.fStopReader || !ReadNextPage() || doc.hFile == HFILE_NONE)
            break;
        DosReleaseMutexSem(doc.hmtxDoc);
    }
    CloseDocFile();
    doc.cReaders.fetch_sub(1);
    DosReleaseMutexSem(doc.hmtxDoc);
    // Nothing of the document may be touched from here on: it can be freed.
}

void SetReadPace(ULONG ulPaceMs, BOOL fLowPriority) {
    doc.ulReadPace.store(ulPaceMs);
    doc.fReadLowPriority.store(fLowPriority);
    if (DocSemaphoresReady())
        DosPostEventSem(doc.hevWake);
}

void HurryReader(BOOL fHurry) {
    if (!fHurry) {
        // The reader sees the pace again before its next rest; waking it
        // here would have it read a page it was not asked for.
        if (doc.cHurry.load() > 0)
            doc.cHurry.fetch_sub(1);
        return;
    }
    doc.cHurry.fetch_add(1);
    if (DocSemaphoresReady())
        DosPostEventSem(doc.hevWake);
}

void StopReader() {
    if (!DocSemaphoresReady())
        return;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    if (doc.hFile != HFILE_NONE) {
        doc.fStopReader = TRUE;
        DosPostEventSem(doc.hevWake);
        while (doc.hFile != HFILE_NONE) {
            DosResetEventSem(doc.hevProgress, nullptr);
            DosReleaseMutexSem(doc.hmtxDoc);
            DosWaitEventSem(doc.hevProgress, ROW_POLL);
            DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        }
    }
    DosReleaseMutexSem(doc.hmtxDoc);
}

void FreeDocument() {
    if (DocSemaphoresReady())
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    // Callers still reading the buffer or the index without the lock
    // finish first; none can start while the lock is held.
    WaitUnpinned();
    CloseDocFile();
    DosFreeMem(doc.pbBuffer);
    FreeLineIndex();
    doc.pbBuffer = nullptr;
    doc.ulFileSize = 0;
    doc.cFullPages = 0;
    doc.cbLastPage = 0;
    doc.cPagesRead = 0;
    doc.cbRead = 0;
    doc.cLines = 0;
    doc.cchWidest = 0;
    doc.fPendingStart = PENDING_NONE;
    if (doc.hmtxDoc)
        DosReleaseMutexSem(doc.hmtxDoc);
}

USHORT OpenDocument(PCSZ pszName, ULONG ulLineBudget, PULONG pulLinesReady) {
    if (!DocSemaphoresReady())
        return ERROR_NOT_ENOUGH_MEMORY;
    StopReader();
    FreeDocument();
    if (!pszName)
        return ERROR_FILE_NOT_FOUND;

    HFILE hFile = HFILE_NONE;
    ULONG ulAction = 0;
    APIRET rc =
        DosOpen(pszName, &hFile, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL, nullptr);
    if (rc != NO_ERROR)
        return static_cast<USHORT>(rc);

    FILESTATUS3 fs{};
    rc = DosQueryFileInfo(hFile, FIL_STANDARD, &fs, sizeof fs);
    if (rc != NO_ERROR) {
        DosClose(hFile);
        return static_cast<USHORT>(rc);
    }

    // No other thread uses the document until the reader starts; the lock
    // is held anyway so that the hand-over to the reader is ordered.
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    doc.hFile = hFile;
    doc.ulFileSize = fs.cbFile;
    doc.cFullPages = fs.cbFile / READ_PAGE;
    doc.cbLastPage = fs.cbFile % READ_PAGE;
    doc.cPagesRead = 0;

    // Rounded up in 64 bits: a size near 4 GiB must not wrap to a tiny buffer.
    const unsigned long long cbBuffer =
        (static_cast<unsigned long long>(doc.cFullPages) + (doc.cbLastPage ? 1 : 0)) * READ_PAGE;
    PVOID pvBuffer = nullptr;
    const bool fBuffer = cbBuffer != 0 && cbBuffer <= 0xFFFFFFFFull &&
                         DosAllocMem(&pvBuffer, static_cast<ULONG>(cbBuffer),
                                     PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR;
    doc.pbBuffer = static_cast<PBYTE>(pvBuffer);
    if (!fBuffer || !AllocLineIndex(doc.ulFileSize)) {
        DosReleaseMutexSem(doc.hmtxDoc);
        FreeDocument();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    doc.cLines = 1;
    doc.cchWidest = 0;
    doc.cbRead = 0;
    doc.fPendingStart = PENDING_NONE;

    // The line budget cannot be met once the index is full: the rest is
    // left to the reader.
    if (ulLineBudget > 1 && doc.hFile != HFILE_NONE) {
        while (doc.cLines < ulLineBudget && !doc.fIndexFull && ReadNextPage()) {
        }
    }
    doc.fStopReader = FALSE;
    DosResetEventSem(doc.hevWake, nullptr);
    if (pulLinesReady)
        *pulLinesReady = doc.cLines;
    if (AllPagesRead())
        CloseDocFile();

    if (doc.hFile != HFILE_NONE) {
        doc.cReaders.fetch_add(1);
        if (DosCreateThread(
                nullptr, [](PVOID) { ReaderThread(); }, nullptr, CREATE_READY, READER_STACK) !=
            NO_ERROR) {
            doc.cReaders.fetch_sub(1);
            // Without a reader the document would never complete: read the
            // rest now.
            while (ReadNextPage()) {
            }
        }
    }
    DosReleaseMutexSem(doc.hmtxDoc);
    return NO_ERROR;
}
