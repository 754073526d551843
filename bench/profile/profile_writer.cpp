// profile_writer: drives the user profile for the reliability figures.
//   profile_writer loop TAG          saves generation after generation of two
//                                    records until killed
//   profile_writer check             exit 0 when every record of the profile
//                                    is whole (right length, one generation)
//   profile_writer once TAG N        N saves, then exit 0
//
// Each generation g writes "Settings" (84 bytes) and "Filelist" (6000 bytes),
// every byte of a record equal to g's low byte, so a record cut short or
// mixed from two writes is seen at once.

#include "platform/pmshapi/pmshapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr ULONG kSettings = 84;
constexpr ULONG kFilelist = 6000;

bool Save(const std::string& app, unsigned gen) {
    std::vector<BYTE> a(kSettings, static_cast<BYTE>(gen)), b(kFilelist, static_cast<BYTE>(gen));
    return PrfWriteProfileData(HINI_USERPROFILE, app.c_str(), "Filelist", b.data(), kFilelist) &&
           PrfWriteProfileData(HINI_USERPROFILE, app.c_str(), "Settings", a.data(), kSettings);
}

bool Whole(const char* app, const char* key, ULONG cbWanted) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &cb))
        return true;  // not written yet
    if (cb != cbWanted)
        return false;
    std::vector<BYTE> v(cb);
    if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, v.data(), &cb) || cb != cbWanted)
        return false;
    for (BYTE x : v)
        if (x != v[0])
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "loop") == 0) {
        for (unsigned gen = 1;; ++gen)
            if (!Save(argv[2], gen))
                return 2;
    }
    if (argc >= 4 && std::strcmp(argv[1], "once") == 0) {
        int n = std::atoi(argv[3]);
        for (int gen = 1; gen <= n; ++gen)
            if (!Save(argv[2], static_cast<unsigned>(gen)))
                return 2;
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0) {
        bool ok = true;
        for (int i = 2; i < argc; ++i)
            ok = Whole(argv[i], "Settings", kSettings) && Whole(argv[i], "Filelist", kFilelist) &&
                 ok;
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: profile_writer loop TAG | once TAG N | check TAG...\n");
    return 64;
}
