// The record framer against a splitter written from the record layouts,
// on generated data sets fed in blocks cut anywhere and damaged anywhere;
// and Automatic's choice of a format.
#include "document/record_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct Row {
    std::uint64_t text;
    std::uint64_t len;
    std::uint64_t next;
    unsigned seg;
    bool operator==(const Row&) const = default;
};

struct Framing {
    std::vector<Row> rows;
    bool broken = false;
    std::uint64_t at = 0;  // where the structure broke
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.text << "+" << r.len << " next " << r.next << " seg " << r.seg << "}";
}

RecordFormat Format(ULONG ulFormat, ULONG flVariant = 0, ULONG ulLrecl = LRECL_DEFAULT) {
    RecordFormat rf;
    rf.ulFormat = ulFormat;
    rf.flVariant = flVariant;
    rf.ulLrecl = ulLrecl;
    return rf;
}

// ---------------------------------------------------------------------------
// The reference: the whole file at once, byte by byte, from the layouts.
// ---------------------------------------------------------------------------
namespace ref {

// CR, LF or CR LF end a line; a line end at the end of the file starts no
// further line.
void Lines(const Bytes& d, std::size_t from, std::vector<Row>& out) {
    std::size_t start = from;
    std::size_t i = from;
    while (i < d.size()) {
        if (d[i] == 0x0A || d[i] == 0x0D) {
            std::size_t next = i + 1;
            if (d[i] == 0x0D && next < d.size() && d[next] == 0x0A)
                ++next;
            out.push_back({start, i - start, next, 0});
            start = i = next;
        } else {
            ++i;
        }
    }
    if (start < d.size())
        out.push_back({start, d.size() - start, d.size(), 0});
}

void EbcdicLines(const Bytes& d, std::vector<Row>& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] == 0x15 || d[i] == 0x25) {
            out.push_back({start, i - start, i + 1, 0});
            start = i + 1;
        }
    }
    if (start < d.size())
        out.push_back({start, d.size() - start, d.size(), 0});
}

// A descriptor in layout order: b[0] b[1] the length (high byte first),
// b[2] the flags, b[3] zero. Little-endian files store the four reversed.
struct Desc {
    unsigned b[4];
};

Desc ReadDesc(const Bytes& d, std::size_t at, bool little) {
    Desc x{};
    for (int k = 0; k < 4; ++k)
        x.b[k] = d[at + (little ? 3 - k : k)];
    return x;
}

// A record's length with its RDW, or 0 when the RDW is no RDW.
std::size_t RdwLength(const Desc& x, bool exclude) {
    if (x.b[3] != 0 || (x.b[2] & 0xFC) != 0)
        return 0;
    const std::size_t field = x.b[0] * 256 + x.b[1];
    if (field == 0)
        return 0;
    const std::size_t total = field + (exclude ? 4 : 0);
    return total >= 4 && total <= 32760 ? total : 0;
}

// A block's length with its BDW, or 0.
std::uint64_t BdwLength(const Desc& x, bool exclude) {
    std::uint64_t total;
    if (x.b[0] & 0x80) {
        total = (std::uint64_t(x.b[0] & 0x7F) << 24) + (x.b[1] << 16) + (x.b[2] << 8) + x.b[3];
        total += exclude ? 4 : 0;
        return total >= 8 ? total : 0;
    }
    if (x.b[2] != 0 || x.b[3] != 0)
        return 0;
    total = x.b[0] * 256 + x.b[1] + (exclude ? 4 : 0);
    return total >= 8 && total <= 32760 ? total : 0;
}

