// Compressed files: each packing told by its first bytes (never the name);
// each decoded into the spool byte for byte as its own command-line tool
// decodes it (many members, frames or streams, empty ones, padding, a last
// line without an end, sizes across the decoders' buffers); damaged and cut
// archives ending damaged with the bytes before kept; a bomb stopped at the
// spool's limit without the memory growing; a source closed while decoding.
#include "source/source.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace {

// A packing and the tool that makes and reads it.
struct Packer {
    ULONG ulPack;
    const char* pszName;
    const char* pszPack;    // packs standard input to standard output
    const char* pszUnpack;  // the reference decoder, standard input to output
};

// xz in blocks of 256 KiB on several threads: a stream the threaded decoder
// takes apart.
const Packer kPackers[] = {
    {PACK_GZIP, "gzip", "gzip -6 -c", "gzip -dc"},
    {PACK_BZIP2, "bzip2", "bzip2 -c", "bzip2 -dc"},
    {PACK_XZ, "xz", "xz -c -T4 --block-size=262144", "xz -dc"},
    {PACK_ZSTD, "zstd", "zstd -q -3 -c", "zstd -q -dc"},
};

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::filesystem::path& path, const std::string& s) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
}

// Log lines of varied words, cbWant bytes, the last without its line end.
std::string MakeLog(size_t cbWant, unsigned uSeed) {
    static const char* const apszWord[] = {
        "GET",  "POST",    "/index.html", "200",    "404",   "kernel:", "eth0",   "link",      "up",
        "user", "session", "opened",      "closed", "error", "warning", "0x7ffd", "sshd[812]:"};
    std::mt19937 rng(uSeed);
    std::string s;
    s.reserve(cbWant + 200);
    while (s.size() < cbWant) {
        s += "2024-05-";
        s += std::to_string(10 + rng() % 20) + " " + std::to_string(rng() % 100000);
        for (unsigned c = 3 + rng() % 9; c-- > 0;) {
            s += ' ';
            s += apszWord[rng() % std::size(apszWord)];
        }
        s += '\n';
    }
    s.resize(cbWant);
    s.back() = 'z';
    return s;
}

class Pack : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvpack");
        ASSERT_FALSE(m_dir.empty());
        std::filesystem::create_directories(m_dir / "cache");
        ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        SetSpoolLimit(0);
        kvtest::RemoveTempDir(m_dir);
    }

    std::filesystem::path Path(const std::string& strName) const { return m_dir / strName; }

    // Runs a shell command line (the paths are the fixture's own, no quoting needed).
    static void Run(const std::string& strCommand) {
        ASSERT_EQ(std::system(strCommand.c_str()), 0) << strCommand;
    }
    // s packed by the tool into a new file of the fixture; its path.
    std::filesystem::path Packed(const Packer& pk, const std::string& s,
                                 const std::string& strName) {
        const auto pathIn = Path(strName + ".in");
        Spit(pathIn, s);
        const auto pathOut = Path(strName);
        Run(std::string(pk.pszPack) + " <" + pathIn.string() + " >" + pathOut.string());
        std::filesystem::remove(pathIn);
        return pathOut;
    }
    // What the tool itself decodes from the file.
    std::string Reference(const Packer& pk, const std::filesystem::path& path) {
        const auto pathOut = Path("reference.out");
        Run(std::string(pk.pszUnpack) + " <" + path.string() + " >" + pathOut.string());
        std::string s = Slurp(pathOut);
        std::filesystem::remove(pathOut);
        return s;
    }

    // The source's facts once it is no longer growing; FALSE after 60 s.
    static bool WaitEnded(HSOURCE hs, SourceFacts* psf) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            QuerySource(hs, psf);
            if (psf->ulState != SOURCE_GROWING)
                return true;
            usleep(1000);
        } while (std::chrono::steady_clock::now() < tEnd);
        return false;
    }
    // Decodes the file to its end: the facts and the spool's bytes.
    static void Decode(const std::filesystem::path& path, SourceFacts* psf, std::string* pstr) {
        HSOURCE hs = nullptr;
        ASSERT_EQ(OpenPackedSource(path.c_str(), &hs), NO_ERROR);
        ASSERT_TRUE(WaitEnded(hs, psf));
        *pstr = Slurp(SourceReadPath(hs));
        CloseSource(hs);
    }

    std::filesystem::path m_dir;
};

