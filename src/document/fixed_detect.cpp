// Automatic's guess of a fixed record length: the length under which the
// columns of the records hold the same kind of byte from record to record.
//
// Every byte is put in a class (EBCDIC blank, letter, digit, packed
// decimal, zero, other binary). Cut into records of L bytes, a column of a
// fixed-length data set holds one kind of field in every record, so two
// records picked at random mostly agree on the class of its byte; under a
// wrong length the columns mix the fields and agree only as often as two
// bytes picked anywhere in the sample do. The agreement beyond that
// chance, as a share of what it could be (kappa: 0 by chance, 1 when every
// column holds one class), scores each length.
//
// The lengths tried are those that divide the file's size; where the
// sample is the whole file and none of those stands out, also a few
// others (the best by a quick look at the agreement of bytes L apart, with
// room for eight records), whose short last record must itself keep to
// the columns. The smallest length scoring about as well as the best wins
// (its multiples score as well), if it scores well enough and clearly
// better than every length that is not one of its multiples.
#include "document/record_format.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

enum ByteClass : BYTE { BC_BLANK, BC_LETTER, BC_DIGIT, BC_PACKED, BC_ZERO, BC_OTHER, BC_COUNT };

constexpr std::array<BYTE, 256> MakeClasses() {
    std::array<BYTE, 256> a{};
    for (int b = 0; b < 256; ++b) {
        const int hi = b >> 4, lo = b & 15;
        const bool fLetterRow =
            hi == 0x8 || hi == 0x9 || hi == 0xA || hi == 0xC || hi == 0xD || hi == 0xE;
        const bool fLetter =
            fLetterRow && lo >= 1 && lo <= 9 && !((hi == 0xA || hi == 0xE) && lo == 1);
        BYTE c;
        if (b == 0x40)
            c = BC_BLANK;
        else if (b == 0)
            c = BC_ZERO;
        else if (hi == 0xF && lo <= 9)
            c = BC_DIGIT;
        else if (fLetter)
            c = BC_LETTER;
        else if (hi <= 9 && (lo <= 9 || lo == 0xC || lo == 0xD || lo == 0xF))
            c = BC_PACKED;  // two digits, or a digit and a sign
        else
            c = BC_OTHER;
        a[static_cast<std::size_t>(b)] = c;
    }
    return a;
}

constexpr std::array<BYTE, 256> kabClass = MakeClasses();

constexpr ULONG MIN_RECORDS = 4;        // whole records the sample must hold
constexpr ULONG MIN_RECORDS_SHORT = 8;  // ... before a short last record: with fewer,
                                        // lengths near a multiple agree nearly as well
constexpr double KAPPA_MIN = 0.5;       // the agreement a length needs
constexpr double KAPPA_TIE = 0.05;      // this near the best counts as as good
constexpr double KAPPA_MARGIN = 0.25;   // ... and this far above any other length
constexpr double CHANCE_MAX = 0.95;     // a sample of one kind of byte tells nothing
constexpr double SHORT_SLACK = 0.15;    // a short last record may agree this much less
constexpr ULONG WIDE_UNIT_MAX = 4;      // the longest unit of a wide text encoding
constexpr ULONG SCORE_BYTES = 65536;    // bytes of records a length is scored on
constexpr ULONG PROBES = 1024;          // bytes compared per length in the quick look
constexpr ULONG QUICK_CANDIDATES = 8;   // lengths the quick look hands on

bool IsLineEnd(BYTE b) {
    return b == 0x0A || b == 0x0D || b == EBCDIC_NL || b == EBCDIC_LF;
}

struct Score {
    ULONG ulLrecl;
    double kappa;
};

// Kappa of the records of ulLrecl bytes in [pb, pb + cb) (whole records
// only), given the chance agreement dChance; -1 when a short last record
// cbShort bytes long at pbShort does not follow the columns.
double KappaOf(const BYTE* pb, ULONG cb, ULONG ulLrecl, double dChance, const BYTE* pbShort,
               ULONG cbShort, std::vector<ULONG>& vCounts) {
    const ULONG n = cb / ulLrecl;
    vCounts.assign(static_cast<std::size_t>(ulLrecl) * BC_COUNT, 0);
    for (ULONG r = 0; r < n; ++r) {
        const BYTE* p = pb + static_cast<std::size_t>(r) * ulLrecl;
        ULONG* pc = vCounts.data();
        for (ULONG i = 0; i < ulLrecl; ++i, pc += BC_COUNT)
            ++pc[kabClass[p[i]]];
    }
    double dSum = 0;
    for (std::size_t k = 0; k < vCounts.size(); ++k)
        dSum += static_cast<double>(vCounts[k]) * (vCounts[k] - 1.0);
    const double dAgree = dSum / (static_cast<double>(ulLrecl) * n * (n - 1.0));
    if (cbShort != 0) {
        // The short record's bytes must hold the most common class of their
        // columns about as often as the whole records' bytes do.
        ULONG cHeld = 0;
        double dExpected = 0;
        for (ULONG i = 0; i < cbShort; ++i) {
            const ULONG* pc = vCounts.data() + static_cast<std::size_t>(i) * BC_COUNT;
            const ULONG* pcMost = std::max_element(pc, pc + BC_COUNT);
            cHeld += kabClass[pbShort[i]] == static_cast<BYTE>(pcMost - pc);
            dExpected += static_cast<double>(*pcMost) / n;
        }
        if (cHeld < dExpected - SHORT_SLACK * cbShort)
            return -1;
    }
    return (dAgree - dChance) / (1 - dChance);
}

