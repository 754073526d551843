// Record formats through the main window: the Record format items, the
// rows each format makes of a generated data set in the text and numbered
// views, Automatic under an EBCDIC code page, and a broken structure told
// once.
#include "viewer_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "open/open.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

#include "support/testseam/testseam.h"
#include "support/viewer_state.h"
#include "platform/pmwin/pmwin.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::string;

// Record texts holding CR, LF, NL and EBCDIC letters, so that no line rule
// can frame them by chance; record i is cb bytes long.
Bytes RecordText(int i, size_t cb, bool fAsciiEnds = true) {
    Bytes s(1, 'R');
    s.append(std::to_string(i));
    s.push_back(':');
    const char fill[] = {'\x0d', '\x0a', '\xc1', '\xc2', 'x', '\x15', '\x25', '\x00'};
    for (size_t k = 0; s.size() < cb; ++k)
        s.push_back(fAsciiEnds ? fill[(k + i) % sizeof fill] : fill[2 + (k + i) % 6]);
    s.resize(cb);
    return s;
}

Bytes Rdw(size_t cbWithRdw) {
    return Bytes{static_cast<char>(cbWithRdw >> 8), static_cast<char>(cbWithRdw & 0xFF), 0, 0};
}

// The data set and the rows it must show.
struct DataSet {
    Bytes bytes;
    std::vector<Bytes> rows;
};

DataSet Fixed80(int c) {
    DataSet d;
    for (int i = 0; i < c; ++i) {
        d.rows.push_back(RecordText(i, 80));
        d.bytes += d.rows.back();
    }
    return d;
}

DataSet Variable(int c, bool fBlocked, bool fAsciiEnds = true) {
    DataSet d;
    Bytes block;
    int cInBlock = 0;
    auto flush = [&] {
        if (block.empty())
            return;
        d.bytes += Rdw(block.size() + 4) + block;  // a BDW reads as an RDW of its block
        block.clear();
        cInBlock = 0;
    };
    for (int i = 0; i < c; ++i) {
        d.rows.push_back(RecordText(i, 1 + (i * 37) % 300, fAsciiEnds));
        const Bytes rec = Rdw(d.rows.back().size() + 4) + d.rows.back();
        if (!fBlocked) {
            d.bytes += rec;
            continue;
        }
        block += rec;
        if (++cInBlock == 7)
            flush();
    }
    flush();
    return d;
}

DataSet EbcdicNl(int c) {
    DataSet d;
    for (int i = 0; i < c; ++i) {
        Bytes s;
        for (int k = 0; k < 20 + i % 50; ++k)
            s.push_back(static_cast<char>(0xC1 + (i + k) % 9));
        d.rows.push_back(s);
        d.bytes += s + '\x15';
    }
    return d;
}

class RecordsTest : public ViewerTest {
protected:
    std::string Write(const std::string& name, const Bytes& b) {
        const auto p = (m_dir / name).string();
        std::ofstream(p, std::ios::binary) << b;
        return p;
    }
    // Opens path from the command line and lets the reader finish.
    void StartOn(const std::string& path) {
        SetReadPace(0, FALSE);
        Start({path});
        WaitLoaded();
    }
    static void WaitLoaded() {
        for (int i = 0; i < 5000; ++i) {
            BOOL fComplete = FALSE;
            QueryDocExtent(nullptr, nullptr, &fComplete);
            if (fComplete)
                break;
            usleep(1000);
        }
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    }
    static void ChooseFixed(const char* pszLength) {
        std::string s = pszLength;
        TestSeamOnDialog([s](HWND hwndDlg) {
            WinSetDlgItemText(hwndDlg, EF_LRECL, s.c_str());
            TestSeamPress(hwndDlg, DID_OK);
        });
        Command(IDM_RECFM_FIXED);
        WaitLoaded();
    }
    static void Choose(USHORT usCmd) {
        Command(usCmd);
        WaitLoaded();
    }
    static std::vector<Bytes> Rows(ViewMode lMode) {
        const ViewMode lWas = QueryViewMode();
        SetViewMode(lMode);
        ULONGLONG cRows = 0;
        QueryDocExtent(&cRows, nullptr, nullptr);
        std::vector<Bytes> v;
        std::vector<char> buf(70000);
        for (ULONGLONG r = 0; r < cRows; ++r) {
            ULONG cb = 0;
            if (FetchRow(r, buf.data(), static_cast<ULONG>(buf.size()), &cb) != 0)
                break;
            v.emplace_back(buf.data(), cb);
        }
        SetViewMode(lWas);
        return v;
    }
    static std::vector<Bytes> Numbered(const std::vector<Bytes>& rows) {
        std::vector<Bytes> v;
        for (size_t i = 0; i < rows.size(); ++i) {
            Bytes s = std::to_string(i + 1);
            s.append(": ");
            s.append(rows[i]);
            v.push_back(s);
        }
        return v;
    }
};

