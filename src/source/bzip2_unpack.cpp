// bzip2: one stream or many (as `cat a.bz2 b.bz2` or a parallel packer
// makes), its blocks decoded on several threads at once and handed to the
// sink in order.
//
// The file is read ahead, a few blocks per thread at most, and cut at every
// block or end-of-stream mark (bzip2_piece.cpp finds them at any bit). Each
// piece between two marks goes to a worker, which decodes it alone and keeps
// its bytes; the caller's thread takes the pieces in file order, checks that
// each starts where the one before ended, checks the streams' headers, ends
// and CRCs, and hands the bytes out. The 48-bit marks can also turn up by
// chance inside packed data: a piece that runs on past its end is joined
// with the next and decoded again, so a false mark never changes the output.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "source/bzip2_piece_internal.h"
#include "source/source_internal.h"

namespace {

constexpr size_t kReadChunk = 1u << 20;
// More packed bytes than any one block can take (900000 symbols of at most
// 20 bits, and its tables): no mark within this much is damage.
constexpr size_t kMaxPiece = 4u << 20;
// Pieces read ahead of the sink beyond one for each thread: enough that a
// thread finding its piece done finds the next one waiting.
constexpr unsigned kPiecesSpare = 2;
// Decoded bytes a worker keeps for one piece; a piece that decodes to more
// (long runs: bzip2 packs a run of 255 bytes in 5) is only checked by its
// worker and decoded again straight into the sink when its turn comes.
constexpr size_t kKeepPerPiece = 2u << 20;
constexpr size_t kReserveOut = 1u << 20;  // what most blocks decode to, at most

// The 32 bits of the file that start at bit; false past its end.
bool Read32At(int fd, uint64_t bit, uint32_t* pul) {
    uint8_t ab[5] = {};
    if (ReadAt(fd, ab, 5, bit / 8) < static_cast<ssize_t>((bit % 8 + 32 + 7) / 8))
        return false;
    uint64_t w = 0;
    for (uint8_t b : ab)
        w = (w << 8) | b;
    *pul = static_cast<uint32_t>(w >> (8 - bit % 8));
    return true;
}

bool IsStreamHeader(const uint8_t* pb) {
    return pb[0] == 'B' && pb[1] == 'Z' && pb[2] == 'h' && pb[3] >= '1' && pb[3] <= '9';
}

// The bits from one mark to the next (or to the end of the file).
struct Piece {
    uint64_t bitStart = 0;
    uint64_t bitEnd = 0;
    bool fEnd = false;        // it starts with an end-of-stream mark
    bool fOverlong = false;   // no next mark within kMaxPiece: cut there, never decoded
    std::vector<uint8_t> vb;  // the bytes from bitStart / 8 that its bits touch
    // Its decoding, under Workers' lock.
    bool fDone = false;
    Bz2PieceEnd end = Bz2PieceEnd::kBad;
    uint32_t ulCrc = 0;
    bool fOversize = false;  // decoded to more than kKeepPerPiece: vOut not kept
    std::vector<char> vOut;
    // Not kWhole, but the block itself was (vOut holds it): about where
    // the bits after it stop making sense (0: the block is bad).
    uint64_t bitBadAfter = 0;
};
using PiecePtr = std::shared_ptr<Piece>;

// Reads the file ahead and cuts it into pieces at the marks.
class Cutter {
public:
    explicit Cutter(int fd) : m_fd(fd) {}

    // The next piece, or null at the end of the file (or after an overlong
    // piece: nothing after it is looked at).
    PiecePtr Next() {
        for (;;) {
            if (m_fFinished)
                return nullptr;
            if (m_iMark < m_vMarks.size()) {
                const Bz2Mark mark = m_vMarks[m_iMark++];
                if (!m_fOpen) {
                    Open(mark);
                    continue;
                }
                PiecePtr p = Cut(mark.bit);
                Open(mark);
                return p;
            }
            // Past the last piece's start by more than any block takes: give up.
            const uint64_t offFrom = m_fOpen ? m_open.bit / 8 : 0;
            if (m_offScan - offFrom > kMaxPiece) {
                m_fFinished = true;
                if (!m_fOpen)
                    return nullptr;
                PiecePtr p = std::make_shared<Piece>();
                p->bitStart = m_open.bit;
                p->bitEnd = m_offScan * 8;
                p->fEnd = m_open.fEnd;
                p->fOverlong = true;
                return p;
            }
            if (!Scan()) {
                m_fFinished = true;
                if (!m_fOpen)
                    return nullptr;
                return Cut(m_offBuf * 8 + m_vb.size() * 8);
            }
        }
    }

private:
    void Open(const Bz2Mark& mark) {
        m_open = mark;
        m_fOpen = true;
    }

