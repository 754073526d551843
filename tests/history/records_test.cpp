#include "history/history.h"
#include "document/document.h"
#include "platform/pmshapi/pmshapi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// Shifting puts the low byte first on any host, so 100 becomes 64 00 00 00 and a colour of -1,
// passed as 0xFFFFFFFF, becomes four FF bytes.
void Put32(Bytes& b, ULONG v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(Bytes& b, USHORT v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}
// Padding counts the whole buffer, not the path, so it aligns the entry because everything before
// it is already a multiple of 4. For "a" after a 16-byte header: 16 + 1 + 1 = 18, padded to 20.
void PutPath(Bytes& b, const std::string& s, bool fPad = true) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    while (fPad && b.size() % 4)
        b.push_back(0);
}

// A missing record comes back as an empty vector. The size is asked first, and the second call
// then sets cb to the bytes it really copied.
Bytes Stored(PCSZ app, PCSZ key) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &cb))
        return {};
    Bytes b(cb);
    PrfQueryProfileData(HINI_USERPROFILE, app, key, b.data(), &cb);
    b.resize(cb);
    return b;
}

// The assertion leaves this helper alone: a failed write marks the test as failed, but the caller
// goes on.
void Store(PCSZ app, PCSZ key, const Bytes& b) {
    ASSERT_TRUE(
        PrfWriteProfileData(HINI_USERPROFILE, app, key, b.data(), static_cast<ULONG>(b.size())));
}

// A copy of one list node's data, so that a snapshot can still be compared after HistoryClear has
// emptied the list.
struct Entry {
    std::string path;
    ULONGLONG ullTop;
    ULONG ulHorz;
    LONG lMode;
    bool operator==(const Entry&) const = default;
};

// Front first, so the newest push is element 0, the reverse of the stored order.
std::vector<Entry> Entries() {
    std::vector<Entry> v;
    for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
        v.push_back({p->pszPath, p->ullTopRow, p->ulHorzOffset, p->lViewMode});
    return v;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = kvtest::MakeTempDir("kvrec");
        ASSERT_FALSE(m_root.empty());
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        // The stored paths are relative so that the files can carry exactly
        // the names of the examples.
        m_oldCwd = fs::current_path();
        fs::current_path(m_root);
    }
    void TearDown() override {
        HistoryClear();
        // Step out before the directory is deleted, or later tests would run in a current
        // directory that no longer exists.
        fs::current_path(m_oldCwd);
        kvtest::RemoveTempDir(m_root);
    }
    static void Touch(const std::string& name) { std::ofstream(name) << "x"; }
    fs::path m_root, m_oldCwd;
};

TEST_F(RecordsTest, WorkedExampleByteForByteAndBackInOrder) {
    // Backslash and colon are ordinary characters in a file name here, so each of these is one
    // file in the temp directory. They must exist, since reading the record drops paths that do
    // not.
    Touch("C:\\B.TXT");
    Touch("C:\\DIR\\A.LOG");
    ASSERT_TRUE(HistoryPush("C:\\DIR\\A.LOG", 100, 16, 2));
    ASSERT_TRUE(HistoryPush("C:\\B.TXT", 5, 0, 0));

    Bytes expected;
    // The next offset is 32: 16 header bytes, 12 for the path and 1 for its terminator make 29,
    // padded to 32. The second entry takes 16 + 8 + 1 = 25, padded to 28, which gives 60 in all;
    // its next offset of 0 ends the chain.
    Put32(expected, 32), Put32(expected, 100), Put32(expected, 16), Put32(expected, 2);
    PutPath(expected, "C:\\DIR\\A.LOG");
    Put32(expected, 0), Put32(expected, 5), Put32(expected, 0), Put32(expected, 0);
    PutPath(expected, "C:\\B.TXT");
    ASSERT_EQ(expected.size(), 60u);

    ASSERT_EQ(WriteFileList(), 60u);
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_FILELIST), expected);

    auto before = Entries();
    HistoryClear();
    EXPECT_EQ(ReadFileList(60), 2u);
    EXPECT_EQ(Entries(), before);
}

