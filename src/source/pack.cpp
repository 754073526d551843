// Compressed files: the packing told by a file's first bytes, and the source
// that decodes one, on threads of its own (the decoder's, and a writer
// behind it), into a spool file the document reads and follows as it grows
// (as a pipe's spool, spool.cpp), stopping at the spool's limit, at a failed
// write or when the source is closed.
#include "source/source.h"
#include "source/source_internal.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t kCopyBlock = 1u << 20;  // bytes of a plain file read at a time

// The packing of the first cb bytes of a file.
ULONG PackingOf(const unsigned char* pb, size_t cb) {
    if (cb >= 3 && pb[0] == 0x1f && pb[1] == 0x8b && pb[2] == 0x08)
        return PACK_GZIP;
    // "BZh" and the block size, then either a block's or the stream end's
    // own 48-bit mark: a text that happens to start with "BZh9" is text.
    static const unsigned char abBlock[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
    static const unsigned char abEnd[6] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
    if (cb >= 10 && std::memcmp(pb, "BZh", 3) == 0 && pb[3] >= '1' && pb[3] <= '9' &&
        (std::memcmp(pb + 4, abBlock, 6) == 0 || std::memcmp(pb + 4, abEnd, 6) == 0))
        return PACK_BZIP2;
    static const unsigned char abXz[6] = {0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00};
    if (cb >= 6 && std::memcmp(pb, abXz, 6) == 0)
        return PACK_XZ;
    if (cb >= 4) {
        const uint32_t u = pb[0] | pb[1] << 8 | pb[2] << 16 | static_cast<uint32_t>(pb[3]) << 24;
        if (u == 0xfd2fb528u || (u >= 0x184d2a50u && u <= 0x184d2a5fu))
            return PACK_ZSTD;
    }
    return PACK_NONE;
}

}  // namespace

ULONG PackingOfFile(int fd) {
    unsigned char ab[16];
    const ssize_t n = ReadAt(fd, ab, sizeof ab, 0);
    return n > 0 ? PackingOf(ab, static_cast<size_t>(n)) : PACK_NONE;
}

int OpenRegularFile(PCSZ pszName) {
    struct stat stName {};
    if (::stat(pszName, &stName) != 0)
        return -1;
    if (!S_ISREG(stName.st_mode)) {
        errno = EACCES;
        return -1;
    }
    // Not blocking, should the name have become a FIFO since.
    int fd;
    do {
        fd = ::open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

namespace {

constexpr unsigned kBzip2ThreadsMost = 8;

// The cores this process may run on.
unsigned CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A plain file's bytes as they are (a rotated set's unpacked parts).
UnpackEnd CopyPlain(int fdIn, UnpackSink& sink) {
    UnpackEnd end;
    std::unique_ptr<char[]> pb(new (std::nothrow) char[kCopyBlock]);
    if (!pb) {
        end.ulState = SOURCE_FAILED;
        return end;
    }
    for (ULONGLONG off = 0;;) {
        const ssize_t n = ::pread(fdIn, pb.get(), kCopyBlock, static_cast<off_t>(off));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            end.ulState = SOURCE_DAMAGED;
            end.offDamageIn = off;
            return end;
        }
        if (n == 0)
            return end;
        if (!sink.Take(pb.get(), static_cast<size_t>(n))) {
            end.fStopped = true;
            return end;
        }
        off += static_cast<ULONGLONG>(n);
    }
}

// Writes the decoded bytes to the source's spool, up to its limit, on a
// thread of its own behind the decoder: the decoder goes on with the next
// bytes while the last are written. A few blocks wait at most.
class SpoolSink final : public UnpackSink {
public:
    explicit SpoolSink(InputSource* ps) : m_ps(ps) {
        // Without the memory or a thread to spare, Take writes the bytes itself.
        for (size_t i = 0; i < kQueued; ++i) {
            std::unique_ptr<char[]> pb(new (std::nothrow) char[kCopyBlock]);
            if (!pb)
                return;
            m_vFree.push_back(std::move(pb));
        }
        try {
            m_writer = std::thread([this] { WriteQueued(); });
        } catch (const std::system_error&) {
        }
    }
    ~SpoolSink() override { Finish(); }

    bool Take(const char* pb, size_t cb) override {
        if (m_ps->fStop.load(std::memory_order_acquire))
            return false;
        const size_t cbRoom =
            static_cast<size_t>(std::min<ULONGLONG>(cb, m_ps->cbLimit - m_cbTaken));
        for (size_t off = 0; off < cbRoom;) {
            const size_t cbPiece = std::min(kCopyBlock, cbRoom - off);
            if (!Queue(pb + off, cbPiece))
                return false;
            off += cbPiece;
        }
        m_cbTaken += cbRoom;
        if (cbRoom < cb) {
            m_ulStop = SOURCE_FULL;
            return false;
        }
        return true;
    }

    // Waits until every byte taken is written (or the source is being
    // closed); then whether a write failed.
    bool Finish() {
        if (m_writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mtx);
                m_fDone = true;
            }
            m_cv.notify_all();
            m_writer.join();
        }
        return !m_fFailed;
    }

    // Why the sink stopped the decoder.
    ULONG StopState() const { return m_fFailed ? SOURCE_FAILED : m_ulStop; }

