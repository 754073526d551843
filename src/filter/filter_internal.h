// The filter's own records: the run a scan fills from its thread, and the
// filter window with its list of rows.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/pmdef.h"
#include "scan/line_list.h"
#include "scan/scan.h"

// What the Filter dialog asks for.
struct FilterRequest {
    std::string strTarget;  // UTF-8 as typed
    BOOL fCaseSensitive = FALSE;
    BOOL fRegExp = FALSE;
    BOOL fInvert = FALSE;  // the lines that do not match
    BOOL fMarks = FALSE;   // the marked lines too (a filter of the file only)
};

// The dialog, with its answer in *pReq (also its starting values); TRUE
// for OK.
BOOL RunFilterDialog(HWND hwndOwner, FilterRequest* pReq);

// One scan of a filter: the scan's thread hands its rows over here, the
// window takes them on its own thread. The window is told by one posted
// UM_FILTERHITS at a time, however fast rows come.
struct FilterRun : ScanSink {
    HWND hwndNotify = NULLHANDLE;
    std::mutex mtx;
    std::vector<ULONGLONG> vRows;  // found and not taken yet (under mtx)
    std::atomic<ULONGLONG> ullRowNow{0};
    std::atomic<ULONGLONG> ullRowsKnown{0};
    std::atomic<ULONG> ulReadPermille{0};
    std::atomic<bool> fPosted{false};
    std::atomic<bool> fDone{false};
    ScanResult result;  // read only after fDone (acquire)

    bool Hit(ULONGLONG ullRow, ULONGLONG ullColumn) override;
    void Progress(const ScanProgress& prog) override;
    void Done(const ScanResult& r) override;
    // The rows found since the last call, in order (the window's thread).
    void Take(std::vector<ULONGLONG>& vOut);

private:
    void Notify();
};

// The filter window's timer while a scan runs: the first row found is
// posted at once, the rest are taken in batches this often (ms), and the
// title counts them.
#define TID_FILTER           1
#define FILTER_TAKE_INTERVAL 50

// A filter window.
struct FilterWindow {
    HWND hwndFrame = NULLHANDLE;
    HWND hwndClient = NULLHANDLE;
    HWND hwndVScroll = NULLHANDLE;
    HWND hwndHScroll = NULLHANDLE;
    FilterRequest req;
    FilterWindow* pParent = nullptr;  // a refined filter's source, or none
    // The rows that match, ascending; only the window's thread touches it.
    LineList list;
    ULONGLONG ullLastRow = 0;  // the list's last row, while it has one
    // The marks the list takes with the matches (as they were when the
    // filter started), ascending, and how many of them are listed.
    std::vector<ULONGLONG> vMarks;
    size_t iNextMark = 0;
    // Of the source: the rows tested so far (the document's rows, or the
    // parent's list indexes for a refined filter), and how many there are.
    ULONGLONG ullSourceDone = 0;
    ULONGLONG ullSourceTotal = 0;
    ULONG ulDocSerial = 0;  // the document the rows are of
    ViewMode lMode = VIEW_TEXT;
    USHORT usCodePage = 0;
    std::shared_ptr<FilterRun> spRun;
    std::shared_ptr<ScanControl> spControl;
    ULONGLONG ullRunFrom = 0;  // where the running scan's source part starts
    ULONGLONG ullRunEnd = 0;   // ... and ends (~0: to the end of the file)
    BOOL fCounting = FALSE;    // the running scan is the first, over the whole source
    // The list's place: its top entry, the cursor, the selection's anchor
    // (entries), and the shift to the left in pels.
    ULONGLONG iTop = 0;
    ULONGLONG iCursor = 0;
    ULONGLONG iAnchor = 0;
    BOOL fSelection = FALSE;
    BOOL fDragging = FALSE;
    ULONG ulHorzOffset = 0;
    ULONG ulWidth = 0;  // widest row seen, in characters
    SHORT cxClient = 0, cyClient = 0;
    LONG cxNumbers = 0;    // the number column's width as last placed
    std::string strTitle;  // as last set
};

// The windows (filter_window.cpp).
FilterWindow* OpenFilterWindow(HWND hwndMainClient, const FilterRequest& req,
                               FilterWindow* pParent);
FilterWindow* FilterWindowOf(HWND hwndClient);
std::vector<FilterWindow*> FilterWindows();
// The filter window the user used last, or none.
FilterWindow* LastUsedFilter();
void NoteFilterUsed(FilterWindow* pfw);
void ForgetLastUsedFilter();
// The cursor of the list on entry i, in sight.
void MoveFilterCursor(FilterWindow* pfw, ULONGLONG i);
// The main view shows row ullRow centred and marked as a search hit is
// (filter_command.cpp).
void FilterShowRow(FilterWindow* pfw, ULONGLONG ullRow);

// The list (filter_list.cpp): scans, their rows, the title.
// Starts the filter afresh over the whole source.
void RestartFilter(FilterWindow* pfw);
// Filters the part of the source not tested yet, when no scan runs.
void ExtendFilter(FilterWindow* pfw);
// Stops the running scan; the rows found so far stay.
void StopFilter(FilterWindow* pfw);
BOOL FilterRunning(const FilterWindow* pfw);
// UM_FILTERHITS: takes the rows found, and after the end of a scan the
// source's part it covered. TRUE when the list grew.
BOOL TakeFilterHits(FilterWindow* pfw);
// The title: N of M lines match "target", (searching P%) while it counts.
std::string FilterTitle(const FilterWindow* pfw);
void UpdateFilterTitle(FilterWindow* pfw);

// Placing (filter_window.cpp): the window's place from the profile, or
// beside or below the main window.
void PlaceFilterWindow(FilterWindow* pfw, HWND hwndMainFrame);
void SaveFilterPlace(const FilterWindow* pfw);

// Copy (filter_window.cpp): the selected lines' text, or the cursor's line,
// ended by "\n"; with their numbers when fNumbers.
std::string FilterCopyText(const FilterWindow* pfw, BOOL fNumbers);
