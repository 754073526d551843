// The filter's list against an independent reference: Python's re over
// the file's lines decoded in the code page, on random files with long
// lines across the cache's blocks, LF and CRLF, and a last line without
// an end.
#include "filter_fixture.h"

#include <cstdio>
#include <random>
#include <sstream>

namespace {

struct Page {
    USHORT usCmd;       // the code-page command
    const char* pszPy;  // Python's codec
    // Characters beyond ASCII the page holds, in UTF-8.
    std::vector<std::string> vExtra;
};

// The random text of one line: words, numbers like 123-4567, and the
// page's own characters.
std::string RandomLine(std::mt19937& rng, const Page& page, size_t cchWant) {
    static const char* const apszWords[] = {"alpha", "Beta", "ERROR", "warn", "Qx",
                                            "qx",    "id",   "x",     "END"};
    std::string s;
    std::uniform_int_distribution<int> pick(0, 9);
    while (s.size() < cchWant) {
        switch (pick(rng)) {
        case 0:
            s += std::to_string(rng() % 1000) + "-" + std::to_string(1000 + rng() % 9000);
            break;
        case 1:
            s += page.vExtra[rng() % page.vExtra.size()];
            break;
        default:
            s += apszWords[rng() % (sizeof apszWords / sizeof apszWords[0])];
            break;
        }
        s += ' ';
    }
    return s;
}

// UTF-8 text in the page's bytes, through Python's codec (the test's own
// encoder would be the code under test).
std::string Encode(const std::string& strUtf8, const char* pszCodec, const std::string& dir) {
    const std::string in = dir + "/utf8.txt", out = dir + "/enc.bin";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << strUtf8;
    const std::string cmd =
        "python3 -c \"import sys; open(sys.argv[2],'wb').write(open(sys.argv[1],"
        "encoding='utf-8',newline='').read().encode('" +
        std::string(pszCodec) + "'))\" " + in + " " + out;
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<ULONGLONG> Reference(const std::string& path, const char* pszCodec,
                                 const std::string& strPattern, const std::string& strFlags,
                                 const std::string& dir) {
    const std::string patFile = dir + "/pattern.txt";
    std::ofstream(patFile, std::ios::binary | std::ios::trunc) << strPattern;
    const std::string cmd = "python3 " FILTER_REFERENCE_SCRIPT " '" + path + "' " + pszCodec +
                            " \"$(cat '" + patFile + "')\" " + strFlags;
    std::vector<ULONGLONG> v;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return v;
    unsigned long long ull = 0;
    while (std::fscanf(p, "%llu", &ull) == 1)
        v.push_back(ull);
    pclose(p);
    return v;
}

class FilterReference : public FilterTest {};

TEST_F(FilterReference, ListsWhatPythonsReFindsInSeveralCodePages) {
    const Page aPages[] = {
        {IDM_CP_850, "cp850", {"é", "ü", "Ä", "ø", "½"}},
        {IDM_CP_437, "cp437", {"é", "ü", "Ç", "£", "░"}},
        {IDM_CP_1208, "utf-8", {"é", "ü", "€", "日本", "ß"}},
    };
    struct Pattern {
        std::string strTarget;
        bool fCase, fRegExp, fInvert;
        std::string strPython;  // the same for re
    } aPatterns[] = {
        {"ERROR", true, false, false, "ERROR"},
        {"qx", false, false, false, "qx"},
        {"\\d{3}-\\d{4}", true, true, false, "\\d{3}-\\d{4}"},
        {"^alpha.*END", true, true, false, "^alpha.*END"},
        {"é|ü", true, true, false, "é|ü"},
        {"warn", true, false, true, "warn"},
    };
    std::mt19937 rng(29);
    int iFile = 0;
    for (const Page& page : aPages) {
        // Lines of every length, some far longer than a cache block; LF or
        // CRLF by chance; the last line without its end.
        std::string strText;
        for (int i = 0; i < 400; ++i) {
            const size_t cch = (i % 97 == 5) ? 70000 + rng() % 1000 : rng() % 120;
            strText += RandomLine(rng, page, cch);
            if (i < 399)
                strText += (rng() % 4 == 0) ? "\r\n" : "\n";
        }
        const std::string strBytes = Encode(strText, page.pszPy, dirTemp.string());
        ASSERT_FALSE(strBytes.empty());
        const std::string path = WriteFile(strBytes, "r" + std::to_string(iFile++) + ".txt");
        StartOn(path);
        MainCommand(page.usCmd);
        Settle();
        ASSERT_EQ(usCodePage, page.usCmd);
        for (const Pattern& pat : aPatterns) {
            FilterWindow* pfw = FilterBy({pat.strTarget, pat.fCase, pat.fRegExp, pat.fInvert});
            ASSERT_NE(pfw, nullptr);
            std::string strFlags = pat.fCase ? "" : "i";
            if (pat.fInvert)
                strFlags += "v";
            const std::vector<ULONGLONG> vRef =
                Reference(path, page.pszPy, pat.strPython, strFlags, dirTemp.string());
            // Every pattern finds some lines of these files, and misses some.
            ASSERT_FALSE(vRef.empty()) << pat.strPython;
            EXPECT_LT(vRef.size(), DocRows());
            EXPECT_EQ(Rows(pfw), vRef) << page.pszPy << " " << pat.strTarget;
            WinSendMsg(pfw->hwndClient, WM_CLOSE, MPVOID, MPVOID);
        }
        EndApplication();
        fCreated = false;
    }
}

}  // namespace
