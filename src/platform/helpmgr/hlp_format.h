// The help library kivpm.hlp: its parser, its writer and the HTML of a
// panel. No window system here, so the build's own tool (tools/mkhelp)
// compiles the same rules the help manager reads with. The markup is
// described in src/resources/help/README.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hlp {

struct Panel {
    std::uint16_t usId = 0;
    std::string strTitle;
    std::vector<std::string> vstrKeywords;
    std::vector<std::string> vstrLines;   // the text lines, markup kept
    std::vector<std::uint16_t> vusLinks;  // every panel the text links to
};

struct Library {
    std::vector<Panel> panels;  // in the order of the source
    std::map<std::uint16_t, std::size_t> byId;

    const Panel* Find(std::uint16_t usId) const;
};

// Limits: a library bigger than these is refused, not read in part.
inline constexpr std::size_t kMaxLibraryBytes = 4u << 20;
inline constexpr std::size_t kMaxPanels = 4096;
inline constexpr std::size_t kMaxLineBytes = 4000;

// Parses panel source (also the library's body). On any fault the whole
// text is refused: FALSE-like false, lib left empty, strReason says where
// and why ("line 12: ...").
bool ParseSource(std::string_view text, Library& lib, std::string& strReason);

// Parses a whole library file: its header line, then the body exactly as
// long and with the checksum the header gives, then ParseSource.
bool ParseLibrary(std::string_view file, Library& lib, std::string& strReason);

// The library file for a body (comment lines dropped first).
std::string MakeLibrary(std::string_view source);

std::uint32_t Crc32(std::string_view data);

// The panel as HTML for a rich-text view; links are "panel:<number>".
std::string PanelHtml(const Library& lib, const Panel& panel);

// Escapes &, <, > and ".
std::string HtmlEscape(std::string_view text);

}  // namespace hlp
