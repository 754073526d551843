// Every-hit scans against an independent reference: Python's re over the
// file's rows framed and decoded as the view draws them
// (scan_reference.py), on random files in several code pages and record
// formats: rows across the cache's blocks, a last row without an end, CR,
// LF and CR LF, the rows that do not match, a refine of an earlier list,
// and a file that grows while it is scanned.
#include "scan/scan_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/doscalls/doscalls.h"
#include "support/tempdir.h"

namespace {

// One search as both sides take it: Engine copies it into a ScanJob, Reference writes it as a JSON
// object. The query tables fill it by position, so a new or moved field means changing each of
// their rows.
struct Query {
    std::string strTarget;
    BOOL fRegExp;
    BOOL fCase;
    BOOL fInvert;
    // Null puts no limit on the rows and goes to the reference as null; an empty list goes as [],
    // so the two stay distinct.
    std::shared_ptr<const LineList> spOnly;
};

std::string JsonString(const std::string& str) {
    std::string s = "\"";
    for (char ch : str) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative, and without the cast it
        // would be taken for a control character.
        if (static_cast<unsigned char>(ch) < 0x20) {
            char ach[8];
            std::snprintf(ach, sizeof ach, "\\u%04x", ch);
            s += ach;
            continue;
        }
        if (ch == '"' || ch == '\\')
            s += '\\';
        s += ch;
    }
    return s + "\"";
}

// The reference's rows for each query.
std::vector<std::vector<ULONGLONG>> Reference(const std::string& strDir, const std::string& strFile,
                                              const char* pszCp, const char* pszRecfm,
                                              ULONG ulLrecl, const std::vector<Query>& vq) {
    const std::string strQueries = strDir + "/queries.json";
    {
        // The block around the stream closes it at its end, so the whole file is written before
        // the script is started on it.
        std::ofstream out(strQueries);
        out << "[";
        for (size_t i = 0; i < vq.size(); ++i) {
            const Query& q = vq[i];
            out << (i ? "," : "") << "{\"target\":" << JsonString(q.strTarget)
                << ",\"regex\":" << (q.fRegExp ? "true" : "false")
                << ",\"case\":" << (q.fCase ? "true" : "false")
                << ",\"invert\":" << (q.fInvert ? "true" : "false") << ",\"only\":";
            if (!q.spOnly) {
                out << "null";
            } else {
                out << "[";
                for (ULONGLONG k = 0; k < q.spOnly->Count(); ++k)
                    out << (k ? "," : "") << q.spOnly->At(k);
                out << "]";
            }
            out << "}";
        }
        out << "]";
    }
    // The command goes through a shell; the single quotes keep a path with spaces in one argument.
    const std::string strCmd = std::string("python3 ") + KV_SCAN_REFERENCE + " match '" + strFile +
                               "' " + pszCp + " " + pszRecfm + " " + std::to_string(ulLrecl) +
                               " '" + strQueries + "'";
    std::vector<std::vector<ULONGLONG>> vv;
    FILE* pf = ::popen(strCmd.c_str(), "r");
    // The empty result has fewer entries than there were queries, which the callers' size check
    // turns into a failure. A script that prints nothing ends the same way.
    if (!pf)
        return vv;
    std::string strAll;
    char ach[65536];
    size_t cb;
    // The pipe is read to its end before pclose waits for the script.
    while ((cb = std::fread(ach, 1, sizeof ach, pf)) > 0)
        strAll.append(ach, cb);
    ::pclose(pf);
    std::istringstream in(strAll);
    std::string strLine;
    // One line answers one query, in the order of vq. An empty line still adds an empty vector, so
    // a query without matches keeps its place and the later answers keep their index.
    while (std::getline(in, strLine)) {
        std::istringstream ls(strLine);
        std::vector<ULONGLONG> v;
        ULONGLONG ull;
        while (ls >> ull)
            v.push_back(ull);
        vv.push_back(std::move(v));
    }
    return vv;
}

// Keeps the row of each hit and drops its column. Hit answers true every time, so the sink never
// cuts the scan short.
struct ListSink : ScanSink {
    // Shared, so that Engine can hand the list out after the sink itself is gone.
    std::shared_ptr<LineList> spList = std::make_shared<LineList>();
    bool Hit(ULONGLONG ullRow, ULONGLONG) override {
        spList->Append(ullRow);
        return true;
    }
    void Done(const ScanResult&) override {}
};

// The scan's list for q, on its own thread as the filter starts it.
std::shared_ptr<LineList> Engine(const Query& q, ULONG ulCodePage) {
    ScanJob job;
    job.strTarget = q.strTarget;
    job.fRegExp = q.fRegExp;
    job.fCaseSensitive = q.fCase;
    job.ulCodePage = ulCodePage;
    // The whole list is compared, so the scan must go on after its first hit.
    job.want = SCAN_EVERY;
    job.fInvert = q.fInvert;
    job.spOnlyRows = q.spOnly;
    auto spSink = std::make_shared<ListSink>();
    auto spControl = StartScan(job, spSink);
    EXPECT_TRUE(spControl);
    // EXPECT_TRUE does not leave the function, so a null control has to be tested here too; the
    // list then comes back empty. The wait has no limit of its own.
    while (spControl && !spControl->Ended())
        DosSleep(1);
    // Read only once the scan has ended; until then its thread may still be appending.
    return spSink->spList;
}

