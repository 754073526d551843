// The bzip2 decoder alone on a packed file, its lines counted as `wc -l`
// counts them:
//   unpack_bzip2_bench FILE.bz2 THREADS
// prints "MS LINES PEAK_RSS_KIB" on standard output: the milliseconds from
// the start of the decoding to its end, the newlines decoded and the peak
// resident memory of the process.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/source_internal.h"

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000ll + ts.tv_nsec;
}

struct LineCount : UnpackSink {
    unsigned long long cLines = 0;
    unsigned long long cb = 0;
    bool Take(const char* pb, size_t cbTake) override {
        cb += cbTake;
        for (const char* p = pb;
             (p = static_cast<const char*>(std::memchr(p, '\n', pb + cbTake - p))); ++p) {
            ++cLines;
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpack_bzip2_bench FILE.bz2 THREADS\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    LineCount sink;
    const long long nsStart = NowNs();
    const UnpackEnd end = UnpackBzip2(fd, sink, static_cast<unsigned>(std::atoi(argv[2])));
    const long long nsEnd = NowNs();
    ::close(fd);
    if (end.ulState != SOURCE_ENDED || end.fStopped) {
        std::fprintf(stderr, "the decoding did not end well (state %lu at %llu)\n",
                     static_cast<unsigned long>(end.ulState),
                     static_cast<unsigned long long>(end.offDamageIn));
        return 1;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%.0f %llu %ld\n", (nsEnd - nsStart) / 1e6, sink.cLines, ru.ru_maxrss);
    return 0;
}
