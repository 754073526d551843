// A document whose file grows, is rewritten or cut after the open: the
// engine reads on past the size taken at the open, and tells a file whose
// bytes already read changed.
#include "doc_fixture.h"
#include "document/doc_internal.h"

#include <thread>

namespace {

ULONGLONG Rows() {
    ULONGLONG ull = 0;
    ULONG ulWidth = 0;
    BOOL fComplete = FALSE;
    EXPECT_EQ(QueryDocExtent(&ull, &ulWidth, &fComplete), 0);
    return ull;
}

class Growth : public DocTest {
protected:
    void Append(const std::string& path, const std::string& s) {
        std::ofstream(path, std::ios::binary | std::ios::app) << s;
    }
};

TEST_F(Growth, NewBytesAreIndexedAndAPartialLastLineGrows) {
    const std::string path = Write("a\nb\nhal");
    OpenWhole(path);
    EXPECT_EQ(Rows(), 3ull);
    EXPECT_EQ(Row(2), "hal");
    Append(path, "f\nc\r");
    EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(Row(2), "half");
    // The CR at the end may still get its LF: no row after it yet.
    EXPECT_EQ(Rows(), 4ull);
    Append(path, "\nd");
    EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(Rows(), 5ull);
    EXPECT_EQ(Row(3), "c");
    EXPECT_EQ(Row(4), "d");
    EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_UNCHANGED));
}

TEST_F(Growth, AGrowthPastTheCacheBlockAndTheReadAtOnceGoesToTheReader) {
    // Bytes beyond a cached block cut by the old end, and more than is read
    // at once: the reader thread takes over and every line arrives.
    std::string s;
    for (int i = 0; i < 1000; ++i)
        s += "line " + std::to_string(i) + "\n";
    const std::string path = Write(s);
    OpenWhole(path);
    EXPECT_EQ(Row(999), "line 999");
    std::string strMore;
    const int cMore = static_cast<int>((GROWTH_READ_NOW + CACHE_BLOCK) / 12 + 1000);
    for (int i = 1000; i < 1000 + cMore; ++i)
        strMore += "line " + std::to_string(i) + "\n";
    Append(path, strMore);
    EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
    // A row far on waits for the reader, as while loading.
    EXPECT_EQ(Row(999 + cMore), "line " + std::to_string(999 + cMore));
    ASSERT_TRUE(WaitComplete());
    // A terminator that ends the file starts no row.
    EXPECT_EQ(Rows(), 1000ull + cMore);
}

TEST_F(Growth, RewrittenOrCutFilesAreTold) {
    struct Case {
        const char* pszName;
        std::string strNew;
    };
    const std::string strOld = std::string(10000, 'a') + "\nend\n";
    std::string strLastChanged = strOld;
    strLastChanged[strLastChanged.size() - 2] = 'D';
    std::string strFirstChanged = strOld;
    strFirstChanged[0] = 'b';
    strFirstChanged.append("more\n");
    const Case aCases[] = {
        {"shorter", "abc\n"},
        {"first block changed, longer", strFirstChanged},
        {"last block changed, same size", strLastChanged},
        {"cut to nothing", ""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        const std::string path = Write(strOld);
        OpenWhole(path);
        {
            // Written in place: the document's handle sees the same file.
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f << c.strNew;
        }
        if (c.strNew.size() < strOld.size()) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.strNew.size())), 0);
        }
        EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_REPLACED));
    }
}

TEST_F(Growth, AnEmptyFileGrowsFromNothing) {
    // Opened at first or again under its name, an empty file is one empty
    // row that grows as the file is written.
    for (bool fReopen : {false, true}) {
        SCOPED_TRACE(fReopen);
        const std::string path = Write("", fReopen ? "again" : "first");
        ULONGLONG ullReady = 0;
        ASSERT_EQ(fReopen ? ReopenDocument(path.c_str(), 51, &ullReady)
                          : OpenDocument(path.c_str(), 51, &ullReady),
                  0);
        ASSERT_TRUE(WaitComplete());
        EXPECT_EQ(Rows(), 1ull);
        EXPECT_EQ(Row(0), "");
        Append(path, "first\n");
        EXPECT_EQ(CheckDocFile(), static_cast<ULONG>(DOC_GREW));
        ASSERT_TRUE(WaitComplete());
        EXPECT_EQ(Row(0), "first");
    }
}

TEST_F(Growth, RowsFetchedWhileTheFileGrowsAreWhole) {
    // Another thread fetches rows while the window's thread extends the
    // document: each row is a whole line as written or the last one as it
    // stands, never bytes of two states.
    const std::string path = Write("x 0\n");
    OpenWhole(path);
    std::atomic<bool> fStop{false};
    std::thread reader([&] {
        while (!fStop.load()) {
            const ULONGLONG c = Rows();
            for (ULONGLONG ull = 0; ull + 1 < c; ++ull)
                ASSERT_EQ(Row(ull), "x " + std::to_string(ull));
        }
    });
    for (int i = 1; i < 3000; ++i) {
        Append(path, "x " + std::to_string(i) + "\n");
        ASSERT_NE(CheckDocFile(), static_cast<ULONG>(DOC_REPLACED));
    }
    fStop = true;
    reader.join();
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(Row(2999 - 1), "x 2998");
}

}  // namespace