Framing Split(const Bytes& d, const RecordFormat& rf) {
    Framing f;
    const std::size_t n = d.size();
    const bool little = rf.flVariant & RECV_LITTLE;
    const bool exclude = rf.flVariant & RECV_EXCLUDE;
    auto broke = [&](std::size_t at) {
        f.broken = true;
        f.at = at;
        Lines(d, at, f.rows);
    };
    switch (rf.ulFormat) {
    case RECFM_LINES:
        Lines(d, 0, f.rows);
        break;
    case RECFM_EBCDIC:
        EbcdicLines(d, f.rows);
        break;
    case RECFM_FIXED:
        for (std::size_t s = 0; s < n; s += rf.ulLrecl) {
            const std::size_t e = std::min<std::size_t>(s + rf.ulLrecl, n);
            f.rows.push_back({s, e - s, e, 0});
        }
        break;
    case RECFM_VAR:
        for (std::size_t p = 0; p < n;) {
            if (n - p < 4) {
                broke(p);
                break;
            }
            const Desc x = ReadDesc(d, p, little);
            const std::size_t total = RdwLength(x, exclude);
            if (total == 0 || p + total > n) {
                broke(p);
                break;
            }
            f.rows.push_back({p + 4, total - 4, p + total, x.b[2] & 3});
            p += total;
        }
        break;
    case RECFM_VARBLK:
        for (std::size_t p = 0; p < n && !f.broken;) {
            if (n - p < 4) {
                broke(p);
                break;
            }
            const std::uint64_t block = BdwLength(ReadDesc(d, p, little), exclude);
            if (block == 0) {
                broke(p);
                break;
            }
            const std::uint64_t end = p + block;
            std::size_t q = p + 4;
            while (q < end) {
                // Room for an RDW first: a block that has none left is
                // broken also where the file ends.
                if (end - q < 4 || n - q < 4) {
                    if (end - q >= 4 && q == n)
                        break;  // the file ends between two records
                    broke(q);
                    break;
                }
                const Desc x = ReadDesc(d, q, little);
                const std::size_t total = RdwLength(x, exclude);
                if (total == 0 || q + total > end || q + total > n) {
                    broke(q);
                    break;
                }
                f.rows.push_back({q + 4, total - 4, q + total, x.b[2] & 3});
                q += total;
            }
            p = q;
        }
        break;
    }
    if (f.rows.empty()) {
        // Every byte consumed, none in a record: one empty row at the end.
        f.rows.push_back({n, 0, n, 0});
    }
    return f;
}

}  // namespace ref

// ---------------------------------------------------------------------------
// The framer, fed in blocks
// ---------------------------------------------------------------------------
struct Fed {
    Framing f;
    int cBrokeReports = 0;
    bool refused = false;
};

void Collect(const RecordSpan* prs, PVOID pv) {
    static_cast<std::vector<Row>*>(pv)->push_back(
        {prs->ullText, prs->cbText, prs->ullNext, prs->ulSegment});
}

// Feeds d cut before each offset in cuts (ascending, inside the file).
Fed Feed(const Bytes& d, const RecordFormat& rf, const std::vector<std::size_t>& cuts) {
    Fed r;
    RecordFramer fr;
    InitRecordFramer(&fr, &rf, Collect, &r.f.rows);
    std::size_t from = 0;
    auto block = [&](std::size_t to) {
        const ULONG rc = FrameRecords(&fr, d.data() + from, static_cast<ULONG>(to - from), from);
        r.cBrokeReports += rc == FRAME_BROKE;
        r.refused |= rc == FRAME_REFUSED;
        from = to;
    };
    for (const std::size_t c : cuts)
        block(c);
    block(d.size());
    const ULONG rc = FinishRecords(&fr);
    r.cBrokeReports += rc == FRAME_BROKE;
    r.refused |= rc == FRAME_REFUSED;
    r.f.broken = fr.fBroken;
    r.f.at = fr.ullBreak;
    return r;
}

std::vector<std::size_t> RandomCuts(std::mt19937_64& rng, std::size_t n, std::size_t count) {
    std::vector<std::size_t> cuts;
    if (n == 0)
        return cuts;
    std::uniform_int_distribution<std::size_t> at(0, n);
    for (std::size_t k = 0; k < count; ++k)
        cuts.push_back(at(rng));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

std::vector<std::size_t> EveryByte(std::size_t n) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < n; ++i)
        cuts.push_back(i);
    return cuts;
}

