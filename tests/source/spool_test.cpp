// The spool of a pipe: every byte kept in order, in an unlinked file of
// mode 0600 in the cache folder; the limit; the writer told when the spool
// stops; a FIFO waited for without blocking.
#include "source/source.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/tempdir.h"

namespace {

// Opens pipes, a regular file and a FIFO as sources and checks the bytes kept, the state reached
// and what the writing side sees. Each test works in its own directory, with XDG_CACHE_HOME
// pointing into it. The usual path is open, write, WaitEnded, then Contents; the contents are read
// before CloseSource, because the spool has no name in its folder by which it could be opened
// later. Data that may overfill the pipe is written from a second thread, which is joined before
// its results are used.
class Spool : public ::testing::Test {
protected:
    // With SIGPIPE ignored, a write to a pipe that has no reader returns -1 instead of ending the
    // test process; the limit test and the closing test rely on that.
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        m_dir = kvtest::MakeTempDir("kvspool");
        // An empty path would turn m_dir / "cache" into a folder relative to the working
        // directory.
        ASSERT_FALSE(m_dir.empty());
        std::filesystem::create_directories(m_dir / "cache");
        ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        // The limit outlives the fixture object. TheDefaultLimitLeavesAGibibyteFree, declared
        // after the test that sets 1000, needs it undone.
        SetSpoolLimit(0);
        kvtest::RemoveTempDir(m_dir);
    }

    // The source's state once it is no longer growing; FALSE after 30 s.
    static bool WaitEnded(HSOURCE hs, SourceFacts* psf) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The query runs before the clock is looked at, so psf holds the latest answer even when
        // the time runs out.
        do {
            QuerySource(hs, psf);
            if (psf->ulState != SOURCE_GROWING)
                return true;
            usleep(1000);
        } while (std::chrono::steady_clock::now() < tEnd);
        return false;
    }
    // Binary mode and stream-buffer iterators keep NULs, carriage returns and white space. A path
    // that cannot be opened gives an empty string, just as an empty spool does.
    static std::string Contents(HSOURCE hs) {
        std::ifstream in(SourceReadPath(hs), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A write may take only part of the data, so the loop goes on from the first byte not taken.
    // FALSE may come after some bytes went out; an empty string succeeds without a write.
    static bool WriteAll(int fd, const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            const ssize_t n = ::write(fd, s.data() + i, s.size() - i);
            if (n <= 0)
                return false;
            i += static_cast<size_t>(n);
        }
        return true;
    }

    std::filesystem::path m_dir;
};