struct FormatCase {
    const char* name;
    DataSet (*make)();
    USHORT usCmd;  // IDM_RECFM_FIXED: answered with 80
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordFormatRows : public RecordsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RecordFormatRows, ShowsEachRecordAsARow) {
    const FormatCase& c = GetParam();
    const DataSet d = c.make();
    StartOn(Write("data.bin", d.bytes));
    // Line ends first: these data sets do not frame as their records.
    ASSERT_NE(Rows(VIEW_TEXT), d.rows);
    if (c.usCmd == IDM_RECFM_FIXED)
        ChooseFixed("80");
    else
        Choose(c.usCmd);
    EXPECT_EQ(Rows(VIEW_TEXT), d.rows);
    EXPECT_EQ(Rows(VIEW_LINENUM), Numbered(d.rows));
    // The hex view stays 16 bytes a row.
    SetViewMode(VIEW_HEX);
    ULONGLONG cHex = 0;
    QueryDocExtent(&cHex, nullptr, nullptr);
    EXPECT_EQ(cHex, (d.bytes.size() + 15) / 16);
    SetViewMode(VIEW_TEXT);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    // The submenu checks the format chosen.
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_OPTIONS), MPVOID);
    EXPECT_TRUE(WinSendMsg(MainMenu(), MM_QUERYITEMATTR, MPFROM2SHORT(c.usCmd, TRUE),
                           MPFROMSHORT(MIA_CHECKED)));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RecordFormatRows,
    ::testing::Values(FormatCase{"Fixed80", [] { return Fixed80(500); }, IDM_RECFM_FIXED},
                      FormatCase{"Variable", [] { return Variable(500, false); }, IDM_RECFM_VAR},
                      FormatCase{"VariableBlocked", [] { return Variable(500, true); },
                                 IDM_RECFM_VARBLK},
                      FormatCase{"EbcdicNl", [] { return EbcdicNl(500); }, IDM_RECFM_EBCDIC}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordsTest, FixedLengthRefusesOutOfRangeAndCancelKeepsTheFormat) {
    const DataSet d = Fixed80(50);
    StartOn(Write("f.bin", d.bytes));
    // 0 and 32761 are refused with a box, the dialog staying; then Cancel.
    TestSeamOnDialog([](HWND hwndDlg) {
        for (const char* psz : {"0", "32761"}) {
            WinSetDlgItemText(hwndDlg, EF_LRECL, psz);
            TestSeamPress(hwndDlg, DID_OK);
        }
        TestSeamPress(hwndDlg, DID_CANCEL);
    });
    Command(IDM_RECFM_FIXED);
    EXPECT_EQ(TestSeamMessageBoxesShown().size(), 2u);
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    EXPECT_EQ(rf.ulFormat, static_cast<ULONG>(RECFM_LINES));
    // 80 is proposed the first time.
    ASSERT_FALSE(TestSeamDialogsShown().empty());
    const TestSeamControl* pc = TestSeamDialogsShown().back().Control(EF_LRECL);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->strText, "80");
}

TEST_F(RecordsTest, BrokenStructureIsToldOnceAndTheRestIsLines) {
    DataSet d = Variable(20, false);
    const size_t ibBreak = d.bytes.size();
    d.bytes += Bytes("\xff\xff\x00\x00", 4) + "tail one\ntail two\n";
    StartOn(Write("v.bin", d.bytes));
    Choose(IDM_RECFM_VAR);
    std::vector<Bytes> want = d.rows;
    want.push_back(Bytes("\xff\xff\x00\x00", 4) + "tail one");
    want.push_back("tail two");
    EXPECT_EQ(Rows(VIEW_TEXT), want);
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    EXPECT_NE(TestSeamMessageBoxesShown()[0].strText.find(std::to_string(ibBreak)),
              std::string::npos);
    // More ticks tell nothing more.
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    EXPECT_EQ(TestSeamMessageBoxesShown().size(), 1u);
}

