// Creation step 4 and the saving of the state: settings, list and placement.

#include "viewer_fixture.h"

#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

#include "platform/pmshapi/pmshapi.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// Drives the viewer's window through start and save and checks the bytes that land in the user
// profile, then what a later start makes of them. Several tests plant a profile record before
// Start, since the window reads it while it is being created; others act on the window, call Save
// and pick fields out of the stored Settings and Filelist by fixed offset. A change to either
// record's layout must therefore be matched by the offsets here. Le32 copies bytes, so an offset
// need not be aligned, but it does not check the length: test the size first.
ULONG Le32(const Bytes& b, size_t off) {
    ULONG v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// Sent, not posted, so the save has run to its end when this returns and the profile can be read
// at once.
void Save() {
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
}

TEST_F(ViewerTest, FirstSaveWithoutAFileOrFont) {
    Start();
    EXPECT_FALSE(fSettingsRead);
    Save();
    Bytes s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    ASSERT_EQ(s.size(), 84u);
    // The font takes the first 56 bytes, zero when none was chosen. Seven 4-byte fields follow:
    // font size, foreground, background, code page, tab width, view mode and list length, so 56 +
    // 7 * 4 = 84.
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 56), Bytes(56, 0));
    EXPECT_EQ(Le32(s, 56), 10u);
    EXPECT_EQ(static_cast<LONG>(Le32(s, 60)), 15);
    EXPECT_EQ(static_cast<LONG>(Le32(s, 64)), -1);
    EXPECT_EQ(Le32(s, 68), usCodePage);
    EXPECT_EQ(Le32(s, 72), 8u);
    EXPECT_EQ(Le32(s, 76), 0u);
    EXPECT_EQ(Le32(s, 80), 0u);
    EXPECT_TRUE(Stored(PRF_APPNAME, PRF_KEY_FILELIST).empty());
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_WINDOW).size(), 28u);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
}

TEST_F(ViewerTest, SavingPutsTheShownFileLastAndTheNextStartReopensIt) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    Start({a});
    Command(IDM_VIEW_LINENUM);
    OpenByDrop(b);
    vs.ullTopRow = 40;
    vs.ulHorzOffset = 8;
    Save();
    // In memory the list stays as it was: a save while running must not
    // put the shown file on it.
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{a});

    Bytes list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    Bytes s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(Le32(s, 80), list.size());
    EXPECT_EQ(Le32(s, 76), static_cast<ULONG>(VIEW_LINENUM));
    // An entry starts with the offset of the next one, then top row, horizontal offset and one
    // more 4-byte field, with the path at byte 16. Two entries are stored here, so one hop from
    // offset 0 reaches the last.
    ULONG ulLast = Le32(list, 0);
    ASSERT_GT(ulLast, 0u);
    EXPECT_EQ(Le32(list, ulLast), 0u);  // the last entry ends the chain
    EXPECT_EQ(Le32(list, ulLast + 4), 40u);
    EXPECT_EQ(Le32(list, ulLast + 8), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data() + ulLast + 16)), b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data() + 16)), a);

    // What the next start without arguments reads.
    HistoryClear();
    // With the list in memory emptied, the paths checked below can only come from the profile. cb
    // carries the list length from the Settings into ReadFileList.
    ULONG cb = 0;
    BYTE abFont[CB_FATTRS];
    USHORT usSize, usCp, usTab;
    LONG lFore, lBack, lMode;
    ASSERT_TRUE(ReadSettings(abFont, &usSize, &lFore, &lBack, &usCp, &usTab, &lMode, &cb));
    EXPECT_EQ(ReadFileList(cb), 2u);
    // Storage runs from oldest to newest (a, b), memory from newest to oldest, so the order comes
    // back reversed.
    EXPECT_EQ(HistoryPaths(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(HistoryFront()->ullTopRow, 40);
}

// A name typed relative to the working directory shows as typed, but goes on
// the list with that directory: the next start may be anywhere.
TEST_F(ViewerTest, ARelativeNameGoesOnTheListWithItsDirectory) {
    const std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    const fs::path dirBefore = fs::current_path();
    fs::current_path(m_dir);
    Start({"a.txt"});
    EXPECT_EQ(Title(), "KIVPM : a.txt");
    OpenByDrop(b);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{(m_dir / "a.txt").string()});

    // This time no other file pushes b.txt onto the list; the save itself has to add the
    // directory.
    Start({"b.txt"});
    Save();
    // Put back before the ASSERT below, which would leave the test early with the whole process
    // still in the temporary directory.
    fs::current_path(dirBefore);
    Bytes list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    ASSERT_FALSE(list.empty());
    ULONG ulLast = Le32(list, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data() + ulLast + 16)),
              (m_dir / "b.txt").string());
}