// Copies the list into a vector, which EXPECT_EQ can compare with the reference's and print when
// they differ.
std::vector<ULONGLONG> Rows(const LineList& ll) {
    std::vector<ULONGLONG> v;
    for (ULONGLONG i = 0; i < ll.Count(); ++i)
        v.push_back(ll.At(i));
    return v;
}

// The read pace, view mode, scan threads, record format and document are set through free
// functions and outlive a test object, so SetUp and TearDown put them to known values around each
// test.
class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvref-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }
    void TearDown() override {
        SetReadPace(0, FALSE);
        SetScanThreads(0, 0);
        // The reader is stopped before the document it fills is freed.
        StopReader();
        FreeDocument();
        // A default RecordFormat replaces the one set last; otherwise the fixed records of 37
        // bytes from the last case would carry over into the next test.
        RecordFormat rf;
        SetDocRecordFormat(&rf);
        kvtest::RemoveTempDir(m_dir);
    }
    // Polls until the document reports itself complete, with up to 20000 sleeps of a millisecond,
    // so some twenty seconds or more. FAIL returns from this function only: the calling test goes
    // on, with the failure recorded.
    static void WaitLoaded() {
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
};

// Targets of every kind: literals either case, patterns with classes,
// anchors and case, a class of letters beyond ASCII.
const Query kQueries[] = {
    {"error", FALSE, FALSE, FALSE, nullptr},
    {"ERROR", FALSE, TRUE, FALSE, nullptr},
    {"\\d{3}-\\d{4}", TRUE, TRUE, FALSE, nullptr},
    {"\\w+\\s+ERROR\\s+\\w+", TRUE, TRUE, FALSE, nullptr},
    {"^alpha", TRUE, TRUE, FALSE, nullptr},
    {"end$", TRUE, FALSE, FALSE, nullptr},
    {"stra\u00dfe", FALSE, FALSE, FALSE, nullptr},
    {"kilo", FALSE, FALSE, FALSE, nullptr},
    {"\xC3\xA9t\xC3\xA9|ma\xC3\xB1", TRUE, TRUE, FALSE, nullptr},
    {"a\tb|x\\s{2}", TRUE, TRUE, FALSE, nullptr},
};

TEST_F(ReferenceTest, EveryHitListAsPythonsReInEachCodePageAndRecordFormat) {
    struct Case {
        const char* pszCp;
        ULONG ulCodePage;
        const char* pszRecfm;
        ULONG ulFormat;
        ULONG ulLrecl;
        // Given to the script to make the file, and part of the file's name. Both worker counts of
        // a case use the same seed and name.
        int iSeed;
    };
    const Case cases[] = {
        {"850", 850, "lines", RECFM_LINES, 80, 1},   {"850", 850, "lines", RECFM_LINES, 80, 2},
        {"1208", 1208, "lines", RECFM_LINES, 80, 3}, {"1208", 1208, "lines", RECFM_LINES, 80, 4},
        {"037", 37, "ebcdic", RECFM_EBCDIC, 80, 5},  {"037", 37, "fixed", RECFM_FIXED, 80, 6},
        {"850", 850, "fixed", RECFM_FIXED, 37, 7},
    };
    for (const Case& c : cases) {
        // The number of workers must not change the list, so each case runs with one and with four
        // against the same kind of reference answer.
        for (ULONG cWorkers : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message()
                         << "code page " << c.pszCp << ", " << c.pszRecfm << ", seed " << c.iSeed
                         << ", " << cWorkers << " workers");
            const std::string strFile = m_dir + "/f" + std::to_string(c.iSeed);
            const std::string strMake = std::string("python3 ") + KV_SCAN_REFERENCE + " make '" +
                                        strFile + "' " + c.pszCp + " " + c.pszRecfm + " " +
                                        std::to_string(c.ulLrecl) + " " + std::to_string(c.iSeed);
            ASSERT_EQ(std::system(strMake.c_str()), 0);
            RecordFormat rf;
            rf.ulFormat = c.ulFormat;
            rf.ulLrecl = c.ulLrecl;
            // The format is set before the open, so that it is in place when the file's rows are
            // framed.
            SetDocRecordFormat(&rf);
            ULONGLONG ull = 0;
            ASSERT_EQ(OpenDocument(strFile.c_str(), 51, &ull), 0);
            WaitLoaded();
            // Small stretches: many of them, whatever the file's size.
            SetScanThreads(cWorkers, 16384);
            // Plain and inverted; then each list refined by the next target,
            // plain and inverted.
            std::vector<Query> vq;
            // Ten targets give twenty queries: the plain ones at even places, each followed by its
            // inverted twin.
            for (const Query& q : kQueries) {
                vq.push_back(q);
                Query qi = q;
                qi.fInvert = TRUE;
                vq.push_back(qi);
            }
            std::vector<std::shared_ptr<LineList>> vGot;
            for (const Query& q : vq)
                vGot.push_back(Engine(q, c.ulCodePage));
            // Taken before the loop below, which appends to vq; with vq.size() as its bound the
            // loop would never end.
            const size_t cFirst = vq.size();
            for (size_t i = 0; i < cFirst; ++i) {
                // Two places on is the next target with the same inversion: list 0 (error, plain)
                // is refined by query 2 (ERROR, plain), and list 19 wraps to query 1 (error,
                // inverted). That makes forty queries in all.
                Query q = vq[(i + 2) % cFirst];
                // The engine's own earlier list goes to both sides, so a refine is judged on equal
                // input, and a fault in the earlier list shows in that list's own comparison.
                q.spOnly = vGot[i];
                vq.push_back(q);
                vGot.push_back(Engine(q, c.ulCodePage));
            }
            const auto vvWant = Reference(m_dir, strFile, c.pszCp, c.pszRecfm, c.ulLrecl, vq);
            // Also guards the index into vvWant in the loop below.
            ASSERT_EQ(vvWant.size(), vq.size()) << "the reference did not answer";
            for (size_t i = 0; i < vq.size(); ++i)
                EXPECT_EQ(Rows(*vGot[i]), vvWant[i])
                    << vq[i].strTarget << (vq[i].fInvert ? " inverted" : "")
                    << (vq[i].spOnly ? " refined" : "");
            StopReader();
            FreeDocument();
        }
    }
}

