// A temporary directory for the files a test opens, and a document reset
// around every test.
#pragma once

#include "document/doc_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/tempdir.h"

// Gives each test its own directory and leaves no document or reader behind. A test writes bytes
// to a file, opens it through OpenWhole, which returns once the reader is done, then compares rows
// or line starts. The document is global state, so the view mode is set back to text before each
// test.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kvtest::MakeTempDir("kvdoc-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }

    void TearDown() override {
        // The reader works on the document, so it stops before the document is freed.
        StopReader();
        FreeDocument();
        kvtest::RemoveTempDir(m_dir);
    }

    std::string Write(const std::string& bytes, const std::string& name = "f") {
        const std::string path = m_dir + "/" + name;
        // Binary mode keeps CR, LF and NUL bytes as given; the temporary stream closes the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Waits (bounded) until the reader has finished.
    static bool WaitComplete() {
        // 20000 sleeps of 1 ms give up after roughly 20 seconds.
        for (int i = 0; i < 20000; ++i) {
            ULONGLONG ullRows;
            ULONG ulWidth;
            BOOL fComplete = FALSE;
            if (QueryDocExtent(&ullRows, &ulWidth, &fComplete) == 0 && fComplete)
                return true;
            DosSleep(1);
        }
        return false;
    }

    // Opens the whole file (budget as given) and waits for the reader.
    static void OpenWhole(const std::string& path, ULONG ulBudget = 51) {
        ULONGLONG ullReady = 0;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(OpenDocument(path.c_str(), ulBudget, &ullReady), 0);
        ASSERT_TRUE(WaitComplete());
    }

    static std::string Row(ULONG ulRow, ULONG cbCapacity = ROW_BUFFER) {
        std::vector<char> buf(cbCapacity ? cbCapacity : 1);
        ULONG cb = 0;
        if (FetchRow(ulRow, buf.data(), cbCapacity, &cb) != 0)
            return "<none>";
        return std::string(buf.data(), cb);
    }

    static std::vector<ULONG> Index() {
        std::vector<ULONG> v(doc.cLines);
        for (ULONG ul = 0; ul < doc.cLines; ++ul)
            v[ul] = LineStart(ul);
        return v;
    }

    std::string m_dir;
};
