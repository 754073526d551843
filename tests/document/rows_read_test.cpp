// QueryRowsRead: the rows a caller can fetch without waiting for the reader,
// which the window's waits go by (in the hex view the row count comes from
// the file's size, long before its bytes are read).
#include "doc_fixture.h"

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
    ULONGLONG ulReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ulReady), 0);

    ULONGLONG ulRows = 0;
    ULONG ulWidth = 0;
    ULONGLONG ulRead = 0;
    BOOL fComplete = TRUE;
    ASSERT_EQ(QueryRowsRead(&ulRead), 0);
    ASSERT_EQ(QueryDocExtent(&ulRows, &ulWidth, &fComplete), 0);
    ASSERT_FALSE(fComplete);
    EXPECT_EQ(ulRead, ulRows) << "the text views count the lines indexed";
    EXPECT_EQ(ulRead, doc.cLines);

    SetViewMode(VIEW_HEX);
    ASSERT_EQ(QueryRowsRead(&ulRead), 0);
    ASSERT_EQ(QueryDocExtent(&ulRows, &ulWidth, &fComplete), 0);
    EXPECT_EQ(ulRows, (s.size() + 15) / 16);
    EXPECT_EQ(ulRead, (doc.cbRead + 15) / 16);
    EXPECT_LT(ulRead, ulRows);
    // The last row read is there at once; the one after it is not read yet.
    EXPECT_NE(Row(ulRead - 1), "<none>");

    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    ASSERT_EQ(QueryRowsRead(&ulRead), 0);
    EXPECT_EQ(ulRead, ulRows);
    SetViewMode(VIEW_LINENUM);
    ASSERT_EQ(QueryRowsRead(&ulRead), 0);
    EXPECT_EQ(ulRead, 3000u);
}

TEST_F(DocTest, RowsReadWithoutADocument) {
    ULONGLONG ulRead = 7;
    FreeDocument();
    EXPECT_EQ(QueryRowsRead(nullptr), DOC_FAILED);
    // No file: whatever the lock says, nothing can be fetched.
    if (QueryRowsRead(&ulRead) == 0) {
        EXPECT_EQ(ulRead, 0u);
    } else {
        EXPECT_EQ(ulRead, 7u);
    }
}

// A file of one line longer than the open reads: the open returns with the
// line's beginning, and tells how much of the open line is read; a line of
// ordinary length under the same budget is read whole at the open.
TEST_F(DocTest, TheOpenReadsAtMostItsShareOfOneLongLine) {
    const std::string s = "start " + std::string(3 * OPEN_READ_MAX, 'x') + "\nafter\n";
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ulReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ulReady), 0);
    ULONGLONG cbRead = 0, cbOpen = 0;
    ASSERT_EQ(QueryDocBytes(&cbRead, nullptr), 0);
    EXPECT_LE(cbRead, ULONGLONG(OPEN_READ_MAX + READ_BLOCK));
    EXPECT_EQ(ulReady, 1u);
    ASSERT_EQ(QueryOpenRowBytes(&cbOpen), 0);
    EXPECT_EQ(cbOpen, cbRead) << "all of it belongs to the one line still open";
    char ach[6];
    ULONG cbRow = 0;
    ASSERT_EQ(FetchRow(0, ach, sizeof ach, &cbRow), 0);
    EXPECT_EQ(std::string(ach, sizeof ach), "start ");

    SetReadPace(0, FALSE);
    BOOL fComplete = FALSE;
    ULONGLONG ulRows = 0;
    ULONG ulWidth = 0;
    for (int i = 0; i < 2000 && !fComplete; ++i) {
        ASSERT_EQ(QueryDocExtent(&ulRows, &ulWidth, &fComplete), 0);
        if (!fComplete)
            DosSleep(5);
    }
    ASSERT_TRUE(fComplete);
    ASSERT_EQ(QueryOpenRowBytes(&cbOpen), 0);
    EXPECT_EQ(cbOpen, 0u) << "nothing is open once the file is read";
    EXPECT_EQ(Row(1), "after");
}
