/*
 * Starts the program's own main window for a test, drives it and reads the result back. SetUp
 * builds the window around a fresh temporary folder, and TearDown ends the program before that
 * folder goes. In between, the helpers send messages straight to the client, so a handler has run
 * by the time its helper returns. Grab turns the client into an image that FindInk can measure.
 */
#include "view_fixture.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "support/viewer_state.h"
#include "view/view.h"
#include "support/tempdir.h"

void ViewWindow::SetUp() {
    ResetViewerState();
    m_strDir = kvtest::MakeTempDir("kv-view-");
    ASSERT_FALSE(m_strDir.empty());
    // Set before the window is created, so that whatever the program looks up through this
    // variable comes from the new folder. The 1 replaces a value already there.
    setenv("XDG_CONFIG_HOME", m_strDir.c_str(), 1);

    // Undoes an endless rest left by an earlier test, with which LoadWhole would poll for ever.
    SetReadPace(0, FALSE);
    // The program's own start without arguments: an empty profile, so no
    // file is shown until a test loads one.
    static char szProgram[] = "kivpm";
    static char* apszArgs[] = {szProgram, nullptr};
    ASSERT_TRUE(CreateMainWindow(1, apszArgs));
    ASSERT_NE(hwndFrame, NULLHANDLE);
    ASSERT_NE(hwndClient, NULLHANDLE);
    ASSERT_NE(hwndVScroll, NULLHANDLE);
    ASSERT_NE(hwndHScroll, NULLHANDLE);
    ASSERT_FALSE(fFileLoaded);
    SizeClient(640, 400);
}

void ViewWindow::TearDown() {
    // The program ends while its folder still exists, so anything it writes on the way out has
    // somewhere to go.
    EndApplication();
    kvtest::RemoveTempDir(m_strDir);
}

void ViewWindow::SizeClient(LONG cx, LONG cy) {
    // The frame's decorations are whatever the layer makes them: size the
    // frame, see what the client got, and correct once or twice.
    SWP swp{};
    WinQueryWindowPos(hwndFrame, &swp);
    LONG cxFrame = swp.cx, cyFrame = swp.cy;
    for (int i = 0; i < 4; ++i) {
        RECTL rcl{};
        WinQueryWindowRect(hwndClient, &rcl);
        LONG dx = cx - (rcl.xRight - rcl.xLeft);
        // Presentation Manager's y axis points up, so the height is top minus bottom.
        LONG dy = cy - (rcl.yTop - rcl.yBottom);
        if (dx == 0 && dy == 0)
            break;
        // The shortfall is added to the frame size last asked for: a client 630 wide where 640 is
        // wanted makes the frame 10 wider.
        cxFrame += dx;
        cyFrame += dy;
        WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, cxFrame, cyFrame, SWP_SIZE);
        QApplication::processEvents();
    }
    RECTL rcl{};
    WinQueryWindowRect(hwndClient, &rcl);
    ASSERT_EQ(rcl.xRight - rcl.xLeft, cx);
    ASSERT_EQ(rcl.yTop - rcl.yBottom, cy);
    // Whether or not the layer has sent it already, the view must know.
    WinSendMsg(hwndClient, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(cx, cy));
    ASSERT_EQ(vs.cxClient, cx);
    ASSERT_EQ(vs.cyClient, cy);
}

std::string ViewWindow::WriteFile(const std::string& strName, const std::string& strBytes) {
    std::string strPath = m_strDir + "/" + strName;
    // The stream is flushed and closed on return, so the caller can load the path at once. Binary
    // mode keeps CR and LF as given.
    std::ofstream out(strPath, std::ios::binary);
    out << strBytes;
    return strPath;
}

void ViewWindow::LoadWhole(const std::string& strPath) {
    ASSERT_TRUE(LoadFile(strPath.c_str(), NO_ROW));
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    while (!fComplete) {
        // Needs a reader that moves on by itself. A failed assertion leaves only this function,
        // and the calling test goes on.
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
        if (!fComplete)
            usleep(1000);
    }
    // The loading timer's tick takes in the extent and ranges the bars.
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    ASSERT_TRUE(vs.fLoadComplete);
}

QImage ViewWindow::Grab() {
    QWidget* pWidget = WinInternalWidget(hwndClient);
    EXPECT_NE(pWidget, nullptr);
    if (!pWidget)
        return {};
    // One fixed 32-bit format lets FindInk read pixels as QRgb and lets tests compare two pictures
    // directly.
    return pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void ViewWindow::Key(USHORT usVk, USHORT fsExtra) {
    // One press by default; KC_KEYUP in fsExtra makes it a release.
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | fsExtra, 1, 0),
               MPFROM2SHORT(0, usVk));
}

void ViewWindow::VScroll(USHORT usCmd, USHORT usPos) {
    WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(usPos, usCmd));
}

void ViewWindow::HScroll(USHORT usCmd, USHORT usPos) {
    WinSendMsg(hwndClient, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(usPos, usCmd));
}

void ViewWindow::Command(USHORT usCmd) {
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(usCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

BOOL ViewWindow::ItemChecked(USHORT usId) {
    // TRUE has the menu search its submenus too.
    return LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(usId, TRUE),
                                 MPFROMSHORT(MIA_CHECKED))) != 0;
}

std::string ToEbcdic037(const std::string& str) {
    std::string out;
    for (unsigned char c : str) {
        unsigned char b = c;
        // EBCDIC letters lie in three separate runs, so each has its own base: 'k' gives 0x91 + 1
        // = 0x92.
        if (c >= 'a' && c <= 'i')
            b = 0x81 + (c - 'a');
        else if (c >= 'j' && c <= 'r')
            b = 0x91 + (c - 'j');
        else if (c >= 's' && c <= 'z')
            b = 0xA2 + (c - 's');
        else if (c >= 'A' && c <= 'I')
            b = 0xC1 + (c - 'A');
        else if (c >= 'J' && c <= 'R')
            b = 0xD1 + (c - 'J');
        else if (c >= 'S' && c <= 'Z')
            b = 0xE2 + (c - 'S');
        else if (c >= '0' && c <= '9')
            b = 0xF0 + (c - '0');
        else if (c == ' ')
            b = 0x40;
        else if (c == '.')
            b = 0x4B;
        else if (c == ',')
            b = 0x6B;
        else if (c == '!')
            b = 0x5A;
        else if (c == ':')
            b = 0x7A;
        else if (c == '*')
            b = 0x5C;
        else if (c == '-')
            b = 0x60;
        // CR and LF stay: the line ends are bytes 13 and 10 whatever the page.
        out += static_cast<char>(b);
    }
    return out;
}

InkSpan FindInk(const QImage& img, int y0, int y1, QRgb rgbBack) {
    // Starts inverted, so the first differing pixel sets both ends and a blank strip keeps first >
    // last.
    InkSpan span{img.width(), -1, 0};
    for (int y = std::max(0, y0); y < std::min(y1, img.height()); ++y) {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The top byte is masked off because RGB32 pixels carry 0xFF there, while a caller's
            // colour may have 0.
            if ((pLine[x] & 0xFFFFFF) != (rgbBack & 0xFFFFFF)) {
                span.xFirst = std::min(span.xFirst, x);
                span.xLast = std::max(span.xLast, x);
                ++span.cPixels;
            }
        }
    }
    return span;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets need a QApplication, so it exists before the first test and outlives the last.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
