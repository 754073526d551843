// What the view draws beside the file's own bytes, and how wide it is: the
// line-number prefix and the hex row's generated text drawn in ASCII in
// every code page, the hex character column one cell a byte, the cell of a
// fixed font as its horizontal unit, and a hex view that waits for its bytes
// with the reader hurried.
#include "view_fixture.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"
#include "platform/doscalls/doscalls.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "support/testseam/testseam.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

const char szMainframe[] =
    "CUSTOMER RECORD 0001, BALANCE 1234.56\n"
    "Name: Jones, Address: 12 High Street\n"
    "*** END OF REPORT - 2 LINES ***\n";

QRgb Rgb(LONG lColor) {
    return GpiInternalColor(lColor).rgb() & 0xFFFFFF;
}

class MendsDraw : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        Reset();
    }
    void TearDown() override {
        SetReadPace(0, FALSE);
        ViewWindow::TearDown();
        Reset();
    }
    static void Reset() {
        pfatActive = nullptr;
        usFontSize = 0;
        usTabWidth = 8;
        SetViewMode(VIEW_TEXT);
    }

    void Mode(USHORT usCmd) {
        Command(usCmd);
        ASSERT_EQ(QueryViewMode(), usCmd - IDM_VIEW_TEXT);
    }
    void Page(USHORT usCmd, USHORT usPage) {
        Command(usCmd);
        ASSERT_EQ(usCodePage, usPage);
    }

    // The columns [iFirst, iEnd) of the window's cells cut out of img, the
    // rest of it left out.
    static QImage Columns(const QImage& img, int iFirst, int iEnd) {
        return img.copy(iFirst * vs.cxEmInc, 0, (iEnd - iFirst) * vs.cxEmInc, img.height());
    }
};

// ------------------------------------------- generated text in every page

TEST_F(MendsDraw, NumberedViewOfAnEbcdicFileUnder037LooksLikeItsAsciiTwin) {
    const std::string strAscii = WriteFile("report.txt", szMainframe);
    const std::string strEbcdic = WriteFile("report.ebc", ToEbcdic037(szMainframe));
    Mode(IDM_VIEW_LINENUM);

    Page(IDM_CP_850, 850);
    LoadWhole(strAscii);
    const QImage imgAscii = Grab();

    Page(IDM_CP_037, 37);
    LoadWhole(strEbcdic);
    const QImage imgEbcdic = Grab();
    // The prefixes "1: " ... are ASCII in both; the text is the same text.
    EXPECT_TRUE(imgEbcdic == imgAscii);
    // And there is something to see: the digit of the prefix.
    EXPECT_GT(FindInk(Columns(imgEbcdic, 0, 1), 0, vs.cyRow, Rgb(lBackColor)).cPixels, 0);
}

TEST_F(MendsDraw, HexViewOfAnEbcdicFileUnder037DrawsItsGeneratedTextInAscii) {
    const std::string strAscii = WriteFile("report.txt", szMainframe);
    const std::string strEbcdic = WriteFile("report.ebc", ToEbcdic037(szMainframe));
    Mode(IDM_VIEW_HEX);

    Page(IDM_CP_850, 850);
    LoadWhole(strAscii);
    const QImage imgAscii = Grab();
    LoadWhole(strEbcdic);
    const QImage imgEbcdic850 = Grab();
    Page(IDM_CP_037, 37);
    const QImage imgEbcdic037 = Grab();

    // The offset, the hex pairs and the "-" (columns 0 to 60): as under
    // 850, where they are ASCII anyway; the offsets are the twin's.
    EXPECT_TRUE(Columns(imgEbcdic037, 0, 61) == Columns(imgEbcdic850, 0, 61));
    EXPECT_TRUE(Columns(imgEbcdic037, 0, 11) == Columns(imgAscii, 0, 11));
    // The two "*" and the character column between them show as the twin's
    // do, the "." of the line ends included.
    EXPECT_TRUE(Columns(imgEbcdic037, 61, 79) == Columns(imgAscii, 61, 79));
    EXPECT_FALSE(Columns(imgEbcdic850, 62, 78) == Columns(imgAscii, 62, 78));
}

