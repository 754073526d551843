// Records as the document's rows while the reader frames them: a paced
// reader, rows fetched from another thread as they arrive, and the break
// row where the descriptors stop holding.
#include "doc_fixture.h"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Builds files in memory, opens them under a record format and compares the rows fetched back with
// a list filled while the bytes were laid down. The format has to be set before the open, and row
// counts are read once loading has finished. One test fetches during loading; the others open the
// whole file first.
std::string VarDataSet(int c, std::vector<std::string>* pRows) {
    std::string s;
    for (int i = 0; i < c; ++i) {
        std::string text = "record " + std::to_string(i);
        // Padding is 0x0A, 0x0B or 0x0C, so a reader that split at line feeds instead of following
        // the lengths would return wrong rows.
        text.append(static_cast<size_t>(i % 200), static_cast<char>('\x0a' + i % 3));
        // The length counts its own four-byte descriptor, high byte first: record 10 has 9 + 10
        // bytes of text, so it is stored as 00 17 00 00.
        const size_t cb = text.size() + 4;
        s.push_back(static_cast<char>(cb >> 8));
        s.push_back(static_cast<char>(cb & 0xFF));
        s.append(2, '\0');
        s += text;
        pRows->push_back(text);
    }
    return s;
}

class RecordRows : public DocTest {
protected:
    void TearDown() override {
        // The format is set outside the fixture object, so it is cleared here to keep it from
        // reaching a later test.
        SetDocRecordFormat(nullptr);
        DocTest::TearDown();
    }
};

TEST_F(RecordRows, RowsFetchedWhileTheReaderFramesThemAreWholeRecords) {
    std::vector<std::string> rows;
    const std::string path = Write(VarDataSet(20000, &rows));
    RecordFormat rf;
    rf.ulFormat = RECFM_VAR;
    SetDocRecordFormat(&rf);
    SetReadPace(1, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(path.c_str(), 2, &ullReady), 0);
    std::atomic<int> cBad{0};
    std::thread t([&] {
        std::vector<char> buf(4096);
        // Steps of 97 sample 207 rows, from 0 to 19982, spread over the load.
        for (ULONGLONG r = 0; r < rows.size(); r += 97) {
            ULONG cb = 0;
            WaitForWholeRow(r);
            // Mismatches are only counted on this thread; the main thread checks the total after
            // the join.
            if (FetchRow(r, buf.data(), static_cast<ULONG>(buf.size()), &cb) != 0 ||
                std::string(buf.data(), cb) != rows[r])
                ++cBad;
        }
    });
    t.join();
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(cBad.load(), 0);
    ULONGLONG cRows = 0;
    QueryDocExtent(&cRows, nullptr, nullptr);
    EXPECT_EQ(cRows, rows.size());
    EXPECT_FALSE(QueryRecordBreak(nullptr));
}

// Fixed-length records: a row is its offset divided by the length, so the
// rows are known at the open, complete, without an index to build: the
// size divided by the length, rounded up, a short last record its own row.
TEST_F(RecordRows, FixedLengthRecordsAreCountedNotIndexed) {
    struct Case {
        ULONGLONG cbFile;
        ULONG ulLrecl;
        ULONGLONG cRows;
    };
    const Case aCases[] = {
        {10, 80, 1},
        {160, 80, 2},
        {161, 80, 3},
        {5000, 1, 5000},
        {(5ull << 30) + 3, 1, (5ull << 30) + 3},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.cbFile);
        const std::string path = Path("fixed");
        { std::ofstream(path, std::ios::binary | std::ios::trunc); }
        // Sparse: NULs, with the byte of each row's number at its start.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.cbFile)), 0);
        const ULONGLONG aullMark[] = {0, c.cRows / 2, c.cRows - 1};
        {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            for (ULONGLONG r : aullMark) {
                f.seekp(static_cast<std::streamoff>(r * c.ulLrecl));
                f.put(static_cast<char>('A' + r % 26));
            }
        }
        RecordFormat rf;
        rf.ulFormat = RECFM_FIXED;
        rf.ulLrecl = c.ulLrecl;
        SetDocRecordFormat(&rf);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ullReady), 0);
        ULONGLONG cRows = 0;
        ULONG ulWidth = 0;
        BOOL fComplete = FALSE;
        ASSERT_EQ(QueryDocExtent(&cRows, &ulWidth, &fComplete), 0);
        EXPECT_TRUE(fComplete) << "nothing is left to index";
        EXPECT_EQ(cRows, c.cRows);
        EXPECT_EQ(ulWidth, std::min<ULONGLONG>(c.ulLrecl, c.cbFile));
        for (ULONGLONG r : aullMark) {
            char ach[128];
            ULONG cb = 0;
            ASSERT_EQ(FetchRow(r, ach, sizeof ach, &cb), 0) << r;
            const ULONGLONG ibStart = r * c.ulLrecl;
            EXPECT_EQ(cb, std::min<ULONGLONG>(c.ulLrecl, c.cbFile - ibStart)) << r;
            EXPECT_EQ(ach[0], static_cast<char>('A' + r % 26)) << r;
            ULONGLONG ull = r;
            ConvertTopRow(&ull, TRUE);
            EXPECT_EQ(ull, ibStart / 16) << r;
            // Back: the first row starting at or after the hex row.
            ull = ibStart / 16;
            ConvertTopRow(&ull, FALSE);
            EXPECT_EQ(ull, (ibStart / 16 * 16 + c.ulLrecl - 1) / c.ulLrecl) << r;
        }
        ULONG cb = 0;
        char ch = 0;
        EXPECT_NE(FetchRow(c.cRows, &ch, 1, &cb), 0) << "no row past the last";
        StopReader();
        FreeDocument();
    }
}

