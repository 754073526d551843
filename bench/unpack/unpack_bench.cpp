// A compressed file decoded into its spool, as the window opens one:
//   unpack_bench FILE
// prints on standard output the milliseconds from OpenPackedSource until the
// spool is complete, the bytes spooled, how it ended and the process's peak
// resident memory in MiB (the decoders' buffers and threads; the spool is a
// file, not memory).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "source/source.h"

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000ll + ts.tv_nsec;
}

// The peak resident memory so far, in KiB.
unsigned long long PeakKiB() {
    std::ifstream in("/proc/self/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.compare(0, 6, "VmHWM:") == 0)
            return std::strtoull(strLine.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: unpack_bench FILE\n");
        return 2;
    }
    const long long nsStart = NowNs();
    HSOURCE hs = nullptr;
    if (OpenPackedSource(argv[1], &hs) != NO_ERROR) {
        std::fprintf(stderr, "unpack_bench: %s is no compressed file it can open\n", argv[1]);
        return 1;
    }
    SourceFacts sf;
    for (;;) {
        QuerySource(hs, &sf);
        if (sf.ulState != SOURCE_GROWING)
            break;
        usleep(500);
    }
    const long long nsEnd = NowNs();
    static const char* const apszState[] = {"growing", "ended", "full", "failed", "damaged"};
    std::printf("%.0f %llu %s %.0f\n", (nsEnd - nsStart) / 1e6,
                static_cast<unsigned long long>(sf.cbKnown),
                sf.ulState < 5 ? apszState[sf.ulState] : "?", PeakKiB() / 1024.0);
    CloseSource(hs);
    return sf.ulState == SOURCE_ENDED ? 0 : 1;
}
