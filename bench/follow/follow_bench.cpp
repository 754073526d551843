// Following a growing file, measured through the program's own window and
// loop (Qt offscreen):
//   follow_bench write FILE COUNT RATE   appends COUNT lines at RATE a second,
//                                        each stamped with the monotonic clock
//   follow_bench view FILE COUNT         shows FILE at its end and reports the
//                                        delay from each line's stamp to the
//                                        moment it is the bottom row painted
//   follow_bench pipe COUNT              the same delay for lines read from
//                                        stdin (tail -f through a pipe)
//   follow_bench memory FILE LINES       follows FILE while LINES lines are
//                                        appended; resident memory beside the
//                                        line index's own size
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "document/doc_internal.h"
#include "document/document.h"
#include "platform/pmwin/pmwin.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

namespace {

// Nanoseconds on the monotonic clock, which on Linux is the same for all processes, so a stamp
// written by the writer process can be subtracted from a reading taken in the viewing one.
long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000ll + ts.tv_nsec;
}

// Appends the stamped lines the other modes measure. A rate of 100 gives a step of 10,000,000 ns;
// a rate of 0 or less gives a step of 0, which turns off both the pacing and the flush per line.
int Write(const char* pszFile, long lCount, long lRate) {
    FILE* pf = std::fopen(pszFile, "a");
    if (!pf)
        return 1;
    const long long nsStep = lRate > 0 ? 1000000000ll / lRate : 0;
    long long nsNext = NowNs();
    for (long i = 0; i < lCount; ++i) {
        if (nsStep) {
            // The deadline grows from the previous deadline, not from the current time, so time
            // spent writing doesn't add up as drift; a writer that falls behind catches up without
            // sleeping.
            nsNext += nsStep;
            timespec ts{static_cast<time_t>(nsNext / 1000000000ll), nsNext % 1000000000ll};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
        std::fprintf(pf, "t=%lld i=%ld\n", NowNs(), i);
        // Without this flush a paced line would sit in the stdio buffer and its measured delay
        // would include that wait.
        if (nsStep)
            std::fflush(pf);
    }
    std::fclose(pf);
    return 0;
}

// Sorts the caller's samples in place. With 200 samples the median is the one at index 100 and the
// p99 the one at index 198.
void Report(const char* pszWho, std::vector<double>& v) {
    if (v.empty()) {
        std::printf("%-8s no lines seen\n", pszWho);
        return;
    }
    std::sort(v.begin(), v.end());
    const double dMedian = v[v.size() / 2];
    const double dP99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    std::printf("%-8s lines %zu  median %.3f ms  p99 %.3f ms\n", pszWho, v.size(), dMedian, dP99);
}

// Only lines with a readable stamp count towards lCount; the end of the input stops the loop
// early.
int Pipe(long lCount) {
    std::vector<double> v;
    char sz[256];
    while (static_cast<long>(v.size()) < lCount && std::fgets(sz, sizeof sz, stdin)) {
        long long ns = 0;
        if (std::sscanf(sz, "t=%lld", &ns) == 1)
            v.push_back((NowNs() - ns) / 1e6);
    }
    Report("tail -f", v);
    return 0;
}

// Resident size in KiB, or 0 when the status file can't be opened.
long RssKb() {
    FILE* pf = std::fopen("/proc/self/status", "r");
    char sz[256];
    long l = 0;
    while (pf && std::fgets(sz, sizeof sz, pf))
        if (std::sscanf(sz, "VmRSS: %ld", &l) == 1)
            break;
    if (pf)
        std::fclose(pf);
    return l;
}

// The text of the last row that fits whole in the client. With a client height of 600, rows of 16
// and top row 100, the page is 37 rows and the row read is 136, or the document's last row if that
// comes sooner. A failed fetch gives an empty string, which View's parse rejects.
std::string BottomRow() {
    const ULONGLONG ullPage = vs.cyRow > 0 ? static_cast<ULONG>(vs.cyClient) / vs.cyRow : 1;
    const ULONGLONG ullRow = std::min<ULONGLONG>(vs.ullTopRow + ullPage - 1, vs.ullRows - 1);
    char ach[256];
    ULONG cb = 0;
    if (FetchRow(ullRow, ach, sizeof ach, &cb) != 0)
        return {};
    return std::string(ach, std::min<ULONG>(cb, sizeof ach));
}

bool OpenAtEnd(const char* pszFile) {
    static char szProgram[] = "kivpm";
    static char* apszArgs[] = {szProgram, nullptr};
    if (!CreateMainWindow(1, apszArgs))
        return false;
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 800, 600, SWP_SIZE | SWP_SHOW);
    QApplication::processEvents();
    std::snprintf(szCurrentFile, sizeof szCurrentFile, "%s", pszFile);
    if (!LoadFile(pszFile, NO_ROW))
        return false;
    ApplyTitleRule();
    WinUpdateWindow(hwndClient);
    // The End key goes in only after the load and a first paint, and moves the view to the end,
    // where BottomRow can meet the appended lines.
    WinSendMsg(hwndClient, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
    WinUpdateWindow(hwndClient);
    return true;
}

// Runs this same program in its write mode as a child and returns its pid for the caller to wait
// on.
pid_t StartWriter(const char* pszSelf, const char* pszFile, long lCount, long lRate) {
    const pid_t pid = fork();
    if (pid == 0) {
        char szCount[32], szRate[32];
        std::snprintf(szCount, sizeof szCount, "%ld", lCount);
        std::snprintf(szRate, sizeof szRate, "%ld", lRate);
        execl(pszSelf, pszSelf, "write", pszFile, szCount, szRate, static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    return pid;
}

// Dispatches the loop's messages until fDone holds after one; the loading
// timer wakes the loop once a second at least.
template <class Done>
bool RunUntil(Done fDone, int iSeconds) {
    // The deadline is checked between messages only. False means that time ran out or WinGetMsg
    // ended the loop.
    const long long nsEnd = NowNs() + iSeconds * 1000000000ll;
    QMSG qmsg{};
    while (NowNs() < nsEnd && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
        if (fDone())
            return true;
    }
    return false;
}

int View(const char* pszSelf, const char* pszFile, long lCount) {
    if (!OpenAtEnd(pszFile))
        return 1;
    const pid_t pid = StartWriter(pszSelf, pszFile, lCount, 100);
    std::vector<double> v;
    long lSeen = -1;
    // The time limit is the writer's own duration at 100 lines a second plus 30 seconds: 40
    // seconds for 1000 lines.
    RunUntil(
        [&] {
            long long ns = 0;
            long i = -1;
            // A row already seen adds no sample. Only the bottom row is read, so when several
            // lines arrive in one update just the last is sampled, and v may hold fewer than
            // lCount.
            if (std::sscanf(BottomRow().c_str(), "t=%lld i=%ld", &ns, &i) == 2 && i > lSeen) {
                // Lines that came together count from their own stamps.
                v.push_back((NowNs() - ns) / 1e6);
                lSeen = i;
            }
            // Line numbers start at 0, so the last one is lCount - 1.
            return lSeen + 1 >= lCount;
        },
        lCount / 100 + 30);
    waitpid(pid, nullptr, 0);
    Report("kivpm", v);
    EndApplication();
    return 0;
}

int Memory(const char* pszSelf, const char* pszFile, long lLines) {
    if (!OpenAtEnd(pszFile))
        return 1;
    // The baselines are taken after the open and before the writer starts, so the differences
    // leave out what was resident by then.
    const ULONGLONG ullRows0 = vs.ullRows;
    const long lRss0 = RssKb();
    const ULONGLONG cbIndex0 = LineIndexBytes(&doc.index);
    const pid_t pid = StartWriter(pszSelf, pszFile, lLines, 0);
    const bool fAll =
        RunUntil([&] { return vs.ullRows >= ullRows0 + static_cast<ULONGLONG>(lLines); }, 600);
    waitpid(pid, nullptr, 0);
    const long lRss1 = RssKb();
    const ULONGLONG cbIndex1 = LineIndexBytes(&doc.index);
    std::printf("lines appended %ld (all shown: %s), bottom row \"%s\"\n", lLines,
                fAll ? "yes" : "no", BottomRow().c_str());
    // Resident sizes are in KiB and index sizes in bytes, hence the two divisors. Growth of 20480
    // KiB with 8388608 bytes of index prints 20.0, 8.0 and 12.0.
    std::printf("resident growth %.1f MiB  index growth %.1f MiB  other growth %.1f MiB\n",
                (lRss1 - lRss0) / 1024.0, (cbIndex1 - cbIndex0) / 1048576.0,
                (lRss1 - lRss0) / 1024.0 - (cbIndex1 - cbIndex0) / 1048576.0);
    EndApplication();
    return 0;
}

}  // namespace

// View and Memory pass argv[0] to execl, which doesn't search PATH, so those modes must be started
// by a path to the program.
int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "write"))
        return Write(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (argc == 3 && !std::strcmp(argv[1], "pipe"))
        return Pipe(std::atol(argv[2]));
    if (argc == 4 && !std::strcmp(argv[1], "view"))
        return View(argv[0], argv[2], std::atol(argv[3]));
    if (argc == 4 && !std::strcmp(argv[1], "memory"))
        return Memory(argv[0], argv[2], std::atol(argv[3]));
    std::fprintf(stderr, "usage: see the top of follow_bench.cpp\n");
    return 2;
}
