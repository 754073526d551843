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
#include <vector>

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "scan/scan.h"
#include "state/state.h"

namespace {

// What the hit's target is highlighted with: a background the view's
// default text reads on.
constexpr LONG CLR_HITS = CLR_BROWN;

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

// The matches of one row, with the rank of the highlighter that found
// them (0: the search's target), reused from row to row.
struct Found {
    ColorSpan span;
    ULONG iRank;
};
std::vector<Found> vSpans, vDraw;
std::vector<ColorSpan> aDraw;
ULONG iRankNow = 0;
LONG lColorNow = 0;

bool TakeSpan(PVOID, ULONG ib, ULONG cb) {
    vSpans.push_back({{ib, ib + cb, lColorNow}, iRankNow});
    return true;
}

void CollectSpans(Highlighter& hl, const CHAR* pch, ULONG cch) {
    ShownRowFinder* pf = hl.Finder();
    if (!pf)
        return;
    iRankNow = static_cast<ULONG>(&hl == &hlSearch ? 0 : 1 + (&hl - ahlUser));
    lColorNow = hl.lColor;
    pf->FindAll(pch, cch, TakeSpan, nullptr);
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

void DrawDecoratedRow(HPS hps, ULONGLONG ullRow, const CHAR* pch, ULONG cch, LONG ichText,
                      LONG xLeft, ULONG ulOffset, LONG y, LONG cyRow, LONG cxRight, LONG cxMargin) {
    // The first whole-line pattern the row matches gives its background.
    for (ULONG i = 0; i < cPatterns && cch > 0; ++i) {
        if (!ahlUser[i].fWholeLine || !RowMatches(ahlUser[i], pch, cch))
            continue;
        RECTL rcl = {xLeft, y, cxRight, y + cyRow};
        WinFillRect(hps, &rcl, ahlUser[i].lColor);
        break;
    }
    // The matches: the search's target first, then the user's patterns in
    // their order; where two overlap, the earlier keeps its place.
    vSpans.clear();
    if (cch > 0) {
        CollectSpans(hlSearch, pch, cch);
        for (ULONG i = 0; i < cPatterns; ++i)
            if (!ahlUser[i].fWholeLine)
                CollectSpans(ahlUser[i], pch, cch);
    }
    if (vSpans.empty()) {
        if (cch > 0)
            DrawRow(hps, y, pch, cch, ulOffset, cxRight, cxMargin, ichText, xLeft);
    } else {
        std::stable_sort(vSpans.begin(), vSpans.end(), [](const Found& a, const Found& b) {
            return a.span.ichFrom < b.span.ichFrom;
        });
        // Overlaps resolved by rank: a span overlapping one of a better
        // rank is cut back or dropped.
        vDraw.clear();
        for (const Found& f : vSpans) {
            ColorSpan sp = f.span;
            if (!vDraw.empty() && sp.ichFrom < vDraw.back().span.ichTo) {
                if (f.iRank < vDraw.back().iRank) {
                    // The better one cuts the one before it short.
                    Found& prev = vDraw.back();
                    if (sp.ichFrom <= prev.span.ichFrom)
                        vDraw.pop_back();
                    else
                        prev.span.ichTo = sp.ichFrom;
                } else {
                    if (sp.ichTo <= vDraw.back().span.ichTo)
                        continue;
                    sp.ichFrom = vDraw.back().span.ichTo;
                }
            }
            vDraw.push_back({sp, f.iRank});
        }
        aDraw.clear();
        for (const Found& f : vDraw)
            if (f.span.ichFrom < f.span.ichTo)
                aDraw.push_back(f.span);
        DrawRowSpans(hps, y, cyRow, pch, cch, ulOffset, ichText, xLeft, cxRight, cxMargin,
                     aDraw.data(), static_cast<ULONG>(aDraw.size()));
    }
    if (IsRowMarked(ullRow) && QueryViewMode() != VIEW_HEX) {
        const LONG cxMark = std::max<LONG>(3, vs.cxAveChar / 3);
        RECTL rcl = {xLeft, y, xLeft + cxMark, y + cyRow};
        WinFillRect(hps, &rcl, CLR_MARK);
    }
}
