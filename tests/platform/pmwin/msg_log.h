// The messages a test's window procedures saw, oldest first.
#pragma once

#include "platform/pmwin/pmwin.h"

#include <vector>

struct Msg {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

inline std::vector<Msg>& Log() {
    static std::vector<Msg> v;
    return v;
}
