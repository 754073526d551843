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
// Under UTF-8, with case ignored, a target holding k or s is matched by the
// Kelvin sign and the long s, which fold to them but hold no ASCII byte: a
// byte finder would miss those rows, so such a target takes no plan. A code
// page that does not keep ASCII takes none either.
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

// The hex view: a target whose every match holds a literal made only of
// such characters is found where the file's bytes hold the literal inside
// one row of 16, and the row test has the last word. Other targets may
// match in the generated parts and are tested row by row.
BulkPlan PlanHexColumn(const SearchTarget& tgt, ULONG ulCodePage) {
    BulkPlan plan;
    if (!GpiCpKeepsAscii(ulCodePage))
        return plan;
    std::string strNeedle;
    bool fNoCase = false;
    if (!tgt.fRegExp) {
        if (!tgt.fAscii || (!tgt.fCaseSensitive && ulCodePage == CP_UTF8 && tgt.fFoldHazard))
            return plan;
        fNoCase = !tgt.fCaseSensitive;
        strNeedle = fNoCase ? tgt.strLowerAscii : tgt.strText;
    } else {
        if (!tgt.spCompiled)
            return plan;
        bool fSpanSafe = false;
        AnalysePattern(tgt.strText, strNeedle, fSpanSafe);
    }
    // Longer than a row, it could never lie in one.
    if (strNeedle.empty() || strNeedle.size() > 16)
        return plan;
    for (char ch : strNeedle)
        if (!OnlyInHexColumn(ch, fNoCase))
            return plan;
    plan.kind = BulkPlan::HEX_COLUMN;
    plan.strNeedle = strNeedle;
    plan.fNoCase = fNoCase;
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
    // The text view hands the file's bytes unchanged, and a page that keeps
    // ASCII decodes ASCII bytes to themselves and no other bytes to ASCII.
    // A numbered row is its line after a prefix: what lies past the prefix
    // is looked for in the lines, and the row test has the last word.
    const bool fNumbered = lMode == VIEW_LINENUM;
    if ((lMode != VIEW_TEXT && !fNumbered) || !GpiCpKeepsAscii(ulCodePage))
        return plan;
    const std::string& str = tgt.strText;
    if (!tgt.fRegExp) {
        // As the row test's byte path; a terminator in the target could
        // never match within a row.
        if (str.empty() || !tgt.fAscii || str.find_first_of("\r\n") != std::string::npos)
            return plan;
        // Under UTF-8 a row with a Kelvin sign or a long s may match k or s.
        if (!tgt.fCaseSensitive && ulCodePage == CP_UTF8 && tgt.fFoldHazard)
            return plan;
        plan.fNoCase = !tgt.fCaseSensitive;
        plan.strNeedle = plan.fNoCase ? tgt.strLowerAscii : str;
        if (fNumbered)
            plan.strNeedle = PastPrefix(plan.strNeedle);
        if (!plan.strNeedle.empty())
            plan.kind = BulkPlan::LITERAL;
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
        plan.kind = BulkPlan::LITERAL;
        plan.strNeedle = strLiteral;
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