TEST_F(MendsDraw, HexViewOfUtf8TextUnder1208DrawsLikeUnder850) {
    // Two- and three-byte characters, some cut between two hex rows.
    std::string str;
    for (int i = 0; i < 12; ++i)
        str +=
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC"
            "5 na\xC3\xAFve\n";
    const std::string strPath = WriteFile("utf8.txt", str);
    Mode(IDM_VIEW_HEX);
    Page(IDM_CP_850, 850);
    LoadWhole(strPath);
    const QImage img850 = Grab();
    Page(IDM_CP_1208, 1208);
    const QImage img1208 = Grab();
    EXPECT_TRUE(img1208 == img850);

    // The text views still show the characters themselves.
    Mode(IDM_VIEW_TEXT);
    const QImage imgText1208 = Grab();
    Page(IDM_CP_850, 850);
    EXPECT_FALSE(Grab() == imgText1208);
}

// Under UTF-8 a row is drawn in pieces cut before a character; bytes that
// go on a character no lead byte began (a binary file) have no such place,
// and a run of them longer than a piece is cut where the piece ends. The
// rows, short and too long to draw whole, are drawn and the paint ends.
TEST_F(MendsDraw, Utf8RowsOfStrayContinuationBytesAreDrawn) {
    const std::string strStray(1500, '\x80');
    const std::string strPath = WriteFile(
        "stray.bin", strStray + "\n" + "a" + strStray + "b\n" + std::string(70000, '\xBF') + "\n");
    Page(IDM_CP_1208, 1208);
    LoadWhole(strPath);
    for (ULONG ulOffset : {0ul, 4000ul}) {
        ShowPlace(0, ulOffset);
        const QImage img = Grab();
        for (int r = 0; r < 3; ++r)
            EXPECT_GT(FindInk(img, r * vs.cyRow, (r + 1) * vs.cyRow, Rgb(lBackColor)).cPixels, 0)
                << "row " << r << ", offset " << ulOffset;
    }
}

TEST_F(MendsDraw, HexCharacterColumnOfEveryByteKeepsItsCells) {
    // Every byte value, each row of sixteen followed by its closing "*" in
    // column 78 in every page: no glyph there closes up or widens its cell
    // (the soft hyphen of 850, the PC glyphs of 037's controls, the bytes
    // of UTF-8 sequences).
    std::string str;
    for (int i = 0; i < 256; ++i)
        str += static_cast<char>(i);
    const std::string strPath = WriteFile("bytes.bin", str);
    Mode(IDM_VIEW_HEX);
    LoadWhole(strPath);
    Paint();
    const LONG cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    SizeClient(80 * cx, 20 * vs.cyRow);
    for (USHORT usCmd :
         {USHORT{IDM_CP_850}, USHORT{IDM_CP_437}, USHORT{IDM_CP_037}, USHORT{IDM_CP_1208}}) {
        SCOPED_TRACE(usCmd);
        Command(usCmd);
        const QImage img = Grab();
        const QImage imgStar = Columns(img, 78, 79);
        const QImage imgRight = img.copy(79 * cx, 0, img.width() - 79 * cx, img.height());
        for (int r = 0; r < 16; ++r) {
            SCOPED_TRACE(r);
            EXPECT_GT(FindInk(imgStar, r * vs.cyRow, (r + 1) * vs.cyRow, Rgb(lBackColor)).cPixels,
                      0);
            EXPECT_EQ(FindInk(imgRight, r * vs.cyRow, (r + 1) * vs.cyRow, Rgb(lBackColor)).cPixels,
                      0);
        }
    }
}

// ---------------------------------------------------- the fixed font's cell

