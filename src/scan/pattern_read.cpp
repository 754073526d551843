// How a pattern is read for the finders over runs of rows.
//
// The reading is conservative: it looks only for what every match of the
// pattern must hold, and gives up (finds nothing) wherever it is not sure;
// the rows are then tested one by one, which is always right.
//
// AnalysePattern finds a literal: the longest run of plain ASCII characters
// at the top level of the pattern, none of them made optional or repeated
// by a quantifier (a quantifier takes the character before it off the run).
// Groups and classes end a run. Alternation at the top, option settings,
// look-arounds and atomic or named groups leave no literal; verbs, and a
// pattern it cannot read to its end, make it give up. It also tells whether
// the pattern may be run over many rows at once: not with anchors,
// look-arounds, back references, possessive or atomic parts or options,
// which could match differently there than in a row alone.
//
// AnalyseClassChain finds a chain of byte classes (digits, word and space
// characters, single bytes) for FindClassChain, with the same caution:
// alternation, options and verbs at the top make it give up.
//
// A byte from 0x80 up counts as any class: under UTF-8 a character beyond
// ASCII may be a digit, a word character or a space for the pattern, and in
// a single-byte page what it is depends on the page. A chain whose classes
// take such bytes finds every place the pattern matches, and more, which
// is all a finder has to do.
#include "scan/scan_internal.h"

#include <cctype>
#include <cstring>

#include "platform/utf8cut.h"

namespace {

// Skips the escape at pat[i] == '\\'; sets fLiteral (and chLiteral) when it
// stands for one printable ASCII character, fAssert when it is an anchor
// or a kind the pattern test below does not accept. FALSE: give up.
bool SkipEscape(const std::string& pat, size_t& i, bool& fLiteral, char& chLiteral, bool& fAssert) {
    fLiteral = fAssert = false;
    if (i + 1 >= pat.size())
        return false;
    const char ch = pat[i + 1];
    i += 2;
    auto SkipBraced = [&](char chOpen, char chClose) {
        if (i < pat.size() && pat[i] == chOpen) {
            const size_t j = pat.find(chClose, i);
            if (j == std::string::npos)
                return false;
            i = j + 1;
        }
        return true;
    };
    const bool fAlnum =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (!fAlnum) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
            return true;  // an atom, not a literal we take
        fLiteral = true;
        chLiteral = ch;
        return true;
    }
    switch (ch) {
    case 'Q':
    case 'E':
        return false;
    case 'x':
        if (i < pat.size() && pat[i] == '{')
            return SkipBraced('{', '}');
        for (int k = 0;
             k < 2 && i < pat.size() && std::isxdigit(static_cast<unsigned char>(pat[i])); ++k)
            ++i;
        return true;
    case 'o':
    case 'N':
        return SkipBraced('{', '}');
    case 'c':
        if (i >= pat.size())
            return false;
        ++i;
        return true;
    case 'p':
    case 'P':
        if (i < pat.size() && pat[i] == '{')
            return SkipBraced('{', '}');
        if (i >= pat.size())
            return false;
        ++i;
        return true;
    case 'g':
    case 'k':
        fAssert = true;  // back references: not taken by the pattern test
        if (i < pat.size() && (pat[i] == '{' || pat[i] == '<' || pat[i] == '\''))
            return SkipBraced(pat[i], pat[i] == '{' ? '}' : pat[i] == '<' ? '>' : '\'');
        if (i < pat.size() && (pat[i] == '-' || pat[i] == '+'))
            ++i;
        while (i < pat.size() && std::isdigit(static_cast<unsigned char>(pat[i])))
            ++i;
        return true;
    case 'b':
    case 'B':
    case 'A':
    case 'z':
    case 'Z':
    case 'G':
    case 'K':
    case 'C':
        fAssert = true;
        return true;
    default:
        if (ch >= '0' && ch <= '9') {
            fAssert = true;  // a back reference or an octal code
            while (i < pat.size() && std::isdigit(static_cast<unsigned char>(pat[i])))
                ++i;
        }
        return true;
    }
}

// Skips the class at pat[i] == '['; FALSE when it does not end.
bool SkipClass(const std::string& pat, size_t& i) {
    ++i;
    if (i < pat.size() && pat[i] == '^')
        ++i;
    if (i < pat.size() && pat[i] == ']')
        ++i;
    while (i < pat.size()) {
        const char ch = pat[i];
        if (ch == '\\') {
            i += 2;
        } else if (ch == '[' && i + 1 < pat.size() &&
                   (pat[i + 1] == ':' || pat[i + 1] == '.' || pat[i + 1] == '=')) {
            const char chEnd = pat[i + 1];
            size_t j = i + 2;
            while (j + 1 < pat.size() && !(pat[j] == chEnd && pat[j + 1] == ']'))
                ++j;
            if (j + 1 >= pat.size())
                return false;
            i = j + 2;
        } else if (ch == ']') {
            ++i;
            return true;
        } else {
            ++i;
        }
    }
    return false;
}

