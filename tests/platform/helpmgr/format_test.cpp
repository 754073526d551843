// The help library's parser: what it takes, and that it refuses a damaged,
// cut or malformed library as a whole, saying why.
#include "platform/helpmgr/hlp_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the help parser from both sides: text and built libraries it must take, and faulty ones
// it must refuse with a reason. The source tests hand text straight to ParseSource; the library
// tests mostly wrap it with MakeLibrary first, then cut, change or extend the bytes before
// ParseLibrary sees them. Each parse starts with a fresh Library. This sample's links lead to
// panels 10 and 20, so renumbering either one leaves a link to nowhere, which the parser refuses.
const char* const kGood =
    "# a comment\n"
    ":panel 10 First panel\n"
    ":index alpha; beta gamma\n"
    "Some text with <<20>> and <<20|other words>>.\n"
    "\n"
    "- an item\n"
    "- another\n"
    "goes on <<20|here>>\n"
    "| F1 | help <<10>>\n"
    "  \\d{2}<<x>> an example\n"
    ":panel 20 Second & last\n"
    "Text.\n";

TEST(HelpFormat, ParsesPanelsKeywordsTextAndLinks) {
    hlp::Library lib;
    std::string strWhy;
    ASSERT_TRUE(hlp::ParseSource(kGood, lib, strWhy)) << strWhy;
    ASSERT_EQ(lib.panels.size(), 2u);
    const hlp::Panel* p = lib.Find(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->strTitle, "First panel");
    // The semicolon parts the keywords; the space after it is trimmed, the one inside "beta gamma"
    // stays.
    EXPECT_EQ(p->vstrKeywords, (std::vector<std::string>{"alpha", "beta gamma"}));
    // Links stand in text order and repeats are kept: three to 20, then the 10 from the table
    // cell. The <<x>> on the indented example line adds nothing, though in ordinary text it would
    // be refused for having no panel number.
    EXPECT_EQ(p->vusLinks, (std::vector<std::uint16_t>{20, 20, 20, 10}));
    EXPECT_EQ(lib.Find(20)->strTitle, "Second & last");
    EXPECT_EQ(lib.Find(30), nullptr);
}

TEST(HelpFormat, HtmlEscapesTextAndLinksByNumber) {
    hlp::Library lib;
    std::string strWhy;
    ASSERT_TRUE(hlp::ParseSource(kGood, lib, strWhy)) << strWhy;
    const std::string html = hlp::PanelHtml(lib, *lib.Find(10));
    // A link without words of its own shows the title of its target, so PanelHtml needs the whole
    // library and not just the panel.
    EXPECT_NE(html.find("<a href=\"panel:20\">Second &amp; last</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"panel:20\">other words</a>"), std::string::npos);
    EXPECT_NE(html.find("<li>an item</li>"), std::string::npos);
    // A plain line right after an item goes on with it.
    EXPECT_NE(html.find("<li>another goes on <a href=\"panel:20\">here</a></li></ul>"),
              std::string::npos)
        << html;
    // An example line is shown as typed: its markup is not a link.
    EXPECT_NE(html.find("<pre>\\d{2}&lt;&lt;x&gt;&gt; an example\n</pre>"), std::string::npos)
        << html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    const std::string html2 = hlp::PanelHtml(lib, *lib.Find(20));
    EXPECT_NE(html2.find("<h2>Second &amp; last</h2>"), std::string::npos);
}

struct BadSource {
    const char* pszName;
    std::string strText;
    const char* pszReason;  // a part of the reason given
};

class HelpFormatRefuses : public ::testing::TestWithParam<BadSource> {};

TEST_P(HelpFormatRefuses, TheWholeSourceWithItsReason) {
    hlp::Library lib;
    std::string strWhy;
    EXPECT_FALSE(hlp::ParseSource(GetParam().strText, lib, strWhy));
    EXPECT_TRUE(lib.panels.empty());
    EXPECT_NE(strWhy.find(GetParam().pszReason), std::string::npos) << strWhy;
}