TEST_F(RecordsTest, EmptyHistoryWritesNothingAndKeepsTheOldRecord) {
    Store(PRF_APPNAME, PRF_KEY_FILELIST, Bytes{1, 2, 3, 4});
    EXPECT_EQ(WriteFileList(), 0u);
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_FILELIST), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(ReadFileList(0), 0u);
}

TEST_F(RecordsTest, VanishedPathsAreDropped) {
    Touch("kept");
    // Pushing does not need the file to exist; the paths are checked when the record is read back.
    for (const char* p : {"gone1", "kept", "gone2"})
        ASSERT_TRUE(HistoryPush(p, 3, 0, 1));
    ULONG cb = WriteFileList();
    ASSERT_GT(cb, 0u);
    HistoryClear();
    EXPECT_EQ(ReadFileList(cb), 1u);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"kept", 3, 0, 1}}));

    HistoryClear();
    fs::remove("kept");
    // The same record now gives nothing, because the check looks at the disk at the time of each
    // read.
    EXPECT_EQ(ReadFileList(cb), 0u);
    EXPECT_TRUE(HistoryIsEmpty());
}

// Every tail field an entry may carry comes back from the stored list with
// its own tag, alone and beside the others: the record format, a far top
// row, the file's code page, the place inside a wrapped top row, the
// marks (more than one field's worth in "all") and the mark of a rotated
// set's newest part.
TEST_F(RecordsTest, TailFieldsComeBackEachByItsOwnTag) {
    struct Case {
        const char* name;
        ULONGLONG ullTop;
        ULONG ulRecFormat, ulCodePage;
        ULONGLONG ullTopSub;
        std::vector<ULONGLONG> vullMarks;
        BOOL fRotated = FALSE;
    };
    std::vector<ULONGLONG> vullMany;
    for (ULONGLONG i = 0; i < FLT_MARKS_PER_FIELD + 9; ++i)
        vullMany.push_back(i * 3 + 1);
    const Case aCases[] = {
        {"page", 7, 0, 1252, 0, {}},
        {"sub", 7, 0, 0, 0x123456789ull, {}},
        {"page_and_sub", 7, 0, 1202, 40, {}},
        {"marks", 7, 0, 0, 0, {2, 9, 0x1'0000'0000ull}},
        {"rotated", 7, 0, 0, 0, {}, TRUE},
        {"rotated_marks", 7, 0, 1252, 0, {3, 4}, TRUE},
        {"all", 0x1'0000'0005ull, REC_WORD(2, 0, 80), 37, 99, vullMany, TRUE},
    };
    for (const Case& c : aCases)
        Touch(c.name);
    for (const Case& c : aCases) {
        ASSERT_TRUE(HistoryPush(c.name, c.ullTop, 0, 0, c.ulRecFormat, c.ulCodePage, c.ullTopSub));
        ASSERT_TRUE(HistorySetMarks(HistoryFront(), c.vullMarks.data(),
                                    static_cast<ULONG>(c.vullMarks.size())));
        HistoryFront()->fRotated = c.fRotated;
    }
    const ULONG cb = WriteFileList();
    ASSERT_GT(cb, 0u);
    HistoryClear();
    ASSERT_EQ(ReadFileList(cb), std::size(aCases));
    for (auto it = std::rbegin(aCases); it != std::rend(aCases); ++it) {
        const HistoryEntry* pe = HistoryFront();
        ASSERT_NE(pe, nullptr);
        EXPECT_EQ(std::vector<ULONGLONG>(pe->pullMarks, pe->pullMarks + pe->cMarks), it->vullMarks)
            << it->name;
        EXPECT_EQ(pe->fRotated, it->fRotated) << it->name;
        char sz[CCHMAXPATH] = "";
        ULONGLONG ullTop = 0, ullTopSub = 0;
        ULONG ulHorz = 0, ulRecFormat = 0, ulCodePage = 0;
        LONG lMode = 0;
        HistoryPop(sz, &ullTop, &ulHorz, &lMode, &ulRecFormat, &ulCodePage, &ullTopSub);
        EXPECT_EQ(fs::path(sz).filename(), it->name);
        EXPECT_EQ(ullTop, it->ullTop) << it->name;
        EXPECT_EQ(ulRecFormat, it->ulRecFormat) << it->name;
        EXPECT_EQ(ulCodePage, it->ulCodePage) << it->name;
        EXPECT_EQ(ullTopSub, it->ullTopSub) << it->name;
    }
}

