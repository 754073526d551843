// Rows past 16 bits: the line index in chunks, read while it grows, the hex
// view to the last byte, rows of any length, and which part of a formatted
// row is the file's own.
#include "doc_fixture.h"
#include "line_chunk_seam.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// Lines "%09u" and LF: line k starts at offset 10 k.
std::string NumberedLines(ULONG cLines) {
    std::string s(static_cast<std::size_t>(cLines) * 10, '\n');
    char sz[16];
    for (ULONG ul = 0; ul < cLines; ++ul) {
        std::snprintf(sz, sizeof sz, "%09lu", static_cast<unsigned long>(ul));
        std::memcpy(&s[static_cast<std::size_t>(ul) * 10], sz, 9);
    }
    return s;
}

std::string Number(ULONG ul) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%09lu", static_cast<unsigned long>(ul));
    return sz;
}

// Lets the index allocate again when a test ends, however it ends.
struct ChunkLimit {
    explicit ChunkLimit(LONG c) { LineChunkSeamAllow(c); }
    ~ChunkLimit() { LineChunkSeamAllow(-1); }
};

}  // namespace

// The rows on either side of every chunk boundary, in both text modes.
TEST_F(DocTest, RowsAtEachChunkBoundary) {
    const ULONG cLines = 3 * LINE_CHUNK + 5;
    OpenWhole(Write(NumberedLines(cLines)));
    ASSERT_EQ(doc.cLines, cLines);
    for (ULONG ulChunk = 1; ulChunk <= 3; ++ulChunk) {
        for (ULONG ul : {ulChunk * LINE_CHUNK - 1, ulChunk * LINE_CHUNK}) {
            SCOPED_TRACE(ul);
            EXPECT_EQ(LineStart(ul), ul * 10);
            SetViewMode(VIEW_TEXT);
            EXPECT_EQ(Row(ul), Number(ul));
            SetViewMode(VIEW_LINENUM);
            EXPECT_EQ(Row(ul), std::to_string(ul + 1) + ": " + Number(ul));
        }
    }
    SetViewMode(VIEW_TEXT);
    EXPECT_EQ(Row(cLines - 1), Number(cLines - 1));
    EXPECT_EQ(Row(cLines), "<none>");
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    SetViewMode(VIEW_LINENUM);
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ullRows, cLines);
    EXPECT_EQ(ulWidth, 8u + 6 + 2);  // the estimate, and "196613: "
}

// Readers on other threads fetch rows, convert rows and ask for the extent
// while the reader thread grows the index chunk by chunk under them.
TEST_F(DocTest, IndexGrowsWhileOtherThreadsRead) {
    const ULONG cLines = 2 * LINE_CHUNK + 1000;
    const std::string s = NumberedLines(cLines);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);
    ASSERT_LT(ullReady, cLines);

    std::atomic<int> cBad{0};
    std::mutex mtxCut;
    std::vector<ULONG> vulCut;  // rows fetched while the reader had read only part of them
    auto Reader = [&](ULONG ulFirst, ULONG ulStep) {
        std::vector<char> buf(64);
        for (ULONG ul = ulFirst; ul < cLines; ul += ulStep) {
            ULONG cb = 0;
            if (FetchRow(ul, buf.data(), 64, &cb) != 0) {
                ++cBad;
                continue;
            }
            const std::string str(buf.data(), cb);
            const std::string strWant = Number(ul);
            // The last line indexed comes as far as it has been read, when
            // a page ends inside it: a part of it, then whole later.
            if (str.size() < strWant.size() && strWant.compare(0, str.size(), str) == 0) {
                std::lock_guard<std::mutex> lock(mtxCut);
                vulCut.push_back(ul);
            } else if (str != strWant) {
                ++cBad;
            }
        }
    };
    auto Converter = [&] {
        for (ULONG ul = 0; ul < cLines; ul += 997) {
            ULONG ulWidth = 0;
            ULONGLONG ullRows = 0;
            BOOL fComplete = FALSE;
            if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) != 0 || ullRows == 0)
                ++cBad;
            ULONGLONG ullRow = ul;
            ConvertTopRow(&ullRow, TRUE);
            // Lines still unread convert to 0; read ones to their own bytes.
            if (ullRow != 0 && ullRow != ul * 10 / 16)
                ++cBad;
        }
    };
    std::thread t1(Reader, 0, 1);
    std::thread t2(Reader, 7, 389);
    std::thread t3(Reader, LINE_CHUNK - 3, 1);
    std::thread t4(Converter);
    t1.join();
    t2.join();
    t3.join();
    t4.join();
    EXPECT_EQ(cBad.load(), 0);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, cLines);
    for (ULONG ul : vulCut)
        EXPECT_EQ(Row(ul), Number(ul)) << ul;
}

