// The rows the vertical scroll bar maps while the file is still being read:
// the file's size over the mean length of the rows read so far, so that the
// slider's range is the whole file from the start (and dragging it to the
// middle shows the middle) instead of growing with the rows read. The
// estimate is corrected on every look and is the exact count once loading
// is over; the view still moves only into rows read, waiting for the others.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>

#include "document/document.h"

ULONGLONG EstimatedRows() {
    if (vs.fLoadComplete || QueryViewMode() == VIEW_HEX || QueryIndexFull(nullptr))
        return vs.ullRows;
    // The bytes first, then the rows in them (the reader may have gone on
    // meanwhile: the estimate errs upwards, by a block at most); vs may be
    // a tick behind both.
    ULONGLONG cbRead = 0, cbFile = 0, ullRowsRead = 0;
    if (QueryDocBytes(&cbRead, &cbFile) != 0 || QueryRowsRead(&ullRowsRead) != 0 || cbRead == 0 ||
        ullRowsRead == 0 || cbFile <= cbRead)
        return vs.ullRows;
    const unsigned __int128 uRows = static_cast<unsigned __int128>(ullRowsRead) * cbFile / cbRead;
    const ULONGLONG ullRows = uRows > ~0ull ? ~0ull : static_cast<ULONGLONG>(uRows);
    // Bytes are left to read: at least one more row.
    return std::max(ullRows, vs.ullRows + 1);
}

ULONGLONG ReadTopMax() {
    const ULONGLONG ullPage = RowsPerWindow();
    return vs.ullRows > ullPage ? vs.ullRows - ullPage : 0;
}
