// The rotated set as one spool: which names are a log's siblings and their
// order, the parts' bytes against the packers' own tools in that order,
// the part table, the newest part followed until it is cut or moved aside,
// a damaged part, the limit and a close while the copying runs.
#include "source/source.h"
#include "source/source_internal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class Rotated : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvrot");
        ASSERT_FALSE(m_dir.empty());
        fs::create_directories(m_dir / "cache");
        fs::create_directories(m_dir / "logs");
        ::setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        SetSpoolLimit(0);
        kvtest::RemoveTempDir(m_dir);
    }

    std::string Log(const std::string& strName) const {
        return (m_dir / "logs" / strName).string();
    }

    static void Write(const std::string& strPath, const std::string& s) {
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << s;
    }
    static std::string Read(const std::string& strPath) {
        std::ifstream in(strPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What a command writes to its standard output.
    static std::string Run(const std::string& strCmd) {
        std::string s;
        FILE* pf = ::popen(strCmd.c_str(), "r");
        if (!pf)
            return s;
        char ach[65536];
        size_t cb;
        while ((cb = std::fread(ach, 1, sizeof ach, pf)) > 0)
            s.append(ach, cb);
        ::pclose(pf);
        return s;
    }
    // The text s packed by the tool ("gzip", "bzip2"), or as it is ("").
    static void WritePacked(const std::string& strPath, const std::string& s,
                            const std::string& strTool) {
        if (strTool.empty()) {
            Write(strPath, s);
            return;
        }
        Write(strPath + ".in", s);
        ASSERT_EQ(std::system((strTool + " -c '" + strPath + ".in' > '" + strPath + "'").c_str()),
                  0);
        fs::remove(strPath + ".in");
    }
    // Lines of text, different for each seed.
    static std::string Lines(int iSeed, size_t cbAtLeast) {
        std::string s;
        for (int i = 0; s.size() < cbAtLeast; ++i)
            s += "part " + std::to_string(iSeed) + " line " + std::to_string(i) + " value " +
                 std::to_string((i * 7919LL + iSeed * 104729LL) % 1000003) + "\n";
        return s;
    }

    static bool WaitFor(HSOURCE hs, SourceFacts* psf,
                        bool (*pfnDone)(const SourceFacts&, ULONGLONG), ULONGLONG ull) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            QuerySource(hs, psf);
            if (pfnDone(*psf, ull))
                return true;
            usleep(2000);
        } while (std::chrono::steady_clock::now() < tEnd);
        return false;
    }
    // Waits until the spool holds cb bytes; FALSE after 30 s.
    static bool WaitKnown(HSOURCE hs, ULONGLONG cb, SourceFacts* psf) {
        return WaitFor(
            hs, psf, [](const SourceFacts& sf, ULONGLONG ull) { return sf.cbKnown >= ull; }, cb);
    }
    // Waits until the source no longer grows; FALSE after 30 s.
    static bool WaitEnded(HSOURCE hs, SourceFacts* psf) {
        return WaitFor(
            hs, psf, [](const SourceFacts& sf, ULONGLONG) { return sf.ulState != SOURCE_GROWING; },
            0);
    }

    std::vector<std::string> PartNames(const std::string& strName) const {
        std::vector<std::string> v;
        for (const std::string& str : FindRotatedParts(Log(strName).c_str()))
            v.push_back(fs::path(str).filename().string());
        return v;
    }

    fs::path m_dir;
};

struct NamesCase {
    const char* pszWhat;
    std::vector<std::string> vstrFiles;  // made in the folder, each a few bytes
    std::vector<std::string> vstrOrder;  // the set of app.log, oldest first
};

