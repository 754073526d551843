// A main window for the view's tests: the program's own main window, made
// by its creation steps without arguments, so that every message goes
// through the real dispatcher. The tests drive it with messages and read the
// view state and the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/pmdef.h"

class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sizes the frame so that the client area is cx by cy pels (and sends
    // the WM_SIZE that goes with it).
    void SizeClient(LONG cx, LONG cy);

    // Writes a file into the test's temporary folder; returns its path.
    std::string WriteFile(const std::string& strName, const std::string& strBytes);

    // LoadFile, then waits until the reader has finished and lets the view
    // see the whole extent (as the loading timer would).
    void LoadWhole(const std::string& strPath);

    // Paints the whole client area and returns what it shows.
    QImage Grab();
    // Repaints and then measures: the cell is only known after a paint.
    void Paint() { (void)Grab(); }

    void Key(USHORT usVk, USHORT fsExtra = 0);
    void VScroll(USHORT usCmd, USHORT usPos = 0);
    void HScroll(USHORT usCmd, USHORT usPos = 0);
    void Command(USHORT usCmd);

    BOOL ItemChecked(USHORT usId);

    std::string m_strDir;
};

// The x-range [first, last] of pixels in rows [y0, y1) of img that differ
// from rgbBack; first > last when there are none.
struct InkSpan {
    int xFirst;
    int xLast;
    int cPixels;
};
InkSpan FindInk(const QImage& img, int y0, int y1, QRgb rgbBack);

// ASCII letters, digits and a few marks in EBCDIC code page 037; other
// bytes stay as they are.
std::string ToEbcdic037(const std::string& str);