size_t OpenDescriptors() {
    size_t c = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++c;
    return c;
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
unsigned long long StatusKiB(const std::string& strKey) {
    std::ifstream in("/proc/self/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.compare(0, strKey.size() + 1, strKey + ":") == 0)
            return std::strtoull(strLine.c_str() + strKey.size() + 1, nullptr, 10);
    return 0;
}

TEST_F(Pack, EachPackingIsToldByItsFirstBytesNeverItsName) {
    const std::string strText = "plain text, one line\n";
    Spit(Path("text.gz"), strText);
    Spit(Path("bzh.txt"), "BZh9 is not a bzip2 header on its own\n");
    Spit(Path("empty"), "");
    Spit(Path("gzip-magic-only"), "\x1f\x8b");
    Spit(Path("deflate-not-gzip"), std::string("\x1f\x8b\x07\x00", 4) + "rest\n");
    Spit(Path("skippable"), std::string("\x5f\x2a\x4d\x18\x04\x00\x00\x00skip", 12));
    const std::string strLog = MakeLog(5000, 1);
    for (const Packer& pk : kPackers)
        Packed(pk, strLog, std::string("log.") + pk.pszName);
    // A gzip made from a pipe (no name in its header) under a name of no packing.
    Run("gzip -c -n <" + Path("text.gz").string() + " >" + Path("syslog.2").string());
    std::filesystem::create_directory(Path("folder.gz"));
    ASSERT_EQ(::mkfifo(Path("fifo.gz").c_str(), 0600), 0);
    const struct {
        const char* pszName;
        ULONG ulPack;
    } aCase[] = {
        {"text.gz", PACK_NONE},         {"bzh.txt", PACK_NONE},          {"empty", PACK_NONE},
        {"gzip-magic-only", PACK_NONE}, {"deflate-not-gzip", PACK_NONE}, {"missing.gz", PACK_NONE},
        {"folder.gz", PACK_NONE},       {"fifo.gz", PACK_NONE},          {"syslog.2", PACK_GZIP},
        {"log.gzip", PACK_GZIP},        {"log.bzip2", PACK_BZIP2},       {"log.xz", PACK_XZ},
        {"log.zstd", PACK_ZSTD},        {"skippable", PACK_ZSTD},
    };
    for (const auto& c : aCase) {
        SCOPED_TRACE(c.pszName);
        // A FIFO is neither waited on for a writer nor read.
        EXPECT_EQ(QueryPacking(Path(c.pszName).c_str()), c.ulPack);
        HSOURCE hs = nullptr;
        const APIRET rc = OpenPackedSource(Path(c.pszName).c_str(), &hs);
        EXPECT_EQ(rc == NO_ERROR, c.ulPack != PACK_NONE);
        if (rc == NO_ERROR) {
            SourceFacts sf;
            QuerySource(hs, &sf);
            EXPECT_EQ(sf.ulPack, c.ulPack);
            EXPECT_EQ(sf.cbPacked, std::filesystem::file_size(Path(c.pszName)));
            CloseSource(hs);
        }
    }
    EXPECT_EQ(OpenPackedSource(Path("missing.gz").c_str(), nullptr), ERROR_INVALID_PARAMETER);
    HSOURCE hs = nullptr;
    EXPECT_EQ(OpenPackedSource(Path("missing.gz").c_str(), &hs), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(PackingName(PACK_NONE), "");
    EXPECT_STREQ(PackingName(PACK_GZIP), "gzip");
    EXPECT_STREQ(PackingName(PACK_BZIP2), "bzip2");
    EXPECT_STREQ(PackingName(PACK_XZ), "xz");
    EXPECT_STREQ(PackingName(PACK_ZSTD), "zstd");
}

// A FIFO named for a compressed file is never opened: a writer waiting for
// its reader would go on, then lose it at the close.
TEST_F(Pack, AFifoIsNotOpenedToLookAtItsBytes) {
    const auto path = Path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int fdNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fdNotify, 0);
    ASSERT_GE(::inotify_add_watch(fdNotify, path.c_str(), IN_OPEN), 0);
    char ab[4096];
    EXPECT_EQ(QueryPacking(path.c_str()), static_cast<ULONG>(PACK_NONE));
    HSOURCE hs = nullptr;
    EXPECT_EQ(OpenPackedSource(path.c_str(), &hs), ERROR_ACCESS_DENIED);
    EXPECT_LT(::read(fdNotify, ab, sizeof ab), 0) << "the FIFO was opened";
    // The watch does see an open.
    ::close(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
    EXPECT_GT(::read(fdNotify, ab, sizeof ab), 0);
    ::close(fdNotify);
}

// Sizes on both sides of the decoders' 1 MiB buffers, and one well past them.
TEST_F(Pack, EachPackingSpoolsWhatItsToolDecodes) {
    const std::vector<size_t> acb = {1, 4095, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, 5u << 20};
    std::mt19937 rng(7);
    for (const Packer& pk : kPackers) {
        for (const size_t cb : acb) {
            SCOPED_TRACE(std::string(pk.pszName) + " " + std::to_string(cb));
            const std::string strLog = MakeLog(cb, static_cast<unsigned>(cb));
            const auto path = Packed(pk, strLog, "log");
            const std::string strWant = Reference(pk, path);
            ASSERT_EQ(strWant, strLog);
            HSOURCE hs = nullptr;
            ASSERT_EQ(OpenPackedSource(path.c_str(), &hs), NO_ERROR);
            SourceFacts sf;
            ASSERT_TRUE(WaitEnded(hs, &sf));
            EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
            EXPECT_EQ(sf.ulPack, pk.ulPack);
            EXPECT_EQ(sf.cbKnown, strWant.size());
            EXPECT_EQ(sf.cbPacked, std::filesystem::file_size(path));
            // Read as the document reads it: at random offsets, then whole.
            const int fd = ::open(SourceReadPath(hs), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            for (int i = 0; i < 50; ++i) {
                const size_t off = rng() % strWant.size();
                char ach[300];
                const ssize_t n = ::pread(fd, ach, sizeof ach, static_cast<off_t>(off));
                ASSERT_EQ(std::string(ach, static_cast<size_t>(std::max<ssize_t>(n, 0))),
                          strWant.substr(off, sizeof ach))
                    << "at " << off;
            }
            ::close(fd);
            EXPECT_TRUE(Slurp(SourceReadPath(hs)) == strWant);
            struct stat st {};
            ASSERT_EQ(::stat(SourceReadPath(hs), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_nlink, 0u);
            EXPECT_TRUE(std::filesystem::is_empty(m_dir / "cache"));
            CloseSource(hs);
        }
    }
}

// `cat a b c`: every member, frame or stream in order, an empty one among
// them, with what each format's tool takes between or after them.
TEST_F(Pack, ManyMembersFramesAndStreamsFollowOneAnother) {
    const std::string strA = MakeLog(1500000, 2);
    const std::string strB = MakeLog(70000, 3) + "\n";
    const struct {
        ULONG ulPack;
        std::string strBetween;  // after the empty part
        std::string strAfter;    // after the last
    } aCase[] = {
        {PACK_GZIP, "", std::string(3000, '\0')},  // trailing zeros, as tape blocks leave
        {PACK_BZIP2, "", ""},
        {PACK_XZ, std::string(8, '\0'), std::string(4, '\0')},  // stream padding
        {PACK_ZSTD, std::string("\x50\x2a\x4d\x18\x05\x00\x00\x00hello", 13), ""},  // skippable
    };
    for (const auto& c : aCase) {
        const Packer& pk = kPackers[c.ulPack - 1];
        SCOPED_TRACE(pk.pszName);
        const std::string strWhole = Slurp(Packed(pk, strA, "a")) + Slurp(Packed(pk, "", "empty")) +
                                     c.strBetween + Slurp(Packed(pk, strB, "b")) + c.strAfter;
        Spit(Path("whole"), strWhole);
        const std::string strWant = Reference(pk, Path("whole"));
        ASSERT_EQ(strWant, strA + strB);
        SourceFacts sf;
        std::string strGot;
        Decode(Path("whole"), &sf, &strGot);
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
        EXPECT_EQ(sf.cbKnown, strWant.size());
        EXPECT_TRUE(strGot == strWant);
    }
}

// A flipped byte in the second of two parts, or bytes after the last that
// are none of the format's: the first part is kept whole, and the damage is
// placed after it.
TEST_F(Pack, DamageEndsTheSpoolAfterTheBytesBeforeIt) {
    const std::string strA = MakeLog(1200000, 4);
    const std::string strB = MakeLog(900000, 5);
    for (const Packer& pk : kPackers) {
        SCOPED_TRACE(pk.pszName);
        const std::string strPackedA = Slurp(Packed(pk, strA, "a"));
        const std::string strPackedB = Slurp(Packed(pk, strB, "b"));
        std::string strFlipped = strPackedA + strPackedB;
        strFlipped[strPackedA.size() + strPackedB.size() / 2] ^= 0x20;
        for (const std::string& strBad : {strFlipped, strPackedA + strPackedB + "garbage\n"}) {
            Spit(Path("bad"), strBad);
            SourceFacts sf;
            std::string strGot;
            Decode(Path("bad"), &sf, &strGot);
            EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_DAMAGED));
            EXPECT_EQ(sf.cbKnown, strGot.size());
            EXPECT_GE(strGot.size(), strA.size());
            EXPECT_TRUE(strGot.compare(0, strA.size(), strA) == 0);
            EXPECT_GE(sf.offDamageIn, strPackedA.size());
            EXPECT_LE(sf.offDamageIn, strBad.size());
        }
    }
}

// A member packed from a named file carries the name (and its time) in its
// header; a pipe's carries none: both inflate the same.
TEST_F(Pack, AGzipHeaderWithTheFileNameIsReadPastItsName) {
    const std::string strLog = MakeLog(200000, 11);
    Spit(Path("named-file.log"), strLog);
    Run("gzip -c -N " + Path("named-file.log").string() + " >" + Path("named.gz").string());
    const std::string strPacked = Slurp(Path("named.gz"));
    ASSERT_GT(strPacked.size(), 10u);
    ASSERT_TRUE(strPacked[3] & 0x08);  // FNAME
    Spit(Path("two.gz"), strPacked + Slurp(Packed(kPackers[0], strLog, "unnamed.gz")));
    SourceFacts sf;
    std::string strGot;
    Decode(Path("two.gz"), &sf, &strGot);
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
    EXPECT_TRUE(strGot == strLog + strLog);
}

// A gzip member's trailer holds its CRC32 and its size: either wrong is damage,
// though every byte inflated.
TEST_F(Pack, AGzipMemberWhoseCrcOrSizeDisagreesIsDamaged) {
    const std::string strLog = MakeLog(300000, 6);
    const std::string strPacked = Slurp(Packed(kPackers[0], strLog, "log.gz"));
    for (const size_t cbFromEnd : {8u, 5u, 4u, 1u}) {  // the CRC32's bytes, then the size's
        SCOPED_TRACE(cbFromEnd);
        std::string strBad = strPacked;
        strBad[strBad.size() - cbFromEnd] ^= 0x01;
        Spit(Path("bad.gz"), strBad);
        SourceFacts sf;
        std::string strGot;
        Decode(Path("bad.gz"), &sf, &strGot);
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_DAMAGED));
        EXPECT_TRUE(strGot == strLog);
        EXPECT_GT(sf.offDamageIn, strPacked.size() - 16);
        EXPECT_LE(sf.offDamageIn, strPacked.size());
    }
}

// Cut anywhere (in the header, inside the data, in the last bytes): the
// bytes decoded before the cut are the file's own, and the damage is at or
// before the cut.
TEST_F(Pack, ACutArchiveKeepsWhatCameBeforeTheCut) {
    const std::string strLog = MakeLog(3u << 20, 8);
    for (const Packer& pk : kPackers) {
        SCOPED_TRACE(pk.pszName);
        const std::string strPacked = Slurp(Packed(pk, strLog, "log"));
        for (const size_t cbCut :
             {size_t{12}, strPacked.size() / 3, strPacked.size() * 2 / 3, strPacked.size() - 1}) {
            SCOPED_TRACE(cbCut);
            Spit(Path("cut"), strPacked.substr(0, cbCut));
            SourceFacts sf;
            std::string strGot;
            Decode(Path("cut"), &sf, &strGot);
            EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_DAMAGED));
            EXPECT_LT(strGot.size(), strLog.size() + 1);
            EXPECT_TRUE(strLog.compare(0, strGot.size(), strGot) == 0);
            EXPECT_GT(sf.offDamageIn, 0u);
            EXPECT_LE(sf.offDamageIn, cbCut);
        }
    }
}