    // The open piece up to bitEnd.
    PiecePtr Cut(uint64_t bitEnd) {
        PiecePtr p = std::make_shared<Piece>();
        p->bitStart = m_open.bit;
        p->bitEnd = bitEnd;
        p->fEnd = m_open.fEnd;
        const uint64_t offFrom = p->bitStart / 8;
        const uint64_t offTo = std::min<uint64_t>((bitEnd + 7) / 8, m_offBuf + m_vb.size());
        p->vb.assign(m_vb.begin() + static_cast<std::ptrdiff_t>(offFrom - m_offBuf),
                     m_vb.begin() + static_cast<std::ptrdiff_t>(offTo - m_offBuf));
        return p;
    }

    // Finds the marks in the next stretch of the file; false at its end
    // (or on a failed read: what was read is all there is).
    bool Scan() {
        if (m_fEof)
            return false;
        // Bytes no piece needs any more go first.
        const uint64_t offKeep = m_fOpen ? m_open.bit / 8 : m_offScan;
        if (offKeep - m_offBuf >= kReadChunk) {
            m_vb.erase(m_vb.begin(),
                       m_vb.begin() + static_cast<std::ptrdiff_t>(offKeep - m_offBuf));
            m_offBuf = offKeep;
        }
        const size_t cbOld = m_vb.size();
        m_vb.resize(cbOld + kReadChunk);
        const ssize_t n = ReadAt(m_fd, m_vb.data() + cbOld, kReadChunk, m_offBuf + cbOld);
        m_vb.resize(cbOld + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < static_cast<ssize_t>(kReadChunk))
            m_fEof = true;
        m_vMarks.erase(m_vMarks.begin(), m_vMarks.begin() + static_cast<std::ptrdiff_t>(m_iMark));
        m_iMark = 0;
        const uint64_t offEnd = m_offBuf + m_vb.size();
        // A mark may run 6 bytes past its first; at the end of the file the
        // bytes after it are zeros, and a mark must fit before them.
        const uint64_t offScanTo = m_fEof ? offEnd : std::max(offEnd, uint64_t{8}) - 8;
        if (offScanTo > m_offScan) {
            m_vb.resize(m_vb.size() + 8, 0);
            FindBz2Marks(m_vb.data() + (m_offScan - m_offBuf),
                         static_cast<size_t>(offScanTo - m_offScan), m_offScan * 8, m_vMarks);
            m_vb.resize(m_vb.size() - 8);
            m_offScan = offScanTo;
            while (!m_vMarks.empty() && m_vMarks.back().bit + 48 > offEnd * 8)
                m_vMarks.pop_back();
        }
        return true;
    }

    const int m_fd;
    std::vector<uint8_t> m_vb;  // the file's bytes from m_offBuf
    uint64_t m_offBuf = 0;
    uint64_t m_offScan = 0;  // the first byte not yet looked at for marks
    bool m_fEof = false;
    bool m_fFinished = false;
    std::vector<Bz2Mark> m_vMarks;  // found, from m_iMark on not yet cut at
    size_t m_iMark = 0;
    Bz2Mark m_open;  // where the piece being read starts
    bool m_fOpen = false;
};

// Decodes one piece, keeping its bytes (up to kKeepPerPiece).
void DecodeKept(Piece& piece, const std::atomic<bool>& fStop) {
    std::vector<char> vOut;
    vOut.reserve(kReserveOut);
    bool fOversize = false;
    const Bz2Out out = [&](const char* pb, size_t cb) {
        if (!fOversize && vOut.size() + cb > kKeepPerPiece) {
            fOversize = true;
            std::vector<char>().swap(vOut);
        }
        if (!fOversize)
            vOut.insert(vOut.end(), pb, pb + cb);
        return true;
    };
    Bz2PieceFacts facts;
    piece.end = DecodeBz2Piece(piece.vb.data(), static_cast<unsigned>(piece.bitStart % 8),
                               piece.bitEnd - piece.bitStart, out, fStop, &facts);
    piece.ulCrc = facts.ulCrc;
    piece.fOversize = fOversize;
    piece.vOut.clear();
    if (piece.end == Bz2PieceEnd::kWhole) {
        piece.vOut = std::move(vOut);
    } else if (piece.end != Bz2PieceEnd::kStopped && !fOversize && !vOut.empty() &&
               Bz2Crc(vOut.data(), vOut.size()) == facts.ulCrc) {
        // The block itself was whole and right; what came after it made
        // no sense (a hurt mark, bytes that are no bzip2, the file's end).
        piece.vOut = std::move(vOut);
        piece.bitBadAfter =
            piece.bitStart + facts.cBitsTaken - std::min<uint64_t>(facts.cBitsTaken, 8);
    }
}

// The threads that decode pieces; stopped and joined when destroyed.
class Workers {
public:
    // As many threads as can be had, up to cThreads; with none, Wait
    // decodes on the caller's thread.
    explicit Workers(unsigned cThreads) {
        try {
            for (unsigned i = 0; i < cThreads; ++i)
                m_vThreads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_fStop.store(true);
        }
        m_cvWork.notify_all();
        for (std::thread& t : m_vThreads)
            t.join();
    }
    void Add(const PiecePtr& p) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_queue.push_back(p);
        }
        m_cvWork.notify_one();
    }
    void Wait(Piece& piece) {
        std::unique_lock<std::mutex> lock(m_mtx);
        while (!piece.fDone) {
            if (!m_vThreads.empty() || m_queue.empty()) {
                m_cvDone.wait(lock);
                continue;
            }
            PiecePtr p = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            DecodeKept(*p, m_fStop);
            lock.lock();
            p->fDone = true;
        }
    }
    const std::atomic<bool>& StopFlag() const { return m_fStop; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mtx);
        for (;;) {
            m_cvWork.wait(lock, [&] { return m_fStop.load() || !m_queue.empty(); });
            if (m_fStop.load())
                return;
            PiecePtr p = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            DecodeKept(*p, m_fStop);
            lock.lock();
            p->fDone = true;
            m_cvDone.notify_all();
        }
    }

    std::mutex m_mtx;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvDone;
    std::deque<PiecePtr> m_queue;
    std::atomic<bool> m_fStop{false};
    std::vector<std::thread> m_vThreads;
};