// Damaged records are read as far as they are sound and never past the
// bytes the profile returned.
TEST_F(RecordsTest, DamagedFileListIsReadSafely) {
    // Both files must exist, or entries would be dropped as vanished and the damage would not be
    // what is tested.
    Touch("a");
    Touch("b");
    auto entry = [](Bytes& b, ULONG next, const std::string& path, bool fPad = true) {
        Put32(b, next), Put32(b, 1), Put32(b, 0), Put32(b, 0);
        PutPath(b, path, fPad);
    };
    struct Case {
        const char* name;
        Bytes data;
        ULONG cbAsked;                      // 0: the data's length
        std::vector<std::string> expected;  // front first
    };
    std::vector<Case> cases;
    {
        Bytes b;
        entry(b, 20, "a");
        entry(b, 0, "b");
        cases.push_back({"sound", b, 0, {"b", "a"}});
    }
    {
        Bytes b;
        entry(b, 20, "a");
        entry(b, 0, "b");
        cases.push_back({"length asked beyond the record", b, 4000, {"b", "a"}});
        // Asking for 20 bytes ends the data right after the first entry, so its next offset of 20
        // points at the end and the walk stops with "a" kept.
        cases.push_back({"length asked shorter than the record", b, 20, {"a"}});
    }
    {
        Bytes b;
        entry(b, 20, "a");
        entry(b, 0, "b");
        ULONG back = 4;  // points back into the first entry
        // Offset 20 is where the second entry begins, and its first field is the next offset. The
        // entry itself is still taken; the backward step is not followed.
        std::memcpy(b.data() + 20, &back, 4);
        cases.push_back({"next pointing back", b, 0, {"b", "a"}});
    }
    {
        Bytes c;
        entry(c, 20, "a");
        entry(c, 20, "b");  // points at itself
        cases.push_back({"next pointing at itself", c, 0, {"b", "a"}});
    }
    {
        Bytes b;
        entry(b, 1000000, "a");
        cases.push_back({"next past the end", b, 0, {"a"}});
    }
    {
        Bytes b;
        // Adding the 16-byte header to this offset wraps to 0 in 32 bits, so a bounds check made
        // by plain addition would let it through.
        entry(b, 0xFFFFFFF0u, "a");
        cases.push_back({"next near the top of the range", b, 0, {"a"}});
    }
    {
        Bytes b;
        entry(b, 20, "a");
        Put32(b, 0), Put32(b, 1), Put32(b, 0), Put32(b, 0);
        b.push_back('b');  // path without a terminator
        cases.push_back({"no terminator", b, 0, {"a"}});
    }
    {
        Bytes b;
        entry(b, 20, "a");
        Put32(b, 0), Put32(b, 1);  // header cut short
        cases.push_back({"short header", b, 0, {"a"}});
    }
    cases.push_back({"garbage", Bytes(37, 0xFF), 0, {}});
    cases.push_back({"tiny", Bytes{0, 0, 0}, 0, {}});

    for (const auto& c : cases) {
        HistoryClear();
        Store(PRF_APPNAME, PRF_KEY_FILELIST, c.data);
        ULONG cb = c.cbAsked ? c.cbAsked : static_cast<ULONG>(c.data.size());
        ULONG cRead = ReadFileList(cb);
        std::vector<std::string> got;
        for (const auto& e : Entries())
            got.push_back(e.path);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(cRead, c.expected.size()) << c.name;
    }
}

