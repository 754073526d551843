// Wrapped lines through the main window's own dispatcher: the screen rows
// of a line against a reference cut written apart from the program's, the
// keys by screen rows and by lines, the mouse in a continuation row, and a
// search hit's row brought into view.
#include "view_fixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"
#include "view/view.h"
#include "view/view_internal.h"

namespace {

using Cuts = std::vector<std::pair<ULONGLONG, ULONGLONG>>;

// One character of the reference: where it is and what it takes.
struct RefChar {
    size_t ib;
    size_t cb;
    int cCells;
    bool fBlank;
    bool fMark;  // a combining mark: never the first of a row
};

enum class Enc { ASCII, UTF8, EBCDIC };

// The characters of a shown row, decoded by hand; the wide characters and
// the marks are those the cases use.
std::vector<RefChar> RefChars(const std::string& str, Enc enc) {
    std::vector<RefChar> v;
    for (size_t i = 0; i < str.size();) {
        const unsigned char b = static_cast<unsigned char>(str[i]);
        if (enc != Enc::UTF8 || b < 0x80) {
            v.push_back({i, 1, 1, b == (enc == Enc::EBCDIC ? 0x40 : 0x20), false});
            ++i;
            continue;
        }
        const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t c = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(str[i + k]) & 0x3F);
        const bool fWide = (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
                           (c >= 0xFF01 && c <= 0xFF60);
        v.push_back({i, n, fWide ? 2 : 1, false, c >= 0x0300 && c <= 0x036F});
        i += n;
    }
    return v;
}

// The reference cut: each row takes as many characters as fit in cCells
// cells (marks go with their character); a blank that does not fit ends
// the row; else the row ends after its last blank if that leaves it at
// least half full, else where the next character would not fit.
Cuts RefCut(const std::vector<RefChar>& v, size_t cbAll, int cCells, ULONGLONG ibBase = 0) {
    Cuts cuts;
    size_t s = 0;
    while (s < v.size()) {
        size_t e = s;
        int c = 0;
        while (e < v.size() && (c + v[e].cCells <= cCells || v[e].fMark || e == s)) {
            c += v[e].cCells;
            ++e;
        }
        size_t next = e;
        if (e < v.size()) {
            if (v[e].fBlank) {
                next = e + 1;
            } else {
                int cAt = 0;
                size_t iLast = v.size();
                for (size_t k = s; k < e; ++k) {
                    cAt += v[k].cCells;
                    if (v[k].fBlank && cAt * 2 >= cCells)
                        iLast = k;
                }
                if (iLast != v.size())
                    next = iLast + 1;
            }
        }
        const size_t ibEnd = next < v.size() ? v[next].ib : cbAll;
        cuts.push_back({ibBase + v[s].ib, ibBase + ibEnd});
        s = next;
    }
    if (cuts.empty())
        cuts.push_back({ibBase, ibBase});
    return cuts;
}

class Wrapped : public ViewWindow {
protected:
    void Open(const std::string& strBytes) {
        LoadWhole(WriteFile("w.txt", strBytes));
        if (!fWrapLines)
            Command(IDM_WRAP);
        ASSERT_TRUE(fWrapLines);
        Paint();
        ASSERT_GT(vs.cxEmInc, 0);
    }
    // The screen rows of row ullRow, as the view walks them.
    static Cuts RowsOf(ULONGLONG ullRow) {
        Cuts cuts;
        ForgetWrapLayout();
        ScreenRow r{};
        if (!WrapRowAt(ullRow, 0, &r))
            return cuts;
        do
            cuts.push_back({r.ichFrom, r.ichTo});
        while (NextScreenRow(&r) && r.ullRow == ullRow);
        return cuts;
    }
    static MPARAM At(LONG c, LONG r) {
        const LONG x = c * vs.cxEmInc + 1;
        const LONG y = vs.cyClient - 1 - r * vs.cyRow - vs.cyRow / 2;
        return MPFROM2SHORT(static_cast<SHORT>(x), static_cast<SHORT>(y));
    }
    static void Mouse(ULONG msg, MPARAM mp) { WinSendMsg(hwndClient, msg, mp, MPFROM2SHORT(0, 0)); }
    std::pair<ULONGLONG, ULONGLONG> Top() const { return {vs.ullTopRow, vs.ullTopSub}; }
};

// Words of several lengths, and a run without a blank longer than a row.
std::string Prose(int cWords) {
    std::string str;
    static const char* const apsz[] = {"a",       "wrap", "lines", "of",    "unequal",
                                       "lengths", "go",   "on",    "below", "abcdefghijklmnop"};
    for (int i = 0; i < cWords; ++i) {
        str += apsz[(i * 7) % 10];
        str += ' ';
        if (i == cWords / 2)
            str += std::string(130, 'x');
    }
    return str;
}

TEST_F(Wrapped, ScreenRowsMatchTheReferenceCut) {
    std::string strUtf8;
    for (int i = 0; i < 30; ++i)
        strUtf8 += i % 3 == 0 ? "日本語のテキスト " : i % 3 == 1 ? "cafe\xcc\x81 " : "plain words ";
    const std::string strTabs = "a\tbb\tccc\t" + Prose(40) + "\tz";
    struct Case {
        const char* pszName;
        USHORT usCp;
        Enc enc;
        std::string strLine;   // as in the file
        std::string strShown;  // as shown (tabs expanded)
        BOOL fStops = FALSE;   // tabs move to the next stop
    };
    std::string strTabsShown = strTabs;
    for (size_t i; (i = strTabsShown.find('\t')) != std::string::npos;)
        strTabsShown.replace(i, 1, std::string(8, ' '));
    std::string strStopsShown;
    for (char ch : strTabs)
        if (ch == '\t')
            strStopsShown.append(8 - strStopsShown.size() % 8, ' ');
        else
            strStopsShown += ch;
    const std::string strEbcdic = ToEbcdic037(Prose(60));
    const Case aCases[] = {
        {"ascii", 850, Enc::ASCII, Prose(60), Prose(60)},
        {"utf-8 wide and combining", CP_UTF8, Enc::UTF8, strUtf8, strUtf8},
        {"tabs", 850, Enc::ASCII, strTabs, strTabsShown},
        {"tabs to the next stop", 850, Enc::ASCII, strTabs, strStopsShown, TRUE},
        {"ebcdic 037", 37, Enc::EBCDIC, strEbcdic, strEbcdic},
        {"a whole row longer than a piece", 850, Enc::ASCII, Prose(6000), Prose(6000)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        usCodePage = c.usCp;
        usTabWidth = 8;
        fTabStops = c.fStops;
        const std::string strNl = c.enc == Enc::EBCDIC ? "\x15" : "\n";
        Open(c.strLine + strNl + "next" + strNl);
        for (LONG cx : {640, 333, 97}) {
            SizeClient(cx, 300);
            Paint();
            const int cCells = static_cast<int>(WrapCells());
            ASSERT_EQ(cCells, cx / vs.cxEmInc);
            EXPECT_EQ(RowsOf(0), RefCut(RefChars(c.strShown, c.enc), c.strShown.size(), cCells))
                << "width " << cCells;
        }
    }
}

// A place far into a row fetched whole stays in that row's screen row.
TEST_F(Wrapped, APlaceFarIntoAWholeRowIsKept) {
    usCodePage = 850;
    const std::string strLine = Prose(6000);
    ASSERT_GT(strLine.size(), WRAP_PIECE + 1000u);
    ASSERT_LT(strLine.size(), 0x10000u);
    Open(strLine + "\nend\n");
    const Cuts rows = RowsOf(0);
    const ULONGLONG ich = WRAP_PIECE + 500;
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const auto& r) { return r.first <= ich && ich < r.second; });
    ASSERT_NE(it, rows.end());
    vs.ullTopSub = ich;
    Paint();
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{0}, it->first));
}

