// Automatic's fixed record length on generated data sets laid out as
// mainframe files are (names and addresses in EBCDIC, zoned and packed
// numbers, binary counters, print lines), and on files it must refuse.
#include "document/record_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using Rng = std::mt19937_64;

// ASCII to EBCDIC (code page 037) for the letters, digits and the few
// punctuation marks the layouts use.
BYTE Ebcdic(char c) {
    if (c >= 'A' && c <= 'I')
        return static_cast<BYTE>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R')
        return static_cast<BYTE>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z')
        return static_cast<BYTE>(0xE2 + (c - 'S'));
    if (c >= 'a' && c <= 'i')
        return static_cast<BYTE>(0x81 + (c - 'a'));
    if (c >= 'j' && c <= 'r')
        return static_cast<BYTE>(0x91 + (c - 'j'));
    if (c >= 's' && c <= 'z')
        return static_cast<BYTE>(0xA2 + (c - 's'));
    if (c >= '0' && c <= '9')
        return static_cast<BYTE>(0xF0 + (c - '0'));
    switch (c) {
    case '.':
        return 0x4B;
    case ',':
        return 0x6B;
    case '-':
        return 0x60;
    case '/':
        return 0x61;
    default:
        return 0x40;
    }
}

const char* const kapszWords[] = {"SMITH",   "JONES",   "MUELLER", "GARCIA",   "ROSSI",  "DUBOIS",
                                  "NOVAK",   "TANAKA",  "OLSEN",   "KOWALSKI", "BROWN",  "MARTIN",
                                  "MAIN ST", "OAK AVE", "HIGH ST", "PARK RD",  "BERLIN", "PARIS",
                                  "CHICAGO", "DALLAS",  "OSAKA",   "MADRID",   "ROMA",   "OSLO"};

// Fields, each appending its bytes for one record.
using Field = std::function<void(Rng&, Bytes&)>;

Field Text(std::size_t n, int cWords = 2) {
    return [n, cWords](Rng& rng, Bytes& out) {
        std::string s;
        const int c = 1 + static_cast<int>(rng() % cWords);
        for (int k = 0; k < c; ++k) {
            if (k)
                s += ' ';
            s += kapszWords[rng() % std::size(kapszWords)];
        }
        s.resize(n, ' ');
        for (const char ch : s)
            out.push_back(Ebcdic(ch));
    };
}

Field Zoned(std::size_t n) {
    return [n](Rng& rng, Bytes& out) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<BYTE>(0xF0 + rng() % 10));
    };
}

// A packed decimal of n bytes: 2n - 1 digits and a sign, small values
// mostly (leading zero digits).
Field Packed(std::size_t n) {
    return [n](Rng& rng, Bytes& out) {
        const std::size_t cDigits = 2 * n - 1;
        const std::size_t cUsed = 1 + rng() % std::min<std::size_t>(cDigits, 7);
        std::vector<int> d(cDigits, 0);
        for (std::size_t i = cDigits - cUsed; i < cDigits; ++i)
            d[i] = static_cast<int>(rng() % 10);
        const int sign = rng() % 4 == 0 ? 0xD : 0xC;
        for (std::size_t i = 0; i < n; ++i) {
            const int hi = d[2 * i];
            const int lo = 2 * i + 1 < cDigits ? d[2 * i + 1] : sign;
            out.push_back(static_cast<BYTE>(hi << 4 | lo));
        }
    };
}

// A big-endian binary counter of n bytes holding a value below 2^bits.
Field Binary(std::size_t n, int bits) {
    return [n, bits](Rng& rng, Bytes& out) {
        const std::uint64_t v = rng() & ((std::uint64_t(1) << bits) - 1);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<BYTE>(i + 8 >= n ? v >> (8 * (n - 1 - i)) : 0));
    };
}

Field Blanks(std::size_t n) {
    return [n](Rng&, Bytes& out) { out.insert(out.end(), n, 0x40); };
}

// An edited amount as a report prints it: " 12,345.67-".
Field Amount(std::size_t n) {
    return [n](Rng& rng, Bytes& out) {
        char sz[32];
        const unsigned v = static_cast<unsigned>(rng() % 10000000);
        std::snprintf(sz, sizeof sz, "%*u,%03u.%02u%c", static_cast<int>(n - 8), v / 100000,
                      (v / 100) % 1000, v % 100, rng() % 5 == 0 ? '-' : ' ');
        std::string s(sz);
        s.resize(n, ' ');
        for (const char ch : s)
            out.push_back(Ebcdic(ch));
    };
}