TEST_F(RecordsTest, SettingsRecordLayout) {
    BYTE abFont[CB_FATTRS] = {};
    // A first save with no font chosen: 56 zero bytes, then size 10.
    ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 2, 60));
    // 56 font bytes and seven 4-byte fields make 84. Size, code page and tab width are stored in 4
    // bytes although the caller holds them in a USHORT.
    Bytes expected(CB_FATTRS, 0);
    Put32(expected, 10), Put32(expected, 15), Put32(expected, 0xFFFFFFFFu);
    Put32(expected, 850), Put32(expected, 8), Put32(expected, 2), Put32(expected, 60);
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_SETTINGS), expected);

    BYTE abGot[CB_FATTRS];
    // Filled with a value other than zero, so the zero font bytes below must come from the read.
    std::memset(abGot, 0xAA, sizeof abGot);
    USHORT usSize = 0, usCp = 0, usTab = 0;
    LONG lFore = 0, lBack = 0, lMode = 0;
    ULONG cbList = 0;
    ASSERT_TRUE(ReadSettings(abGot, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbList));
    EXPECT_EQ(Bytes(abGot, abGot + CB_FATTRS), Bytes(CB_FATTRS, 0));
    EXPECT_EQ(usSize, 10);
    EXPECT_EQ(lFore, 15);
    EXPECT_EQ(lBack, -1);
    EXPECT_EQ(usCp, 850);
    EXPECT_EQ(usTab, 8);
    EXPECT_EQ(lMode, 2);
    EXPECT_EQ(cbList, 60u);
}

// The options word follows the format word, and only a setting away from
// its default writes either: the defaults keep the record's layout alone.
TEST_F(RecordsTest, SettingsTailCarriesTheOptionsOnlyWhenOneIsSet) {
    BYTE abFont[CB_FATTRS] = {};
    Bytes layout(CB_FATTRS, 0);
    Put32(layout, 10), Put32(layout, 15), Put32(layout, 0xFFFFFFFFu);
    Put32(layout, 850), Put32(layout, 8), Put32(layout, 0), Put32(layout, 0);
    struct Case {
        ULONG ulRecFormat;
        ULONG flOptions;
        size_t cbTail;
    } aCases[] = {
        {0, 0, 0},
        {REC_WORD(2, 0, 80), 0, 4},
        {0, SETF_NOSTATUSLINE, 8},
        {REC_WORD(3, 1, 0), SETF_NOSTATUSLINE, 8},
    };
    for (const Case& c : aCases) {
        ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 0, 0, c.ulRecFormat, c.flOptions));
        Bytes expected = layout;
        if (c.cbTail >= 4)
            Put32(expected, c.ulRecFormat);
        if (c.cbTail >= 8)
            Put32(expected, c.flOptions);
        EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_SETTINGS), expected) << c.flOptions;
        EXPECT_EQ(ReadSettingsRecFormat(), c.ulRecFormat);
        EXPECT_EQ(ReadSettingsFlags(), c.flOptions);
    }
}

TEST_F(RecordsTest, OldSettingsAreTheFallbackAndStayUntouched) {
    Bytes old(CB_FATTRS, 0);
    old[0] = 56;  // a font record length: a font was chosen
    // These two bytes read as 850, low byte first, while the field after the colours holds 437;
    // the check on usCp shows which one is used.
    old[42] = 0x52, old[43] = 0x03;
    // The old layout has 2-byte size, code page and tab fields: 56 + 2 + 4 + 4 + 2 + 2 = 70. It
    // holds neither mode nor list length, so the reader must set both to 0, which is why they
    // start at 9.
    Put16(old, 120), Put32(old, 7), Put32(old, 1), Put16(old, 437), Put16(old, 4);
    ASSERT_EQ(old.size(), 70u);
    Store(PRF_OLDAPPNAME, PRF_KEY_SETTINGS, old);

    BYTE abGot[CB_FATTRS] = {};
    USHORT usSize = 0, usCp = 0, usTab = 0;
    LONG lFore = 0, lBack = 0, lMode = 9;
    ULONG cbList = 9;
    ASSERT_TRUE(ReadSettings(abGot, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbList));
    EXPECT_EQ(Bytes(abGot, abGot + CB_FATTRS), Bytes(old.begin(), old.begin() + CB_FATTRS));
    EXPECT_EQ(usSize, 120);
    EXPECT_EQ(lFore, 7);
    EXPECT_EQ(lBack, 1);
    EXPECT_EQ(usCp, 437);
    EXPECT_EQ(usTab, 4);
    EXPECT_EQ(lMode, 0);
    EXPECT_EQ(cbList, 0u);

    ASSERT_TRUE(WriteSettings(abGot, usSize, lFore, lBack, usCp, usTab, lMode, 0));
    EXPECT_EQ(Stored(PRF_OLDAPPNAME, PRF_KEY_SETTINGS), old);
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_SETTINGS).size(), 84u);
}