TEST_F(Wrapped, ALineOfTenMegabytesWrapsPieceByPiece) {
    std::string str;
    str.reserve(10u << 20);
    for (unsigned i = 0; str.size() < (10u << 20); ++i) {
        str.append(1 + (i * 2654435761u >> 28), static_cast<char>('a' + i % 26));
        str += (i % 97 == 0) ? std::string(300, 'q') : std::string(" ");
    }
    usCodePage = 850;
    Open(str + "\nend\n");
    const int cCells = static_cast<int>(WrapCells());
    // The reference: each piece of WRAP_PIECE bytes cut on its own.
    Cuts ref;
    for (size_t ib = 0; ib < str.size(); ib += WRAP_PIECE) {
        const std::string strPiece = str.substr(ib, WRAP_PIECE);
        const Cuts cuts = RefCut(RefChars(strPiece, Enc::ASCII), strPiece.size(), cCells, ib);
        ref.insert(ref.end(), cuts.begin(), cuts.end());
    }
    const Cuts got = RowsOf(0);
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_EQ(got, ref);
    // The end of the line, found from the line after it, is its last row.
    ScreenRow r{};
    ASSERT_TRUE(WrapRowAt(1, 0, &r));
    ASSERT_TRUE(PrevScreenRow(&r));
    EXPECT_EQ(r.ullRow, 0u);
    EXPECT_EQ(r.ichFrom, ref.back().first);
    // Deep inside it, the window paints and steps without a pass over it.
    vs.ullTopRow = 0;
    vs.ullTopSub = ref[ref.size() / 2].first + 3;
    Paint();
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{0}, ref[ref.size() / 2].first));
    Key(VK_DOWN);
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{0}, ref[ref.size() / 2 + 1].first));
}

