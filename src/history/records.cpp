// The Settings and Filelist records of the user profile.

#include "history/history.h"

#include "document/document.h"

#include "platform/doscalls/doscalls.h"
#include "platform/pmshapi/pmshapi.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

constexpr ULONG kEntryHeader = sizeof(FileListEntry);
// What the records written after the Filelist may need of the profile's
// room: their bytes and their keys.
constexpr ULONG kLaterRecords = sizeof(SettingsRecord) + sizeof(PlacementRecord) + 64;

// A view mode the formatter does not know would select no formatter at all;
// a damaged record gives the text view instead.
LONG ValidViewMode(LONG lMode) {
    return lMode >= 0 && lMode <= 2 ? lMode : 0;
}

// The bytes of the top-row field in an entry's tail (see FileListEntry).
constexpr ULONG kTopRowField = sizeof(FileListField) + sizeof(ULONGLONG);

// Rows the 32-bit field cannot hold go in the tail as well; every other
// entry is stored exactly as before the tail existed.
bool NeedsTopRowField(ULONGLONG ullTopRow) {
    return ullTopRow >= FLT_TOPROW_FAR;
}

// The record-format field, for files whose format is not the default.
constexpr ULONG kRecFormatField = sizeof(FileListField) + sizeof(ULONG);

// The wrapped view's place inside the top row, when it is not its start.
constexpr ULONG kTopSubField = sizeof(FileListField) + sizeof(ULONGLONG);

// The marks' fields: FLT_MARKS_PER_FIELD rows a field.
std::size_t MarksSize(ULONG cMarks) {
    const std::size_t cFields = (cMarks + FLT_MARKS_PER_FIELD - 1) / FLT_MARKS_PER_FIELD;
    return cFields * sizeof(FileListField) + std::size_t{cMarks} * sizeof(ULONGLONG);
}

ULONG EntrySize(std::size_t cchPath, ULONGLONG ullTopRow, ULONG ulRecFormat = 0,
                ULONG ulCodePage = 0, ULONGLONG ullTopSub = 0, ULONG cMarks = 0,
                BOOL fRotated = FALSE) {
    const std::size_t cbTail =
        (NeedsTopRowField(ullTopRow) ? kTopRowField : 0) + (fRotated ? sizeof(FileListField) : 0) +
        (ulRecFormat != 0 ? kRecFormatField : 0) + (ulCodePage != 0 ? kRecFormatField : 0) +
        (ullTopSub != 0 ? kTopSubField : 0) + MarksSize(cMarks);
    return static_cast<ULONG>((kEntryHeader + cchPath + 1 + cbTail + 3) & ~std::size_t{3});
}

// The top row of an entry: its tail's field when there is a sound one,
// else the 32-bit field, whose FLT_TOPROW_FAR there means "from the
// beginning" as it always did. pbTail to pbEnd is the rest of the entry
// after the path's terminator.
ULONGLONG StoredTopRow(const FileListEntry& head, const BYTE* pbTail, const BYTE* pbEnd,
                       PULONG pulRecFormat, PULONG pulCodePage, ULONGLONG* pullTopSub,
                       std::vector<ULONGLONG>* pvullMarks = nullptr, PBOOL pfRotated = nullptr) {
    ULONGLONG ullTopRow = head.ulTopRow == FLT_TOPROW_FAR ? ~0ull : head.ulTopRow;
    if (pfRotated)
        *pfRotated = FALSE;
    *pulRecFormat = 0;
    *pulCodePage = 0;
    *pullTopSub = 0;
    while (pbEnd - pbTail >= static_cast<std::ptrdiff_t>(sizeof(FileListField))) {
        FileListField field{};
        std::memcpy(&field, pbTail, sizeof field);
        if (field.bTag == FLT_END)
            break;
        pbTail += sizeof field;
        if (field.cbData > pbEnd - pbTail)
            break;  // a field cut by the entry's end is not trusted
        if (field.bTag == FLT_TOPROW && field.cbData == sizeof(ULONGLONG))
            std::memcpy(&ullTopRow, pbTail, sizeof ullTopRow);
        if (field.bTag == FLT_RECFM && field.cbData == sizeof(ULONG))
            std::memcpy(pulRecFormat, pbTail, sizeof(ULONG));
        if (field.bTag == FLT_CODEPAGE && field.cbData == sizeof(ULONG))
            std::memcpy(pulCodePage, pbTail, sizeof(ULONG));
        if (field.bTag == FLT_TOPSUB && field.cbData == sizeof(ULONGLONG))
            std::memcpy(pullTopSub, pbTail, sizeof(ULONGLONG));
        if (field.bTag == FLT_ROTATED && field.cbData == 0 && pfRotated)
            *pfRotated = TRUE;
        if (field.bTag == FLT_MARKS && pvullMarks && field.cbData % sizeof(ULONGLONG) == 0) {
            // Rows out of order or beyond the bound come from no writer
            // of ours: they are left out.
            for (ULONG ib = 0; ib < field.cbData; ib += sizeof(ULONGLONG)) {
                ULONGLONG ull = 0;
                std::memcpy(&ull, pbTail + ib, sizeof ull);
                if (pvullMarks->size() < HISTORY_MAX_MARKS &&
                    (pvullMarks->empty() || ull > pvullMarks->back()))
                    pvullMarks->push_back(ull);
            }
        }
        pbTail += field.cbData;
    }
    return ullTopRow;
}