// 256 MiB of zeros packed small: the spool stops at its limit, the memory
// the decoding takes does not grow with what the file would expand to.
TEST_F(Pack, ABombStopsAtTheSpoolLimitWithoutFillingMemory) {
    const size_t cbLimit = 8u << 20;
    for (const Packer& pk : kPackers) {
        SCOPED_TRACE(pk.pszName);
        const auto path = Path("bomb");
        Run(std::string("head -c 268435456 /dev/zero | ") + pk.pszPack + " >" + path.string());
        SetSpoolLimit(cbLimit);
        // The peak from here on (writing 5 resets it to what is held now).
        std::ofstream("/proc/self/clear_refs") << "5";
        const unsigned long long kibBefore = StatusKiB("VmRSS");
        SourceFacts sf;
        std::string strGot;
        Decode(path, &sf, &strGot);
        const unsigned long long kibPeak = StatusKiB("VmHWM");
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_FULL));
        EXPECT_EQ(sf.cbKnown, cbLimit);
        EXPECT_EQ(sf.cbLimit, cbLimit);
        EXPECT_TRUE(strGot == std::string(cbLimit, '\0'));
        // Well below the 256 MiB the file expands to.
        EXPECT_LT(kibPeak - std::min(kibPeak, kibBefore), 160ull << 10);
    }
}