// Both ways past 65536 rows, in lines of 20 bytes: line k at offset 20 k.
TEST_F(DocTest, ConvertTopRowBothWaysPast65536Rows) {
    std::string s;
    for (ULONG ul = 0; ul < 100000; ++ul)
        s += Number(ul) + std::string(10, '.') + "\n";
    OpenWhole(Write(s));
    struct Case {
        ULONG ulIn;
        BOOL fToHex;
        ULONG ulOut;
    };
    const Case cases[] = {
        {90000, TRUE, 112500},  {99999, TRUE, 124998}, {70000, TRUE, 87500},
        {100000, TRUE, 0},       // no such line
        {112500, FALSE, 90000},  // offset 1800000: line 90000
        {70000, FALSE, 56000},  {70001, FALSE, 56001}, {124999, FALSE, 0},  // inside the last line
        {0xFFFFFFFF, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ulIn << (c.fToHex ? " to hex" : " from hex"));
        ULONGLONG ullRow = c.ulIn;
        ConvertTopRow(&ullRow, c.fToHex);
        EXPECT_EQ(ullRow, c.ulOut);
    }
}

// Every byte of a 2 MiB file has its hex row.
TEST_F(DocTest, HexViewReachesTheLastByte) {
    std::string s(2 << 20, 'h');
    s[(2 << 20) - 1] = 'Z';
    OpenWhole(Write(s));
    SetViewMode(VIEW_HEX);
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ullRows, 0x20000u);
    const std::string strLast = Row(0x1FFFF);
    ASSERT_EQ(strLast.size(), size_t(HEX_ROW_WIDTH));
    EXPECT_EQ(strLast.substr(0, 12), " 001f:fff0  ");
    EXPECT_EQ(strLast.substr(62, 17), "hhhhhhhhhhhhhhhZ*");
    EXPECT_EQ(Row(0x10000).substr(0, 12), " 0010:0000  ");
    EXPECT_EQ(Row(0x20000), "<none>");
    EXPECT_EQ(Row(0xFFFFFFFF), "<none>");
}

// When the index cannot grow, the lines indexed so far stay and the rest of
// the file is still read; a full index is reported, and the last indexed
// line ends at its own terminator.
TEST_F(DocTest, IndexThatCannotGrowKeepsItsLines) {
    const ULONG cLines = 2 * LINE_CHUNK + 500;
    const std::string s = NumberedLines(cLines);
    const std::string strPath = Write(s);
    {
        ChunkLimit limit(2);
        OpenWhole(strPath, 3 * LINE_CHUNK);
    }
    EXPECT_EQ(doc.cLines, 2 * LINE_CHUNK);
    ULONGLONG cIndexed = 0;
    EXPECT_TRUE(QueryIndexFull(&cIndexed));
    EXPECT_EQ(cIndexed, 2 * LINE_CHUNK);
    EXPECT_EQ(doc.cbRead, s.size());
    EXPECT_EQ(Row(2 * LINE_CHUNK - 1), Number(2 * LINE_CHUNK - 1));
    EXPECT_EQ(Row(2 * LINE_CHUNK), "<none>");
    SetViewMode(VIEW_HEX);
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ullRows, (s.size() + 15) / 16);
    SetViewMode(VIEW_TEXT);

    // Not even the first chunk: the open fails like any other lack of
    // memory, and the file shown stays.
    {
        ChunkLimit limit(0);
        ULONGLONG ullReady = 7;
        EXPECT_EQ(OpenDocument(Write("other\n", "other").c_str(), 51, &ullReady),
                  ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(ullReady, 7u);
        EXPECT_EQ(Row(0), Number(0));
    }
    // The next open has all the memory again.
    OpenWhole(strPath);
    EXPECT_FALSE(QueryIndexFull(nullptr));
    EXPECT_EQ(doc.cLines, cLines);
}

// A file of nothing but line ends: millions of empty lines.
TEST_F(DocTest, MillionsOfEmptyLines) {
    const ULONG cLines = 3000000;
    OpenWhole(Write(std::string(cLines, '\n')));
    ASSERT_EQ(doc.cLines, cLines);
    EXPECT_EQ(Row(cLines - 1), "");
    EXPECT_EQ(Row(LINE_CHUNK * 40), "");
    SetViewMode(VIEW_LINENUM);
    EXPECT_EQ(Row(cLines - 1), "3000000: ");
    ULONGLONG ullRow = cLines - 1;
    ConvertTopRow(&ullRow, TRUE);
    EXPECT_EQ(ullRow, (cLines - 1) / 16);
    ConvertTopRow(&ullRow, FALSE);
    EXPECT_EQ(ullRow, (cLines - 1) / 16 * 16);
}