// The pieces read ahead, in file order, the first waiting for the sink.
class Window {
public:
    Window(int fd, unsigned cThreads)
        : m_cutter(fd), m_workers(cThreads), m_cAhead(cThreads + kPiecesSpare) {}

    // The i-th piece from the front, reading on for it; null past the end.
    Piece* At(size_t i) {
        Fill();
        while (m_dq.size() <= i) {
            if (!Read())
                return nullptr;
        }
        return m_dq[i].get();
    }
    void PopFront() {
        if (!m_dq.front()->fEnd)
            --m_cBlocks;
        m_dq.pop_front();
    }
    void Wait(Piece& piece) { m_workers.Wait(piece); }
    const std::atomic<bool>& StopFlag() const { return m_workers.StopFlag(); }

private:
    // Keeps the workers a few pieces ahead of the sink (stream ends
    // counted too, at twice the number: a parallel packer writes a stream
    // for each block, and a file of nothing but empty streams is no reason
    // to read it all at once).
    void Fill() {
        while (m_cBlocks < m_cAhead && m_dq.size() < 2 * m_cAhead && Read()) {
        }
    }
    bool Read() {
        PiecePtr p = m_cutter.Next();
        if (!p)
            return false;
        if (!p->fEnd) {
            ++m_cBlocks;
            if (!p->fOverlong)
                m_workers.Add(p);
        }
        m_dq.push_back(std::move(p));
        return true;
    }

    Cutter m_cutter;
    Workers m_workers;
    const size_t m_cAhead;
    std::deque<PiecePtr> m_dq;
    size_t m_cBlocks = 0;  // pieces in m_dq that start with a block mark
};

class Unpacker {
public:
    Unpacker(int fd, UnpackSink& sink, unsigned cThreads)
        : m_fd(fd), m_sink(sink), m_window(fd, cThreads) {}

    UnpackEnd Run() {
        uint8_t abHead[4];
        const ssize_t n = ReadAt(m_fd, abHead, 4, 0);
        if (n == 0)
            return m_end;  // an empty file: nothing in it, nothing wrong
        if (n < 4 || !IsStreamHeader(abHead))
            return Damaged(0);
        m_bitNext = 32;
        for (;;) {
            // Pieces that start before the next block are chance marks in
            // a stream's end or header.
            Piece* p;
            while ((p = m_window.At(0)) && p->bitStart < m_bitNext)
                m_window.PopFront();
            if (!p || p->bitStart != m_bitNext || p->fOverlong)
                return Damaged(m_bitNext / 8);  // no block or stream end where one must be
            if (p->fEnd) {
                if (!EndStream())
                    return m_end;
                continue;
            }
            m_window.Wait(*p);
            if (!TakeBlock(*p))
                return m_end;
        }
    }

private:
    UnpackEnd Damaged(uint64_t off) {
        m_end.ulState = SOURCE_DAMAGED;
        m_end.offDamageIn = off;
        return m_end;
    }
    bool Stopped() {
        m_end.fStopped = true;
        return false;
    }

