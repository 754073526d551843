// The line index against a plain list of line starts: runs of lines of one
// length (empty lines above all) stored as one code, across the edges of
// groups, chunks, scanned blocks and the hurried reader's pieces, CR LF
// pairs, long lines, files without a last line end, and a file that grows
// in the middle of a run.
#include "doc_fixture.h"

#include <algorithm>
#include <random>

namespace {

// Where each line of s starts (CR LF, a lone CR and a lone LF end a line;
// a terminator that ends the file starts no line), and the width estimate.
struct Reference {
    std::vector<ULONGLONG> starts{0};
    ULONG cchWidest = 0;
};

Reference ReferenceOf(const std::string& s) {
    Reference ref;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n')
            continue;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        if (i + 1 < s.size())
            ref.starts.push_back(i + 1);
    }
    for (std::size_t k = 1; k < ref.starts.size(); ++k)
        ref.cchWidest =
            std::max(ref.cchWidest, LineWidthEstimate(ref.starts[k] - ref.starts[k - 1]));
    return ref;
}

std::string Times(const std::string& s, std::size_t c) {
    std::string out;
    out.reserve(s.size() * c);
    for (std::size_t i = 0; i < c; ++i)
        out += s;
    return out;
}

std::string LogLines(std::size_t c, std::mt19937& rng) {
    std::string out;
    for (std::size_t i = 0; i < c; ++i)
        out += "12:00:" + std::to_string(i) + " INFO " + std::string(rng() % 40, 'x') + "\n";
    return out;
}

// Files whose lines come in runs of one length, each named.
struct RunFile {
    const char* pszName;
    std::string bytes;
};

std::vector<RunFile> RunFiles() {
    std::mt19937 rng(32);
    std::vector<RunFile> v;
    v.push_back({"only LF empty lines, past two chunks", Times("\n", 2 * LINE_CHUNK + 300)});
    v.push_back({"only CR LF empty lines", Times("\r\n", LINE_CHUNK + 77)});
    v.push_back({"only lone CR empty lines", Times("\r", 1000)});
    v.push_back({"a run at the start", Times("\n", 1000) + LogLines(500, rng)});
    v.push_back({"a run at the end", LogLines(500, rng) + Times("\n", 1001)});
    v.push_back({"a run across a chunk's edge",
                 LogLines(LINE_CHUNK - 40, rng) + Times("\n", 200) + LogLines(50, rng)});
    v.push_back({"no last line end after a run", Times("\n", 700) + "tail"});
    v.push_back({"mixed CR LF runs", Times("a\r\n", 300) + Times("\r\n", 129) + Times("\n", 3) +
                                         Times("\r", 2) + Times("\r\n\n", 100) +
                                         Times("bb\r\n", 5) + "\r"});
    v.push_back({"runs of long lines", Times(std::string(300, 'y') + "\n", 400) +
                                           Times(std::string(70000, 'z') + "\r\n", 4) +
                                           Times("\n", 5)});
    v.push_back({"runs of one, two and three lines", "\n\na\n\n\nbb\nbb\ncc\n\n"});
    // Eight steps of 64 empty lines fill the scanner's batch for its sink
    // exactly; a lone CR then takes the slow path.
    v.push_back(
        {"a batch filled by empty lines", Times("\n", 512) + "x\r" + std::string(200, 'y')});
    // Runs of random lengths and line lengths, with every terminator.
    std::string s;
    const char* const apszEnd[] = {"\n", "\r\n", "\r"};
    while (s.size() < 3 * READ_BLOCK) {
        const std::string line =
            std::string(rng() % 4 == 0 ? 0 : rng() % 300, 'r') + apszEnd[rng() % 3];
        s += Times(line, rng() % 3 == 0 ? rng() % 5000 : rng() % 4);
    }
    v.push_back({"random runs", s});
    return v;
}