TEST_F(Rotated, SiblingsAndTheirOrder) {
    std::vector<std::string> v14;
    for (int i = 14; i >= 1; --i)
        v14.push_back("app.log." + std::to_string(i) + (i > 1 ? ".gz" : ""));
    std::vector<std::string> v14Files = v14;
    v14Files.push_back("app.log");
    std::vector<std::string> v14Order = v14Files;
    const std::vector<NamesCase> vc = {
        {"alone", {"app.log"}, {"app.log"}},
        {"numbered, the highest oldest, as numbers",
         {"app.log", "app.log.1", "app.log.2.gz", "app.log.9", "app.log.10.gz", "app.log.0"},
         {"app.log.10.gz", "app.log.9", "app.log.2.gz", "app.log.1", "app.log.0", "app.log"}},
        {"every packing suffix",
         {"app.log", "app.log.1.zst", "app.log.2.xz", "app.log.3.bz2", "app.log.4.gz"},
         {"app.log.4.gz", "app.log.3.bz2", "app.log.2.xz", "app.log.1.zst", "app.log"}},
        {"not siblings",
         {"app.log", "app.log.old", "app.logx.1", "app.log.1.tmp", "app.log.gz", "app.log.",
          "app.log.1a", "app.log-2024", "app.log-20241301", "app.log-20240132",
          "app.log-2024010124", "app.log-2024-1-01", "app.log.1.gz.gz", "xapp.log.1", "app.log..1",
          "app.log.2"},
         {"app.log.2", "app.log"}},
        {"dated, ascending",
         {"app.log", "app.log-20240102.gz", "app.log-20231231", "app.log-2024010105.xz",
          "app.log-2023-12-30.bz2"},
         {"app.log-2023-12-30.bz2", "app.log-20231231", "app.log-2024010105.xz",
          "app.log-20240102.gz", "app.log"}},
        {"dated before numbered",
         {"app.log", "app.log.1", "app.log-20240101.gz", "app.log.2.gz"},
         {"app.log-20240101.gz", "app.log.2.gz", "app.log.1", "app.log"}},
        {"fourteen parts", v14Files, v14Order},
    };
    for (const NamesCase& c : vc) {
        SCOPED_TRACE(c.pszWhat);
        fs::remove_all(m_dir / "logs");
        fs::create_directories(m_dir / "logs");
        for (const std::string& str : c.vstrFiles)
            Write(Log(str), str + "\n");
        EXPECT_EQ(PartNames("app.log"), c.vstrOrder);
    }
}

// The same number or date twice: the older by its last write first; a
// folder, a dangling link and the log's own name are no parts.
TEST_F(Rotated, TiesGoByWriteTimeAndOnlyFilesCount) {
    Write(Log("app.log"), "new\n");
    Write(Log("app.log.2.gz"), "x");
    Write(Log("app.log.2"), "y");
    Write(Log("app.log-20240101"), "a");
    Write(Log("app.log-20240101.gz"), "b");
    const auto tNow = fs::last_write_time(Log("app.log"));
    fs::last_write_time(Log("app.log.2.gz"), tNow - std::chrono::hours(3));
    fs::last_write_time(Log("app.log.2"), tNow - std::chrono::hours(2));
    fs::last_write_time(Log("app.log-20240101.gz"), tNow - std::chrono::hours(5));
    fs::last_write_time(Log("app.log-20240101"), tNow - std::chrono::hours(4));
    fs::create_directories(Log("app.log.3"));
    fs::create_symlink(Log("gone"), Log("app.log.4"));
    const std::vector<std::string> vWant = {"app.log-20240101.gz", "app.log-20240101",
                                            "app.log.2.gz", "app.log.2", "app.log"};
    EXPECT_EQ(PartNames("app.log"), vWant);
    // A name in the current folder keeps its form.
    const fs::path pathWas = fs::current_path();
    fs::current_path(m_dir / "logs");
    const std::vector<std::string> vRelative = FindRotatedParts("app.log");
    fs::current_path(pathWas);
    ASSERT_EQ(vRelative.size(), vWant.size());
    EXPECT_EQ(vRelative.front(), "app.log-20240101.gz");
    EXPECT_EQ(vRelative.back(), "app.log");
}

struct PartMaker {
    const char* pszName;
    const char* pszTool;  // packs it ("" plain); its packing is told by its bytes
    size_t cb;
    ULONG ulPack;
};