private:
    static constexpr size_t kQueued = 4;  // blocks of kCopyBlock bytes, written or waiting

    // One block of cb bytes to the writer; false if it cannot be written.
    bool Queue(const char* pb, size_t cb) {
        if (!m_writer.joinable())
            return Write(pb, cb);
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait(lock, [&] { return !m_vFree.empty() || m_fFailed || m_fStopped; });
        if (m_fFailed || m_fStopped)
            return false;
        std::unique_ptr<char[]> pbCopy = std::move(m_vFree.back());
        m_vFree.pop_back();
        std::memcpy(pbCopy.get(), pb, cb);
        m_qFull.push_back({std::move(pbCopy), cb});
        lock.unlock();
        m_cv.notify_all();
        return true;
    }

    bool Write(const char* pb, size_t cb) {
        if (!WriteAllTo(m_ps->fdSpool, pb, cb)) {
            m_fFailed = true;
            return false;
        }
        m_ps->cbSpooled.fetch_add(cb, std::memory_order_release);
        return true;
    }

    void WriteQueued() {
        std::unique_lock<std::mutex> lock(m_mtx);
        for (;;) {
            m_cv.wait(lock, [&] { return !m_qFull.empty() || m_fDone; });
            if (m_qFull.empty() || m_ps->fStop.load(std::memory_order_acquire)) {
                // Done, or closed: what waits is let go.
                m_fStopped = true;
                m_qFull.clear();
                lock.unlock();
                m_cv.notify_all();
                return;
            }
            Block block = std::move(m_qFull.front());
            m_qFull.pop_front();
            lock.unlock();
            const bool fWritten = Write(block.pb.get(), block.cb);
            lock.lock();
            m_vFree.push_back(std::move(block.pb));
            if (!fWritten) {
                m_qFull.clear();
                lock.unlock();
                m_cv.notify_all();
                return;
            }
            m_cv.notify_all();
        }
    }

    struct Block {
        std::unique_ptr<char[]> pb;
        size_t cb = 0;
    };

    InputSource* m_ps;
    ULONGLONG m_cbTaken = 0;        // bytes taken for the spool (the decoder's thread)
    ULONG m_ulStop = SOURCE_ENDED;  // stopped by CloseSource: nobody looks any more
    std::mutex m_mtx;               // guards what follows but m_fFailed
    std::condition_variable m_cv;
    std::deque<Block> m_qFull;                     // blocks to write, in order
    std::vector<std::unique_ptr<char[]>> m_vFree;  // blocks to fill
    bool m_fDone = false;                          // no more blocks will come
    bool m_fStopped = false;                       // the writer left
    std::atomic<bool> m_fFailed{false};            // a write failed
    std::thread m_writer;
};

void UnpackToSpool(InputSource* ps) {
    ULONG ulEnd;
    {
        SpoolSink sink(ps);
        const UnpackEnd end = UnpackFile(ps->fdIn, ps->ulPack, sink);
        const bool fWritten = sink.Finish();
        ulEnd = end.ulState;
        if (end.fStopped || !fWritten)
            ulEnd = sink.StopState();
        else if (ulEnd == SOURCE_DAMAGED)
            ps->offDamageIn.store(end.offDamageIn, std::memory_order_relaxed);
    }
    ::close(ps->fdIn);
    ps->fdIn = -1;
    ps->ulState.store(ulEnd, std::memory_order_release);
}

}  // namespace

ULONG QueryPacking(PCSZ pszName) {
    if (!pszName)
        return PACK_NONE;
    const int fd = OpenRegularFile(pszName);
    if (fd < 0)
        return PACK_NONE;
    const ULONG ulPack = PackingOfFile(fd);
    ::close(fd);
    return ulPack;
}

PCSZ PackingName(ULONG ulPack) {
    switch (ulPack) {
    case PACK_GZIP:
        return "gzip";
    case PACK_BZIP2:
        return "bzip2";
    case PACK_XZ:
        return "xz";
    case PACK_ZSTD:
        return "zstd";
    default:
        return "";
    }
}

UnpackEnd UnpackFile(int fdIn, ULONG ulPack, UnpackSink& sink) {
    switch (ulPack) {
    case PACK_GZIP:
        return UnpackGzip(fdIn, sink);
    case PACK_BZIP2:
        // Each bzip2 worker holds about 7 MiB (the decoder's tables and two
        // blocks): eight keep the decode near the budget of a plain file.
        return UnpackBzip2(fdIn, sink, std::min(CoreCount(), kBzip2ThreadsMost));
    case PACK_XZ:
        return UnpackXz(fdIn, sink, CoreCount());
    case PACK_ZSTD:
        return UnpackZstd(fdIn, sink);
    default:
        return CopyPlain(fdIn, sink);
    }
}

APIRET OpenPackedSource(PCSZ pszName, HSOURCE* phs) {
    if (!pszName || !phs)
        return ERROR_INVALID_PARAMETER;
    *phs = nullptr;
    auto ps = std::make_unique<InputSource>();
    ps->fdIn = OpenRegularFile(pszName);
    if (ps->fdIn < 0)
        return SourceErrorOf(errno);
    // The packing is read from the file held open, not from its name.
    ps->ulPack = PackingOfFile(ps->fdIn);
    struct stat st {};
    if (ps->ulPack == PACK_NONE || ::fstat(ps->fdIn, &st) != 0) {
        ::close(ps->fdIn);
        return ERROR_INVALID_PARAMETER;
    }
    ps->cbPacked = static_cast<ULONGLONG>(st.st_size);
    return StartSpooledSource(std::move(ps), UnpackToSpool, phs);
}
