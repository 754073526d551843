// The engine against an independent splitter on random files whose line
// ends fall at the edges of the reader's blocks and of the cache's blocks,
// with lines longer than either, NULs, a last line without an end; rows
// fetched and runs searched on other threads while the index grows; a file
// cut short under rows already indexed.
#include "doc_fixture.h"
#include "document/doc_internal.h"

#include <atomic>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

// The lines of s as a plain reading of the terminators gives them.
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> v;
    std::string cur;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch != '\r' && ch != '\n') {
            cur += ch;
            continue;
        }
        if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        v.push_back(cur);
        cur.clear();
    }
    if (!cur.empty() || v.empty())
        v.push_back(cur);
    return v;
}

// Random text whose terminators are put at chosen offsets too.
std::string RandomFile(std::mt19937& rng, std::size_t cb, const std::vector<std::size_t>& edges) {
    static const char kAlphabet[] = {'a', 'b', ' ', '\t', '\0', 'z', 'q', 'x'};
    std::string s(cb, 'a');
    const unsigned uMode = rng() % 3;
    for (char& ch : s) {
        const unsigned u = rng() % 1000;
        if (uMode != 2 && u < 12)  // mode 2: lines longer than any block
            ch = u < 4 ? '\r' : '\n';
        else
            ch = kAlphabet[rng() % sizeof kAlphabet];
    }
    for (std::size_t ib : edges) {
        for (std::size_t d : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
            if (ib >= d + 1 && ib - d - 1 < cb) {
                const char* terms[] = {"\r\n", "\r", "\n"};
                const char* t = terms[rng() % 3];
                for (std::size_t k = 0; t[k] && ib - d - 1 + k < cb; ++k)
                    s[ib - d - 1 + k] = t[k];
            }
        }
    }
    return s;
}

BOOL FindNothing(const BYTE* pb, ULONG cb, BOOL, PVOID pv, PULONG) {
    // Records the bytes it was handed, so that a test compares them.
    static_cast<std::string*>(pv)->append(reinterpret_cast<const char*>(pb), cb);
    return SPAN_NONE;
}

}  // namespace

TEST_F(DocTest, RowsMatchAnIndependentSplitterAtEveryBlockEdge) {
    std::mt19937 rng(4242);
    const std::vector<std::size_t> edges = {
        READ_PAGE,  2 * READ_PAGE,           READ_REST, CACHE_BLOCK, 3 * CACHE_BLOCK,
        READ_BLOCK, READ_BLOCK + CACHE_BLOCK};
    for (int iFile = 0; iFile < 12; ++iFile) {
        const std::size_t cb = READ_BLOCK + CACHE_BLOCK + 1 + rng() % (2 * CACHE_BLOCK);
        const std::string s = RandomFile(rng, cb, edges);
        const std::vector<std::string> lines = SplitLines(s);
        SCOPED_TRACE(::testing::Message()
                     << "file " << iFile << " of " << cb << " bytes, " << lines.size() << " lines");
        // Read at the open page by page, or by the reader in large blocks.
        OpenWhole(Write(s), iFile % 2 ? 0xFFFFFFFF : 1);
        ASSERT_EQ(doc.cLines, lines.size());
        std::vector<char> buf(cb + 16);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ULONG cbRow = 0;
            ASSERT_EQ(
                FetchRow(static_cast<ULONG>(i), buf.data(), static_cast<ULONG>(buf.size()), &cbRow),
                0);
            ASSERT_EQ(std::string(buf.data(), cbRow), lines[i]) << "line " << i;
        }
        EXPECT_EQ(Row(static_cast<ULONG>(lines.size())), "<none>");
        // Runs of rows hand over exactly the file's bytes of those rows.
        std::string strRun;
        for (BOOL fReverse : {FALSE, TRUE}) {
            ULONG ulRow = fReverse ? static_cast<ULONG>(lines.size() - 1) : 0;
            std::string strAll;
            for (;;) {
                RowSpan rs{};
                strRun.clear();
                ASSERT_EQ(SearchRows(ulRow, fReverse, 256 * 1024, FindNothing, &strRun, &rs), 0);
                ASSERT_LE(rs.ullFirst, rs.ullLast);
                if (rs.ulResult == SPAN_PERROW) {
                    strRun = s.substr(
                        LineStart(ulRow),
                        (ulRow + 1 < lines.size() ? LineStart(ulRow + 1) : cb) - LineStart(ulRow));
                } else {
                    ASSERT_EQ(rs.ulResult, ULONG(SPAN_NONE));
                }
                strAll = fReverse ? strRun + strAll : strAll + strRun;
                if (fReverse ? rs.ullFirst == 0 : rs.ullLast + 1 >= lines.size())
                    break;
                ulRow = fReverse ? rs.ullFirst - 1 : rs.ullLast + 1;
            }
            EXPECT_TRUE(strAll == s) << (fReverse ? "backwards" : "forwards");
        }
    }
}

