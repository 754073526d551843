// The previous-file list and the profile records that keep it, the settings
// and the main window's placement between runs.
#pragma once

#include "platform/pmdef.h"

#include <bit>

// ---------------------------------------------------------------------------
// The previous-file list, most recent first.
// ---------------------------------------------------------------------------
struct HistoryEntry {
    PSZ pszPath;           // own heap copy, at most CCHMAXPATH - 1 characters
    ULONGLONG ullTopRow;   // top row of the view when the file was left
    ULONG ulHorzOffset;    // horizontal offset in pels
    LONG lViewMode;        // ViewMode when the file was left
    ULONG ulRecFormat;     // the record format chosen for it (REC_WORD), 0 for the default
    ULONG ulCodePage;      // the code page chosen for it, 0 for none
    ULONGLONG ullTopSub;   // with wrapped lines, where in the top row the window began
    ULONGLONG* pullMarks;  // own heap copy of its marked rows, ascending; null for none
    ULONG cMarks;
    BOOL fRotated;        // the file is the newest part of a rotated set, shown as one
    HistoryEntry* pNext;  // the next older entry, or null
};

// The front of FileHistory; null while it is empty.
extern HistoryEntry* pFileHistory;

// Puts a copy of pszPath at the front. FALSE (and the list unchanged) when
// the path is empty or does not fit a path buffer, or memory runs out.
BOOL HistoryPush(PCSZ pszPath, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lViewMode,
                 ULONG ulRecFormat = 0, ULONG ulCodePage = 0, ULONGLONG ullTopSub = 0);
// HistoryPush for the file being left: a name relative to the working
// directory (as typed on the command line) goes in with that directory in
// front, so that the list still names the same file when the program is
// next started somewhere else.
BOOL HistoryPushShown(PCSZ pszPath, ULONGLONG ullTopRow, ULONG ulHorzOffset, LONG lViewMode,
                      ULONG ulRecFormat = 0, ULONG ulCodePage = 0, ULONGLONG ullTopSub = 0);
// Puts a copy of pszPath after pAfter (at the front for a null pAfter),
// as HistoryPush does: a save takes in there what another instance stored.
// The new entry, or null when it was refused as HistoryPush refuses.
HistoryEntry* HistoryInsertAfter(HistoryEntry* pAfter, PCSZ pszPath, ULONGLONG ullTopRow,
                                 ULONG ulHorzOffset, LONG lViewMode, ULONG ulRecFormat = 0,
                                 ULONG ulCodePage = 0, ULONGLONG ullTopSub = 0);
// Takes the front entry into pszPath (CCHMAXPATH bytes) and the three values.
// With an empty list pszPath becomes "" and the values stay as they were.
void HistoryPop(PSZ pszPath, ULONGLONG* pullTopRow, PULONG pulHorzOffset, PLONG plViewMode,
                PULONG pulRecFormat = nullptr, PULONG pulCodePage = nullptr,
                ULONGLONG* pullTopSub = nullptr);
// The most marks an entry keeps.
#define HISTORY_MAX_MARKS 256
// Gives pEntry a copy of cMarks marked rows (ascending; at most
// HISTORY_MAX_MARKS are taken); FALSE, the entry without marks, when
// memory runs out.
BOOL HistorySetMarks(HistoryEntry* pEntry, const ULONGLONG* pullMarks, ULONG cMarks);
BOOL HistoryIsEmpty();
HistoryEntry* HistoryFront();
void HistoryDeleteFront();
// Moves the entry at ulIndex (0 is the front) to the front; an index past
// the end changes nothing.
void HistoryMoveToFront(ULONG ulIndex);
// Frees every entry (the end of the process, and tests).
void HistoryClear();