// The stored length of a record, when it exists.
bool StoredSize(PCSZ pszApp, PCSZ pszKey, ULONG* pcb) {
    return PrfQueryProfileSize(HINI_USERPROFILE, pszApp, pszKey, pcb) != 0;
}

// A fixed-layout record shorter than its layout is not one; a longer one
// (as a later version may write, with fields added at its end) is read by
// its leading bytes.
template <typename Record>
bool QueryRecord(PCSZ pszApp, PCSZ pszKey, Record* pRecord) {
    ULONG cb = 0;
    if (!StoredSize(pszApp, pszKey, &cb) || cb < sizeof(Record))
        return false;
    cb = sizeof(Record);
    return PrfQueryProfileData(HINI_USERPROFILE, pszApp, pszKey, pRecord, &cb) &&
           cb == sizeof(Record);
}

}  // namespace

BOOL ReadSettings(PVOID pFontAttrs, PUSHORT pusFontSize, PLONG plForeColor, PLONG plBackColor,
                  PUSHORT pusCodePage, PUSHORT pusTabWidth, PLONG plViewMode, PULONG pcbFileList) {
    SettingsRecord rec{};
    if (QueryRecord(PRF_APPNAME, PRF_KEY_SETTINGS, &rec)) {
        std::memcpy(pFontAttrs, rec.abFontAttrs, CB_FATTRS);
        *pusFontSize = static_cast<USHORT>(rec.ulFontSize);
        *plForeColor = rec.lForeColor;
        *plBackColor = rec.lBackColor;
        *pusCodePage = static_cast<USHORT>(rec.ulCodePage);
        *pusTabWidth = static_cast<USHORT>(rec.ulTabWidth);
        *plViewMode = ValidViewMode(rec.lViewMode);
        *pcbFileList = rec.cbFileList;
        return TRUE;
    }
    OldSettingsRecord old{};
    if (QueryRecord(PRF_OLDAPPNAME, PRF_KEY_SETTINGS, &old)) {
        std::memcpy(pFontAttrs, old.abFontAttrs, CB_FATTRS);
        *pusFontSize = old.usFontSize;
        *plForeColor = old.lForeColor;
        *plBackColor = old.lBackColor;
        *pusCodePage = old.usCodePage;
        *pusTabWidth = old.usTabWidth;
        *plViewMode = 0;
        *pcbFileList = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL WriteSettings(const void* pFontAttrs, USHORT usFontSize, LONG lForeColor, LONG lBackColor,
                   USHORT usCodePage, USHORT usTabWidth, LONG lViewMode, ULONG cbFileList,
                   ULONG ulRecFormat, ULONG flSettings) {
    SettingsRecord rec{};
    std::memcpy(rec.abFontAttrs, pFontAttrs, CB_FATTRS);
    rec.ulFontSize = usFontSize;
    rec.lForeColor = lForeColor;
    rec.lBackColor = lBackColor;
    rec.ulCodePage = usCodePage;
    rec.ulTabWidth = usTabWidth;
    rec.lViewMode = lViewMode;
    rec.cbFileList = cbFileList;
    // The default format and no flags leave the record as its layout is.
    BYTE ab[sizeof rec + 2 * sizeof(ULONG)];
    std::memcpy(ab, &rec, sizeof rec);
    std::memcpy(ab + sizeof rec, &ulRecFormat, sizeof(ULONG));
    std::memcpy(ab + sizeof rec + sizeof(ULONG), &flSettings, sizeof(ULONG));
    const ULONG cb = flSettings != 0    ? sizeof ab
                     : ulRecFormat != 0 ? sizeof rec + sizeof(ULONG)
                                        : sizeof rec;
    return PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, ab, cb);
}

ULONG PackRecWord(ULONG ulFormat, ULONG flVariant, ULONG ulLrecl) {
    return REC_WORD(ulFormat, flVariant, ulLrecl);
}

BOOL UnpackRecWord(ULONG ulWord, PULONG pulFormat, PULONG pflVariant, PULONG pulLrecl) {
    if (ulWord == 0)
        return FALSE;
    const ULONG ulFormat = (ulWord & 0xFF) - 1;
    if (ulFormat > RECFM_AUTOMATIC)
        return FALSE;
    ULONG ulLrecl = ulWord >> 16;
    if (ulLrecl < LRECL_MIN || ulLrecl > LRECL_MAX)
        ulLrecl = LRECL_DEFAULT;
    *pulFormat = ulFormat;
    *pflVariant = (ulWord >> 8) & (RECV_LITTLE | RECV_EXCLUDE);
    *pulLrecl = ulLrecl;
    return TRUE;
}

namespace {

// The 4 bytes at ibField of the stored Settings record, 0 when it is
// shorter.
ULONG StoredSettingsWord(ULONG ibField) {
    BYTE ab[sizeof(SettingsRecord) + 2 * sizeof(ULONG)];
    const ULONG cbWant = ibField + sizeof(ULONG);
    ULONG cb = 0;
    if (cbWant > sizeof ab || !StoredSize(PRF_APPNAME, PRF_KEY_SETTINGS, &cb) || cb < cbWant)
        return 0;
    cb = cbWant;
    ULONG ul = 0;
    if (PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, ab, &cb) &&
        cb == cbWant)
        std::memcpy(&ul, ab + ibField, sizeof ul);
    return ul;
}

}  // namespace