// The framer's rows and break as the reference's, and what holds of any
// framing: rows in order, inside the file, one report of a break.
void ExpectFramedAsReference(const Bytes& d, const RecordFormat& rf, const Fed& fed,
                             const Framing& want, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(fed.refused);
    EXPECT_EQ(fed.f.broken, want.broken);
    if (want.broken) {
        EXPECT_EQ(fed.f.at, want.at);
    }
    EXPECT_EQ(fed.cBrokeReports, want.broken ? 1 : 0);
    ASSERT_EQ(fed.f.rows.size(), want.rows.size());
    for (std::size_t k = 0; k < want.rows.size(); ++k)
        ASSERT_EQ(fed.f.rows[k], want.rows[k]) << "row " << k;
    std::uint64_t prev = 0;
    for (const Row& r : fed.f.rows) {
        ASSERT_LE(r.text + r.len, r.next);
        ASSERT_LE(r.next, d.size());
        ASSERT_GE(r.text, prev);
        prev = r.next;
    }
    (void)rf;
}

// ---------------------------------------------------------------------------
// Data sets. Each gives its bytes and the rows its records make.
// ---------------------------------------------------------------------------
struct DataSet {
    std::string name;
    RecordFormat rf;
    Bytes bytes;
    std::vector<Row> rows;
    std::vector<Bytes> logical;  // spanned sets: the records before splitting
};

BYTE EbcdicTextByte(std::mt19937_64& rng) {
    static const BYTE ab[] = {0x40, 0x40, 0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                              0xC8, 0xC9, 0xD1, 0xD4, 0xD5, 0xD6, 0xD9, 0xE2, 0xE3, 0xE5,
                              0x81, 0x85, 0x89, 0x96, 0xA4, 0xF0, 0xF1, 0xF5, 0x4B, 0x6B};
    return ab[rng() % sizeof ab];
}

Bytes RandomData(std::mt19937_64& rng, std::size_t n, bool text) {
    Bytes b(n);
    for (BYTE& x : b)
        x = text ? EbcdicTextByte(rng) : static_cast<BYTE>(rng());
    return b;
}

void PutDesc(Bytes& out, std::uint32_t word, bool little) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<BYTE>(word >> (little ? 8 * k : 24 - 8 * k)));
}

std::uint32_t RdwWord(std::size_t cbData, unsigned seg, bool exclude) {
    return std::uint32_t(cbData + (exclude ? 0 : 4)) << 16 | seg << 8;
}

DataSet FixedSet(std::mt19937_64& rng, ULONG lrecl, std::size_t count, std::size_t tail) {
    DataSet s{"F " + std::to_string(lrecl), Format(RECFM_FIXED, 0, lrecl), {}, {}, {}};
    s.bytes = RandomData(rng, lrecl * count + tail, true);
    for (std::size_t p = 0; p < s.bytes.size(); p += lrecl) {
        const std::size_t e = std::min<std::size_t>(p + lrecl, s.bytes.size());
        s.rows.push_back({p, e - p, e, 0});
    }
    return s;
}

// Record lengths as data sets have them: mostly short, a few long ones
// (up to the longest a record may be), and, where allowed, empty ones.
std::size_t RecordDataLength(std::mt19937_64& rng, std::size_t cbMin, std::size_t cbMax) {
    const unsigned k = rng() % 100;
    std::size_t n;
    if (k < 3)
        n = cbMin;
    else if (k < 8)
        n = 1000 + rng() % 31756;
    else
        n = 1 + rng() % 200;
    return std::clamp(n, cbMin, cbMax);
}

DataSet VariableSet(std::mt19937_64& rng, ULONG flVariant, std::size_t count) {
    const bool little = flVariant & RECV_LITTLE;
    const bool exclude = flVariant & RECV_EXCLUDE;
    DataSet s{"V", Format(RECFM_VAR, flVariant), {}, {}, {}};
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t n = RecordDataLength(rng, exclude ? 1 : 0, 32756);
        const bool text = rng() % 2;
        PutDesc(s.bytes, RdwWord(n, 0, exclude), little);
        const Bytes data = RandomData(rng, n, text);
        s.rows.push_back({s.bytes.size(), n, s.bytes.size() + n, 0});
        s.bytes.insert(s.bytes.end(), data.begin(), data.end());
    }
    return s;
}

