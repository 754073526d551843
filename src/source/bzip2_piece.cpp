// The pieces of a bzip2 file: its block and end-of-stream marks found at
// any bit, and one block decoded alone by libbz2 as a one-block stream
// made up around it ("BZh9", the block moved to start on a byte, the
// end-of-stream mark and a stream CRC equal to the block's own).
#include "source/bzip2_piece_internal.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace {

constexpr uint64_t kMark48 = (1ull << 48) - 1;
constexpr size_t kOutChunk = 256u << 10;  // decoded bytes handed out at a time

// For each value of the byte after a mark's first byte: bit s (0-7) set
// where a block mark starting s bits into the first byte has that value
// there, bit 8 + s the same for the end-of-stream mark. That byte lies
// wholly inside the mark whatever the shift, so most bytes rule out every
// start at once.
struct MarkFilter {
    std::array<uint16_t, 256> a{};
    MarkFilter() {
        for (unsigned s = 0; s < 8; ++s) {
            a[((kBz2BlockMark << (16 - s)) >> 48) & 0xFF] |= static_cast<uint16_t>(1u << s);
            a[((kBz2EndMark << (16 - s)) >> 48) & 0xFF] |= static_cast<uint16_t>(1u << (8 + s));
        }
    }
};
const MarkFilter kFilter;

// CRC-32 of polynomial 0x04C11DB7 taken most significant bit first.
struct CrcTable {
    std::array<uint32_t, 256> a{};
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            a[i] = c;
        }
    }
};
const CrcTable kCrc;

uint64_t LoadBigEndian64(const uint8_t* pb) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | pb[i];
    return w;
}

// Bits written most significant first, as bzip2 lays them out.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& vb) : m_vb(vb) {}
    void Put(uint64_t v, unsigned cBits) {  // cBits <= 56
        m_acc = (m_acc << cBits) | (v & ((1ull << cBits) - 1));
        m_cBits += cBits;
        while (m_cBits >= 8) {
            m_cBits -= 8;
            m_vb.push_back(static_cast<uint8_t>(m_acc >> m_cBits));
        }
    }
    void Flush() {  // the last byte padded with zero bits
        if (m_cBits)
            Put(0, 8 - m_cBits);
    }

private:
    std::vector<uint8_t>& m_vb;
    uint64_t m_acc = 0;
    unsigned m_cBits = 0;
};

// The made-up stream of one piece; false if the piece is too short to be a
// block (its mark and CRC alone take 80 bits).
bool MakeStream(const uint8_t* pb, unsigned sh, uint64_t cBits, std::vector<uint8_t>& vb,
                uint32_t* pulCrc) {
    if (cBits < 80)
        return false;
    const size_t cbIn = static_cast<size_t>((sh + cBits + 7) / 8);
    const size_t cFull = static_cast<size_t>(cBits / 8);
    const unsigned cRest = static_cast<unsigned>(cBits % 8);
    vb.clear();
    vb.reserve(4 + cFull + 12);
    vb.insert(vb.end(), {'B', 'Z', 'h', '9'});
    // The byte of the piece that starts i bytes after its first bit.
    auto byteAt = [&](size_t i) -> uint8_t {
        if (sh == 0)
            return pb[i];
        const unsigned lo = i + 1 < cbIn ? pb[i + 1] >> (8 - sh) : 0;
        return static_cast<uint8_t>((pb[i] << sh) | lo);
    };
    const size_t cbHead = vb.size();
    vb.resize(cbHead + cFull);
    if (sh == 0) {
        std::copy(pb, pb + cFull, vb.begin() + static_cast<std::ptrdiff_t>(cbHead));
    } else {
        for (size_t i = 0; i < cFull; ++i)
            vb[cbHead + i] = byteAt(i);
    }
    // The block's CRC follows its 48-bit mark.
    *pulCrc = (uint32_t{vb[cbHead + 6]} << 24) | (uint32_t{vb[cbHead + 7]} << 16) |
              (uint32_t{vb[cbHead + 8]} << 8) | vb[cbHead + 9];
    BitWriter bw(vb);
    if (cRest)
        bw.Put(byteAt(cFull) >> (8 - cRest), cRest);
    bw.Put(kBz2EndMark, 48);
    bw.Put(*pulCrc, 32);  // one block: the stream's CRC is the block's
    bw.Flush();
    return true;
}

}  // namespace

