// The help library's strict parser and its writer; see hlp_format.h.
#include "platform/helpmgr/hlp_format.h"

#include <array>
#include <cstdio>
#include <set>

namespace hlp {
namespace {

// Turns help text into a Library of panels, packs such text into a library file, and renders
// panels as HTML. MakeLibrary puts a header with the body's size and checksum in front of the
// text; ParseLibrary checks that header and passes the body to ParseSource, which validates it
// line by line. ParseSource works on a local Library and hands it over only on success, so a
// refused text leaves the caller's one empty. PanelHtml reads the stored lines with the same
// helpers as the parser, KindOf, Cells and WalkInline, so a change to the markup there affects
// both sides.
constexpr std::string_view kMagic = "KIVPMHLP 1 ";
// This limit and the next count bytes, not characters: a title of 100 two-byte letters already
// fills the 200.
constexpr std::size_t kMaxTitleBytes = 200;
constexpr std::size_t kMaxKeywordBytes = 100;

std::string LineReason(std::size_t iLine, const std::string& str) {
    return "line " + std::to_string(iLine) + ": " + str;
}

// Well-formed UTF-8 without C0 controls (tab included) or DEL.
bool ValidText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7F)
            return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // n is the number of continuation bytes and cp collects the payload bits. For C3 A9, n is
        // 1 and cp starts as 03; the second byte adds 29, giving 0xE9. A continuation byte in
        // first place matches none of the patterns and is refused.
        std::size_t n;
        std::uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            n = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3;
            cp = b & 0x07;
        } else
            return false;
        // The last byte of the sequence is at i + n and must lie inside the text, or the loop
        // below would read past the end.
        if (i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += n + 1;
    }
    return true;
}

// Only spaces are removed; tabs do not get this far, as ValidText refuses them. The result points
// into the same text and lives no longer than it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A panel number: 1 to 65535, plain decimal digits, no leading zero.
bool ParseNumber(std::string_view s, std::uint16_t& us) {
    // Five digits at most keep the sum within 99999, so it cannot overflow, and values such as
    // 70000 fall to the range check below. Without leading zeros a number has just one spelling.
    // On failure us is left untouched.
    if (s.empty() || s.size() > 5 || s[0] == '0')
        return false;
    std::uint32_t ul = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        ul = ul * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (ul == 0 || ul > 65535)
        return false;
    us = static_cast<std::uint16_t>(ul);
    return true;
}

// Walks the inline markup of a text line: plain runs and links
// "<<number>>" or "<<number|text>>". fnText(text), fnLink(id, text or "").
template <typename FnText, typename FnLink>
bool WalkInline(std::string_view s, std::string& strWhy, FnText fnText, FnLink fnLink) {
    // "See <<12|Printing>> now" calls fnText with "See ", fnLink with 12 and "Printing", then
    // fnText with " now". The callbacks run as the text is read, so an error late in the line
    // comes after earlier calls were made. A ">>" outside a link is plain text.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t iOpen = s.find("<<", i);
        if (iOpen == std::string_view::npos) {
            fnText(s.substr(i));
            return true;
        }
        if (iOpen > i)
            fnText(s.substr(i, iOpen - i));
        const std::size_t iClose = s.find(">>", iOpen + 2);
        if (iClose == std::string_view::npos) {
            strWhy = "a link without its closing >>";
            return false;
        }
        std::string_view inner = s.substr(iOpen + 2, iClose - iOpen - 2);
        // The closing mark found is the nearest one, so "<<1 <<2>>" yields the inner text "1 <<2",
        // which shows that the first link was not closed.
        if (inner.find("<<") != std::string_view::npos) {
            strWhy = "a link inside a link";
            return false;
        }
        std::string_view number = inner, text;
        // The first bar divides number and text, so later bars belong to the text. Without a bar
        // the text stays empty, which tells fnLink that none was given; that is why a blank text
        // after a bar is refused.
        if (std::size_t iBar = inner.find('|'); iBar != std::string_view::npos) {
            number = inner.substr(0, iBar);
            text = inner.substr(iBar + 1);
            if (Trim(text).empty()) {
                strWhy = "a link with an empty text";
                return false;
            }
        }
        std::uint16_t usTarget = 0;
        // The number is taken as written, so blanks around it make the link invalid.
        if (!ParseNumber(number, usTarget)) {
            strWhy = "a link to \"" + std::string(number) + "\", which is no panel number";
            return false;
        }
        fnLink(usTarget, text);
        i = iClose + 2;
    }
    return true;
}

