// The cost of a profile save (lock, read, rewrite, fsync, rename) against
// the plain durable replacement of a file of the same size, and of a query.

#include "platform/pmshapi/pmshapi.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The static initializer runs once per process, so all callers share one scratch directory. The
// profile benchmarks call this before their first Prf call, so that XDG_CONFIG_HOME already names
// that directory by then.
std::string Dir() {
    static std::string dir = [] {
        // mkdtemp overwrites the six X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/kvbenchXXXXXX";
        std::string d = ::mkdtemp(tmpl);
        ::setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

void BM_ProfileSave(benchmark::State& state) {
    Dir();
    std::vector<BYTE> settings(84, 1), list(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) {
        // One iteration makes two saves, so the reported time is for the pair.
        PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Filelist", list.data(),
                            static_cast<ULONG>(list.size()));
        PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Settings", settings.data(), 84);
    }
}
BENCHMARK(BM_ProfileSave)->Arg(1024)->Arg(65536);

// Two temp-file-fsync-rename replacements of a file as large as the profile.
void BM_PlainAtomicReplace(benchmark::State& state) {
    std::string dir = Dir() + "/plain";
    ::mkdir(dir.c_str(), 0700);
    // Sized from the argument: 1024 gives 2248 bytes, 65536 gives 131272.
    std::string data(static_cast<std::size_t>(state.range(0)) * 2 + 200, 'a');
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            // The temporary file sits beside its target because rename replaces a file atomically
            // only within one file system.
            std::string tmp = dir + "/f.tmp";
            int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            benchmark::DoNotOptimize(::write(fd, data.data(), data.size()));
            ::fsync(fd);
            ::close(fd);
            ::rename(tmp.c_str(), (dir + "/f").c_str());
        }
    }
}
BENCHMARK(BM_PlainAtomicReplace)->Arg(1024)->Arg(65536);

void BM_ProfileQuery(benchmark::State& state) {
    Dir();
    std::vector<BYTE> list(static_cast<std::size_t>(state.range(0)), 2);
    // Stored once, outside the timed loop, so that only the queries are measured.
    PrfWriteProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Filelist", list.data(),
                        static_cast<ULONG>(list.size()));
    std::vector<BYTE> buf(list.size());
    for (auto _ : state) {
        // The call takes the buffer size in cb and may change it, so each pass sets it afresh.
        ULONG cb = static_cast<ULONG>(buf.size());
        benchmark::DoNotOptimize(
            PrfQueryProfileData(HINI_USERPROFILE, "Talvex.kivPM32", "Filelist", buf.data(), &cb));
    }
}
BENCHMARK(BM_ProfileQuery)->Arg(1024)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