// Blocks of at most cbBlock bytes, each behind its BDW. Spanned: records
// longer than a block continue in the next ones as segments.
DataSet BlockedSet(std::mt19937_64& rng, ULONG flVariant, std::size_t cbBlock, std::size_t count,
                   bool spanned, bool extended) {
    const bool little = flVariant & RECV_LITTLE;
    const bool exclude = flVariant & RECV_EXCLUDE;
    DataSet s{spanned ? "VBS" : "VB", Format(RECFM_VARBLK, flVariant), {}, {}, {}};
    Bytes block;
    std::vector<Row> blockRows;  // offsets inside block, BDW included
    auto flush = [&] {
        if (block.empty())
            return;
        const std::size_t total = block.size() + 4;
        const std::uint32_t word = extended ? std::uint32_t(0x80000000u | (total - exclude * 4))
                                            : std::uint32_t(total - exclude * 4) << 16;
        const std::size_t at = s.bytes.size();
        PutDesc(s.bytes, word, little);
        s.bytes.insert(s.bytes.end(), block.begin(), block.end());
        for (const Row& r : blockRows)
            s.rows.push_back({at + r.text, r.len, at + r.next, r.seg});
        block.clear();
        blockRows.clear();
    };
    auto put = [&](const BYTE* pb, std::size_t n, unsigned seg) {
        PutDesc(block, RdwWord(n, seg, exclude), little);
        blockRows.push_back({block.size() + 4, n, block.size() + 4 + n, seg});
        block.insert(block.end(), pb, pb + n);
    };
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t n = RecordDataLength(rng, exclude ? 1 : 0, spanned ? 3 * cbBlock : cbBlock - 8);
        const Bytes data = RandomData(rng, n, rng() % 2);
        if (spanned)
            s.logical.push_back(data);
        if (!spanned) {
            if (block.size() + 4 + 4 + n > cbBlock)
                flush();
            put(data.data(), n, 0);
            continue;
        }
        // Segments: each fills what its block has left, at least one byte.
        std::size_t done = 0;
        bool first = true;
        for (;;) {
            if (block.size() + 4 + 4 + 1 > cbBlock)
                flush();
            const std::size_t room = cbBlock - 4 - block.size() - 4;
            const std::size_t part = std::min(room, n - done);
            const bool last = done + part == n;
            const unsigned seg = first && last ? SEG_WHOLE
                                 : first       ? SEG_FIRST
                                 : last        ? SEG_LAST
                                               : SEG_MIDDLE;
            put(data.data() + done, part, seg);
            done += part;
            first = false;
            if (last)
                break;
        }
    }
    flush();
    return s;
}

DataSet EbcdicTextSet(std::mt19937_64& rng, std::vector<BYTE> ends, std::size_t count,
                      bool endLast) {
    DataSet s{"EBCDIC text", Format(RECFM_EBCDIC), {}, {}, {}};
    for (std::size_t k = 0; k < count; ++k) {
        // A line may be empty, but not a last one without its end: no
        // bytes follow the last line end then.
        const bool last = k + 1 == count;
        const std::size_t n = rng() % 8 == 0 && (endLast || !last) ? 0 : 1 + rng() % 120;
        const Bytes line = RandomData(rng, n, true);
        const std::size_t at = s.bytes.size();
        s.bytes.insert(s.bytes.end(), line.begin(), line.end());
        if (!last || endLast)
            s.bytes.push_back(ends[rng() % ends.size()]);
        s.rows.push_back({at, n, s.bytes.size(), 0});
    }
    return s;
}

std::vector<DataSet> DataSets() {
    std::mt19937_64 rng(22);
    std::vector<DataSet> v;
    v.push_back(FixedSet(rng, 80, 2000, 0));
    v.push_back(FixedSet(rng, 133, 1500, 57));
    v.push_back(VariableSet(rng, 0, 1500));
    v.back().name = "VB without BDWs";
    v.push_back(VariableSet(rng, RECV_LITTLE, 1500));
    v.back().name = "V little-endian";
    v.push_back(VariableSet(rng, RECV_EXCLUDE, 1500));
    v.back().name = "V lengths exclude the RDW";
    v.push_back(BlockedSet(rng, 0, 27998, 1500, false, false));
    v.push_back(BlockedSet(rng, RECV_LITTLE, 6144, 1500, false, false));
    v.back().name = "VB little-endian";
    v.push_back(BlockedSet(rng, RECV_EXCLUDE, 8000, 1500, false, false));
    v.back().name = "VB lengths exclude the descriptors";
    v.push_back(BlockedSet(rng, 0, 32760, 1500, false, true));
    v.back().name = "VB extended BDWs";
    v.push_back(BlockedSet(rng, 0, 4096, 600, true, false));
    v.push_back(BlockedSet(rng, RECV_LITTLE, 1024, 600, true, false));
    v.back().name = "VBS little-endian";
    v.push_back(EbcdicTextSet(rng, {0x15}, 3000, true));
    v.back().name = "EBCDIC NL text";
    v.push_back(EbcdicTextSet(rng, {0x25}, 3000, false));
    v.back().name = "EBCDIC LF text, last line without its end";
    v.push_back(EbcdicTextSet(rng, {0x15, 0x25}, 3000, true));
    v.back().name = "EBCDIC NL and LF text";
    return v;
}

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

