// A compressed log through the program's own window and loop (Qt
// offscreen):
//   packed_bench FILE LAST [JUMPS]
// starts the main window as `kivpm FILE` does, presses End, and reports on
// standard output the milliseconds from its start to the moment the bottom
// row painted is LAST (the file's last line, found nowhere else). Then it
// puts JUMPS random lines (default 20) in the middle of the window one
// after another, each repainted at once, and reports the median and the
// slowest jump in milliseconds.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: packed_bench FILE LAST [JUMPS]\n");
        return 2;
    }
    const long long nsStart = NowNs();
    const std::string strLast = argv[2];
    const int cJumps = argc > 3 ? std::atoi(argv[3]) : 20;
    static char szProgram[] = "kivpm";
    static char szList[] = "-n";
    char* apszArgs[] = {szProgram, szList, argv[1], nullptr};
    if (!CreateMainWindow(3, apszArgs))
        return 1;
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 800, 600, SWP_SIZE | SWP_SHOW);
    QApplication::processEvents();
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
    WinUpdateWindow(hwndClient);
    QMSG qmsg{};
    const long long nsEnd = nsStart + 900 * 1000000000ll;
    bool fSeen = BottomRow() == strLast;
    while (!fSeen && NowNs() < nsEnd && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
        WinUpdateWindow(hwndClient);
        fSeen = BottomRow() == strLast;
    }
    if (!fSeen) {
        std::printf("the last line was not shown\n");
        std::fflush(stdout);
        _exit(1);
    }
    std::printf("%.0f\n", (NowNs() - nsStart) / 1e6);
    // The jumps: a random line of the whole log, put in the middle and
    // painted.
    std::mt19937_64 rng(30);
    std::vector<double> vMs;
    for (int i = 0; i < cJumps; ++i) {
        const ULONGLONG ullRow = rng() % vs.ullRows;
        const long long ns0 = NowNs();
        CenterOnRow(ullRow, 0);
        WinInvalidateRect(hwndClient, nullptr, FALSE);
        WinUpdateWindow(hwndClient);
        vMs.push_back((NowNs() - ns0) / 1e6);
    }
    std::sort(vMs.begin(), vMs.end());
    if (!vMs.empty())
        std::printf("%.2f %.2f\n", vMs[vMs.size() / 2], vMs.back());
    std::fflush(stdout);
    _exit(0);
}