ULONG ReadSettingsRecFormat() {
    return StoredSettingsWord(sizeof(SettingsRecord));
}

ULONG ReadSettingsFlags() {
    return StoredSettingsWord(sizeof(SettingsRecord) + sizeof(ULONG));
}

ULONG EncodeFileList(PBYTE pbBuffer, ULONG cbBuffer, ULONG cbLimit) {
    // The history is most recent first, the record oldest first. Entries
    // past the limit are the oldest: they are left out of the record.
    std::vector<const HistoryEntry*> entries;
    ULONG cbTotal = 0;
    for (const HistoryEntry* p = pFileHistory; p; p = p->pNext) {
        ULONG cbEntry = EntrySize(std::strlen(p->pszPath), p->ullTopRow, p->ulRecFormat,
                                  p->ulCodePage, p->ullTopSub, p->cMarks, p->fRotated);
        if (cbEntry > cbLimit - cbTotal)
            break;
        entries.push_back(p);
        cbTotal += cbEntry;
    }
    if (!pbBuffer)
        return cbTotal;
    if (cbBuffer < cbTotal)
        return 0;
    std::memset(pbBuffer, 0, cbTotal);
    ULONG ulOffset = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const HistoryEntry* p = *it;
        std::size_t cch = std::strlen(p->pszPath);
        ULONG cbEntry = EntrySize(cch, p->ullTopRow, p->ulRecFormat, p->ulCodePage, p->ullTopSub,
                                  p->cMarks, p->fRotated);
        const bool fFar = NeedsTopRowField(p->ullTopRow);
        FileListEntry head{};
        head.ulNext = (p == pFileHistory) ? 0 : ulOffset + cbEntry;
        head.ulTopRow = fFar ? FLT_TOPROW_FAR : static_cast<ULONG>(p->ullTopRow);
        head.ulHorzOffset = p->ulHorzOffset;
        head.lViewMode = p->lViewMode;
        std::memcpy(pbBuffer + ulOffset, &head, kEntryHeader);
        std::memcpy(pbBuffer + ulOffset + kEntryHeader, p->pszPath, cch);
        // After the terminator; the padding's zeros end the tail.
        PBYTE pbTail = pbBuffer + ulOffset + kEntryHeader + cch + 1;
        if (fFar) {
            const FileListField field{FLT_TOPROW, sizeof(ULONGLONG)};
            std::memcpy(pbTail, &field, sizeof field);
            std::memcpy(pbTail + sizeof field, &p->ullTopRow, sizeof(ULONGLONG));
            pbTail += kTopRowField;
        }
        if (p->ulRecFormat != 0) {
            const FileListField field{FLT_RECFM, sizeof(ULONG)};
            std::memcpy(pbTail, &field, sizeof field);
            std::memcpy(pbTail + sizeof field, &p->ulRecFormat, sizeof(ULONG));
            pbTail += kRecFormatField;
        }
        if (p->ulCodePage != 0) {
            const FileListField field{FLT_CODEPAGE, sizeof(ULONG)};
            std::memcpy(pbTail, &field, sizeof field);
            std::memcpy(pbTail + sizeof field, &p->ulCodePage, sizeof(ULONG));
            pbTail += kRecFormatField;
        }
        if (p->ullTopSub != 0) {
            const FileListField field{FLT_TOPSUB, sizeof(ULONGLONG)};
            std::memcpy(pbTail, &field, sizeof field);
            std::memcpy(pbTail + sizeof field, &p->ullTopSub, sizeof(ULONGLONG));
            pbTail += kTopSubField;
        }
        for (ULONG i = 0; i < p->cMarks; i += FLT_MARKS_PER_FIELD) {
            const ULONG c = std::min<ULONG>(p->cMarks - i, FLT_MARKS_PER_FIELD);
            const FileListField field{FLT_MARKS, static_cast<BYTE>(c * sizeof(ULONGLONG))};
            std::memcpy(pbTail, &field, sizeof field);
            std::memcpy(pbTail + sizeof field, p->pullMarks + i, c * sizeof(ULONGLONG));
            pbTail += sizeof field + c * sizeof(ULONGLONG);
        }
        if (p->fRotated) {
            const FileListField field{FLT_ROTATED, 0};
            std::memcpy(pbTail, &field, sizeof field);
            pbTail += sizeof field;
        }
        ulOffset += cbEntry;
    }
    return cbTotal;
}

