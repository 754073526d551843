// The scan over runs of rows against the row-by-row scan: the same row and
// column for every case, and the run path taken where it is meant to be.
#include "scan/scan_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/doscalls/doscalls.h"
#include "support/tempdir.h"

namespace {

class BulkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvbulk-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }
    void TearDown() override {
        SetReadPace(0, FALSE);
        StopReader();
        FreeDocument();
        kvtest::RemoveTempDir(m_dir);
    }
    std::string Write(const std::string& bytes) {
        const std::string path = m_dir + "/f" + std::to_string(m_cFiles++);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    static void OpenWhole(const std::string& path) {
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

struct Answer {
    BOOL fFound;
    ULONGLONG ullRow;
    ULONGLONG ullColumn;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << (a.fFound
                      ? "row " + std::to_string(a.ullRow) + " column " + std::to_string(a.ullColumn)
                      : std::string("not found"));
}

void MakeJob(ScanRun& job, const std::string& strTarget, BOOL fRegExp, BOOL fCase, ULONG ulStart,
             BOOL fReverse, ULONG ulCodePage = 1208, ViewMode lMode = VIEW_TEXT) {
    std::shared_ptr<REGEXP> sp;
    if (fRegExp)
        sp = std::shared_ptr<REGEXP>(RegCompile(strTarget.c_str()), RegRelease);
    PrepareTarget(job.target, strTarget.c_str(), fRegExp, fCase, sp);
    job.ulCodePage = ulCodePage;
    job.lMode = lMode;
    job.ullStartRow = ulStart;
    job.fReverse = fReverse;
}

// The scan as it runs.
Answer Scan(const std::string& strTarget, BOOL fRegExp, BOOL fCase, ULONG ulStart, BOOL fReverse,
            ULONG ulCodePage = 1208, ViewMode lMode = VIEW_TEXT) {
    ScanRun job;
    MakeJob(job, strTarget, fRegExp, fCase, ulStart, fReverse, ulCodePage, lMode);
    RunScan(job);
    return {job.fFound, job.fFound ? job.ullRow : 0, job.fFound ? job.ullColumn : 0};
}

// The scan split over threads, in stretches of cbStretch bytes of the file;
// none where the rows to scan make one stretch only.
std::optional<Answer> Threaded(const std::string& strTarget, BOOL fRegExp, BOOL fCase,
                               ULONG ulStart, BOOL fReverse, ULONGLONG cbStretch,
                               ViewMode lMode = VIEW_TEXT, ULONG ulCodePage = 1208) {
    SetScanThreads(4, cbStretch);
    ScanRun job;
    MakeJob(job, strTarget, fRegExp, fCase, ulStart, fReverse, ulCodePage, lMode);
    const bool fThreaded = RunScanThreaded(job);
    SetScanThreads(0, 0);
    if (!fThreaded)
        return std::nullopt;
    return Answer{job.fFound, job.fFound ? job.ullRow : 0, job.fFound ? job.ullColumn : 0};
}

// Row by row, each row fetched and tested on its own.
Answer RowByRow(const std::string& strTarget, BOOL fRegExp, BOOL fCase, ULONG ulStart,
                BOOL fReverse, ULONG ulCodePage = 1208, ViewMode lMode = VIEW_TEXT) {
    ScanRun job;
    MakeJob(job, strTarget, fRegExp, fCase, ulStart, fReverse, ulCodePage, lMode);
    RowMatcher m(job.target, ulCodePage, lMode);
    std::vector<char> buf;
    for (ULONG r = ulStart;;) {
        ULONG cb = 0, ulColumn = 0;
        if (SearchFetchRow(r, buf, &cb) != 0)
            return {FALSE, 0, 0};
        if (m.Test(buf.data(), cb, &ulColumn))
            return {TRUE, r, ulColumn};
        if (fReverse ? r == 0 : r == 0xFFFFFFFFu)
            return {FALSE, 0, 0};
        r = fReverse ? r - 1 : r + 1;
    }
}

BulkPlan::Kind PlanOf(const std::string& strTarget, BOOL fRegExp, BOOL fCase, BOOL fReverse) {
    ScanRun job;
    MakeJob(job, strTarget, fRegExp, fCase, 0, fReverse);
    return PlanBulk(job.target, 1208, VIEW_TEXT, fReverse).kind;
}

// A text of about cb bytes in rows of 1 to 90 bytes ending in LF, CR LF or
// a lone CR, with tabs, NULs and high bytes now and then but none of the
// letters the targets below are made of.
std::string Filler(size_t cb, unsigned uSeed, bool fHighBytes) {
    std::mt19937 rng(uSeed);
    static const char kAlphabet[] = "abcdefghijlmnopqrtuvw 0123456789.,;:-_\t";
    std::string s;
    while (s.size() < cb) {
        const int cch = static_cast<int>(rng() % 90);
        for (int i = 0; i < cch; ++i) {
            const unsigned u = rng() % 1000;
            if (u == 0)
                s += '\0';
            else if (u == 1 && fHighBytes)
                s += "\xC3\xA9";
            else
                s += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        }
        const unsigned u = rng() % 10;
        s += u == 0 ? "\r\n" : u == 1 ? "\r" : "\n";
    }
    return s;
}

// Puts strHit at byte ib, inside whatever row is there.
void PutAt(std::string& s, size_t ib, const std::string& strHit) {
    s.replace(ib, strHit.size(), strHit);
    for (size_t i = ib; i < ib + strHit.size(); ++i)
        if (s[i] == '\r' || s[i] == '\n')
            s[i] = 'x';
}

// The rows of the current view.
ULONGLONG DocRows() {
    ULONG ulWidth = 0;
    ULONGLONG cRows = 0;
    BOOL fComplete = FALSE;
    QueryDocExtent(&cRows, &ulWidth, &fComplete);
    return cRows;
}

struct Target {
    const char* pszText;
    BOOL fRegExp;
    BOOL fCase;
};
const Target kTargets[] = {
    {"XYZZY", FALSE, TRUE},
    {"xyzzy", FALSE, FALSE},
    {"Q", FALSE, TRUE},
    {"\\d{3}-\\d{4}K", TRUE, TRUE},
    {"\\w+\\s+XYZZY\\s+\\w+", TRUE, TRUE},
    {"Y\\s+Z", TRUE, TRUE},  // could span rows: a row ends after Y
    {"[XY]Z+", TRUE, TRUE},
    {"\\d{3}-\\d{4}", TRUE, TRUE},         // a chain of classes, no literal
    {"[0-9]{2,}:\\s*\\w{3}", TRUE, TRUE},  // a chain that may grow, and \s across rows
    {"\\d\\d\\d\\d+", TRUE, TRUE},
};

TEST_F(BulkTest, SameAnswersAsRowByRowOverATableOfFiles) {
    // Hits at the start, around blocks of 16, 32 and 64, around the runs
    // handed to the finder and the chunks of the line index, and at the
    // very end; the hits also in other cases and split by row ends.
    const size_t cb = 2 * SCAN_SPAN + 70000;
    const std::string strHits[] = {
        "XYZZY",     "xYzZy",       "XYZ\nZY",
        "123-4567K", "ab XYZZY cd", "Y \n Z",
        "Q",         "YZZ",         "aY \tZb",
        "55:\n abc", "12-3456",     "\xD9\xA0\xD9\xA1\xD9\xA2-\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6"};
    const size_t ibAt[] = {
        0, 15, 31, 63, 100, SCAN_SPAN - 3, SCAN_SPAN, SCAN_SPAN + 1, 2 * SCAN_SPAN - 7, cb - 12};
    int cThreaded = 0;
    for (int iFile = 0; iFile < 4; ++iFile) {
        std::string s = Filler(cb, 11 + iFile, iFile % 2 == 1);
        std::mt19937 rng(iFile);
        for (size_t ib : ibAt)
            PutAt(s, std::min(ib, s.size() - 12), strHits[rng() % std::size(strHits)]);
        if (iFile == 3)
            s.back() = 'Q';  // the last row has no terminator
        OpenWhole(Write(s));
        const ULONGLONG cRows = DocRows();
        for (const Target& t : kTargets) {
            for (ULONGLONG ullStart :
                 {ULONGLONG(0), ULONGLONG(1), cRows / 3, cRows / 2, cRows - 2, cRows - 1}) {
                for (BOOL fReverse : {FALSE, TRUE}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "file " << iFile << " target " << t.pszText << " from "
                                 << ullStart << (fReverse ? " back" : ""));
                    // Every hit in turn, not only the first: each answer
                    // starts the next scan, as Again does.
                    for (ULONG r = ullStart, c = 0; c < 12; ++c) {
                        const Answer a = RowByRow(t.pszText, t.fRegExp, t.fCase, r, fReverse);
                        ASSERT_EQ(Scan(t.pszText, t.fRegExp, t.fCase, r, fReverse), a);
                        // Stretches of a few rows, of many, and of one run
                        // each: the first hit in scan order still wins.
                        for (ULONGLONG cbStretch : {ULONGLONG(300), ULONGLONG(SCAN_SPAN / 3),
                                                    ULONGLONG(SCAN_SPAN + 1000)}) {
                            const std::optional<Answer> ot =
                                Threaded(t.pszText, t.fRegExp, t.fCase, r, fReverse, cbStretch);
                            cThreaded += ot.has_value();
                            if (ot) {
                                ASSERT_EQ(*ot, a) << "stretches of " << cbStretch;
                            }
                        }
                        if (!a.fFound || (fReverse ? a.ullRow == 0 : a.ullRow + 1 >= cRows))
                            break;
                        r = fReverse ? a.ullRow - 1 : a.ullRow + 1;
                    }
                }
            }
        }
    }
    EXPECT_GT(cThreaded, 1000) << "the threaded path was hardly taken";
}

// Every hit of each target in turn (each answer starts the next scan) from
// a few rows both ways in lMode: the scan, and the scan over threads where
// it runs, against row by row.
void SameHitsInTurn(const std::vector<Target>& vTarget, ViewMode lMode, ULONG ulCodePage = 1208) {
    const ULONGLONG cRows = DocRows();
    for (const Target& t : vTarget)
        for (ULONGLONG ullStart : {ULONGLONG(0), ULONGLONG(1), cRows / 2, cRows - 1})
            for (BOOL fReverse : {FALSE, TRUE}) {
                SCOPED_TRACE(::testing::Message()
                             << t.pszText << (t.fCase ? "" : " (no case)") << " from " << ullStart
                             << (fReverse ? " back" : ""));
                for (ULONG r = ullStart, c = 0; c < 12; ++c) {
                    const Answer a =
                        RowByRow(t.pszText, t.fRegExp, t.fCase, r, fReverse, ulCodePage, lMode);
                    ASSERT_EQ(Scan(t.pszText, t.fRegExp, t.fCase, r, fReverse, ulCodePage, lMode),
                              a);
                    for (ULONGLONG cbStretch : {ULONGLONG(300), ULONGLONG(SCAN_SPAN / 3)}) {
                        const std::optional<Answer> ot =
                            Threaded(t.pszText, t.fRegExp, t.fCase, r, fReverse, cbStretch, lMode,
                                     ulCodePage);
                        if (ot) {
                            ASSERT_EQ(*ot, a) << "stretches of " << cbStretch;
                        }
                    }
                    if (!a.fFound || (fReverse ? a.ullRow == 0 : a.ullRow + 1 >= cRows))
                        break;
                    r = fReverse ? a.ullRow - 1 : a.ullRow + 1;
                }
            }
}

TEST_F(BulkTest, NumberedViewSameAnswersAsRowByRow) {
    // Targets that may begin in a row's "N: " prefix and ones that cannot;
    // rows whose line alone would match and only with the prefix.
    std::string s = Filler(SCAN_SPAN + 50000, 5, true);
    const char* apszHits[] = {"XYZZY", "123-4567", ": 12-3456", "9: XYZ", "Q", "x-1234"};
    for (size_t k = 0; k < 40; ++k)
        PutAt(s, (k * 7919 + 13) % (s.size() - 12), apszHits[k % std::size(apszHits)]);
    OpenWhole(Write(s));
    SetViewMode(VIEW_LINENUM);
    const std::vector<Target> targets = {
        {"XYZZY", FALSE, TRUE},  {"xyzzy", FALSE, FALSE},       {"9: XYZ", FALSE, TRUE},
        {": ", FALSE, TRUE},     {"\\d{3}-\\d{4}", TRUE, TRUE}, {"\\d+: \\d+-", TRUE, TRUE},
        {"\\d: XY", TRUE, TRUE}, {"\\d-\\d{4}", TRUE, TRUE},
    };
    SameHitsInTurn(targets, VIEW_LINENUM);
    SetViewMode(VIEW_TEXT);
}

TEST_F(BulkTest, HexViewSameAnswersAsRowByRow) {
    // Hits inside a row of 16 bytes, across the edge between two rows and
    // between two cache blocks, at the file's ends; targets found through
    // the file's bytes and ones that may match in the offsets and pairs.
    std::string s = Filler(SCAN_SPAN + 50000, 9, true);
    const char* apszHits[] = {"XYZZY", "xYzZy", "ab XYZZY cd", "XYZ\nZY", "Q", "Y \t Z", "XYZA"};
    std::vector<size_t> vibAt = {0, 12, 15, 16, 27, 65536 - 3, 65536 - 5, 65536, SCAN_SPAN - 2};
    for (size_t k = 0; k < 40; ++k)
        vibAt.push_back((k * 7919 + 13) % (s.size() - 12));
    vibAt.push_back(s.size() - 5);
    for (size_t k = 0; k < vibAt.size(); ++k)
        PutAt(s, std::min(vibAt[k], s.size() - 12), apszHits[k % std::size(apszHits)]);
    s.resize(s.size() - 3);  // a last row of fewer than 16 bytes
    OpenWhole(Write(s));
    SetViewMode(VIEW_HEX);
    const std::vector<Target> targets = {
        {"XYZZY", FALSE, TRUE},
        {"xyzzy", FALSE, FALSE},
        {"Q", FALSE, TRUE},
        {"YZZ", FALSE, TRUE},
        {"XYZA", FALSE, TRUE},
        {"xyza", FALSE, FALSE},  // a folds to a digit
        {"Y.Z", FALSE, TRUE},
        {"0: ", FALSE, TRUE},
        {"\\w+\\s+XYZZY\\s+\\w+", TRUE, TRUE},
        {"[XY]Z+", TRUE, TRUE},
        {"Y\\W+Z", TRUE, TRUE},
        {"Q\\*", TRUE, TRUE},
        {"\\d{3}-\\d{4}", TRUE, TRUE},
        {"[0-9a-f]{4}:[0-9a-f]{2}", TRUE, TRUE},
    };
    SameHitsInTurn(targets, VIEW_HEX);
    const ULONGLONG cRows = DocRows();
    // Past the last row there is nothing, either way.
    for (BOOL fReverse : {FALSE, TRUE})
        EXPECT_EQ(
            Scan("XYZZY", FALSE, TRUE, static_cast<ULONG>(cRows), fReverse, 1208, VIEW_HEX),
            RowByRow("XYZZY", FALSE, TRUE, static_cast<ULONG>(cRows), fReverse, 1208, VIEW_HEX));
    SetViewMode(VIEW_TEXT);
}

// Every hit of an every-hit scan as (row, column).
using Hits = std::vector<std::pair<ULONGLONG, ULONGLONG>>;

// The UTF-8 text str in the bytes of a single-byte page (a character the
// page lacks as "?"); row ends stay the ASCII ones the document cuts rows
// at. Under UTF-8 the text itself.
std::string InPage(const std::string& str, ULONG ulCodePage) {
    if (ulCodePage == 1208)
        return str;
    std::vector<ULONG> vulByte(256);
    for (int b = 0; b < 256; ++b) {
        const UCHAR uch = static_cast<UCHAR>(b);
        GpiDecodeCpToUtf32(ulCodePage, &uch, 1, 0, &vulByte[b]);
    }
    std::string strOut;
    for (size_t i = 0; i < str.size();) {
        const auto b0 = static_cast<unsigned char>(str[i]);
        const size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        ULONG ul = n == 1 ? b0 : b0 & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < str.size(); ++k)
            ul = (ul << 6) | (static_cast<unsigned char>(str[i + k]) & 0x3F);
        i += n;
        if (ul == '\n' || ul == '\r') {
            strOut += static_cast<char>(ul);
            continue;
        }
        int b = 0;
        while (b < 256 && vulByte[b] != ul)
            ++b;
        strOut += b < 256 ? static_cast<char>(b) : InPage("?", ulCodePage)[0];
    }
    return strOut;
}

