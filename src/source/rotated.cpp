// The rotated set of a log as one document: its parts, oldest first, copied
// (plain ones) or decoded (packed ones) in turn into one spool on a thread
// of the source's own, then the newest part followed as it grows until it
// is cut short or logrotate moves it aside. The part table tells which
// part each byte of the spool came from.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "source/source.h"
#include "source/source_internal.h"

namespace {

constexpr size_t kCopyBlock = 8u << 20;  // bytes copied between looks at the stop flag
constexpr size_t kReadBlock = 1u << 20;  // the buffer where copy_file_range cannot serve
constexpr int kFollowPollMs = 200;       // the newest part is looked at this often at least

// How copying a part into the spool ended.
enum class CopyEnd {
    Done,     // its end was reached
    Unread,   // a read of the part failed: what came before is kept
    Full,     // the spool reached its limit
    Failed,   // a write of the spool failed
    Stopped,  // the source is being closed
};

struct SetCopier {
    InputSource* ps = nullptr;
    bool fCopyRange = true;  // copy_file_range still serves
    std::unique_ptr<char[]> pbRead;

    bool Stopping() const { return ps->fStop.load(std::memory_order_acquire); }

    ULONGLONG Room() const {
        const ULONGLONG cbDone = ps->cbSpooled.load(std::memory_order_relaxed);
        return cbDone < ps->cbLimit ? ps->cbLimit - cbDone : 0;
    }

    // Counts cb more bytes of the newest entry of the part table: the table
    // first, so that every byte the spool is known to hold has its part.
    void Count(size_t cb) {
        {
            std::lock_guard<std::mutex> lock(ps->mtxParts);
            ps->vParts.back().cbBytes += cb;
        }
        ps->cbSpooled.fetch_add(cb, std::memory_order_release);
    }

    void AddPart(const std::string& strName, ULONG ulPack, bool fNewest) {
        SourcePart sp;
        std::snprintf(sp.szName, sizeof sp.szName, "%s", strName.c_str());
        sp.ulPack = ulPack;
        sp.offStart = ps->cbSpooled.load(std::memory_order_relaxed);
        sp.fNewest = fNewest ? TRUE : FALSE;
        std::lock_guard<std::mutex> lock(ps->mtxParts);
        ps->vParts.push_back(sp);
    }

    // Whether fd holds a byte at off (a part at the spool's limit: is there more?).
    static bool MoreAt(int fd, ULONGLONG off) {
        char ch;
        ssize_t n;
        do {
            n = ::pread(fd, &ch, 1, static_cast<off_t>(off));
        } while (n < 0 && errno == EINTR);
        return n > 0;
    }

    // Copies the plain file fd from *poff to its present end into the
    // spool, counting each block as it lands; *poff follows.
    CopyEnd CopyPlain(int fd, ULONGLONG* poff) {
        for (;;) {
            if (Stopping())
                return CopyEnd::Stopped;
            const ULONGLONG cbRoom = Room();
            if (cbRoom == 0)
                return MoreAt(fd, *poff) ? CopyEnd::Full : CopyEnd::Done;
            const size_t cbWant = static_cast<size_t>(std::min<ULONGLONG>(kCopyBlock, cbRoom));
            ssize_t n = -1;
            bool fRead = !fCopyRange;
            if (fCopyRange) {
                // From file to file inside the kernel (the spool's own position moves).
                loff_t offIn = static_cast<loff_t>(*poff);
                n = ::copy_file_range(fd, &offIn, ps->fdSpool, nullptr, cbWant, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
                    return CopyEnd::Failed;
                if (n < 0) {
                    // Another file system, or one that does not take it: read
                    // and write from now on.
                    fCopyRange = false;
                    continue;
                }
                // Nothing copied yet bytes there (a file whose size the kernel
                // does not know, or growth just now): this block is read.
                fRead = n == 0 && MoreAt(fd, *poff);
            }
            if (fRead) {
                if (!pbRead) {
                    pbRead.reset(new (std::nothrow) char[kReadBlock]);
                    if (!pbRead)
                        return CopyEnd::Failed;
                }
                do {
                    n = ::pread(fd, pbRead.get(), std::min(cbWant, kReadBlock),
                                static_cast<off_t>(*poff));
                } while (n < 0 && errno == EINTR);
                if (n < 0)
                    return CopyEnd::Unread;
                if (n > 0 && !WriteAllTo(ps->fdSpool, pbRead.get(), static_cast<size_t>(n)))
                    return CopyEnd::Failed;
            }
            if (n == 0)
                return CopyEnd::Done;
            *poff += static_cast<ULONGLONG>(n);
            Count(static_cast<size_t>(n));
        }
    }
};

// A packed part's decoded bytes into the spool, up to its limit.
struct PartSink : UnpackSink {
    SetCopier* pcp = nullptr;
    CopyEnd end = CopyEnd::Done;