// A shorter record is absent; a longer one (a later version's, with fields
// added at the end) is read by its leading bytes.
TEST_F(RecordsTest, SettingsShorterThanTheirLayoutAreAbsent) {
    struct Case {
        size_t cbNew, cbOld;
        bool fRead;
    } cases[] = {
        {84, 0, true},  {83, 0, false}, {85, 0, true},  {300, 0, true}, {0, 70, true},
        {0, 69, false}, {0, 84, true},  {83, 70, true}, {1, 1, false},
    };
    for (const auto& c : cases) {
        // Null data removes the key, so a record from the previous case cannot answer for this
        // one. A size of 0 in the table therefore means no record at all, and 83/70 means a new
        // record one byte short with a usable old one behind it.
        PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, nullptr, 0);
        PrfWriteProfileData(HINI_USERPROFILE, PRF_OLDAPPNAME, PRF_KEY_SETTINGS, nullptr, 0);
        if (c.cbNew)
            Store(PRF_APPNAME, PRF_KEY_SETTINGS, Bytes(c.cbNew, 0x11));
        if (c.cbOld)
            Store(PRF_OLDAPPNAME, PRF_KEY_SETTINGS, Bytes(c.cbOld, 0x22));
        BYTE abGot[CB_FATTRS] = {};
        // Seven outputs of 5 add up to the 35 checked after a failed read.
        USHORT usSize = 5, usCp = 5, usTab = 5;
        LONG lFore = 5, lBack = 5, lMode = 5;
        ULONG cbList = 5;
        BOOL f = ReadSettings(abGot, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbList);
        EXPECT_EQ(f != 0, c.fRead) << c.cbNew << "/" << c.cbOld;
        if (!c.fRead) {
            // Nothing changed on failure.
            EXPECT_EQ(usSize + usCp + usTab + lFore + lBack + lMode + cbList, 35u);
            EXPECT_EQ(abGot[0], 0);
        }
    }
}

// The tail after the layout: the record format's 4 bytes, then the flags'
// 4, each written only when it, or a later one, is not 0; read back from
// records of every length a version writes (a shorter tail reads as 0).
TEST_F(RecordsTest, SettingsTailHoldsTheFormatAndTheFlagsOnlyWhenSet) {
    const BYTE abFont[CB_FATTRS] = {};
    const ULONG ulFormat = REC_WORD(2, 0, 80);
    struct Case {
        ULONG ulRecFormat, flSettings;
        size_t cbStored;
    } cases[] = {
        {0, 0, 84},
        {ulFormat, 0, 88},
        {0, SETF_TABSTOPS, 92},
        {ulFormat, SETF_TABSTOPS, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbStored);
        ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 4, 1, 0, c.ulRecFormat, c.flSettings));
        const Bytes b = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
        ASSERT_EQ(b.size(), c.cbStored);
        Bytes expected(CB_FATTRS, 0);
        Put32(expected, 10), Put32(expected, 15), Put32(expected, 0xFFFFFFFFu);
        Put32(expected, 850), Put32(expected, 4), Put32(expected, 1), Put32(expected, 0);
        if (c.cbStored > 84)
            Put32(expected, c.ulRecFormat);
        if (c.cbStored > 88)
            Put32(expected, c.flSettings);
        EXPECT_EQ(b, expected);
        EXPECT_EQ(ReadSettingsRecFormat(), c.ulRecFormat);
        EXPECT_EQ(ReadSettingsFlags(), c.flSettings);
        BYTE abGot[CB_FATTRS];
        USHORT usSize = 0, usCp = 0, usTab = 0;
        LONG lFore = 0, lBack = 0, lMode = 0;
        ULONG cbList = 9;
        ASSERT_TRUE(ReadSettings(abGot, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cbList));
        EXPECT_EQ(usTab, 4);
        EXPECT_EQ(lMode, 1);
    }
    // A record cut inside the flags' bytes has none; a later version's
    // longer one is read by its leading bytes.
    Bytes b = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    b.resize(90);
    Store(PRF_APPNAME, PRF_KEY_SETTINGS, b);
    EXPECT_EQ(ReadSettingsFlags(), 0u);
    EXPECT_EQ(ReadSettingsRecFormat(), ulFormat);
    b.resize(92);
    b[88] = 1;
    b.resize(120, 0xEE);
    Store(PRF_APPNAME, PRF_KEY_SETTINGS, b);
    EXPECT_EQ(ReadSettingsFlags(), SETF_TABSTOPS);
}

