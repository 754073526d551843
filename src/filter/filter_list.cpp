// The filter's list: the scans that fill it (the whole source at first,
// then what the source gained), the rows they hand over, and the title
// that counts them.
#include "filter/filter_internal.h"

#include <algorithm>
#include <cstdio>

#include "document/record_format.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"

bool FilterRun::Hit(ULONGLONG ullRow, ULONGLONG) {
    {
        std::lock_guard<std::mutex> lock(mtx);
        vRows.push_back(ullRow);
    }
    Notify();
    return true;
}

void FilterRun::Progress(const ScanProgress& prog) {
    ullRowNow.store(prog.ullRowNow, std::memory_order_relaxed);
    ullRowsKnown.store(prog.ullRowsKnown, std::memory_order_relaxed);
    ulReadPermille.store(prog.ulReadPermille, std::memory_order_relaxed);
}

void FilterRun::Done(const ScanResult& r) {
    // The rows the scan has seen: all the document had when it ended.
    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) == 0)
        ullRowsKnown.store(ullRows, std::memory_order_relaxed);
    result = r;
    fDone.store(true, std::memory_order_release);
    WinPostMsg(hwndNotify, UM_FILTERHITS, MPVOID, MPVOID);
}

void FilterRun::Notify() {
    // One message waits in the queue at a time; Take lets the next one go.
    if (!fPosted.exchange(true))
        WinPostMsg(hwndNotify, UM_FILTERHITS, MPVOID, MPVOID);
}

void FilterRun::Take(std::vector<ULONGLONG>& vOut) {
    std::lock_guard<std::mutex> lock(mtx);
    vOut.clear();
    vOut.swap(vRows);
    // A take that found none lets the next row post again; while rows keep
    // coming, the window's timer takes them in batches, and the scan's
    // thread does not wake the window for each one.
    if (vOut.empty())
        fPosted.store(false);
}

namespace {

ScanJob JobOf(const FilterWindow* pfw) {
    ScanJob job;
    job.strTarget = pfw->req.strTarget;
    job.fRegExp = pfw->req.fRegExp;
    job.fCaseSensitive = pfw->req.fCaseSensitive;
    job.fInvert = pfw->req.fInvert;
    job.ulCodePage = usCodePage;
    job.lMode = QueryViewMode();
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    job.ulRecFormat = rf.ulFormat;
    job.want = SCAN_EVERY;
    return job;
}

void AppendRow(FilterWindow* pfw, ULONGLONG r) {
    if (pfw->list.Count() != 0 && r <= pfw->ullLastRow)
        return;
    pfw->list.Append(r);
    pfw->ullLastRow = r;
}

// The marks not listed yet below ullRow (all of them: ~0) onto the list.
void AppendMarksBelow(FilterWindow* pfw, ULONGLONG ullRow) {
    while (pfw->iNextMark < pfw->vMarks.size() && pfw->vMarks[pfw->iNextMark] < ullRow)
        AppendRow(pfw, pfw->vMarks[pfw->iNextMark++]);
}

// Rows a scan found, onto the list: each after the last one listed (a
// scan hands them over in order; one that overlapped the list adds none
// twice), the marks below each before it, and a marked one once.
void AppendRows(FilterWindow* pfw, const std::vector<ULONGLONG>& v) {
    for (ULONGLONG r : v) {
        AppendMarksBelow(pfw, r);
        if (pfw->iNextMark < pfw->vMarks.size() && pfw->vMarks[pfw->iNextMark] == r)
            ++pfw->iNextMark;
        AppendRow(pfw, r);
    }
}

ULONGLONG DocumentRows() {
    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) != 0)
        return 0;
    return ullRows;
}

