// Painting the main window against drawing the same strings straight with
// QPainter::drawText into a widget of the same size: a full repaint of a
// 1920 by 1080 client in the text view (long rows) and in the hex view, and
// a one-line scroll; the text view's repaint again with eight highlight
// patterns and the search's target on the screen. Offscreen; run through run.sh, which prints the
// ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/document.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "support/tempdir.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

namespace {

constexpr int CX_CLIENT = 1920;
constexpr int CY_CLIENT = 1080;

// The peer: a widget that draws given strings row by row with drawText,
// only the rows its update rectangle touches.
class DirectWidget : public QWidget {
public:
    DirectWidget() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QFontMetrics fmDefault(m_font);
        m_font.setPixelSize(std::max(
            1, static_cast<int>(std::lround((m_font.pointSizeF() > 0 ? m_font.pointSizeF() : 10.0) *
                                            logicalDpiY() / 72.0))));
        QFontMetrics fm(m_font);
        m_cyRow = fm.ascent() + fm.descent();
        m_yAscent = fm.ascent();
    }

    std::vector<QString> rows;
    int iTop = 0;
    int CyRow() const { return m_cyRow; }

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        QPainter p(this);
        const QRect rc = pEvent->rect();
        p.fillRect(rc, QColor(0, 0, 0));
        p.setFont(m_font);
        p.setPen(QColor(204, 204, 204));
        int iFirst = iTop + rc.top() / m_cyRow - 1;
        int iEnd = iTop + rc.bottom() / m_cyRow + 1;
        for (int r = std::max(0, iFirst); r < std::min<int>(iEnd, rows.size()); ++r) {
            int yCell = (r - iTop) * m_cyRow;
            p.drawText(0, yCell + m_yAscent, rows[r]);
        }
    }

private:
    QFont m_font;
    int m_cyRow = 16;
    int m_yAscent = 12;
};

// The peer once more, with a vertical scroll bar beside it whose slider
// follows each step, as the main window's does.
class DirectWithBar : public QWidget {
public:
    DirectWithBar() {
        m_pDirect = new DirectWidget;
        m_pDirect->setParent(this);
        m_pBar = new QScrollBar(Qt::Vertical, this);
        int cxBar = m_pBar->sizeHint().width();
        m_pDirect->setGeometry(0, 0, CX_CLIENT, CY_CLIENT);
        m_pBar->setGeometry(CX_CLIENT, 0, cxBar, CY_CLIENT);
        m_pBar->setRange(0, 3000);
        resize(CX_CLIENT + cxBar, CY_CLIENT);
    }
    DirectWidget* m_pDirect;
    QScrollBar* m_pBar;
};

struct Bench {
    std::string strDir;
    std::string strText;
    std::string strLongLine;  // one line of 5 MB among short ones
    std::string strHugeLine;  // one line of 5 GiB of NULs, a sparse file
    std::string str65K;       // 65000 lines
    std::string str50M;       // 50 million lines (KV_BENCH_50M), or empty
    std::string strLoaded;    // what LoadOnce last loaded
    DirectWidget* pDirect = nullptr;
    DirectWithBar* pWithBar = nullptr;
};
Bench bench;

std::string WriteData(const std::string& strName, const std::string& strBytes) {
    std::string strPath = bench.strDir + "/" + strName;
    std::ofstream(strPath, std::ios::binary) << strBytes;
    return strPath;
}

void Load(const std::string& strPath, ViewMode lMode) {
    SetViewMode(lMode);
    LoadFile(strPath.c_str(), NO_ROW);
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    while (!fComplete) {
        QueryDocExtent(&ullRows, &ulWidth, &fComplete);
        usleep(1000);
    }
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    WinUpdateWindow(hwndClient);
}