// Plain and packed parts, whatever their names say, in one spool: byte for
// byte the packers' own output in the set's order, and the part table.
TEST_F(Rotated, PartsInOrderAgainstTheirTools) {
    const std::vector<PartMaker> vpm = {
        {"app.log-20240101.xz", "xz", 300000, PACK_XZ},
        {"app.log-20240102", "zstd", 200000, PACK_ZSTD},
        {"app.log.6.gz", "gzip", 2u << 20, PACK_GZIP},  // two members, as cat a.gz b.gz makes
        {"app.log.5.bz2", "bzip2", 3u << 20, PACK_BZIP2},
        {"app.log.4", "bzip2", 100000, PACK_BZIP2},  // packed, its name says nothing
        {"app.log.3.bz2", "", 0, PACK_NONE},         // empty
        {"app.log.2.gz", "", 5000, PACK_NONE},       // plain, its name says packed
        {"app.log.1", "", (9u << 20) + 17, PACK_NONE},
        {"app.log", "", 70000, PACK_NONE},
    };
    std::string strWant;
    std::vector<ULONGLONG> voffStart;
    int iSeed = 0;
    for (const PartMaker& pm : vpm) {
        WritePacked(Log(pm.pszName), Lines(++iSeed, pm.cb), pm.pszTool);
        if (pm.ulPack == PACK_GZIP) {
            const std::string strMember = Log(pm.pszName) + ".member";
            WritePacked(strMember, "the second member\nwithout an end", "gzip");
            std::ofstream(Log(pm.pszName), std::ios::binary | std::ios::app) << Read(strMember);
            fs::remove(strMember);
        }
        voffStart.push_back(strWant.size());
        const std::string strTool = *pm.pszTool ? std::string(pm.pszTool) + " -dcq" : "cat";
        strWant += Run(strTool + " '" + Log(pm.pszName) + "'");
    }
    voffStart.push_back(strWant.size());
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenRotatedSource(Log("app.log").c_str(), &hs), NO_ERROR);
    SourceFacts sf;
    ASSERT_TRUE(WaitKnown(hs, strWant.size(), &sf));
    EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_GROWING));  // the newest is followed
    EXPECT_EQ(sf.cbKnown, strWant.size());
    EXPECT_EQ(sf.ulPack, static_cast<ULONG>(PACK_NONE));
    EXPECT_TRUE(Read(SourceReadPath(hs)) == strWant);
    ASSERT_EQ(QuerySourcePartCount(hs), vpm.size());
    for (size_t i = 0; i < vpm.size(); ++i) {
        SCOPED_TRACE(vpm[i].pszName);
        SourcePart sp;
        ASSERT_TRUE(QuerySourcePartAt(hs, static_cast<ULONG>(i), &sp));
        EXPECT_EQ(std::string(sp.szName), Log(vpm[i].pszName));
        EXPECT_EQ(sp.ulPack, vpm[i].ulPack);
        EXPECT_EQ(sp.offStart, voffStart[i]);
        EXPECT_EQ(sp.cbBytes, voffStart[i + 1] - voffStart[i]);
        EXPECT_EQ(sp.fNewest, i + 1 == vpm.size() ? TRUE : FALSE);
        EXPECT_FALSE(sp.fDamaged);
        // Its first and last bytes are found in it (an empty part holds none).
        for (ULONGLONG off :
             {sp.offStart, sp.offStart + sp.cbBytes - 1, sp.offStart + sp.cbBytes / 2}) {
            SourcePart spAt;
            if (sp.cbBytes == 0) {
                ASSERT_TRUE(QuerySourcePart(hs, sp.offStart, &spAt));
                EXPECT_NE(std::string(spAt.szName), std::string(sp.szName));
                break;
            }
            ASSERT_TRUE(QuerySourcePart(hs, off, &spAt));
            EXPECT_EQ(std::string(spAt.szName), std::string(sp.szName));
        }
    }
    SourcePart sp;
    EXPECT_FALSE(QuerySourcePart(hs, strWant.size(), &sp));
    EXPECT_FALSE(QuerySourcePartAt(hs, static_cast<ULONG>(vpm.size()), &sp));
    CloseSource(hs);
}

TEST_F(Rotated, WithoutSiblingsTheSetIsTheFileAlone) {
    const std::string s = Lines(1, 20000);
    Write(Log("alone.log"), s);
    HSOURCE hs = nullptr;
    ASSERT_EQ(OpenRotatedSource(Log("alone.log").c_str(), &hs), NO_ERROR);
    SourceFacts sf;
    ASSERT_TRUE(WaitKnown(hs, s.size(), &sf));
    EXPECT_EQ(Read(SourceReadPath(hs)), s);
    EXPECT_EQ(QuerySourcePartCount(hs), 1u);
    SourcePart sp;
    ASSERT_TRUE(QuerySourcePart(hs, 0, &sp));
    EXPECT_TRUE(sp.fNewest);
    CloseSource(hs);
    // Other sources have no parts.
    int afd[2];
    ASSERT_EQ(::pipe(afd), 0);
    ASSERT_EQ(OpenPipeSource(afd[0], &hs), NO_ERROR);
    EXPECT_EQ(QuerySourcePartCount(hs), 0u);
    EXPECT_FALSE(QuerySourcePart(hs, 0, &sp));
    ::close(afd[1]);
    CloseSource(hs);
    EXPECT_EQ(QuerySourcePartCount(nullptr), 0u);
}

