// bzip2: one stream or many (as `cat a.bz2 b.bz2` or a parallel packer
// makes), decoded with libbz2 into the sink.
#include <bzlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "source/source_internal.h"

namespace {

constexpr size_t kInBlock = 1u << 20;
constexpr size_t kOutBlock = 1u << 20;

}  // namespace

UnpackEnd UnpackBzip2(int fdIn, UnpackSink& sink, unsigned /*cThreads*/) {
    UnpackEnd end;
    std::unique_ptr<char[]> pbIn(new (std::nothrow) char[kInBlock]);
    std::unique_ptr<char[]> pbOut(new (std::nothrow) char[kOutBlock]);
    if (!pbIn || !pbOut) {
        end.ulState = SOURCE_DAMAGED;
        return end;
    }
    bz_stream bz{};
    bool fOpen = false;
    ULONGLONG offIn = 0;      // packed bytes read
    ULONGLONG offUsed = 0;    // packed bytes the decoder has taken
    bool fEof = false;
    bool fAnyStream = false;
    for (;;) {
        if (bz.avail_in == 0 && !fEof) {
            ssize_t n;
            do {
                n = ::pread(fdIn, pbIn.get(), kInBlock, static_cast<off_t>(offIn));
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                fEof = true;
            else {
                offIn += static_cast<ULONGLONG>(n);
                bz.next_in = pbIn.get();
                bz.avail_in = static_cast<unsigned>(n);
            }
        }
        if (!fOpen) {
            if (bz.avail_in == 0 && fEof)
                break;  // every stream decoded
            if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) {
                end.ulState = SOURCE_DAMAGED;
                end.offDamageIn = offUsed;
                return end;
            }
            fOpen = true;
        }
        const unsigned cbInBefore = bz.avail_in;
        bz.next_out = pbOut.get();
        bz.avail_out = kOutBlock;
        const int rc = BZ2_bzDecompress(&bz);
        offUsed += cbInBefore - bz.avail_in;
        const size_t cbOut = kOutBlock - bz.avail_out;
        if (cbOut && !sink.Take(pbOut.get(), cbOut)) {
            end.fStopped = true;
            break;
        }
        if (rc == BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&bz);
            fOpen = false;
            fAnyStream = true;
            continue;
        }
        if (rc != BZ_OK || (fEof && bz.avail_in == 0 && cbOut == 0)) {
            // Damage, or the data cut before its stream's end.
            end.ulState = SOURCE_DAMAGED;
            end.offDamageIn = offUsed;
            break;
        }
    }
    if (fOpen)
        BZ2_bzDecompressEnd(&bz);
    (void)fAnyStream;
    return end;
}