// ---------------------------------------------------------------------------
// Profile records, little-endian and packed.
// ---------------------------------------------------------------------------
#define PRF_APPNAME      "Talvex.kivPM32"
#define PRF_OLDAPPNAME   "Talvex.kivPM"
#define PRF_KEY_SETTINGS "Settings"
#define PRF_KEY_FILELIST "Filelist"
#define PRF_KEY_WINDOW   "Window"
// The user's highlight patterns, stored only while there are some: a ULONG
// count, then for each pattern its colour (LONG), its HLF_* flags (ULONG)
// and its text, UTF-8 with a terminator. A reader stops at the first
// pattern that does not fit in the record.
#define PRF_KEY_HIGHLIGHTS "Highlights"
#define HLF_WHOLELINE      0x1u
#define HLF_REGEXP         0x2u
#define HLF_CASE           0x4u

#define CB_FATTRS             56  // the font attributes kept whole
#define FATTR_FONTUSE_OUTLINE 0x0004

static_assert(std::endian::native == std::endian::little,
              "the profile records are stored in the machine's own byte order");

#pragma pack(push, 1)
struct SettingsRecord {
    BYTE abFontAttrs[CB_FATTRS];  // fatChosen; its first USHORT is 0 without a font
    ULONG ulFontSize;             // tenths of a point
    LONG lForeColor;
    LONG lBackColor;
    ULONG ulCodePage;
    ULONG ulTabWidth;
    LONG lViewMode;
    ULONG cbFileList;  // length of the Filelist written with it
};
struct OldSettingsRecord {
    BYTE abFontAttrs[CB_FATTRS];
    USHORT usFontSize;
    LONG lForeColor;
    LONG lBackColor;
    USHORT usCodePage;
    USHORT usTabWidth;
};
// The main window's placement, as stored (a record of its own in the profile).
struct PlacementRecord {
    ULONG ulState;  // SWP_MINIMIZE or SWP_MAXIMIZE of the frame, or 0
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG ulIconY;
    ULONG ulIconX;
};
// One entry of the Filelist record, followed by the path, its terminator,
// the entry's tail and zero padding to a multiple of 4.
//
// The tail: fields after the path's terminator, inside the entry's length,
// which a reader that knows only the header and the path skips (it goes
// on at ulNext). Each field is a FileListField header, tag then length,
// followed by cbData bytes; a tag 0 (or the padding) ends the tail. A
// reader takes the fields it knows, skips the others by their length, and
// stops at a field that does not fit in the entry. Tags:
//   FLT_TOPROW: the top row in 8 bytes, little-endian (ulTopRow then holds
//   the row when it fits in 32 bits, else FLT_TOPROW_FAR, which older
//   readers take for "from the beginning").
//   FLT_RECFM: the record format chosen for the file, 4 bytes (a REC_WORD),
//   written only for a file whose format is not the default.
//   FLT_CODEPAGE: the code page chosen for the file, 4 bytes, written only
//   for a file whose page was chosen.
//   FLT_TOPSUB: with wrapped lines, where in the top row the window began
//   (a position of the row as shown) in 8 bytes, written only when not 0.
//   FLT_MARKS: marked rows, 8 bytes each, little-endian and ascending, at
//   most FLT_MARKS_PER_FIELD in one field: an entry with more marks has
//   several such fields, one after the other (HISTORY_MAX_MARKS in all).
//   Written only for a file with marks.
//   FLT_ROTATED: no data; the entry is the newest part of a rotated set,
//   reopened as the set. Written only for such an entry.
// A later field takes the next tag.
struct FileListEntry {
    ULONG ulNext;  // offset of the following entry in the record; 0 in the last
    ULONG ulTopRow;
    ULONG ulHorzOffset;
    LONG lViewMode;
};
struct FileListField {
    BYTE bTag;    // FLT_*; FLT_END ends the tail
    BYTE cbData;  // bytes of the field's data after this header
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 84);
static_assert(sizeof(OldSettingsRecord) == 70);
static_assert(sizeof(PlacementRecord) == 28);
static_assert(sizeof(FileListEntry) == 16);
static_assert(sizeof(FileListField) == 2);
#define FLT_END             0
#define FLT_TOPROW          1
#define FLT_RECFM           2
#define FLT_CODEPAGE        3
#define FLT_TOPSUB          4
#define FLT_MARKS           5
#define FLT_ROTATED         6
#define FLT_MARKS_PER_FIELD 31
#define FLT_TOPROW_FAR      0xFFFFFFFFu