// The Filelist and the Settings record that gives its length, as a save
// of another instance leaves them; entries front (most recent) first.
void StoreAsAnotherInstance(const std::vector<Entry>& entries) {
    Bytes list;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const ULONG cbEntry = static_cast<ULONG>((16 + it->path.size() + 1 + 3) & ~size_t{3});
        Put32(list, it + 1 == entries.rend() ? 0 : static_cast<ULONG>(list.size()) + cbEntry);
        Put32(list, static_cast<ULONG>(it->ullTop)), Put32(list, it->ulHorz);
        Put32(list, static_cast<ULONG>(it->lMode));
        PutPath(list, it->path);
    }
    PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILELIST,
                        list.empty() ? nullptr : list.data(), static_cast<ULONG>(list.size()));
    BYTE abFont[CB_FATTRS] = {};
    ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 0, static_cast<ULONG>(list.size())));
}

// The stored list as the next start reads it, front first.
std::vector<Entry> StoredEntries() {
    BYTE abFont[CB_FATTRS];
    USHORT usSize, usCp, usTab;
    LONG lFore, lBack, lMode;
    ULONG cb = 0;
    if (!ReadSettings(abFont, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cb))
        return {};
    HistoryEntry* pKept = pFileHistory;
    pFileHistory = nullptr;
    ReadFileList(cb);
    std::vector<Entry> v = Entries();
    HistoryClear();
    pFileHistory = pKept;
    return v;
}

// Two instances on one profile: this one read the list at its start, the
// other saved its own since. This one's save keeps its own entries in its
// own order and takes in after them what the other stored that this one
// never saw, so that no file viewed in either is lost; what this one
// deleted stays deleted, and a second save takes nothing in twice.
TEST_F(RecordsTest, ASaveTakesInWhatAnotherInstanceStoredSinceTheStart) {
    for (const char* p : {"a", "b", "c", "x", "y"})
        Touch(p);
    const Entry a{"a", 0, 0, 0}, b{"b", 2, 0, 1}, c{"c", 3, 0, 0}, x{"x", 1, 0, 0}, y{"y", 5, 8, 2},
        x9{"x", 9, 0, 0}, gone{"gone", 0, 0, 0};
    enum Own { kPushA, kDeleteFrontPushA };
    struct Case {
        const char* name;
        std::vector<Entry> atStart;  // stored when this instance started
        bool fRead;                  // false: started with -n
        Own own;
        std::vector<Entry> byOther;  // stored by the other meanwhile
        std::vector<Entry> expected;
    } cases[] = {
        {"another's file after this one's own", {x}, true, kPushA, {b, x}, {a, x, b}},
        {"several, newest first", {x}, true, kPushA, {c, b, x}, {a, x, c, b}},
        {"deleted here stays deleted", {x, y}, true, kDeleteFrontPushA, {b, x, y}, {a, y, b}},
        {"deleted there stays here", {x, y}, true, kPushA, {b, y}, {a, x, y, b}},
        {"the same file at another place", {x}, true, kPushA, {x9, x}, {a, x, x9}},
        {"the same entry once more", {x}, true, kPushA, {x, x}, {a, x, x}},
        {"nothing stored meanwhile", {x}, true, kPushA, {x}, {a, x}},
        {"a file gone there is dropped", {x}, true, kPushA, {gone, x}, {a, x}},
        {"-n: the list at start is left out", {x}, false, kPushA, {x}, {a}},
        {"-n: another's file is kept", {x}, false, kPushA, {b, x}, {a, b}},
        {"nothing at start", {}, true, kPushA, {b}, {a, b}},
    };
    for (const auto& c : cases) {
        HistoryClear();
        StoreAsAnotherInstance(c.atStart);
        ULONG cb = 0;
        BYTE abFont[CB_FATTRS];
        USHORT usSize, usCp, usTab;
        LONG lFore, lBack, lMode;
        ASSERT_TRUE(ReadSettings(abFont, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cb));
        if (c.fRead)
            ReadFileList(cb);
        else
            NoteStoredFileList(cb);
        if (c.own == kDeleteFrontPushA)
            HistoryDeleteFront();
        ASSERT_TRUE(HistoryPush(a.path.c_str(), a.ullTop, a.ulHorz, a.lMode));

        StoreAsAnotherInstance(c.byOther);
        ULONG cbList = WriteFileList();
        ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 0, cbList));
        EXPECT_EQ(StoredEntries(), c.expected) << c.name;
        EXPECT_EQ(Entries(), c.expected) << c.name;

        cbList = WriteFileList();
        ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 0, cbList));
        EXPECT_EQ(StoredEntries(), c.expected) << c.name << ", saved again";
    }
}