// The index's answers against the reference: the start of every line, and
// the line of offsets in and around runs, with the bounds the callers give.
void ExpectSameIndex(const LineIndex* pli, ULONGLONG cLines, const Reference& ref,
                     ULONGLONG cbFile) {
    ASSERT_EQ(cLines, ref.starts.size());
    for (ULONGLONG ull = 0; ull < cLines; ++ull)
        ASSERT_EQ(IndexLineStart(pli, ull), ref.starts[ull]) << "line " << ull;
    std::mt19937_64 rng(cbFile);
    auto LineOf = [&](ULONGLONG ib) {
        return static_cast<ULONGLONG>(std::upper_bound(ref.starts.begin(), ref.starts.end(), ib) -
                                      ref.starts.begin() - 1);
    };
    const ULONGLONG cbStep = std::max<ULONGLONG>(1, cbFile / 20000);
    for (ULONGLONG ib = 0; ib < cbFile; ib += 1 + rng() % (2 * cbStep)) {
        const ULONGLONG ullWant = LineOf(ib);
        ASSERT_EQ(LineOfOffset(pli, ib, 0, cLines), ullWant) << "offset " << ib;
        // A range that holds the line, and one that ends before it.
        const ULONGLONG ullLow = ullWant - std::min<ULONGLONG>(ullWant, rng() % 300);
        const ULONGLONG ullHigh = std::min<ULONGLONG>(cLines, ullWant + 1 + rng() % 300);
        ASSERT_EQ(LineOfOffset(pli, ib, ullLow, ullHigh), ullWant) << "offset " << ib;
        if (ullWant > ullLow + 1) {
            ASSERT_EQ(LineOfOffset(pli, ib, ullLow, ullWant - 1), ullWant - 2) << "offset " << ib;
        }
    }
}

// The index of s as the reader builds it from blocks ending at each of
// ends: each block scanned into codes, then appended; fSink: the starts
// taken through the scanners' sink (another format's scanner), which finds
// runs of lines of any one length.
void BuildIndex(LineIndex* pli, const std::string& s, const std::vector<std::size_t>& ends,
                PULONG pcchWidest, bool fSink = false) {
    ASSERT_TRUE(AllocLineIndex(pli, s.size()));
    std::vector<BYTE> vbCodes(READ_BLOCK + 64);
    StretchLines sl;
    sl.pbCodes = vbCodes.data();
    ULONG fPending = PENDING_NONE;
    std::size_t ib = 0;
    for (std::size_t ibEnd : ends) {
        sl.ullOrigin = ib > 0 ? ib - 1 : 0;
        sl.Reset();
        const BYTE* pb = reinterpret_cast<const BYTE*>(s.data()) + ib;
        const ULONG cb = static_cast<ULONG>(ibEnd - ib);
        if (fSink)
            ScanLineStarts(pb, cb, ib, &fPending, KeepStretchStarts, &sl);
        else
            ScanStretchLines(pb, cb, ib, &fPending, &sl);
        sl.Close();
        ASSERT_LE(sl.cbCodes, ibEnd - ib + 16);
        ASSERT_TRUE(AppendStretchLines(pli, &sl, sl.ullOrigin, pcchWidest));
        ib = ibEnd;
    }
    PublishLines(pli);
}

}  // namespace

// Every file in blocks cut at random, at every multiple of 64 bytes near a
// run's edge, and in blocks of the hurried reader's size.
TEST(LineRuns, TheIndexAnswersAsAListOfStarts) {
    std::mt19937 rng(6);
    for (const RunFile& f : RunFiles()) {
        const Reference ref = ReferenceOf(f.bytes);
        std::vector<std::vector<std::size_t>> cuts(3);
        for (std::size_t ib = 0; ib < f.bytes.size();) {
            ib = std::min(f.bytes.size(), ib + 1 + rng() % 5000);
            cuts[0].push_back(ib);
        }
        for (std::size_t ib = 0; ib < f.bytes.size();) {
            ib = std::min(f.bytes.size(), ib + 63 + rng() % 3);
            cuts[1].push_back(ib);
        }
        for (std::size_t ib = 0; ib < f.bytes.size();) {
            ib = std::min<std::size_t>(f.bytes.size(), ib + READ_BLOCK);
            cuts[2].push_back(ib);
        }
        for (const auto& ends : cuts) {
            for (bool fSink : {false, true}) {
                SCOPED_TRACE(::testing::Message() << f.pszName << ", " << ends.size() << " blocks"
                                                  << (fSink ? ", through the sink" : ""));
                LineIndex li;
                ULONG cchWidest = 0;
                BuildIndex(&li, f.bytes, ends, &cchWidest, fSink);
                ExpectSameIndex(&li, li.cWritten, ref, f.bytes.size());
                EXPECT_EQ(cchWidest, ref.cchWidest);
                FreeLineIndex(&li);
            }
        }
    }
}

