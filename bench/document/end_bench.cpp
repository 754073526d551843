// End in the text view, as a user sees it: from the End key to the end of
// the paint that shows the last rows, through the program's own main window
// (offscreen), the file opened as at a start and its reader at its normal
// pace until End hurries it. One file, a fresh process, run by run.sh:
//   end_bench FILE
// prints "end_ms VALUE" (the median of 5) and "rows VALUE".
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "document/document.h"
#include "support/tempdir.h"
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr LONG CX_CLIENT = 1280;
constexpr LONG CY_CLIENT = 800;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: end_bench FILE\n");
        return 2;
    }
    const std::string strFile = argv[1];
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    char szTemplate[] = "/tmp/kv-endbench-XXXXXX";
    if (!mkdtemp(szTemplate))
        return 1;
    setenv("XDG_CONFIG_HOME", szTemplate, 1);

    static char szProgram[] = "kivpm";
    static char* apszArgs[] = {szProgram, nullptr};
    if (!CreateMainWindow(1, apszArgs))
        return 1;
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, CX_CLIENT, CY_CLIENT, SWP_SIZE);
    QApplication::processEvents();
    RECTL rcl{};
    WinQueryWindowRect(hwndClient, &rcl);
    WinSendMsg(hwndClient, WM_SIZE, MPVOID,
               MPFROM2SHORT(rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom));

    std::vector<double> vMs;
    ULONGLONG ullRows = 0;
    for (int i = 0; i < 5; ++i) {
        SetReadPace(READ_PACE, TRUE);
        SetViewMode(VIEW_TEXT);
        if (!LoadFile(hwndClient, strFile.c_str(), NO_ROW, 0, VIEW_TEXT)) {
            std::fprintf(stderr, "cannot open %s\n", strFile.c_str());
            return 1;
        }
        WinUpdateWindow(hwndClient);
        const auto t0 = std::chrono::steady_clock::now();
        WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
        WinUpdateWindow(hwndClient);
        const auto t1 = std::chrono::steady_clock::now();
        ULONGLONG ullRead = 0;
        QueryRowsRead(&ullRead);
        if (vs.ullTopRow == 0 || vs.ullTopRow != vs.ullVertMax || ullRead < vs.ullRows) {
            std::fprintf(stderr, "End did not reach the last row\n");
            return 1;
        }
        vMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ullRows = vs.ullRows;
        StopReader();
        FreeDocument();
    }
    std::sort(vMs.begin(), vMs.end());
    std::printf("end_ms %.1f\nrows %llu\n", vMs[vMs.size() / 2],
                static_cast<unsigned long long>(ullRows));

    EndApplication();
    kvtest::RemoveTempDir(szTemplate);
    return 0;
}