    // The end-of-stream mark at m_bitNext: the stream's CRC, then the end of
    // the file or the next stream's header. False when the run ends.
    bool EndStream() {
        uint32_t ulCrc = 0;
        if (!Read32At(m_fd, m_bitNext + 48, &ulCrc) || ulCrc != m_ulStreamCrc) {
            Damaged(m_bitNext / 8);
            return false;
        }
        const uint64_t offHead = (m_bitNext + 80 + 7) / 8;
        uint8_t abHead[4];
        const ssize_t n = ReadAt(m_fd, abHead, 4, offHead);
        if (n == 0)
            return false;  // the last stream's end: every byte handed out
        if (n < 4 || !IsStreamHeader(abHead)) {
            Damaged(offHead);
            return false;
        }
        m_bitNext = (offHead + 4) * 8;
        m_ulStreamCrc = 0;
        m_window.PopFront();
        return true;
    }

    // The block at the front, decoded by a worker; joined with the pieces
    // after it while it runs on past its end. False when the run ends.
    bool TakeBlock(Piece& piece) {
        if (piece.end == Bz2PieceEnd::kWhole)
            return HandOut(piece, piece.bitEnd, 1);
        if (piece.end == Bz2PieceEnd::kStopped)
            return Stopped();
        // Joined with the pieces after it, as one, until it is whole or
        // plainly damaged.
        Piece joined;
        joined.bitStart = piece.bitStart;
        joined.vb = piece.vb;
        joined.end = piece.end;
        for (size_t i = 1; joined.end == Bz2PieceEnd::kShort; ++i) {
            const Piece* pNext = m_window.At(i);
            if (!pNext || pNext->fOverlong || (pNext->bitEnd - piece.bitStart) / 8 > kMaxPiece) {
                break;
            }
            joined.vb.resize(static_cast<size_t>(pNext->bitStart / 8 - piece.bitStart / 8));
            joined.vb.insert(joined.vb.end(), pNext->vb.begin(), pNext->vb.end());
            joined.bitEnd = pNext->bitEnd;
            DecodeKept(joined, m_window.StopFlag());
            if (joined.end == Bz2PieceEnd::kWhole)
                return HandOut(joined, joined.bitEnd, i + 1);
        }
        if (joined.end == Bz2PieceEnd::kStopped)
            return Stopped();
        if (piece.bitBadAfter) {
            if (!m_sink.Take(piece.vOut.data(), piece.vOut.size()))
                return Stopped();
            Damaged(piece.bitBadAfter / 8);
            return false;
        }
        Damaged(piece.bitStart / 8);
        return false;
    }

    // Hands out a whole block that ends at bitEnd and drops the cPieces
    // pieces it was made of. False when the sink said to stop.
    bool HandOut(Piece& block, uint64_t bitEnd, size_t cPieces) {
        if (block.fOversize) {
            // Checked by its worker; decoded again into the sink.
            Bz2PieceFacts facts;
            const Bz2Out out = [&](const char* pb, size_t cb) { return m_sink.Take(pb, cb); };
            const Bz2PieceEnd end =
                DecodeBz2Piece(block.vb.data(), static_cast<unsigned>(block.bitStart % 8),
                               bitEnd - block.bitStart, out, m_window.StopFlag(), &facts);
            if (end == Bz2PieceEnd::kStopped)
                return Stopped();
            if (end != Bz2PieceEnd::kWhole) {
                Damaged(block.bitStart / 8);
                return false;
            }
        } else if (!block.vOut.empty() && !m_sink.Take(block.vOut.data(), block.vOut.size())) {
            return Stopped();
        }
        m_ulStreamCrc = ((m_ulStreamCrc << 1) | (m_ulStreamCrc >> 31)) ^ block.ulCrc;
        m_bitNext = bitEnd;
        for (size_t i = 0; i < cPieces; ++i)
            m_window.PopFront();
        return true;
    }

    const int m_fd;
    UnpackSink& m_sink;
    Window m_window;
    UnpackEnd m_end;
    uint64_t m_bitNext = 0;      // where the next block or stream end must start
    uint32_t m_ulStreamCrc = 0;  // the stream's CRC from its blocks so far
};

}  // namespace

UnpackEnd UnpackBzip2(int fdIn, UnpackSink& sink, unsigned cThreads) {
    // No thread (or none to be had) decodes on the caller's own.
    Unpacker unpacker(fdIn, sink, cThreads);
    return unpacker.Run();
}
