#include "platform/pmwin/win_standins.h"

namespace pmwin {

StandIns& TheStandIns() {
    static StandIns s;
    return s;
}

}  // namespace pmwin