// A text of about cb bytes in the page with every kind of hit for the
// targets below: at a row's start and end, inside a row of 16 and across
// one, in other cases, split by a row end; the Kelvin sign and the long s
// where the page is UTF-8.
std::string PageFile(ULONG ulCodePage, unsigned uSeed) {
    std::string s = InPage(Filler(SCAN_SPAN + 40000, uSeed, true), ulCodePage);
    const char* apszHits[] = {"XYZZY",
                              "xYzZy",
                              "\nXYZZY",
                              "xyzzy\n",
                              "zqxj-End-Marker",
                              "ZQXJ-END-MARKER\n",
                              "\nabcdefghijklmno",
                              "ABCDEFGHIJKLMNO",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e",
                              "GR\xC3\x9C\xC3\x9F"
                              "E",
                              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                              "\xD0\xBF\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2",
                              "555-1234",
                              "\n123-4567",
                              "KELVIN",
                              "XYZ\nZY"};
    const char* apszSigns[] = {
        "\xE2\x84\xAA"
        "elvin",
        "ABCDEFGHIJ\xE2\x84\xAALMNO",
        "\xC5\xBF"
        "ign",
        "\xE2\x84\xAA"};
    std::mt19937 rng(uSeed);
    for (size_t k = 0; k < 60; ++k) {
        // Some at the edges of rows of 16, of cache blocks and of runs.
        size_t ib = k % 3 == 0   ? (rng() % (s.size() / 16 - 2)) * 16 + 8 + k % 5
                    : k % 3 == 1 ? (65536 * (1 + k % 4) + SCAN_SPAN * (k % 2) - 7 + k % 11)
                                 : rng() % (s.size() - 40);
        ib = std::min(ib, s.size() - 40);
        const bool fSign = ulCodePage == 1208 && k % 7 == 3;
        const std::string strHit = fSign ? apszSigns[k % std::size(apszSigns)]
                                         : InPage(apszHits[k % std::size(apszHits)], ulCodePage);
        s.replace(ib, strHit.size(), strHit);
    }
    return s;
}

