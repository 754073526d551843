// The file facts of the file-information box: the full name, the whole
// status (dates of any year, sizes beyond 32 bits, attributes), the size of
// the extended attributes and the search that reports it.
#include "platform/doscalls/doscalls.h"
#include "support/write_time.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using kvtest::SetWriteTime;

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory under its canonical name, so full names can be compared as
// plain strings. The two query helpers check the return code themselves and still return a value,
// so they can be used inside other expectations.
class FactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = kvtest::MakeTempDir("kvfacts-");
        ASSERT_FALSE(tmpl.empty());
        // The canonical name: the temporary directory may be reached by a link.
        dir = fs::canonical(tmpl).string();
    }
    void TearDown() override { kvtest::RemoveTempDir(dir); }

    // The stream is closed at the end of its statement, so the size and dates are settled before
    // the path is returned.
    std::string File(const std::string& name, const std::string& bytes = "text\n") const {
        const std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The structure is zeroed first, so fields that a failed query does not fill read as zero.
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    static FILESTATUS4 Status(const std::string& path, APIRET rcWanted = NO_ERROR) {
        FILESTATUS4 st{};
        EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &st, sizeof st), rcWanted);
        return st;
    }
    static std::string FullName(const std::string& path, APIRET rcWanted = NO_ERROR) {
        char sz[CCHMAXPATH] = "";
        EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_QUERYFULLNAME, sz, sizeof sz), rcWanted);
        return sz;
    }

    std::string dir;
};

TEST_F(FactsTest, FullNameIsCanonicalAlsoForAFileThatIsGone) {
    const std::string file = File("a.txt");
    fs::create_directory(dir + "/sub");
    fs::create_symlink(file, dir + "/link");

    // Parent steps are folded and links are followed to their target. If only the last name is
    // missing, it is kept behind the resolved directory; if the directory itself is missing, there
    // is no full name to give.
    EXPECT_EQ(FullName(dir + "/sub/../a.txt"), file);
    EXPECT_EQ(FullName(dir + "/link"), file);
    EXPECT_EQ(FullName(dir + "/sub/gone.txt"), dir + "/sub/gone.txt");
    FullName(dir + "/nodir/gone.txt", ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FullName("/"), "/");

    // Relative to the current directory.
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process. It is put back before the fixture
    // removes this one, and so that later tests start from where they expect.
    fs::current_path(dir);
    EXPECT_EQ(FullName("a.txt"), file);
    fs::current_path(cwd);

    // Eight bytes cannot hold the full name, and a shortened name would point to another file, so
    // an error is wanted.
    char szSmall[8];
    EXPECT_EQ(DosQueryPathInfo(file.c_str(), FIL_QUERYFULLNAME, szSmall, sizeof szSmall),
              ERROR_BUFFER_OVERFLOW);
}

TEST_F(FactsTest, DatesOfAnyYearAreWholeAndPackedOnlyWhereExact) {
    // The packed form counts years from 1980 in seven bits and so ends at 1980 + 127 = 2107. The
    // rows test both edges from both sides: 1979 and 2108 must be left out, because 2108 would
    // wrap round to 1980.
    struct Case {
        int iYear;
        bool fPacked;
    } const aCases[] = {{1970, false}, {1979, false}, {1980, true}, {2004, true},
                        {2107, true},  {2108, false}, {2200, false}};
    const std::string file = File("dated.txt");
    for (const Case& c : aCases) {
        SetWriteTime(file, c.iYear, 12, 31, 9, 5);
        // The date is read back first, because some file systems cannot store distant years. Such
        // a year is reported as the file system's failure, and the loop goes on with the next one.
        struct stat sb {};
        ASSERT_EQ(::stat(file.c_str(), &sb), 0);
        std::tm tm{};
        ASSERT_TRUE(::localtime_r(&sb.st_mtime, &tm));
        if (tm.tm_year + 1900 != c.iYear) {
            ADD_FAILURE() << "the file system keeps no year " << c.iYear << " (small inodes?)";
            continue;
        }
        const FILESTATUS4 st = Status(file);
        ASSERT_TRUE(st.dtLastWrite.fValid) << c.iYear;
        EXPECT_EQ(st.dtLastWrite.year, c.iYear);
        EXPECT_EQ(st.dtLastWrite.month, 12);
        EXPECT_EQ(st.dtLastWrite.day, 31);
        EXPECT_EQ(st.dtLastWrite.hours, 9);
        EXPECT_EQ(st.dtLastWrite.minutes, 5);
        EXPECT_EQ(st.dtLastAccess.year, c.iYear) << "utimensat set both";
        if (c.fPacked) {
            EXPECT_EQ(st.fdateLastWrite.year + 1980, c.iYear);
            EXPECT_EQ(st.fdateLastWrite.month, 12);
            EXPECT_EQ(st.ftimeLastWrite.minutes, 5);
        } else {
            // Zero marks the packed date as absent, as month and day are never zero in a real one.
            // The full date above stays valid for these years.
            EXPECT_EQ(st.fdateLastWrite.year, 0)
                << c.iYear << " must not be packed as another year";
            EXPECT_EQ(st.fdateLastWrite.day, 0);
        }
    }
}