TEST_F(ViewerTest, MinusNReadsTheSettingsButNotTheList) {
    std::string a = MakeFile("a.txt");
    StoreProfile({{a, 3, 0, 0}});
    Bytes s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    // Sets the low byte of the little-endian field. A width of 4 differs from the 8 a start
    // without a profile gives, so it shows that the record was read.
    s[72] = 4;  // tab width 4
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, s.data(), 84));
    Start({"-N"});
    EXPECT_TRUE(fSettingsRead);
    EXPECT_EQ(usTabWidth, 4);
    // A list naming a was stored, so it is the switch that keeps the history empty, not a lack of
    // entries.
    EXPECT_TRUE(HistoryIsEmpty());
    EXPECT_FALSE(fFileLoaded);
    EXPECT_FALSE(MenuEnabled(IDM_PICK));
}

TEST_F(ViewerTest, SettingsOnlyUnderTheOldNameAreReadAndKept) {
    std::string a = MakeFile("a.txt");
    StoreProfile({{a, 3, 0, 0}});
    // A null buffer deletes the key. The Filelist under the new name stays, which makes the empty
    // history checked below meaningful.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, nullptr, 0));
    Bytes old(70, 0);
    OldSettingsRecord rec{};
    rec.usFontSize = 120;
    rec.lForeColor = 7;
    rec.lBackColor = 1;
    rec.usCodePage = 437;
    rec.usTabWidth = 4;
    std::memcpy(old.data(), &rec, 70);
    ASSERT_TRUE(
        PrfWriteProfileData(HINI_USERPROFILE, PRF_OLDAPPNAME, PRF_KEY_SETTINGS, old.data(), 70));
    Start();
    EXPECT_TRUE(fSettingsRead);
    EXPECT_EQ(lForeColor, 7);
    EXPECT_EQ(lBackColor, 1);
    EXPECT_EQ(usCodePage, 437);
    EXPECT_EQ(usTabWidth, 4);
    EXPECT_EQ(QueryViewMode(), VIEW_TEXT);
    EXPECT_EQ(pfatActive, nullptr);  // no font in the record
    EXPECT_TRUE(HistoryIsEmpty());   // the old record gives no list length
    EXPECT_FALSE(fFileLoaded);
    Save();
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_SETTINGS).size(), 84u);
    // Saving writes the 84-byte record under the new name and leaves the old one as it was, byte
    // for byte.
    EXPECT_EQ(Stored(PRF_OLDAPPNAME, PRF_KEY_SETTINGS), old);
}

TEST_F(ViewerTest, AStoredFontBecomesTheActiveFont) {
    Start();  // only to learn the window's code page
    FATTRS fat{};
    fat.usRecordLength = sizeof(FATTRS);
    std::memset(fat.szFacename, 'Z', sizeof fat.szFacename);  // damaged: no terminator
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    ASSERT_TRUE(WriteSettings(&fat, 140, 1, 2, 850, 8, 99, 0));
    // Creation step 4 again, as a new start would run it.
    ReadSettingsStep(hwndClient);
    EXPECT_EQ(pfatActive, &fatLoaded);
    EXPECT_EQ(usFontSize, 140);
    // Both copies must agree in full, so the terminator forced into the damaged face name has to
    // be in each of them.
    EXPECT_EQ(std::memcmp(&fatLoaded, &fatChosen, sizeof(FATTRS)), 0);
    EXPECT_EQ(fatLoaded.szFacename[sizeof fatLoaded.szFacename - 1], '\0');
    EXPECT_EQ(QueryViewMode(), VIEW_TEXT);  // a mode no view has
}

TEST_F(ViewerTest, AFailedSettingsWriteIsReportedAndThePlacementStillWritten) {
    Start();
    // Fails writes by key name, so the placement under its own key can still succeed.
    PrfTestFailWritesOf(PRF_KEY_SETTINGS);
    Save();
    // Cleared at once so that the failure does not reach later writes.
    PrfTestFailWritesOf(nullptr);
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, "Error writing profile data!");
    EXPECT_EQ(boxes[0].strCaption, "Talvex 32-bit KIV for PM");
    EXPECT_EQ(boxes[0].hwndOwner, hwndClient);
    EXPECT_EQ(boxes[0].flStyle, static_cast<ULONG>(MB_OK | MB_WARNING));
    EXPECT_TRUE(Stored(PRF_APPNAME, PRF_KEY_SETTINGS).empty());
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_WINDOW).size(), 28u);
}