// The rows the view shows, decoded once, for the peer. Latin-1 stands in
// for the code page: the same characters, one per byte.
void FeedDirect() {
    bench.pDirect->rows.clear();
    std::vector<char> ach(ROW_BUFFER);
    for (ULONG r = 0; r < vs.ullRows; ++r) {
        ULONG cch = 0;
        if (FetchRow(r, ach.data(), ROW_BUFFER, &cch) != 0)
            cch = 0;
        cch = std::min<ULONG>(cch, ROW_BUFFER);
        ExpandTabs(ach.data(), &cch, ROW_BUFFER, usTabWidth);
        bench.pDirect->rows.push_back(QString::fromLatin1(ach.data(), cch));
    }
    bench.pDirect->iTop = 0;
}

void OurFullRepaint(benchmark::State& state, const std::string& strPath, ViewMode lMode) {
    Load(strPath, lMode);
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    state.counters["rows"] = vs.ulVisibleRows;
}

void DirectFullRepaint(benchmark::State& state, const std::string& strPath, ViewMode lMode) {
    Load(strPath, lMode);
    FeedDirect();
    for (auto _ : state)
        bench.pDirect->repaint();
    state.counters["rows"] = CY_CLIENT / bench.pDirect->CyRow();
}

void BM_View_Repaint_Text(benchmark::State& state) {
    OurFullRepaint(state, bench.strText, VIEW_TEXT);
}
void BM_Direct_Repaint_Text(benchmark::State& state) {
    DirectFullRepaint(state, bench.strText, VIEW_TEXT);
}
// The status line told of another top row and drawn at once: the text
// made afresh and the line repainted, beside a full repaint of the client.
void BM_View_StatusLine_Text(benchmark::State& state) {
    Load(bench.strText, VIEW_TEXT);
    QWidget* pLine = WinInternalWidget(hwndStatusLine);
    for (auto _ : state) {
        vs.ullTopRow ^= 1;
        UpdateStatusLine();
        pLine->repaint();
    }
    vs.ullTopRow = 0;
}
void BM_View_Repaint_Hex(benchmark::State& state) {
    OurFullRepaint(state, bench.strText, VIEW_HEX);
}
void BM_Direct_Repaint_Hex(benchmark::State& state) {
    DirectFullRepaint(state, bench.strText, VIEW_HEX);
}

// The same whole repaint with the highlights a log reader sets: eight
// patterns of the user (two of them whole-line) and the last search's
// target, every one of them showing in the rows on the screen.
void BM_View_Repaint_Highlights8(benchmark::State& state) {
    static const struct {
        const char* psz;
        LONG lColor;
        BOOL fWholeLine;
        BOOL fRegExp;
    } aPatterns[MAX_HIGHLIGHTS] = {
        {"kivpm", CLR_DARKRED, TRUE, FALSE},  {"0x1f3a", CLR_DARKBLUE, TRUE, FALSE},
        {"alpha", CLR_RED, FALSE, FALSE},     {"beta", CLR_YELLOW, FALSE, FALSE},
        {"gamma", CLR_GREEN, FALSE, FALSE},   {"delta", CLR_CYAN, FALSE, FALSE},
        {"sc[a-z]+l", CLR_PINK, FALSE, TRUE}, {"viewer", CLR_BROWN, FALSE, FALSE},
    };
    HighlightPattern a[MAX_HIGHLIGHTS]{};
    for (int i = 0; i < MAX_HIGHLIGHTS; ++i) {
        std::snprintf(a[i].szText, sizeof a[i].szText, "%s", aPatterns[i].psz);
        a[i].lColor = aPatterns[i].lColor;
        a[i].fWholeLine = aPatterns[i].fWholeLine;
        a[i].fRegExp = aPatterns[i].fRegExp;
        a[i].fCaseSensitive = TRUE;
    }
    SetHighlights(a, MAX_HIGHLIGHTS);
    SetSearchHighlight("paint", FALSE, FALSE);
    OurFullRepaint(state, bench.strText, VIEW_TEXT);
    SetHighlights(nullptr, 0);
    SetSearchHighlight("", FALSE, FALSE);
}

