// Standard input through the program's own window and loop (Qt offscreen):
//   cat FILE | pipe_bench LAST
// starts the main window as `cmd | kivpm` does, presses End, and reports on
// standard output the milliseconds from its start to the moment the bottom
// row painted is LAST (the file's last line, found nowhere else).
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <time.h>
#include <unistd.h>

#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000ll + ts.tv_nsec;
}

std::string BottomRow() {
    if (vs.ullRows == 0)
        return {};
    const ULONGLONG ullPage = vs.cyRow > 0 ? static_cast<ULONG>(vs.cyClient) / vs.cyRow : 1;
    const ULONGLONG ullRow = std::min<ULONGLONG>(vs.ullTopRow + ullPage - 1, vs.ullRows - 1);
    char ach[256];
    ULONG cb = 0;
    if (FetchRow(ullRow, ach, sizeof ach, &cb) != 0)
        return {};
    return std::string(ach, std::min<ULONG>(cb, sizeof ach));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cat FILE | pipe_bench LAST\n");
        return 2;
    }
    const long long nsStart = NowNs();
    const std::string strLast = argv[1];
    static char szProgram[] = "kivpm";
    static char* apszArgs[] = {szProgram, nullptr};
    if (!CreateMainWindow(1, apszArgs))
        return 1;
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 800, 600, SWP_SIZE | SWP_SHOW);
    QApplication::processEvents();
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
    WinUpdateWindow(hwndClient);
    QMSG qmsg{};
    const long long nsEnd = nsStart + 600 * 1000000000ll;
    bool fSeen = false;
    while (NowNs() < nsEnd && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
        WinUpdateWindow(hwndClient);
        if (BottomRow() == strLast) {
            fSeen = true;
            break;
        }
    }
    if (!fSeen) {
        std::printf("the last line was not shown\n");
        _exit(1);
    }
    std::printf("%.0f\n", (NowNs() - nsStart) / 1e6);
    std::fflush(stdout);
    // The pipe is read to its end; nothing else is measured.
    _exit(0);
}