Field Group(std::vector<Field> fields, int cTimes) {
    return [fields, cTimes](Rng& rng, Bytes& out) {
        for (int k = 0; k < cTimes; ++k)
            for (const Field& f : fields)
                f(rng, out);
    };
}

struct Layout {
    const char* name;
    ULONG lrecl;
    std::vector<Field> fields;
    bool repeatsGroup = false;  // holds one group of fields many times over
};

Bytes Records(const Layout& l, std::size_t count, std::uint64_t seed) {
    Rng rng(seed);
    Bytes b;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = b.size();
        for (const Field& f : l.fields)
            f(rng, b);
        EXPECT_EQ(b.size() - at, l.lrecl) << l.name;
    }
    return b;
}

// A record of many fields of assorted kinds and lengths, none repeated
// in step (a repeated group would be taken for a record of its own).
std::vector<Field> WideRecord(std::size_t cb) {
    Rng rng(32760);
    std::vector<Field> v;
    std::size_t n = 0;
    while (n < cb) {
        const std::size_t k = std::min<std::size_t>(cb - n, 1 + rng() % 40);
        switch (rng() % 4) {
        case 0:
            v.push_back(Text(k));
            break;
        case 1:
            v.push_back(Zoned(k));
            break;
        case 2:
            v.push_back(Packed(k));
            break;
        default:
            v.push_back(Blanks(k));
            break;
        }
        n += k;
    }
    return v;
}

std::vector<Layout> Layouts() {
    return {
        {"customers of 80",
         80,
         {Zoned(8), Text(30), Text(20, 1), Text(2, 1), Zoned(5), Packed(5), Blanks(10)}},
        {"transactions of 45 with packed amounts",
         45,
         {Zoned(10), Zoned(8), Binary(4, 24), Packed(6), Text(1, 1), Zoned(4), Packed(8),
          Text(1, 1), Blanks(3)}},
        {"orders of 60",
         60,
         {Binary(4, 20), Text(25), Packed(7), Packed(3), Text(6, 1), Zoned(8), Blanks(7)}},
        {"keyed records of 64", 64, {Binary(8, 40), Text(40), Packed(8), Binary(8, 16)}},
        {"print lines of 133",
         133,
         {Blanks(1), Text(30), Blanks(4), Zoned(6), Blanks(4), Amount(16), Blanks(4), Amount(16),
          Blanks(4), Text(20, 1), Blanks(28)}},
        {"account histories of 1493",
         1493,
         {Zoned(9), Binary(4, 12),
          Group({Text(30), Packed(8), Zoned(12), Binary(4, 16), Blanks(20)}, 20)},
         true},
        {"statements of 32760", 32760, WideRecord(32760)},
    };
}

// The first bytes of the file as the loader reads them.
ULONG Detected(const Bytes& d) {
    const ULONG cb = static_cast<ULONG>(std::min<std::size_t>(d.size(), DETECT_FIXED_SAMPLE));
    return DetectFixedLength(d.data(), cb, d.size());
}

RecordFormat Automatic(const Bytes& d) {
    const ULONG cb = static_cast<ULONG>(std::min<std::size_t>(d.size(), DETECT_FIXED_SAMPLE));
    return DetectRecordFormat(d.data(), cb, d.size());
}

// Each layout as a long file (only its start is looked at, its size must
// be a multiple) and as a short one read whole, with and without a short
// last record.
TEST(FixedLengthDetect, RecognisesEachLayout) {
    std::uint64_t seed = 1;
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        const std::size_t cLong = std::max<std::size_t>(8, 3 * DETECT_FIXED_SAMPLE / l.lrecl);
        const Bytes big = Records(l, cLong, ++seed);
        EXPECT_EQ(Detected(big), l.lrecl) << "long file";
        const RecordFormat rf = Automatic(big);
        EXPECT_EQ(rf.ulFormat, ULONG(RECFM_FIXED));
        EXPECT_EQ(rf.ulLrecl, l.lrecl);
        if (4 * l.lrecl <= DETECT_FIXED_SAMPLE / 2) {
            Bytes small = Records(l, 12, ++seed);
            EXPECT_EQ(Detected(small), l.lrecl) << "twelve records";
            // A short last record leaves the lengths that divide the
            // size; the group of a record that repeats one scores as well
            // as the record then, and the length is refused.
            const Bytes extra = Records(l, 1, ++seed);
            small.insert(small.end(), extra.begin(), extra.begin() + l.lrecl / 2);
            EXPECT_EQ(Detected(small), l.repeatsGroup ? 0 : l.lrecl) << "and half a record";
        }
    }
}

