// gzip: one member or many (as `cat a.gz b.gz` makes), each member's CRC32
// and size checked, trailing zeros taken as the end (as gzip -dc takes
// them), inflated with ISA-L's igzip into the sink.
#include <isa-l/igzip_lib.h>

#include <memory>
#include <new>

#include "source/source_internal.h"

namespace {

constexpr size_t kInBlock = 1u << 20;
constexpr size_t kOutBlock = 1u << 20;

// The packed bytes of the file, read a block at a time.
class PackedInput {
public:
    PackedInput(int fd, unsigned char* pb) : m_fd(fd), m_pb(pb) {}

    // The next block into the buffer: its size, 0 at the end (or a failed read).
    size_t Fill() {
        const ssize_t n = ReadAt(m_fd, m_pb, kInBlock, m_offRead);
        if (n <= 0)
            return 0;
        m_offRead += static_cast<ULONGLONG>(n);
        return static_cast<size_t>(n);
    }
    ULONGLONG Read() const { return m_offRead; }

private:
    int m_fd;
    unsigned char* m_pb;
    ULONGLONG m_offRead = 0;
};

}  // namespace

UnpackEnd UnpackGzip(int fdIn, UnpackSink& sink) {
    UnpackEnd end;
    std::unique_ptr<unsigned char[]> pbIn(new (std::nothrow) unsigned char[kInBlock]);
    std::unique_ptr<unsigned char[]> pbOut(new (std::nothrow) unsigned char[kOutBlock]);
    std::unique_ptr<inflate_state> pst(new (std::nothrow) inflate_state);
    if (!pbIn || !pbOut || !pst) {
        end.ulState = SOURCE_FAILED;
        return end;
    }
    PackedInput in(fdIn, pbIn.get());
    inflate_state& st = *pst;
    isal_inflate_init(&st);
    st.crc_flag = ISAL_GZIP;
    // The packed offset of the next byte not yet taken by the inflater.
    auto offTaken = [&] {
        return in.Read() - st.avail_in - static_cast<ULONGLONG>(st.read_in_length / 8);
    };
    auto damaged = [&](ULONGLONG off) {
        end.ulState = SOURCE_DAMAGED;
        end.offDamageIn = off;
        return end;
    };
    bool fEof = false;
    bool fBetween = true;  // before a member's first byte (the file's first member too)
    bool fZeros = false;   // in the zeros after the last member
    for (;;) {
        if (st.avail_in == 0 && !fEof) {
            const size_t cb = in.Fill();
            fEof = cb == 0;
            st.next_in = pbIn.get();
            st.avail_in = static_cast<uint32_t>(cb);
        }
        if (fBetween) {
            if (st.avail_in == 0) {
                if (fEof)
                    return end;  // every member decoded
                continue;
            }
            // What follows a member: the next member, zeros to the end, or
            // bytes that are neither.
            if (fZeros || st.next_in[0] == 0) {
                fZeros = true;
                while (st.avail_in && st.next_in[0] == 0) {
                    ++st.next_in;
                    --st.avail_in;
                }
                if (st.avail_in == 0)
                    continue;
                return damaged(offTaken());
            }
            if (st.next_in[0] != 0x1f)
                return damaged(offTaken());
            fBetween = false;
        }
        const ULONGLONG offBefore = offTaken();
        st.next_out = pbOut.get();
        st.avail_out = kOutBlock;
        const int rc = isal_inflate(&st);
        const size_t cbOut = kOutBlock - st.avail_out;
        if (cbOut && !sink.Take(reinterpret_cast<const char*>(pbOut.get()), cbOut)) {
            end.fStopped = true;
            return end;
        }
        if (rc < 0)
            return damaged(offTaken());  // a bad block, header, CRC32 or size
        if (st.block_state == ISAL_BLOCK_FINISH) {
            // The member and its trailer are done; the inflater gave back
            // the bytes it had read ahead.
            const unsigned char* pbNext = st.next_in;
            const uint32_t cbNext = st.avail_in;
            isal_inflate_reset(&st);
            st.crc_flag = ISAL_GZIP;
            st.next_in = const_cast<unsigned char*>(pbNext);
            st.avail_in = cbNext;
            fBetween = true;
            continue;
        }
        if (fEof && st.avail_in == 0 && cbOut == 0 && offTaken() == offBefore)
            return damaged(in.Read());  // cut before the member's end
    }
}