TEST_F(FactsTest, CreationIsTheBirthTimeOrNone) {
    const std::string file = File("born.txt");
    struct statx stx {};
    // The call can succeed without giving a birth time; only the bit in the returned mask tells
    // whether there is one. The service must agree with that bit in both directions.
    ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &stx), 0);
    const FILESTATUS4 st = Status(file);
    EXPECT_EQ(st.dtCreation.fValid, (stx.stx_mask & STATX_BTIME) ? TRUE : FALSE);

    // Not the write time in disguise: a file dated back keeps its birth.
    SetWriteTime(file, 2001, 1, 1, 0, 0);
    const FILESTATUS4 st2 = Status(file);
    // The file was made a moment ago, so a creation year of 2001 could only have been copied from
    // the write time just set.
    if (st2.dtCreation.fValid) {
        EXPECT_NE(st2.dtCreation.year, 2001);
    }

    // The process file system keeps no birth times.
    if (::statx(AT_FDCWD, "/proc/version", 0, STATX_BTIME, &stx) == 0 &&
        !(stx.stx_mask & STATX_BTIME)) {
        const FILESTATUS4 stProc = Status("/proc/version");
        EXPECT_FALSE(stProc.dtCreation.fValid);
        EXPECT_EQ(stProc.fdateCreation.year, 0);
        // Only the creation date is absent; the other dates of the same file must still be given.
        EXPECT_TRUE(stProc.dtLastWrite.fValid);
    }
}

TEST_F(FactsTest, SizesBeyond32BitsAreWholeAndAllocationIsTheBlocks) {
    const std::string file = File("big.bin", "");
    // Five gigabytes are 5368709120 bytes. Cut to 32 bits this would be 1073741824, so the check
    // shows a size that lost its upper part.
    const unsigned long long cbBig = 5ull << 30;
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(cbBig)), 0);
    FILESTATUS4 st = Status(file);
    EXPECT_EQ(st.cbFile, cbBig);
    struct stat sb {};
    ASSERT_EQ(::stat(file.c_str(), &sb), 0);
    // Linux counts st_blocks in units of 512 bytes, whatever block size the file system uses.
    EXPECT_EQ(st.cbFileAlloc, static_cast<ULONGLONG>(sb.st_blocks) * 512);
    EXPECT_LT(st.cbFileAlloc, cbBig) << "a sparse file takes little room";

    const std::string small = File("small.txt", std::string(10000, 'x'));
    st = Status(small);
    EXPECT_EQ(st.cbFile, 10000u);
    EXPECT_GE(st.cbFileAlloc, 10000u);
}

TEST_F(FactsTest, AttributesAreTheUsersRightsTheNameAndTheFileSystemFlags) {
    const std::string plain = File("plain.txt");
    const std::string hidden = File(".hidden");
    const std::string locked = File("locked.txt");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

    EXPECT_EQ(Status(plain).attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM), 0u);
    EXPECT_EQ(Status(hidden).attrFile & FILE_HIDDEN, ULONG(FILE_HIDDEN));
    // Whether this user may write it: the superuser may write a 0444 file.
    EXPECT_EQ((Status(locked).attrFile & FILE_READONLY) != 0, ::geteuid() != 0);
    EXPECT_EQ(Status(dir).attrFile & FILE_DIRECTORY, ULONG(FILE_DIRECTORY));

    // Archive: due for backup, unless the no-dump flag says otherwise;
    // where the file system has no such flag, never.
    struct statx stx {};
    ASSERT_EQ(::statx(AT_FDCWD, plain.c_str(), 0, STATX_BASIC_STATS, &stx), 0);
    // The mask says which flags the file system supports at all, so a missing flag can be told
    // from one that is merely not set. The skip ends the test here, after the checks that hold
    // everywhere.
    if (!(stx.stx_attributes_mask & STATX_ATTR_NODUMP)) {
        EXPECT_EQ(Status(plain).attrFile & FILE_ARCHIVED, 0u);
        GTEST_SKIP() << "this file system has no no-dump flag";
    }
    EXPECT_EQ(Status(plain).attrFile & FILE_ARCHIVED, ULONG(FILE_ARCHIVED));
    const int fd = ::open(plain.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int iFlags = 0;
    // The new flag is added to those just read, so the file's other flags are kept. If either call
    // fails, fSet is false and the last check is left out.
    const bool fSet = ::ioctl(fd, FS_IOC_GETFLAGS, &iFlags) == 0 &&
                      (iFlags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &iFlags) == 0);
    ::close(fd);
    if (fSet) {
        EXPECT_EQ(Status(plain).attrFile & FILE_ARCHIVED, 0u);
    }
}