TEST_F(ReferenceTest, AFileThatGrowsWhileItIsScanned) {
    // The scan starts while the file is still being read, slowly, and lines
    // are added to it meanwhile: the list is the reference's over the rows
    // the document came to hold.
    const std::string strFile = m_dir + "/grow";
    const std::string strMake =
        std::string("python3 ") + KV_SCAN_REFERENCE + " make '" + strFile + "' 850 lines 80 8";
    ASSERT_EQ(std::system(strMake.c_str()), 0);
    // A slowed reader leaves the load unfinished while the writer appends and the scans start.
    SetReadPace(2, FALSE);
    ULONGLONG ull = 0;
    ASSERT_EQ(OpenDocument(strFile.c_str(), 51, &ull), 0);
    // No fatal assertion may stand between here and the join: leaving the test with the thread
    // still joinable would end the whole program.
    std::thread writer([&strFile] {
        for (int i = 0; i < 200; ++i) {
            // The stream lives for this one statement, so each line is flushed and the file closed
            // before the sleep.
            std::ofstream(strFile, std::ios::binary | std::ios::app)
                << "alpha ERROR beta 555-1234 line " << i << "\n";
            DosSleep(1);
        }
    });
    // The added lines hold both ERROR and 555-1234, so they belong in the first list and, the
    // second query being inverted, not in the second.
    std::vector<Query> vq = {{"ERROR", FALSE, TRUE, FALSE, nullptr},
                             {"\\d{3}-\\d{4}", TRUE, TRUE, TRUE, nullptr}};
    std::vector<std::shared_ptr<LineList>> vGot;
    for (const Query& q : vq)
        vGot.push_back(Engine(q, 850));
    // The file must have its final content before the reference reads it. The pace then goes back
    // to 0, so the rest loads without the slowdown.
    writer.join();
    SetReadPace(0, FALSE);
    WaitLoaded();
    ULONGLONG cRows = 0;
    ULONG w;
    BOOL f;
    QueryDocExtent(&cRows, &w, &f);
    const auto vvWant = Reference(m_dir, strFile, "850", "lines", 80, vq);
    ASSERT_EQ(vvWant.size(), vq.size());
    for (size_t i = 0; i < vq.size(); ++i) {
        std::vector<ULONGLONG> vWant;
        // The reference reads the finished file, which may hold rows the document never took in;
        // those are left out.
        for (ULONGLONG r : vvWant[i])
            if (r < cRows)
                vWant.push_back(r);
        // The scan saw the rows up to where it ended, all of them whole.
        std::vector<ULONGLONG> vGotRows = Rows(*vGot[i]);
        // Guards the calls of back() below.
        ASSERT_FALSE(vGotRows.empty());
        // Only the tail after the scan's last row is forgiven. With 2, 5 found and 2, 5, 9 wanted,
        // the 9 is dropped; with 2, 5 found and 2, 4, 5 wanted, the missing 4 still fails.
        while (!vWant.empty() && vWant.back() > vGotRows.back())
            vWant.pop_back();
        EXPECT_EQ(vGotRows, vWant) << vq[i].strTarget;
    }
}

}  // namespace
