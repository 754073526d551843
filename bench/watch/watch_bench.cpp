// The delay from a write() to a watched file to the watch's semaphore seen
// and its facts taken, beside the lower bounds of a pipe between two
// threads and of `tail -f` on the same file writing into a pipe: 1000
// appends of one line at 100 a second each.
#include "platform/doscalls/doscalls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures three ways of noticing an append by pairing two clock readings per line: Writer stamps
// line i just before writing it, and the receiving side stamps the same index once enough bytes
// have arrived. Each run gets its own Times and puts the writer and the receiver on two threads,
// which fill separate arrays. Both sides are finished before Report subtracts the pairs. Receivers
// count bytes, not wakeups, so lines that arrive together are still matched one by one. Any failed
// call aborts the whole run, except a failed start of tail, which skips only that measurement.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAppends = 1000;
constexpr auto kPeriod = std::chrono::milliseconds(10);
constexpr char kLine[] = "2026-01-01 00:00:00 a line of a log being written\n";
constexpr std::size_t cbLine = sizeof kLine - 1;

struct Times {
    // Sized up front, so the two threads store by index and no vector reallocates under them.
    std::vector<Clock::time_point> written = std::vector<Clock::time_point>(kAppends);
    std::vector<Clock::time_point> seen = std::vector<Clock::time_point>(kAppends);
};

// Writes the lines at 100 a second into fd, noting when each write starts.
void Writer(int fd, Times& t) {
    auto next = Clock::now();
    for (int i = 0; i < kAppends; ++i) {
        std::this_thread::sleep_until(next);
        // The schedule advances from the planned time, not from the wakeup, so late wakeups do not
        // add up; after a slow write the next sleeps return at once until the writer has caught
        // up.
        next += kPeriod;
        t.written[i] = Clock::now();
        // A short write counts as failure because the receivers turn byte totals into line
        // numbers, and a partial line would shift every later one.
        if (::write(fd, kLine, cbLine) != static_cast<ssize_t>(cbLine))
            std::abort();
    }
}

// Reads lines from fd, noting when each one's end arrived.
void LineReader(int fd, Times& t) {
    char ab[4096];
    std::size_t cb = 0;
    for (int cSeen = 0; cSeen < kAppends;) {
        const ssize_t n = ::read(fd, ab, sizeof ab);
        if (n <= 0)
            std::abort();
        const auto now = Clock::now();
        cb += static_cast<std::size_t>(n);
        for (; cSeen < kAppends && static_cast<std::size_t>(cSeen + 1) * cbLine <= cb; ++cSeen)
            t.seen[cSeen] = now;
    }
}

void Report(const char* pszWhat, const Times& t) {
    std::vector<double> us;
    for (int i = 0; i < kAppends; ++i)
        us.push_back(std::chrono::duration<double, std::micro>(t.seen[i] - t.written[i]).count());
    std::sort(us.begin(), us.end());
    // For 1000 sorted delays these are the elements at 500, 990 and 999; multiplying before
    // dividing keeps the integer index exact.
    std::printf("%-36s median %8.1f us   p99 %8.1f us   max %8.1f us\n", pszWhat, us[us.size() / 2],
                us[us.size() * 99 / 100], us.back());
}

std::string TempFile() {
    // mkstemp writes the chosen name into this array, so it cannot be a pointer to a literal.
    char sz[] = "/tmp/kvwatch-bench-XXXXXX";
    const int fd = ::mkstemp(sz);
    if (fd < 0)
        std::abort();
    ::close(fd);
    return sz;
}

