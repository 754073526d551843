// Builds the help library kivpm.hlp from its panel sources, with the same
// strict rules the help manager reads it by: a source with a fault gives
// no library, and the build stops with the file, line and reason.
//
//   kivpm_mkhelp OUTPUT SOURCE...
#include "platform/helpmgr/hlp_format.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT SOURCE...\n", argv[0]);
        return 2;
    }
    std::string strAll;
    struct Part {
        std::string strName;
        std::size_t iFirstLine;
    };
    std::vector<Part> parts;
    std::size_t cLines = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string str = ss.str();
        if (!str.empty() && str.back() != '\n') {
            std::fprintf(stderr, "%s: the last line has no line end\n", argv[i]);
            return 1;
        }
        parts.push_back({argv[i], cLines + 1});
        for (char c : str)
            cLines += c == '\n';
        strAll += str;
    }
    hlp::Library lib;
    std::string strWhy;
    if (!hlp::ParseSource(strAll, lib, strWhy)) {
        // "line N: ..." of the whole becomes "file:line: ...".
        std::size_t iLine = 0;
        if (std::sscanf(strWhy.c_str(), "line %zu:", &iLine) == 1) {
            const Part* p = &parts.front();
            for (const Part& q : parts)
                if (q.iFirstLine <= iLine)
                    p = &q;
            const std::size_t iColon = strWhy.find(':');
            std::fprintf(stderr, "%s:%zu:%s\n", p->strName.c_str(), iLine - p->iFirstLine + 1,
                         strWhy.substr(iColon + 1).c_str());
        } else {
            std::fprintf(stderr, "help sources: %s\n", strWhy.c_str());
        }
        return 1;
    }
    const std::string strLib = hlp::MakeLibrary(strAll);
    const std::string strTmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(strTmp, std::ios::binary | std::ios::trunc);
        out << strLib;
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", strTmp.c_str());
            return 1;
        }
    }
    if (std::rename(strTmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