// A quantifier "{n}", "{n,}" or "{n,m}" at pat[i]; its length, or 0.
size_t BraceQuantifier(const std::string& pat, size_t i) {
    size_t j = i + 1;
    size_t cDigits = 0;
    while (j < pat.size() && std::isdigit(static_cast<unsigned char>(pat[j]))) {
        ++j;
        ++cDigits;
    }
    if (cDigits == 0)
        return 0;
    if (j < pat.size() && pat[j] == ',') {
        ++j;
        while (j < pat.size() && std::isdigit(static_cast<unsigned char>(pat[j])))
            ++j;
    }
    return j < pat.size() && pat[j] == '}' ? j + 1 - i : 0;
}

}  // namespace

void AnalysePattern(const std::string& pat, std::string& strLiteral, bool& fSpanSafe) {
    // Read at the top level: a run of plain characters there, none of them
    // made optional or repeated by a quantifier, is in every match. A
    // pattern without anchors, look-arounds, back references, possessive
    // or atomic parts and option settings matches a row wherever it
    // matches the same bytes with more text after them, so run over many
    // rows it finds a candidate in or before every row it matches alone.
    strLiteral.clear();
    fSpanSafe = false;
    bool fSafe = true;
    bool fLiteralOk = true;
    std::string strRun, strBest;
    auto EndRun = [&] {
        if (strRun.size() > strBest.size())
            strBest = strRun;
        strRun.clear();
    };
    bool fPrevLiteral = false;  // the last atom is the last character of strRun
    bool fPrevQuant = false;    // the last thing read was a quantifier
    int iDepth = 0;
    for (size_t i = 0; i < pat.size();) {
        const char ch = pat[i];
        bool fQuant = false;
        size_t cbQuant = 0;
        if (ch == '*' || ch == '+' || ch == '?')
            cbQuant = 1;
        else if (ch == '{')
            cbQuant = BraceQuantifier(pat, i);
        if (cbQuant) {
            // "+" after a quantifier makes it possessive; "?" lazy.
            if (fPrevQuant && ch == '+')
                fSafe = false;
            if (iDepth == 0 && fPrevLiteral && !strRun.empty())
                strRun.pop_back();
            if (iDepth == 0)
                EndRun();
            i += cbQuant;
            fQuant = true;
            fPrevLiteral = false;
            fPrevQuant = fQuant;
            continue;
        }
        fPrevQuant = false;
        bool fLiteral = false;
        char chLiteral = 0;
        if (ch == '\\') {
            bool fAssert = false;
            if (!SkipEscape(pat, i, fLiteral, chLiteral, fAssert))
                return;
            if (fAssert)
                fSafe = false;
        } else if (ch == '[') {
            if (!SkipClass(pat, i))
                return;
        } else if (ch == '(') {
            if (i + 1 < pat.size() && pat[i + 1] == '*')
                return;  // verbs change how the pattern reads
            if (i + 1 < pat.size() && pat[i + 1] == '?') {
                if (i + 2 >= pat.size() || pat[i + 2] != ':') {
                    // Options, look-arounds, atomic and named groups.
                    fSafe = false;
                    fLiteralOk = false;
                }
            }
            ++iDepth;
            ++i;
            if (iDepth == 1)
                EndRun();
        } else if (ch == ')') {
            if (--iDepth < 0)
                return;
            ++i;
        } else if (ch == '|') {
            if (iDepth == 0)
                fLiteralOk = false;
            ++i;
        } else if (ch == '^' || ch == '$') {
            fSafe = false;
            ++i;
        } else {
            const auto b = static_cast<unsigned char>(ch);
            fLiteral = b >= 0x20 && b < 0x7F && ch != '.';
            chLiteral = ch;
            ++i;
        }
        if (iDepth == 0 && fLiteral) {
            strRun += chLiteral;
            fPrevLiteral = true;
        } else {
            if (iDepth == 0)
                EndRun();
            fPrevLiteral = false;
        }
    }
    if (iDepth != 0)
        return;
    EndRun();
    if (fLiteralOk)
        strLiteral = strBest;
    fSpanSafe = fSafe;
}

namespace {

// Skips the group at pat[i] == '(' with all it holds; FALSE when it does
// not end.
bool SkipGroup(const std::string& pat, size_t& i) {
    int iDepth = 0;
    while (i < pat.size()) {
        const char ch = pat[i];
        if (ch == '\\') {
            if (i + 1 < pat.size() && (pat[i + 1] == 'Q' || pat[i + 1] == 'E'))
                return false;
            i += 2;
        } else if (ch == '[') {
            if (!SkipClass(pat, i))
                return false;
        } else {
            if (ch == '(')
                ++iDepth;
            else if (ch == ')' && --iDepth == 0) {
                ++i;
                return true;
            }
            ++i;
        }
    }
    return false;
}

}  // namespace