enum class LineKind { Paragraph, Item, Row, Example, Blank };

// The first characters alone decide. "- " starts an item, but "-x" is a paragraph, as is a line
// with a single leading space. A line of two spaces is an example line and not blank.
LineKind KindOf(std::string_view s) {
    if (s.empty())
        return LineKind::Blank;
    if (s.size() >= 2 && s[0] == ' ' && s[1] == ' ')
        return LineKind::Example;
    if (s.size() >= 2 && s[0] == '-' && s[1] == ' ')
        return LineKind::Item;
    if (s[0] == '|')
        return LineKind::Row;
    return LineKind::Paragraph;
}

// The cells of a table row "| a | b |" (the last bar optional).
std::vector<std::string_view> Cells(std::string_view s) {
    std::vector<std::string_view> v;
    // The caller must pass a line that KindOf calls a Row, since removing the first character
    // needs a line that is not empty.
    s.remove_prefix(1);
    if (!s.empty() && s.back() == '|')
        s.remove_suffix(1);
    std::size_t i = 0;
    for (;;) {
        // The separator includes the spaces on both sides, so the bar in "<<12|text>>" does not
        // split a cell. For "| a | b |" the outer bars are gone by now, leaving " a | b "; the
        // separator is found at 2, and the cells are "a" and "b".
        std::size_t j = s.find(" | ", i);
        if (j == std::string_view::npos) {
            v.push_back(Trim(s.substr(i)));
            break;
        }
        v.push_back(Trim(s.substr(i, j - i)));
        i = j + 3;
    }
    return v;
}

}  // namespace

const Panel* Library::Find(std::uint16_t usId) const {
    // byId holds positions in panels, not pointers, so it stays right when the vector grows or the
    // library is moved. The pointer returned here is good only as long as panels is not changed.
    auto it = byId.find(usId);
    return it == byId.end() ? nullptr : &panels[it->second];
}