// Line numbers in the reasons count from 1. 65536 is one more than a 16-bit panel number holds.
// The Nul case passes its length, 11 bytes for the first line and 4 for the second, because a
// string built from the literal alone would end at the zero byte. The UTF-8 cases are a lead byte
// without its continuation, a three-byte character missing its last byte, a slash spelled in two
// bytes, and the surrogate U+D800.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpFormatRefuses,
    ::testing::Values(
        BadSource{"Empty", "", "no panel"}, BadSource{"OnlyComments", "# nothing\n\n", "no panel"},
        BadSource{"NoLineEnd", ":panel 1 A\ntext", "line end"},
        BadSource{"Duplicate", ":panel 1 A\nx\n:panel 2 B\ny\n:panel 1 C\nz\n",
                  "line 5: panel 1 is there twice"},
        BadSource{"TextFirst", "stray\n:panel 1 A\nx\n", "line 1: text before"},
        BadSource{"NoTitle", ":panel 1\nx\n", "line 1"},
        BadSource{"ZeroPanel", ":panel 0 A\nx\n", "panel number"},
        BadSource{"LeadingZero", ":panel 01 A\nx\n", "panel number"},
        BadSource{"TooBig", ":panel 65536 A\nx\n", "panel number"},
        BadSource{"NotANumber", ":panel 1x A\nx\n", "panel number"},
        BadSource{"EmptyPanel", ":panel 1 A\n:panel 2 B\nx\n", "panel 1 has no text"},
        BadSource{"EmptyLastPanel", ":panel 1 A\nx\n:panel 2 B\n", "panel 2 has no text"},
        BadSource{"UnknownDirective", ":panel 1 A\n:colour red\nx\n",
                  "unknown directive \":colour\""},
        BadSource{"IndexLate", ":panel 1 A\nx\n:index a\n", "directly after"},
        BadSource{"IndexTwice", ":panel 1 A\n:index a\n:index b\nx\n", "directly after"},
        BadSource{"EmptyKeyword", ":panel 1 A\n:index a;;b\nx\n", "keyword"},
        BadSource{"UnclosedLink", ":panel 1 A\nsee <<1\n", "closing"},
        BadSource{"BadLinkTarget", ":panel 1 A\nsee <<one>>\n", "no panel number"},
        BadSource{"EmptyLinkText", ":panel 1 A\nsee <<1| >>\n", "empty text"},
        BadSource{"LinkNowhere", ":panel 1 A\nsee <<2>>\n", "links to panel 2"},
        BadSource{"LinkInCellNowhere", ":panel 1 A\n| key | <<3>>\n", "links to panel 3"},
        BadSource{"Tab", ":panel 1 A\na\tb\n", "line 2: not plain UTF-8"},
        BadSource{"CarriageReturn", ":panel 1 A\r\nx\n", "line 1"},
        BadSource{"Nul", std::string(":panel 1 A\nx\0y\n", 15), "line 2"},
        BadSource{"BrokenUtf8", ":panel 1 A\n\xC3(\n", "line 2"},
        BadSource{"CutUtf8", ":panel 1 A\nx\xE2\x82\n", "line 2"},
        BadSource{"Overlong", ":panel 1 A\n\xC0\xAF\n", "line 2"},
        BadSource{"Surrogate", ":panel 1 A\n\xED\xA0\x80\n", "line 2"},
        BadSource{"LongLine", ":panel 1 A\n" + std::string(5000, 'x') + "\n", "longer than"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return info.param.pszName; });

TEST(HelpFormat, LibraryRoundTripsThroughItsHeader) {
    const std::string strLib = hlp::MakeLibrary(kGood);
    EXPECT_EQ(strLib.rfind("KIVPMHLP 1 ", 0), 0u);
    // MakeLibrary drops comment lines, so the body is not byte for byte the source it was given.
    EXPECT_EQ(strLib.find("# a comment"), std::string::npos);
    hlp::Library lib;
    std::string strWhy;
    ASSERT_TRUE(hlp::ParseLibrary(strLib, lib, strWhy)) << strWhy;
    EXPECT_EQ(lib.panels.size(), 2u);
}

TEST(HelpFormat, LibraryCutAnywhereIsRefused) {
    const std::string strLib = hlp::MakeLibrary(kGood);
    // Stops one byte short of the full size, because the whole library is valid; cb 0 tries an
    // empty file.
    for (size_t cb = 0; cb < strLib.size(); ++cb) {
        hlp::Library lib;
        std::string strWhy;
        EXPECT_FALSE(hlp::ParseLibrary(strLib.substr(0, cb), lib, strWhy)) << cb;
        EXPECT_TRUE(lib.panels.empty());
        EXPECT_FALSE(strWhy.empty());
    }
}

TEST(HelpFormat, LibraryWithAnyByteChangedIsRefused) {
    const std::string strLib = hlp::MakeLibrary(kGood);
    for (size_t i = 0; i < strLib.size(); ++i) {
        std::string strBad = strLib;
        // Flipping the lowest bit gives a different byte whatever was there, so no turn of the
        // loop tests an unchanged library.
        strBad[i] = static_cast<char>(strBad[i] ^ 0x01);
        hlp::Library lib;
        std::string strWhy;
        EXPECT_FALSE(hlp::ParseLibrary(strBad, lib, strWhy)) << "byte " << i;
    }
}

TEST(HelpFormat, LibraryHeaderFaults) {
    const std::string strLib = hlp::MakeLibrary(kGood);
    const std::string strBody = strLib.substr(strLib.find('\n') + 1);
    struct Case {
        std::string strFile;
        const char* pszReason;
    } cases[] = {
        {"", "header"},
        {"KIVPMHLP 2 10 00000000\n" + strBody, "header"},
        {"garbage", "header"},
        {"KIVPMHLP 1 x 00000000\n" + strBody, "damaged header"},
        {"KIVPMHLP 1 10 0000000G\n" + strBody, "damaged header"},
        {strLib + "extra", "past its end"},
        {strLib.substr(0, strLib.size() - 3), "cut short"},
    };
    for (const Case& c : cases) {
        hlp::Library lib;
        std::string strWhy;
        EXPECT_FALSE(hlp::ParseLibrary(c.strFile, lib, strWhy));
        EXPECT_NE(strWhy.find(c.pszReason), std::string::npos) << strWhy;
    }
    // A body with a fault under a correct header and checksum is still refused.
    const std::string strDup = hlp::MakeLibrary(":panel 1 A\nx\n:panel 1 B\ny\n");
    hlp::Library lib;
    std::string strWhy;
    // MakeLibrary does not refuse the source it wraps, so the repeated panel gets past the header
    // checks and is found only when the body is parsed.
    EXPECT_FALSE(hlp::ParseLibrary(strDup, lib, strWhy));
    EXPECT_NE(strWhy.find("twice"), std::string::npos) << strWhy;
}

TEST(HelpFormat, Crc32IsTheStandardOne) {
    // The usual check value for CRC-32 over these nine ASCII digits. Empty input gives 0 because
    // the starting and final inversions cancel out.
    EXPECT_EQ(hlp::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(hlp::Crc32(""), 0u);
}

}  // namespace
