// UTF-16 text and byte-order marks in the document: which files are
// UTF-16, where their lines start (also when a unit or a CR LF is split by
// a block's or a piece's edge), their rows as UTF-8, the mark left out,
// the hex view's bytes, a search over runs of rows.
#include "doc_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The UTF-16 bytes of an ASCII or Latin-1 string (each char one unit).
std::string U16(const std::string& s, bool fBE) {
    std::string out;
    for (unsigned char c : s) {
        if (fBE) {
            out.push_back('\0');
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(c));
            out.push_back('\0');
        }
    }
    return out;
}

std::string Unit(unsigned u, bool fBE) {
    std::string out(2, '\0');
    out[fBE ? 0 : 1] = static_cast<char>(u >> 8);
    out[fBE ? 1 : 0] = static_cast<char>(u & 0xFF);
    return out;
}

BOOL KeepStarts(const ULONGLONG* pull, ULONG c, PVOID pv) {
    auto* pv2 = static_cast<std::vector<ULONGLONG>*>(pv);
    pv2->insert(pv2->end(), pull, pull + c);
    return TRUE;
}

std::vector<ULONGLONG> ScanInTwo(const std::string& s, size_t cut, bool fBE) {
    std::vector<ULONGLONG> v;
    ULONG fPending = PENDING_NONE;
    auto pfn = fBE ? ScanUtf16BeStarts : ScanUtf16LeStarts;
    const BYTE* pb = reinterpret_cast<const BYTE*>(s.data());
    pfn(pb, static_cast<ULONG>(cut), 0, &fPending, KeepStarts, &v);
    pfn(pb + cut, static_cast<ULONG>(s.size() - cut), cut, &fPending, KeepStarts, &v);
    return v;
}

class Utf16Doc : public DocTest {
protected:
    void TearDown() override {
        SetDocEncoding(DOCENC_BYTES, FALSE);
        DocTest::TearDown();
    }
};

}  // namespace

TEST(Utf16Scan, LineStartsWhereverTheBlockEdgeFalls) {
    for (bool fBE : {false, true}) {
        // CR LF, a lone CR, a lone LF, a unit whose high byte is 0x0A or
        // 0x0D (no line end), and a CR LF at the end that starts no row.
        const std::string s =
            U16("ab\r\ncd\ref\ng", fBE) + Unit(0x0A0D, fBE) + Unit(0x0D0A, fBE) + U16("h\r\n", fBE);
        const std::vector<ULONGLONG> want = {8, 14, 20};
        for (size_t cut = 0; cut <= s.size(); ++cut)
            EXPECT_EQ(ScanInTwo(s, cut, fBE), want) << (fBE ? "BE" : "LE") << " cut at " << cut;
    }
}

