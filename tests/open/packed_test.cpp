// Compressed files and rotated sets in the main window: made with the
// command-line tools, opened by name, by the command line and by Open
// rotated set, and shown in their decompressed bytes under their own names
// (title, File Info, the previous-file list, a stored place). Every wait
// is for the program's own progress, bounded by a generous timeout; the
// loading timer's look is sent as the loop would send it.
#include "arriving_rows.h"
#include "viewer_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "platform/pmshapi/pmshapi.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "source/source.h"
#include "state/state.h"
#include "view/view.h"

#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"

#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

class PackedTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    }

    // A text file of lines "name line N", with "the needle" as line iNeedle.
    std::string WriteLog(const std::string& name, int cLines, int iNeedle = -1) {
        const std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < cLines; ++i) {
            if (i == iNeedle)
                out << "the needle\n";
            else
                out << name << " line " << i << " of some text to make it longer\n";
        }
        return path;
    }
    // pszTool's compressed form of path (the tool's own suffix), the plain
    // file removed.
    static std::string Pack(const std::string& path, const std::string& strTool) {
        static const struct {
            const char* pszTool;
            const char* pszCommand;
            const char* pszSuffix;
        } aTools[] = {
            {"gzip", "gzip -6 -f", ".gz"},
            {"bzip2", "bzip2 -f", ".bz2"},
            {"xz", "xz -T0 -f", ".xz"},
            {"zstd", "zstd -q --rm -f", ".zst"},
        };
        for (const auto& t : aTools) {
            if (strTool != t.pszTool)
                continue;
            const std::string cmd = std::string(t.pszCommand) + " '" + path + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
            return path + t.pszSuffix;
        }
        ADD_FAILURE() << strTool;
        return path;
    }
    static void Key(USHORT vk) {
        WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 0, 0), MPFROM2SHORT(0, vk));
    }
    // The File Info box's text of each control asked for.
    static std::vector<std::string> FileInfoTexts(const std::vector<USHORT>& vIds) {
        std::vector<std::string> v(vIds.size(), "<no dialog>");
        TestSeamOnDialog([&](HWND hwndDlg) {
            const TestSeamDialog dlg = TestSeamSnapshot(hwndDlg);
            for (size_t i = 0; i < vIds.size(); ++i) {
                const TestSeamControl* pc = dlg.Control(vIds[i]);
                v[i] = !pc ? "<none>" : pc->fVisible ? pc->strText : "<hidden>";
            }
            TestSeamClose(hwndDlg);
        });
        ViewerTest::Command(IDM_FILEINFO);
        return v;
    }
    // A search for pszText from the top; the hit's row, or ~0 for none.
    static ULONGLONG Search(const char* pszText) {
        fHitMarked = FALSE;
        TestSeamOnDialog([pszText](HWND hwndDlg) {
            const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
            WinSetWindowText(hwndField, "");
            TestSeamType(hwndField, pszText);
            if (TestSeamSnapshot(hwndDlg).Control(CB_FROMTOP)->usCheck != 1)
                TestSeamPress(hwndDlg, CB_FROMTOP);
            TestSeamPress(hwndDlg, DID_OK);
        });
        TestSeamOnDialog([](HWND hwndDlg) { WinProcessDlg(hwndDlg); });
        TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });
        ViewerTest::Command(IDM_SEARCH);
        if (!PumpUntil([] { return fHitMarked != FALSE; }))
            return ~0ull;
        return ullHitRow;
    }
    static bool HasSpoolOnList() {
        for (const auto& s : HistoryPaths())
            if (s.rfind("/proc/", 0) == 0)
                return true;
        return false;
    }
};

class PackedFormatTest : public PackedTest, public ::testing::WithParamInterface<const char*> {};

