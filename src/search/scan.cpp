// The scan thread: walks the rows from the start row in the scan's
// direction, testing each one, and hands its one result to the progress
// dialog. Each scan has its own job record: a scan that was cancelled stops
// before its next row and never touches the state of a later scan.
#include "search/search_internal.h"

#include <memory>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/resource.h"

namespace {

std::atomic<ULONG> cScansRunning {0};

// ---------------------------------------------------------------------------
// LOCAL STAND-IN for the document's QueryFileSpan (same meaning): the part
// of a formatted row that is the file's own bytes; before and after it is
// the text the formatter generated. To be replaced by the document's call.
void QueryFileSpanStandIn(ViewMode lMode, const char* pchRow, ULONG cbLength, PULONG pichStart,
                          PULONG pcchFile)
{
    *pichStart = 0;
    *pcchFile = cbLength;
    if (lMode == VIEW_LINENUM) {
        // "<number>: " in front of the line.
        ULONG i = 0;
        while (i < cbLength && pchRow[i] >= '0' && pchRow[i] <= '9') ++i;
        if (i > 0 && i + 2 <= cbLength && pchRow[i] == ':' && pchRow[i + 1] == ' ') {
            *pichStart = i + 2;
            *pcchFile = cbLength - (i + 2);
        }
    } else if (lMode == VIEW_HEX) {
        // Offset, sixteen pairs, the two stars around the character column;
        // a short last row has as many characters as pairs.
        if (cbLength < HEX_ROW_WIDTH) {
            *pcchFile = 0;
            return;
        }
        ULONG cb = 0;
        while (cb < 16 && pchRow[12 + 3 * cb] != ' ') ++cb;
        *pichStart = 62;
        *pcchFile = cb;
    }
}
// ---------------------------------------------------------------------------

// The reader reads without its rests while a scan runs: the user waits
// behind the progress dialog for the rows still to come.
struct Hurry {
    Hurry() { HurryReader(TRUE); }
    ~Hurry() { HurryReader(FALSE); }
};

}  // namespace

void SearchFileSpan(ViewMode lMode, const char* pchRow, ULONG cbLength, PULONG pichStart,
                    PULONG pcchFile)
{
    QueryFileSpanStandIn(lMode, pchRow, cbLength, pichStart, pcchFile);
}

USHORT SearchFetchRow(ULONG ulRow, std::vector<char>& buf, PULONG pcbLength)
{
    // The one place the search reads the document. Today's FetchRow takes
    // 16-bit rows and capacities, so rows beyond 65535 do not exist for it
    // and a text row is cut at 65535 bytes. With 32-bit rows: fetch, and
    // when *pcbLength exceeds the buffer, grow it and fetch again.
    if (ulRow > 0xFFFF)
        return DOC_FAILED;
    if (buf.size() < 0xFFFF)
        buf.resize(0xFFFF);
    USHORT cb = 0;
    const USHORT us = FetchRow(static_cast<USHORT>(ulRow), buf.data(), 0xFFFF, &cb);
    *pcbLength = cb;
    return us;
}

void RunScan(ScanJob& job)
{
    job.fFound = FALSE;
    if (job.fNothingLeft)
        return;
    Hurry hurry;
    RowMatcher matcher(job.target, job.ulCodePage, job.lMode);
    std::vector<char> buf;
    ULONG r = job.ulStartRow;
    for (;;) {
        if (job.fCancel.load(std::memory_order_relaxed))
            break;
        ULONG cb = 0;
        // A row that cannot be fetched is the end: past the last row once
        // loading has ended (the forward end follows the growing file), no
        // document, or the lock not obtained.
        if (SearchFetchRow(r, buf, &cb) != 0)
            break;
        ULONG ulColumn = 0;
        if (matcher.Test(buf.data(), cb, &ulColumn)) {
            job.fFound = TRUE;
            job.ulRow = r;
            job.ulColumn = ulColumn;
            break;
        }
        if (job.fReverse) {
            if (r == 0)
                break;
            --r;
        } else {
            if (r == 0xFFFFFFFFu)
                break;
            ++r;
        }
    }
    job.fLimitHit = matcher.fLimitHit ? TRUE : FALSE;
}

void ScanThread(PVOID pArg)
{
    std::unique_ptr<std::shared_ptr<ScanJob>> pHolder(static_cast<std::shared_ptr<ScanJob>*>(pArg));
    ScanJob& job = **pHolder;
    RunScan(job);
    // The result is complete before fDone is set (release) and before the
    // post; the dialog reads it only after both (acquire on fDone). The
    // thread then simply returns: nothing of it runs after its post that
    // the main thread relies on.
    const bool fCancelled = job.fCancel.load();
    job.fDone.store(true, std::memory_order_release);
    if (!fCancelled)
        WinPostMsg(job.hwndDlg, UM_SEARCHDONE, MPFROMSHORT(job.fFound ? 1 : 0),
                   job.fFound ? MPFROM2SHORT(static_cast<USHORT>(job.ulRow), static_cast<USHORT>(job.ulColumn))
                              : MPVOID);
    pHolder.reset();
    cScansRunning.fetch_sub(1);
}

ULONG ScanThreadsRunning()
{
    return cScansRunning.load();
}

// Starts the scan of job for the dialog hwndDlg; FALSE when no thread could
// be started.
BOOL StartScan(const std::shared_ptr<ScanJob>& spJob, HWND hwndDlg)
{
    spJob->hwndDlg = hwndDlg;
    auto* pHolder = new std::shared_ptr<ScanJob>(spJob);
    cScansRunning.fetch_add(1);
    TID tid = 0;
    if (DosCreateThread(&tid, ScanThread, pHolder, CREATE_READY, SCAN_STACK) != NO_ERROR) {
        delete pHolder;
        cScansRunning.fetch_sub(1);
        return FALSE;
    }
    return TRUE;
}