namespace {

// One entry of a Filelist record as stored.
struct StoredEntry {
    const char* pszPath;
    ULONGLONG ullTopRow;
    ULONG ulHorzOffset;
    LONG lViewMode;
    ULONG ulRecFormat;
    ULONG ulCodePage;
    ULONGLONG ullTopSub;
    std::vector<ULONGLONG> vullMarks;
    BOOL fRotated;
};

// Calls fn(StoredEntry) for each entry of the record, oldest first.
template <typename Fn>
void WalkFileList(const BYTE* pbData, ULONG cbData, Fn fn) {
    ULONG ulOffset = 0;
    // The walk ends at next 0, and also where a damaged record would send it
    // backwards, in place or outside the data, so it can neither loop nor
    // read past what the profile returned.
    for (;;) {
        if (cbData < kEntryHeader || ulOffset > cbData - kEntryHeader)
            break;
        FileListEntry head{};
        std::memcpy(&head, pbData + ulOffset, kEntryHeader);
        const char* pszPath = reinterpret_cast<const char*>(pbData + ulOffset + kEntryHeader);
        ULONG cbRoom = cbData - ulOffset - kEntryHeader;
        const void* pEnd = std::memchr(pszPath, '\0', cbRoom);
        if (!pEnd)
            break;  // no terminator inside the data
        std::size_t cch = static_cast<const char*>(pEnd) - pszPath;
        if (cch > 0 && cch < CCHMAXPATH) {
            // The entry ends at the next one, or at the data's end.
            const ULONG ulEnd =
                head.ulNext > ulOffset && head.ulNext <= cbData ? head.ulNext : cbData;
            const BYTE* pbTail = static_cast<const BYTE*>(pEnd) + 1;
            const BYTE* pbEnd = pbData + ulEnd > pbTail ? pbData + ulEnd : pbTail;
            ULONG ulRecFormat = 0, ulCodePage = 0;
            ULONGLONG ullTopSub = 0;
            std::vector<ULONGLONG> vullMarks;
            BOOL fRotated = FALSE;
            const ULONGLONG ullTopRow = StoredTopRow(head, pbTail, pbEnd, &ulRecFormat, &ulCodePage,
                                                     &ullTopSub, &vullMarks, &fRotated);
            fn(StoredEntry{pszPath, ullTopRow, head.ulHorzOffset, ValidViewMode(head.lViewMode),
                           ulRecFormat, ulCodePage, ullTopSub, std::move(vullMarks), fRotated});
        }
        if (head.ulNext == 0 || head.ulNext <= ulOffset || head.ulNext >= cbData)
            break;
        ulOffset = head.ulNext;
    }
}

bool PathExists(const char* pszPath) {
    FILESTATUS3 fs{};
    return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof fs) == 0;
}