bool AnalyseClassChain(const std::string& pat, ClassChain& chain) {
    // Read at the top level, atom by atom: an atom of a known class that
    // must occur at least m times adds m positions; a fixed count keeps the
    // run going, a count that may grow ends it after them and starts the
    // next run with them. Anything else (groups, anchors, ".", other
    // escapes, optional atoms) ends the run.
    using CK = ClassChain::ClassKind;
    struct Pos {
        CK kind;
        BYTE b;
    };
    std::vector<Pos> vRun, vBest;
    auto Score = [](const std::vector<Pos>& v) {
        size_t n = 0;
        for (const Pos& p : v)
            n += p.kind == ClassChain::BYTE_ONLY ? 4 : 1;
        return n;
    };
    auto EndRun = [&] {
        if (Score(vRun) > Score(vBest))
            vBest = vRun;
        vRun.clear();
    };
    for (size_t i = 0; i < pat.size();) {
        const char ch = pat[i];
        if (ch == '*' || ch == '+' || ch == '?' || ch == '{' || ch == '|' || ch == ')')
            return false;  // a quantifier with nothing before it, alternatives, or worse
        bool fKnown = false;
        Pos pos{ClassChain::BYTE_ONLY, 0};
        if (ch == '\\') {
            const char chNext = i + 1 < pat.size() ? pat[i + 1] : '\0';
            if (chNext == 'd' || chNext == 'w' || chNext == 's') {
                fKnown = true;
                pos.kind = chNext == 'd'   ? ClassChain::DIGIT
                           : chNext == 'w' ? ClassChain::WORD
                                           : ClassChain::SPACE;
                i += 2;
            } else {
                bool fLiteral = false, fAssert = false;
                char chLiteral = 0;
                if (!SkipEscape(pat, i, fLiteral, chLiteral, fAssert))
                    return false;
                if (fLiteral) {
                    fKnown = true;
                    pos.b = static_cast<BYTE>(chLiteral);
                }
            }
        } else if (ch == '[') {
            if (pat.compare(i, 5, "[0-9]") == 0) {
                fKnown = true;
                pos.kind = ClassChain::DIGIT;
            }
            if (!SkipClass(pat, i))
                return false;
        } else if (ch == '(') {
            // Verbs and option settings change how the rest reads.
            if (i + 1 < pat.size() && (pat[i + 1] == '*' || pat[i + 1] == '?') &&
                pat.compare(i, 3, "(?:") != 0)
                return false;
            if (!SkipGroup(pat, i))
                return false;
        } else if (static_cast<unsigned char>(ch) >= 0x80) {
            ++i;  // a character beyond ASCII: one atom
            i = kv::Utf8SkipContinuation(pat.data(), i, pat.size() - i);
        } else {
            const auto b = static_cast<unsigned char>(ch);
            fKnown = b >= 0x20 && b < 0x7F && ch != '.' && ch != '^' && ch != '$';
            pos.b = b;
            ++i;
        }
        // The quantifier, if any, and its lazy or possessive mark.
        size_t cMin = 1, cMax = 1;
        bool fQuant = false;
        if (i < pat.size()) {
            const char chQ = pat[i];
            fQuant = chQ == '*' || chQ == '+' || chQ == '?' || chQ == '{';
            if (chQ == '*' || chQ == '+' || chQ == '?') {
                cMin = chQ == '+' ? 1 : 0;
                cMax = chQ == '?' ? 1 : SIZE_MAX;
                ++i;
            } else if (chQ == '{') {
                const size_t cbQ = BraceQuantifier(pat, i);
                if (cbQ == 0)
                    return false;  // read as a quantifier by some versions
                const std::string strQ = pat.substr(i + 1, cbQ - 2);
                const size_t ibComma = strQ.find(',');
                cMin = std::stoul(strQ.substr(0, ibComma).substr(0, 6));
                if (ibComma == std::string::npos)
                    cMax = cMin;
                else if (ibComma + 1 == strQ.size())
                    cMax = SIZE_MAX;
                else
                    cMax = std::stoul(strQ.substr(ibComma + 1).substr(0, 6));
                i += cbQ;
            }
            if (fQuant && i < pat.size() && (pat[i] == '?' || pat[i] == '+'))
                ++i;
        }
        if (!fKnown || cMin == 0 || cMax < cMin) {
            EndRun();
            continue;
        }
        for (size_t k = 0; k < cMin && vRun.size() < ClassChain::kMaxPos; ++k)
            vRun.push_back(pos);
        if (cMax != cMin) {
            EndRun();
            for (size_t k = 0; k < cMin && vRun.size() < ClassChain::kMaxPos; ++k)
                vRun.push_back(pos);
        }
        if (vRun.size() >= ClassChain::kMaxPos)
            EndRun();  // the run so far is kept; what follows starts afresh
    }
    EndRun();
    chain = ClassChain{};
    for (const Pos& p : vBest) {
        const ClassChain::Class c{p.kind, p.kind == ClassChain::BYTE_ONLY ? p.b : BYTE(0)};
        ULONG k = 0;
        while (k < chain.cClasses && !(chain.aClass[k] == c))
            ++k;
        if (k == chain.cClasses) {
            if (chain.cClasses == ClassChain::kMaxClasses)
                break;  // a shorter chain is still in every match
            chain.aClass[chain.cClasses++] = c;
        }
        chain.aiPos[chain.cPos++] = static_cast<BYTE>(k);
    }
    return chain.cPos > 0;
}