bool ParseSource(std::string_view text, Library& libOut, std::string& strReason) {
    // Emptied first, so the caller does not keep an older library after a failure.
    libOut = Library{};
    Library lib;
    if (text.size() > kMaxLibraryBytes) {
        strReason = "larger than " + std::to_string(kMaxLibraryBytes) + " bytes";
        return false;
    }
    // Besides catching a cut text, this guarantees that the search for a line end in the loop
    // below always succeeds.
    if (!text.empty() && text.back() != '\n') {
        strReason = "the last line has no line end (cut short?)";
        return false;
    }
    std::size_t iLine = 0, iPos = 0;
    // Where the current panel stands: its header seen, its index line
    // allowed only directly after the header.
    bool fIndexAllowed = false;
    while (iPos < text.size()) {
        const std::size_t iEnd = text.find('\n', iPos);
        std::string_view line = text.substr(iPos, iEnd - iPos);
        iPos = iEnd + 1;
        ++iLine;
        if (line.size() > kMaxLineBytes) {
            strReason =
                LineReason(iLine, "longer than " + std::to_string(kMaxLineBytes) + " bytes");
            return false;
        }
        if (!ValidText(line)) {
            strReason = LineReason(
                iLine, "not plain UTF-8 text (a control character or a broken sequence)");
            return false;
        }
        // Comment lines are skipped before any state changes, so one may stand between a ":panel"
        // line and its ":index" line.
        if (!line.empty() && line[0] == '#')
            continue;
        if (!line.empty() && line[0] == ':') {
            // The space is part of the seven characters, so ":panel" alone or ":panels 3" ends up
            // as an unknown directive.
            if (line.substr(0, 7) == ":panel ") {
                std::string_view rest = line.substr(7);
                const std::size_t iSp = rest.find(' ');
                std::uint16_t usId = 0;
                if (iSp == std::string_view::npos || !ParseNumber(rest.substr(0, iSp), usId)) {
                    strReason =
                        LineReason(iLine, "\":panel\" wants a panel number 1 to 65535 and a title");
                    return false;
                }
                std::string_view title = Trim(rest.substr(iSp + 1));
                if (title.empty() || title.size() > kMaxTitleBytes) {
                    strReason = LineReason(iLine, "a panel title must have 1 to " +
                                                      std::to_string(kMaxTitleBytes) + " bytes");
                    return false;
                }
                // A new header closes the panel before it, which must have text by then. The last
                // panel has no header after it and is checked after the loop.
                if (!lib.panels.empty() && lib.panels.back().vstrLines.empty()) {
                    strReason = LineReason(
                        iLine, "panel " + std::to_string(lib.panels.back().usId) + " has no text");
                    return false;
                }
                if (lib.byId.count(usId)) {
                    strReason =
                        LineReason(iLine, "panel " + std::to_string(usId) + " is there twice");
                    return false;
                }
                if (lib.panels.size() >= kMaxPanels) {
                    strReason =
                        LineReason(iLine, "more than " + std::to_string(kMaxPanels) + " panels");
                    return false;
                }
                // The size before push_back is the position the new panel will get, so this line
                // has to come first.
                lib.byId.emplace(usId, lib.panels.size());
                Panel p;
                p.usId = usId;
                p.strTitle = std::string(title);
                lib.panels.push_back(std::move(p));
                fIndexAllowed = true;
                continue;
            }
            if (line.substr(0, 7) == ":index ") {
                if (!fIndexAllowed) {
                    strReason =
                        LineReason(iLine, "\":index\" belongs directly after its \":panel\" line");
                    return false;
                }
                fIndexAllowed = false;
                std::string_view rest = line.substr(7);
                std::vector<std::string> v;
                std::size_t i = 0;
                // "paper; printer" gives "paper" from 0 to 5 and then "printer" from 6 on,
                // trimmed. A trailing or doubled semicolon leaves an empty keyword, and the line
                // is refused.
                for (;;) {
                    std::size_t j = rest.find(';', i);
                    std::string_view kw =
                        Trim(rest.substr(i, j == std::string_view::npos ? j : j - i));
                    if (kw.empty() || kw.size() > kMaxKeywordBytes) {
                        strReason =
                            LineReason(iLine, "an index keyword must have 1 to " +
                                                  std::to_string(kMaxKeywordBytes) + " bytes");
                        return false;
                    }
                    v.emplace_back(kw);
                    if (j == std::string_view::npos)
                        break;
                    i = j + 1;
                }
                // A panel surely exists here, because fIndexAllowed becomes true only when one has
                // just been added.
                lib.panels.back().vstrKeywords = std::move(v);
                continue;
            }
            // Any other line starting with a colon is an error, so text lines cannot begin with
            // one.
            strReason = LineReason(
                iLine, "unknown directive \"" + std::string(line.substr(0, line.find(' '))) + "\"");
            return false;
        }
        if (lib.panels.empty()) {
            if (line.empty())
                continue;
            strReason = LineReason(iLine, "text before the first \":panel\"");
            return false;
        }
        // This comes before the blank-line checks, so even an empty line after the header rules
        // out a later ":index".
        fIndexAllowed = false;
        Panel& p = lib.panels.back();
        if (line.empty() && p.vstrLines.empty())
            continue;  // blank lines between the header and the text
        if (line.empty() && !p.vstrLines.empty() && p.vstrLines.back().empty())
            continue;  // one blank line is as good as several
        std::string strWhy;
        const LineKind kind = KindOf(line);
        std::string_view body = line;
        // The item mark is taken off before the links are read; the stored line keeps it.
        if (kind == LineKind::Item)
            body = line.substr(2);
        if (kind == LineKind::Row) {
            // Links are read cell by cell, as PanelHtml does, so a link that runs across a cell
            // border is refused here and not met when rendering.
            for (std::string_view cell : Cells(line)) {
                if (!WalkInline(
                        cell, strWhy, [](std::string_view) {},
                        [&](std::uint16_t us, std::string_view) { p.vusLinks.push_back(us); })) {
                    strReason = LineReason(iLine, strWhy);
                    return false;
                }
            }
        } else if (kind != LineKind::Example && kind != LineKind::Blank) {
            // Reading the line here checks its markup and collects the link targets; the plain
            // text is of no interest yet. Example lines are left out, so "<<" in them is literal
            // text.
            if (!WalkInline(
                    body, strWhy, [](std::string_view) {},
                    [&](std::uint16_t us, std::string_view) { p.vusLinks.push_back(us); })) {
                strReason = LineReason(iLine, strWhy);
                return false;
            }
        }
        // The whole line is kept with its leading marks, because PanelHtml determines its kind
        // again from them.
        p.vstrLines.emplace_back(line);
    }
    if (lib.panels.empty()) {
        strReason = "no panel at all";
        return false;
    }
    if (lib.panels.back().vstrLines.empty()) {
        strReason = "panel " + std::to_string(lib.panels.back().usId) + " has no text";
        return false;
    }
    // Links are checked only now that every panel is known, so a panel may link to one further
    // down. Trailing blank lines are dropped as well; a panel cannot become empty by this, as its
    // first stored line is never blank.
    for (Panel& p : lib.panels) {
        while (!p.vstrLines.empty() && p.vstrLines.back().empty())
            p.vstrLines.pop_back();
        for (std::uint16_t us : p.vusLinks)
            if (!lib.byId.count(us)) {
                strReason = "panel " + std::to_string(p.usId) + " links to panel " +
                            std::to_string(us) + ", which is not there";
                return false;
            }
    }
    libOut = std::move(lib);
    return true;
}

