// Where the help window first shows: beside its owner on the side with the
// most room, else over as little of it as it can, clear of the focused
// control where the screen allows, and always on the screen.
#include "platform/helpmgr/helpmgr_internal.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using helpmgr::ScreenBox;

// One placement: boxes are given as x, y, width, height, an empty owner or focus means there is
// none, and xWant, yWant is the window's expected top-left corner.
struct PlaceCase {
    const char* pszWhat;
    ScreenBox avail;
    std::optional<ScreenBox> owner;
    std::optional<ScreenBox> focus;
    int xWant, yWant;
};

TEST(HelpWindowPlace, BesideElseOverAsLittleAsItCan) {
    const ScreenBox screen{0, 0, 1024, 768};
    // The window is 560 by 440. With the owner at 100,100 sized 300 by 200, the right leaves
    // 1024-400-560 = 64 to spare and below leaves 768-300-440 = 28, so it goes right, to x 400.
    // With the focus at 429,440, the corner 464,328 shares least with the owner but covers the
    // control, as does 0,328, so 464,0 wins: it ends at y 440, just where the control begins.
    const PlaceCase cases[] = {
        {"no owner: the middle of the screen", screen, std::nullopt, std::nullopt, 232, 164},
        {"room right and below: right has more to spare", screen, ScreenBox{100, 100, 300, 200},
         std::nullopt, 400, 100},
        {"room left and below: left has more to spare", screen, ScreenBox{700, 100, 200, 200},
         std::nullopt, 140, 100},
        {"room below only", screen, ScreenBox{0, 0, 600, 200}, std::nullopt, 0, 200},
        {"room above only", screen, ScreenBox{0, 500, 1024, 200}, std::nullopt, 0, 60},
        {"no room: the corner sharing least", screen, ScreenBox{203, 240, 465, 189}, std::nullopt,
         464, 328},
        {"no room, the focus under that corner: the next clear of it", screen,
         ScreenBox{102, 189, 696, 292}, ScreenBox{429, 440, 40, 20}, 464, 0},
        {"no room, the focus everywhere: still the least shared", screen,
         ScreenBox{102, 76, 682, 512}, ScreenBox{102, 76, 682, 512}, 464, 328},
        {"a screen smaller than the window: its top-left corner", ScreenBox{0, 0, 400, 300},
         ScreenBox{50, 50, 100, 100}, std::nullopt, 0, 0},
        {"a second screen to the right", ScreenBox{1024, 0, 1024, 768},
         ScreenBox{1124, 100, 300, 200}, std::nullopt, 1424, 100},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // An empty optional becomes a null pointer, which is how the function is told there is no
        // owner or focus.
        const ScreenBox r = helpmgr::HelpWindowPlace(c.avail, c.owner ? &*c.owner : nullptr,
                                                     c.focus ? &*c.focus : nullptr, 560, 440);
        EXPECT_EQ(r.x, c.xWant);
        EXPECT_EQ(r.y, c.yWant);
        // The size comes back unchanged, even on the 400 by 300 screen that cannot hold it.
        EXPECT_EQ(r.cx, 560);
        EXPECT_EQ(r.cy, 440);
    }
}

}  // namespace