// The CR/LF rule case by case, and cut at every place: a CR LF split by a
// block edge is one line end.
TEST(RecordFramer, LineEndsAsTheLineIndexHasThem) {
    struct Case {
        std::string bytes;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"", {{0, 0, 0, 0}}},
        {"a", {{0, 1, 1, 0}}},
        {"\n", {{0, 0, 1, 0}}},
        {"ab\ncd", {{0, 2, 3, 0}, {3, 2, 5, 0}}},
        {"ab\n", {{0, 2, 3, 0}}},
        {"ab\r", {{0, 2, 3, 0}}},
        {"ab\r\n", {{0, 2, 4, 0}}},
        {"a\r\r\nb", {{0, 1, 2, 0}, {2, 0, 4, 0}, {4, 1, 5, 0}}},
        {"a\n\rb", {{0, 1, 2, 0}, {2, 0, 3, 0}, {3, 1, 4, 0}}},
        {"a\rb\r\n\nc", {{0, 1, 2, 0}, {2, 1, 5, 0}, {5, 0, 6, 0}, {6, 1, 7, 0}}},
        {"\x15\x25", {{0, 2, 2, 0}}},  // NL and LF of EBCDIC are text here
    };
    for (const Case& c : cases) {
        const Bytes d(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ref::Split(d, Format(RECFM_LINES)).rows, c.rows) << "reference: " << c.bytes;
        for (std::size_t cut = 0; cut <= d.size(); ++cut) {
            std::vector<std::size_t> cuts;
            if (cut > 0 && cut < d.size())
                cuts.push_back(cut);
            const Fed fed = Feed(d, Format(RECFM_LINES), cuts);
            EXPECT_EQ(fed.f.rows, c.rows) << c.bytes << " cut at " << cut;
            EXPECT_FALSE(fed.f.broken);
        }
    }
    // And CR/LF-rich noise, in blocks of every size from 1 byte.
    std::mt19937_64 rng(5);
    Bytes d(5000);
    for (BYTE& b : d)
        b = "ab\r\n"[rng() % 4];
    const Framing want = ref::Split(d, Format(RECFM_LINES));
    ExpectFramedAsReference(d, Format(RECFM_LINES), Feed(d, Format(RECFM_LINES), EveryByte(5000)),
                            want, "1-byte blocks");
    for (int k = 0; k < 20; ++k)
        ExpectFramedAsReference(d, Format(RECFM_LINES),
                                Feed(d, Format(RECFM_LINES), RandomCuts(rng, d.size(), 40)), want,
                                "random cuts");
}

// Every data set frames into the records it was made of, however it is cut
// into blocks.
TEST(RecordFramer, DataSetsFrameIntoTheirRecords) {
    std::mt19937_64 rng(7);
    for (const DataSet& s : DataSets()) {
        SCOPED_TRACE(s.name);
        const Framing want = ref::Split(s.bytes, s.rf);
        ASSERT_FALSE(want.broken);
        ASSERT_EQ(want.rows, s.rows) << "the reference splitter disagrees with the generator";
        ExpectFramedAsReference(s.bytes, s.rf, Feed(s.bytes, s.rf, {}), want, "one block");
        for (int k = 0; k < 6; ++k) {
            const std::size_t cCuts = k < 3 ? 1 + rng() % 8 : 200 + rng() % 2000;
            ExpectFramedAsReference(s.bytes, s.rf,
                                    Feed(s.bytes, s.rf, RandomCuts(rng, s.bytes.size(), cCuts)),
                                    want, "random cuts");
        }
        // 1-byte blocks over the first 40000 bytes: descriptors split at
        // each of their bytes.
        Bytes head(s.bytes.begin(), s.bytes.begin() + std::min<std::size_t>(s.bytes.size(), 40000));
        ExpectFramedAsReference(head, s.rf, Feed(head, s.rf, EveryByte(head.size())),
                                ref::Split(head, s.rf), "1-byte blocks");
    }
}

