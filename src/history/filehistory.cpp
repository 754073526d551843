// FileHistory: a singly linked list that owns its entries and their paths.

#include "history/history.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

// Entries enter through HistoryInsertAfter: HistoryPush calls it without a predecessor, and
// HistoryPushShown first puts the working directory before a relative name. HistoryPop,
// HistoryDeleteFront and HistoryClear unlink at the front and release through FreeEntry, so a
// pointer from HistoryFront or HistoryInsertAfter dies with its entry. They share this one head
// and take no lock, so calls must not overlap.
HistoryEntry* pFileHistory = nullptr;

namespace {

// The entry must be unlinked first, as its pNext is lost here. An entry without marks has a null
// pullMarks, which free ignores.
void FreeEntry(HistoryEntry* pEntry) {
    std::free(pEntry->pullMarks);
    std::free(pEntry->pszPath);
    std::free(pEntry);
}

}  // namespace

HistoryEntry* HistoryInsertAfter(HistoryEntry* pAfter, PCSZ pszPath, ULONGLONG ullTopRow,
                                 ULONG ulHorzOffset, LONG lViewMode, ULONG ulRecFormat,
                                 ULONG ulCodePage, ULONGLONG ullTopSub) {
    if (!pszPath || !*pszPath)
        return nullptr;
    // A path that would not fit the buffers it comes back into is refused
    // rather than cut to some other file's name.
    std::size_t cch = ::strnlen(pszPath, CCHMAXPATH);
    // strnlen gives CCHMAXPATH when it meets no terminator in that many bytes, so the longest path
    // taken leaves one byte for the terminator.
    if (cch >= CCHMAXPATH)
        return nullptr;
    // Zeroed memory starts the entry with no marks and fRotated off, so HistorySetMarks can free
    // pullMarks straight away.
    auto* pEntry = static_cast<HistoryEntry*>(std::calloc(1, sizeof(HistoryEntry)));
    if (!pEntry)
        return nullptr;
    pEntry->pszPath = static_cast<PSZ>(std::malloc(cch + 1));
    if (!pEntry->pszPath) {
        std::free(pEntry);
        return nullptr;
    }
    std::memcpy(pEntry->pszPath, pszPath, cch + 1);
    pEntry->ullTopRow = ullTopRow;
    pEntry->ulHorzOffset = ulHorzOffset;
    pEntry->lViewMode = lViewMode;
    pEntry->ulRecFormat = ulRecFormat;
    pEntry->ulCodePage = ulCodePage;
    pEntry->ullTopSub = ullTopSub;
    // Binding to the link itself lets the same two assignments serve both the front and the
    // middle: inserting B after A in A, C points B at C, then A at B.
    HistoryEntry*& pLink = pAfter ? pAfter->pNext : pFileHistory;
    pEntry->pNext = pLink;
    pLink = pEntry;
    return pEntry;
}

BOOL HistoryPush(PCSZ pszPath, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lViewMode,
                 ULONG ulRecFormat, ULONG ulCodePage, ULONGLONG ullTopSub) {
    return HistoryInsertAfter(nullptr, pszPath, ullTopRow, ulHorzOffset, lViewMode, ulRecFormat,
                              ulCodePage, ullTopSub)
               ? TRUE
               : FALSE;
}

BOOL HistoryPushShown(PCSZ pszPath, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lViewMode,
                      ULONG ulRecFormat, ULONG ulCodePage, ULONGLONG ullTopSub) {
    if (!pszPath || !*pszPath || pszPath[0] == '/')
        return HistoryPush(pszPath, ullTopRow, ulHorzOffset, lViewMode, ulRecFormat, ulCodePage,
                           ullTopSub);
    char szDir[CCHMAXPATH];
    if (!::getcwd(szDir, sizeof szDir))
        return HistoryPush(pszPath, ullTopRow, ulHorzOffset, lViewMode, ulRecFormat, ulCodePage,
                           ullTopSub);
    std::string strFull = szDir;
    // Only the root directory already ends in a slash: "/" gives "/a.txt", "/home" gives
    // "/home/a.txt".
    if (strFull.back() != '/')
        strFull += '/';
    strFull += pszPath;
    return HistoryPush(strFull.c_str(), ullTopRow, ulHorzOffset, lViewMode, ulRecFormat, ulCodePage,
                       ullTopSub);
}

void HistoryPop(PSZ pszPath, ULONGLONG* pullTopRow, PULONG pulHorzOffset, PLONG plViewMode,
                PULONG pulRecFormat, PULONG pulCodePage, ULONGLONG* pullTopSub) {
    HistoryEntry* pEntry = pFileHistory;
    if (!pEntry) {
        pszPath[0] = '\0';
        return;
    }
    // Marks and fRotated are not handed back; a caller that wants them reads them through
    // HistoryFront before popping.
    std::memcpy(pszPath, pEntry->pszPath, std::strlen(pEntry->pszPath) + 1);
    *pullTopRow = pEntry->ullTopRow;
    *pulHorzOffset = pEntry->ulHorzOffset;
    *plViewMode = pEntry->lViewMode;
    if (pulRecFormat)
        *pulRecFormat = pEntry->ulRecFormat;
    if (pulCodePage)
        *pulCodePage = pEntry->ulCodePage;
    if (pullTopSub)
        *pullTopSub = pEntry->ullTopSub;
    pFileHistory = pEntry->pNext;
    FreeEntry(pEntry);
}

BOOL HistorySetMarks(HistoryEntry* pEntry, const ULONGLONG* pullMarks, ULONG cMarks) {
    if (!pEntry)
        return FALSE;
    // The old marks go before the new ones are copied, so pullMarks must not point into this
    // entry's own array.
    std::free(pEntry->pullMarks);
    pEntry->pullMarks = nullptr;
    pEntry->cMarks = 0;
    // With 300 rows given, the first 256 are kept.
    cMarks = cMarks < HISTORY_MAX_MARKS ? cMarks : HISTORY_MAX_MARKS;
    if (cMarks == 0 || !pullMarks)
        return TRUE;
    auto* pull = static_cast<ULONGLONG*>(std::malloc(cMarks * sizeof(ULONGLONG)));
    if (!pull)
        return FALSE;
    std::memcpy(pull, pullMarks, cMarks * sizeof(ULONGLONG));
    pEntry->pullMarks = pull;
    pEntry->cMarks = cMarks;
    return TRUE;
}

BOOL HistoryIsEmpty() {
    return pFileHistory == nullptr;
}

HistoryEntry* HistoryFront() {
    return pFileHistory;
}

void HistoryDeleteFront() {
    if (HistoryEntry* pEntry = pFileHistory) {
        pFileHistory = pEntry->pNext;
        FreeEntry(pEntry);
    }
}

void HistoryMoveToFront(ULONG ulIndex) {
    if (ulIndex == 0 || !pFileHistory)
        return;
    HistoryEntry* pBefore = pFileHistory;
    // Stops at the entry before ulIndex: in A, B, C, D with index 2 it takes one step to B, and C
    // moves, giving C, A, B, D.
    for (ULONG i = 1; i < ulIndex && pBefore->pNext; ++i)
        pBefore = pBefore->pNext;
    HistoryEntry* pEntry = pBefore->pNext;
    if (!pEntry)
        return;
    pBefore->pNext = pEntry->pNext;
    pEntry->pNext = pFileHistory;
    pFileHistory = pEntry;
}

void HistoryClear() {
    while (pFileHistory)
        HistoryDeleteFront();
}
