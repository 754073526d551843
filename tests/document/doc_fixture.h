// A temporary directory for the files a test opens, and a document reset
// around every test.
#pragma once

#include "document/document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/tempdir.h"

class DocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = kvtest::MakeTempDir("kvdoc-");
        ASSERT_FALSE(m_dir.empty());
        SetReadPace(0, FALSE);
        SetViewMode(VIEW_TEXT);
    }

    void TearDown() override
    {
        StopReader();
        FreeDocument();
        kvtest::RemoveTempDir(m_dir);
    }

    std::string Write(const std::string& bytes, const std::string& name = "f")
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Waits (bounded) until the reader has finished.
    static bool WaitComplete()
    {
        for (int i = 0; i < 20000; ++i) {
            USHORT usRows;
            USHORT usWidth;
            BOOL fComplete = FALSE;
            if (QueryDocExtent(&usRows, &usWidth, &fComplete) == 0 && fComplete)
                return true;
            DosSleep(1);
        }
        return false;
    }

    // Opens the whole file (budget as given) and waits for the reader.
    static void OpenWhole(const std::string& path, USHORT usBudget = 51)
    {
        USHORT usReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), usBudget, &usReady), 0);
        ASSERT_TRUE(WaitComplete());
    }

    static std::string Row(USHORT usRow, USHORT cbCapacity = ROW_BUFFER)
    {
        std::vector<char> buf(cbCapacity ? cbCapacity : 1);
        USHORT cb = 0;
        if (FetchRow(usRow, buf.data(), cbCapacity, &cb) != 0)
            return "<none>";
        return std::string(buf.data(), cb);
    }

    static std::vector<ULONG> Index()
    {
        return std::vector<ULONG>(doc.pulLineStart, doc.pulLineStart + doc.cLines);
    }

    std::string m_dir;
};