// Starts appended one by one (as records are) between stretches: a run a
// stretch brings goes on in the group the single starts left open.
TEST(LineRuns, SingleStartsAndStretchesMix) {
    const std::string s = Times("\n", 1000);
    LineIndex li;
    ASSERT_TRUE(AllocLineIndex(&li, s.size()));
    std::vector<BYTE> vbCodes(READ_BLOCK + 64);
    StretchLines sl;
    sl.pbCodes = vbCodes.data();
    ULONG cchWidest = 0;
    ULONGLONG ib = 1;
    for (ULONG cSingle : {1u, 126u, 3u, 200u}) {
        for (ULONG i = 0; i < cSingle; ++i)
            ASSERT_TRUE(AppendLineStart(&li, ib++));
        sl.ullOrigin = ib - 1;
        sl.Reset();
        for (ULONG i = 0; i < 100; ++i)
            sl.Add(static_cast<ULONG>(ib++ - sl.ullOrigin));
        sl.Close();
        ASSERT_TRUE(AppendStretchLines(&li, &sl, sl.ullOrigin, &cchWidest));
    }
    PublishLines(&li);
    Reference ref;
    for (ULONGLONG ull = 1; ull < ib; ++ull)
        ref.starts.push_back(ull);
    ExpectSameIndex(&li, li.cWritten, ref, ib);
    EXPECT_EQ(cchWidest, 1u);
    FreeLineIndex(&li);
}

// Through the reader, hurried and resting: runs across the pieces' edges
// (a CR LF pair split by one among them) and the rows the views fetch.
TEST_F(DocTest, RunsOfEmptyLinesAcrossTheReadersPieces) {
    std::vector<RunFile> files;
    files.push_back({"LF", Times("\n", 3 * READ_BLOCK + 5)});
    std::string strCrlf(1, 'x');  // every piece's edge splits a CR LF pair
    strCrlf += Times("\r\n", 3 * READ_BLOCK / 2);
    files.push_back({"CR LF split at each edge", strCrlf});
    files.push_back({"a run ending at an edge", Times("\n", READ_BLOCK) + "text\nmore"});
    files.push_back(
        {"a batch filled by empty lines", Times("\n", 512) + "x\r" + std::string(200, 'y')});
    for (const RunFile& f : files) {
        for (ULONG ulPace : {0ul, 1ul}) {
            SCOPED_TRACE(::testing::Message() << f.pszName << ", pace " << ulPace);
            SetReadPace(ulPace, FALSE);
            OpenWhole(Write(f.bytes), 1);
            const Reference ref = ReferenceOf(f.bytes);
            ExpectSameIndex(&doc.index, doc.cLines, ref, f.bytes.size());
            EXPECT_EQ(doc.cchWidest, ref.cchWidest);
            // The first and the last row, without their terminators.
            for (ULONGLONG ull : {ULONGLONG{0}, doc.cLines - 1}) {
                const std::size_t ib = ref.starts[ull];
                const std::size_t ibEnd =
                    ull + 1 < ref.starts.size() ? ref.starts[ull + 1] : f.bytes.size();
                std::string str = f.bytes.substr(ib, ibEnd - ib);
                while (!str.empty() && (str.back() == '\n' || str.back() == '\r'))
                    str.pop_back();
                EXPECT_EQ(Row(static_cast<ULONG>(ull)), str) << "row " << ull;
            }
            StopReader();
            FreeDocument();
        }
    }
    SetReadPace(0, FALSE);
}

// A followed file that grows in the middle of a run of empty lines, then
// ends it: the run goes on where it was cut.
TEST_F(DocTest, AFileGrowsInTheMiddleOfARun) {
    std::string s = "head\n" + Times("\n", 5000);
    const std::string path = Write(s);
    OpenWhole(path);
    for (const std::string& strMore : {Times("\n", 3000), Times("\r\n", 200) + "\r",
                                       Times("\n", 2 * READ_BLOCK + 1), std::string("end")}) {
        s += strMore;
        std::ofstream(path, std::ios::binary | std::ios::app) << strMore;
        ASSERT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
        ASSERT_TRUE(WaitComplete());
        const Reference ref = ReferenceOf(s);
        ExpectSameIndex(&doc.index, doc.cLines, ref, s.size());
    }
    EXPECT_EQ(Row(static_cast<ULONG>(doc.cLines - 1)), "end");
}