void FindBz2Marks(const uint8_t* pb, size_t cbScan, uint64_t bitBase, std::vector<Bz2Mark>& v) {
    for (size_t k = 0; k < cbScan; ++k) {
        const unsigned m = kFilter.a[pb[k + 1]];
        if (!m)
            continue;
        const uint64_t w = LoadBigEndian64(pb + k);
        for (unsigned s = 0; s < 8; ++s) {
            if (!(m & (0x101u << s)))
                continue;
            const uint64_t x = (w >> (16 - s)) & kMark48;
            if (x == kBz2BlockMark || x == kBz2EndMark)
                v.push_back({bitBase + 8 * k + s, x == kBz2EndMark});
        }
    }
}

uint32_t Bz2Crc(const char* pb, size_t cb) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < cb; ++i)
        c = (c << 8) ^ kCrc.a[(c >> 24) ^ static_cast<uint8_t>(pb[i])];
    return ~c;
}

Bz2PieceEnd DecodeBz2Piece(const uint8_t* pb, unsigned sh, uint64_t cBits, const Bz2Out& out,
                           const std::atomic<bool>& fStop, Bz2PieceFacts* pfacts) {
    *pfacts = Bz2PieceFacts();
    std::vector<uint8_t> vbStream;
    if (!MakeStream(pb, sh, cBits, vbStream, &pfacts->ulCrc))
        return Bz2PieceEnd::kShort;
    std::unique_ptr<char[]> pbOut(new (std::nothrow) char[kOutChunk]);
    bz_stream bz{};
    if (!pbOut || BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
        return Bz2PieceEnd::kBad;
    bz.next_in = reinterpret_cast<char*>(vbStream.data());
    bz.avail_in = static_cast<unsigned>(vbStream.size());
    // Bits of the made-up stream up to the end of the piece's own.
    const uint64_t cBitsOwn = 32 + cBits;
    Bz2PieceEnd end;
    for (;;) {
        if (fStop.load(std::memory_order_relaxed)) {
            end = Bz2PieceEnd::kStopped;
            break;
        }
        bz.next_out = pbOut.get();
        bz.avail_out = kOutChunk;
        const int rc = BZ2_bzDecompress(&bz);
        const size_t cbOut = kOutChunk - bz.avail_out;
        if (cbOut && !out(pbOut.get(), cbOut)) {
            end = Bz2PieceEnd::kStopped;
            break;
        }
        if (rc == BZ_STREAM_END) {
            // The stream's end where the piece ends, not before it.
            end = bz.avail_in == 0 ? Bz2PieceEnd::kWhole : Bz2PieceEnd::kBad;
            break;
        }
        if (rc == BZ_OK && bz.avail_in == 0 && bz.avail_out > 0) {
            end = Bz2PieceEnd::kShort;  // the block wants bits past the piece
            break;
        }
        if (rc != BZ_OK) {
            // libbz2 takes input a byte at a time as it needs bits: an error
            // that came up before the last byte of the piece's own bits lies
            // in those bits, whatever follows them.
            const uint64_t cbTaken = vbStream.size() - bz.avail_in;
            end = cbTaken * 8 + 8 > cBitsOwn ? Bz2PieceEnd::kShort : Bz2PieceEnd::kBad;
            break;
        }
    }
    const uint64_t cbTaken = vbStream.size() - bz.avail_in;
    pfacts->cBitsTaken = std::min<uint64_t>(cbTaken > 4 ? (cbTaken - 4) * 8 : 0, cBits);
    BZ2_bzDecompressEnd(&bz);
    return end;
}
