// Between the help manager and a test build standing in for the user.
#pragma once

#include "platform/pmdef.h"

#include <string>
#include <vector>

namespace helpmgr {

enum class ShownKind { Panel, Index, Contents, Using };

struct StandIns {
    // Called each time the help window shows something.
    void (*pfnShown)(ShownKind kind, USHORT usPanel, const std::string& strWindowTitle,
                     const std::string& strPanelTitle) = nullptr;
    // When set, the only folders the library is looked for in.
    bool fDirsSet = false;
    std::vector<std::string> vstrDirs;
};
StandIns& TheStandIns();

// A rectangle on the screen: its top-left corner (y counts down) and size.
struct ScreenBox {
    int x = 0, y = 0, cx = 0, cy = 0;
};

// Where a help window of cx by cy (its frame included) goes for an owner
// window (its frame included) on a screen's free area: beside the owner on
// the side with the most room; where no side has room for it, over the
// owner as little as it can, keeping clear of the owner's focused control
// (pFocus, when there is one) wherever the screen allows. Without an owner,
// the middle of the screen. Always wholly on the area where it fits.
ScreenBox HelpWindowPlace(const ScreenBox& avail, const ScreenBox* pOwner, const ScreenBox* pFocus,
                          int cx, int cy);

// The help window of the newest instance (a QWidget), nullptr when none is made.
void* CurrentHelpWindow();

}  // namespace helpmgr