// Each format, made by its own tool: the title names the packing, End
// reaches the plain file's last row, the rows and a search are the
// decompressed text's, File Info gives the file's own size with the
// decompressed one, and the list keeps the file by its own name.
TEST_P(PackedFormatTest, ShowsTheDecompressedTextUnderItsOwnName) {
    const int cLines = 60000;
    const std::string plain = WriteLog("syslog.2", cLines, 45678);
    std::filesystem::copy_file(plain, plain + ".plain");
    const std::string packed = Pack(plain, GetParam());
    const std::string other = MakeFile("other.txt", 20, 10);
    Start({packed});
    EXPECT_EQ(Title(), "KIVPM : " + packed + " (" + GetParam() + ")");
    Key(VK_END);
    ASSERT_TRUE(PumpUntil([&] { return vs.fLoadComplete && Rows() == ULONGLONG(cLines); }))
        << Rows();
    EXPECT_EQ(Row(cLines - 1),
              "syslog.2 line " + std::to_string(cLines - 1) + " of some text to make it longer");
    EXPECT_GT(vs.ullTopRow, ULONGLONG(cLines - 100));
    // A compressed file is never followed.
    EXPECT_EQ(Title(), "KIVPM : " + packed + " (" + GetParam() + ")");
    EXPECT_EQ(Search("needle"), 45678u);

    struct stat st {};
    ASSERT_EQ(::stat(packed.c_str(), &st), 0);
    const ULONGLONG cbPlain = std::filesystem::file_size(plain + ".plain");
    const auto v = FileInfoTexts({ST_FILENAME, ST_FILESIZE, ST_UNPACKED});
    EXPECT_EQ(v[0], std::filesystem::path(packed).filename().string());
    EXPECT_EQ(v[1], std::to_string(st.st_size) + " bytes");
    EXPECT_EQ(v[2], std::to_string(cbPlain) + " bytes");

    // Left for another file: on the list by its own name, at its place.
    const ULONGLONG ullTop = vs.ullTopRow;
    OpenByDrop(other);
    EXPECT_FALSE(HasSpoolOnList());
    ASSERT_FALSE(HistoryPaths().empty());
    EXPECT_EQ(HistoryPaths().front(), packed);
    EXPECT_EQ(FileInfoTexts({ST_UNPACKED})[0], "<hidden>");
    Command(IDM_PREVIOUS);
    EXPECT_EQ(Title(), "KIVPM : " + packed + " (" + GetParam() + ")");
    EXPECT_EQ(vs.ullTopRow, ullTop);
    EXPECT_EQ(Row(ullTop),
              "syslog.2 line " + std::to_string(ullTop) + " of some text to make it longer");
}

INSTANTIATE_TEST_SUITE_P(Tools, PackedFormatTest, ::testing::Values("gzip", "bzip2", "xz", "zstd"),
                         [](const auto& info) { return std::string(info.param); });

// A place stored for a compressed file lies far beyond what is decoded
// when the file is opened at the start: the view waits for the decoder.
TEST_F(PackedTest, AStoredPlaceBeyondTheDecodedBytesIsWaitedFor) {
    const std::string packed = Pack(WriteLog("big.log", 400000), "gzip");
    StoreProfile({{packed, 60000, 0, 0}});
    Start();
    EXPECT_EQ(Title(), "KIVPM : " + packed + " (gzip)");
    EXPECT_EQ(vs.ullTopRow, 60000u);
    EXPECT_EQ(Row(60000), "big.log line 60000 of some text to make it longer");
    // Reload decodes it again at the same row.
    Command(IDM_RELOAD);
    EXPECT_EQ(vs.ullTopRow, 60000u);
    EXPECT_EQ(Row(60000), "big.log line 60000 of some text to make it longer");
    EXPECT_EQ(Title(), "KIVPM : " + packed + " (gzip)");
    ASSERT_TRUE(PumpUntil([] { return vs.fLoadComplete && Rows() == 400000u; }));
}

// A search started while the file is still being decoded covers the whole
// of it: the needle on the last line is found, not "not found" because
// its bytes had not come yet.
TEST_F(PackedTest, ASearchWhileDecodingSeesTheWholeFile) {
    const int cLines = 600000;
    const std::string packed = Pack(WriteLog("late.log", cLines, cLines - 1), "bzip2");
    StoreProfile({{packed, 0, 0, 0}});
    Start();
    EXPECT_EQ(Search("the needle"), static_cast<ULONGLONG>(cLines - 1));
}