TEST_F(FactsTest, SystemIsAnImmutableFile) {
    const std::string file = File("fixed.txt");
    EXPECT_EQ(Status(file).attrFile & FILE_SYSTEM, 0u);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int iFlags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &iFlags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no file flags here";
    }
    // The old flags are needed to undo the change: an immutable file cannot be deleted, so the
    // fixture could not clear its directory.
    const int iOld = iFlags;
    iFlags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &iFlags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "only a privileged user may make a file immutable";
    }
    // Only the query runs while the file is immutable. The flags are restored before the result is
    // checked.
    const ULONG attr = Status(file).attrFile;
    ::ioctl(fd, FS_IOC_SETFLAGS, &iOld);
    ::close(fd);
    EXPECT_EQ(attr & FILE_SYSTEM, ULONG(FILE_SYSTEM));
    EXPECT_EQ(attr & FILE_READONLY, ULONG(FILE_READONLY)) << "nobody may write an immutable file";
}

TEST_F(FactsTest, ExtendedAttributesCountNamesAndValues) {
    const std::string file = File("ea.txt");
    // Asks for a new search handle. The call replaces it with the real one, so it has to be set
    // again before the second search.
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF4 ffb{};
    ULONG c = 1;
    ASSERT_EQ(DosFindFirst(file.c_str(), &hdir, 0x37, &ffb, sizeof ffb, &c, FIL_QUERYEASIZE),
              NO_ERROR);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(ffb.cbList, 0u) << "no attributes";
    EXPECT_STREQ(ffb.achName, "ea.txt");
    // The length leaves out the terminating null: "ea.txt" has six characters.
    EXPECT_EQ(ffb.cchName, 6);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    EXPECT_EQ(DosFindClose(hdir), ERROR_INVALID_HANDLE);

    const std::string strValue(100, 'v');
    if (::setxattr(file.c_str(), "user.kivpm", strValue.data(), strValue.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(file.c_str(), "user.k2", "", 0, 0), 0);
    // "user.kivpm" + 100 bytes, "user.k2" + nothing: 117 bytes, reported twice over.
    hdir = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst(file.c_str(), &hdir, 0x37, &ffb, sizeof ffb, &c, FIL_QUERYEASIZE),
              NO_ERROR);
    EXPECT_EQ(ffb.cbList, 2u * 117);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    // The path query must report the same 234 bytes as the search, since the file-information box
    // may get the figure from either.
    EXPECT_EQ(Status(file).cbList, 2u * 117);
}

TEST_F(FactsTest, FindFirstHonoursTheMaskAndRefusesWhatItDoesNotOffer) {
    const std::string hidden = File(".h");
    FILEFINDBUF4 ffb{};
    ULONG c = 1;
    HDIR hdir = HDIR_CREATE;
    // The file is hidden and the mask does not ask for hidden files, so it counts as not found
    // although it exists.
    EXPECT_EQ(DosFindFirst(hidden.c_str(), &hdir, FILE_READONLY | FILE_ARCHIVED, &ffb, sizeof ffb,
                           &c, FIL_QUERYEASIZE),
              ERROR_NO_MORE_FILES);
    EXPECT_EQ(c, 0u);
    // The count is read as the number wanted and overwritten with the number found. The refused
    // search above left it at 0, so it is set to 1 again before each call.
    c = 1;
    EXPECT_EQ(DosFindFirst(dir.c_str(), &hdir, FILE_HIDDEN, &ffb, sizeof ffb, &c, FIL_QUERYEASIZE),
              ERROR_NO_MORE_FILES)
        << "a directory only when asked for";
    c = 1;
    // A missing name ends the search with the same code as a mask that does not match, unlike the
    // path query, which reports a missing file.
    EXPECT_EQ(
        DosFindFirst((dir + "/none").c_str(), &hdir, 0x37, &ffb, sizeof ffb, &c, FIL_QUERYEASIZE),
        ERROR_NO_MORE_FILES);
    c = 1;
    EXPECT_EQ(DosFindFirst(hidden.c_str(), &hdir, 0x37, &ffb, sizeof ffb - 1, &c, FIL_QUERYEASIZE),
              ERROR_BUFFER_OVERFLOW);
    c = 1;
    EXPECT_EQ(DosFindFirst(hidden.c_str(), &hdir, 0x37, &ffb, sizeof ffb, &c, FIL_STANDARD),
              ERROR_INVALID_LEVEL);
    // Neither the request for a new handle nor one that a search returned here. The other
    // arguments are valid, so the handle alone causes the refusal.
    hdir = 5;
    c = 1;
    EXPECT_EQ(DosFindFirst(hidden.c_str(), &hdir, 0x37, &ffb, sizeof ffb, &c, FIL_QUERYEASIZE),
              ERROR_INVALID_HANDLE);
}

}  // namespace