TEST_F(Wrapped, KeysMoveByScreenRowsAndCtrlByLines) {
    std::string str = "short\n" + Prose(120) + "\n";
    for (int i = 0; i < 100; ++i)
        str += "line " + std::to_string(i) + "\n";
    usCodePage = 850;
    Open(str);
    const Cuts rows1 = RowsOf(1);
    ASSERT_GE(rows1.size(), 4u);
    EXPECT_FALSE(WinIsWindowEnabled(hwndHScroll));

    Key(VK_DOWN);
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{1}, ULONGLONG{0}));
    Key(VK_DOWN);
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{1}, rows1[1].first));
    Key(VK_RIGHT);
    EXPECT_EQ(vs.ulHorzOffset, 0u);
    Key(VK_UP, KC_CTRL);  // to the start of the line
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{1}, ULONGLONG{0}));
    Key(VK_UP, KC_CTRL);  // to the line before
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{0}, ULONGLONG{0}));
    Key(VK_DOWN, KC_CTRL);
    Key(VK_DOWN, KC_CTRL);
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{2}, ULONGLONG{0}));
    Key(VK_UP);  // the last screen row of the long line
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{1}, rows1.back().first));
    // A page: as many screen rows as the window holds.
    ShowPlace(0, 0);
    Key(VK_PAGEDOWN);
    ScreenRow r{};
    ASSERT_TRUE(WrapRowAt(0, 0, &r));
    for (ULONG i = 0; i < vs.ulVisibleRows; ++i)
        ASSERT_TRUE(NextScreenRow(&r));
    EXPECT_EQ(Top(), std::make_pair(r.ullRow, r.ichFrom));
    Key(VK_PAGEUP);
    EXPECT_EQ(Top(), std::make_pair(ULONGLONG{0}, ULONGLONG{0}));
    // The end: the last screen row at the bottom, the bar a map of lines.
    Key(VK_END);
    std::vector<ScreenRow> vShown;
    WrapScreenRows(vs.ulVisibleRows + 1, vShown);
    ASSERT_EQ(vShown.size(), vs.ulVisibleRows);
    EXPECT_EQ(vShown.back().ullRow, 101u);
    EXPECT_EQ(vs.ullVertMax, 101u);
}

TEST_F(Wrapped, ReloadKeepsThePlaceInsideALine) {
    usCodePage = 850;
    std::string str = "short\n" + Prose(120) + "\n";
    for (int i = 0; i < 100; ++i)
        str += "after " + std::to_string(i) + "\n";
    Open(str);
    Key(VK_DOWN);
    Key(VK_DOWN);
    const auto place = Top();
    ASSERT_EQ(place.first, 1u);
    ASSERT_GT(place.second, 0u);
    // Read again from disk: a line more at the end shows it was.
    CopyTextCut(szCurrentFile, sizeof szCurrentFile,
                WriteFile("w.txt", str + "one more\n").c_str());
    const ULONGLONG ullRowsBefore = vs.ullRows;
    Command(IDM_RELOAD);
    BOOL fComplete = FALSE;
    while (!fComplete)
        ASSERT_EQ(QueryDocExtent(nullptr, nullptr, &fComplete), 0);
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    Paint();
    EXPECT_EQ(vs.ullRows, ullRowsBefore + 1);
    EXPECT_EQ(Top(), place);
}