// An entry as one string, all its fields in it: two entries are the same
// entry when their keys are equal.
std::string EntryKey(const char* pszPath, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lViewMode,
                     ULONG ulRecFormat, ULONG ulCodePage, ULONGLONG ullTopSub,
                     const ULONGLONG* pullMarks, ULONG cMarks, BOOL fRotated) {
    std::string strKey(pszPath);
    strKey += '\0';
    auto put = [&](const auto& value) {
        strKey.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(ullTopRow);
    put(ulHorzOffset);
    put(lViewMode);
    put(ulRecFormat);
    put(ulCodePage);
    put(ullTopSub);
    for (ULONG i = 0; i < cMarks; ++i)
        put(pullMarks[i]);
    // Only a set's entry carries more, so that others keep their keys.
    if (fRotated)
        strKey += "\0rotated";
    return strKey;
}

std::string EntryKey(const StoredEntry& e) {
    return EntryKey(e.pszPath, e.ullTopRow, e.ulHorzOffset, e.lViewMode, e.ulRecFormat,
                    e.ulCodePage, e.ullTopSub, e.vullMarks.data(),
                    static_cast<ULONG>(e.vullMarks.size()), e.fRotated);
}

// The entries this instance knows the stored Filelist to hold: those it
// read at start (also those whose files had gone) and those it has
// written or taken in since. What else a save finds stored, another
// instance has written meanwhile. One key for each stored entry: the same
// entry may stand in the record more than once.
std::vector<std::string>& SeenEntries() {
    static std::vector<std::string> vstr;
    return vstr;
}

void SeeAll(const BYTE* pbData, ULONG cbData) {
    auto& vstrSeen = SeenEntries();
    vstrSeen.clear();
    WalkFileList(pbData, cbData, [&](const StoredEntry& e) { vstrSeen.push_back(EntryKey(e)); });
}

// The bytes of the stored Filelist, at most cbFileList of them (the length
// comes from the Settings record; never trust it for more than the
// Filelist actually holds). Empty when there is none.
std::vector<BYTE> StoredFileList(ULONG cbFileList) {
    if (cbFileList == 0)
        return {};
    ULONG cbStored = 0;
    if (!StoredSize(PRF_APPNAME, PRF_KEY_FILELIST, &cbStored) || cbStored == 0)
        return {};
    ULONG cb = cbFileList < cbStored ? cbFileList : cbStored;
    std::vector<BYTE> vb;
    try {
        vb.resize(cb);
    } catch (const std::bad_alloc&) {
        return {};
    }
    ULONG cbGot = cb;
    if (!PrfQueryProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILELIST, vb.data(), &cbGot))
        return {};
    vb.resize(cbGot <= cb ? cbGot : cb);
    return vb;
}

// The Filelist length the stored Settings record gives, 0 without one.
ULONG StoredFileListLength() {
    SettingsRecord rec{};
    return QueryRecord(PRF_APPNAME, PRF_KEY_SETTINGS, &rec) ? rec.cbFileList : 0;
}