// Scans the source from ullFrom up to ullEnd (a refined filter: entries of
// its parent's list; otherwise rows, ~0 to the end of the file).
void StartPart(FilterWindow* pfw, ULONGLONG ullFrom, ULONGLONG ullEnd) {
    ScanJob job = JobOf(pfw);
    if (pfw->pParent) {
        auto spOnly = std::make_shared<LineList>();
        const LineList& src = pfw->pParent->list;
        for (ULONGLONG i = ullFrom; i < ullEnd && i < src.Count(); ++i)
            spOnly->Append(src.At(i));
        job.spOnlyRows = spOnly;
        job.ullStartRow = 0;
    } else {
        job.ullStartRow = ullFrom;
        job.ullEndRow = ullEnd;
    }
    pfw->spRun = std::make_shared<FilterRun>();
    pfw->spRun->hwndNotify = pfw->hwndClient;
    pfw->spRun->ullRowNow.store(job.ullStartRow);
    pfw->ullRunFrom = ullFrom;
    pfw->ullRunEnd = ullEnd;
    WinStartTimer(hab, pfw->hwndClient, TID_FILTER, FILTER_TAKE_INTERVAL);
    pfw->spControl = StartScan(job, pfw->spRun);
    // Without a thread of its own the scan runs here.
    if (!pfw->spControl)
        RunScan(job, *pfw->spRun);
}

}  // namespace

BOOL FilterRunning(const FilterWindow* pfw) {
    return pfw->spRun != nullptr;
}

void StopFilter(FilterWindow* pfw) {
    if (pfw->spControl)
        pfw->spControl->Cancel();
    if (pfw->spRun) {
        // The rows found before the stop stay; the part was not covered.
        std::vector<ULONGLONG> v;
        pfw->spRun->Take(v);
        AppendRows(pfw, v);
    }
    pfw->spRun.reset();
    pfw->spControl.reset();
    pfw->fCounting = FALSE;
}

void RestartFilter(FilterWindow* pfw) {
    StopFilter(pfw);
    pfw->list.Clear();
    pfw->iTop = pfw->iCursor = pfw->iAnchor = 0;
    pfw->fSelection = FALSE;
    pfw->ulHorzOffset = 0;
    pfw->ulWidth = 0;
    pfw->ullSourceDone = 0;
    pfw->ulDocSerial = ShownDocumentSerial();
    pfw->lMode = QueryViewMode();
    pfw->usCodePage = usCodePage;
    pfw->fCounting = TRUE;
    // The marks as they are now, with a filter of the file's text rows.
    pfw->vMarks.clear();
    pfw->iNextMark = 0;
    if (pfw->req.fMarks && !pfw->pParent && pfw->lMode != VIEW_HEX) {
        pfw->vMarks.resize(QueryMarks(nullptr, 0));
        pfw->vMarks.resize(QueryMarks(pfw->vMarks.data(), pfw->vMarks.size()));
    }
    if (pfw->pParent) {
        pfw->ullSourceTotal = pfw->pParent->list.Count();
        StartPart(pfw, 0, pfw->ullSourceTotal);
    } else {
        // A file read whole is scanned up to the rows it has now, and what
        // it gains later by the scans of its growth; one still loading is
        // scanned as it loads.
        ULONGLONG ullRows = 0;
        ULONG ulWidth = 0;
        BOOL fComplete = FALSE;
        if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) != 0)
            fComplete = FALSE;
        pfw->ullSourceTotal = ullRows;
        StartPart(pfw, 0, fComplete ? ullRows : ~0ull);
    }
}

void ExtendFilter(FilterWindow* pfw) {
    // Rows of another document, mode or code page: all of it again.
    if (pfw->ulDocSerial != ShownDocumentSerial() || pfw->lMode != QueryViewMode() ||
        pfw->usCodePage != usCodePage) {
        RestartFilter(pfw);
        return;
    }
    if (FilterRunning(pfw))
        return;
    if (pfw->pParent) {
        const ULONGLONG c = pfw->pParent->list.Count();
        if (c < pfw->ullSourceDone) {
            RestartFilter(pfw);
        } else if (c > pfw->ullSourceDone) {
            pfw->ullSourceTotal = c;
            StartPart(pfw, pfw->ullSourceDone, c);
        }
        return;
    }
    const ULONGLONG ullRows = DocumentRows();
    if (ullRows < pfw->ullSourceDone) {
        RestartFilter(pfw);
    } else if (ullRows > pfw->ullSourceDone) {
        pfw->ullSourceTotal = ullRows;
        StartPart(pfw, pfw->ullSourceDone, ullRows);
    }
}