// One line of 100 MB: its whole length is reported at once, however small
// the buffer, and the whole of it can be fetched.
TEST_F(DocTest, OneLineOf100MB) {
    const ULONG cb = 100000000;
    std::string s(cb, 'w');
    s[cb - 1] = 'E';
    OpenWhole(Write(s + "\r\n"));
    ASSERT_EQ(doc.cLines, 1u);
    std::vector<char> buf(16);
    ULONG cbRow = 0;
    ASSERT_EQ(FetchRow(0, buf.data(), 16, &cbRow), 0);
    EXPECT_EQ(cbRow, cb);
    EXPECT_EQ(std::string(buf.data(), 16), std::string(16, 'w'));
    buf.resize(cbRow);
    ASSERT_EQ(FetchRow(0, buf.data(), cbRow, &cbRow), 0);
    EXPECT_EQ(cbRow, cb);
    EXPECT_EQ(buf.back(), 'E');
    SetViewMode(VIEW_HEX);
    EXPECT_EQ(Row((cb + 2) / 16).substr(0, 12), " 05f5:e100  ");
}

// A row shorter than the hex width is refused, with the width it needs.
TEST_F(DocTest, HexRowTellsTheCapacityItNeeds) {
    OpenWhole(Write("0123456789abcdef0123"));
    SetViewMode(VIEW_HEX);
    char ach[HEX_ROW_WIDTH] = {};
    ULONG cb = 0;
    EXPECT_EQ(FetchRow(0, ach, HEX_ROW_WIDTH - 1, &cb), DOC_FAILED);
    EXPECT_EQ(cb, ULONG(HEX_ROW_WIDTH));
    EXPECT_EQ(ach[0], 0) << "nothing written";
}

// Which characters of a formatted row are the file's own.
TEST_F(DocTest, FileSpanOfEachMode) {
    OpenWhole(Write("abc\n\tx\n0123456789abcdef0123"));
    struct Case {
        ViewMode lMode;
        ULONG ulRow;
        ULONG ichStart;
        ULONG cchFile;
    };
    const Case cases[] = {
        {VIEW_TEXT, 0, 0, 3},     {VIEW_TEXT, 1, 0, 2},  {VIEW_LINENUM, 0, 3, 3},
        {VIEW_LINENUM, 2, 3, 20}, {VIEW_HEX, 0, 62, 16}, {VIEW_HEX, 1, 62, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.lMode << " row " << c.ulRow);
        SetViewMode(c.lMode);
        const std::string str = Row(c.ulRow);
        ULONG ich = 99, cch = 99;
        QueryFileSpan(c.lMode, str.data(), static_cast<ULONG>(str.size()), &ich, &cch);
        EXPECT_EQ(ich, c.ichStart);
        EXPECT_EQ(cch, c.cchFile);
    }
    // The last hex row holds 11 bytes: 11 characters of the column are the file's.
    SetViewMode(VIEW_HEX);
    std::string str = Row(1);
    ULONG ich = 0, cch = 0;
    QueryFileSpan(VIEW_HEX, str.data(), 79, &ich, &cch);
    EXPECT_EQ(str.substr(ich, cch), "9abcdef0123");
    // A numbered row cut inside its prefix has no file part; tabs expanded
    // after the prefix do not move it.
    QueryFileSpan(VIEW_LINENUM, "12", 2, &ich, &cch);
    EXPECT_EQ(ich, 2u);
    EXPECT_EQ(cch, 0u);
    QueryFileSpan(VIEW_LINENUM, "1234567: ", 9, &ich, &cch);
    EXPECT_EQ(ich, 9u);
    EXPECT_EQ(cch, 0u);
    std::vector<char> buf(64);
    SetViewMode(VIEW_LINENUM);
    ULONG cb = 0;
    ASSERT_EQ(FetchRow(1, buf.data(), 64, &cb), 0);
    ExpandTabs(buf.data(), &cb, 64, 8);
    QueryFileSpan(VIEW_LINENUM, buf.data(), cb, &ich, &cch);
    EXPECT_EQ(std::string(buf.data() + ich, cch), "        x");
}

// A row of a million tabs is expanded whole, past any fixed buffer.
TEST(ExpandTabs, WholeRowOfAnyLength) {
    const ULONG cTabs = 1000000;
    std::vector<char> buf(cTabs * 8 + 8, '#');
    std::memset(buf.data(), '\t', cTabs);
    buf[cTabs] = 'z';
    ULONG cb = cTabs + 1;
    EXPECT_EQ(ExpandTabs(buf.data(), &cb, static_cast<ULONG>(buf.size()), 8), cTabs * 8 + 1);
    ASSERT_EQ(cb, cTabs * 8 + 1);
    EXPECT_EQ(std::string(buf.data(), cb), std::string(cTabs * 8, ' ') + "z");
    // A tab at column 3000 of a long row.
    std::string str = std::string(3000, 'a') + "\tb";
    std::vector<char> row(str.begin(), str.end());
    row.resize(4000);
    cb = static_cast<ULONG>(str.size());
    ExpandTabs(row.data(), &cb, 4000, 4);
    EXPECT_EQ(std::string(row.data(), cb), std::string(3000, 'a') + "    b");
}

