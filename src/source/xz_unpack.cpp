// xz: one stream or many, with the padding between them, decoded with
// liblzma's threaded decoder (the blocks of a stream packed in blocks, as
// `xz -T0` writes it, on several threads at once) into the sink.
#include <lzma.h>

#include <cstdint>
#include <memory>
#include <new>

#include "source/source_internal.h"

namespace {

constexpr size_t kInBlock = 1u << 20;
constexpr size_t kOutBlock = 1u << 20;
// The decoder's threads share this much memory; a stream that needs more per
// block is decoded on fewer threads, down to one (which always goes on).
constexpr uint64_t kThreadingMemory = 128ull << 20;
// How long the decoder waits for its threads before it lets the sink ask
// whether to go on (milliseconds).
constexpr uint32_t kWaitMs = 50;

}  // namespace

UnpackEnd UnpackXz(int fdIn, UnpackSink& sink, unsigned cThreads) {
    UnpackEnd end;
    std::unique_ptr<uint8_t[]> pbIn(new (std::nothrow) uint8_t[kInBlock]);
    std::unique_ptr<uint8_t[]> pbOut(new (std::nothrow) uint8_t[kOutBlock]);
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_mt mt{};
    mt.flags = LZMA_CONCATENATED;
    mt.threads = cThreads ? cThreads : 1;
    mt.timeout = kWaitMs;
    mt.memlimit_threading = kThreadingMemory;
    mt.memlimit_stop = UINT64_MAX;
    if (!pbIn || !pbOut || lzma_stream_decoder_mt(&strm, &mt) != LZMA_OK) {
        end.ulState = SOURCE_FAILED;
        return end;
    }
    ULONGLONG offRead = 0;
    lzma_action action = LZMA_RUN;
    for (;;) {
        if (strm.avail_in == 0 && action == LZMA_RUN) {
            ssize_t n = ReadAt(fdIn, pbIn.get(), kInBlock, offRead);
            if (n <= 0) {
                action = LZMA_FINISH;  // a read that fails ends the data too
                n = 0;
            }
            offRead += static_cast<ULONGLONG>(n);
            strm.next_in = pbIn.get();
            strm.avail_in = static_cast<size_t>(n);
        }
        strm.next_out = pbOut.get();
        strm.avail_out = kOutBlock;
        const lzma_ret rc = lzma_code(&strm, action);
        const size_t cbOut = kOutBlock - strm.avail_out;
        // No output yet (the threads are busy): the sink is asked all the same.
        if (!sink.Take(reinterpret_cast<const char*>(pbOut.get()), cbOut)) {
            end.fStopped = true;
            break;
        }
        if (rc == LZMA_OK)
            continue;
        if (rc == LZMA_STREAM_END)
            break;
        if (rc == LZMA_MEM_ERROR) {
            end.ulState = SOURCE_FAILED;
            break;
        }
        // Damage (a bad header, block or check), the data cut short
        // (LZMA_BUF_ERROR at the end), or a stream this liblzma cannot read.
        end.ulState = SOURCE_DAMAGED;
        end.offDamageIn = strm.total_in;
        break;
    }
    lzma_end(&strm);
    return end;
}
