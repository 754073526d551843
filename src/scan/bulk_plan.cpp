// Which finder a scan takes for a target in a mode, code page and
// direction: the plan (LITERAL, PATTERN, CLASSES, HEX_COLUMN or NONE).
//
// LITERAL looks for the target's bytes (in small letters when case is
// ignored); PATTERN runs the pattern over the run; CLASSES looks for the
// pattern's chain of byte classes, verified by the pattern where it goes
// forward; HEX_COLUMN, in the hex view, looks for the target among the
// file's bytes where it can only match inside the character column.
//
// In the numbered view each row starts with a prefix the formatter makes
// (digits, a colon and a blank): a literal or a chain that could match in
// it is cut to what lies past it, or the plan is NONE.
//
// A literal's needle is made for the code page (PrepareNeedle): under UTF-8
// with case ignored a target holding k or s also stops at the Kelvin sign
// and the long s, which fold to them; in an EBCDIC page the letters are the
// page's bytes. Under UTF-8 a target beyond ASCII takes no plan; in a page
// that does not keep ASCII neither does a pattern without a literal.
//
// NONE is always right: the rows are then tested one by one, which is the
// answer every other plan must give.
#include "scan/scan_internal.h"

#include <cctype>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace {

// The characters of a numbered row's prefix: digits, a colon and a blank.
bool InPrefixAlphabet(char ch) {
    return (ch >= '0' && ch <= '9') || ch == ':' || ch == ' ';
}

// Whether ch, in a target or as a byte of the file, can only be matched in
// a hex row's character column and stands there for itself: none of the
// generated characters (the offset's and the pairs' digits, ":", "-", the
// blanks, the "*" around the column) nor the "." shown for control bytes.
bool OnlyInHexColumn(char ch, bool fNoCase) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (uch <= 0x20 || uch >= 0x7F)
        return false;
    if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (fNoCase && ch >= 'A' && ch <= 'F'))
        return false;
    return ch != ':' && ch != '-' && ch != '*' && ch != '.';
}

// Whether a class of a chain takes the ASCII character ch.
bool ClassTakes(const ClassChain::Class& c, char ch) {
    const auto b = static_cast<unsigned char>(ch);
    switch (c.kind) {
    case ClassChain::BYTE_ONLY:
        return b == c.b;
    case ClassChain::DIGIT:
        return ch >= '0' && ch <= '9';
    case ClassChain::SPACE:
        return ch == ' ' || (b >= 9 && b <= 13);
    default:
        return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') || ch == '_';
    }
}

// Whether every place the chain could take in a hex row lies inside its
// character column, and there on bytes that show as themselves: no class
// takes a blank (a short row's column ends in blanks) nor the "." shown for
// control bytes, and no place that takes in a generated character (the
// offset, wider past 4 GiB, the pairs, "-", the blanks and the "*" around
// the column) could match it.
bool ChainOnlyInHexColumn(const ClassChain& chain) {
    for (ULONG c = 0; c < chain.cClasses; ++c)
        if (ClassTakes(chain.aClass[c], ' ') || ClassTakes(chain.aClass[c], '.'))
            return false;
    // The characters each place of a row may hold; the column's are left
    // empty, as any may be there.
    const char* apsz[HEX_ROW_WIDTH] = {};
    for (int i = 0; i < 12; ++i)
        apsz[i] = "0123456789abcdef: ";
    for (int i = 12; i < 60; ++i)
        apsz[i] = (i - 12) % 3 < 2 ? "0123456789abcdef " : i == 35 ? " -" : " ";
    apsz[60] = " ";
    apsz[61] = apsz[78] = "*";
    auto InColumn = [](ULONG i) { return i >= 62 && i < 78; };
    for (ULONG s = 0; s + chain.cPos <= HEX_ROW_WIDTH; ++s) {
        bool fGenerated = false, fCould = true;
        for (ULONG k = 0; k < chain.cPos && fCould; ++k) {
            if (InColumn(s + k))
                continue;
            fGenerated = true;
            bool fAny = false;
            for (const char* pch = apsz[s + k]; *pch; ++pch)
                fAny = fAny || ClassTakes(chain.aClass[chain.aiPos[k]], *pch);
            fCould = fAny;
        }
        if (fGenerated && fCould)
            return false;
    }
    return true;
}

// The hex view: a target whose every match holds a literal made only of
// such characters is found where the file's bytes hold the literal inside
// one row of 16, and the row test has the last word; so is a pattern whose
// chain of classes can only lie in the column. Other targets may match in
// the generated parts and are tested row by row. The column shows each
// byte on its own, under UTF-8 as in 850: no sign folds to an ASCII letter.
BulkPlan PlanHexColumn(const SearchTarget& tgt, ULONG ulCodePage) {
    BulkPlan plan;
    if (!GpiCpKeepsAscii(ulCodePage))
        return plan;
    const ULONG ulColumnPage = ulCodePage == CP_UTF8 ? 850 : ulCodePage;
    std::string strNeedle;
    bool fNoCase = false;
    if (!tgt.fRegExp) {
        if (!tgt.fAscii)
            return plan;
        fNoCase = !tgt.fCaseSensitive;
        strNeedle = fNoCase ? tgt.strLowerAscii : tgt.strText;
    } else {
        if (!tgt.spCompiled)
            return plan;
        bool fSpanSafe = false;
        AnalysePattern(tgt.strText, strNeedle, fSpanSafe);
    }
    bool fColumn = !strNeedle.empty() && strNeedle.size() <= 16;  // longer: in no row
    for (char ch : strNeedle)
        fColumn = fColumn && OnlyInHexColumn(ch, fNoCase);
    if (fColumn && PrepareNeedle(plan.needle, strNeedle, fNoCase, ulColumnPage)) {
        plan.kind = BulkPlan::HEX_COLUMN;
        plan.strNeedle = strNeedle;
        plan.fNoCase = fNoCase;
        return plan;
    }
    ClassChain chain;
    if (tgt.fRegExp && AnalyseClassChain(tgt.strText, chain) && chain.cPos <= 16 &&
        ChainOnlyInHexColumn(chain)) {
        plan.kind = BulkPlan::HEX_COLUMN;
        plan.chain = chain;
    }
    return plan;
}

