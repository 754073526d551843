// The scan over a loaded (or still loading) document: start rows,
// directions, long rows, cancelling, and the reader hurried while it waits.
#include "scan/scan_internal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/doscalls/doscalls.h"
#include "support/tempdir.h"

namespace {

long long ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long long cPages = 0, cResident = 0;
    in >> cPages >> cResident;
    return cResident * sysconf(_SC_PAGESIZE);
}

// What a scan on its own thread told its sink.
struct RecordingSink : ScanSink {
    std::atomic<int> cHits{0};
    std::atomic<int> cDone{0};
    ScanResult result;
    bool Hit(ULONGLONG, ULONGLONG) override {
        ++cHits;
        return true;
    }
    void Done(const ScanResult& r) override {
        result = r;
        ++cDone;
    }
};

// The job of a case-sensitive scan from row 0 under UTF-8.
ScanJob PublicJob(const char* pszText, BOOL fRegExp) {
    ScanJob job;
    job.strTarget = pszText;
    job.fRegExp = fRegExp;
    job.fCaseSensitive = TRUE;
    job.ulCodePage = 1208;
    return job;
}

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvscan-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }
    void TearDown() override {
        StopReader();
        FreeDocument();
        kvtest::RemoveTempDir(m_dir);
    }
    std::string Write(const std::string& bytes) {
        const std::string path = m_dir + "/f";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    static void Open(const std::string& path, bool fWait = true) {
        ULONGLONG ull = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
        for (int i = 0; fWait && i < 20000; ++i) {
            BOOL f = FALSE;
            ULONG w;
            ULONGLONG r;
            if (QueryDocExtent(&r, &w, &f) == 0 && f)
                break;
            DosSleep(1);
        }
    }
    static std::unique_ptr<ScanRun> Job(const char* pszText, ULONG ulStart, BOOL fReverse = FALSE,
                                        BOOL fRegExp = FALSE, BOOL fCase = TRUE) {
        auto pJob = std::make_unique<ScanRun>();
        ScanRun& job = *pJob;
        std::shared_ptr<REGEXP> sp;
        if (fRegExp)
            sp = std::shared_ptr<REGEXP>(RegCompile(pszText), RegRelease);
        PrepareTarget(job.target, pszText, fRegExp, fCase, sp);
        job.ulCodePage = 1208;
        job.lMode = VIEW_TEXT;
        job.ullStartRow = ulStart;
        job.fReverse = fReverse;
        return pJob;
    }
    std::string m_dir;
};

// Rows "row 0" .. "row 9", with "hit" in rows 2 and 7.
std::string TenRows() {
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += "row " + std::to_string(i) + (i == 2 || i == 7 ? " hit hit" : "") + "\n";
    return s;
}

TEST_F(ScanTest, StartRowAndDirection) {
    Open(Write(TenRows()));
    struct Case {
        ULONG ulStart;
        BOOL fReverse;
        BOOL fFound;
        ULONG ulRow;
    };
    const Case aCases[] = {
        {0, FALSE, TRUE, 2},   {2, FALSE, TRUE, 2},  // the start row itself is tested
        {3, FALSE, TRUE, 7},   {8, FALSE, FALSE, 0}, {9, TRUE, TRUE, 7}, {6, TRUE, TRUE, 2},
        {1, TRUE, FALSE, 0},   {0, TRUE, FALSE, 0},  // reverse from the top tests row 0 only
        {50, FALSE, FALSE, 0},
    };
    for (const Case& c : aCases) {
        auto pOwned = Job("hit", c.ulStart, c.fReverse);
        ScanRun& job = *pOwned;
        RunScan(job);
        EXPECT_EQ(job.fFound, c.fFound) << c.ulStart << (c.fReverse ? " reverse" : "");
        if (c.fFound) {
            EXPECT_EQ(job.ullRow, c.ulRow);
            EXPECT_EQ(job.ullColumn, 6u);  // the first hit in its row
        }
    }
    auto pOwnedJobNone = Job("hit", 0);
    ScanRun& jobNone = *pOwnedJobNone;
    jobNone.fNothingLeft = TRUE;
    RunScan(jobNone);
    EXPECT_FALSE(jobNone.fFound);
}

TEST_F(ScanTest, LongRowsAreSearchedWhole) {
    // A target beyond column 1024 of a long line, after a NUL.
    std::string s = "first\n" + std::string(3000, 'x') + std::string(1, '\0') +
                    std::string(2000, 'y') + "needle\nlast\n";
    Open(Write(s));
    auto pOwnedJob = Job("needle", 0);
    ScanRun& job = *pOwnedJob;
    RunScan(job);
    ASSERT_TRUE(job.fFound);
    EXPECT_EQ(job.ullRow, 1u);
    EXPECT_EQ(job.ullColumn, 5001u);
}