TEST_F(RecordRows, ARecordTheFileCutsShortEndsTheStructureThere) {
    std::vector<std::string> rows;
    std::string s = VarDataSet(10, &rows);
    const size_t ibCut = s.size();
    // The descriptor claims 256 bytes but only 14 remain. The explicit 4 keeps the zero bytes,
    // which would otherwise end the literal.
    s += std::string("\x01\x00\x00\x00", 4) + "short\nrest";
    const std::string path = Write(s);
    RecordFormat rf;
    rf.ulFormat = RECFM_VAR;
    SetDocRecordFormat(&rf);
    OpenWhole(path);
    ULONGLONG ullBreak = 0;
    ASSERT_TRUE(QueryRecordBreak(&ullBreak));
    EXPECT_EQ(ullBreak, ibCut);
    // From the break on, rows end at line feeds, and the failed descriptor stays as data at the
    // front of the first one.
    rows.push_back(std::string("\x01\x00\x00\x00", 4) + "short");
    rows.push_back("rest");
    ULONGLONG cRows = 0;
    QueryDocExtent(&cRows, nullptr, nullptr);
    ASSERT_EQ(cRows, rows.size());
    std::vector<char> buf(4096);
    for (ULONGLONG r = 0; r < cRows; ++r) {
        ULONG cb = 0;
        ASSERT_EQ(FetchRow(r, buf.data(), static_cast<ULONG>(buf.size()), &cb), 0);
        EXPECT_EQ(std::string(buf.data(), cb), rows[r]) << "row " << r;
    }
}

TEST_F(RecordRows, EbcdicLinesAcrossTheHurriedReadersPieces) {
    // Past three pieces of READ_BLOCK, with a line end on a piece's last
    // byte and another on the first byte of the next.
    std::vector<std::string> rows;
    std::string s;
    for (int i = 0; s.size() < 3 * READ_BLOCK + 5000; ++i) {
        size_t cb = 1 + (i * 131) % 400;
        if (s.size() < READ_BLOCK && s.size() + cb + 1 > READ_BLOCK)
            cb = READ_BLOCK - s.size() - 1;  // its NL is the piece's last byte
        std::string text(cb, static_cast<char>(0xC1 + i % 9));
        rows.push_back(text);
        s += text;
        // Odd lines end in 0x15 and even ones in 0x25, so both must end a row.
        s.push_back(i % 2 ? '\x15' : '\x25');
        if (s.size() == READ_BLOCK) {
            rows.emplace_back();
            s.push_back('\x15');  // an empty line on the next piece's first byte
        }
    }
    const std::string path = Write(s);
    RecordFormat rf;
    rf.ulFormat = RECFM_EBCDIC;
    SetDocRecordFormat(&rf);
    OpenWhole(path, 2);
    ULONGLONG cRows = 0;
    QueryDocExtent(&cRows, nullptr, nullptr);
    ASSERT_EQ(cRows, rows.size());
    std::vector<char> buf(4096);
    for (ULONGLONG r = 0; r < cRows; ++r) {
        ULONG cb = 0;
        ASSERT_EQ(FetchRow(r, buf.data(), static_cast<ULONG>(buf.size()), &cb), 0);
        ASSERT_EQ(std::string(buf.data(), cb), rows[r]) << "row " << r;
    }
}

}  // namespace