const std::vector<Target> kPageTargets = {
    {"XYZZY", FALSE, TRUE},
    {"xyzzy", FALSE, FALSE},
    {"ZQXJ-END-MARKER", FALSE, FALSE},
    {"abcdefghijklmno", FALSE, FALSE},
    {"abcdefghijklmno", FALSE, TRUE},
    {"kelvin", FALSE, FALSE},
    {"sign", FALSE, FALSE},
    {"gr\xC3\xBC\xC3\x9F"
     "e",
     FALSE, FALSE},                                                      // the page's own letters
    {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", FALSE, FALSE},  // Cyrillic
    {"Z", FALSE, FALSE},
    {"\\d{3}-\\d{4}", TRUE, TRUE},
    {"-\\d{3}4", TRUE, TRUE},
    {"\\d{4}", TRUE, TRUE},         // in the hex view also in the offsets
    {"\\d\\d-\\d\\d", TRUE, TRUE},  // and in the pairs around "-"
};
const ULONG kPages[] = {437, 850, 1208, 37, 273, 1252, 915};

Hits EveryRowByRow(const Target& t, ViewMode lMode, BOOL fInvert, ULONGLONG ullStart,
                   ULONGLONG ullEnd, const LineList* pOnly, ULONG ulCodePage);
Hits EveryScan(const Target& t, ViewMode lMode, BOOL fInvert, ULONGLONG ullStart, ULONGLONG ullEnd,
               std::shared_ptr<const LineList> spOnly, ULONG cWorkers, ULONGLONG cbStretch,
               bool* pfThreaded, ULONG ulCodePage);

// Every code page in one view: each target's hits in turn, both ways, from
// a few rows, and every hit at once on one thread and on several, against
// row by row.
void PagesInView(ViewMode lMode, const std::function<std::string(const std::string&)>& fnWrite) {
    for (ULONG ulCodePage : kPages) {
        SCOPED_TRACE(::testing::Message() << "code page " << ulCodePage);
        const std::string path = fnWrite(PageFile(ulCodePage, 40 + ulCodePage));
        ULONGLONG ull = 0;
        SetViewMode(VIEW_TEXT);
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
        for (int i = 0; i < 20000; ++i) {
            BOOL f = FALSE;
            ULONG w;
            ULONGLONG r;
            if (QueryDocExtent(&r, &w, &f) == 0 && f)
                break;
            DosSleep(1);
        }
        SetViewMode(lMode);
        SameHitsInTurn(kPageTargets, lMode, ulCodePage);
        for (const Target& t : kPageTargets) {
            SCOPED_TRACE(::testing::Message() << "every hit of " << t.pszText);
            const Hits want = EveryRowByRow(t, lMode, FALSE, 0, ~0ull, nullptr, ulCodePage);
            for (ULONG cWorkers : {1, 3}) {
                bool fThreaded = false;
                ASSERT_EQ(EveryScan(t, lMode, FALSE, 0, ~0ull, nullptr, cWorkers, 20000, &fThreaded,
                                    ulCodePage),
                          want)
                    << cWorkers << " workers";
            }
        }
        SetViewMode(VIEW_TEXT);
    }
}

TEST_F(BulkTest, CodePagesSameAnswersAsRowByRowInTheTextView) {
    PagesInView(VIEW_TEXT, [this](const std::string& s) { return Write(s); });
}

TEST_F(BulkTest, CodePagesSameAnswersAsRowByRowInTheNumberedView) {
    PagesInView(VIEW_LINENUM, [this](const std::string& s) { return Write(s); });
}

TEST_F(BulkTest, CodePagesSameAnswersAsRowByRowInTheHexView) {
    PagesInView(VIEW_HEX, [this](const std::string& s) { return Write(s); });
}

struct CollectSink : ScanSink {
    Hits hits;
    bool Hit(ULONGLONG ullRow, ULONGLONG ullColumn) override {
        hits.emplace_back(ullRow, ullColumn);
        return true;
    }
    void Done(const ScanResult&) override {}
};

// What an every-hit scan should give, each row fetched and tested alone.
Hits EveryRowByRow(const Target& t, ViewMode lMode, BOOL fInvert, ULONGLONG ullStart,
                   ULONGLONG ullEnd, const LineList* pOnly, ULONG ulCodePage = 1208) {
    ScanRun job;
    MakeJob(job, t.pszText, t.fRegExp, t.fCase, 0, FALSE, ulCodePage, lMode);
    RowMatcher m(job.target, ulCodePage, lMode);
    std::vector<char> buf;
    Hits hits;
    auto test = [&](ULONGLONG r) {
        ULONG cb = 0, ulColumn = 0;
        if (SearchFetchRow(r, buf, &cb) != 0)
            return false;
        const BOOL f = m.Test(buf.data(), cb, &ulColumn);
        if (f != fInvert)
            hits.emplace_back(r, f ? ulColumn : 0);
        return true;
    };
    if (pOnly) {
        for (ULONGLONG i = pOnly->LowerBound(ullStart); i < pOnly->Count(); ++i)
            if (pOnly->At(i) >= ullEnd || !test(pOnly->At(i)))
                break;
    } else {
        for (ULONGLONG r = ullStart; r < ullEnd && test(r); ++r) {
        }
    }
    return hits;
}

// The every-hit scan with cWorkers (1: on the calling thread only) in
// stretches of cbStretch; *pfThreaded: the threaded path ran.
Hits EveryScan(const Target& t, ViewMode lMode, BOOL fInvert, ULONGLONG ullStart, ULONGLONG ullEnd,
               std::shared_ptr<const LineList> spOnly, ULONG cWorkers, ULONGLONG cbStretch,
               bool* pfThreaded, ULONG ulCodePage = 1208) {
    SetScanThreads(cWorkers, cbStretch);
    ScanRun job;
    MakeJob(job, t.pszText, t.fRegExp, t.fCase, static_cast<ULONG>(ullStart), FALSE, ulCodePage,
            lMode);
    job.want = SCAN_EVERY;
    job.fInvert = fInvert;
    job.spOnlyRows = std::move(spOnly);
    job.ullEndRow = ullEnd;
    CollectSink sink;
    job.pSink = &sink;
    *pfThreaded = cWorkers > 1 && RunScanEveryThreaded(job);
    if (!*pfThreaded)
        RunScan(job);
    SetScanThreads(0, 0);
    EXPECT_EQ(job.cHits, sink.hits.size());
    return sink.hits;
}

TEST_F(BulkTest, EveryHitOverThreadsAsRowByRowInEveryView) {
    // Every fast path (literal, pattern, classes, the hex column, none)
    // in each view, plain and inverted, from the start and between rows,
    // over every row or listed ones, on one thread and on several in
    // stretches of a few rows and of many: the hits in row order, as row
    // by row.
    std::string s = Filler(SCAN_SPAN + 90000, 21, true);
    const char* apszHits[] = {"XYZZY", "123-4567K", "ab XYZZY cd", "Q", "YZZ", "12-3456", "9: XYZ"};
    for (size_t k = 0; k < 400; ++k)
        PutAt(s, (k * 7919 + 13) % (s.size() - 12), apszHits[k % std::size(apszHits)]);
    s.back() = 'Q';  // a last row without an end
    OpenWhole(Write(s));
    const std::vector<Target> targets = {
        {"XYZZY", FALSE, TRUE},
        {"xyzzy", FALSE, FALSE},
        {"Q", FALSE, TRUE},
        {"\\d{3}-\\d{4}K", TRUE, TRUE},
        {"\\d{3}-\\d{4}", TRUE, TRUE},
        {"\\w+\\s+XYZZY\\s+\\w+", TRUE, TRUE},
        {"[XY]Z+", TRUE, TRUE},
        {"Y\\s+Z", TRUE, TRUE},
        {"(?i)q$", TRUE, TRUE},
        {"9: XYZ", FALSE, TRUE},
    };
    int cThreaded = 0;
    for (ViewMode lMode : {VIEW_TEXT, VIEW_LINENUM, VIEW_HEX}) {
        SetViewMode(lMode);
        const ULONGLONG cRows = DocRows();
        auto spOnly = std::make_shared<LineList>();
        for (ULONGLONG r = 1; r < cRows; r += 1 + r % 5)
            spOnly->Append(r);
        struct Range {
            ULONGLONG ullStart, ullEnd;
        };
        const Range ranges[] = {{0, ~0ull}, {cRows / 3, cRows - cRows / 4}, {cRows - 1, ~0ull}};
        for (const Target& t : targets)
            for (BOOL fInvert : {FALSE, TRUE})
                for (const Range& rg : ranges)
                    for (const LineList* pOnly : {static_cast<const LineList*>(nullptr),
                                                  static_cast<const LineList*>(spOnly.get())}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "view " << lMode << " " << t.pszText
                                     << (fInvert ? " inverted" : "") << " rows " << rg.ullStart
                                     << " to " << rg.ullEnd << (pOnly ? " listed" : ""));
                        const Hits want =
                            EveryRowByRow(t, lMode, fInvert, rg.ullStart, rg.ullEnd, pOnly);
                        struct Way {
                            ULONG cWorkers;
                            ULONGLONG cbStretch;
                        };
                        for (const Way& w :
                             {Way{1, 0}, Way{2, 300}, Way{3, SCAN_SPAN / 3}, Way{4, 20000}}) {
                            bool fThreaded = false;
                            const Hits got = EveryScan(t, lMode, fInvert, rg.ullStart, rg.ullEnd,
                                                       pOnly ? spOnly : nullptr, w.cWorkers,
                                                       w.cbStretch, &fThreaded);
                            cThreaded += fThreaded;
                            ASSERT_EQ(got, want)
                                << w.cWorkers << " workers, stretches of " << w.cbStretch;
                        }
                    }
    }
    SetViewMode(VIEW_TEXT);
    EXPECT_GT(cThreaded, 100) << "the threaded path was hardly taken";
}

