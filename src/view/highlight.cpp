// The highlights of the rows drawn: every occurrence of the last search's
// target and of the user's patterns, found by the scan engine's row finder
// in the row as drawn (so in the code page and mode in force), and the
// user's whole-line colours; the row's mark with them. Only the rows being
// painted are matched.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "scan/scan.h"
#include "state/state.h"

namespace {

// What the hit's target is highlighted with.
constexpr LONG CLR_HITS = CLR_YELLOW;

// One target with its finder, prepared again when the code page or the
// mode changes.
struct Highlighter {
    std::string strText;
    BOOL fRegExp = FALSE;
    BOOL fCaseSensitive = FALSE;
    LONG lColor = CLR_HITS;
    BOOL fWholeLine = FALSE;
    ShownRowFinder finder;
    USHORT usPreparedCp = 0;
    LONG lPreparedMode = -1;
    BOOL fPrepared = FALSE;

    ShownRowFinder* Finder() {
        if (strText.empty())
            return nullptr;
        const LONG lMode = QueryViewMode();
        if (!fPrepared || usPreparedCp != usCodePage || lPreparedMode != lMode) {
            ScanJob job;
            job.strTarget = strText;
            job.fRegExp = fRegExp;
            job.fCaseSensitive = fCaseSensitive;
            job.ulCodePage = usCodePage;
            job.lMode = static_cast<ViewMode>(lMode);
            finder.Prepare(job);
            usPreparedCp = usCodePage;
            lPreparedMode = lMode;
            fPrepared = TRUE;
        }
        return finder.Ready() ? &finder : nullptr;
    }
    void Take(PCSZ psz, BOOL fRe, BOOL fCase) {
        strText = psz ? psz : "";
        fRegExp = fRe;
        fCaseSensitive = fCase;
        fPrepared = FALSE;
    }
};

Highlighter hlSearch;
Highlighter ahlUser[MAX_HIGHLIGHTS];
HighlightPattern aPatterns[MAX_HIGHLIGHTS];
ULONG cPatterns = 0;

// The text colour that reads on a background of lBack.
LONG TextColorOn(LONG lBack) {
    switch (lBack) {
    case CLR_WHITE:
    case CLR_YELLOW:
    case CLR_CYAN:
    case CLR_GREEN:
    case CLR_PINK:
    case CLR_PALEGRAY:
    case CLR_NEUTRAL:
        return CLR_BLACK;
    default:
        return CLR_WHITE;
    }
}

// TRUE when row pch matches the highlighter anywhere.
BOOL RowMatches(Highlighter& hl, const CHAR* pch, ULONG cch) {
    ShownRowFinder* pf = hl.Finder();
    if (!pf)
        return FALSE;
    BOOL fFound = FALSE;
    pf->FindAll(
        pch, cch,
        [](PVOID pv, ULONG, ULONG) {
            *static_cast<BOOL*>(pv) = TRUE;
            return false;
        },
        &fFound);
    return fFound;
}

// What one row's matches are drawn with.
struct SpanPaint {
    HPS hps;
    LONG y;
    const CHAR* pch;
    ULONG cch;
    ULONG ulOffset;
    LONG ichText;
    LONG xLeft;
    LONG cxRight;
};

bool DrawSpan(PVOID pv, ULONG ib, ULONG cb) {
    const SpanPaint& sp = *static_cast<const SpanPaint*>(pv);
    DrawRowPart(sp.hps, sp.y, sp.pch, sp.cch, sp.ulOffset, ib, ib + cb, sp.ichText, sp.xLeft);
    // Matches right of the window are not drawn.
    POINTL ptl{};
    return !GpiQueryCurrentPosition(sp.hps, &ptl) || ptl.x < sp.cxRight;
}

void DrawMatches(Highlighter& hl, const SpanPaint& sp) {
    ShownRowFinder* pf = hl.Finder();
    if (!pf)
        return;
    GpiSetColor(sp.hps, TextColorOn(hl.lColor));
    GpiSetBackColor(sp.hps, hl.lColor);
    pf->FindAll(sp.pch, sp.cch, DrawSpan, const_cast<SpanPaint*>(&sp));
}

}  // namespace

void SetSearchHighlight(PCSZ pszTarget, BOOL fRegExp, BOOL fCaseSensitive) {
    hlSearch.Take(pszTarget, fRegExp, fCaseSensitive);
}

ULONG QueryHighlights(HighlightPattern* aOut) {
    for (ULONG i = 0; aOut && i < cPatterns; ++i)
        aOut[i] = aPatterns[i];
    return cPatterns;
}

void SetHighlights(const HighlightPattern* aIn, ULONG c) {
    cPatterns = 0;
    for (ULONG i = 0; i < c && cPatterns < MAX_HIGHLIGHTS; ++i) {
        if (aIn[i].szText[0] == '\0')
            continue;
        HighlightPattern& hp = aPatterns[cPatterns];
        hp = aIn[i];
        hp.szText[CCHHIGHLIGHTTEXT - 1] = '\0';
        Highlighter& hl = ahlUser[cPatterns];
        hl.Take(hp.szText, hp.fRegExp, hp.fCaseSensitive);
        hl.lColor = hp.lColor;
        hl.fWholeLine = hp.fWholeLine;
        ++cPatterns;
    }
    for (ULONG i = cPatterns; i < MAX_HIGHLIGHTS; ++i)
        ahlUser[i].Take("", FALSE, FALSE);
}

void PaintRowBackground(HPS hps, ULONGLONG ullRow, const CHAR* pch, ULONG cch, LONG /*ichText*/,
                        LONG xLeft, LONG y, LONG cyRow, LONG cxRight) {
    // The first whole-line pattern the row matches gives its colour.
    for (ULONG i = 0; i < cPatterns; ++i) {
        if (!ahlUser[i].fWholeLine || !RowMatches(ahlUser[i], pch, cch))
            continue;
        RECTL rcl = {xLeft, y, cxRight, y + cyRow};
        WinFillRect(hps, &rcl, ahlUser[i].lColor);
        break;
    }
    (void)ullRow;
}

void PaintRowMatches(HPS hps, ULONGLONG ullRow, const CHAR* pch, ULONG cch, LONG ichText,
                     LONG xLeft, ULONG ulOffset, LONG y, LONG cyRow, LONG cxRight) {
    const BOOL fAny = cPatterns > 0 || !hlSearch.strText.empty();
    if (fAny && cch > 0) {
        const LONG lColor = GpiQueryColor(hps);
        const LONG lBack = GpiQueryBackColor(hps);
        const SpanPaint sp = {hps, y, pch, cch, ulOffset, ichText, xLeft, cxRight};
        for (ULONG i = 0; i < cPatterns; ++i)
            if (!ahlUser[i].fWholeLine)
                DrawMatches(ahlUser[i], sp);
        // The search's own target last: it shows over the user's.
        DrawMatches(hlSearch, sp);
        GpiSetColor(hps, lColor);
        GpiSetBackColor(hps, lBack);
        GpiSetMix(hps, FM_OVERPAINT);
        GpiSetBackMix(hps, BM_LEAVEALONE);
    }
    if (IsRowMarked(ullRow) && QueryViewMode() != VIEW_HEX) {
        const LONG cxMark = std::max<LONG>(3, vs.cxAveChar / 3);
        RECTL rcl = {xLeft, y, xLeft + cxMark, y + cyRow};
        WinFillRect(hps, &rcl, CLR_MARK);
    }
}