// Takes into FileHistory, after every entry it holds, the stored entries
// this instance has not seen: what another instance saved since this one
// read the list. They keep their stored order, and an entry whose file has
// gone is dropped as at a start. Called under the profile's lock, so that
// nobody writes between this read and the save's writes.
void TakeInOthersEntries() {
    const std::vector<BYTE> vb = StoredFileList(StoredFileListLength());
    auto& vstrSeen = SeenEntries();
    std::unordered_map<std::string, ULONG> mapSeen;
    for (const auto& strKey : vstrSeen)
        ++mapSeen[strKey];
    // The record is oldest first; the newest of the others' entries goes
    // first after this instance's own.
    std::vector<StoredEntry> vNew;
    WalkFileList(vb.data(), static_cast<ULONG>(vb.size()), [&](const StoredEntry& e) {
        std::string strKey = EntryKey(e);
        auto it = mapSeen.find(strKey);
        if (it != mapSeen.end() && it->second > 0) {
            --it->second;
            return;
        }
        vstrSeen.push_back(std::move(strKey));  // seen now, whether it is taken or not
        if (PathExists(e.pszPath))
            vNew.push_back(e);
    });
    HistoryEntry* pLast = HistoryFront();
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;
    for (auto it = vNew.rbegin(); it != vNew.rend(); ++it)
        if (HistoryEntry* p =
                HistoryInsertAfter(pLast, it->pszPath, it->ullTopRow, it->ulHorzOffset,
                                   it->lViewMode, it->ulRecFormat, it->ulCodePage, it->ullTopSub)) {
            HistorySetMarks(p, it->vullMarks.data(), static_cast<ULONG>(it->vullMarks.size()));
            p->fRotated = it->fRotated;
            pLast = p;
        }
}

}  // namespace

ULONG DecodeFileList(const BYTE* pbData, ULONG cbData) {
    ULONG cPushed = 0;
    WalkFileList(pbData, cbData, [&](const StoredEntry& e) {
        if (PathExists(e.pszPath) &&
            HistoryPush(e.pszPath, e.ullTopRow, e.ulHorzOffset, e.lViewMode, e.ulRecFormat,
                        e.ulCodePage, e.ullTopSub)) {
            HistorySetMarks(HistoryFront(), e.vullMarks.data(),
                            static_cast<ULONG>(e.vullMarks.size()));
            HistoryFront()->fRotated = e.fRotated;
            ++cPushed;
        }
    });
    return cPushed;
}

namespace {

// Writes FileHistory as it is; what was written is then what this instance
// has seen stored.
ULONG WriteOwnFileList() {
    // The profile has a size that its reader takes; the list gets what is
    // left of it once the Settings and Window records written after it
    // have their room, so that the whole save can be read back.
    ULONG cbRoom = 0;
    if (!PrfQueryProfileRoom(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILELIST, &cbRoom))
        return 0;
    cbRoom = cbRoom > kLaterRecords ? cbRoom - kLaterRecords : 0;
    ULONG cbTotal = EncodeFileList(nullptr, 0, cbRoom);
    if (cbTotal == 0)
        return 0;
    auto* pb = static_cast<PBYTE>(std::calloc(cbTotal, 1));
    if (!pb)
        return 0;
    ULONG cbResult = 0;
    if (EncodeFileList(pb, cbTotal, cbRoom) == cbTotal &&
        PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILELIST, pb, cbTotal)) {
        cbResult = cbTotal;
        SeeAll(pb, cbTotal);
    }
    std::free(pb);
    return cbResult;
}

}  // namespace

ULONG ReadFileList(ULONG cbFileList) {
    const std::vector<BYTE> vb = StoredFileList(cbFileList);
    SeeAll(vb.data(), static_cast<ULONG>(vb.size()));
    return DecodeFileList(vb.data(), static_cast<ULONG>(vb.size()));
}

void NoteStoredFileList(ULONG cbFileList) {
    const std::vector<BYTE> vb = StoredFileList(cbFileList);
    SeeAll(vb.data(), static_cast<ULONG>(vb.size()));
}

ULONG WriteFileList() {
    // Under the lock from the read of what others stored to the write, so
    // that no save of theirs falls between (a caller that writes the
    // Settings record after this one holds it longer still).
    const BOOL fLocked = PrfLockProfile(HINI_USERPROFILE);
    TakeInOthersEntries();
    ULONG cbResult = WriteOwnFileList();
    if (fLocked)
        PrfUnlockProfile(HINI_USERPROFILE);
    return cbResult;
}