TEST_F(BulkTest, EveryHitScanOverThreadsStopsWhenCancelledOrTheSinkHasEnough) {
    std::string s = Filler(4 * SCAN_SPAN, 23, false);
    OpenWhole(Write(s));
    SetScanThreads(4, 5000);
    // The sink that has heard enough after a few hits gets no more.
    struct FewSink : ScanSink {
        ULONG cHits = 0;
        bool Hit(ULONGLONG, ULONGLONG) override { return ++cHits < 5; }
        void Done(const ScanResult&) override {}
    } few;
    ScanRun job;
    MakeJob(job, "a", FALSE, TRUE, 0, FALSE);
    job.want = SCAN_EVERY;
    job.pSink = &few;
    ASSERT_TRUE(RunScanEveryThreaded(job));
    EXPECT_EQ(few.cHits, 5u);
    // A cancel from the sink's first hit ends the scan soon after.
    struct CancelSink : ScanSink {
        std::atomic<bool>* pf = nullptr;
        ULONG cHits = 0;
        bool Hit(ULONGLONG, ULONGLONG) override {
            ++cHits;
            pf->store(true);
            return true;
        }
        void Done(const ScanResult&) override {}
    } cancel;
    ScanRun job2;
    MakeJob(job2, "a", FALSE, TRUE, 0, FALSE);
    job2.want = SCAN_EVERY;
    job2.pSink = &cancel;
    cancel.pf = &job2.fCancel;
    ASSERT_TRUE(RunScanEveryThreaded(job2));
    EXPECT_LT(cancel.cHits, DocRows() / 2);
    SetScanThreads(0, 0);
}