// The common reflected CRC-32, as zlib computes it: "123456789" gives cbf43926. The table is built
// at the first call. Writer and reader both use this function, so changing it would make existing
// library files fail the check.
std::uint32_t Crc32(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool ParseLibrary(std::string_view file, Library& lib, std::string& strReason) {
    lib = Library{};
    // The 64 bytes are for the header line; the body itself is measured against the exact limit in
    // ParseSource.
    if (file.size() > kMaxLibraryBytes + 64) {
        strReason = "larger than " + std::to_string(kMaxLibraryBytes) + " bytes";
        return false;
    }
    const std::size_t iNl = file.find('\n');
    // The line end must come within the first 41 bytes, so a long first line is not taken for a
    // header. The magic contains no line end, so once it matches, iNl is at least its length and
    // the subtraction below cannot wrap.
    if (file.substr(0, kMagic.size()) != kMagic || iNl == std::string_view::npos || iNl > 40) {
        strReason = "not a kivpm help library (no \"KIVPMHLP 1\" header)";
        return false;
    }
    std::string_view rest = file.substr(kMagic.size(), iNl - kMagic.size());
    const std::size_t iSp = rest.find(' ');
    // Without a space, rest is all size and crc is empty, which the length check for 8 digits then
    // refuses.
    std::string_view size = rest.substr(0, iSp),
                     crc = iSp == std::string_view::npos ? "" : rest.substr(iSp + 1);
    std::size_t cb = 0;
    // Eight digits hold the value below 100 million. The loop below still runs over longer or
    // wrong input, but fOk stays false and the value is not used.
    bool fOk = !size.empty() && size.size() <= 8 && crc.size() == 8;
    for (char c : size) {
        fOk = fOk && c >= '0' && c <= '9';
        cb = cb * 10 + static_cast<std::size_t>(c - '0');
    }
    std::uint32_t ulCrc = 0;
    for (char c : crc) {
        // Only lower-case digits are accepted, the form MakeLibrary writes.
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        fOk = fOk && v >= 0;
        ulCrc = (ulCrc << 4) | static_cast<std::uint32_t>(v < 0 ? 0 : v);
    }
    if (!fOk) {
        strReason = "a damaged header line";
        return false;
    }
    std::string_view body = file.substr(iNl + 1);
    // The size is compared before the checksum, so a short or overlong file gets a reason of its
    // own and the checksum error is left for changed content of the right length.
    if (body.size() < cb) {
        strReason =
            "cut short: " + std::to_string(body.size()) + " of " + std::to_string(cb) + " bytes";
        return false;
    }
    if (body.size() > cb) {
        strReason = std::to_string(body.size() - cb) + " bytes past its end";
        return false;
    }
    if (Crc32(body) != ulCrc) {
        strReason = "damaged: the checksum does not match";
        return false;
    }
    return ParseSource(body, lib, strReason);
}

// Does not check the source: a text with errors is packed all the same and is refused by
// ParseLibrary. Lines starting with '#' are left out, so line numbers in later messages count the
// remaining lines only.
std::string MakeLibrary(std::string_view source) {
    std::string body;
    std::size_t iPos = 0;
    while (iPos < source.size()) {
        std::size_t iEnd = source.find('\n', iPos);
        // A last line without a line end is taken too and gets one, which ParseSource insists on.
        if (iEnd == std::string_view::npos)
            iEnd = source.size();
        std::string_view line = source.substr(iPos, iEnd - iPos);
        if (line.empty() || line[0] != '#') {
            body.append(line);
            body.push_back('\n');
        }
        iPos = iEnd + 1;
    }
    char szHead[64];
    // Size and checksum cover the body without comments. The source "# note", ":panel 1 A", "Hi"
    // has a body of 11 + 3 = 14 bytes, so the header carries 14. Even a size of 20 digits gives a
    // line of 41 characters, which fits the buffer.
    std::snprintf(szHead, sizeof szHead, "KIVPMHLP 1 %zu %08x\n", body.size(),
                  static_cast<unsigned>(Crc32(body)));
    return szHead + body;
}

// Works byte by byte. The four characters are ASCII and do not occur inside a longer UTF-8
// sequence, so other letters pass through whole.
std::string HtmlEscape(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        default:
            s.push_back(c);
        }
    }
    return s;
}