TEST_F(RecordsTest, AnEbcdicCodePageMakesTheDefaultAutomatic) {
    // Its records and lengths hold CR and LF bytes: the chain decides.
    const DataSet v = Variable(300, true);
    StartOn(Write("vb.bin", v.bytes));
    Choose(IDM_CP_037);
    EXPECT_EQ(Rows(VIEW_TEXT), v.rows);
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_OPTIONS), MPVOID);
    EXPECT_TRUE(WinSendMsg(MainMenu(), MM_QUERYITEMATTR, MPFROM2SHORT(IDM_RECFM_AUTO, TRUE),
                           MPFROMSHORT(MIA_CHECKED)));
    // An ASCII page takes it back.
    Choose(IDM_CP_850);
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    EXPECT_EQ(rf.ulFormat, static_cast<ULONG>(RECFM_LINES));
}

TEST_F(RecordsTest, AutomaticLeavesAFileWithLineEndsAlone) {
    const auto path = MakeFile("t.txt", 40, 30);
    SetReadPace(0, FALSE);
    Start({path});
    WaitLoaded();
    Choose(IDM_CP_037);
    ULONGLONG cRows = 0;
    QueryDocExtent(&cRows, nullptr, nullptr);
    EXPECT_EQ(cRows, 40u);
    // EBCDIC text without CR or LF: its NL ends its lines.
    const DataSet e = EbcdicNl(100);
    OpenByDrop(Write("e.bin", e.bytes));
    WaitLoaded();
    EXPECT_EQ(Rows(VIEW_TEXT), e.rows);
}

TEST_F(RecordsTest, TheSearchFindsARecordsRow) {
    const DataSet d = Variable(400, false);
    StartOn(Write("v.bin", d.bytes));
    Choose(IDM_RECFM_VAR);
    TestSeamOnDialog([](HWND hwndDlg) {
        const HWND hwndField = WinWindowFromID(hwndDlg, EF_SEARCHTEXT);
        WinSetWindowText(hwndField, "");
        TestSeamType(hwndField, "R277:");
        WinSendDlgItemMsg(hwndDlg, CB_FROMTOP, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        TestSeamPress(hwndDlg, DID_OK);
    });
    TestSeamOnDialog([](HWND hwndDlg) { WinProcessDlg(hwndDlg); });
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_CANCEL); });
    Command(IDM_SEARCH);
    EXPECT_TRUE(fHitMarked);
    EXPECT_EQ(ullHitRow, 277u);
    EXPECT_EQ(ullHitColumn, 0u);
}

// Customer records of an EBCDIC data set, cb bytes each: a zoned number,
// a name, a packed balance (whose bytes hold NL, LF, CR and LF now and
// then), blanks.
DataSet Customers(int c, size_t cb) {
    DataSet d;
    const char* const names[] = {"\xe2\xd4\xc9\xe3\xc8", "\xd1\xd6\xd5\xc5\xe2",
                                 "\xd9\xd6\xe2\xe2\xc9", "\xd5\xd6\xe5\xc1\xd2"};
    for (int i = 0; i < c; ++i) {
        Bytes s;
        for (int k = 5; k >= 0; --k)
            s.push_back(static_cast<char>(0xF0 + (i / static_cast<int>(std::pow(10, k))) % 10));
        s += names[i % 4];
        s.append(20 - 5, '\x40');
        const char packed[] = {'\x00', '\x15', '\x25', '\x0d', '\x0a', '\x12', '\x34'};
        for (int k = 0; k < 4; ++k)
            s.push_back(packed[(i * 3 + k) % sizeof packed]);
        s.push_back('\x1c');
        s.resize(cb, '\x40');
        d.rows.push_back(s);
        d.bytes += s;
    }
    return d;
}

// Variable records with little-endian RDWs counting the text only.
DataSet LittleExclusive(int c) {
    DataSet d;
    for (int i = 0; i < c; ++i) {
        d.rows.push_back(RecordText(i, 1 + (i * 37) % 300));
        const size_t n = d.rows.back().size();
        d.bytes += Bytes{0, 0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
        d.bytes += d.rows.back();
    }
    return d;
}

// File Info for the file shown, through its menu command: the record
// format it tells.
std::string FileInfoRecords() {
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILEINFO), MPVOID);
    const TestSeamControl* pc = TestSeamDialogsShown().back().Control(ST_RECFM);
    return pc ? pc->strText : "<no control>";
}