// Lines longer than a block and than the whole cache come whole, and cut
// at any capacity.
TEST_F(DocTest, LinesLongerThanTheCacheComeWhole) {
    const std::size_t cbLong = CACHE_BLOCKS * CACHE_BLOCK + 3 * CACHE_BLOCK / 2 + 7;
    std::string strLong(cbLong, 'L');
    for (std::size_t i = 0; i < cbLong; i += 4099)
        strLong[i] = static_cast<char>('A' + i % 26);
    const std::string s =
        "first\r\n" + strLong + "\r\n" + std::string(CACHE_BLOCK + 5, 'm') + "\nend";
    OpenWhole(Write(s));
    ASSERT_EQ(doc.cLines, 4u);
    std::vector<char> buf(cbLong + 10);
    ULONG cb = 0;
    ASSERT_EQ(FetchRow(1, buf.data(), static_cast<ULONG>(buf.size()), &cb), 0);
    ASSERT_EQ(cb, cbLong);
    EXPECT_TRUE(std::string(buf.data(), cb) == strLong);
    ASSERT_EQ(FetchRow(1, buf.data(), CACHE_BLOCK + 3, &cb), 0);
    EXPECT_EQ(cb, cbLong);
    EXPECT_TRUE(std::string(buf.data(), CACHE_BLOCK + 3) == strLong.substr(0, CACHE_BLOCK + 3));
    EXPECT_EQ(Row(2, 2 * CACHE_BLOCK), std::string(CACHE_BLOCK + 5, 'm'));
    EXPECT_EQ(Row(3), "end");
    SetViewMode(VIEW_HEX);
    const ULONG ulHex = static_cast<ULONG>((7 + cbLong - 1) / 16);
    EXPECT_EQ(Row(ulHex).substr(62 + (7 + cbLong - 1) % 16, 1), std::string(1, strLong.back()));
}

// Rows and runs read on three threads while the reader grows the index at
// its full pace; the rows are the file's, whole or cut where reading got to.
TEST_F(DocTest, ReadersOnOtherThreadsWhileTheIndexGrows) {
    std::mt19937 rng(77);
    const std::string s = RandomFile(rng, 3 * READ_BLOCK, {READ_BLOCK, 2 * READ_BLOCK});
    const std::vector<std::string> lines = SplitLines(s);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 1, &ullReady), 0);
    std::atomic<int> cBad{0};
    auto Fetcher = [&](ULONG ulFirst, ULONG ulStep) {
        std::vector<char> buf(64 * 1024);
        for (ULONG ul = ulFirst; ul < lines.size(); ul += ulStep) {
            ULONG cb = 0;
            if (FetchRow(ul, buf.data(), static_cast<ULONG>(buf.size()), &cb) != 0) {
                ++cBad;
                continue;
            }
            const std::string str(buf.data(), std::min<ULONG>(cb, static_cast<ULONG>(buf.size())));
            if (lines[ul].compare(0, str.size(), str) != 0)
                ++cBad;
        }
    };
    auto Searcher = [&] {
        std::string strRun;
        for (ULONG ul = 0; ul < lines.size();) {
            RowSpan rs{};
            strRun.clear();
            if (SearchRows(ul, FALSE, 64 * 1024, FindNothing, &strRun, &rs) != 0) {
                ++cBad;
                break;
            }
            if (rs.ulResult == SPAN_NONE &&
                s.compare(LineStart(rs.ullFirst), strRun.size(), strRun) != 0)
                ++cBad;
            ul = rs.ullLast + 1;
        }
    };
    std::thread t1(Fetcher, 0, 7);
    std::thread t2(Fetcher, 3, 131);
    std::thread t3(Searcher);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(cBad.load(), 0);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, lines.size());
}