// A file cut short while it loads, past the index's first chunk: the lines
// end with its data, mid-line, and a reader waiting for a row beyond them
// gets none; one that grows shows what it had at the open.
TEST_F(DocTest, FileThatChangesWhileLoadingPastTheFirstChunk) {
    const std::string s = NumberedLines(3 * LINE_CHUNK);
    const std::string strPath = Write(s);
    const off_t cbShrunk = static_cast<off_t>(LINE_CHUNK + 1234) * 10 + 5;
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(strPath.c_str(), 51, &ullReady), 0);
    ASSERT_EQ(::truncate(strPath.c_str(), cbShrunk), 0);
    std::string strFar;
    std::thread tWaiter([&] { strFar = Row(2 * LINE_CHUNK); });
    SetReadPace(0, FALSE);
    tWaiter.join();
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(strFar, "<none>");
    EXPECT_EQ(doc.cbRead, ULONG(cbShrunk));
    EXPECT_EQ(doc.cLines, LINE_CHUNK + 1235);
    EXPECT_EQ(Row(LINE_CHUNK + 1234), Number(LINE_CHUNK + 1234).substr(0, 5));
    EXPECT_EQ(Row(LINE_CHUNK), Number(LINE_CHUNK));

    // Grown after the open: the size at the open is what is read.
    std::string strGrown = NumberedLines(LINE_CHUNK + 10);
    const std::string strPath2 = Write(strGrown, "g");
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_EQ(OpenDocument(strPath2.c_str(), 51, &ullReady), 0);
    std::ofstream(strPath2, std::ios::binary | std::ios::app) << NumberedLines(1000);
    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, LINE_CHUNK + 10);
    EXPECT_EQ(Row(LINE_CHUNK + 9), Number(LINE_CHUNK + 9));
}

// Another file opened while a thread is copying a row of the current one:
// the copy finishes before the buffer goes, so every row the thread gets is
// wholly one file's, never bytes of freed or reused memory.
TEST_F(DocTest, OpeningAnotherFileWaitsForRowsBeingCopied) {
    const ULONG cb = 4 << 20;
    const std::string pathA = Write(std::string(cb, 'a'), "a");
    const std::string pathB = Write(std::string(cb, 'b'), "b");
    OpenWhole(pathA);
    std::atomic<bool> fStop{false};
    std::atomic<int> cBad{0}, cCopies{0};
    std::thread t([&] {
        std::vector<char> buf(cb);
        while (!fStop.load()) {
            ULONG cbRow = 0;
            if (FetchRow(0, buf.data(), cb, &cbRow) != 0)
                continue;
            ++cCopies;
            const char ch = buf[0];
            if (cbRow != cb || (ch != 'a' && ch != 'b') ||
                std::count(buf.begin(), buf.end(), ch) != static_cast<std::ptrdiff_t>(cb))
                ++cBad;
        }
    });
    for (int i = 0; i < 40; ++i) {
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument((i % 2 ? pathA : pathB).c_str(), 51, &ullReady), 0);
        DosSleep(1);
    }
    fStop = true;
    t.join();
    EXPECT_EQ(cBad.load(), 0);
    EXPECT_GT(cCopies.load(), 0);
}

// The painter gets the last line indexed as far as it has been read; a
// wait for the whole row lasts until the reader has read its end.
TEST_F(DocTest, AWaitForAWholeRowLastsUntilItsEndIsRead) {
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += "short\n";
    const std::string strLong = std::string(2 * READ_PAGE, 'L') + "end";
    s += strLong + "\nafter\n";
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);
    ASSERT_EQ(ullReady, 101u);
    EXPECT_EQ(Row(100, 3 * READ_PAGE), std::string(READ_PAGE - 600, 'L'));  // cut by the page
    WaitForWholeRow(99);  // whole already: no wait

    std::atomic<bool> fDone{false};
    std::thread t([&] {
        WaitForWholeRow(100);
        fDone = true;
    });
    DosSleep(300);
    EXPECT_FALSE(fDone.load());
    SetReadPace(0, FALSE);
    t.join();
    EXPECT_EQ(Row(100, 3 * READ_PAGE), strLong);
    ASSERT_TRUE(WaitComplete());
    WaitForWholeRow(1000);  // past the end of a loaded file: at once
}