// A row longer than a window is tested window by window: matches across a
// window's edge, context before it, no $ at a cut, characters of several
// bytes across an edge, and the numbered view's prefix in the first window.
TEST_F(ScanTest, RowsLongerThanAWindowAreSearchedInWindows) {
    const ULONG W = LONG_ROW_WINDOW, O = LONG_ROW_OVERLAP;
    std::string strRow(2 * W + W / 2, 'x');
    auto Put = [&](ULONG ib, const std::string& str) { strRow.replace(ib, str.size(), str); };
    Put(W - 2, "ab");  // context just before the second window
    Put(W, "cd");
    Put(W + O - 3, "needle");            // across the first window's cut
    Put(2 * W + O - 1, "\xE2\x82\xAC");  // a euro sign across the second one's
    Put(2 * W + O + 10, "tail");
    strRow += "yz";
    struct Case {
        const char* pszText;
        BOOL fRegExp;
        ViewMode lMode;
        BOOL fFound;
        ULONGLONG ullColumn;
    };
    const Case aCases[] = {
        {"needle", FALSE, VIEW_TEXT, TRUE, W + O - 3},
        {"NEEDLE", FALSE, VIEW_TEXT, TRUE, W + O - 3},  // case ignored
        {"e{2}dle", TRUE, VIEW_TEXT, TRUE, W + O - 2},
        {"(?<=ab)cd", TRUE, VIEW_TEXT, TRUE, W},
        {"\\bcd", TRUE, VIEW_TEXT, FALSE, 0},                   // "b" stands before it
        {"x$", TRUE, VIEW_TEXT, FALSE, 0},                      // no line ends at a cut
        {"yz$", TRUE, VIEW_TEXT, TRUE, strRow.size() - 2 - 2},  // the euro sign is one
        {"^x", TRUE, VIEW_TEXT, TRUE, 0},
        {"^t", TRUE, VIEW_TEXT, FALSE, 0},
        {"\xE2\x82\xAC", FALSE, VIEW_TEXT, TRUE, 2 * W + O - 1},
        {"\xE2\x82\xACx", TRUE, VIEW_TEXT, TRUE, 2 * W + O - 1},
        {"tail", FALSE, VIEW_TEXT, TRUE, 2 * W + O + 10 - 2},
        {"2: x", FALSE, VIEW_LINENUM, TRUE, 0},
        {"tail", TRUE, VIEW_LINENUM, TRUE, 3 + 2 * W + O + 10 - 2},
    };
    Open(Write("first\n" + strRow + "\nlast\n"));
    for (const Case& c : aCases) {
        SetViewMode(c.lMode);
        auto pJob = Job(c.pszText, 0, FALSE, c.fRegExp, !std::isupper(c.pszText[0]));
        pJob->lMode = c.lMode;
        RunScan(*pJob);
        EXPECT_EQ(pJob->fFound, c.fFound) << c.pszText;
        if (c.fFound && pJob->fFound) {
            EXPECT_EQ(pJob->ullRow, 1u) << c.pszText;
            EXPECT_EQ(pJob->ullColumn, c.ullColumn) << c.pszText;
        }
    }
    SetViewMode(VIEW_TEXT);

    // A row past 4 GiB, sparse and so cheap on disk: a target beyond 4 GiB
    // is found at its column, in 64 bits.
    const std::string strPath = m_dir + "/huge";
    const ULONGLONG ibR = (4ull << 30) + 5 * W + 7;
    { std::ofstream(strPath, std::ios::binary); }
    ASSERT_EQ(::truncate(strPath.c_str(), ibR + W), 0);
    {
        std::fstream f(strPath, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(ibR));
        f.put('r');
    }
    StopReader();
    FreeDocument();
    Open(strPath);
    const long long cbBefore = ResidentBytes();
    const struct {
        const char* pszText;
        BOOL fRegExp;
        ULONGLONG ullColumn;
    } aHuge[] = {{"r", FALSE, ibR}, {"(?<=\\x00)r", TRUE, ibR}};
    for (const auto& c : aHuge) {
        auto pJob = Job(c.pszText, 0, FALSE, c.fRegExp);
        RunScan(*pJob);
        ASSERT_TRUE(pJob->fFound) << c.pszText;
        EXPECT_EQ(pJob->ullRow, 0u);
        EXPECT_EQ(pJob->ullColumn, c.ullColumn) << c.pszText;
    }
    EXPECT_LT(ResidentBytes() - cbBefore, 256ll << 20) << "the row is read a window at a time";
    // A pattern slow to test (each window takes it to its limit): the scan
    // stops inside the row once cancelled, and the thread ends.
    auto spSink = std::make_shared<RecordingSink>();
    auto spControl = StartScan(PublicJob("\\x00{1,40}\\x00[\\x02\\x03]", TRUE), spSink);
    ASSERT_TRUE(spControl);
    DosSleep(20);
    spControl->Cancel();
    for (int i = 0; i < 5000 && ScanThreadsRunning(); ++i)
        DosSleep(1);
    EXPECT_EQ(ScanThreadsRunning(), 0u);
    EXPECT_TRUE(spControl->Ended());
    EXPECT_EQ(spSink->cDone.load(), 1);
    EXPECT_FALSE(spSink->result.fFound);
}