TEST(Utf16Detect, MarksZerosAndBinary) {
    const std::string sLatin = "Ünïcödé text, mostly ASCII\r\n";
    std::string sBinary;
    for (int i = 0; i < 4096; ++i)
        sBinary.push_back(static_cast<char>(i % 7 == 0 ? 0 : (i * 37) & 0xFF));
    std::string sInts;  // 16-bit counts: a zero beside every byte, but no text
    for (int i = 0; i < 2048; ++i)
        sInts += Unit(static_cast<unsigned>(i % 20), false);
    std::string sWords;  // 32-bit little-endian words: zeros on both sides
    for (int i = 0; i < 1024; ++i)
        sWords += std::string("A\0\0\0", 4);
    const struct {
        std::string bytes;
        ULONG ulWant;
        const char* pszWhat;
    } aCases[] = {
        {"\xFF\xFE" + U16("hi", false), DOCENC_UTF16LE, "LE mark"},
        {"\xFE\xFF" + U16("hi", true), DOCENC_UTF16BE, "BE mark"},
        {"\xFF\xFE", DOCENC_UTF16LE, "a mark alone"},
        {"\xEF\xBB\xBFhello", DOCENC_UTF8, "UTF-8 mark"},
        {U16("hello world\r\nsecond line\r\n", false), DOCENC_UTF16LE, "LE without a mark"},
        {U16("hello world\r\nsecond line\r\n", true), DOCENC_UTF16BE, "BE without a mark"},
        {"hello world\r\n", DOCENC_BYTES, "ASCII"},
        {sLatin, DOCENC_BYTES, "UTF-8 text"},
        {sBinary, DOCENC_BYTES, "binary with zeros"},
        {sInts, DOCENC_BYTES, "16-bit numbers"},
        {sWords, DOCENC_BYTES, "32-bit words"},
        {"", DOCENC_BYTES, "empty"},
        {std::string("a\0", 2), DOCENC_BYTES, "too short to tell"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(DetectTextEncoding(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                     static_cast<ULONG>(c.bytes.size())),
                  c.ulWant)
            << c.pszWhat;
}

TEST(Utf16Convert, SurrogatesAndHalfUnits) {
    const struct {
        std::string bytes;
        std::string strWant;
        const char* pszWhat;
    } aCases[] = {
        {Unit(0x41, false) + Unit(0xE9, false) + Unit(0x20AC, false), "A\xC3\xA9\xE2\x82\xAC",
         "ASCII, Latin-1, BMP"},
        {Unit(0xD83D, false) + Unit(0xDE00, false), "\xF0\x9F\x98\x80", "a surrogate pair"},
        {Unit(0xD83D, false) + Unit(0x41, false),
         "\xEF\xBF\xBD"
         "A",
         "a lone high surrogate"},
        {Unit(0xDE00, false), "\xEF\xBF\xBD", "a lone low surrogate"},
        {Unit(0x41, false) + "B", "A\xEF\xBF\xBD", "half a unit at the end"},
        {Unit(0, false), std::string(1, '\0'), "NUL"},
    };
    for (const auto& c : aCases) {
        std::vector<char> out(c.bytes.size() / 2 * 3 + 4);
        const ULONG cb = Utf16ToUtf8(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                     static_cast<ULONG>(c.bytes.size()), FALSE, out.data());
        EXPECT_EQ(std::string(out.data(), cb), c.strWant) << c.pszWhat;
    }
}

TEST_F(Utf16Doc, RowsAsUtf8WithAndWithoutAMark) {
    for (bool fBE : {false, true}) {
        for (bool fMark : {false, true}) {
            const std::string sMark = fMark ? Unit(0xFEFF, fBE) : std::string();
            std::string sFill;  // enough plain text to tell the encoding without a mark
            for (int i = 0; i < 20; ++i)
                sFill += "filler\n";
            const std::string s = sMark + U16("one\r\ntwo\rthree\n" + sFill, fBE) +
                                  Unit(0x20AC, fBE) + Unit(0xD800, fBE) + U16("x", fBE) +
                                  "Z";  // odd byte count
            SetDocEncoding(DOCENC_BYTES, TRUE);
            OpenWhole(Write(s));
            const char* pszWhat = fBE ? (fMark ? "BE mark" : "BE") : (fMark ? "LE mark" : "LE");
            EXPECT_EQ(QueryDocEncoding(), fBE ? DOCENC_UTF16BE : DOCENC_UTF16LE) << pszWhat;
            EXPECT_EQ(doc.cLines, 24u) << pszWhat;
            EXPECT_EQ(Row(0), "one") << pszWhat;
            EXPECT_EQ(Row(1), "two") << pszWhat;
            EXPECT_EQ(Row(2), "three") << pszWhat;
            EXPECT_EQ(Row(22), "filler") << pszWhat;
            EXPECT_EQ(Row(23), "\xE2\x82\xAC\xEF\xBF\xBDx\xEF\xBF\xBD") << pszWhat;
            // A row cut by the buffer still says its whole length.
            ULONG cb = 0;
            char ach[2];
            ASSERT_EQ(FetchRow(23, ach, 2, &cb), 0);
            EXPECT_EQ(cb, 10u) << pszWhat;
            // The hex view shows the file's bytes, mark and all.
            SetViewMode(VIEW_HEX);
            const std::string strHex = Row(0);
            EXPECT_NE(strHex.find(fMark ? (fBE ? "fe ff" : "ff fe") : (fBE ? "00 6f" : "6f 00")),
                      std::string::npos)
                << pszWhat << ": " << strHex;
            SetViewMode(VIEW_TEXT);
            StopReader();
            FreeDocument();
        }
    }
}

TEST_F(Utf16Doc, ChosenEncodingsAndTheUtf8Mark) {
    // A UTF-16 file read as bytes when no detection is asked for.
    SetDocEncoding(DOCENC_BYTES, FALSE);
    OpenWhole(Write("\xFF\xFE" + U16("a\n", false)));
    EXPECT_EQ(QueryDocEncoding(), DOCENC_BYTES);
    EXPECT_EQ(Row(0), std::string("\xFF\xFE"
                                  "a\0\n",
                                  5)
                          .substr(0, 4));
    // The UTF-8 mark is left out of row 0 under UTF-8, kept as bytes.
    SetDocEncoding(DOCENC_UTF8, FALSE);
    OpenWhole(Write("\xEF\xBB\xBFhello\nworld"));
    EXPECT_EQ(Row(0), "hello");
    EXPECT_EQ(Row(1), "world");
    SetDocEncoding(DOCENC_BYTES, FALSE);
    OpenWhole(Write("\xEF\xBB\xBFhello\n"));
    EXPECT_EQ(Row(0), "\xEF\xBB\xBFhello");
    // Chosen UTF-16BE on a file without a mark.
    SetDocEncoding(DOCENC_UTF16BE, FALSE);
    OpenWhole(Write(U16("p\nq", true)));
    EXPECT_EQ(Row(0), "p");
    EXPECT_EQ(Row(1), "q");
}

TEST_F(Utf16Doc, LinesAcrossTheHurriedReadersPieces) {
    for (bool fBE : {false, true}) {
        // Lines of varying length so that CR LF pairs fall across the 1 MiB
        // pieces' edges in every way over a few MiB.
        std::string s;
        std::vector<std::string> rows;
        for (int i = 0; s.size() < (5u << 20); ++i) {
            std::string text = "line " + std::to_string(i) + std::string(i % 251, 'x');
            rows.push_back(text);
            s += U16(text + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r"), fBE);
        }
        SetDocEncoding(fBE ? DOCENC_UTF16BE : DOCENC_UTF16LE, FALSE);
        OpenWhole(Write(s), 2);
        ASSERT_EQ(doc.cLines, rows.size()) << fBE;
        for (size_t r = 0; r < rows.size(); r += 37)
            ASSERT_EQ(Row(static_cast<ULONG>(r)), rows[r]) << fBE << " row " << r;
        StopReader();
        FreeDocument();
    }
}

namespace {

struct Needle {
    std::string str;
};

ULONG FindNeedle(const BYTE* pb, ULONG cb, BOOL, PVOID pv, PULONG pibHit) {
    const std::string& s = static_cast<Needle*>(pv)->str;
    const std::string hay(reinterpret_cast<const char*>(pb), cb);
    const size_t i = hay.find(s);
    if (i == std::string::npos)
        return SPAN_NONE;
    *pibHit = static_cast<ULONG>(i);
    return SPAN_HIT;
}

}  // namespace

TEST_F(Utf16Doc, RunsOfRowsAreSearchedAsTheirCharacters) {
    std::string s = "\xFF\xFE";
    for (int i = 0; i < 1000; ++i)
        s += U16("row " + std::to_string(i) + (i % 2 ? "\r\n" : "\n"), false);
    s += Unit(0x20AC, false) + U16(" price\n", false);
    SetDocEncoding(DOCENC_BYTES, TRUE);
    OpenWhole(Write(s));
    const struct {
        std::string strNeedle;
        ULONGLONG ullRow;
    } aCases[] = {{"row 0\n", 0}, {"row 777\r", 777}, {"\xE2\x82\xAC price", 1000}};
    for (const auto& c : aCases) {
        Needle n{c.strNeedle};
        RowSpan rs{};
        ULONGLONG ullFrom = 0;
        bool fFound = false;
        while (SearchRows(ullFrom, FALSE, 4096, FindNeedle, &n, &rs) == 0) {
            ASSERT_NE(rs.ulResult, SPAN_GIVEUP);
            if (rs.ulResult == SPAN_HIT) {
                EXPECT_EQ(rs.ullHitRow, c.ullRow) << c.strNeedle;
                fFound = true;
                break;
            }
            ullFrom = rs.ullLast + 1;
        }
        EXPECT_TRUE(fFound) << c.strNeedle;
    }
    // The mark is not searched.
    Needle n{"\xEF\xBB\xBF"};
    RowSpan rs{};
    ASSERT_EQ(SearchRows(0, FALSE, 4096, FindNeedle, &n, &rs), 0);
    EXPECT_EQ(rs.ulResult, SPAN_NONE);
}

TEST_F(Utf16Doc, PartsOfALongRow) {
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += static_cast<char>('a' + i % 26);
    text += "\tend";
    SetDocEncoding(DOCENC_UTF16LE, FALSE);
    OpenWhole(Write(U16(text + "\n", false)));
    char ach[16];
    RowPart rp{};
    ASSERT_EQ(FetchRowPart(0, 29998, TabRule(4), ach, sizeof ach, &rp), 0);
    EXPECT_EQ(std::string(ach, rp.cchPart), text.substr(29998, 2) + "    end");
    EXPECT_EQ(rp.cchRow, 30000u + 4 + 3);
}