// Automatic under an EBCDIC code page recognises fixed-length records
// (their packed fields hold NL and LF bytes), File Info and the status
// text say what it found; each explicit format starts from what Automatic
// found: the length proposed, the descriptor toggles kept.
TEST_F(RecordsTest, AutomaticFindsFixedLengthsAndTheExplicitFormatsKeepWhatItFound) {
    const DataSet d = Customers(400, 133);
    StartOn(Write("cust.bin", d.bytes));
    EXPECT_EQ(FileInfoRecords(), "Lines");
    Choose(IDM_CP_037);
    EXPECT_EQ(Rows(VIEW_TEXT), d.rows);
    EXPECT_EQ(FileInfoRecords(), "Automatic: Fixed length 133");
    CHAR sz[128];
    FormatRecordFormatText(sz, sizeof sz);
    EXPECT_STREQ(sz, "Automatic: Fixed length 133");
    // Fixed length ... proposes the length found; OK keeps it.
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    Command(IDM_RECFM_FIXED);
    WaitLoaded();
    const TestSeamControl* pc = TestSeamDialogsShown().back().Control(EF_LRECL);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->strText, "133");
    EXPECT_EQ(Rows(VIEW_TEXT), d.rows);
    EXPECT_EQ(FileInfoRecords(), "Fixed length 133");

    // Little-endian RDWs counting the text: Automatic, then Variable.
    const DataSet v = LittleExclusive(300);
    Choose(IDM_RECFM_AUTO);
    OpenByDrop(Write("v.bin", v.bytes));
    WaitLoaded();
    EXPECT_EQ(Rows(VIEW_TEXT), v.rows);
    EXPECT_EQ(FileInfoRecords(), "Automatic: V, little-endian, lengths without the RDW");
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_OPTIONS), MPVOID);
    for (const USHORT us : {IDM_RECFM_AUTO, IDM_RECFM_LITTLE, IDM_RECFM_EXCLUDE})
        EXPECT_TRUE(WinSendMsg(MainMenu(), MM_QUERYITEMATTR, MPFROM2SHORT(us, TRUE),
                               MPFROMSHORT(MIA_CHECKED)))
            << us;
    Choose(IDM_RECFM_VAR);
    EXPECT_EQ(Rows(VIEW_TEXT), v.rows);
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    EXPECT_EQ(FileInfoRecords(), "V, little-endian, lengths without the RDW");
}

ULONG Le32(const std::vector<BYTE>& b, size_t off) {
    ULONG v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

TEST_F(RecordsTest, ThePlaceAndTheFormatComeBackAndTheDefaultIsStoredAsBefore) {
    const DataSet d = Fixed80(500);
    const std::string f = Write("f.bin", d.bytes);
    const std::string t = MakeFile("t.txt", 30, 10);
    StartOn(t);
    // The default file goes on the list as the layout always had it.
    OpenByDrop(f);
    WaitLoaded();
    ChooseFixed("80");
    ShowPlace(300, 0);
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    const std::vector<BYTE> list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    ASSERT_FALSE(list.empty());
    // The first entry (t.txt): header, path, terminator, padding; no tail.
    const ULONG ulSecond = Le32(list, 0);
    EXPECT_EQ(ulSecond, (16 + t.size() + 1 + 3) & ~size_t{3});
    // The second (f.bin): its tail holds the format field.
    const size_t ibTail = ulSecond + 16 + f.size() + 1;
    ASSERT_GE(list.size(), ibTail + 6);
    EXPECT_EQ(list[ibTail], FLT_RECFM);
    EXPECT_EQ(list[ibTail + 1], 4);
    EXPECT_EQ(Le32(list, ibTail + 2), static_cast<ULONG>(REC_WORD(RECFM_FIXED, 0, 80)));
    // The settings keep the choice for files never seen after their layout.
    const std::vector<BYTE> s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    ASSERT_EQ(s.size(), 88u);
    EXPECT_EQ(Le32(s, 84), static_cast<ULONG>(REC_WORD(RECFM_FIXED, 0, 80)));

    // The next start comes back to f.bin in its format at its place; Previous
    // takes t.txt back by its line ends.
    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    SetReadPace(0, FALSE);
    Start();
    WaitLoaded();
    EXPECT_EQ(std::string(szCurrentFile), f);
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    EXPECT_EQ(rf.ulFormat, static_cast<ULONG>(RECFM_FIXED));
    EXPECT_EQ(rf.ulLrecl, 80u);
    EXPECT_EQ(vs.ullTopRow, 300u);
    EXPECT_EQ(Rows(VIEW_TEXT), d.rows);
    Command(IDM_PREVIOUS);
    WaitLoaded();
    EXPECT_EQ(std::string(szCurrentFile), t);
    QueryDocRecordFormat(&rf);
    EXPECT_EQ(rf.ulFormat, static_cast<ULONG>(RECFM_LINES));
    ULONGLONG cRows = 0;
    QueryDocExtent(&cRows, nullptr, nullptr);
    EXPECT_EQ(cRows, 30u);
}

}  // namespace