// A spanned record is a row per segment: first, middles, last, in order,
// whose texts joined give the record.
TEST(RecordFramer, SpannedSegmentsJoinIntoTheirRecords) {
    for (const DataSet& s : DataSets()) {
        if (s.logical.empty())
            continue;
        SCOPED_TRACE(s.name);
        const Fed fed = Feed(s.bytes, s.rf, {});
        std::vector<Bytes> joined;
        bool open = false;
        int cSpanned = 0;
        for (const Row& r : fed.f.rows) {
            const Bytes text(s.bytes.begin() + r.text, s.bytes.begin() + r.text + r.len);
            if (r.seg == SEG_WHOLE || r.seg == SEG_FIRST) {
                ASSERT_FALSE(open);
                joined.push_back(text);
                open = r.seg == SEG_FIRST;
                cSpanned += open;
            } else {
                ASSERT_TRUE(open);
                joined.back().insert(joined.back().end(), text.begin(), text.end());
                open = r.seg == SEG_MIDDLE;
            }
        }
        EXPECT_FALSE(open);
        EXPECT_GT(cSpanned, 20);
        EXPECT_TRUE(joined == s.logical);
    }
}

// Damage anywhere: bytes overwritten, the file cut short. The framer
// breaks where the reference does, frames the rest as lines, never puts
// a row past the file, and reports the break once.
TEST(RecordFramer, DamagedDataSetsBreakWhereTheLayoutStopsHolding) {
    std::mt19937_64 rng(11);
    int cBroken = 0;
    int cTrials = 0;
    for (const DataSet& s : DataSets()) {
        SCOPED_TRACE(s.name);
        for (int k = 0; k < 40; ++k) {
            Bytes d = s.bytes;
            const int cHits = 1 + static_cast<int>(rng() % 3);
            for (int h = 0; h < cHits; ++h) {
                const std::size_t at = rng() % d.size();
                // Structure bytes are where damage shows: aim at the first
                // bytes of records half of the time.
                if (rng() % 2 && !s.rows.empty()) {
                    const Row& r = s.rows[rng() % s.rows.size()];
                    d[r.text >= 4 ? r.text - 1 - rng() % 4 : at] = static_cast<BYTE>(rng());
                } else {
                    d[at] = static_cast<BYTE>(rng());
                }
            }
            if (k % 4 == 3)
                d.resize(rng() % d.size());
            const Framing want = ref::Split(d, s.rf);
            cBroken += want.broken;
            ++cTrials;
            ExpectFramedAsReference(d, s.rf, Feed(d, s.rf, RandomCuts(rng, d.size(), rng() % 300)),
                                    want, "damaged, trial " + std::to_string(k));
            if (k < 4) {
                Bytes head(d.begin(), d.begin() + std::min<std::size_t>(d.size(), 8000));
                ExpectFramedAsReference(head, s.rf, Feed(head, s.rf, EveryByte(head.size())),
                                        ref::Split(head, s.rf), "damaged, 1-byte blocks");
            }
        }
    }
    // The damage has to have broken structures to have tested anything.
    EXPECT_GT(cBroken, cTrials / 4);
}

