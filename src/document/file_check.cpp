// A followed file on disk against what the document read of it: grown,
// or cut and rewritten (a log rotated by copying and cutting it, or simply
// written anew). The size tells the first; a hash of the first and of the
// last block already read tells the second, at the cost of two small reads.
#include "document/document.h"
#include "document/doc_internal.h"

#include <algorithm>

namespace {

constexpr ULONG CB_SIGNED_BLOCK = READ_PAGE;

// FNV-1a of the cb bytes at ib in hf; 0 when they could not all be read.
ULONGLONG HashAt(HFILE hf, ULONGLONG ib, ULONG cb) {
    BYTE ab[CB_SIGNED_BLOCK];
    ULONG cbGot = 0;
    if (cb == 0 || DosReadAt(hf, ib, ab, cb, &cbGot) != NO_ERROR || cbGot != cb)
        return 0;
    ULONGLONG ull = 14695981039346656037ull;
    for (ULONG i = 0; i < cb; ++i) {
        ull ^= ab[i];
        ull *= 1099511628211ull;
    }
    return ull | 1;  // never 0
}

ULONG FirstCb(ULONGLONG cbSigned) {
    return static_cast<ULONG>(std::min<ULONGLONG>(cbSigned, CB_SIGNED_BLOCK));
}

ULONGLONG LastAt(ULONGLONG cbSigned) {
    return cbSigned > CB_SIGNED_BLOCK ? cbSigned - CB_SIGNED_BLOCK : 0;
}

}  // namespace

void NoteDocSignature() {
    const ULONGLONG cb = doc.cbFile;
    doc.cbSigned = cb;
    doc.ullSigFirst = HashAt(doc.hfRows, 0, FirstCb(cb));
    doc.ullSigLast = HashAt(doc.hfRows, LastAt(cb), static_cast<ULONG>(cb - LastAt(cb)));
}

ULONG CheckDocFile() {
    if (!DocSemaphoresReady())
        return DOC_UNCHANGED;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    const HFILE hf = doc.hfRows;
    const ULONGLONG cbSigned = doc.cbSigned;
    DosReleaseMutexSem(doc.hmtxDoc);
    if (hf == HFILE_NONE)
        return DOC_UNCHANGED;
    FILESTATUS3L fs{};
    if (DosQueryFileInfo(hf, FIL_STANDARDL, &fs, sizeof fs) != NO_ERROR)
        return DOC_UNCHANGED;
    if (fs.cbFile < cbSigned)
        return DOC_REPLACED;
    // The handle is the window's thread's to share: reads at an offset
    // leave the reader's position alone.
    if (HashAt(hf, 0, FirstCb(cbSigned)) != doc.ullSigFirst ||
        HashAt(hf, LastAt(cbSigned), static_cast<ULONG>(cbSigned - LastAt(cbSigned))) !=
            doc.ullSigLast)
        return DOC_REPLACED;
    if (fs.cbFile == cbSigned)
        return DOC_UNCHANGED;
    if (ExtendDocument(fs.cbFile) != 0)
        return DOC_UNCHANGED;
    DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
    NoteDocSignature();
    DosReleaseMutexSem(doc.hmtxDoc);
    return DOC_GREW;
}