TEST_F(MendsDraw, FixedFontsIncrementIsItsCellInEveryPage) {
    // The default font is fixed-pitch; the PC glyphs of the control bytes
    // come from a wider fallback font.
    LoadWhole(WriteFile("rows.txt", "\x01\x02\x03\x04 controls\n"));
    for (USHORT usCmd : {USHORT{IDM_CP_850}, USHORT{IDM_CP_437}, USHORT{IDM_CP_037},
                         USHORT{IDM_CP_500}, USHORT{IDM_CP_1208}}) {
        SCOPED_TRACE(usCmd);
        Command(usCmd);
        Paint();
        EXPECT_EQ(vs.cxMaxChar, vs.cxEmInc);
    }
}

TEST_F(MendsDraw, GlyphWiderThanTheCellIsDrawnInsideIt) {
    // Four smiling faces, then a letter: the faces stay in their four cells
    // and the letter starts in the fifth.
    Page(IDM_CP_850, 850);
    LoadWhole(WriteFile("faces.txt",
                        "\x01\x02\x01\x02"
                        "X\n"));
    const QImage img = Grab();
    const SHORT cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    const InkSpan faces = FindInk(img.copy(0, 0, 4 * cx, vs.cyRow), 0, vs.cyRow, Rgb(lBackColor));
    EXPECT_GT(faces.cPixels, 0);
    // Nothing between the letter's cell and the end of the window but the
    // letter itself.
    const InkSpan rest =
        FindInk(img.copy(5 * cx, 0, img.width() - 5 * cx, vs.cyRow), 0, vs.cyRow, Rgb(lBackColor));
    EXPECT_EQ(rest.cPixels, 0);
    const InkSpan letter = FindInk(img.copy(4 * cx, 0, cx, vs.cyRow), 0, vs.cyRow, Rgb(lBackColor));
    EXPECT_GT(letter.cPixels, 0);
}

TEST_F(MendsDraw, HorizontalRangeCountsCells) {
    const std::string strWide(300, 'w');
    LoadWhole(WriteFile("wide.txt", strWide + "\nshort\n"));
    Paint();
    const LONG cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    // (300 - the window's columns) cells.
    EXPECT_EQ(vs.ulHorzMax, static_cast<ULONG>((300 - vs.cxClient / cx) * cx));

    // Page Right: eight cells.
    HScroll(SB_PAGERIGHT);
    EXPECT_EQ(vs.ulHorzOffset, static_cast<ULONG>(8 * cx));
    HScroll(SB_PAGELEFT);
    EXPECT_EQ(vs.ulHorzOffset, 0u);
}

TEST_F(MendsDraw, TwoHundredColumnsInAnEightyColumnWindow) {
    LoadWhole(WriteFile("wide.txt", std::string(200, 'x') + "\n"));
    Paint();
    const LONG cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    SizeClient(80 * cx, 300);
    Paint();
    EXPECT_EQ(vs.ulHorzMax, static_cast<ULONG>((200 - 80) * cx));
}

TEST_F(MendsDraw, HexRowThatFitsTheWindowGetsNoHorizontalRange) {
    // A binary file: its control bytes show in the text views as the PC
    // glyphs, from the fallback font.
    std::string str;
    for (int i = 0; i < 1024; ++i)
        str += static_cast<char>(i & 0xFF);
    const std::string strPath = WriteFile("bytes.bin", str);
    Mode(IDM_VIEW_HEX);
    LoadWhole(strPath);
    Paint();
    const LONG cx = vs.cxEmInc;
    ASSERT_GT(cx, 0);
    SizeClient(80 * cx, 300);
    for (USHORT usCmd : {USHORT{IDM_CP_850}, USHORT{IDM_CP_037}, USHORT{IDM_CP_1208}}) {
        SCOPED_TRACE(usCmd);
        Command(usCmd);
        Paint();
        EXPECT_EQ(vs.ulHorzMax, 0u);
        EXPECT_FALSE(WinIsWindowEnabled(hwndHScroll));
    }
}

// ------------------------------------------------ hex view while loading