// A record format as stored: 0 for the default, else the format + 1 in
// the low byte, its variant flags in the next and the fixed length in the
// high word. The Settings record may carry one for files never seen, in
// 4 bytes after its layout (a reader of the layout alone ignores them).
//
// After those 4 bytes the Settings record may carry 4 bytes of SETF_*
// flags, written only when one is set (the record format's 4 bytes are
// then written too, 0 for the default): a user who sets none keeps the
// record byte for byte as it was.
#define REC_WORD(ulFormat, flVariant, ulLrecl) \
    (((ulFormat) + 1) | (((flVariant)&0xFF) << 8) | (((ulLrecl)&0xFFFF) << 16))
// A chosen format as stored (REC_WORD), and back: FALSE for 0 (the
// default) and for a word no format of ours wrote (a damaged profile);
// a fixed length outside LRECL_MIN to LRECL_MAX comes back LRECL_DEFAULT.
ULONG PackRecWord(ULONG ulFormat, ULONG flVariant, ULONG ulLrecl);
BOOL UnpackRecWord(ULONG ulWord, PULONG pulFormat, PULONG pflVariant, PULONG pulLrecl);

#define SETF_TABSTOPS     0x00000001u  // tabs move to the next stop (fTabStops)
#define SETF_NOSTATUSLINE 0x00000002u  // the status line is turned off
#define SETF_WRAP         0x00000004u  // long lines go on in the rows below (fWrapLines)

#define WINDOW_STATE_MASK 0x0C00

// Reads "Settings" of Talvex.kivPM32, else the older record of Talvex.kivPM
// (view mode 0, file-list length 0). TRUE when one was read; on FALSE
// nothing is changed. A record shorter than its layout counts as absent, a
// longer one is read by its leading bytes.
// pFontAttrs receives CB_FATTRS bytes.
BOOL ReadSettings(PVOID pFontAttrs, PUSHORT pusFontSize, PLONG plForeColor, PLONG plBackColor,
                  PUSHORT pusCodePage, PUSHORT pusTabWidth, PLONG plViewMode, PULONG pcbFileList);
BOOL WriteSettings(const void* pFontAttrs, USHORT usFontSize, LONG lForeColor, LONG lBackColor,
                   USHORT usCodePage, USHORT usTabWidth, LONG lViewMode, ULONG cbFileList,
                   ULONG ulRecFormat = 0, ULONG flSettings = 0);
// The REC_WORD stored after the Settings record's layout; 0 when none is.
ULONG ReadSettingsRecFormat();
// The SETF_* flags stored after it; 0 when none are.
ULONG ReadSettingsFlags();
// Pushes every stored entry whose path exists, oldest first; returns their
// number. A damaged record is read only as far as it is sound. What it
// read is what this instance has seen stored (see WriteFileList).
ULONG ReadFileList(ULONG cbFileList);
// What ReadFileList notes of the stored list, without pushing anything: a
// start that does not read the list (or finds no Settings, cbFileList 0).
void NoteStoredFileList(ULONG cbFileList);
// Writes FileHistory as "Filelist"; its length, 0 when empty or on failure.
// Another instance may have saved since this one read the list: the
// stored entries this one has not seen (neither read at start nor written
// since) are first taken into FileHistory after all of its own, newest
// first, so that no file viewed there is lost. It runs under the profile's
// lock; a caller that writes the Settings record with the length holds
// that lock across both (PrfLockProfile), so that the two records agree.
// When the whole list would not fit the profile, its oldest entries are
// left out of the record (the list itself keeps them).
ULONG WriteFileList();

// The Filelist record's bytes for the current FileHistory, and the parse of
// such bytes into pushes (what ReadFileList and WriteFileList store and read).
// The record holds the most recent entries that fit in cbLimit bytes; with
// a null pbBuffer the record's length is returned.
ULONG EncodeFileList(PBYTE pbBuffer, ULONG cbBuffer, ULONG cbLimit = 0xFFFFFFFFu);
ULONG DecodeFileList(const BYTE* pbData, ULONG cbData);