// The record-format word: what is packed comes back, and a word no format
// of ours wrote (0, a format past Automatic) is the default; a fixed
// length out of range comes back as the default length.
TEST(RecWord, PacksAndUnpacksTheChosenFormat) {
    struct Case {
        const char* name;
        ULONG ulWord;
        BOOL fChosen;
        ULONG ulFormat, flVariant, ulLrecl;
    } cases[] = {
        {"lines", PackRecWord(RECFM_LINES, 0, LRECL_DEFAULT), TRUE, RECFM_LINES, 0, LRECL_DEFAULT},
        {"fixed 133", PackRecWord(RECFM_FIXED, 0, 133), TRUE, RECFM_FIXED, 0, 133},
        {"fixed at the limits", PackRecWord(RECFM_FIXED, 0, LRECL_MAX), TRUE, RECFM_FIXED, 0,
         LRECL_MAX},
        {"fixed 1", PackRecWord(RECFM_FIXED, 0, LRECL_MIN), TRUE, RECFM_FIXED, 0, LRECL_MIN},
        {"variant flags", PackRecWord(RECFM_AUTOMATIC, RECV_LITTLE | RECV_EXCLUDE, 80), TRUE,
         RECFM_AUTOMATIC, RECV_LITTLE | RECV_EXCLUDE, 80},
        {"unknown flags dropped", REC_WORD(RECFM_LINES, 0xFC | RECV_LITTLE, 80), TRUE, RECFM_LINES,
         RECV_LITTLE, 80},
        {"the default", 0, FALSE, 0, 0, 0},
        {"past Automatic", REC_WORD(RECFM_AUTOMATIC + 1, 0, 80), FALSE, 0, 0, 0},
        {"format byte 0", 0x00500000u, FALSE, 0, 0, 0},
        {"length 0", REC_WORD(RECFM_FIXED, 0, 0), TRUE, RECFM_FIXED, 0, LRECL_DEFAULT},
        {"length past the limit", REC_WORD(RECFM_FIXED, 0, LRECL_MAX + 1), TRUE, RECFM_FIXED, 0,
         LRECL_DEFAULT},
    };
    for (const auto& c : cases) {
        ULONG ulFormat = 0, flVariant = 0, ulLrecl = 0;
        EXPECT_EQ(UnpackRecWord(c.ulWord, &ulFormat, &flVariant, &ulLrecl), c.fChosen) << c.name;
        if (!c.fChosen)
            continue;
        EXPECT_EQ(ulFormat, c.ulFormat) << c.name;
        EXPECT_EQ(flVariant, c.flVariant) << c.name;
        EXPECT_EQ(ulLrecl, c.ulLrecl) << c.name;
    }
}

}  // namespace