// What must not be taken for fixed-length records.
TEST(FixedLengthDetect, RefusesWhatHasNoFixedLength) {
    Rng rng(7);
    const Layout customers = Layouts()[0];
    struct Case {
        const char* what;
        Bytes d;
        ULONG wantFormat;  // what Automatic chooses instead
    };
    std::vector<Case> cases;

    std::string ascii;
    while (ascii.size() < 200000)
        ascii += kapszWords[rng() % std::size(kapszWords)] + std::string(rng() % 30, ' ') + "\n";
    cases.push_back({"ASCII text with line ends", Bytes(ascii.begin(), ascii.end()), RECFM_LINES});

    std::string even;
    while (even.size() < 200000) {
        std::string line = kapszWords[rng() % std::size(kapszWords)];
        line.resize(78, ' ');
        even += line + "\r\n";
    }
    cases.push_back({"ASCII lines of one length", Bytes(even.begin(), even.end()), RECFM_LINES});

    // Names and numbers each ended by NL: lines of one length, in EBCDIC.
    const Layout named{"names", 60, {Zoned(8), Text(30), Text(20, 1), Blanks(2)}};
    Bytes ended;
    for (int k = 0; k < 3000; ++k) {
        const Bytes r = Records(named, 1, 100 + k);
        ended.insert(ended.end(), r.begin(), r.end() - 1);
        ended.push_back(EBCDIC_NL);
    }
    cases.push_back({"EBCDIC lines of one length", ended, RECFM_EBCDIC});

    Bytes noise(300000);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    cases.push_back({"random bytes", noise, RECFM_LINES});
    cases.push_back(
        {"random bytes, short", Bytes(noise.begin(), noise.begin() + 5000), RECFM_LINES});
    cases.push_back({"zeros", Bytes(100000, 0), RECFM_LINES});
    cases.push_back({"blanks", Bytes(100000, 0x40), RECFM_LINES});

    // Customer records behind RDWs: variable records of one length stay V.
    Bytes v;
    for (int k = 0; k < 3000; ++k) {
        const Bytes r = Records(customers, 1, 5000 + k);
        v.insert(v.end(), {0x00, 0x54, 0x00, 0x00});
        v.insert(v.end(), r.begin(), r.end());
    }
    cases.push_back({"V records of one length", v, RECFM_VAR});
    // ... and the same blocked, five to a block.
    Bytes vb;
    for (std::size_t k = 0; k < v.size(); k += 5 * 84) {
        const std::size_t n = std::min<std::size_t>(5 * 84, v.size() - k);
        vb.insert(vb.end(), {static_cast<BYTE>((n + 4) >> 8), static_cast<BYTE>(n + 4), 0, 0});
        vb.insert(vb.end(), v.begin() + static_cast<std::ptrdiff_t>(k),
                  v.begin() + static_cast<std::ptrdiff_t>(k + n));
    }
    cases.push_back({"VB records of one length", vb, RECFM_VARBLK});

    // A long file cut inside a record: nothing in what is read says the
    // last record is short.
    Bytes cut = Records(customers, 6000, 9);
    cut.erase(cut.end() - 37, cut.end());
    cases.push_back({"long file cut short", cut, RECFM_LINES});

    // Too few records to tell.
    cases.push_back({"three records", Records(customers, 3, 11), RECFM_LINES});

    // UTF-16 text, whose every second byte is zero.
    Bytes utf16 = {0xFF, 0xFE};
    for (int k = 0; k < 20000; ++k) {
        utf16.push_back(static_cast<BYTE>('a' + rng() % 26));
        utf16.push_back(0);
    }
    cases.push_back({"UTF-16 text", utf16, RECFM_LINES});
    // ... and with line ends but without the mark.
    Bytes utf16Lines;
    for (int k = 0; k < 20000; ++k) {
        const char c = k % 23 == 22 ? '\n' : static_cast<char>('a' + rng() % 26);
        utf16Lines.push_back(static_cast<BYTE>(c));
        utf16Lines.push_back(0);
    }
    cases.push_back({"UTF-16 lines without a byte-order mark", utf16Lines, RECFM_LINES});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.wantFormat != RECFM_VAR && c.wantFormat != RECFM_VARBLK) {
            EXPECT_EQ(Detected(c.d), 0u);
        }
        EXPECT_EQ(Automatic(c.d).ulFormat, c.wantFormat);
    }
}

}  // namespace