// A cut archive: the bytes before the cut are shown, and one box gives
// where the compressed data ended and how much was decoded before it.
TEST_F(PackedTest, ACutArchiveIsToldOnceWithItsOffsets) {
    const std::string packed = Pack(WriteLog("cut.log", 200000), "gzip");
    struct stat st {};
    ASSERT_EQ(::stat(packed.c_str(), &st), 0);
    ASSERT_EQ(::truncate(packed.c_str(), st.st_size / 2), 0);
    Start({packed});
    ASSERT_TRUE(PumpUntil([] { return !TestSeamMessageBoxesShown().empty(); }));
    Key(VK_END);
    ASSERT_TRUE(PumpUntil([] { return vs.fLoadComplete; }));
    for (int i = 0; i < 20; ++i)
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    const std::string& strText = TestSeamMessageBoxesShown()[0].strText;
    ULONGLONG cbRead = 0;
    QueryDocBytes(&cbRead, nullptr);
    EXPECT_GT(Rows(), 1000u);
    EXPECT_LT(Rows(), 200000u);
    EXPECT_NE(strText.find(packed + ": the compressed data is damaged or cut short at byte "),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find(" The " + std::to_string(cbRead) + " bytes decoded before it"),
              std::string::npos)
        << strText;
    EXPECT_EQ(Row(0), "cut.log line 0 of some text to make it longer");
}

// The rotated set of app.log: plain and compressed parts as one log,
// oldest first; the title and File Info name the part under the top row,
// the newest part is followed, the list keeps the newest part's name.
class RotatedTest : public PackedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RotatedTest, ShowsThePartsAsOneLogNamedByThePartAtTheTop) {
    const std::string log = WriteLog("app.log", 300);
    const std::string one = WriteLog("app.log.1", 400);
    const std::string two = Pack(WriteLog("app.log.2", 500), "gzip");
    const std::string a = MakeFile("a.txt", 20, 10);
    if (GetParam()) {
        Start({"--rotated", log});
    } else {
        Start({"-n", a});
        TestSeamAnswerFileDialog(log.c_str());
        Command(IDM_OPENROTATED);
    }
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    ASSERT_TRUE(PumpUntil([] { return Rows() >= 1200u; }));
    EXPECT_EQ(Row(0), "app.log.2 line 0 of some text to make it longer");
    EXPECT_EQ(Row(500), "app.log.1 line 0 of some text to make it longer");
    EXPECT_EQ(Row(1199), "app.log line 299 of some text to make it longer");
    EXPECT_EQ(Title(), "KIVPM : " + two + " (gzip)");
    auto v = FileInfoTexts({ST_FILENAME, ST_UNPACKED});
    EXPECT_EQ(v[0], "app.log.2.gz");
    EXPECT_NE(v[1].find(" bytes"), std::string::npos) << v[1];
    // The middle part at the top.
    ASSERT_TRUE(CenterOnRow(600, 0));
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Title() == "KIVPM : " + one; }));
    v = FileInfoTexts({ST_FILENAME, ST_UNPACKED});
    EXPECT_EQ(v[0], "app.log.1");
    EXPECT_EQ(v[1], "<hidden>");
    // The end: the newest part, followed as it grows.
    Key(VK_END);
    ASSERT_TRUE(PumpUntil([&] { return Title() == "KIVPM : " + log + " (following)"; })) << Title();
    {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        out << "appended later\n";
    }
    ASSERT_TRUE(PumpUntil([] { return Rows() == 1201u; }));
    EXPECT_EQ(Row(1200), "appended later");
    // Left for another file: the newest part's name on the list, marked
    // as a set's, so that Previous brings the set back at its place.
    const ULONGLONG ullTop = vs.ullTopRow;
    OpenByDrop(a);
    EXPECT_FALSE(HasSpoolOnList());
    ASSERT_FALSE(HistoryPaths().empty());
    EXPECT_EQ(HistoryPaths().front(), log);
    EXPECT_TRUE(HistoryFront()->fRotated);
    EXPECT_FALSE(RotatedSetShown());
    Command(IDM_PREVIOUS);
    EXPECT_TRUE(RotatedSetShown());
    EXPECT_EQ(vs.ullTopRow, ullTop);
    ASSERT_TRUE(PumpUntil([] { return Rows() == 1201u; }));
    EXPECT_EQ(Row(0), "app.log.2 line 0 of some text to make it longer");
    EXPECT_EQ(Title(), "KIVPM : " + log);
    // The next start comes back to the set too.
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    HistoryClear();
    ASSERT_GT(ReadFileList(static_cast<ULONG>(Stored(PRF_APPNAME, PRF_KEY_FILELIST).size())), 0u);
    EXPECT_EQ(std::string(HistoryFront()->pszPath), log);
    EXPECT_TRUE(HistoryFront()->fRotated);
}

INSTANTIATE_TEST_SUITE_P(Ways, RotatedTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "command_line" : "menu"; });

}  // namespace