TEST_F(ScanTest, RowsInTheNumberedAndHexViews) {
    Open(Write(TenRows()));
    SetViewMode(VIEW_LINENUM);
    auto pOwnedJob = Job("8: ", 0);
    ScanRun& job = *pOwnedJob;
    job.lMode = VIEW_LINENUM;
    RunScan(job);
    ASSERT_TRUE(job.fFound);
    EXPECT_EQ(job.ullRow, 7u);  // line 8 is row 7
    EXPECT_EQ(job.ullColumn, 0u);

    SetViewMode(VIEW_HEX);
    auto pOwnedJobHex = Job("68 69 74", 0);
    ScanRun& jobHex = *pOwnedJobHex;  // "hit" as hex pairs
    jobHex.lMode = VIEW_HEX;
    RunScan(jobHex);
    ASSERT_TRUE(jobHex.fFound);
    EXPECT_EQ(jobHex.ullRow, 1u);  // bytes 16-31 hold row 2's "hit"
}

TEST_F(ScanTest, RowsBeyond65536) {
    std::string s;
    for (int i = 0; i < 70000; ++i)
        s += "a\n";
    s += "target\n";
    Open(Write(s));
    auto pOwnedJob = Job("target", 0);
    ScanRun& job = *pOwnedJob;
    RunScan(job);
    ASSERT_TRUE(job.fFound);
    EXPECT_EQ(job.ullRow, 70000u);
    // And back from beyond it.
    auto pOwnedBack = Job("a", 69999, TRUE);
    RunScan(*pOwnedBack);
    EXPECT_EQ(pOwnedBack->ullRow, 69999u);
}

TEST_F(ScanTest, CatastrophicPatternEndsAndIsReported) {
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += std::string(30, 'a') + "!\n";
    Open(Write(s));
    auto pOwnedJob = Job("^(a+)+$", 0, FALSE, TRUE);
    ScanRun& job = *pOwnedJob;
    RunScan(job);
    EXPECT_FALSE(job.fFound);
    EXPECT_TRUE(job.fLimitHit);
}

TEST_F(ScanTest, ScanOfAFileStillLoadingHurriesTheReader) {
    // 8 MiB at the reader's normal pace (a page per half second) would take
    // over a quarter of an hour; the scan has the reader go without rests.
    SetReadPace(READ_PACE, TRUE);
    std::string s;
    const std::string strLine(63, 'l');
    while (s.size() < (8u << 20))
        s += strLine + "\n";
    s += "the end\n";
    Open(Write(s), false);
    BOOL fComplete = TRUE;
    ULONG w;
    ULONGLONG r;
    QueryDocExtent(&r, &w, &fComplete);
    EXPECT_FALSE(fComplete);
    auto pOwnedJob = Job("the end", 0);
    ScanRun& job = *pOwnedJob;
    RunScan(job);
    ASSERT_TRUE(job.fFound);
    EXPECT_EQ(job.ullRow, (8u << 20) / 64);
    // The pace comes back once the scan is over.
    EXPECT_FALSE(ReaderHurried());
}

TEST_F(ScanTest, CancelledScanStopsBeforeItsNextRowAndReportsNoHit) {
    std::string s;
    for (int i = 0; i < 60000; ++i)
        s += std::string(500, 'q') + "\n";
    Open(Write(s));
    auto spSink = std::make_shared<RecordingSink>();
    auto spControl = StartScan(PublicJob("(q+)+z", TRUE), spSink);
    ASSERT_TRUE(spControl);
    DosSleep(20);
    spControl->Cancel();
    // Nothing waits for it, but it ends at once, and tells its sink so
    // once, with no hit.
    for (int i = 0; i < 5000 && ScanThreadsRunning(); ++i)
        DosSleep(1);
    EXPECT_EQ(ScanThreadsRunning(), 0u);
    EXPECT_TRUE(spControl->Ended());
    EXPECT_EQ(spSink->cDone.load(), 1);
    EXPECT_FALSE(spSink->result.fFound);
    EXPECT_EQ(spSink->cHits.load(), 0);
}

}  // namespace
