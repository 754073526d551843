// The bzip2 decoder against the bzip2 tool: many blocks on one thread and
// on several, many streams of different levels, empty streams, data that
// does not pack, long runs, chance marks inside blocks, damage, cut files
// and a sink that stops early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "source/bzip2_piece_internal.h"
#include "source/source_internal.h"
#include "support/tempdir.h"

namespace {

// Keeps every byte; stops after cbStop bytes when that is not 0.
struct StringSink : UnpackSink {
    std::string str;
    size_t cbStop = 0;
    int cTakesAfterStop = 0;
    bool fStopped = false;
    bool Take(const char* pb, size_t cb) override {
        if (fStopped)
            ++cTakesAfterStop;
        str.append(pb, cb);
        if (cbStop && str.size() >= cbStop)
            fStopped = true;
        return !fStopped;
    }
};

class Bzip2Unpack : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Made()); }

    std::string PathOf(const std::string& strName) const { return m_dir.Path() + "/" + strName; }

    static void Write(const std::string& strPath, const std::string& s) {
        std::ofstream(strPath, std::ios::binary)
            .write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    static std::string Read(const std::string& strPath) {
        std::ifstream in(strPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // s packed by the bzip2 tool at the level.
    std::string Pack(const std::string& s, int iLevel) {
        Write(PathOf("plain"), s);
        const std::string strCmd = "bzip2 -" + std::to_string(iLevel) + " -c " + PathOf("plain") +
                                   " > " + PathOf("packed");
        EXPECT_EQ(std::system(strCmd.c_str()), 0);
        return Read(PathOf("packed"));
    }
    // What `bzip2 -dc` makes of the packed bytes, whatever its exit status.
    std::string ToolUnpack(const std::string& strPacked) {
        Write(PathOf("ref.bz2"), strPacked);
        const std::string strCmd =
            "bzip2 -dc " + PathOf("ref.bz2") + " > " + PathOf("ref") + " 2>/dev/null";
        (void)std::system(strCmd.c_str());
        return Read(PathOf("ref"));
    }
    UnpackEnd Unpack(const std::string& strPacked, unsigned cThreads, StringSink& sink) {
        Write(PathOf("in.bz2"), strPacked);
        const int fd = ::open(PathOf("in.bz2").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const UnpackEnd end = UnpackBzip2(fd, sink, cThreads);
        ::close(fd);
        return end;
    }

    // The blocks of a one-stream file as bzip2recover finds them, each
    // decoded by the tool alone.
    struct ToolBlock {
        uint64_t bitMark = 0;  // where its mark starts
        uint64_t bitEnd = 0;   // just after its last bit
        std::string strBytes;
    };
    std::vector<ToolBlock> ToolBlocks(const std::string& strPacked) {
        const std::string strDir = PathOf("rec");
        std::filesystem::remove_all(strDir);
        std::filesystem::create_directory(strDir);
        Write(strDir + "/f.bz2", strPacked);
        const std::string strCmd = "cd " + strDir + " && bzip2recover f.bz2 2> list >/dev/null";
        EXPECT_EQ(std::system(strCmd.c_str()), 0);
        std::ifstream in(strDir + "/list");
        std::vector<ToolBlock> v;
        for (std::string strLine; std::getline(in, strLine);) {
            unsigned long long ullFrom = 0, ullTo = 0;
            unsigned uBlock = 0;
            if (std::sscanf(strLine.c_str(), " block %u runs from %llu to %llu", &uBlock, &ullFrom,
                            &ullTo) != 3 ||
                strLine.find("incomplete") != std::string::npos) {
                continue;  // the stream's end is told as a block cut short
            }
            char szName[32];
            std::snprintf(szName, sizeof szName, "/rec%05uf.bz2", uBlock);
            const std::string strCmdOne = "bzip2 -dc " + strDir + szName + " > " + strDir + "/one";
            EXPECT_EQ(std::system(strCmdOne.c_str()), 0);
            v.push_back({ullFrom - 48, ullTo + 1, Read(strDir + "/one")});
        }
        return v;
    }
    static std::string BlocksBefore(const std::vector<ToolBlock>& v, size_t i) {
        std::string s;
        for (size_t j = 0; j < i; ++j)
            s += v[j].strBytes;
        return s;
    }

    kvtest::TempDir m_dir{"kvbzip2"};
};

// Log-like lines, each numbered, about cb bytes in all.
std::string Lines(size_t cb, unsigned uSeed) {
    std::mt19937 rng(uSeed);
    static const char* const apsz[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    std::string s;
    for (unsigned i = 0; s.size() < cb; ++i) {
        s += std::to_string(i) + " " + apsz[rng() % 4] + " worker " + std::to_string(rng() % 64) +
             " request " + std::to_string(rng()) + "\n";
    }
    return s;
}

std::string RandomBytes(size_t cb, unsigned uSeed) {
    std::mt19937 rng(uSeed);
    std::string s(cb, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Bytes whose block headers hold a chance copy of the 48-bit mark: a
// block's header lists the byte values it uses, 16 bits for each group of
// 16 values in use, so a block that uses exactly the values below spells
// the mark in the lists of the groups iGroup to iGroup + 2. No byte repeats
// its neighbour, so the packer's run coding adds no value of its own.
std::string MarkSpelling(uint64_t mark, unsigned iGroup, size_t cb, unsigned uSeed) {
    std::vector<char> vc;
    for (unsigned j = 0; j < 3; ++j) {
        const unsigned uWord = static_cast<unsigned>(mark >> (32 - 16 * j)) & 0xFFFF;
        for (unsigned i = 0; i < 16; ++i) {
            if (uWord & (0x8000u >> i))
                vc.push_back(static_cast<char>((iGroup + j) * 16 + i));
        }
    }
    std::mt19937 rng(uSeed);
    std::string s;
    // Every value early in each block of the level-1 packing's 100 k.
    for (size_t i = 0; s.size() < cb; ++i) {
        char c = vc[i % 100000 < vc.size() ? i % 100000 : rng() % vc.size()];
        if (!s.empty() && c == s.back())
            c = vc[(std::find(vc.begin(), vc.end(), c) - vc.begin() + 1) % vc.size()];
        s += c;
    }
    return s;
}

TEST_F(Bzip2Unpack, GivesWhatTheToolGivesOnOneThreadAndOnEight) {
    // 0: on the caller's thread alone, as when no thread can be started.
    const std::string strLines = Lines(3u << 20, 1);
    std::string strRuns(5u << 20, '\0');  // each 100 k block decodes to some 5 MB
    strRuns.replace(strRuns.size() / 2, 1000, Lines(1000, 5));
    const std::string strEmpty = Pack("", 9);
    std::string strManyEmpty;
    for (int i = 0; i < 3000; ++i)
        strManyEmpty += strEmpty;
    std::string strStreamEach;  // as a parallel packer writes them
    for (unsigned i = 0; i < 30; ++i)
        strStreamEach += Pack(Lines(90000, 20 + i), 1 + static_cast<int>(i % 9));
    struct Case {
        const char* pszName;
        std::string strPacked;
    };
    const Case acase[] = {
        {"many blocks", Pack(strLines, 1)},
        {"level 9", Pack(strLines, 9)},
        {"data that does not pack", Pack(RandomBytes(1u << 20, 2), 1)},
        {"long runs", Pack(strRuns, 1)},
        {"streams of different levels",
         Pack(Lines(300000, 3), 1) + Pack(Lines(1u << 20, 4), 9) + Pack(Lines(200000, 6), 5)},
        {"a stream of an empty file", strEmpty},
        {"empty streams among others",
         strEmpty + Pack("a\n", 2) + strEmpty + strEmpty + Pack(Lines(250000, 7), 1) + strEmpty},
        {"many empty streams around one", strManyEmpty + Pack(Lines(300000, 17), 1) + strManyEmpty},
        {"a stream for each block", strStreamEach},
        {"one line without an end", Pack("no end", 9)},
        {"chance block marks in every block", Pack(MarkSpelling(kBz2BlockMark, 4, 1u << 20, 8), 1)},
        {"chance stream ends in every block", Pack(MarkSpelling(kBz2EndMark, 1, 1u << 20, 9), 1)},
    };
    for (const Case& c : acase) {
        const std::string strWant = ToolUnpack(c.strPacked);
        for (unsigned cThreads : {0u, 1u, 8u}) {
            SCOPED_TRACE(std::string(c.pszName) + ", threads " + std::to_string(cThreads));
            StringSink sink;
            const UnpackEnd end = Unpack(c.strPacked, cThreads, sink);
            EXPECT_EQ(end.ulState, static_cast<ULONG>(SOURCE_ENDED));
            EXPECT_FALSE(end.fStopped);
            EXPECT_TRUE(sink.str == strWant) << sink.str.size() << " bytes, not " << strWant.size();
        }
    }
}

TEST_F(Bzip2Unpack, ChanceMarksAreInTheFileItself) {
    // The cases above only test the joins if the marks are really there.
    for (uint64_t mark : {kBz2BlockMark, kBz2EndMark}) {
        std::string strPacked =
            Pack(MarkSpelling(mark, mark == kBz2BlockMark ? 4 : 1, 300000, 10), 1);
        strPacked.append(8, '\0');
        std::vector<Bz2Mark> v;
        FindBz2Marks(reinterpret_cast<const uint8_t*>(strPacked.data()), strPacked.size() - 8, 0,
                     v);
        size_t cChance = 0;
        for (const Bz2Mark& m : v)
            cChance += m.fEnd == (mark == kBz2EndMark) && m.bit % 8 != 0 ? 1 : 0;
        EXPECT_GE(cChance, 3u) << std::hex << mark;
    }
}

TEST_F(Bzip2Unpack, DamageEndsTheBytesBeforeTheBadBlock) {
    const std::string strPacked = Pack(Lines(2u << 20, 11), 1);
    const std::vector<ToolBlock> vBlocks = ToolBlocks(strPacked);
    ASSERT_GT(vBlocks.size(), 10u);
    const size_t iBad = vBlocks.size() / 2;
    const size_t offBad = static_cast<size_t>(vBlocks[iBad].bitMark / 8);
    const std::string strWant = BlocksBefore(vBlocks, iBad);
    struct Case {
        const char* pszName;
        size_t off;            // where 4 bytes are hurt
        size_t cbDamageSlack;  // how far past the block's start the damage may be told
    };
    const Case acase[] = {
        {"in its data", static_cast<size_t>(vBlocks[iBad].bitMark + vBlocks[iBad].bitEnd) / 16, 0},
        {"in its CRC", offBad + 7, 0},
        // The block before reads well, then no mark follows it.
        {"in its mark", offBad + 2, 6},
    };
    for (const Case& c : acase) {
        std::string strBad = strPacked;
        for (size_t i = 0; i < 4; ++i)
            strBad[c.off + i] = static_cast<char>(strBad[c.off + i] ^ 0x5A);
        for (unsigned cThreads : {1u, 8u}) {
            SCOPED_TRACE(std::string(c.pszName) + ", threads " + std::to_string(cThreads));
            StringSink sink;
            const UnpackEnd end = Unpack(strBad, cThreads, sink);
            EXPECT_EQ(end.ulState, static_cast<ULONG>(SOURCE_DAMAGED));
            EXPECT_GE(end.offDamageIn, offBad);
            EXPECT_LE(end.offDamageIn, offBad + c.cbDamageSlack);
            EXPECT_TRUE(sink.str == strWant) << sink.str.size() << " bytes, not " << strWant.size();
        }
    }
}

TEST_F(Bzip2Unpack, ACutFileGivesItsWholeBlocks) {
    const std::string strFirst = Pack(Lines(1u << 20, 12), 1);
    const std::string strSecond = Pack(Lines(100000, 13), 9);
    const std::vector<ToolBlock> vBlocks = ToolBlocks(strFirst);
    ASSERT_GT(vBlocks.size(), 5u);
    const ToolBlock& b = vBlocks[3];
    const ToolBlock& bLast = vBlocks.back();
    struct Case {
        const char* pszName;
        size_t cbKept;
        ULONG ulState;
        std::string strWant;
    };
    const Case acase[] = {
        {"nothing", 0, SOURCE_ENDED, ""},  // an empty file is no damage
        {"in the header", 3, SOURCE_DAMAGED, ""},
        {"after the header", 4, SOURCE_DAMAGED, ""},
        {"in a block's data", static_cast<size_t>(b.bitMark + b.bitEnd) / 16, SOURCE_DAMAGED,
         BlocksBefore(vBlocks, 3)},
        {"in a block's mark", static_cast<size_t>(b.bitMark / 8) + 3, SOURCE_DAMAGED,
         BlocksBefore(vBlocks, 3)},
        {"in the mark after a block", static_cast<size_t>((b.bitEnd + 7) / 8) + 2, SOURCE_DAMAGED,
         BlocksBefore(vBlocks, 4)},
        {"in the stream's end mark", static_cast<size_t>((bLast.bitEnd + 7) / 8) + 2,
         SOURCE_DAMAGED, BlocksBefore(vBlocks, vBlocks.size())},
        {"in the stream's CRC", strFirst.size() - 2, SOURCE_DAMAGED,
         BlocksBefore(vBlocks, vBlocks.size())},
        {"after the first stream", strFirst.size(), SOURCE_ENDED,
         BlocksBefore(vBlocks, vBlocks.size())},
        {"in the second stream's header", strFirst.size() + 2, SOURCE_DAMAGED,
         BlocksBefore(vBlocks, vBlocks.size())},
    };
    const std::string strPacked = strFirst + strSecond;
    for (const Case& c : acase) {
        const std::string strCut = strPacked.substr(0, c.cbKept);
        for (unsigned cThreads : {1u, 8u}) {
            SCOPED_TRACE(std::string(c.pszName) + ", threads " + std::to_string(cThreads));
            StringSink sink;
            const UnpackEnd end = Unpack(strCut, cThreads, sink);
            EXPECT_EQ(end.ulState, c.ulState);
            EXPECT_LE(end.offDamageIn, c.cbKept);
            EXPECT_TRUE(sink.str == c.strWant)
                << sink.str.size() << " bytes, not " << c.strWant.size();
        }
    }
}

TEST_F(Bzip2Unpack, WhatIsNotBzip2IsDamageAtOnce) {
    const std::string strPacked = Pack(Lines(300000, 14), 1);
    struct Case {
        const char* pszName;
        std::string strIn;
        ULONGLONG offDamage;
    };
    const Case acase[] = {
        {"another format", "\x1f\x8b\x08\x00 plain bytes", 0},
        {"a bad level", "BZh0" + strPacked.substr(4), 0},
        {"bytes after the last stream", strPacked + "trailing", strPacked.size()},
        {"zeros after the last stream", strPacked + std::string(4096, '\0'), strPacked.size()},
        {"a header and nothing else", "BZh9" + RandomBytes(5u << 20, 15), 4},
    };
    for (const Case& c : acase) {
        SCOPED_TRACE(c.pszName);
        StringSink sink;
        const UnpackEnd end = Unpack(c.strIn, 4, sink);
        EXPECT_EQ(end.ulState, static_cast<ULONG>(SOURCE_DAMAGED));
        EXPECT_EQ(end.offDamageIn, c.offDamage);
        if (c.offDamage == 0) {
            EXPECT_TRUE(sink.str.empty());
        }
    }
}

TEST_F(Bzip2Unpack, ASinkThatStopsStopsEverything) {
    const std::string strLines = Lines(4u << 20, 16);
    const std::string strPacked = Pack(strLines, 1);
    for (unsigned cThreads : {1u, 8u}) {
        for (size_t cbStop : {size_t{1}, size_t{1} << 20}) {
            SCOPED_TRACE("threads " + std::to_string(cThreads) + ", " + std::to_string(cbStop));
            StringSink sink;
            sink.cbStop = cbStop;
            const UnpackEnd end = Unpack(strPacked, cThreads, sink);
            EXPECT_TRUE(end.fStopped);
            EXPECT_EQ(sink.cTakesAfterStop, 0);
            EXPECT_LT(sink.str.size(), strLines.size());
            EXPECT_EQ(strLines.compare(0, sink.str.size(), sink.str), 0);
        }
    }
}

}  // namespace