// The agreement of the classes of bytes ulLrecl apart at PROBES places.
ULONG QuickAgreement(const BYTE* pb, ULONG cb, ULONG ulLrecl) {
    const ULONG cSpan = cb - ulLrecl;
    const ULONG ulStep = std::max<ULONG>(1, cSpan / PROBES);
    ULONG c = 0;
    for (ULONG i = 0; i < cSpan; i += ulStep)
        c += kabClass[pb[i]] == kabClass[pb[i + ulLrecl]];
    return c;
}

// The length the scores single out, or 0: the smallest scoring about as
// well as the best, when it scores well and clearly better than every
// length that is not its multiple.
ULONG ChooseLength(std::vector<Score>& vScores) {
    if (vScores.empty())
        return 0;
    std::sort(vScores.begin(), vScores.end(),
              [](const Score& a, const Score& b) { return a.ulLrecl < b.ulLrecl; });
    double dBest = -1;
    for (const Score& s : vScores)
        dBest = std::max(dBest, s.kappa);
    if (dBest < KAPPA_MIN)
        return 0;
    ULONG ulChosen = 0;
    double dChosen = 0;
    for (const Score& s : vScores) {
        if (s.kappa >= dBest - KAPPA_TIE) {
            ulChosen = s.ulLrecl;
            dChosen = s.kappa;
            break;
        }
    }
    double dOther = 0;
    for (const Score& s : vScores)
        if (s.ulLrecl % ulChosen != 0)
            dOther = std::max(dOther, s.kappa);
    return dChosen >= KAPPA_MIN && dChosen - dOther >= KAPPA_MARGIN ? ulChosen : 0;
}

}  // namespace

ULONG DetectFixedLength(const BYTE* pb, ULONG cb, ULONGLONG cbFile) {
    if (cb > cbFile)
        cb = static_cast<ULONG>(cbFile);
    if (cb > DETECT_FIXED_SAMPLE)
        cb = DETECT_FIXED_SAMPLE;
    if (cb < 2 * MIN_RECORDS)
        return 0;
    // A byte-order mark opens text, whose two-byte units would agree.
    if ((pb[0] == 0xFF && pb[1] == 0xFE) || (pb[0] == 0xFE && pb[1] == 0xFF) ||
        (cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF))
        return 0;
    const bool fWholeFile = cb == cbFile;
    const ULONG ulMax = std::min<ULONG>(LRECL_MAX, cb / MIN_RECORDS);

    // Lengths to score: the divisors of the size, and for a whole file the
    // best of the others by the quick look.
    std::vector<ULONG> vTry;
    std::vector<std::pair<ULONG, ULONG>> vQuick;
    for (ULONG l = LRECL_MIN; l <= ulMax; ++l) {
        if (cbFile % l == 0)
            vTry.push_back(l);
        else if (fWholeFile && l <= cb / MIN_RECORDS_SHORT)
            vQuick.emplace_back(QuickAgreement(pb, cb, l), l);
    }
    // The best by the quick look, none a multiple of one taken before it
    // (the multiples of a length agree as well as it does).
    std::stable_sort(vQuick.begin(), vQuick.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ULONG> vTaken;
    for (const auto& q : vQuick) {
        if (vTaken.size() == QUICK_CANDIDATES)
            break;
        if (std::none_of(vTaken.begin(), vTaken.end(), [&](ULONG l) { return q.second % l == 0; }))
            vTaken.push_back(q.second);
    }
    vTry.insert(vTry.end(), vTaken.begin(), vTaken.end());
    if (vTry.empty())
        return 0;

    // Chance agreement: of two bytes anywhere in the sample.
    ULONG acClass[BC_COUNT] = {};
    for (ULONG i = 0; i < cb; ++i)
        ++acClass[kabClass[pb[i]]];
    double dChance = 0;
    for (const ULONG c : acClass)
        dChance += (static_cast<double>(c) / cb) * (static_cast<double>(c) / cb);
    if (dChance >= CHANCE_MAX)
        return 0;

    std::vector<Score> vWhole, vShort;
    std::vector<ULONG> vCounts;
    for (const ULONG l : vTry) {
        const ULONG cbWhole = cb - cb % l;
        const ULONG cbShort = fWholeFile ? cb % l : 0;
        // The records of the first SCORE_BYTES suffice where they are many;
        // a short last record is held against all of them.
        const ULONG cbScored =
            cbShort != 0
                ? cbWhole
                : std::min(cbWhole, std::max(SCORE_BYTES - SCORE_BYTES % l, MIN_RECORDS * l));
        const double k = KappaOf(pb, cbScored, l, dChance, pb + cbWhole, cbShort, vCounts);
        if (k > -1)
            (cbShort == 0 ? vWhole : vShort).push_back({l, k});
    }
    // A length that divides the size first; one that leaves a short last
    // record only where none does.
    ULONG ulChosen = ChooseLength(vWhole);
    if (ulChosen == 0) {
        vShort.insert(vShort.end(), vWhole.begin(), vWhole.end());
        ulChosen = ChooseLength(vShort);
    }
    if (ulChosen == 0)
        return 0;

    // Records that end in a line end are lines of one length: text.
    const ULONG n = cb / ulChosen;
    ULONG cEnded = 0;
    for (ULONG r = 0; r < n; ++r)
        cEnded += IsLineEnd(pb[static_cast<std::size_t>(r + 1) * ulChosen - 1]);
    if (cEnded * 2 >= n)
        return 0;
    // Units of two or four bytes with LFs among them: text in UTF-16 or
    // UTF-32 with its line ends, whose zero high bytes agree.
    if (ulChosen <= WIDE_UNIT_MAX) {
        ULONG cLf = 0;
        for (ULONG i = 0; i < cb; ++i)
            cLf += pb[i] == 0x0A;
        if (cLf >= std::max<ULONG>(1, cb / 1024))
            return 0;
    }
    return ulChosen;
}
