// The loader and the line index: terminators, page boundaries, the full
// index, files that cannot be shown.
#include "doc_fixture.h"

#include <random>
#include <sys/stat.h>

namespace {

// The index as a scan of the whole file in one piece would give it.
struct Reference {
    std::vector<ULONG> starts{0};
    ULONG cchWidest = 0;
};

Reference ReferenceIndex(const std::string& s) {
    Reference ref;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] != '\r' && s[i] != '\n')
            continue;
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')
            ++i;
        if (i + 1 < n)
            ref.starts.push_back(static_cast<ULONG>(i + 1));
    }
    for (std::size_t k = 1; k < ref.starts.size(); ++k) {
        ULONG d = ref.starts[k] - ref.starts[k - 1];
        if (d > 1)
            d -= 2;
        ref.cchWidest = std::max(ref.cchWidest, d);
    }
    return ref;
}

}  // namespace

TEST_F(DocTest, TerminatorsMakeTheSameLinesInEveryConvention) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc", {"abc"}},
        {"abc\r\n", {"abc"}},
        {"abc\n", {"abc"}},
        {"abc\r", {"abc"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two terminators
        {"", {""}},                  // an empty file is one empty line
        {"\n", {""}},
        {"\r\n", {""}},
        {"x\x1a\x0c", {"x\x1a\x0c"}},  // EOF mark and form feed are text
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        OpenWhole(Write(c.bytes));
        ASSERT_EQ(doc.cLines, c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(Row(static_cast<ULONG>(i)), c.lines[i]) << "line " << i;
        EXPECT_EQ(Row(static_cast<ULONG>(c.lines.size())), "<none>");
    }
}

// Page by page the index must come out as from one whole-buffer scan,
// wherever a terminator falls against a page boundary.
TEST_F(DocTest, IndexDoesNotDependOnPageBoundaries) {
    const std::vector<std::string> terminators = {"\r\n", "\r",       "\n",   "\r\r",
                                                  "\n\r", "\r\n\r\n", "\n\n", "\r\n\r"};
    for (std::size_t boundary : {std::size_t(READ_PAGE), std::size_t(2 * READ_PAGE)}) {
        for (std::size_t at = boundary - 4; at <= boundary + 2; ++at) {
            for (const std::string& term : terminators) {
                for (std::size_t cbTail : {0, 1, 3000}) {
                    std::string s(at, 'a');
                    s[at / 2] = '\n';
                    s += term;
                    s += std::string(cbTail, 'b');
                    SCOPED_TRACE(::testing::Message()
                                 << "terminator at " << at << " " << ::testing::PrintToString(term)
                                 << " tail " << cbTail);
                    // The open reads block by block of READ_PAGE.
                    OpenWhole(Write(s), 0xFFFFFFFF);
                    const Reference ref = ReferenceIndex(s);
                    ASSERT_EQ(Index(), ref.starts);
                    EXPECT_EQ(doc.cchWidest, ref.cchWidest);
                }
            }
        }
    }
}

TEST_F(DocTest, IndexMatchesReferenceOnRandomFiles) {
    std::mt19937 rng(20261222);
    const char alphabet[] = {'a', 'a', 'a', '\r', '\n'};
    for (int iFile = 0; iFile < 150; ++iFile) {
        std::string s(rng() % (3 * READ_PAGE + 100) + 1, 'a');
        for (char& ch : s)
            ch = alphabet[rng() % sizeof alphabet];
        SCOPED_TRACE(iFile);
        OpenWhole(Write(s), static_cast<ULONG>(rng() % 3 == 0 ? 1 : rng() % 400));
        const Reference ref = ReferenceIndex(s);
        ASSERT_EQ(Index(), ref.starts);
        EXPECT_EQ(doc.cchWidest, ref.cchWidest);
        EXPECT_EQ(doc.cbRead, s.size());
    }
}

TEST_F(DocTest, ExplicitBoundaryCases) {
    struct Case {
        std::size_t at;
        std::string term;
        ULONG ulNext;
    };
    const Case cases[] = {
        {READ_PAGE - 1, "\r\n", READ_PAGE + 1},  // CR LF split over two blocks: one terminator
        {READ_PAGE - 1, "\r", READ_PAGE},        // lone CR ending a block
        {READ_PAGE - 1, "\n", READ_PAGE},        // LF ending a block
        {READ_PAGE - 2, "\r\n", READ_PAGE},      // CR LF ending exactly at the block's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        OpenWhole(Write(std::string(c.at, 'x') + c.term + "tail"), 0xFFFFFFFF);
        ASSERT_EQ(doc.cLines, 2u);
        EXPECT_EQ(LineStart(1), c.ulNext);
        EXPECT_EQ(Row(1), "tail");
        EXPECT_EQ(Row(0, 2 * READ_PAGE), std::string(c.at, 'x'));
    }
}

// The index grows past 65536 lines, chunk by chunk, as far as the file goes.
TEST_F(DocTest, IndexHoldsEveryLine) {
    std::string s;
    for (int i = 0; i < 140000; ++i)
        s += std::to_string(i) + "\n";
    OpenWhole(Write(s));
    EXPECT_EQ(doc.cLines, 140000u);
    EXPECT_EQ(doc.cbRead, s.size());
    EXPECT_EQ(Row(65535), "65535");
    EXPECT_EQ(Row(139999), "139999");
    EXPECT_EQ(Row(140000), "<none>");

    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ullRows, 140000u);
    EXPECT_TRUE(fComplete);

    // A budget past 65536 lines is met during the open.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Path("f").c_str(), 100050, &ullReady), 0);
    EXPECT_GE(ullReady, 100050u);
    SetReadPace(0, FALSE);
}

