// The hex view's jump to the last row of a 64 MiB file that is still
// loading: from the slider's move to the end of the paint that shows the
// last rows, through the main window's view (offscreen). The reader starts
// at its normal resting pace; the paint's wait must hurry it, so the jump
// should take about as long as reading the file, not its rests.
//   KV_BENCH_64M  the file (run.sh makes it)
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <string>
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

std::string strFile;

void BM_HexJumpToEndWhileLoading(benchmark::State& state) {
    if (strFile.empty()) {
        state.SkipWithError("KV_BENCH_64M not set");
        return;
    }
    double dMs = 0;
    for (auto _ : state) {
        SetReadPace(READ_PACE, TRUE);
        SetViewMode(VIEW_TEXT);
        if (!LoadFile(hwndClient, strFile.c_str(), NO_ROW, 0, VIEW_TEXT)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        WinUpdateWindow(hwndClient);
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_VIEW_HEX),
                   MPFROM2SHORT(CMDSRC_MENU, FALSE));
        WinUpdateWindow(hwndClient);

        const auto t0 = std::chrono::steady_clock::now();
        // The slider to its end: the view moves and paints at once.
        WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                   MPFROM2SHORT(SCROLL_BAR_MAX, SB_SLIDERTRACK));
        WinUpdateWindow(hwndClient);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        dMs = std::chrono::duration<double, std::milli>(t1 - t0).count();

        ULONGLONG ullRead = 0;
        QueryRowsRead(&ullRead);
        if (vs.ullTopRow == 0 || vs.ullTopRow != vs.ullVertMax || ullRead < vs.ullRows)
            state.SkipWithError("the jump did not reach the last row");
        state.counters["rows"] = vs.ullRows;
        StopReader();
        FreeDocument();
    }
    state.counters["jump_ms"] = dMs;
}
BENCHMARK(BM_HexJumpToEndWhileLoading)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (const char* psz = std::getenv("KV_BENCH_64M"))
        strFile = psz;

    char szTemplate[] = "/tmp/kv-hexjump-XXXXXX";
    if (!mkdtemp(szTemplate))
        return 1;
    setenv("XDG_CONFIG_HOME", szTemplate, 1);

    // The program's own main window, started without a file in the empty
    // profile above; its dispatcher gets every message.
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

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();

    EndApplication();
    kvtest::RemoveTempDir(szTemplate);
    return 0;
}