namespace {

// The result of WalkInline is ignored, since the parser has already accepted the markup of these
// lines. For a line that did not pass, the output would end at the faulty link.
std::string InlineHtml(const Library& lib, std::string_view s) {
    std::string out, strWhy;
    WalkInline(
        s, strWhy, [&](std::string_view t) { out += HtmlEscape(t); },
        [&](std::uint16_t us, std::string_view text) {
            const Panel* p = lib.Find(us);
            // The link's own text comes first, then the title of its target, so "<<12>>" reads as
            // the title of panel 12. The "?" is left for a number that is not in the library. The
            // address "panel:12" is what the help window's click handler takes apart.
            std::string_view shown = !text.empty() ? text : p ? std::string_view(p->strTitle) : "?";
            out += "<a href=\"panel:" + std::to_string(us) + "\">" + HtmlEscape(shown) + "</a>";
        });
    return out;
}

}  // namespace

std::string PanelHtml(const Library& lib, const Panel& panel) {
    std::string html = "<h2>" + HtmlEscape(panel.strTitle) + "</h2>\n";
    LineKind open = LineKind::Blank;  // the block being written
    // Ends whichever block is open and marks that none is, so a second call in a row writes
    // nothing.
    auto close = [&] {
        switch (open) {
        case LineKind::Paragraph:
            html += "</p>\n";
            break;
        case LineKind::Item:
            html += "</li></ul>\n";
            break;
        case LineKind::Row:
            html += "</table>\n";
            break;
        case LineKind::Example:
            html += "</pre>\n";
            break;
        case LineKind::Blank:
            break;
        }
        open = LineKind::Blank;
    };
    for (const std::string& line : panel.vstrLines) {
        const LineKind kind = KindOf(line);
        if (kind == LineKind::Blank) {
            close();
            continue;
        }
        // Here open stays Item, so further plain lines also join the item and a following "- "
        // line continues the same list.
        if (kind == LineKind::Paragraph && open == LineKind::Item) {
            // A plain line right after an item goes on with the item.
            html += ' ';
        } else if (kind != open || kind == LineKind::Item) {
            // A following item stays in the same list; only the previous item is ended. A blank
            // line in between closes the list, and the next item starts a new one.
            if (kind == LineKind::Item && open == LineKind::Item) {
                html += "</li>\n<li>";
            } else {
                // The old block has to be ended before the new one begins, as blocks of different
                // kinds are not nested.
                close();
                switch (kind) {
                case LineKind::Paragraph:
                    html += "<p>";
                    break;
                case LineKind::Item:
                    html += "<ul><li>";
                    break;
                case LineKind::Row:
                    html += "<table cellspacing=\"0\" cellpadding=\"3\">\n";
                    break;
                case LineKind::Example:
                    html += "<pre>";
                    break;
                case LineKind::Blank:
                    break;
                }
                open = kind;
            }
        } else if (kind == LineKind::Paragraph) {
            html += ' ';
        }
        switch (kind) {
        case LineKind::Paragraph:
            html += InlineHtml(lib, line);
            break;
        case LineKind::Item:
            html += InlineHtml(lib, std::string_view(line).substr(2));
            break;
        case LineKind::Example:
            // The two marking spaces go and any further indentation stays. The line end is written
            // out because it counts inside preformatted text.
            html += HtmlEscape(std::string_view(line).substr(2)) + "\n";
            break;
        case LineKind::Row: {
            html += "<tr>";
            // The first cell of every row is bold, so the first column serves as the heading of
            // its row.
            bool fFirst = true;
            for (std::string_view cell : Cells(line)) {
                html += fFirst ? "<td><b>" : "<td>";
                html += InlineHtml(lib, cell);
                html += fFirst ? "</b></td>" : "</td>";
                fFirst = false;
            }
            html += "</tr>\n";
            break;
        }
        case LineKind::Blank:
            break;
        }
    }
    // The parser strips trailing blank lines, so the last block is normally still open here.
    close();
    return html;
}

}  // namespace hlp
