// Kernel services: the file refusals the viewer relies on, reads that are
// cut short or interrupted, path information, semaphores, threads and
// priorities.
#include "platform/doscalls/doscalls.h"
#include "support/testseam/testseam.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the Dos calls against the real host: files, sockets, pipes, signals, threads and the Linux
// scheduler. File tests build their input in a TempDir, whose destructor removes it, and open it
// through OpenRead. Two thread entry functions fill a ThreadProbe and post its event, and their
// tests wait for that event before they read the results or let the probe go out of scope.
// Failures forced through the test seam last until switched off, so the test that sets one also
// clears it.
class TempDir {
public:
    TempDir() : m_path(kvtest::MakeTempDir("kvdos-")) {}
    ~TempDir() { kvtest::RemoveTempDir(m_path); }
    // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
    // before the path is handed out.
    std::string File(const std::string& name, const std::string& bytes) const {
        const std::string p = m_path + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Dir() const { return m_path; }

private:
    std::string m_path;
};

// A missing file is an error here and is not created. The action code is dropped, as callers need
// just the return code and the handle.
APIRET OpenRead(const std::string& path, HFILE* phf) {
    ULONG ulAction = 0;
    return DosOpen(path.c_str(), phf, &ulAction, 0, FILE_NORMAL,
                   OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// Everything that is not a regular file is refused with 5 without blocking:
// a FIFO without a writer would hang a plain open, a device could react.
TEST(DosOpen, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string sock = dir.Path("sock");
    const int fdSock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fdSock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts out zeroed and the copy stops one byte short, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    // Binding alone creates the socket's name in the file system; nobody has to listen on it.
    ASSERT_EQ(::bind(fdSock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    for (const std::string& path :
         {dir.Dir(), fifo, sock, std::string("/dev/null"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // A recognizable value, so that a handle written in spite of the refusal would show.
        HFILE hf = 12345;
        EXPECT_EQ(OpenRead(path, &hf), ERROR_ACCESS_DENIED);
        EXPECT_EQ(hf, 12345u) << "no handle on failure";
    }
    ::close(fdSock);
}

TEST(DosOpen, MissingNamesTellFileFromPath) {
    TempDir dir;
    const std::string file = dir.File("f", "x");
    struct Case {
        std::string path;
        APIRET rc;
    };
    // A missing last component is "file not found"; a missing directory, or a file used as one, is
    // "path not found". The overlong name is refused for its length.
    const Case cases[] = {
        {dir.Path("missing"), ERROR_FILE_NOT_FOUND},
        {dir.Path("nodir/missing"), ERROR_PATH_NOT_FOUND},
        {file + "/below-a-file", ERROR_PATH_NOT_FOUND},
        {std::string(CCHMAXPATH + 10, 'a'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the overlong name does not flood the failure message.
        SCOPED_TRACE(c.path.substr(0, 80));
        HFILE hf;
        EXPECT_EQ(OpenRead(c.path, &hf), c.rc);
        FILESTATUS3 fs3;
        // Asking by path has to give the same code as opening, so a caller may use either to tell
        // the cases apart.
        EXPECT_EQ(DosQueryPathInfo(c.path.c_str(), FIL_STANDARD, &fs3, sizeof fs3), c.rc);
    }
}

TEST(DosOpen, OffersReadOnlyOpeningOfExistingFilesOnly) {
    TempDir dir;
    const std::string file = dir.File("f", "data");
    HFILE hf;
    ULONG ulAction;
    EXPECT_EQ(DosOpen(file.c_str(), &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_ACCESS_DENIED);
    // Refused as an invalid request before anything is created, which the check for the file below
    // confirms.
    EXPECT_EQ(DosOpen(dir.Path("new").c_str(), &hf, &ulAction, 0, 0,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(dir.Path("new")));
}

TEST(DosRead, ReadsFileAndReportsShortCountAtEnd) {
    TempDir dir;
    const std::string data(10000, 'q');
    const std::string file = dir.File("f", data);
    HFILE hf;
    ASSERT_EQ(OpenRead(file, &hf), NO_ERROR);

    FILESTATUS3 fs3{};
    ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    EXPECT_EQ(fs3.cbFile, 10000u);
    EXPECT_EQ(fs3.attrFile & FILE_DIRECTORY, 0u);

    std::vector<char> buf(8192);
    ULONG cb = 0;
    // 10000 bytes in blocks of 8192 come as 8192, then 1808, then 0. The end of the file is a zero
    // count with NO_ERROR, not an error code.
    ASSERT_EQ(DosRead(hf, buf.data(), 8192, &cb), NO_ERROR);
    EXPECT_EQ(cb, 8192u);
    ASSERT_EQ(DosRead(hf, buf.data(), 8192, &cb), NO_ERROR);
    EXPECT_EQ(cb, 10000u - 8192u);
    ASSERT_EQ(DosRead(hf, buf.data(), 8192, &cb), NO_ERROR);
    EXPECT_EQ(cb, 0u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // Nothing is opened between the two closes, so the handle's number cannot have been given out
    // again.
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
}

namespace {
// Has to exist although it does nothing: the default action of SIGUSR1 ends the process, and an
// ignored signal would not interrupt read().
void OnSignal(int) {}
}  // namespace

// A read that a signal interrupts, or that gets its data in pieces, goes on
// until it has the count asked for (shown on a pipe, where both happen).
TEST(DosRead, ContinuesAfterSignalsAndPartialReads) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;  // no SA_RESTART: read() fails with EINTR
    struct sigaction saOld {};
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &saOld), 0);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<bool> fDone{false};
    APIRET rc = 99;
    ULONG cb = 0;
    char buf[8] = {};
    pthread_t thReader{};
    std::atomic<bool> fStarted{false};
    std::thread reader([&] {
        // Stored before the flag is set, so the main thread has a valid id once it sees fStarted.
        thReader = ::pthread_self();
        fStarted = true;
        rc = DosRead(static_cast<HFILE>(fds[0]), buf, sizeof buf, &cb);
        fDone = true;
    });
    while (!fStarted)
        std::this_thread::yield();
    // Several signals with pauses between them, because the first may arrive before the reader is
    // blocked in read().
    for (int i = 0; i < 5; ++i) {
        ::pthread_kill(thReader, SIGUSR1);
        ::usleep(2000);
    }
    // Half of the eight bytes asked for: read() returns 4 here, and DosRead has to go back for the
    // rest.
    ASSERT_EQ(::write(fds[1], "abcd", 4), 4);
    for (int i = 0; i < 3; ++i) {
        ::pthread_kill(thReader, SIGUSR1);
        ::usleep(2000);
    }
    EXPECT_FALSE(fDone) << "returned before it had all the bytes";
    // The other half lets the reader finish; without it the join would wait forever.
    ASSERT_EQ(::write(fds[1], "efgh", 4), 4);
    reader.join();
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(cb, 8u);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    ::close(fds[0]);
    ::close(fds[1]);
    ::sigaction(SIGUSR1, &saOld, nullptr);
}

// The size is 32 bits: a larger file is refused, never reported truncated.
// A file that reports no size (/proc/self/status) is copied whole, or up
// to the limit with the cut told; the copy reads at any offset and reports
// its size. An empty file gives an empty copy.
TEST(DosCopyToMemory, CopiesAFileToItsEndOrToTheLimit) {
    TempDir dir;
    std::string strWhole;
    {
        std::ifstream in("/proc/self/status", std::ios::binary);
        strWhole.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(strWhole.size(), 100u);
    struct Case {
        std::string path;
        ULONGLONG cbMax;
        ULONGLONG cbCopy;
        BOOL fCut;
    };
    // A zero cbCopy means that the table fixes no length; the size is then checked against the
    // copy's own file information and the count read back.
    const Case aCases[] = {
        {"/proc/self/status", 1ull << 20, 0, FALSE},  // its size is checked by its start
        {"/proc/self/status", 12, 12, TRUE},
        {dir.File("empty", ""), 1ull << 20, 0, FALSE},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.cbMax));
        HFILE hf;
        ASSERT_EQ(OpenRead(c.path, &hf), NO_ERROR);
        // Starting values that a successful call would not leave behind, so an output that was not
        // set shows up.
        HFILE hfCopy = static_cast<HFILE>(-1);
        ULONGLONG cbCopy = 99;
        BOOL fCut = 7;
        ASSERT_EQ(DosCopyToMemory(hf, c.cbMax, &hfCopy, &cbCopy, &fCut), NO_ERROR);
        EXPECT_EQ(fCut, c.fCut);
        if (c.cbCopy) {
            EXPECT_EQ(cbCopy, c.cbCopy);
        }
        FILESTATUS3L fs{};
        ASSERT_EQ(DosQueryFileInfo(hfCopy, FIL_STANDARDL, &fs, sizeof fs), NO_ERROR);
        EXPECT_EQ(fs.cbFile, cbCopy);
        // One byte more than the copy holds, so the read has to stop at the end of the copy and
        // not at the end of the buffer. It also keeps the buffer from being empty for an empty
        // file.
        std::vector<char> buf(cbCopy + 1);
        ULONG cb = 0;
        ASSERT_EQ(DosReadAt(hfCopy, 0, buf.data(), static_cast<ULONG>(buf.size()), &cb), NO_ERROR);
        EXPECT_EQ(cb, cbCopy);
        const std::string strCopy(buf.data(), cb);
        if (c.path == "/proc/self/status") {
            EXPECT_GT(cbCopy, 0u);
            // The status text can change between two reads, so just its opening label is compared.
            EXPECT_EQ(strCopy.substr(0, 5), strWhole.substr(0, 5));
        }
        if (c.fCut) {
            // The first 12 bytes hold the label and the start of the process name, which stay the
            // same between reads and can be compared exactly.
            EXPECT_EQ(strCopy, strWhole.substr(0, cbCopy));
        }
        EXPECT_EQ(DosClose(hfCopy), NO_ERROR);
        EXPECT_EQ(DosClose(hf), NO_ERROR);
    }
}

TEST(DosQueryFileInfo, RefusesSizesBeyond32Bits) {
    TempDir dir;
    const std::string file = dir.File("big", "");
    // A sparse file of 4 GiB + 1 byte that takes up hardly any disk space. Cut to 32 bits its size
    // would read as 1, a believable wrong answer.
    ASSERT_EQ(::truncate(file.c_str(), 0x100000001ll), 0);
    HFILE hf;
    ASSERT_EQ(OpenRead(file, &hf), NO_ERROR);
    FILESTATUS3 fs3{};
    EXPECT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(DosQueryPathInfo(file.c_str(), FIL_STANDARD, &fs3, sizeof fs3),
              ERROR_NOT_ENOUGH_MEMORY);
    DosClose(hf);

    // One byte below 4 GiB is the largest size that 32 bits hold, and it must still be reported.
    ASSERT_EQ(::truncate(file.c_str(), 0xFFFFFFFFll), 0);
    ASSERT_EQ(DosQueryPathInfo(file.c_str(), FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    EXPECT_EQ(fs3.cbFile, 0xFFFFFFFFu);
}

TEST(DosQueryPathInfo, ReportsDirectoriesAndAttributes) {
    TempDir dir;
    const std::string file = dir.File("plain", "12345");
    const std::string hidden = dir.File(".hidden", "");
    // The leading dot makes the file hidden, and the mode without write bits makes it read-only.
    ASSERT_EQ(::chmod(hidden.c_str(), 0444), 0);

    FILESTATUS3 fs3{};
    ASSERT_EQ(DosQueryPathInfo(dir.Dir().c_str(), FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    EXPECT_NE(fs3.attrFile & FILE_DIRECTORY, 0u);

    ASSERT_EQ(DosQueryPathInfo(file.c_str(), FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    // FILE_NORMAL is zero, so this equality also says that no other attribute bit is set.
    EXPECT_EQ(fs3.attrFile, FILE_NORMAL);
    EXPECT_EQ(fs3.cbFile, 5u);
    // Dates are packed from 1980 on; a file made now is well past that.
    EXPECT_GT(fs3.fdateLastWrite.year, 40u);
    EXPECT_GE(fs3.fdateLastWrite.month, 1u);
    EXPECT_GE(fs3.fdateLastWrite.day, 1u);

    ASSERT_EQ(DosQueryPathInfo(hidden.c_str(), FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    EXPECT_EQ(fs3.attrFile, ULONG(FILE_HIDDEN | FILE_READONLY));

    EXPECT_EQ(DosQueryPathInfo(file.c_str(), 3, &fs3, sizeof fs3), ERROR_INVALID_LEVEL);
    // A buffer one byte too small is refused and not filled in part.
    EXPECT_EQ(DosQueryPathInfo(file.c_str(), FIL_STANDARD, &fs3, sizeof fs3 - 1),
              ERROR_BUFFER_OVERFLOW);
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------
TEST(DosAllocMem, GivesZeroFilledBlocks) {
    PVOID pv = nullptr;
    // Three pages and 17 bytes, so the zero fill and the write below also cover a last page that
    // is used in part.
    ASSERT_EQ(DosAllocMem(&pv, 3 * 4096 + 17, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    const auto* pb = static_cast<const unsigned char*>(pv);
    std::vector<unsigned char> zero(3 * 4096 + 17, 0);
    EXPECT_EQ(std::memcmp(pb, zero.data(), zero.size()), 0);
    std::memset(pv, 0xAB, zero.size());
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    EXPECT_EQ(DosFreeMem(nullptr), NO_ERROR);

    // Preset to a non-null value to show that a refused request clears the pointer.
    pv = reinterpret_cast<PVOID>(1);
    EXPECT_EQ(DosAllocMem(&pv, 0, PAG_READ | PAG_WRITE | PAG_COMMIT), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(pv, nullptr);
}

// ---------------------------------------------------------------------------
// Semaphores
// ---------------------------------------------------------------------------
TEST(MutexSem, IsRecursiveAndOwnedByOneThread) {
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The owner asks again without waiting and gets it, so the semaphore is now held twice and
    // needs two releases.
    ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);

    APIRET rcOther = 0;
    APIRET rcRelease = 0;
    // Joined at once, so the plain result variables are written before they are read.
    std::thread([&] {
        rcOther = DosRequestMutexSem(hmtx, 30);
        rcRelease = DosReleaseMutexSem(hmtx);
    }).join();
    EXPECT_EQ(rcOther, ERROR_TIMEOUT);
    EXPECT_EQ(rcRelease, ERROR_NOT_OWNER);
    // Closing is refused while a thread owns the semaphore; the handle stays valid for the
    // releases that follow.
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);

    // Owned twice: the first release keeps it.
    ASSERT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    std::thread([&] { rcOther = DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN); }).join();
    EXPECT_EQ(rcOther, ERROR_TIMEOUT);
    ASSERT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);

    // Now that both holds are gone another thread can take it. The 5 seconds merely keep a fault
    // from hanging the test.
    std::thread([&] {
        rcOther = DosRequestMutexSem(hmtx, 5000);
        DosReleaseMutexSem(hmtx);
    }).join();
    EXPECT_EQ(rcOther, NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(hmtx, 0), ERROR_INVALID_HANDLE);
}

TEST(MutexSem, WaiterGetsItWhenReleased) {
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, TRUE), NO_ERROR);  // owned by us
    std::atomic<bool> fGot{false};
    std::thread waiter([&] {
        if (DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT) == NO_ERROR) {
            fGot = true;
            DosReleaseMutexSem(hmtx);
        }
    });
    ::usleep(20000);
    // A waiter that has not run yet leaves the flag false too, so a slow machine cannot make this
    // check fail.
    EXPECT_FALSE(fGot);
    ASSERT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    waiter.join();
    EXPECT_TRUE(fGot);
    DosCloseMutexSem(hmtx);
}

TEST(MutexSem, OnlyUnnamedPrivateSemaphoresAreOffered) {
    HMTX hmtx;
    // A name or the shared attribute would promise access from other processes, so both are
    // refused.
    EXPECT_EQ(DosCreateMutexSem("\\SEM32\\X", &hmtx, 0, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateMutexSem(nullptr, &hmtx, DC_SEM_SHARED, FALSE), ERROR_INVALID_PARAMETER);
}

TEST(EventSem, PostWakesWaitersAndStaysPostedUntilReset) {
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(hev, 10), ERROR_TIMEOUT);
    EXPECT_EQ(DosResetEventSem(hev, nullptr), ERROR_ALREADY_RESET);

    APIRET rc1 = 1;
    APIRET rc2 = 1;
    // It does not matter whether a waiter arrives before or after the post, because the event
    // stays posted until it is reset.
    std::thread w1([&] { rc1 = DosWaitEventSem(hev, SEM_INDEFINITE_WAIT); });
    std::thread w2([&] { rc2 = DosWaitEventSem(hev, 10000); });
    ::usleep(10000);
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    w1.join();
    w2.join();
    EXPECT_EQ(rc1, NO_ERROR);
    EXPECT_EQ(rc2, NO_ERROR);

    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosWaitEventSem(hev, 0), NO_ERROR);
    ULONG cPosts = 0;
    EXPECT_EQ(DosResetEventSem(hev, &cPosts), NO_ERROR);
    // The post answered with ERROR_ALREADY_POSTED counts as well, so two posts are reported.
    EXPECT_EQ(cPosts, 2u);
    EXPECT_EQ(DosWaitEventSem(hev, 0), ERROR_TIMEOUT);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
}

// ---------------------------------------------------------------------------
// Threads, priorities, critical section
// ---------------------------------------------------------------------------
namespace {

// Carries results from a test thread to its creator. The starting values are ones a finished run
// does not leave: -100, for example, lies outside the nice range of -20 to 19.
struct ThreadProbe {
    HEV hevDone = NULLHANDLE;
    std::atomic<int> iValue{0};
    int iPolicy = -1;
    int iNice = -100;
    TID tidSeen = 0;
};

void TouchDeepStack(PVOID pv) {
    auto* probe = static_cast<ThreadProbe*>(pv);
    // Far more than the 2048 bytes asked for.
    volatile char ach[128 * 1024];
    // Steps of 512 bytes touch each page of the 128 KiB, and volatile keeps the compiler from
    // dropping the writes. On a stack of the requested size this would crash.
    for (std::size_t i = 0; i < sizeof ach; i += 512)
        ach[i] = static_cast<char>(i);
    probe->iValue = ach[512] + 42 - ach[512];
    probe->tidSeen = DosQueryThreadId();
    // Posting comes last: once the creator wakes it may leave its test, and the probe on its stack
    // goes with it.
    DosPostEventSem(probe->hevDone);
}

void LowerSelf(PVOID pv) {
    auto* probe = static_cast<ThreadProbe*>(pv);
    probe->iValue =
        static_cast<int>(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, PRTYD_MINIMUM, 0));
    // Repeating the change (as the reader does every pass) keeps it lowest.
    DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, PRTYD_MINIMUM, 0);
    probe->iPolicy = ::sched_getscheduler(0);
    errno = 0;
    // Linux keeps the nice value per thread, so the kernel's thread id is passed to ask about this
    // thread alone.
    probe->iNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    DosPostEventSem(probe->hevDone);
}

// Enters twice and returns without leaving, so the end of the thread has to undo both levels.
void EndInsideCritSec(PVOID pv) {
    DosEnterCritSec();
    DosEnterCritSec();
    static_cast<ThreadProbe*>(pv)->iValue = 1;
}

}  // namespace

TEST(DosCreateThread, RaisesASmallStackToWhatThePlatformNeeds) {
    ThreadProbe probe;
    ASSERT_EQ(DosCreateEventSem(nullptr, &probe.hevDone, 0, FALSE), NO_ERROR);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, TouchDeepStack, &probe, CREATE_READY, 2048), NO_ERROR);
    ASSERT_EQ(DosWaitEventSem(probe.hevDone, 10000), NO_ERROR);
    EXPECT_EQ(probe.iValue, 42);
    EXPECT_NE(tid, 0u);
    EXPECT_EQ(probe.tidSeen, tid);
    // The id seen inside matches the one handed to the creator, while the creator's own id
    // differs.
    EXPECT_NE(DosQueryThreadId(), tid);
    DosCloseEventSem(probe.hevDone);
}

TEST(DosCreateThread, TheTestSeamMakesItFail) {
    DosTestFailThreadCreation(TRUE);
    ThreadProbe probe;
    // The probe has no event semaphore; none is needed, as the thread must not start.
    EXPECT_EQ(DosCreateThread(nullptr, TouchDeepStack, &probe, CREATE_READY, 2048),
              ERROR_NOT_ENOUGH_MEMORY);
    DosTestFailThreadCreation(FALSE);
}

TEST(DosSetPriority, LowestLevelIsARealLowPriorityForThatThreadOnly) {
    ThreadProbe probe;
    ASSERT_EQ(DosCreateEventSem(nullptr, &probe.hevDone, 0, FALSE), NO_ERROR);
    // Taken before the thread starts, to compare with the caller's policy once the other thread
    // has lowered itself.
    const int iPolicyBefore = ::sched_getscheduler(0);
    ASSERT_EQ(DosCreateThread(nullptr, LowerSelf, &probe, CREATE_READY, 10240), NO_ERROR);
    ASSERT_EQ(DosWaitEventSem(probe.hevDone, 10000), NO_ERROR);
    EXPECT_EQ(probe.iValue, int(NO_ERROR));
    EXPECT_EQ(probe.iPolicy, SCHED_IDLE);
    EXPECT_EQ(probe.iNice, 19);
    EXPECT_EQ(::sched_getscheduler(0), iPolicyBefore) << "the caller's thread only";
    // Changing the priority of the whole process is refused; just the thread scope is accepted.
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_NOCHANGE, -31, 0), ERROR_INVALID_PARAMETER);
    DosCloseEventSem(probe.hevDone);
}

TEST(DosEnterCritSec, AThreadEndingInsideLeavesIt) {
    // Leaving without having entered is an error and does not drive the nesting count below zero.
    EXPECT_EQ(DosExitCritSec(), ERROR_NOT_OWNER);
    ThreadProbe probe;
    ASSERT_EQ(DosCreateThread(nullptr, EndInsideCritSec, &probe, CREATE_READY, 2048), NO_ERROR);
    while (probe.iValue == 0)
        DosSleep(1);
    // The thread returns after setting the value; entering waits for its end.
    std::atomic<bool> fEntered{false};
    std::thread t([&] {
        DosEnterCritSec();
        fEntered = true;
        DosExitCritSec();
    });
    // If the ended thread still held the section, t would stay blocked and the test would hang
    // here instead of failing.
    t.join();
    EXPECT_TRUE(fEntered);
}

TEST(DosEnterCritSec, ExcludesOtherThreads) {
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    std::atomic<bool> fEntered{false};
    std::thread t([&] {
        DosEnterCritSec();
        fEntered = true;
        DosExitCritSec();
    });
    ::usleep(20000);
    // The main thread is still inside, so t has to be waiting, or not yet started; the sleep gives
    // a faulty entry time to show itself.
    EXPECT_FALSE(fEntered);
    ASSERT_EQ(DosExitCritSec(), NO_ERROR);
    t.join();
    EXPECT_TRUE(fEntered);
}