TEST_F(Spool, KeepsEveryByteInOrderInAnUnlinkedPrivateFile) {
    std::string strBig(3u << 20, '\0');
    // The i / 4093 term keeps neighbouring blocks from looking alike: byte 0 is 0, while byte 4096
    // is 28672 + 1, whose low byte is 1. A lost or swapped 4096-byte block therefore shows.
    for (size_t i = 0; i < strBig.size(); ++i)
        strBig[i] = static_cast<char>(i * 7 + i / 4093);
    // The explicit lengths matter for the string with NULs: without the 4 it would be cut at its
    // first byte and repeat the empty case.
    for (const std::string& s : {std::string(), std::string("one line\n"), std::string("no end", 6),
                                 std::string("\0\r\n\0", 4), strBig}) {
        SCOPED_TRACE(s.size());
        int afd[2];
        ASSERT_EQ(::pipe(afd), 0);
        HSOURCE hs = nullptr;
        // The source takes over the read end; the tests close only the write end.
        ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
        // The writer goes on while the spool copies: far more than a pipe holds.
        std::thread writer([&] {
            // The close after this write gives the reader its end of file; without it the source
            // would stay SOURCE_GROWING until WaitEnded gave up.
            EXPECT_TRUE(WriteAll(afd[1], s));
            ::close(afd[1]);
        });
        SourceFacts sf;
        ASSERT_TRUE(WaitEnded(hs, &sf));
        writer.join();
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
        EXPECT_EQ(sf.cbKnown, s.size());
        EXPECT_EQ(Contents(hs), s);
        struct stat st {};
        ASSERT_EQ(::stat(SourceReadPath(hs), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_nlink, 0u);
        // Checked while the source is still open, so the name must be gone during use and not only
        // after closing.
        EXPECT_TRUE(std::filesystem::is_empty(m_dir / "cache"));
        CloseSource(hs);
    }
}

// Standard input redirected from a file is no pipe: read and written.
TEST_F(Spool, ARedirectedFileIsCopiedToo) {
    std::string s(2u << 20, 'r');
    s += "end\n";
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // opened for reading.
    std::ofstream(m_dir / "in.txt", std::ios::binary) << s;
    const int fd = ::open((m_dir / "in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenPipeSource(fd, &hs), NO_ERROR);
    SourceFacts sf;
    ASSERT_TRUE(WaitEnded(hs, &sf));
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
    EXPECT_EQ(Contents(hs), s);
    CloseSource(hs);
}

TEST_F(Spool, StopsAtItsLimitAndTheWriterHearsOfIt) {
    SetSpoolLimit(1000);
    int afd[2];
    ASSERT_EQ(::pipe(afd), 0);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
    const std::string s(5000, 'x');
    // Both outcomes are allowed: 5000 bytes fit in a common 64 KiB pipe, so the write may finish
    // before the spool stops, or it may fail part way. Only when all of it went through does the
    // later check try one more byte.
    bool fAll = true;
    std::thread writer([&] { fAll = WriteAll(afd[1], s); });
    SourceFacts sf;
    ASSERT_TRUE(WaitEnded(hs, &sf));
    writer.join();
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_FULL));
    EXPECT_EQ(sf.cbKnown, 1000u);
    EXPECT_EQ(sf.cbLimit, 1000u);
    EXPECT_EQ(Contents(hs), s.substr(0, 1000));
    // The pipe was closed: the writer is not left blocked.
    EXPECT_FALSE(fAll && ::write(afd[1], "y", 1) == 1);
    ::close(afd[1]);
    CloseSource(hs);
}

TEST_F(Spool, TheDefaultLimitLeavesAGibibyteFree) {
    int afd[2];
    ASSERT_EQ(::pipe(afd), 0);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
    SourceFacts sf;
    QuerySource(hs, &sf);
    const auto space = std::filesystem::space(m_dir / "cache");
    const unsigned long long cbGiB = 1ull << 30;
    // The comparison keeps the unsigned subtraction from wrapping when less than 1 GiB is free.
    const unsigned long long cbWant = space.available > cbGiB ? space.available - cbGiB : 0;
    // Other programs write meanwhile: within a few MiB.
    EXPECT_LE(sf.cbLimit > cbWant ? sf.cbLimit - cbWant : cbWant - sf.cbLimit, 64ull << 20);
    ::close(afd[1]);
    CloseSource(hs);
}

TEST_F(Spool, ClosingItWhileTheWriterIsOpenStopsTheCopying) {
    int afd[2];
    ASSERT_EQ(::pipe(afd), 0);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
    ASSERT_TRUE(WriteAll(afd[1], "some\n"));
    // The write that follows does not wait, so the read end has to be closed by the time this call
    // returns.
    CloseSource(hs);
    EXPECT_EQ(::write(afd[1], "more", 4), -1);
    ::close(afd[1]);
}

TEST_F(Spool, AFifoIsWaitedForWithoutBlockingAndEndsWhenItsWriterLeaves) {
    const std::string fifo = (m_dir / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    HSOURCE hs = nullptr;
    // A plain blocking open for reading would wait for a writer, and this thread only becomes one
    // further down.
    ASSERT_EQ(OpenFifoSource(fifo.c_str(), &hs), NO_ERROR);
    // No writer yet: still growing, not ended.
    usleep(50000);
    SourceFacts sf;
    QuerySource(hs, &sf);
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_GROWING));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "a\nb\n"));
    ::close(fd);
    ASSERT_TRUE(WaitEnded(hs, &sf));
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
    EXPECT_EQ(Contents(hs), "a\nb\n");
    CloseSource(hs);

    // A name that is no FIFO is refused.
    std::ofstream(m_dir / "plain") << "x";
    EXPECT_NE(OpenFifoSource((m_dir / "plain").c_str(), &hs), NO_ERROR);
}

TEST_F(Spool, ACacheFolderThatCannotBeWrittenFallsBackToTheTemporaryOne) {
    ::setenv("XDG_CACHE_HOME", "/proc/no-such-folder", 1);
    std::filesystem::create_directories(m_dir / "tmp");
    ::setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
    int afd[2];
    ASSERT_EQ(::pipe(afd), 0);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
    ASSERT_TRUE(WriteAll(afd[1], "held\n"));
    ::close(afd[1]);
    SourceFacts sf;
    ASSERT_TRUE(WaitEnded(hs, &sf));
    EXPECT_EQ(Contents(hs), "held\n");
    // The link names the folder the unlinked file was made in.
    const std::string strWhere = std::filesystem::read_symlink(SourceReadPath(hs)).string();
    // rfind from position 0 can match only at the start, which makes this a prefix test; the added
    // slash keeps a sibling such as "tmp2" from matching.
    EXPECT_EQ(strWhere.rfind((m_dir / "tmp").string() + "/", 0), 0u) << strWhere;
    CloseSource(hs);
    ::unsetenv("TMPDIR");
}

}  // namespace