// A file that cannot be shown leaves the document shown before it as it
// was; only the next StopReader and FreeDocument drop that.
TEST_F(DocTest, FilesThatCannotBeShownKeepTheDocumentShown) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        ULONG ulResult;
    };
    const Case cases[] = {
        {Path("missing"), ERROR_FILE_NOT_FOUND},
        {Path("nodir/missing"), ERROR_PATH_NOT_FOUND},
        {m_dir, ERROR_ACCESS_DENIED},
        {fifo, ERROR_ACCESS_DENIED},
    };
    for (ViewMode lMode : {VIEW_TEXT, VIEW_HEX}) {
        SetViewMode(lMode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            OpenWhole(Write("an earlier file\nline 2\n", "earlier"));
            ULONGLONG ullReady = 77;
            EXPECT_EQ(OpenDocument(c.path.c_str(), 51, &ullReady), c.ulResult);
            EXPECT_EQ(ullReady, 77u);
            SetViewMode(VIEW_TEXT);
            EXPECT_EQ(Row(0, 100), "an earlier file");
            EXPECT_EQ(Row(1, 100), "line 2");
            SetViewMode(lMode);
            ULONGLONG ullRows = 9;
            ULONG ulWidth = 0;
            BOOL fComplete = FALSE;
            ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
            EXPECT_EQ(ullRows, lMode == VIEW_HEX ? 2u : 2u);
            EXPECT_TRUE(fComplete);
        }
        StopReader();
        FreeDocument();
        EXPECT_EQ(Row(0, 100), "<none>");
        ULONGLONG ullRows = 9;
        ASSERT_EQ(QueryDocExtent(&ullRows, nullptr, nullptr), 0);
        EXPECT_EQ(ullRows, 0u);
        EXPECT_EQ(doc.index.ppbChunks, nullptr);
    }
}

TEST_F(DocTest, FileShorterThanTheBudgetIsReadDuringTheOpen) {
    const std::string s = "one\ntwo\nthree\n" + std::string(5000, 'z');
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);
    EXPECT_EQ(ullReady, 4);
    EXPECT_EQ(doc.hFile, HFILE_NONE) << "complete at once, no reader";
    EXPECT_EQ(doc.cbRead, s.size());
}

// Sizes past 32 bits open: the hex view reaches the last byte of a sparse
// file of 5 GiB (a hole reads as NULs) and of one just under 4 GiB, and a
// line past 4 GiB has its own start and bytes.
TEST_F(DocTest, FilesPast4GiBOpenAndReachTheirLastByte) {
    const std::string path = Write("", "huge");
    struct Case {
        long long cb;
        const char* pszLastAddress;
    };
    const Case cases[] = {{0xFFFFF001ll, " ffff:f000  "}, {5ll << 30, " 13fff:fff0 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cb);
        ASSERT_EQ(::truncate(path.c_str(), 0), 0);
        ASSERT_EQ(::truncate(path.c_str(), c.cb), 0);
        SetViewMode(VIEW_TEXT);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ullReady), 0);
        EXPECT_EQ(ullReady, 1u) << "one line of NULs";
        SetViewMode(VIEW_HEX);
        ULONG ulWidth = 0;
        ULONGLONG ullRows = 0;
        BOOL fComplete = FALSE;
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
        EXPECT_EQ(ullRows, static_cast<ULONG>((c.cb + 15) / 16));
        const std::string strLast = Row(ullRows - 1);  // waits for the reader
        ASSERT_EQ(strLast.size(), size_t(HEX_ROW_WIDTH));
        EXPECT_EQ(strLast.substr(0, 12), std::string(c.pszLastAddress).substr(0, 12));
        EXPECT_EQ(strLast.substr(12, 2), "00");
        EXPECT_EQ(Row(ullRows), "<none>");
        StopReader();
    }

    // Lines after a hole of 4.5 GiB: their starts and bytes past 32 bits.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    { std::ofstream(path, std::ios::binary) << "first\n"; }
    const long long ibFar = (9ll << 29) + 3;
    ASSERT_EQ(::truncate(path.c_str(), ibFar), 0);
    { std::ofstream(path, std::ios::binary | std::ios::app) << "\nfar line\r\nlast"; }
    SetViewMode(VIEW_TEXT);
    OpenWhole(path);
    ASSERT_EQ(doc.cLines, 4u);
    EXPECT_EQ(LineStart(2), static_cast<ULONGLONG>(ibFar) + 1);
    EXPECT_EQ(Row(2), "far line");
    EXPECT_EQ(Row(3), "last");
    ULONGLONG ullRow = 2;
    ConvertTopRow(&ullRow, TRUE);
    EXPECT_EQ(ullRow, static_cast<ULONG>((ibFar + 1) / 16));
    ConvertTopRow(&ullRow, FALSE);
    EXPECT_EQ(ullRow, 2u);
}
