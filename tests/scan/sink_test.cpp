// What a scan tells its sink: every hit in scan order and their number as
// the row-by-row test finds them, a stop when the sink has heard enough,
// progress within the rows scanned, and Done once, last.
#include "scan/scan_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "platform/doscalls/doscalls.h"
#include "support/tempdir.h"

namespace {

// Where a hit was reported. The defaulted comparison lets whole vectors of hits be compared in one
// EXPECT_EQ.
struct Found {
    ULONGLONG ullRow;
    ULONGLONG ullColumn;
    bool operator==(const Found&) const = default;
};
// GoogleTest prints a Found through this when a comparison fails; it has to stay in the namespace
// of Found to be picked up.
std::ostream& operator<<(std::ostream& os, const Found& h) {
    return os << "row " << h.ullRow << " column " << h.ullColumn;
}

// Keeps all it hears; Hit answers false from the cStopAfter-th hit on.
struct Recorder : ScanSink {
    std::vector<Found> vHits;
    std::vector<ScanProgress> vProgress;
    // The number last told; cCounts says how often one was told, so a repeated Count cannot hide
    // behind a right number.
    ULONGLONG cCounted = 0;
    int cCounts = 0;
    int cDone = 0;
    int cAfterDone = 0;  // calls that came after Done
    ScanResult result;
    size_t cStopAfter = 0;  // 0: never stops
    bool Hit(ULONGLONG ullRow, ULONGLONG ullColumn) override {
        // cDone is 0 until Done comes, so this adds nothing before it and makes every later call
        // show.
        cAfterDone += cDone;
        vHits.push_back({ullRow, ullColumn});
        // The hit is stored before the answer, so the one that stops the scan is kept: with
        // cStopAfter 2 the first hit answers true, the second false, and vHits holds two.
        return cStopAfter == 0 || vHits.size() < cStopAfter;
    }
    void Count(ULONGLONG c) override {
        cAfterDone += cDone;
        cCounted = c;
        ++cCounts;
    }
    void Progress(const ScanProgress& p) override {
        cAfterDone += cDone;
        vProgress.push_back(p);
    }
    void Done(const ScanResult& r) override {
        // Added before cDone is raised, so the first Done does not count against itself but a
        // second one does.
        cAfterDone += cDone;
        result = r;
        ++cDone;
    }
};

// Each test starts from text view and an unslowed reader, and leaves neither a reader nor a
// document behind.
class SinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvsink-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }
    void TearDown() override {
        // The reader is stopped before the document it fills is freed, and the directory with its
        // file goes last.
        StopReader();
        FreeDocument();
        kvtest::RemoveTempDir(m_dir);
    }
    // Writes the bytes to a new file and returns when the document has loaded whole, so row
    // numbers up to the last are valid for the test. Binary mode keeps CR LF and LF as given. A
    // failure in here ends this function, not the test that called it.
    void OpenWhole(const std::string& bytes) {
        // The counter gives each call its own name, so a second file in one test does not
        // overwrite the first.
        const std::string path = m_dir + "/f" + std::to_string(m_cFiles++);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ULONGLONG ull = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
        for (int i = 0; i < 20000; ++i) {
            BOOL f = FALSE;
            ULONG w;
            ULONGLONG r;
            if (QueryDocExtent(&r, &w, &f) == 0 && f)
                return;
            DosSleep(1);
        }
        FAIL() << "the file did not load";
    }
    std::string m_dir;
    int m_cFiles = 0;
};

// Every row that matches, each fetched and tested on its own, in scan order.
std::vector<Found> RowByRow(const ScanJob& job) {
    // Stays null for a plain target; for a pattern the shared pointer calls RegRelease when the
    // function is left.
    std::shared_ptr<REGEXP> sp;
    if (job.fRegExp)
        sp = std::shared_ptr<REGEXP>(RegCompile(job.strTarget.c_str()), RegRelease);
    SearchTarget tgt;
    PrepareTarget(tgt, job.strTarget.c_str(), job.fRegExp, job.fCaseSensitive, sp);
    RowMatcher m(tgt, job.ulCodePage, job.lMode);
    std::vector<char> buf;
    std::vector<Found> v;
    // The loop has no condition of its own: it ends when a row cannot be fetched, as past the last
    // one, or after row 0 going back.
    for (ULONGLONG r = job.ullStartRow;;) {
        ULONG cb = 0, ulColumn = 0;
        if (SearchFetchRow(r, buf, &cb) != 0)
            return v;
        // One test a row gives at most one entry a row, however often the target stands in it.
        if (m.Test(buf.data(), cb, &ulColumn))
            v.push_back({r, ulColumn});
        // Row numbers are unsigned, so a step back from row 0 would wrap to the largest number
        // instead of ending the loop.
        if (job.fReverse && r == 0)
            return v;
        r = job.fReverse ? r - 1 : r + 1;
    }
}