// Releases a reader held between pages if the test has not finished in
// time: a view that waits for the reader without hurrying it would
// otherwise wait for ever. Fired() tells whether it had to.
class Watchdog {
public:
    Watchdog()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_fDone; })) {
                  m_fFired = true;
                  SetReadPace(0, FALSE);
              }
          }) {}
    ~Watchdog() { Stop(); }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fDone = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Fired() const { return m_fFired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_fDone = false;
    std::atomic<bool> m_fFired{false};
    std::thread m_thread;
};

std::string HexLines(int cLines) {
    std::string str;
    char sz[40];
    for (int i = 0; i < cLines; ++i) {
        std::snprintf(sz, sizeof sz, "hex line %06d of the file\n", i);
        str += sz;
    }
    return str;
}

TEST_F(MendsDraw, HexSliderToTheEndWhileLoadingHurriesTheReader) {
    // 2.6 MB, of which the open reads a few pages; the reader then rests
    // without end between pages.
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ASSERT_TRUE(LoadFile(WriteFile("slow.txt", HexLines(100000)).c_str(), NO_ROW));
    Mode(IDM_VIEW_HEX);
    Paint();
    ASSERT_FALSE(vs.fLoadComplete);
    const ULONG ulRows = vs.ullRows;
    ASSERT_GT(ulRows, 100000u);

    TestSeamResetMenus();
    Watchdog dog;
    VScroll(SB_SLIDERTRACK, 65535);
    const QImage img = Grab();
    dog.Stop();
    EXPECT_FALSE(dog.Fired()) << "the paint waited for a reader that was not hurried";

    EXPECT_EQ(vs.ullTopRow, vs.ullVertMax);
    EXPECT_EQ(vs.ullTopRow, ulRows - vs.ulVisibleRows);
    // The wait pointer while the paint waits, the arrow after it.
    const std::vector<LONG>& pointers = TestSeamPointers();
    ASSERT_FALSE(pointers.empty());
    EXPECT_EQ(pointers.front(), SPTR_WAIT);
    EXPECT_EQ(pointers.back(), SPTR_ARROW);
    // The last whole row is drawn (its offset, its pairs).
    const int yLast = static_cast<int>(vs.ulVisibleRows - 1) * vs.cyRow;
    EXPECT_GT(FindInk(img, yLast, yLast + vs.cyRow, Rgb(lBackColor)).cPixels, 0);
    // Afterwards the reader keeps its pace again: it is held once more.
    ULONGLONG ullRead = 0;
    ASSERT_EQ(QueryRowsRead(&ullRead), 0);
    DosSleep(50);
    ULONGLONG ullLater = 0;
    ASSERT_EQ(QueryRowsRead(&ullLater), 0);
    if (!dog.Fired()) {
        EXPECT_EQ(ullLater, ullRead);
    }
}

TEST_F(MendsDraw, HexViewReopenedFarIntoALoadingFileHurriesTheReader) {
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    // 3 MB of short lines: the open reads the lines up to the top row and
    // fifty more, a tenth of the way to the hex view's remembered place.
    std::string str;
    for (int i = 0; i < 1500000; ++i)
        str += "a\n";
    const std::string strPath = WriteFile("slow.txt", str);
    ASSERT_TRUE(LoadFile(hwndClient, strPath.c_str(), 150000, 0, VIEW_HEX));
    TestSeamResetMenus();
    Watchdog dog;
    const QImage img = Grab();
    dog.Stop();
    EXPECT_FALSE(dog.Fired()) << "the paint waited for a reader that was not hurried";
    EXPECT_FALSE(vs.fLoadComplete);
    EXPECT_EQ(vs.ullTopRow, 150000u);
    ASSERT_FALSE(TestSeamPointers().empty());
    EXPECT_EQ(TestSeamPointers().front(), SPTR_WAIT);
    EXPECT_EQ(TestSeamPointers().back(), SPTR_ARROW);
    EXPECT_GT(FindInk(img, 0, vs.cyRow, Rgb(lBackColor)).cPixels, 0);
}

}  // namespace
