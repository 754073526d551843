// zstd: one frame or many (as `cat a.zst b.zst` makes), skippable frames
// skipped, each frame's checksum checked where it has one, decoded with
// libzstd's streaming decoder into the sink.
#include <zstd.h>
#include <zstd_errors.h>

#include <memory>
#include <new>

#include "source/source_internal.h"

namespace {

constexpr size_t kInBlock = 1u << 20;
constexpr size_t kOutBlock = 1u << 20;

struct FreeDCtx {
    void operator()(ZSTD_DCtx* p) const { ZSTD_freeDCtx(p); }
};

}  // namespace

UnpackEnd UnpackZstd(int fdIn, UnpackSink& sink) {
    UnpackEnd end;
    std::unique_ptr<char[]> pbIn(new (std::nothrow) char[kInBlock]);
    std::unique_ptr<char[]> pbOut(new (std::nothrow) char[kOutBlock]);
    std::unique_ptr<ZSTD_DCtx, FreeDCtx> pctx(ZSTD_createDCtx());
    if (!pbIn || !pbOut || !pctx) {
        end.ulState = SOURCE_FAILED;
        return end;
    }
    ZSTD_inBuffer in{pbIn.get(), 0, 0};
    ULONGLONG offRead = 0;
    bool fEof = false;
    bool fOutFull = false;   // the last call filled the output: more may wait
    size_t cbFrameLeft = 0;  // 0 between frames, else the frame is not done
    for (;;) {
        if (in.pos == in.size && !fEof) {
            ssize_t n = ReadAt(fdIn, pbIn.get(), kInBlock, offRead);
            if (n <= 0) {
                fEof = true;
                n = 0;
            }
            offRead += static_cast<ULONGLONG>(n);
            in.size = static_cast<size_t>(n);
            in.pos = 0;
        }
        if (fEof && in.pos == in.size && !fOutFull) {
            if (cbFrameLeft != 0) {
                end.ulState = SOURCE_DAMAGED;  // cut inside a frame
                end.offDamageIn = offRead;
            }
            return end;
        }
        ZSTD_outBuffer out{pbOut.get(), kOutBlock, 0};
        const size_t posBefore = in.pos;
        const size_t rc = ZSTD_decompressStream(pctx.get(), &out, &in);
        if (out.pos && !sink.Take(pbOut.get(), out.pos)) {
            end.fStopped = true;
            return end;
        }
        if (ZSTD_isError(rc)) {
            if (ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation)
                end.ulState = SOURCE_FAILED;
            else {
                end.ulState = SOURCE_DAMAGED;
                end.offDamageIn = offRead - (in.size - in.pos);
            }
            return end;
        }
        fOutFull = out.pos == out.size;
        // A call that found nothing more to give says what a next frame
        // would need: the frame before it stays done.
        if (in.pos != posBefore || out.pos)
            cbFrameLeft = rc;
    }
}