void Watched(Times& t) {
    const std::string strPath = TempFile();
    const int fdOut = ::open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    HFILE hf = 0;
    ULONG ulAction = 0;
    HEV hev = NULLHANDLE;
    HWATCH hw = NULLHANDLE;
    // The order matters: the watch needs the open file handle and the semaphore, and the chain
    // stops at the first failure.
    if (fdOut < 0 ||
        DosOpen(strPath.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, OPEN_ACCESS_READONLY,
                nullptr) != NO_ERROR ||
        DosCreateEventSem(nullptr, &hev, 0, FALSE) != NO_ERROR ||
        DosOpenWatch(strPath.c_str(), hf, hev, nullptr, nullptr, 0, &hw) != NO_ERROR)
        std::abort();
    WATCHFACTS f{};
    DosQueryWatch(hw, &f);
    if (f.ulMode != WATCH_MODE_NOTIFY)
        std::printf("(no kernel notification on /tmp: the watch polls)\n");
    std::thread writer(Writer, fdOut, std::ref(t));
    for (int cSeen = 0; cSeen < kAppends;) {
        if (DosWaitEventSem(hev, 60000) != NO_ERROR)
            std::abort();
        // Reset comes before the query. An append landing between the two posts again and costs at
        // most an extra wakeup; the other order could erase the post for an append the query had
        // not seen.
        DosResetEventSem(hev, nullptr);
        DosQueryWatch(hw, &f);
        const auto now = Clock::now();
        // The file began empty, so its size alone tells how many whole lines are in; a wakeup
        // without a new full line stamps nothing.
        for (; cSeen < kAppends && static_cast<ULONGLONG>(cSeen + 1) * cbLine <= f.cbFile; ++cSeen)
            t.seen[cSeen] = now;
    }
    writer.join();
    DosCloseWatch(hw);
    DosCloseEventSem(hev);
    DosClose(hf);
    ::close(fdOut);
    ::unlink(strPath.c_str());
}

void Piped(Times& t) {
    int afd[2];
    if (::pipe(afd) != 0)
        std::abort();
    std::thread reader(LineReader, afd[0], std::ref(t));
    Writer(afd[1], t);
    // The reader stops by count, not at end of file, so the write end may stay open until after
    // the join.
    reader.join();
    ::close(afd[0]);
    ::close(afd[1]);
}

// false: no tail to run.
bool Tailed(Times& t) {
    const std::string strPath = TempFile();
    const int fdOut = ::open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int afd[2];
    // Both ends close on exec, so tail keeps only the duplicate made on its standard output.
    if (fdOut < 0 || ::pipe2(afd, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, afd[1], STDOUT_FILENO);
    std::string strArg = strPath;
    char* argv[] = {const_cast<char*>("tail"),
                    const_cast<char*>("-n+1"),
                    const_cast<char*>("-f"),
                    const_cast<char*>("--"),
                    strArg.data(),
                    nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "tail", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(afd[1]);
    bool fRan = rc == 0;
    if (fRan) {
        // tail shows the file from its start: a first line through it shows
        // it is following before the timed ones start.
        const char szReady[] = "ready\n";
        char ab[sizeof szReady];
        std::size_t cb = 0;
        if (::write(fdOut, szReady, sizeof szReady - 1) < 0)
            std::abort();
        // Asks for no more than the six bytes of the ready line, so LineReader starts its count at
        // the first timed byte.
        while (cb < sizeof szReady - 1) {
            const ssize_t n = ::read(afd[0], ab + cb, sizeof szReady - 1 - cb);
            if (n <= 0)
                std::abort();
            cb += static_cast<std::size_t>(n);
        }
        std::thread reader(LineReader, afd[0], std::ref(t));
        Writer(fdOut, t);
        reader.join();
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(afd[0]);
    ::close(fdOut);
    ::unlink(strPath.c_str());
    return fRan;
}

}  // namespace

int main() {
    // Line buffering gets each finished result out even when output is redirected and a later run
    // aborts.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d appends of one line at 100 a second; delay from write() to seen\n", kAppends);
    {
        Times t;
        Watched(t);
        Report("watch: semaphore seen, facts taken", t);
    }
    {
        Times t;
        Piped(t);
        Report("pipe between two threads", t);
    }
    {
        Times t;
        if (Tailed(t))
            Report("tail -f into a pipe", t);
        else
            std::printf("tail -f into a pipe: no tail installed\n");
    }
    return 0;
}