TEST_F(ViewerTest, AProfileDirectoryThatCannotBeWrittenIsReported) {
    std::string a = MakeFile("a.txt");
    Start({a});
    // A plain file in the directory's place blocks writing even for root, whom permission bits
    // would not stop.
    fs::remove_all(m_dir / "config");
    std::ofstream(m_dir / "config") << "not a directory";
    Save();
    // Settings, list and placement are all due in this save, yet the user gets a single box.
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    EXPECT_EQ(TestSeamMessageBoxesShown()[0].strText, "Error writing profile data!");
    EXPECT_TRUE(HistoryIsEmpty());
}

TEST_F(ViewerTest, DamagedFileListsReadSafelyAtStart) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    StoreProfile({{a, 3, 0, 0}, {b, 0, 0, 0}});
    Bytes list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    // The last entry's next points back at itself, garbage follows, and the
    // Settings claim a list far longer than stored.
    ULONG ulLast = Le32(list, 0);
    // A reader that followed this offset without checking that it moves forward would loop on the
    // last entry, which is a, the most recent.
    std::memcpy(list.data() + ulLast, &ulLast, 4);
    list.resize(list.size() + 2, 0xFF);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_FILELIST, list.data(),
                                    static_cast<ULONG>(list.size())));
    Bytes s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    // So close to the 32-bit limit that adding an entry's 16 header bytes wraps to 0; a bounds
    // check done by such a sum would pass wrongly.
    ULONG huge = 0xFFFFFFF0u;
    std::memcpy(s.data() + 80, &huge, 4);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_SETTINGS, s.data(), 84));
    Start();
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_EQ(vs.ullTopRow, 3);
    // The shown file a has left the list; b, stored before it, survives the damage behind it.
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{b});
}

// One stored placement and what the frame should make of it. For a minimized or maximized window
// fMoved is false, because its current rectangle is not the stored one.
struct PlacementCase {
    const char* name;
    PlacementRecord rec;
    bool fMoved;    // the frame takes the stored rectangle
    ULONG flState;  // SWP_MINIMIZE / SWP_MAXIMIZE expected, 0 normal
};

// googletest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacementTest : public ViewerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, RestoreWindowPos) {
    const PlacementCase& c = GetParam();
    ASSERT_TRUE(
        PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &c.rec, sizeof c.rec));
    // The switch skips the file list, so the start depends on the placement record alone.
    Start({"-n"});
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    // Masked to the two state bits, since the window may report other flags in fl as well.
    EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), c.flState);
    if (c.fMoved) {
        EXPECT_EQ(swp.x, c.rec.x);
        EXPECT_EQ(swp.y, c.rec.y);
        EXPECT_EQ(swp.cx, c.rec.cx);
        EXPECT_EQ(swp.cy, c.rec.cy);
    }
    if (c.flState == SWP_MINIMIZE) {
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_XMINIMIZE), c.rec.ulIconX);
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_YMINIMIZE), c.rec.ulIconY);
    }
    // Saved again, a normal window stores what it shows.
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    if (c.fMoved && !c.flState) {
        Bytes w = Stored(PRF_APPNAME, PRF_KEY_WINDOW);
        ASSERT_EQ(w.size(), 28u);
        // Comparing the whole record makes save the exact inverse of restore for a normal window,
        // flags and icon position included.
        EXPECT_EQ(std::memcmp(w.data(), &c.rec, 28), 0);
    }
}

// A window partly off the screen is still taken as stored, while one wholly above it is not. Read
// as signed 16-bit numbers, 65531 and 65532 are -5 and -4. The names become test name suffixes, so
// they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"normal", {0, 300, 400, 100, 50, 0, 0}, true, 0},
        PlacementCase{"normal_partly_off", {0, 300, 400, 10, -350, 0, 0}, true, 0},
        PlacementCase{"normal_above_the_screen", {0, 300, 400, 700, -50, 0, 0}, false, 0},
        PlacementCase{"maximized", {SWP_MAXIMIZE, 300, 400, 100, 50, 0, 0}, false, SWP_MAXIMIZE},
        PlacementCase{"maximized_negative_restore",
                      {SWP_MAXIMIZE, 300, 400, 65531, 65532, 0, 0},
                      false,
                      SWP_MAXIMIZE},
        PlacementCase{"minimized", {SWP_MINIMIZE, 300, 400, 100, 50, 12, 34}, false, SWP_MINIMIZE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerTest, APlacementRecordOfAnotherLengthIsIgnored) {
    // One byte short of the 28-byte record.
    Bytes bad(27, 0x10);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, bad.data(), 27));
    Start({"-n"});
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
}

}  // namespace