// Rows of filler with the targets in some of them (twice in row 40).
std::string Text(ULONG cRows) {
    std::string s;
    for (ULONG i = 0; i < cRows; ++i) {
        s += "line " + std::to_string(i) + " of filler text";
        if (i % 37 == 3)
            s += " Needle";
        // Row 40 meets this condition and the one for Needle, as 40 % 37 is 3. Its text runs
        // "Needle needle needle", so its first hit is at column 23 with case ignored and at column
        // 30 for a case-sensitive needle.
        if (i % 53 == 40)
            s += " needle needle";
        if (i % 101 == 7)
            s += " 42-17";
        // Every fifth row ends in CR LF, the others in LF, so a pattern ending in $ meets both.
        // Row 305, for one, has needle right before its CR LF.
        s += i % 5 == 0 ? "\r\n" : "\n";
    }
    return s;
}

// RowByRow gives the expected hits for each case; the same job then runs as SCAN_EVERY, SCAN_COUNT
// and SCAN_FIRST and, given enough hits, with a sink that stops it. Each run needs a fresh
// Recorder, as hits and counters add up.
TEST_F(SinkTest, EveryHitAndTheCountAreTheRowByRowOnes) {
    OpenWhole(Text(3000));
    struct Case {
        const char* pszTarget;
        BOOL fRegExp;
        BOOL fCase;
        ULONGLONG ullStart;
        BOOL fReverse;
    };
    // Row 2999 is the last of the 3000, so a reverse case from there covers the whole file. The
    // target "absent" covers the empty result.
    const Case aCases[] = {
        {"needle", FALSE, FALSE, 0, FALSE},   {"needle", FALSE, TRUE, 0, FALSE},
        {"needle", FALSE, FALSE, 2999, TRUE}, {"Needle", FALSE, TRUE, 1500, TRUE},
        {"\\d+-\\d+", TRUE, TRUE, 0, FALSE},  {"\\d+-\\d+", TRUE, TRUE, 2999, TRUE},
        {"ne+dle$", TRUE, FALSE, 100, FALSE}, {"absent", FALSE, FALSE, 0, FALSE},
        {"line 1", FALSE, TRUE, 2999, TRUE},
    };
    for (const Case& c : aCases) {
        ScanJob job;
        job.strTarget = c.pszTarget;
        job.fRegExp = c.fRegExp;
        job.fCaseSensitive = c.fCase;
        job.ulCodePage = 1208;
        job.ullStartRow = c.ullStart;
        job.fReverse = c.fReverse;
        const std::vector<Found> vExpected = RowByRow(job);
        const std::string strCase = std::string(c.pszTarget) + " from " +
                                    std::to_string(c.ullStart) + (c.fReverse ? " back" : "");

        job.want = SCAN_EVERY;
        Recorder every;
        RunScan(job, every);
        EXPECT_EQ(every.vHits, vExpected) << strCase;
        EXPECT_EQ(every.result.cHits, vExpected.size()) << strCase;
        EXPECT_EQ(every.result.fFound, vExpected.empty() ? FALSE : TRUE) << strCase;
        EXPECT_EQ(every.cDone, 1) << strCase;
        EXPECT_EQ(every.cAfterDone, 0) << strCase;
        // Going forward, the row reported may reach 3000, one past the last; going back, it lies
        // between 0 and the start row. No minimum number of reports is asked for.
        for (const ScanProgress& p : every.vProgress) {
            const ULONGLONG ullLow = c.fReverse ? 0 : c.ullStart;
            const ULONGLONG ullHigh = c.fReverse ? c.ullStart : 3000;
            EXPECT_GE(p.ullRowNow, ullLow) << strCase;
            EXPECT_LE(p.ullRowNow, ullHigh) << strCase;
            EXPECT_EQ(p.ullStartRow, c.ullStart) << strCase;
        }

        job.want = SCAN_COUNT;
        Recorder count;
        RunScan(job, count);
        // A count is told through Count alone, once and before Done, without any call of Hit.
        EXPECT_TRUE(count.vHits.empty()) << strCase;
        EXPECT_EQ(count.cCounts, 1) << strCase;
        EXPECT_EQ(count.cCounted, vExpected.size()) << strCase;
        EXPECT_EQ(count.cDone, 1) << strCase;
        EXPECT_EQ(count.cAfterDone, 0) << strCase;

        job.want = SCAN_FIRST;
        Recorder first;
        RunScan(job, first);
        // Fatal, because vHits[0] is read below.
        ASSERT_EQ(first.vHits.size(), vExpected.empty() ? 0u : 1u) << strCase;
        if (!vExpected.empty()) {
            EXPECT_EQ(first.vHits[0], vExpected[0]) << strCase;
            EXPECT_EQ(first.result.ullRow, vExpected[0].ullRow) << strCase;
            EXPECT_EQ(first.result.ullColumn, vExpected[0].ullColumn) << strCase;
        }
        EXPECT_EQ(first.cDone, 1) << strCase;

        // A sink that has heard enough stops the scan at that hit.
        if (vExpected.size() >= 3) {
            job.want = SCAN_EVERY;
            Recorder stop;
            // The scan must end at the second hit. As at least three are expected, a scan that ran
            // on would show a hit too many.
            stop.cStopAfter = 2;
            RunScan(job, stop);
            EXPECT_EQ(stop.vHits, std::vector<Found>(vExpected.begin(), vExpected.begin() + 2))
                << strCase;
            EXPECT_EQ(stop.cDone, 1) << strCase;
        }
    }
}