BOOL TakeFilterHits(FilterWindow* pfw) {
    if (!pfw->spRun)
        return FALSE;
    const ULONGLONG cBefore = pfw->list.Count();
    std::vector<ULONGLONG> v;
    pfw->spRun->Take(v);
    AppendRows(pfw, v);
    if (pfw->spRun->fDone.load(std::memory_order_acquire)) {
        // Take whatever came between the last take and the end.
        pfw->spRun->Take(v);
        AppendRows(pfw, v);
        if (!pfw->spRun->result.fCancelled) {
            // The marks past the last match.
            AppendMarksBelow(pfw, ~0ull);
            if (pfw->pParent || pfw->ullRunEnd != ~0ull)
                pfw->ullSourceDone = pfw->ullRunEnd;
            else
                pfw->ullSourceDone = pfw->spRun->ullRowsKnown.load(std::memory_order_relaxed);
            pfw->ullSourceTotal = std::max(pfw->ullSourceTotal, pfw->ullSourceDone);
        }
        pfw->spRun.reset();
        pfw->spControl.reset();
        pfw->fCounting = FALSE;
        // What the source gained meanwhile.
        ExtendFilter(pfw);
    }
    const BOOL fGrew = pfw->list.Count() != cBefore;
    // The filters refined from this one test its new rows.
    if (fGrew)
        for (FilterWindow* pChild : FilterWindows())
            if (pChild->pParent == pfw)
                ExtendFilter(pChild);
    return fGrew;
}

std::string FilterTitle(const FilterWindow* pfw) {
    ULONGLONG ullTested = pfw->ullSourceDone;
    ULONG ulPercent = 100;
    if (pfw->fCounting && pfw->spRun) {
        const ULONGLONG ullNow = pfw->spRun->ullRowNow.load(std::memory_order_relaxed);
        if (pfw->pParent) {
            ullTested = pfw->pParent->list.LowerBound(ullNow);
            const ULONGLONG c = std::max<ULONGLONG>(pfw->ullSourceTotal, 1);
            ulPercent = static_cast<ULONG>(std::min<ULONGLONG>(ullTested * 100 / c, 99));
        } else {
            ullTested = ullNow;
            const ULONGLONG ullKnown =
                std::max<ULONGLONG>(pfw->spRun->ullRowsKnown.load(std::memory_order_relaxed), 1);
            const ULONG ulRead =
                std::min<ULONG>(pfw->spRun->ulReadPermille.load(std::memory_order_relaxed), 1000);
            const double d = std::min(1.0, double(ullNow) / double(ullKnown)) * (ulRead / 1000.0);
            ulPercent = static_cast<ULONG>(std::min(d * 100.0, 99.0));
        }
    }
    CHAR szFormat[128] = "", szN[24], szM[24];
    std::snprintf(szN, sizeof szN, "%llu", static_cast<unsigned long long>(pfw->list.Count()));
    std::snprintf(szM, sizeof szM, "%llu", static_cast<unsigned long long>(ullTested));
    LoadResString(pfw->req.fInvert ? IDS_FILTERNOTTITLE : IDS_FILTERTITLE, szFormat,
                  sizeof szFormat);
    std::string str(256 + pfw->req.strTarget.size(), '\0');
    const int cch =
        std::snprintf(str.data(), str.size(), szFormat, szN, szM, pfw->req.strTarget.c_str());
    str.resize(static_cast<size_t>(std::clamp<int>(cch, 0, static_cast<int>(str.size()) - 1)));
    if (pfw->fCounting && pfw->spRun) {
        CHAR szSearching[64] = "", sz[80];
        LoadResString(IDS_FILTERSEARCHING, szSearching, sizeof szSearching);
        std::snprintf(sz, sizeof sz, szSearching, static_cast<unsigned long>(ulPercent));
        str += sz;
    }
    return str;
}

void UpdateFilterTitle(FilterWindow* pfw) {
    std::string str = FilterTitle(pfw);
    if (str == pfw->strTitle)
        return;
    pfw->strTitle = std::move(str);
    WinSetWindowText(pfw->hwndFrame, pfw->strTitle.c_str());
    SetStatusFilterMatches(TRUE, pfw->list.Count());
}
