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

// The help window of the newest instance (a QWidget), nullptr when none is made.
void* CurrentHelpWindow();

}  // namespace helpmgr
