// QueryRowsRead: the rows a caller can fetch without waiting for the reader,
// which the window's waits go by (in the hex view the row count comes from
// the file's size, long before its bytes are read).
#include "doc_fixture.h"

#include <cstdio>

namespace {

std::string Lines(int cLines) {
    std::string s;
    for (int i = 0; i < cLines; ++i)
        s += "row " + std::to_string(i) + " of the file, padded to be long enough\n";
    return s;
}

}  // namespace

TEST_F(DocTest, RowsReadFollowTheReaderInEveryMode) {
    const std::string s = Lines(3000);
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);

    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    ULONGLONG ullRead = 0;
    BOOL fComplete = TRUE;
    ASSERT_EQ(QueryRowsRead(&ullRead), 0);
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    ASSERT_FALSE(fComplete);
    EXPECT_EQ(ullRead, ullRows) << "the text views count the lines indexed";
    EXPECT_EQ(ullRead, doc.cLines);

    SetViewMode(VIEW_HEX);
    ASSERT_EQ(QueryRowsRead(&ullRead), 0);
    ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ullRows, (s.size() + 15) / 16);
    EXPECT_LT(doc.cbRead, s.size());
    // The file stays on disk: every hex row is read where it lies, also the
    // last one, far past what the reader has got to.
    EXPECT_EQ(ullRead, ullRows);
    const std::string strLast = Row(ullRows - 1);
    ASSERT_NE(strLast, "<none>");
    char szOffset[16];
    std::snprintf(szOffset, sizeof szOffset, " %04x:%04x", unsigned((ullRows - 1) * 16 >> 16),
                  unsigned((ullRows - 1) * 16 & 0xFFFF));
    EXPECT_EQ(strLast.substr(0, 10), szOffset);

    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    ASSERT_EQ(QueryRowsRead(&ullRead), 0);
    EXPECT_EQ(ullRead, ullRows);
    SetViewMode(VIEW_LINENUM);
    ASSERT_EQ(QueryRowsRead(&ullRead), 0);
    EXPECT_EQ(ullRead, 3000u);
}

TEST_F(DocTest, RowsReadWithoutADocument) {
    ULONGLONG ullRead = 7;
    FreeDocument();
    EXPECT_EQ(QueryRowsRead(nullptr), DOC_FAILED);
    // No file: whatever the lock says, nothing can be fetched.
    if (QueryRowsRead(&ullRead) == 0) {
        EXPECT_EQ(ullRead, 0u);
    } else {
        EXPECT_EQ(ullRead, 7u);
    }
}

// A file of one line longer than the open reads: the open returns with the
// line's beginning, and tells how much of the open line is read; a line of
// ordinary length under the same budget is read whole at the open.
TEST_F(DocTest, TheOpenReadsAtMostItsShareOfOneLongLine) {
    const std::string s = "start " + std::string(3 * OPEN_READ_MAX, 'x') + "\nafter\n";
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);
    ULONGLONG cbRead = 0, cbOpen = 0;
    ASSERT_EQ(QueryDocBytes(&cbRead, nullptr), 0);
    EXPECT_LE(cbRead, ULONGLONG(OPEN_READ_MAX + READ_BLOCK));
    EXPECT_EQ(ullReady, 1u);
    ASSERT_EQ(QueryOpenRowBytes(&cbOpen), 0);
    EXPECT_EQ(cbOpen, cbRead) << "all of it belongs to the one line still open";
    char ach[6];
    ULONG cbRow = 0;
    ASSERT_EQ(FetchRow(0, ach, sizeof ach, &cbRow), 0);
    EXPECT_EQ(std::string(ach, sizeof ach), "start ");

    SetReadPace(0, FALSE);
    BOOL fComplete = FALSE;
    ULONGLONG ullRows = 0;
    ULONG ulWidth = 0;
    for (int i = 0; i < 2000 && !fComplete; ++i) {
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
        if (!fComplete)
            DosSleep(5);
    }
    ASSERT_TRUE(fComplete);
    ASSERT_EQ(QueryOpenRowBytes(&cbOpen), 0);
    EXPECT_EQ(cbOpen, 0u) << "nothing is open once the file is read";
    EXPECT_EQ(Row(1), "after");
}