TEST_F(Rotated, WhatCannotBeOpenedSaysWhy) {
    HSOURCE hs = reinterpret_cast<HSOURCE>(1);
    EXPECT_EQ(OpenRotatedSource(Log("missing.log").c_str(), &hs), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(hs, nullptr);
    EXPECT_NE(OpenRotatedSource((m_dir / "logs").c_str(), &hs), NO_ERROR);
    // A FIFO without a writer: told at once, not waited for.
    ASSERT_EQ(::mkfifo(Log("fifo").c_str(), 0600), 0);
    EXPECT_EQ(OpenRotatedSource(Log("fifo").c_str(), &hs), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenRotatedSource(nullptr, &hs), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(fs::is_empty(m_dir / "cache"));
}

// The newest part grows while the set is open: the spool takes the growth
// in order after the older parts; then the part is cut short, or moved
// aside by logrotate, and the set ends there.
TEST_F(Rotated, TheNewestIsFollowedUntilItIsCutOrMoved) {
    for (const bool fMove : {false, true}) {
        SCOPED_TRACE(fMove ? "moved aside" : "cut short");
        const std::string strOld = Lines(1, 50000);
        std::string strNew = Lines(2, 3000);
        WritePacked(Log("app.log.1"), strOld, "bzip2");
        Write(Log("app.log"), strNew);
        HSOURCE hs = nullptr;
        ASSERT_EQ(OpenRotatedSource(Log("app.log").c_str(), &hs), NO_ERROR);
        SourceFacts sf;
        for (int i = 0; i < 20; ++i) {
            const std::string strMore = "grown line " + std::to_string(i) + "\n";
            std::ofstream(Log("app.log"), std::ios::binary | std::ios::app) << strMore;
            strNew += strMore;
            if (i % 5 == 4) {
                ASSERT_TRUE(WaitKnown(hs, strOld.size() + strNew.size(), &sf));
                EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_GROWING));
                EXPECT_EQ(Read(SourceReadPath(hs)), strOld + strNew);
            }
        }
        SourcePart sp;
        ASSERT_TRUE(QuerySourcePart(hs, strOld.size() + strNew.size() - 1, &sp));
        EXPECT_EQ(sp.cbBytes, strNew.size());
        EXPECT_TRUE(sp.fNewest);
        if (fMove) {
            fs::rename(Log("app.log"), Log("app.log.2"));
            Write(Log("app.log"), "the next set\n");
        } else {
            fs::resize_file(Log("app.log"), 10);
        }
        ASSERT_TRUE(WaitEnded(hs, &sf));
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_ENDED));
        EXPECT_EQ(Read(SourceReadPath(hs)), strOld + strNew);
        CloseSource(hs);
        fs::remove(Log("app.log.2"));
    }
}