// A file cut short after its rows were indexed: the rows it lost are gone
// (no bytes of what replaced them), the view and the search see the end,
// and nothing waits.
TEST_F(DocTest, FileCutShortUnderIndexedRows) {
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += "row " + std::to_string(i) + std::string(40, '.') + "\n";
    const std::string path = Write(s);
    OpenWhole(path);
    const ULONG cLines = doc.cLines;
    ASSERT_EQ(cLines, 20000u);
    ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
    // The first rows come from the cache or the file as before; a row past
    // the cut fails, as past the end.
    EXPECT_EQ(Row(0).substr(0, 5), "row 0");
    EXPECT_EQ(Row(cLines - 1), "<none>");
    SetViewMode(VIEW_HEX);
    EXPECT_EQ(Row(100000 / 16), "<none>");
    EXPECT_NE(Row(100000 / 16 - 1), "<none>");
    // Where the reads came short is where the document ends now.
    ULONGLONG cbRead = 0;
    ASSERT_EQ(QueryDocBytes(&cbRead, nullptr), 0);
    EXPECT_EQ(cbRead, 100000u);
    ULONGLONG ullRows = 0;
    ASSERT_EQ(QueryRowsRead(&ullRows), 0);
    EXPECT_EQ(ullRows, 100000u / 16);
    SetViewMode(VIEW_TEXT);
    // The search ends at the cut.
    std::string strRun;
    RowSpan rs{};
    EXPECT_EQ(SearchRows(cLines - 2, FALSE, 4096, FindNothing, &strRun, &rs), DOC_FAILED);
}

// The hurried reader reads several blocks at once and joins what each found:
// every pair of bytes around a block edge (CR then LF, CR then CR, LF then
// CR, a CR ending a block that holds nothing else) gives the lines a plain
// reading gives, with the file's last byte a terminator or not.
TEST_F(DocTest, BlocksReadTogetherJoinAtEveryEdge) {
    struct Edge {
        const char* pszBefore;  // the last bytes of a block
        const char* pszAfter;   // the first bytes of the next
    };
    const Edge aEdge[] = {{"\r", "\n"}, {"\r", "\r"}, {"\n", "\r"},  {"\n", "\n"}, {"a", "\n"},
                          {"\r", "a"},  {"a", "a"},   {"\r\n", "b"}, {"\r", "\nx"}};
    for (const Edge& e : aEdge) {
        for (const char* pszTail : {"", "\n", "\r"}) {
            std::string s(5 * READ_BLOCK + 100, 'q');
            for (std::size_t i = 97; i < s.size(); i += 101)
                s[i] = '\n';
            for (std::size_t k = 1; k <= 5; ++k) {
                const std::string strBefore = e.pszBefore;
                s.replace(k * READ_BLOCK - strBefore.size(), strBefore.size(), strBefore);
                const std::string strAfter = e.pszAfter;
                s.replace(k * READ_BLOCK, strAfter.size(), strAfter);
            }
            s += pszTail;
            SCOPED_TRACE(::testing::Message() << "edge " << ::testing::PrintToString(e.pszBefore)
                                              << " " << ::testing::PrintToString(e.pszAfter)
                                              << " tail " << ::testing::PrintToString(pszTail));
            OpenWhole(Write(s), 1);
            const std::vector<std::string> lines = SplitLines(s);
            ASSERT_EQ(doc.cLines, lines.size());
            std::size_t ib = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                ASSERT_EQ(LineStart(static_cast<ULONG>(i)), ib) << "line " << i;
                ib += lines[i].size();
                if (ib < s.size() && s[ib] == '\r' && ib + 1 < s.size() && s[ib + 1] == '\n')
                    ++ib;
                ++ib;
            }
            EXPECT_EQ(Row(static_cast<ULONG>(lines.size() - 1)), lines.back());
        }
    }
}