// Covers the threaded scan first, then, on the test's own thread, scans cancelled beforehand and a
// pattern that does not compile. In each of them Done must come exactly once.
TEST_F(SinkTest, AScanOnItsOwnThreadHoldsItsSinkUntilDone) {
    OpenWhole(Text(3000));
    ScanJob job;
    job.strTarget = "needle";
    job.ulCodePage = 1208;
    job.want = SCAN_EVERY;
    const std::vector<Found> vExpected = RowByRow(job);
    auto spSink = std::make_shared<Recorder>();
    auto spControl = StartScan(job, spSink);
    ASSERT_TRUE(spControl);
    for (int i = 0; i < 20000 && !spControl->Ended(); ++i)
        DosSleep(1);
    // Fatal, because the Recorder's members are plain and may be read only when the scan's thread
    // no longer writes them. The control is still held here, so a use count of 1 also shows that
    // it keeps no hold on the sink.
    ASSERT_TRUE(spControl->Ended());
    // The scan has let go of the sink, after telling it everything.
    EXPECT_EQ(spSink.use_count(), 1);
    EXPECT_EQ(spSink->vHits, vExpected);
    EXPECT_EQ(spSink->cDone, 1);
    EXPECT_EQ(spSink->cAfterDone, 0);
    // A cancelled scan tells no hit, even one a few rows on, and still
    // ends with Done, which says it was cancelled.
    for (ScanWant want : {SCAN_FIRST, SCAN_EVERY, SCAN_COUNT}) {
        ScanJob jobCancelled = job;
        jobCancelled.want = want;
        // Set before the scan starts, so the outcome does not depend on timing: the first needle
        // is in row 3, and even that one must not be told.
        const std::atomic<bool> fCancel{true};
        Recorder cancelled;
        RunScan(jobCancelled, cancelled, &fCancel);
        EXPECT_TRUE(cancelled.vHits.empty()) << want;
        EXPECT_EQ(cancelled.cDone, 1) << want;
        EXPECT_TRUE(cancelled.result.fCancelled) << want;
        EXPECT_FALSE(cancelled.result.fFound) << want;
    }
    // A pattern that does not compile is not found, and Done still comes.
    Recorder bad;
    // A copy, so the broken pattern leaves the job above as it was.
    ScanJob jobBad = job;
    jobBad.strTarget = "(unclosed";
    jobBad.fRegExp = TRUE;
    RunScan(jobBad, bad);
    EXPECT_EQ(bad.cDone, 1);
    EXPECT_FALSE(bad.result.fFound);
    EXPECT_TRUE(bad.vHits.empty());
}

}  // namespace