TEST_F(BulkTest, RowEndsOfEveryKindAndRowsThatCouldJoin) {
    // Rows "a", "b", "XYZ", "ZY", "", " a ", " b", "xx a  b", "last XYZZY":
    // LF, CR LF, a lone CR, CR CR, a last row without a terminator; the
    // target split over a row end must not count, nor "a\s+b" across one.
    const std::string s = "a\nb\r\nXYZ\rZY\r\r a \n b\nxx a  b\r\nlast XYZZY";
    OpenWhole(Write(s));
    struct Case {
        const char* pszText;
        BOOL fRegExp;
        BOOL fReverse;
        ULONG ulStart;
        Answer want;
    };
    const Case cases[] = {
        {"XYZZY", FALSE, FALSE, 0, {TRUE, 8, 5}}, {"XYZZY", FALSE, TRUE, 8, {TRUE, 8, 5}},
        {"XYZZY", FALSE, TRUE, 7, {FALSE, 0, 0}}, {"a\\s+b", TRUE, FALSE, 0, {TRUE, 7, 3}},
        {"a\\s+b", TRUE, TRUE, 6, {FALSE, 0, 0}}, {"Z\\s*Z", TRUE, FALSE, 0, {TRUE, 8, 7}},
        {"a", FALSE, FALSE, 0, {TRUE, 0, 0}},     {"b", FALSE, TRUE, 8, {TRUE, 7, 6}},
        {"x*", TRUE, FALSE, 3, {TRUE, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.pszText << " from " << c.ulStart << (c.fReverse ? " back" : ""));
        EXPECT_EQ(Scan(c.pszText, c.fRegExp, TRUE, c.ulStart, c.fReverse), c.want);
        EXPECT_EQ(RowByRow(c.pszText, c.fRegExp, TRUE, c.ulStart, c.fReverse), c.want);
    }
}

TEST_F(BulkTest, TheRunPathIsTakenOnlyWhereItIsExact) {
    struct Case {
        const char* pszText;
        BOOL fRegExp;
        BOOL fCase;
        BOOL fReverse;
        BulkPlan::Kind kind;
    };
    const Case cases[] = {
        {"XYZZY", FALSE, TRUE, FALSE, BulkPlan::LITERAL},
        {"xyzzy", FALSE, FALSE, TRUE, BulkPlan::LITERAL},
        {"kelvin", FALSE, FALSE, FALSE, BulkPlan::LITERAL},  // stops at the signs too
        {"caf\xC3\xA9", FALSE, TRUE, FALSE, BulkPlan::NONE},
        {"\\w+\\s+ERROR\\s+\\w+", TRUE, TRUE, TRUE, BulkPlan::LITERAL},
        {"\\d{3}-\\d{4}", TRUE, TRUE, FALSE, BulkPlan::CLASSES},
        {"\\d{3}-\\d{4}", TRUE, TRUE, TRUE, BulkPlan::CLASSES},
        {"\\d+", TRUE, TRUE, FALSE, BulkPlan::PATTERN},
        {"^\\d+$", TRUE, TRUE, FALSE, BulkPlan::NONE},
        {"\\bab", TRUE, TRUE, FALSE, BulkPlan::LITERAL},
        {"a|b", TRUE, TRUE, FALSE, BulkPlan::PATTERN},
        {"a|b", TRUE, TRUE, TRUE, BulkPlan::NONE},
        {"(?i)abc", TRUE, TRUE, FALSE, BulkPlan::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(PlanOf(c.pszText, c.fRegExp, c.fCase, c.fReverse), c.kind);
    }
    // Pages that do not keep ASCII look for the page's bytes; their hex
    // view goes row by row, as do their patterns without a literal.
    ScanRun job;
    MakeJob(job, "XYZZY", FALSE, TRUE, 0, FALSE);
    EXPECT_EQ(PlanBulk(job.target, 1208, VIEW_LINENUM, FALSE).kind, BulkPlan::LITERAL);
    EXPECT_EQ(PlanBulk(job.target, 37, VIEW_TEXT, FALSE).kind, BulkPlan::LITERAL);
    MakeJob(job, "\\d{3}-\\d{4}", TRUE, TRUE, 0, FALSE);
    EXPECT_EQ(PlanBulk(job.target, 37, VIEW_TEXT, FALSE).kind, BulkPlan::LITERAL);  // "-"
    MakeJob(job, "\\d+x?", TRUE, TRUE, 0, FALSE);
    EXPECT_EQ(PlanBulk(job.target, 37, VIEW_TEXT, FALSE).kind, BulkPlan::NONE);
    MakeJob(job, "caf\xC3\xA9", FALSE, TRUE, 0, FALSE);
    EXPECT_EQ(PlanBulk(job.target, 850, VIEW_TEXT, FALSE).kind, BulkPlan::LITERAL);
    MakeJob(job, "XYZZY", FALSE, TRUE, 0, FALSE);
    EXPECT_EQ(PlanBulk(job.target, 850, VIEW_TEXT, FALSE).kind, BulkPlan::LITERAL);
    EXPECT_EQ(PlanBulk(job.target, 37, VIEW_HEX, FALSE).kind, BulkPlan::NONE);
    // The hex view searches the file's bytes only for what can match in
    // its character column alone.
    const Case hex[] = {
        {"XYZZY", FALSE, TRUE, FALSE, BulkPlan::HEX_COLUMN},
        {"xyzzy", FALSE, FALSE, TRUE, BulkPlan::HEX_COLUMN},
        {"XYZ-", FALSE, TRUE, FALSE, BulkPlan::NONE},  // "-" is in the pairs
        {"XYZA", FALSE, TRUE, FALSE, BulkPlan::HEX_COLUMN},
        {"XYZA", FALSE, FALSE, FALSE, BulkPlan::NONE},  // folds to a digit
        {"Xa", FALSE, TRUE, FALSE, BulkPlan::NONE},
        {"X Y", FALSE, TRUE, FALSE, BulkPlan::NONE},
        {"X.", FALSE, TRUE, FALSE, BulkPlan::NONE},  // a control byte's stand-in
        {"X*", FALSE, TRUE, FALSE, BulkPlan::NONE},
        {"kelvin", FALSE, FALSE, FALSE, BulkPlan::NONE},
        {"XYZZYXYZZYXYZZYXY", FALSE, TRUE, FALSE, BulkPlan::NONE},  // wider than a row
        {"\\w+\\s+XYZZY\\s+\\w+", TRUE, TRUE, TRUE, BulkPlan::HEX_COLUMN},
        {"\\d{3}-\\d{4}", TRUE, TRUE, FALSE, BulkPlan::HEX_COLUMN},  // only the column
        {"\\d{3}-\\d{4}", TRUE, TRUE, TRUE, BulkPlan::HEX_COLUMN},
        {"\\d{4}", TRUE, TRUE, FALSE, BulkPlan::NONE},         // the offset's digits
        {"\\d\\d-\\d\\d", TRUE, TRUE, FALSE, BulkPlan::NONE},  // the pairs around "-"
        {"\\w:\\d", TRUE, TRUE, FALSE, BulkPlan::NONE},        // the offset's colon
        {"\\d\\s\\d{3}", TRUE, TRUE, FALSE, BulkPlan::NONE},   // a short row's blanks
        {"\\d\\.\\d{3}", TRUE, TRUE, FALSE, BulkPlan::NONE},   // a control byte's stand-in
        {"\\w_\\w", TRUE, TRUE, FALSE, BulkPlan::HEX_COLUMN},
        {"(?i)xyz", TRUE, TRUE, FALSE, BulkPlan::NONE},
    };
    for (const Case& c : hex) {
        SCOPED_TRACE(c.pszText);
        MakeJob(job, c.pszText, c.fRegExp, c.fCase, 0, c.fReverse);
        EXPECT_EQ(PlanBulk(job.target, 1208, VIEW_HEX, c.fReverse).kind, c.kind);
    }
}

TEST_F(BulkTest, ThePatternsReadingIsConservative) {
    struct Case {
        const char* pszPattern;
        const char* pszLiteral;
        bool fSpanSafe;
    };
    const Case cases[] = {
        {"\\w+\\s+ERROR\\s+\\w+", "ERROR", true},
        {"ERRORS?", "ERROR", true},
        {"ab*c", "a", true},
        {"a{2}bc", "bc", true},
        {"\\x41BC", "BC", true},
        {"\\p{Lu}xyz", "xyz", true},
        {"\\pLxyz", "xyz", true},
        {"[abc\\]]def", "def", true},
        {"[[:alpha:]]+gh", "gh", true},
        {"x(abc)y", "x", true},
        {"a\\.b", "a.b", true},
        {"ab|cd", "", true},
        {"(a|b)cd", "cd", true},
        {"^abc", "abc", false},
        {"abc$", "abc", false},
        {"ab\\b", "ab", false},
        {"(?=x)abc", "", false},
        {"(?i)abc", "", false},
        {"a++b", "b", false},
        {"(a)\\1xyz", "xyz", false},
        {"\\Qa.b\\E", "", false},
        {"(*CR)abc", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPattern);
        std::string str;
        bool fSafe = !c.fSpanSafe;
        AnalysePattern(c.pszPattern, str, fSafe);
        EXPECT_EQ(str, c.pszLiteral);
        EXPECT_EQ(fSafe, c.fSpanSafe);
    }
}

// The chain as text: d, w, s for the classes, the byte itself otherwise.
std::string ChainText(const ClassChain& chain) {
    std::string str;
    for (ULONG k = 0; k < chain.cPos; ++k) {
        const ClassChain::Class& c = chain.aClass[chain.aiPos[k]];
        str += c.kind == ClassChain::DIGIT   ? 'd'
               : c.kind == ClassChain::WORD  ? 'w'
               : c.kind == ClassChain::SPACE ? 's'
                                             : static_cast<char>(c.b);
    }
    return str;
}

TEST_F(BulkTest, TheChainOfClassesIsInEveryMatch) {
    struct Case {
        const char* pszPattern;
        const char* pszChain;  // nullptr: none
    };
    const Case cases[] = {
        {"\\d{3}-\\d{4}", "ddd-dddd"},
        {"[0-9]{2}:\\d\\d", "dd:dd"},
        {"\\d+-\\d{2,}x", "d-dd"},  // the run ends where a count may grow
        {"a\\d{2,5}-", "add"},      // the first two of the run, or its last two
        {"\\w+\\s+ERROR", "sERROR"},
        {"x?\\d\\d", "dd"},  // an optional atom is in no chain
        {"\\d*-", "-"},
        {"(ab)+\\d\\d", "dd"},  // a group ends the run
        {"\\d\\.\\d", "d.d"},
        {".\\d\\d", "dd"},
        {"\\D\\d\\d", "dd"},  // other classes end it too
        {"\\d{2}+x", "ddx"},  // possessive: still two digits
        {"a|\\d\\d\\d", nullptr},
        {"(?i)abc", nullptr},
        {"(*UTF)\\d\\d", nullptr},
        {"\\d{,3}x", nullptr},  // a quantifier to some versions
        {"\\Q\\d\\d\\E", nullptr},
        {"(ab", nullptr},
        {"\\d{40}", "dddddddddddddddddddddddddddddddd"},  // at most 32 positions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPattern);
        ClassChain chain;
        const bool f = AnalyseClassChain(c.pszPattern, chain);
        EXPECT_EQ(f, c.pszChain != nullptr);
        if (f && c.pszChain) {
            EXPECT_EQ(ChainText(chain), c.pszChain);
        }
    }
}

TEST_F(BulkTest, ChainFinderBothWaysAtEveryAlignment) {
    // Near misses everywhere, the chain once; also a start at every offset
    // of the blocks and rounds the finder works in, and bytes from 0x80 up
    // taken as digits.
    ClassChain chain;
    ASSERT_TRUE(AnalyseClassChain("\\d{3}-\\d{4}", chain));
    std::string s;
    for (int i = 0; s.size() < 9000; ++i)
        s += i % 3 ? "12-3456 " : "123-456x ";
    const size_t ibs[] = {0, 1, 31, 32, 63, 64, 100, 4095, 4096, 4097, 8191, s.size() - 8};
    for (size_t ib : ibs) {
        for (const char* pszHit : {"123-4567", "\xD9\xA0\xD9-\xA1\xD9\xA2\xA3"}) {
            std::string t = s;
            t.replace(ib, 8, pszHit);
            if (ib > 0)
                t[ib - 1] = ' ';  // no digits run on into the chain
            if (ib + 8 < t.size())
                t[ib + 8] = ' ';
            const auto* pb = reinterpret_cast<const BYTE*>(t.data());
            for (bool fReverse : {false, true}) {
                ASSERT_EQ(FindClassChain(pb, t.size(), chain, fReverse), pb + ib)
                    << ib << (fReverse ? " back" : "");
                // Cut one byte short of the chain's end: not there.
                ASSERT_EQ(FindClassChain(pb, ib + 7, chain, fReverse), nullptr) << ib;
            }
        }
    }
    // Two places: the first forward, the last backward.
    std::string t = s;
    t.replace(40, 8, "123-4567");
    t.replace(5000, 8, "987-6543");
    const auto* pb = reinterpret_cast<const BYTE*>(t.data());
    EXPECT_EQ(FindClassChain(pb, t.size(), chain, false), pb + 40);
    EXPECT_EQ(FindClassChain(pb, t.size(), chain, true), pb + 5000);
}

TEST_F(BulkTest, LiteralFinderBothWaysAtEveryAlignment) {
    std::string s(300, '.');
    for (size_t ib = 0; ib + 5 <= s.size(); ++ib) {
        std::string t = s;
        t.replace(ib, 5, ib % 2 ? "AbCdE" : "abcde");
        if (ib + 40 < s.size())
            t.replace(ib + 35, 5, "abcdX");  // first and last differ
        const auto* pb = reinterpret_cast<const BYTE*>(t.data());
        for (bool fReverse : {false, true}) {
            const BYTE* p = FindLiteral(pb, t.size(), reinterpret_cast<const BYTE*>("abcde"), 5,
                                        true, fReverse);
            ASSERT_EQ(p, pb + ib) << ib << (fReverse ? " back" : "");
            p = FindLiteral(pb, t.size(), reinterpret_cast<const BYTE*>(ib % 2 ? "AbCdE" : "abcde"),
                            5, false, fReverse);
            ASSERT_EQ(p, pb + ib) << ib;
        }
        EXPECT_EQ(FindLiteral(pb, t.size(), reinterpret_cast<const BYTE*>("abcdf"), 5, true, false),
                  nullptr);
    }
}

TEST_F(BulkTest, OnlyTheKelvinSignAndTheLongSFoldToASCII) {
    // The literal finder under UTF-8 looks for these two beside the ASCII
    // letters: a character beyond ASCII folding to any other would be
    // missed.
    std::vector<std::pair<ULONG, ULONG>> vFolds;
    for (ULONG ul = 0x80; ul < 0x110000; ++ul)
        if (GpiFoldCase(ul) < 0x80)
            vFolds.emplace_back(ul, GpiFoldCase(ul));
    const std::vector<std::pair<ULONG, ULONG>> want = {{0x17F, 's'}, {0x212A, 'k'}};
    EXPECT_EQ(vFolds, want);
}

TEST_F(BulkTest, NeedleFinderAsAPlainSearchInEveryPage) {
    // Random runs of a few bytes (the needle's in both cases, a page's
    // other letters, the signs' bytes) of every length around the rounds
    // of vectors, searched both ways with each kind of vectors, against a
    // plain search over the stand-ins; the needles' anchors take one byte, two a bit apart
    // (letters in ASCII and EBCDIC) or any two (850's u with diaeresis).
    struct Case {
        const char* pszNeedle;
        bool fNoCase;
        ULONG ulCodePage;
    };
    const Case cases[] = {
        {"XYZZY", false, 1208},
        {"xyzzy", true, 1208},
        {"kelvins", true, 1208},
        {"ks", true, 1208},
        {"k", true, 1208},
        {"a-b", true, 850},
        {"gr\xC3\xBC\xC3\x9F"
         "e",
         true, 850},
        {"\xC3\xBC\xC3\xBC", true, 850},
        {"xyzzy", true, 37},
        {"XY-Z", false, 37},
        {"\xC3\xBC", true, 1252},
        {"\xD0\xBF\xD1\x80\xD0\xB8", true, 915},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pszNeedle << " in " << c.ulCodePage);
        LiteralNeedle n;
        ASSERT_TRUE(PrepareNeedle(n, c.pszNeedle, c.fNoCase, c.ulCodePage));
        // The bytes the runs are made of.
        std::string strAlphabet = InPage(c.pszNeedle, c.ulCodePage) + "\xE2\x84\xAA\xC5\xBF.";
        std::string strUpper = c.pszNeedle;
        for (char& ch : strUpper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        strAlphabet += InPage(strUpper, c.ulCodePage);
        if (c.ulCodePage != 1208)
            strAlphabet += InPage("\xC3\x9C\xD0\x9F\xD0\xA0", c.ulCodePage);
        const size_t cbN = n.strBytes.size();
        const std::string strLower = InPage(c.pszNeedle, c.ulCodePage);
        const std::string strUpperIn = InPage(strUpper, c.ulCodePage);
        // The needle with each letter in either case, one byte spoilt when
        // fMiss.
        auto Variant = [&](bool fMiss) {
            std::string str = strLower;
            for (size_t k = 0; k < str.size() && k < strUpperIn.size(); ++k)
                if (rng() % 2)
                    str[k] = strUpperIn[k];
            if (fMiss)
                str[rng() % str.size()] = '.';
            return str;
        };
        auto Plain = [&](const std::string& t, bool fReverse) -> LONG {
            auto At = [&](size_t j) {
                if (j + cbN <= t.size()) {
                    size_t k = 0;
                    while (k < cbN && n.abStandIn[static_cast<BYTE>(t[j + k])] ==
                                          static_cast<BYTE>(n.strBytes[k]))
                        ++k;
                    if (k == cbN)
                        return true;
                }
                return (n.fKelvin && t.compare(j, 3, "\xE2\x84\xAA") == 0) ||
                       (n.fLongS && t.compare(j, 2, "\xC5\xBF") == 0);
            };
            // A run shorter than the needle holds no match, signs or not.
            for (size_t i = 0; i < t.size() && t.size() >= cbN; ++i) {
                const size_t j = fReverse ? t.size() - 1 - i : i;
                if (At(j))
                    return static_cast<LONG>(j);
            }
            return -1;
        };
        for (size_t cb = 0; cb < 700; cb += 1 + cb / 40) {
            for (int iRun = 0; iRun < 4; ++iRun) {
                std::string t(cb, '.');
                // Mostly dots, so that hits are few and lie anywhere.
                for (char& ch : t)
                    if (rng() % 8 == 0)
                        ch = strAlphabet[rng() % strAlphabet.size()];
                for (int iPut = 0; iPut < 3; ++iPut) {
                    const std::string strPut =
                        iPut == 2 ? std::string(rng() % 2 ? "\xE2\x84\xAA" : "\xC5\xBF")
                                  : Variant(iPut == 0);
                    if (rng() % 2 && strPut.size() <= t.size())
                        t.replace(rng() % (t.size() - strPut.size() + 1), strPut.size(), strPut);
                }
                const auto* pb = reinterpret_cast<const BYTE*>(t.data());
                for (bool fReverse : {false, true}) {
                    const LONG lWant = Plain(t, fReverse);
                    for (FinderVectors fv : {FINDER_PLAIN, FINDER_SSE2, FINDER_AVX2}) {
                        const BYTE* p = FindNeedleUsing(fv, pb, t.size(), n, fReverse);
                        ASSERT_EQ(p ? static_cast<LONG>(p - pb) : -1, lWant)
                            << cb << " bytes" << (fReverse ? " back" : "") << " vectors " << fv;
                    }
                }
            }
        }
    }
}

// A row the reader has not finished: the run waits for its end instead of
// searching the part read so far, so a target cut by a page is still found.
TEST_F(BulkTest, ARowStillBeingReadIsSearchedWhenItIsWhole) {
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += "short\n";
    s += std::string(READ_PAGE - s.size() - 2, '.') + "XYZZY" + std::string(3 * READ_PAGE, '.') +
         "\nend\n";
    const std::string path = Write(s);
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ull = 0;
    ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
    ASSERT_EQ(ull, 101u);  // the long row is the last one indexed, cut by the page

    ScanRun job;
    MakeJob(job, "XYZZY", FALSE, TRUE, 0, FALSE);
    BulkPlan plan = PlanBulk(job.target, 1208, VIEW_TEXT, FALSE);
    std::atomic<bool> fDone{false};
    RowSpan rs{};
    USHORT us = DOC_FAILED;
    std::thread t([&] {
        us = SearchRows(100, FALSE, SCAN_SPAN, FindInSpan, &plan, &rs);
        fDone = true;
    });
    DosSleep(300);
    EXPECT_FALSE(fDone.load()) << "searched a row not read to its end";
    SetReadPace(0, FALSE);
    t.join();
    ASSERT_EQ(us, 0);
    EXPECT_EQ(rs.ulResult, SPAN_HIT);
    EXPECT_EQ(rs.ullHitRow, 100u);
    // And the scan of a loading file finds it with its column.
    StopReader();
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
    EXPECT_EQ(Scan("XYZZY", FALSE, TRUE, 0, FALSE), (Answer{TRUE, 100, READ_PAGE - 602}));
    // Row by row, in the numbered view, the row is tested whole too.
    SetViewMode(VIEW_LINENUM);
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_EQ(OpenDocument(path.c_str(), 51, &ull), 0);
    ScanRun jobNum;
    MakeJob(jobNum, "XYZZY", FALSE, TRUE, 0, FALSE);
    jobNum.lMode = VIEW_LINENUM;
    RunScan(jobNum);
    EXPECT_TRUE(jobNum.fFound);
    EXPECT_EQ(jobNum.ullRow, 100u);
    EXPECT_EQ(jobNum.ullColumn, READ_PAGE - 602 + 5);  // after "101: "
}

// The scan of a file still loading as it reads ahead of the index: the
// reader is held at the open's first lines, so every answer comes from
// the bytes the scan read itself and the lines it counted; they must be
// the answers of the same file loaded whole, on one worker and on several,
// in stretches of a few rows (every kind of row end at their edges) and of
// many.
TEST_F(BulkTest, TheFirstSearchOfAFileStillLoadingAsOnceLoaded) {
    const size_t cb = 2 * SCAN_SPAN + 70000;
    const std::string strHits[] = {"XYZZY", "xYzZy", "123-4567K", "ab XYZZY cd",
                                   "Q",     "YZZ",   "12-3456",   "Y \n Z"};
    struct File {
        unsigned uSeed;
        bool fHighBytes;
        const char* pszHead;  // in front: a byte-order mark, an empty row
        char chLast;          // the last byte (0: as the filler left it)
    };
    const File files[] = {
        {31, false, "", 0},
        {32, true, "\xEF\xBB\xBFQ first\n", 'Q'},
        {33, false, "\r\n\r\r\n", '\r'},
    };
    struct Way {
        ULONG cWorkers;
        ULONGLONG cbStretch;
    };
    const Way ways[] = {{1, 0}, {4, 300}, {3, 4097}, {4, SCAN_SPAN + 1000}};
    int cAhead = 0;
    for (const File& f : files) {
        std::string s = f.pszHead + Filler(cb, f.uSeed, f.fHighBytes);
        std::mt19937 rng(f.uSeed);
        for (size_t k = 0; k < 30; ++k)
            PutAt(s, std::min<size_t>((k * 104729 + 977) % s.size(), s.size() - 12),
                  strHits[rng() % std::size(strHits)]);
        if (f.chLast)
            s.back() = f.chLast;
        const std::string path = Write(s);
        // The answers of the file loaded whole: every hit in turn from a
        // few rows, as Again goes on from each.
        OpenWhole(path);
        struct Want {
            const Target* pt;
            ULONG ulFrom;
            Answer a;
        };
        std::vector<Want> vWant;
        for (const Target& t : kTargets)
            for (ULONG ulStart : {0u, 1u, 7u, 50u}) {
                for (ULONG r = ulStart, c = 0; c < 8; ++c) {
                    const Answer a = RowByRow(t.pszText, t.fRegExp, t.fCase, r, FALSE);
                    vWant.push_back({&t, r, a});
                    if (!a.fFound)
                        break;
                    r = static_cast<ULONG>(a.ullRow + 1);
                }
            }
        StopReader();
        FreeDocument();
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ullReady), 0);
        for (const Want& w : vWant) {
            if (w.ulFrom >= ullReady)
                continue;  // a start row not indexed yet: the document's way
            for (const Way& way : ways) {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << f.uSeed << " " << w.pt->pszText << " from " << w.ulFrom
                             << ", " << way.cWorkers << " workers, stretches of " << way.cbStretch);
                SetScanThreads(way.cWorkers, way.cbStretch);
                ScanRun job;
                MakeJob(job, w.pt->pszText, w.pt->fRegExp, w.pt->fCase, w.ulFrom, FALSE);
                const bool fAhead = RunScanAhead(job);
                SetScanThreads(0, 0);
                cAhead += fAhead;
                if (!fAhead)
                    continue;  // no plan for the target
                const Answer got{job.fFound, job.fFound ? job.ullRow : 0,
                                 job.fFound ? job.ullColumn : 0};
                ASSERT_EQ(got, w.a);
            }
        }
        ULONGLONG cRowsNow = 0;
        ASSERT_EQ(QueryRowsRead(&cRowsNow), 0);
        EXPECT_EQ(cRowsNow, ullReady) << "the reader went on: the answers were not the scan's own";
        // A cancelled scan ends at once, with nothing found.
        ScanRun job;
        MakeJob(job, "XYZZY", FALSE, TRUE, 0, FALSE);
        job.fCancel.store(true);
        ASSERT_TRUE(RunScanAhead(job));
        EXPECT_FALSE(job.fFound);
        SetReadPace(0, FALSE);
        StopReader();
        FreeDocument();
    }
    EXPECT_GT(cAhead, 1000) << "the scan ahead of the index was hardly taken";
}

