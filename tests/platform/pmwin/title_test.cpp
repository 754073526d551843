// Title bars show the program's text exactly: no "[*]" taken for Qt's
// "modified" mark, and a name that is not UTF-8 legible byte by byte.
#include "pmwin_fixture.h"

#include <QWidget>
#include <QWindow>

#include <string>

namespace {

struct TitleCase {
    const char* name;
    std::string strText;  // what the program sets
    QString strShown;     // what the title bar shows
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

const TitleCase aTitleCases[] = {
    {"plain", "KIVPM : /tmp/a b.txt", QStringLiteral("KIVPM : /tmp/a b.txt")},
    {"placeholder", "KIVPM : /tmp/a[*]b.txt", QStringLiteral("KIVPM : /tmp/a[*]b.txt")},
    {"two_placeholders", "[*][*] and [*]", QStringLiteral("[*][*] and [*]")},
    {"utf8", "KIVPM : /tmp/\xC3\xA9t\xC3\xA9.txt",
     QStringLiteral("KIVPM : /tmp/\u00E9t\u00E9.txt")},
    {"latin1", "KIVPM : /tmp/\xE9t\xE9.txt", QStringLiteral("KIVPM : /tmp/\\xE9t\\xE9.txt")},
    {"cut_sequence", "a\xC3", QStringLiteral("a\\xC3")},
    {"overlong", "\xC0\xAF", QStringLiteral("\\xC0\\xAF")},
    {"surrogate", "\xED\xA0\x80x", QStringLiteral("\\xED\\xA0\\x80x")},
    {"above_unicode", "\xF4\x90\x80\x80", QStringLiteral("\\xF4\\x90\\x80\\x80")},
    {"four_bytes", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
};

class FrameTitle : public PmwinTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(FrameTitle, ShowsTheTextExactly) {
    const TitleCase& c = GetParam();
    CreateMain();
    QWidget* w = WinInternalWidget(hwndFrame);
    ASSERT_TRUE(WinSetWindowText(hwndFrame, c.strText.c_str()));
    w->winId();  // the native window, whose title the window manager shows
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->title(), c.strShown);
    // Set again on a window that exists already.
    WinSetWindowText(hwndFrame, "");
    WinSetWindowText(hwndFrame, c.strText.c_str());
    EXPECT_EQ(w->windowHandle()->title(), c.strShown);
    // The program reads back its own bytes.
    char sz[128];
    WinQueryWindowText(hwndFrame, sizeof sz, sz);
    EXPECT_EQ(std::string(sz), c.strText);
}

INSTANTIATE_TEST_SUITE_P(Names, FrameTitle, ::testing::ValuesIn(aTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
