// The document's rows for a scan that reads the file's bytes itself: the
// handle the block cache reads, where the rows lie and which row holds a
// byte, through the line index. The scan pins the document while it reads,
// as the cache's own users do, so that the handle and the index stay.
#include "document/document.h"
#include "document/doc_internal.h"

USHORT PinDocRows(DocRowsView* pv) {
    if (!pv || !DocSemaphoresReady() || DosRequestMutexSem(doc.hmtxDoc, LOCK_TIMEOUT) != NO_ERROR)
        return DOC_FAILED;
    if (!doc.index.ppbChunks || doc.hfRows == HFILE_NONE || doc.cLines == 0) {
        DosReleaseMutexSem(doc.hmtxDoc);
        return DOC_FAILED;
    }
    const bool fLoading = doc.hFile != HFILE_NONE;
    pv->hf = doc.hfRows;
    pv->cRows = doc.cLines;
    // As SearchRows: the last row may go on while loading, and the last row
    // of a full index holds further lines.
    pv->cComplete = doc.cLines - ((fLoading || doc.fIndexFull) ? 1 : 0);
    pv->ibEnd = DocEnd();
    pv->ibHexEnd = HexEnd();
    pv->cbFile = doc.cbFile;
    pv->ibFirstText = doc.ullFirstText;
    pv->ulFormat = doc.rf.ulFormat;
    pv->ulEncoding = doc.ulEncoding;
    pv->cbFixed = doc.index.cbFixed;
    pv->fComplete = fLoading ? FALSE : TRUE;
    pv->fIndexFull = doc.fIndexFull;
    PinDocument();
    DosReleaseMutexSem(doc.hmtxDoc);
    return 0;
}

void UnpinDocRows() {
    UnpinDocument();
}

ULONGLONG DocRowStart(ULONGLONG ullRow) {
    return LineStart(ullRow);
}

ULONGLONG DocRowOfOffset(ULONGLONG ib, ULONGLONG ullLow, ULONGLONG ullHigh) {
    return LineOfOffset(&doc.index, ib, ullLow, ullHigh);
}

ULONG DocLinePrefix(ULONGLONG ullRow, PCH pchPrefix) {
    return LineNumberPrefix(ullRow, pchPrefix);
}
