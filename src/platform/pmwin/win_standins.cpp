// The stand-ins of the window layer, empty in the program: a test build
// fills them to answer dialogs, message boxes and pop-up menus (see
// win_standins.h).
#include "platform/pmwin/win_standins.h"

namespace pmwin {

StandIns& TheStandIns() {
    static StandIns s;
    return s;
}

}  // namespace pmwin