// The breaks the layouts name, each at its descriptor, the rest as lines.
TEST(RecordFramer, EachKindOfBrokenDescriptor) {
    auto bytes = [](std::initializer_list<int> l) {
        Bytes b;
        for (const int x : l)
            b.push_back(static_cast<BYTE>(x));
        return b;
    };
    struct Case {
        const char* what;
        RecordFormat rf;
        Bytes d;
        std::uint64_t at;
        std::size_t cRecords;  // records before the break
    };
    const Case cases[] = {
        {"RDW length zero", Format(RECFM_VAR), bytes({0, 5, 0, 0, 'a', 0, 0, 0, 0, 'b'}), 5, 1},
        {"RDW length below 4", Format(RECFM_VAR), bytes({0, 3, 0, 0, 'a'}), 0, 0},
        {"RDW length above 32760", Format(RECFM_VAR), bytes({0x7F, 0xF9, 0, 0, 'a'}), 0, 0},
        {"RDW fourth byte not zero", Format(RECFM_VAR), bytes({0, 5, 0, 1, 'a'}), 0, 0},
        {"RDW flags beyond the segment", Format(RECFM_VAR), bytes({0, 5, 4, 0, 'a'}), 0, 0},
        {"record past the file", Format(RECFM_VAR), bytes({0, 5, 0, 0, 'a', 0, 9, 0, 0, 'b'}), 5,
         1},
        {"RDW cut by the file's end", Format(RECFM_VAR), bytes({0, 5, 0, 0, 'a', 0, 9}), 5, 1},
        {"BDW length below 8", Format(RECFM_VARBLK), bytes({0, 7, 0, 0, 0, 3, 0}), 0, 0},
        {"BDW third byte not zero", Format(RECFM_VARBLK), bytes({0, 9, 1, 0, 0, 5, 0, 0, 'a'}), 0,
         0},
        {"record past its block", Format(RECFM_VARBLK), bytes({0, 9, 0, 0, 0, 6, 0, 0, 'a', 'b'}),
         4, 0},
        {"block with less room than an RDW left", Format(RECFM_VARBLK),
         bytes({0, 11, 0, 0, 0, 5, 0, 0, 'a', 'x', 'y'}), 9, 1},
        {"... also where the file ends with the record before", Format(RECFM_VARBLK),
         bytes({0, 11, 0, 0, 0, 5, 0, 0, 'a'}), 9, 1},
        {"extended BDW below 8", Format(RECFM_VARBLK), bytes({0x80, 0, 0, 7, 0, 5, 0, 0, 'a'}), 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Framing want = ref::Split(c.d, c.rf);
        ASSERT_TRUE(want.broken);
        EXPECT_EQ(want.at, c.at);
        ExpectFramedAsReference(c.d, c.rf, Feed(c.d, c.rf, {}), want, "one block");
        ExpectFramedAsReference(c.d, c.rf, Feed(c.d, c.rf, EveryByte(c.d.size())), want,
                                "1-byte blocks");
        std::size_t cBefore = 0;
        for (const Row& r : want.rows)
            cBefore += r.next <= c.at;
        EXPECT_EQ(cBefore, c.cRecords);
    }
    // What is not a break: a block the file cuts between two records, and
    // an extended BDW's long block.
    const Bytes cut = bytes({0, 40, 0, 0, 0, 5, 0, 0, 'a'});
    EXPECT_FALSE(Feed(cut, Format(RECFM_VARBLK), {}).f.broken);
    const Bytes ext = bytes({0x80, 0x01, 0, 0, 0, 5, 0, 0, 'a'});
    const Fed fed = Feed(ext, Format(RECFM_VARBLK), {});
    EXPECT_FALSE(fed.f.broken);
    EXPECT_EQ(fed.f.rows, (std::vector<Row>{{8, 1, 9, 0}}));
}

// Blocks out of order, and after the end, are refused; a framer started
// further into a file counts from there.
TEST(RecordFramer, BlocksMustFollowEachOther) {
    const Bytes d = {'a', '\n', 'b', '\n'};
    std::vector<Row> rows;
    RecordFramer fr;
    const RecordFormat rf = Format(RECFM_LINES);
    InitRecordFramer(&fr, &rf, Collect, &rows, 1000);
    EXPECT_EQ(FrameRecords(&fr, d.data(), 2, 0), ULONG(FRAME_REFUSED));
    EXPECT_EQ(FrameRecords(&fr, d.data(), 2, 1000), ULONG(FRAME_OK));
    EXPECT_EQ(FrameRecords(&fr, d.data() + 2, 2, 1003), ULONG(FRAME_REFUSED));
    EXPECT_EQ(FrameRecords(&fr, d.data() + 2, 2, 1002), ULONG(FRAME_OK));
    EXPECT_EQ(FinishRecords(&fr), ULONG(FRAME_OK));
    EXPECT_EQ(FrameRecords(&fr, d.data(), 1, 1004), ULONG(FRAME_REFUSED));
    EXPECT_EQ(FinishRecords(&fr), ULONG(FRAME_REFUSED));
    EXPECT_EQ(rows, (std::vector<Row>{{1000, 1, 1002, 0}, {1002, 1, 1004, 0}}));
}

// Automatic on every data set, on the first 64 KiB of a longer file and on
// a short file whole. The fixed-length sets hold random text, whose columns
// agree no better under their length than under any other: not fixed
// (fixed_detect_test.cpp has data sets laid out in fields).
TEST(RecordFormatDetect, ChoosesTheFormatOfEachDataSet) {
    for (const DataSet& s : DataSets()) {
        SCOPED_TRACE(s.name);
        RecordFormat want = s.rf;
        if (want.ulFormat == RECFM_FIXED)
            want = Format(RECFM_LINES);
        if (want.ulFormat == RECFM_LINES || want.ulFormat == RECFM_EBCDIC)
            want.flVariant = 0;
        const RecordFormat got =
            DetectRecordFormat(s.bytes.data(), static_cast<ULONG>(s.bytes.size()), s.bytes.size());
        EXPECT_EQ(got.ulFormat, want.ulFormat);
        EXPECT_EQ(got.flVariant, want.flVariant);
        // The first three records as a whole file of their own.
        if (s.rows.size() > 3 && want.ulFormat != RECFM_LINES) {
            const std::size_t n = s.rows[2].next;
            const RecordFormat small = DetectRecordFormat(s.bytes.data(), static_cast<ULONG>(n), n);
            EXPECT_EQ(small.ulFormat, want.ulFormat);
            EXPECT_EQ(small.flVariant, want.flVariant);
            // ... and cut inside its last record: no longer a whole chain.
            if (want.ulFormat != RECFM_EBCDIC) {
                const RecordFormat cut =
                    DetectRecordFormat(s.bytes.data(), static_cast<ULONG>(n - 1), n - 1);
                EXPECT_NE(cut.ulFormat, want.ulFormat);
            }
        }
    }
}

TEST(RecordFormatDetect, TextAndNoiseAreLines) {
    std::mt19937_64 rng(3);
    struct Case {
        const char* what;
        Bytes d;
        ULONG want;
    };
    std::string ascii;
    while (ascii.size() < 100000)
        ascii += "The quick brown fox jumps over 13 lazy dogs; 100% sure.\n";
    Bytes noise(200000);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    Bytes shortNoise(64);
    for (BYTE& b : shortNoise)
        b = static_cast<BYTE>(rng() | 0x80);
    Bytes zeros(70000, 0);
    // EBCDIC text without a line end, as a fixed-length data set has it.
    Bytes fixedText = RandomData(rng, 8000, true);
    // EBCDIC text with NL once in about 4 KiB: too few for lines.
    Bytes longLines = RandomData(rng, 60000, true);
    for (std::size_t i = 4000; i < longLines.size(); i += 4000)
        longLines[i] = 0x15;
    Bytes shortText = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x15};
    const Case cases[] = {
        {"ASCII text", Bytes(ascii.begin(), ascii.end()), RECFM_LINES},
        {"binary noise", noise, RECFM_LINES},
        {"short high-bit noise", shortNoise, RECFM_LINES},
        {"zeros", zeros, RECFM_LINES},
        {"empty", {}, RECFM_LINES},
        {"EBCDIC text without line ends", fixedText, RECFM_LINES},
        {"EBCDIC lines of 4 KiB", longLines, RECFM_LINES},
        {"one short EBCDIC line", shortText, RECFM_EBCDIC},
    };
    for (const Case& c : cases) {
        const RecordFormat rf =
            DetectRecordFormat(c.d.data(), static_cast<ULONG>(c.d.size()), c.d.size());
        EXPECT_EQ(rf.ulFormat, c.want) << c.what;
    }
}

}  // namespace