    bool Take(const char* pb, size_t cb) override {
        if (pcp->Stopping()) {
            end = CopyEnd::Stopped;
            return false;
        }
        const ULONGLONG cbRoom = pcp->Room();
        const size_t cbTake = static_cast<size_t>(std::min<ULONGLONG>(cb, cbRoom));
        if (cbTake && !WriteAllTo(pcp->ps->fdSpool, pb, cbTake)) {
            end = CopyEnd::Failed;
            return false;
        }
        if (cbTake)
            pcp->Count(cbTake);
        if (cbTake < cb) {
            end = CopyEnd::Full;
            return false;
        }
        return true;
    }
};

// Writes the part fd (named strName) into the spool: copied if plain,
// decoded if packed. A damaged part keeps the bytes before the damage and
// is marked in the table (the first damage also in the source's facts).
CopyEnd WritePart(SetCopier& cp, int fd, const std::string& strName, bool fNewest,
                  ULONGLONG* poffPlain, ULONG* pulPack) {
    // The packing of the file held open, not of whatever has the name now.
    const ULONG ulPack = PackingOfFile(fd);
    *pulPack = ulPack;
    cp.AddPart(strName, ulPack, fNewest);
    if (ulPack == PACK_NONE) {
        const CopyEnd end = cp.CopyPlain(fd, poffPlain);
        return end == CopyEnd::Unread ? CopyEnd::Done : end;
    }
    PartSink sink;
    sink.pcp = &cp;
    const UnpackEnd ue = UnpackFile(fd, ulPack, sink);
    if (ue.fStopped)
        return sink.end;
    if (ue.ulState == SOURCE_FAILED)
        return CopyEnd::Failed;  // the decoder's memory could not be had
    if (ue.ulState == SOURCE_DAMAGED) {
        InputSource* ps = cp.ps;
        bool fFirst;
        {
            std::lock_guard<std::mutex> lock(ps->mtxParts);
            fFirst = std::none_of(ps->vParts.begin(), ps->vParts.end(),
                                  [](const SourcePart& sp) { return sp.fDamaged; });
            ps->vParts.back().fDamaged = TRUE;
            ps->vParts.back().offDamageIn = ue.offDamageIn;
        }
        if (fFirst)
            ps->offDamageIn.store(ue.offDamageIn, std::memory_order_release);
    }
    return CopyEnd::Done;
}

ULONG StateAfter(CopyEnd end) {
    switch (end) {
    case CopyEnd::Full:
        return SOURCE_FULL;
    case CopyEnd::Failed:
        return SOURCE_FAILED;
    default:
        return SOURCE_ENDED;
    }
}

// Whether the name still leads to the file fd is reading.
bool StillNamed(int fd, const std::string& strName) {
    struct stat stOpen {};
    struct stat stNamed {};
    if (::fstat(fd, &stOpen) != 0 || ::stat(strName.c_str(), &stNamed) != 0)
        return false;
    return stOpen.st_dev == stNamed.st_dev && stOpen.st_ino == stNamed.st_ino;
}

// Follows the plain newest part fd from *poff: its growth copied in as it
// comes, woken by inotify (ifd, -1 without) or every kFollowPollMs, until
// the part is cut short or no longer has its name, or the source closes.
CopyEnd FollowNewest(SetCopier& cp, int fd, int ifd, const std::string& strName, ULONGLONG* poff) {
    for (;;) {
        pollfd apfd[2] = {{cp.ps->efdStop, POLLIN, 0}, {ifd, POLLIN, 0}};
        const int nReady = ::poll(apfd, ifd >= 0 ? 2 : 1, kFollowPollMs);
        if (nReady < 0 && errno != EINTR)
            return CopyEnd::Done;
        if (cp.Stopping() || apfd[0].revents)
            return CopyEnd::Stopped;
        if (ifd >= 0 && apfd[1].revents) {
            alignas(inotify_event) char ab[4096];
            while (::read(ifd, ab, sizeof ab) > 0) {
            }
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || static_cast<ULONGLONG>(st.st_size) < *poff)
            return CopyEnd::Done;  // cut short: the user reloads to see it afresh
        if (static_cast<ULONGLONG>(st.st_size) > *poff) {
            const CopyEnd end = cp.CopyPlain(fd, poff);
            if (end != CopyEnd::Done)
                return end;
        }
        // Moved aside (the growth written before the move is in): a new set.
        if (!StillNamed(fd, strName))
            return CopyEnd::Done;
    }
}

void CopySet(InputSource* ps, std::vector<std::string> vstrParts) {
    SetCopier cp;
    cp.ps = ps;
    CopyEnd end = CopyEnd::Done;
    // The older parts, each opened in its turn: one that is gone by now, or
    // is no longer a file (a FIFO would never end), is left out.
    for (size_t i = 0; i + 1 < vstrParts.size() && end == CopyEnd::Done; ++i) {
        const int fd = OpenRegularFile(vstrParts[i].c_str());
        if (fd < 0)
            continue;
        ULONGLONG off = 0;
        ULONG ulPack = PACK_NONE;
        end = WritePart(cp, fd, vstrParts[i], false, &off, &ulPack);
        ::close(fd);
    }
    if (end == CopyEnd::Done) {
        // The newest, opened by OpenRotatedSource; watched from before its
        // first copy, so that no growth goes unseen.
        const std::string& strNewest = vstrParts.back();
        int ifd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (ifd >= 0 && ::inotify_add_watch(ifd, strNewest.c_str(),
                                            IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF |
                                                IN_DELETE_SELF) < 0) {
            ::close(ifd);
            ifd = -1;
        }
        ULONGLONG off = 0;
        ULONG ulPack = PACK_NONE;
        end = WritePart(cp, ps->fdIn, strNewest, true, &off, &ulPack);
        // A packed newest part is read once; a plain one is followed.
        if (end == CopyEnd::Done && ulPack == PACK_NONE && StillNamed(ps->fdIn, strNewest))
            end = FollowNewest(cp, ps->fdIn, ifd, strNewest, &off);
        if (ifd >= 0)
            ::close(ifd);
    }
    ps->ulState.store(StateAfter(end), std::memory_order_release);
}

}  // namespace

APIRET OpenRotatedSource(PCSZ pszName, HSOURCE* phs) {
    if (!pszName || !*pszName || !phs)
        return ERROR_INVALID_PARAMETER;
    *phs = nullptr;
    const int fd = OpenRegularFile(pszName);
    if (fd < 0)
        return SourceErrorOf(errno);
    std::vector<std::string> vstrParts;
    try {
        vstrParts = FindRotatedParts(pszName);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    auto ps = std::make_unique<InputSource>();
    ps->fdIn = fd;
    try {
        ps->vParts.reserve(vstrParts.size());
        auto spParts = std::make_shared<std::vector<std::string>>(std::move(vstrParts));
        return StartSpooledSource(
            std::move(ps), [spParts](InputSource* p) { CopySet(p, std::move(*spParts)); }, phs);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

ULONG QuerySourcePartCount(HSOURCE hs) {
    if (!hs)
        return 0;
    std::lock_guard<std::mutex> lock(hs->mtxParts);
    return static_cast<ULONG>(hs->vParts.size());
}

BOOL QuerySourcePart(HSOURCE hs, ULONGLONG offOffset, SourcePart* psp) {
    if (!hs || !psp)
        return FALSE;
    std::lock_guard<std::mutex> lock(hs->mtxParts);
    const std::vector<SourcePart>& v = hs->vParts;
    // The last part starting at or before the offset (of parts starting at
    // the same place, the ones before it are empty).
    auto it =
        std::upper_bound(v.begin(), v.end(), offOffset,
                         [](ULONGLONG off, const SourcePart& sp) { return off < sp.offStart; });
    if (it == v.begin())
        return FALSE;
    --it;
    if (offOffset - it->offStart >= it->cbBytes)
        return FALSE;
    *psp = *it;
    return TRUE;
}

BOOL QuerySourcePartAt(HSOURCE hs, ULONG iPart, SourcePart* psp) {
    if (!hs || !psp)
        return FALSE;
    std::lock_guard<std::mutex> lock(hs->mtxParts);
    if (iPart >= hs->vParts.size())
        return FALSE;
    *psp = hs->vParts[iPart];
    return TRUE;
}