// The spool's file system refuses more (here a file size limit, as a full
// disk would): the spool ends failed, not complete, with what was written.
TEST_F(Pack, ASpoolThatCannotBeWrittenEndsFailed) {
    const std::string strLog = MakeLog(6u << 20, 10);
    const size_t cbAllowed = (2u << 20) + 12345;
    ::signal(SIGXFSZ, SIG_IGN);
    for (const Packer& pk : kPackers) {
        SCOPED_TRACE(pk.pszName);
        const auto path = Packed(pk, strLog, "log");
        rlimit rlOld{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &rlOld), 0);
        rlimit rl = rlOld;
        rl.rlim_cur = cbAllowed;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &rl), 0);
        SourceFacts sf;
        std::string strGot;
        Decode(path, &sf, &strGot);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &rlOld), 0);
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_FAILED));
        EXPECT_LE(sf.cbKnown, cbAllowed);
        EXPECT_TRUE(strLog.compare(0, sf.cbKnown, strGot, 0, sf.cbKnown) == 0);
    }
    ::signal(SIGXFSZ, SIG_DFL);
}

// CloseSource stops the decoder where it is, before any output or amid it,
// and leaves no descriptor (nor, under the address sanitizer, memory) behind.
TEST_F(Pack, ClosingWhileDecodingStopsAndLetsEverythingGo) {
    const std::string strLog = MakeLog(24u << 20, 9);
    for (const Packer& pk : kPackers) {
        SCOPED_TRACE(pk.pszName);
        const auto path = Packed(pk, strLog, "big");
        const size_t cfdBefore = OpenDescriptors();
        for (const bool fWait : {false, true}) {
            HSOURCE hs = nullptr;
            ASSERT_EQ(OpenPackedSource(path.c_str(), &hs), NO_ERROR);
            SourceFacts sf;
            QuerySource(hs, &sf);
            while (fWait && sf.cbKnown == 0 && sf.ulState == SOURCE_GROWING) {
                usleep(200);
                QuerySource(hs, &sf);
            }
            CloseSource(hs);
        }
        EXPECT_EQ(OpenDescriptors(), cfdBefore);
        EXPECT_TRUE(std::filesystem::is_empty(m_dir / "cache"));
    }
}

}  // namespace