// Line scrolls from row 100, cRun down then cRun up in turn. Rows 100 and
// 101 share the slider's pixels; a run of 600 moves the slider every few
// steps, as holding the key does.
void OurScrollLines(benchmark::State& state, int cRun) {
    Load(bench.strText, VIEW_TEXT);
    WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
               MPFROM2SHORT(100, SB_SLIDERTRACK));
    bool fDown = true;
    int iStep = 0;
    for (auto _ : state) {
        WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                   MPFROM2SHORT(0, fDown ? SB_LINEDOWN : SB_LINEUP));
        if (++iStep == cRun) {
            iStep = 0;
            fDown = !fDown;
        }
    }
    if (vs.ullTopRow < 100 || vs.ullTopRow > 100u + cRun)
        state.SkipWithError("the view did not scroll");
}

void BM_View_ScrollLine_Text(benchmark::State& state) {
    OurScrollLines(state, 1);
}
void BM_View_ScrollRun_Text(benchmark::State& state) {
    OurScrollLines(state, 600);
}

// The view's own part of a line scroll: the same, with the frame's scroll
// bars out of the view's reach, so that no bar moves or repaints.
void OurScrollLinesNoBar(benchmark::State& state, int cRun) {
    const HWND hwndV = hwndVScroll, hwndH = hwndHScroll;
    hwndVScroll = NULLHANDLE;
    hwndHScroll = NULLHANDLE;
    OurScrollLines(state, cRun);
    hwndVScroll = hwndV;
    hwndHScroll = hwndH;
}
void BM_ViewNoBar_ScrollLine_Text(benchmark::State& state) {
    OurScrollLinesNoBar(state, 1);
}
void BM_ViewNoBar_ScrollRun_Text(benchmark::State& state) {
    OurScrollLinesNoBar(state, 600);
}

// Line scrolls of a direct widget, down and up in turn: move the pixels,
// then paint the uncovered strip at once, as the view's line scroll does.
// pBar, when given, follows each step as the main window's bar does.
void ScrollDirect(benchmark::State& state, DirectWidget& w, QScrollBar* pBar, int cRun) {
    w.iTop = 100;
    w.repaint();
    const int h = w.CyRow();
    bool fDown = true;
    int iStep = 0;
    for (auto _ : state) {
        w.iTop += fDown ? 1 : -1;
        w.scroll(0, fDown ? -h : h);
        if (pBar)
            pBar->setValue(w.iTop);
        w.repaint(fDown ? QRect(0, CY_CLIENT - h - CY_CLIENT % h, CX_CLIENT, h + CY_CLIENT % h)
                        : QRect(0, 0, CX_CLIENT, h));
        if (++iStep == cRun) {
            iStep = 0;
            fDown = !fDown;
        }
    }
}

void DirectScrollLines(benchmark::State& state, bool fBar, int cRun) {
    Load(bench.strText, VIEW_TEXT);
    FeedDirect();
    if (!fBar) {
        ScrollDirect(state, *bench.pDirect, nullptr, cRun);
        return;
    }
    DirectWidget& w = *bench.pWithBar->m_pDirect;
    w.rows = bench.pDirect->rows;
    ScrollDirect(state, w, bench.pWithBar->m_pBar, cRun);
}

void BM_Direct_ScrollLine_Text(benchmark::State& state) {
    DirectScrollLines(state, false, 1);
}
void BM_DirectBar_ScrollLine_Text(benchmark::State& state) {
    DirectScrollLines(state, true, 1);
}
void BM_Direct_ScrollRun_Text(benchmark::State& state) {
    DirectScrollLines(state, false, 600);
}
void BM_DirectBar_ScrollRun_Text(benchmark::State& state) {
    DirectScrollLines(state, true, 600);
}

// Loads a file (and waits for all of it) unless it is the one loaded last
// in that mode: a large file is read once for all the repetitions.
void LoadOnce(const std::string& strPath, ViewMode lMode) {
    const std::string strKey = strPath + "#" + std::to_string(lMode);
    if (bench.strLoaded != strKey) {
        Load(strPath, lMode);
        bench.strLoaded = strKey;
    }
}

