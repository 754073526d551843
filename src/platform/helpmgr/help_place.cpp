// Where the help window first shows for the window it explains: beside
// it, else over as little of it as the screen allows, clear of the control
// the user works in.
#include "platform/helpmgr/helpmgr_internal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace helpmgr {

namespace {

// The length two spans [a, a + n) and [b, b + m) share.
long long Shared(int a, int n, int b, int m) {
    return std::max(0, std::min(a + n, b + m) - std::max(a, b));
}

bool Meets(const ScreenBox& r, const ScreenBox& s) {
    return Shared(r.x, r.cx, s.x, s.cx) > 0 && Shared(r.y, r.cy, s.y, s.cy) > 0;
}

}  // namespace

ScreenBox HelpWindowPlace(const ScreenBox& avail, const ScreenBox* pOwner, const ScreenBox* pFocus,
                          int cx, int cy) {
    // The corners that keep the window on the area (its top-left one where
    // it is larger).
    const int xLow = avail.x, xHigh = std::max(avail.x, avail.x + avail.cx - cx);
    const int yLow = avail.y, yHigh = std::max(avail.y, avail.y + avail.cy - cy);
    const auto ClampX = [&](int x) { return std::clamp(x, xLow, xHigh); };
    const auto ClampY = [&](int y) { return std::clamp(y, yLow, yHigh); };
    if (!pOwner)
        return {ClampX(avail.x + (avail.cx - cx) / 2), ClampY(avail.y + (avail.cy - cy) / 2), cx,
                cy};
    const ScreenBox& o = *pOwner;

    // Beside the owner: level with its top (or its left edge), on the side
    // with the most room to spare.
    struct Side {
        int room, need, x, y;
    };
    const std::array<Side, 4> sides{{
        {avail.x + avail.cx - (o.x + o.cx), cx, o.x + o.cx, ClampY(o.y)},  // right
        {o.x - avail.x, cx, o.x - cx, ClampY(o.y)},                        // left
        {avail.y + avail.cy - (o.y + o.cy), cy, ClampX(o.x), o.y + o.cy},  // below
        {o.y - avail.y, cy, ClampX(o.x), o.y - cy},                        // above
    }};
    const Side* pBest = nullptr;
    for (const Side& side : sides)
        if (side.room >= side.need && (!pBest || side.room - side.need > pBest->room - pBest->need))
            pBest = &side;
    if (pBest)
        return {pBest->x, pBest->y, cx, cy};

    // No side has room: over the owner as little as it can. The part shared
    // with the owner is its width shared times its height shared, each
    // smallest at an end of the span the window may take; those ends are
    // the area's edges, the owner's and the focused control's. The side
    // with more room is tried first, so that it wins a tie.
    const bool fRightFirst = sides[0].room >= sides[1].room;
    const bool fBelowFirst = sides[2].room >= sides[3].room;
    std::vector<int> vx{ClampX(o.x + o.cx), xHigh, ClampX(o.x - cx), xLow};
    std::vector<int> vy{ClampY(o.y + o.cy), yHigh, ClampY(o.y - cy), yLow};
    if (!fRightFirst)
        std::swap_ranges(vx.begin(), vx.begin() + 2, vx.begin() + 2);
    if (!fBelowFirst)
        std::swap_ranges(vy.begin(), vy.begin() + 2, vy.begin() + 2);
    if (pFocus) {
        vx.push_back(ClampX(pFocus->x + pFocus->cx));
        vx.push_back(ClampX(pFocus->x - cx));
        vy.push_back(ClampY(pFocus->y + pFocus->cy));
        vy.push_back(ClampY(pFocus->y - cy));
    }
    ScreenBox best{};
    long long llBest = -1;
    bool fBestClear = false;
    for (int y : vy) {
        for (int x : vx) {
            const ScreenBox r{x, y, cx, cy};
            const bool fClear = !pFocus || !Meets(r, *pFocus);
            const long long ll = Shared(x, cx, o.x, o.cx) * Shared(y, cy, o.y, o.cy);
            // Clear of the focused control first, then the least shared.
            if (llBest < 0 || (fClear && !fBestClear) || (fClear == fBestClear && ll < llBest)) {
                best = r;
                llBest = ll;
                fBestClear = fClear;
            }
        }
    }
    return best;
}

}  // namespace helpmgr
