// The pieces of a bzip2 file that can be decoded apart: where its blocks
// may start (the 48-bit block mark and end-of-stream mark, found at any bit)
// and one block decoded alone, as a stream of its own made up around it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr uint64_t kBz2BlockMark = 0x314159265359ull;
constexpr uint64_t kBz2EndMark = 0x177245385090ull;

// A mark found in the packed bytes: the bit where it starts, counted from
// the first bit of the file (the most significant bit of its first byte).
struct Bz2Mark {
    uint64_t bit = 0;
    bool fEnd = false;  // the end-of-stream mark, not a block's
};

// Appends to v, in order, every mark that starts in the first cbScan bytes
// of pb (their bits counted from bitBase, the bit of pb[0]). pb must hold
// cbScan + 8 bytes: a mark may run into the 8 after the range.
void FindBz2Marks(const uint8_t* pb, size_t cbScan, uint64_t bitBase, std::vector<Bz2Mark>& v);

// How decoding a piece alone ended.
enum class Bz2PieceEnd {
    kWhole,    // one whole block, its CRC right: its bytes were all handed out
    kShort,    // the block runs on past the piece (or the piece is too short
               // to be one): a mark inside it was a chance match, or it is cut
    kBad,      // the piece's own bits do not make a block (damage)
    kStopped,  // the output or the stop flag said to stop
};

// Where a piece's decoded bytes go; false stops the decoding.
using Bz2Out = std::function<bool(const char* pb, size_t cb)>;

// What decoding a piece found out besides its end.
struct Bz2PieceFacts {
    uint32_t ulCrc = 0;       // the block's own CRC, as it is stored
    uint64_t cBitsTaken = 0;  // the piece's bits the decoder took (by whole bytes)
};

// Decodes the cBits bits that start at bit sh (0-7) of pb as one bzip2
// block: the block mark, its CRC, its data, and nothing after. pb holds
// the bytes the bits touch. Output goes to out as it is decoded (for a
// piece that turns out not to be whole too: the caller keeps it back until
// the end says kWhole). fStop, when set, stops the decoding soon.
Bz2PieceEnd DecodeBz2Piece(const uint8_t* pb, unsigned sh, uint64_t cBits, const Bz2Out& out,
                           const std::atomic<bool>& fStop, Bz2PieceFacts* pfacts);

// The CRC bzip2 keeps of a block's decoded bytes.
uint32_t Bz2Crc(const char* pb, size_t cb);