// A whole repaint of the last page, reached by End: the same for 65000
// lines and for 50 million.
void RepaintAtEnd(benchmark::State& state, const std::string& strPath) {
    if (strPath.empty()) {
        state.SkipWithError("KV_BENCH_50M not set");
        return;
    }
    LoadOnce(strPath, VIEW_TEXT);
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_CTRL, 1, 0),
               MPFROM2SHORT(0, VK_END));
    WinUpdateWindow(hwndClient);
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    state.counters["rows"] = vs.ullRows;
    if (vs.ullTopRow + vs.ulVisibleRows != vs.ullRows)
        state.SkipWithError("End did not reach the last row");
}
void BM_View_RepaintEnd_65K(benchmark::State& state) {
    RepaintAtEnd(state, bench.str65K);
}
void BM_View_RepaintEnd_50M(benchmark::State& state) {
    RepaintAtEnd(state, bench.str50M);
}

// A whole repaint with the window in the middle of a 5 MB line.
void BM_View_Repaint_LongLineMiddle(benchmark::State& state) {
    LoadOnce(bench.strLongLine, VIEW_TEXT);
    vs.ulHorzOffset = 2500000 * static_cast<ULONG>(std::max<SHORT>(vs.cxEmInc, 1));
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    if (vs.ulHorzOffset < 2500000u)
        state.SkipWithError("the offset was not kept");
}

// A whole repaint with the window as far right into a 5 GiB line of NULs
// (a sparse file) as the horizontal bar goes, once the line's column marks
// are learnt (the first paint there learns them).
void BM_View_Repaint_HugeLineFar(benchmark::State& state) {
    LoadOnce(bench.strHugeLine, VIEW_TEXT);
    WinSendMsg(hwndClient, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL),
               MPFROM2SHORT(0xFFFF, SB_SLIDERTRACK));
    WinUpdateWindow(hwndClient);
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    state.counters["column"] =
        static_cast<double>(vs.ulHorzOffset / std::max<SHORT>(vs.cxEmInc, 1));
    if (vs.ulHorzOffset < 0x80000000u)
        state.SkipWithError("the offset did not reach far into the line");
}

// The same cases with long lines wrapped: the window's rows are screen
// rows, each line cut at the window's width.
struct WrapOn {
    WrapOn() {
        fWrapLines = TRUE;
        vs.ullTopSub = 0;
        vs.ulHorzOffset = 0;
    }
    ~WrapOn() {
        fWrapLines = FALSE;
        vs.ullTopSub = 0;
    }
};

void BM_ViewWrap_Repaint_Text(benchmark::State& state) {
    WrapOn wrap;
    OurFullRepaint(state, bench.strText, VIEW_TEXT);
}
void BM_ViewWrap_ScrollLine_Text(benchmark::State& state) {
    WrapOn wrap;
    OurScrollLines(state, 1);
}
void BM_ViewWrap_ScrollRun_Text(benchmark::State& state) {
    WrapOn wrap;
    OurScrollLines(state, 600);
}
void BM_ViewWrap_Repaint_LongLineMiddle(benchmark::State& state) {
    LoadOnce(bench.strLongLine, VIEW_TEXT);
    WrapOn wrap;
    vs.ullTopRow = 1;
    vs.ullTopSub = 2500000;
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    if (vs.ullTopRow != 1 || vs.ullTopSub < 2400000u)
        state.SkipWithError("the place was not kept");
}
void BM_ViewWrap_Repaint_HugeLineFar(benchmark::State& state) {
    LoadOnce(bench.strHugeLine, VIEW_TEXT);
    WrapOn wrap;
    vs.ullTopRow = 0;
    vs.ullTopSub = 3000000000ull;
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    WinUpdateWindow(hwndClient);
    for (auto _ : state) {
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
    }
    if (vs.ullTopSub < 2900000000ull)
        state.SkipWithError("the place was not kept");
}

}  // namespace