// Rows the scan's own reading hands to the document: a row longer than a
// stretch and than a long row's window (the scan of a file loading, and of
// one loaded, on several workers), rows the file gained after the open
// that the document has not read (never searched) and ones it has read
// (searched), and a file cut short after it was indexed.
TEST_F(BulkTest, RowsTheScansOwnReadingLeavesToTheDocument) {
    std::string s = Filler(3 * SCAN_SPAN, 41, false);
    PutAt(s, 1000, "Q");
    const size_t ibLong = s.size();
    s += std::string(LONG_ROW + 300000, '.') + "XYZZY" + std::string(1000, '.') + "\n";
    s += Filler(SCAN_SPAN, 42, false);
    PutAt(s, s.size() - 5000, "XYZZY");
    // The rows before a byte, each end counted as the line index does.
    auto RowAt = [&s](size_t ib) {
        ULONGLONG c = 0;
        size_t ibRow = 0;
        for (size_t i = 0; i < ib; ++i)
            if (s[i] == '\n' || (s[i] == '\r' && s[i + 1] != '\n')) {
                ++c;
                ibRow = i + 1;
            }
        return std::pair<ULONGLONG, ULONGLONG>(c, ib - ibRow);
    };
    const ULONGLONG ullLong = RowAt(ibLong).first;
    const std::string path = Write(s);
    // The long row is tested in windows; the references below do not
    // reach it.
    const std::pair<const char*, Answer> wants[] = {
        {"XYZZY", {TRUE, ullLong, LONG_ROW + 300000}},
        {"xyzzy", {TRUE, ullLong, LONG_ROW + 300000}},
        {"Q", {TRUE, RowAt(1000).first, RowAt(1000).second}},
    };
    OpenWhole(path);
    for (const auto& way : {std::pair<ULONG, ULONGLONG>{1, 0}, {4, 5000}}) {
        SetScanThreads(way.first, way.second);
        for (const auto& [psz, want] : wants)
            EXPECT_EQ(Scan(psz, FALSE, psz[0] != 'x', 2, FALSE), want) << psz << " loaded";
        StopReader();
        FreeDocument();
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 51, &ullReady), 0);
        // The scan hurries the held reader where it waits for the index.
        for (const auto& [psz, want] : wants)
            EXPECT_EQ(Scan(psz, FALSE, psz[0] != 'x', 2, FALSE), want) << psz << " loading";
        SetReadPace(0, FALSE);
        OpenWhole(path);
        SetScanThreads(0, 0);
    }
    // Bytes written after the open that the document has not taken in.
    const ULONGLONG cRows = DocRows();
    const ULONG ulPast = static_cast<ULONG>(ullLong + 1);
    std::ofstream(path, std::ios::binary | std::ios::app) << "late QZQZ here\nand Q\n";
    SetScanThreads(4, 5000);
    EXPECT_EQ(Scan("QZQZ", FALSE, TRUE, ulPast, FALSE), (Answer{FALSE, 0, 0}));
    ASSERT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
    for (int i = 0; i < 20000 && DocRows() <= cRows; ++i)
        DosSleep(1);
    EXPECT_EQ(Scan("QZQZ", FALSE, TRUE, ulPast, FALSE), (Answer{TRUE, cRows, 5}));
    EXPECT_EQ(Scan("QZQZ", FALSE, TRUE, ulPast, FALSE),
              RowByRow("QZQZ", FALSE, TRUE, ulPast, FALSE));
    // Cut short after it was indexed: the scan ends where the file does,
    // as the document's own fetches do.
    std::filesystem::resize_file(path, s.size() - 6000);
    EXPECT_EQ(Scan("XYZZY", FALSE, TRUE, ulPast, FALSE),
              RowByRow("XYZZY", FALSE, TRUE, ulPast, FALSE));
    SetScanThreads(0, 0);
}

}  // namespace