// A damaged part keeps what came before its damage, and the set goes on
// with the next part; the table tells which parts and where, the facts
// where the first damage is.
TEST_F(Rotated, ADamagedPartKeepsItsGoodStartAndTheSetGoesOn) {
    for (const bool fCut : {true, false}) {
        SCOPED_TRACE(fCut ? "cut short" : "bytes overwritten");
        const std::string strOldest = Lines(1, 40000);
        const std::string strNewest = Lines(3, 30000);
        Write(Log("app.log.3"), strOldest);
        Write(Log("app.log"), strNewest);
        struct Damaged {
            const char* pszName;
            const char* pszTool;
            std::string strTrue;
            std::string strTool;  // what the tool makes of the damaged file
        };
        std::vector<Damaged> vd = {{"app.log.2.gz", "gzip", Lines(2, 4u << 20), ""},
                                   {"app.log.1.bz2", "bzip2", Lines(4, 4u << 20), ""}};
        for (Damaged& d : vd) {
            WritePacked(Log(d.pszName), d.strTrue, d.pszTool);
            std::string strPacked = Read(Log(d.pszName));
            if (fCut)
                strPacked.resize(strPacked.size() / 2);
            else
                for (size_t i = strPacked.size() / 2; i < strPacked.size() / 2 + 64; ++i)
                    strPacked[i] = static_cast<char>(strPacked[i] ^ 0x5a);
            Write(Log(d.pszName), strPacked);
            // Cut short, the true bytes; overwritten, the damaged block's
            // bytes too (which a decoder may keep more or fewer of).
            d.strTool = Run(std::string(d.pszTool) + " -dc '" + Log(d.pszName) + "' 2>/dev/null");
        }
        HSOURCE hs = nullptr;
        ASSERT_EQ(OpenRotatedSource(Log("app.log").c_str(), &hs), NO_ERROR);
        SourceFacts sf;
        SourcePart spNewest;
        // Once the newest part is in whole.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(QuerySourcePartAt(hs, 3, &spNewest) && spNewest.cbBytes == strNewest.size()) &&
               std::chrono::steady_clock::now() < tEnd)
            usleep(2000);
        ASSERT_EQ(spNewest.cbBytes, strNewest.size());
        QuerySource(hs, &sf);
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_GROWING));
        EXPECT_EQ(sf.cbKnown, spNewest.offStart + strNewest.size());
        const std::string strSpool = Read(SourceReadPath(hs));
        ASSERT_EQ(strSpool.size(), sf.cbKnown);
        EXPECT_TRUE(strSpool.starts_with(strOldest));
        EXPECT_TRUE(strSpool.ends_with(strNewest));
        ULONGLONG offNext = strOldest.size();
        for (size_t i = 0; i < vd.size(); ++i) {
            SCOPED_TRACE(vd[i].pszName);
            SourcePart sp;
            ASSERT_TRUE(QuerySourcePartAt(hs, static_cast<ULONG>(i + 1), &sp));
            EXPECT_TRUE(sp.fDamaged);
            EXPECT_GT(sp.offDamageIn, 0u);
            EXPECT_LE(sp.offDamageIn, fs::file_size(Log(vd[i].pszName)));
            if (i == 0) {
                EXPECT_EQ(sf.offDamageIn, sp.offDamageIn);
            }
            EXPECT_EQ(sp.offStart, offNext);
            EXPECT_GT(sp.cbBytes, 0u);
            offNext += sp.cbBytes;
            const std::string strKept = strSpool.substr(sp.offStart, sp.cbBytes);
            if (fCut) {
                EXPECT_TRUE(vd[i].strTrue.starts_with(strKept));
            } else {
                EXPECT_EQ(strKept.substr(0, vd[i].strTool.size()),
                          vd[i].strTool.substr(0, strKept.size()));
            }
        }
        EXPECT_EQ(spNewest.offStart, offNext);
        CloseSource(hs);
    }
}

TEST_F(Rotated, TheLimitStopsTheSet) {
    const std::string strOld = Lines(1, 3000);
    Write(Log("app.log.2"), strOld);
    WritePacked(Log("app.log.1"), Lines(2, 50000), "bzip2");
    Write(Log("app.log"), Lines(3, 3000));
    for (const ULONGLONG cbLimit : {ULONGLONG{1000}, ULONGLONG{strOld.size()}, ULONGLONG{20000}}) {
        SCOPED_TRACE(cbLimit);
        SetSpoolLimit(cbLimit);
        HSOURCE hs = nullptr;
        ASSERT_EQ(OpenRotatedSource(Log("app.log").c_str(), &hs), NO_ERROR);
        SourceFacts sf;
        ASSERT_TRUE(WaitEnded(hs, &sf));
        EXPECT_EQ(sf.ulState, static_cast<ULONG>(SOURCE_FULL));
        EXPECT_EQ(sf.cbKnown, cbLimit);
        const std::string strWant = strOld + Lines(2, 50000);
        EXPECT_TRUE(Read(SourceReadPath(hs)) == strWant.substr(0, cbLimit));
        CloseSource(hs);
    }
}

// Closing while a large part is being copied or decoded stops the copy and
// leaves nothing behind.
TEST_F(Rotated, ClosingWhileCopying) {
    const std::string strBig = Lines(1, 24u << 20);
    WritePacked(Log("app.log.2"), strBig, "bzip2");
    Write(Log("app.log.1"), strBig);
    Write(Log("app.log"), "newest\n");
    for (const unsigned uWait : {0u, 1000u, 50000u, 300000u}) {
        HSOURCE hs = nullptr;
        ASSERT_EQ(OpenRotatedSource(Log("app.log").c_str(), &hs), NO_ERROR);
        usleep(uWait);
        SourceFacts sf;
        QuerySource(hs, &sf);
        EXPECT_TRUE(strBig.starts_with(Read(SourceReadPath(hs)).substr(0, strBig.size())));
        CloseSource(hs);
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "cache"));
}

}  // namespace