// In the numbered view a match may begin in the prefix; the part of it
// from its first character that no prefix holds is in the line's own bytes.
// That part of a literal, or of a chain (none when a chain's bytes never
// leave the prefix's kinds).
std::string PastPrefix(const std::string& str) {
    size_t k = 0;
    while (k < str.size() && InPrefixAlphabet(str[k]))
        ++k;
    return str.substr(k);
}
bool ChainPastPrefix(ClassChain& chain) {
    ULONG j = 0;
    while (j < chain.cPos) {
        const ClassChain::Class& c = chain.aClass[chain.aiPos[j]];
        if (c.kind == ClassChain::BYTE_ONLY && !InPrefixAlphabet(static_cast<char>(c.b)))
            break;
        ++j;
    }
    if (j == chain.cPos)
        return false;
    for (ULONG k = j; k < chain.cPos; ++k)
        chain.aiPos[k - j] = chain.aiPos[k];
    chain.cPos -= j;
    return true;
}

}  // namespace

BulkPlan PlanBulk(const SearchTarget& tgt, ULONG ulCodePage, ViewMode lMode, BOOL fReverse) {
    BulkPlan plan;
    if (lMode == VIEW_HEX)
        return PlanHexColumn(tgt, ulCodePage);
    // The text view hands the file's bytes unchanged; the needle is made
    // for the page. A numbered row is its line after a prefix: what lies
    // past the prefix is looked for in the lines, and the row test has the
    // last word.
    const bool fNumbered = lMode == VIEW_LINENUM;
    if (lMode != VIEW_TEXT && !fNumbered)
        return plan;
    const std::string& str = tgt.strText;
    if (!tgt.fRegExp) {
        // A terminator in the target could never match within a row.
        if (str.empty() || str.find_first_of("\r\n") != std::string::npos)
            return plan;
        const std::string strNeedle = fNumbered ? PastPrefix(str) : str;
        if (!strNeedle.empty() &&
            PrepareNeedle(plan.needle, strNeedle, !tgt.fCaseSensitive, ulCodePage)) {
            plan.kind = BulkPlan::LITERAL;
            plan.fNoCase = !tgt.fCaseSensitive;
            plan.strNeedle = strNeedle;
        }
        return plan;
    }
    if (!tgt.spCompiled)
        return plan;
    std::string strLiteral;
    bool fSpanSafe = false;
    AnalysePattern(str, strLiteral, fSpanSafe);
    if (fNumbered) {
        // The pattern run over the lines would not see the prefix.
        strLiteral = PastPrefix(strLiteral);
        fSpanSafe = false;
    }
    auto Literal = [&] {
        if (PrepareNeedle(plan.needle, strLiteral, false, ulCodePage)) {
            plan.kind = BulkPlan::LITERAL;
            plan.strNeedle = strLiteral;
        }
        return plan;
    };
    // A page that does not keep ASCII: the pattern's literal through the
    // page's bytes, the classes and the pattern only on ASCII bytes.
    if (!GpiCpKeepsAscii(ulCodePage))
        return strLiteral.empty() ? plan : Literal();
    // A long literal is rare in most text: look for it first. The pattern
    // itself runs forward only.
    // Without a long literal, a chain of classes with a byte in it or of
    // four and more positions is rare enough to look for first; the
    // pattern then tries the lines around each place (forward, where that
    // is exact).
    ClassChain chain;
    bool fChain = strLiteral.size() < 3 && AnalyseClassChain(str, chain) &&
                  (!fNumbered || ChainPastPrefix(chain));
    if (fChain) {
        // A chain of bytes alone is a literal, which the literal finder
        // does better.
        bool fByte = false, fClass = false;
        for (ULONG c = 0; c < chain.cClasses; ++c)
            (chain.aClass[c].kind == ClassChain::BYTE_ONLY ? fByte : fClass) = true;
        fChain = fClass && (chain.cPos >= 4 || (fByte && chain.cPos >= 2));
    }
    if (fChain) {
        plan.kind = BulkPlan::CLASSES;
        plan.chain = chain;
        if (fSpanSafe && !fReverse) {
            PREGEXP pre = RegCompileEx(str.c_str(), REG_ASCII_TEXT);
            if (pre) {
                plan.spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
                plan.fVerify = true;
            }
        }
    } else if (!strLiteral.empty() && (strLiteral.size() >= 3 || fReverse || !fSpanSafe)) {
        return Literal();
    } else if (fSpanSafe && !fReverse) {
        // The runs it is given are ASCII: the record without Unicode
        // properties finds the same there, several times faster.
        PREGEXP pre = RegCompileEx(str.c_str(), REG_ASCII_TEXT);
        if (pre) {
            plan.kind = BulkPlan::PATTERN;
            plan.spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
        }
    }
    return plan;
}