TEST_F(Wrapped, ContinuationRowsArePaintedAndNumberedOnce) {
    usCodePage = 850;
    Open("short\n" + Prose(120) + "\nafter\n");
    const LONG h = vs.cyRow;
    QImage img = Grab();
    const QRgb rgbBack = img.pixel(vs.cxClient - 1, vs.cyClient - 1);
    // Rows 1 to 3 are the long line's: each continuation row has text from
    // the left edge.
    for (int iRow = 1; iRow < 4; ++iRow) {
        const InkSpan ink = FindInk(img, iRow * h, (iRow + 1) * h, rgbBack);
        EXPECT_GT(ink.cPixels, 0) << iRow;
        EXPECT_LT(ink.xFirst, 2 * vs.cxEmInc) << iRow;
    }
    Command(IDM_VIEW_LINENUM);
    img = Grab();
    const Cuts rows1 = RowsOf(1);
    ASSERT_GE(rows1.size(), 3u);
    // "2: " starts the line; its continuation rows sit under the text.
    EXPECT_EQ(rows1[0].first, 0u);
    const InkSpan inkFirst = FindInk(img, h, 2 * h, rgbBack);
    const InkSpan inkCont = FindInk(img, 2 * h, 3 * h, rgbBack);
    EXPECT_LT(inkFirst.xFirst, vs.cxEmInc);
    EXPECT_GE(inkCont.xFirst, 3 * vs.cxEmInc);
}

TEST_F(Wrapped, AClickAndADragInAContinuationRow) {
    usCodePage = 850;
    const std::string strLong = Prose(120);
    Open("short\n" + strLong + "\nafter\n");
    const Cuts rows1 = RowsOf(1);
    ASSERT_GE(rows1.size(), 3u);
    // Screen row 2 is the long line's second screen row.
    Mouse(WM_BUTTON1DOWN, At(2, 2));
    Mouse(WM_MOUSEMOVE, At(9, 2));
    Mouse(WM_BUTTON1UP, At(9, 2));
    SelPoint spFrom{}, spTo{};
    ASSERT_TRUE(QuerySelection(&spFrom, &spTo));
    EXPECT_EQ(spFrom.ullRow, 1u);
    EXPECT_EQ(spFrom.ib, rows1[1].first + 2);
    EXPECT_EQ(spTo.ib, rows1[1].first + 9);
    ULONG cRows = 0;
    BOOL fCut = FALSE;
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut), strLong.substr(rows1[1].first + 2, 7));
    // Across the cut into the third screen row: one line's text, no break.
    Mouse(WM_BUTTON1DOWN, At(4, 2));
    Mouse(WM_MOUSEMOVE, At(3, 3));
    Mouse(WM_BUTTON1UP, At(3, 3));
    EXPECT_EQ(SelectedText(COPY_LIMIT, &cRows, &fCut),
              strLong.substr(rows1[1].first + 4, rows1[2].first + 3 - (rows1[1].first + 4)));
}

TEST_F(Wrapped, ASearchHitInAContinuationRowIsBroughtIntoView) {
    std::string str;
    for (int i = 0; i < 200; ++i)
        str += "line " + std::to_string(i) + "\n";
    // Tabs and two-byte characters before the hit: its column counts
    // characters of the row as fetched, not positions as shown.
    const std::string strLong = std::string(40, '\t') + "\xc3\xa9\xc3\xa9 " + Prose(400);
    str += strLong + "\n";
    for (int i = 0; i < 200; ++i)
        str += "more " + std::to_string(i) + "\n";
    usCodePage = CP_UTF8;
    Open(str);
    const Cuts rows = RowsOf(200);
    ASSERT_GE(rows.size(), 12u);
    // Shown: 40 tabs of 8 blanks, then the two characters of two bytes.
    const ULONGLONG ullShown = rows[10].first + 5;
    const ULONGLONG ullColumn = ullShown - 40 * 7 - 2;
    ASSERT_TRUE(CenterOnRow(200, ullColumn));
    Paint();
    std::vector<ScreenRow> vShown;
    WrapScreenRows(vs.ulVisibleRows, vShown);
    bool fShown = false;
    for (size_t i = 0; i < vShown.size(); ++i)
        if (vShown[i].ullRow == 200 && vShown[i].ichFrom <= ullShown &&
            ullShown < vShown[i].ichTo) {
            fShown = true;
            // About the middle of the window.
            EXPECT_NEAR(static_cast<double>(i), vs.ulVisibleRows / 2.0, 1.5);
        }
    EXPECT_TRUE(fShown);
}

}  // namespace