BENCHMARK(BM_ViewWrap_Repaint_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewWrap_ScrollLine_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewWrap_ScrollRun_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewWrap_Repaint_LongLineMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewWrap_Repaint_HugeLineFar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_Repaint_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_Repaint_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_Repaint_Highlights8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_StatusLine_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_Repaint_Hex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_Repaint_Hex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_ScrollLine_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct_ScrollLine_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewNoBar_ScrollLine_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectBar_ScrollLine_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_ScrollRun_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct_ScrollRun_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewNoBar_ScrollRun_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectBar_ScrollRun_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_View_Repaint_LongLineMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_Repaint_HugeLineFar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_RepaintEnd_65K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_RepaintEnd_50M)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    bench.strDir = kvtest::MakeTempDir("kv-paint-");
    if (bench.strDir.empty())
        return 1;
    setenv("XDG_CONFIG_HOME", bench.strDir.c_str(), 1);

    // Long rows of ordinary text: 3000 lines of 200 to 400 characters.
    std::string str;
    std::srand(7);
    static const char* apszWords[] = {"alpha",  "beta", "gamma", "delta",  "kivpm", "viewer",
                                      "0x1f3a", "line", "text",  "scroll", "paint", "row"};
    for (int i = 0; i < 3000; ++i) {
        int cch = 200 + std::rand() % 200;
        std::string strLine;
        while (static_cast<int>(strLine.size()) < cch) {
            strLine += apszWords[std::rand() % 12];
            strLine += ' ';
        }
        str += strLine + "\n";
    }
    bench.strText = WriteData("text.txt", str);

    // One line of 5 MB of the same words between short lines.
    std::string strLong;
    while (strLong.size() < 5000000) {
        strLong += apszWords[std::rand() % 12];
        strLong += ' ';
    }
    bench.strLongLine = WriteData("longline.txt", "short\n" + strLong + "\nshort\n");
    bench.strHugeLine = WriteData("hugeline.bin", "");
    if (truncate(bench.strHugeLine.c_str(), 5ll << 30) != 0)
        return 1;
    std::string str65K;
    for (int i = 1; i <= 65000; ++i)
        str65K += std::to_string(i) + "\n";
    bench.str65K = WriteData("lines65k.txt", str65K);
    if (const char* psz = std::getenv("KV_BENCH_50M"))
        bench.str50M = psz;

    SetReadPace(0, FALSE);
    // The program's own main window, started without a file (the profile
    // is the empty one above); its dispatcher gets every message.
    static char szProgram[] = "kivpm";
    static char* apszArgs[] = {szProgram, nullptr};
    if (!CreateMainWindow(1, apszArgs))
        return 1;
    // Size the frame until the client is exactly 1920 by 1080.
    SWP swp{};
    WinQueryWindowPos(hwndFrame, &swp);
    LONG cxFrame = swp.cx, cyFrame = swp.cy;
    for (int i = 0; i < 4; ++i) {
        RECTL rcl{};
        WinQueryWindowRect(hwndClient, &rcl);
        LONG dx = CX_CLIENT - (rcl.xRight - rcl.xLeft), dy = CY_CLIENT - (rcl.yTop - rcl.yBottom);
        if (!dx && !dy)
            break;
        cxFrame += dx;
        cyFrame += dy;
        WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, cxFrame, cyFrame, SWP_SIZE);
        QApplication::processEvents();
    }
    WinSendMsg(hwndClient, WM_SIZE, MPVOID, MPFROM2SHORT(CX_CLIENT, CY_CLIENT));

    DirectWidget direct;
    direct.resize(CX_CLIENT, CY_CLIENT);
    direct.show();
    bench.pDirect = &direct;
    DirectWithBar withBar;
    withBar.show();
    bench.pWithBar = &withBar;
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    EndApplication();
    kvtest::RemoveTempDir(bench.strDir);
    return 0;
}
