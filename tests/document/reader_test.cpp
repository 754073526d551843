// The reader thread: the budget read during the open, the rest in the
// background, stopping, re-opening, rows waited for, files that change.
//
// The reader is held (pace SEM_INDEFINITE_WAIT) where a test must see the
// document while it is still loading, and released with pace 0.
#include "doc_fixture.h"
#include "support/testseam/testseam.h"

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Lines "line NNN" padded with dots to 99 characters, LF-terminated.
std::string NumberedLines(int cLines, char chPad = '.') {
    std::string s;
    for (int i = 0; i < cLines; ++i) {
        std::string line = std::string("line ").append(std::to_string(i));
        line.resize(99, chPad);
        s += line + "\n";
    }
    return s;
}

std::string ExpectedLine(int i, char chPad = '.') {
    std::string line = std::string("line ").append(std::to_string(i));
    line.resize(99, chPad);
    return line;
}

BOOL Complete() {
    ULONGLONG ullRows;
    ULONG ulWidth;
    BOOL fComplete = FALSE;
    EXPECT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
    return fComplete;
}

}  // namespace

TEST_F(DocTest, OpenReturnsAfterTheBudgetAndTheRestArrivesInTheBackground) {
    const std::string s = NumberedLines(2000);
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 51, &ullReady), 0);
    EXPECT_GE(ullReady, 51);
    EXPECT_LT(ullReady, 2000);
    EXPECT_FALSE(Complete());
    EXPECT_EQ(Row(50), ExpectedLine(50));

    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, 2000u);
    EXPECT_EQ(doc.cbRead, s.size());
    for (int i = 0; i < 2000; i += 137)
        EXPECT_EQ(Row(static_cast<ULONG>(i)), ExpectedLine(i));
}

// The default pace at the lowest priority still gets the file in.
TEST_F(DocTest, DefaultPaceLoadsTheFile) {
    SetReadPace(READ_PACE, TRUE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(NumberedLines(2000)).c_str(), 2, &ullReady), 0);
    EXPECT_EQ(doc.cbRead, ULONG(READ_PAGE)) << "the open read one block";
    EXPECT_EQ(Row(1999), ExpectedLine(1999)) << "waits for the reader's later blocks";
    EXPECT_TRUE(Complete());
}

TEST_F(DocTest, StopReaderDuringLoadingEndsItWithWhatWasRead) {
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(NumberedLines(2000)).c_str(), 51, &ullReady), 0);
    const ULONGLONG cbRead = doc.cbRead;
    StopReader();
    EXPECT_TRUE(Complete());
    EXPECT_EQ(doc.hFile, HFILE_NONE);
    EXPECT_EQ(doc.cbRead, cbRead);
    EXPECT_EQ(Row(0), ExpectedLine(0));
    EXPECT_EQ(Row(1999), "<none>") << "not waited for: loading has ended";
    StopReader();  // nothing open: returns at once
}

// A reader that rests between pages ends with the page that completes the
// file, so a file loaded to its end leaves no reader behind to read the next
// file beside that file's own reader.
TEST_F(DocTest, ReaderEndsWithTheLastPage) {
    SetReadPace(20, FALSE);
    for (int i = 0; i < 3; ++i) {
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(Write(NumberedLines(1200)).c_str(), 2, &ullReady), 0);
        EXPECT_LE(doc.cReaders.load(), 1);
        ASSERT_TRUE(WaitComplete());
        StopReader();
        DosRequestMutexSem(doc.hmtxDoc, SEM_INDEFINITE_WAIT);
        EXPECT_EQ(doc.cReaders.load(), 0) << "open " << i;
        DosReleaseMutexSem(doc.hmtxDoc);
    }
}

TEST_F(DocTest, SecondOpenWhileTheFirstStillLoads) {
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(NumberedLines(3000, 'a'), "first").c_str(), 51, &ullReady), 0);
    ASSERT_FALSE(Complete());
    ASSERT_EQ(OpenDocument(Write(NumberedLines(2500, 'b'), "second").c_str(), 51, &ullReady), 0);
    EXPECT_EQ(Row(0), ExpectedLine(0, 'b'));
    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, 2500u);
    EXPECT_EQ(Row(2499), ExpectedLine(2499, 'b'));
    EXPECT_EQ(Row(2500), "<none>");
}

// Another thread asking for rows not read yet waits for them, in the text
// and in the hex view.
TEST_F(DocTest, RowWaitedForOnAnotherThreadArrivesLater) {
    const std::string s = NumberedLines(2000);
    // A hex row does not wait: it is read where it lies.
    {
        SetViewMode(VIEW_TEXT);
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(Write(s).c_str(), 2, &ullReady), 0);
        SetViewMode(VIEW_HEX);
        EXPECT_LT(doc.cbRead, 199990u);
        EXPECT_EQ(Row(199990 / 16).substr(0, 12), " 0003:0d30  ");
        SetReadPace(0, FALSE);
        ASSERT_TRUE(WaitComplete());
    }
    for (ViewMode lMode : {VIEW_TEXT}) {
        SCOPED_TRACE(lMode);
        SetViewMode(VIEW_TEXT);
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(Write(s).c_str(), 2, &ullReady), 0);
        SetViewMode(lMode);
        const ULONG ulRow = lMode == VIEW_HEX ? 199990 / 16 : 1999;
        std::atomic<bool> fDone{false};
        std::string strRow;
        std::thread waiter([&] {
            strRow = Row(ulRow);
            fDone = true;
        });
        ::usleep(50000);
        EXPECT_FALSE(fDone) << "the row cannot exist before the reader goes on";
        SetReadPace(0, FALSE);
        waiter.join();
        if (lMode == VIEW_HEX)
            EXPECT_EQ(strRow.substr(0, 12), " 0003:0d30  ");
        else
            EXPECT_EQ(strRow, ExpectedLine(1999));
        ASSERT_TRUE(WaitComplete());
    }
}

TEST_F(DocTest, RowWaitedForGivesUpWhenTheReaderIsStopped) {
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(NumberedLines(2000)).c_str(), 2, &ullReady), 0);
    std::string strRow;
    std::thread waiter([&] { strRow = Row(1999); });
    ::usleep(20000);
    StopReader();
    waiter.join();
    EXPECT_EQ(strRow, "<none>");
}

// While loading, the last indexed line ends where reading has got to, not
// in the zero-filled pages after it.
TEST_F(DocTest, TextRowEndsWhereReadingHasGot) {
    const std::string s = std::string(READ_PAGE - 96, 'a') + "\n" + std::string(500, 'y') + "\nz";
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 2, &ullReady), 0);
    ASSERT_EQ(doc.cbRead, ULONG(READ_PAGE));
    EXPECT_EQ(Row(1), std::string(95, 'y'));
    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(Row(1), std::string(500, 'y'));
    EXPECT_EQ(Row(2), "z");
}

// Without a reader thread the document would never complete: the rest is
// read during the open instead.
TEST_F(DocTest, ReaderThatCannotStartIsReplacedByReadingAtOnce) {
    const std::string s = NumberedLines(5000);
    DosTestFailThreadCreation(TRUE);
    ULONGLONG ullReady = 0;
    const ULONG ulResult = OpenDocument(Write(s).c_str(), 2, &ullReady);
    DosTestFailThreadCreation(FALSE);
    ASSERT_EQ(ulResult, 0);
    EXPECT_TRUE(Complete());
    EXPECT_EQ(doc.cbRead, s.size());
    EXPECT_EQ(Row(4999), ExpectedLine(4999));
}

// A file that shrinks while it is read ends loading where its data ends:
// no rows made of bytes it never delivered.
TEST_F(DocTest, FileThatShrinksWhileLoadingEndsWhereItsDataEnds) {
    struct Case {
        off_t cbShrunk;
        ULONG ulHexRows;
    };
    const Case cases[] = {{5050, 316}, {2 * READ_PAGE, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbShrunk);
        SetViewMode(VIEW_TEXT);
        const std::string s = NumberedLines(2000);
        const std::string path = Write(s);
        SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument(path.c_str(), 2, &ullReady), 0);
        ASSERT_EQ(::truncate(path.c_str(), c.cbShrunk), 0);
        SetReadPace(0, FALSE);
        ASSERT_TRUE(WaitComplete());
        EXPECT_EQ(doc.cbRead, ULONG(c.cbShrunk));
        const ULONG ulLast = static_cast<ULONG>(doc.cLines - 1);
        EXPECT_EQ(LineStart(ulLast), ULONG(c.cbShrunk / 100 * 100));
        EXPECT_EQ(Row(ulLast), s.substr(LineStart(ulLast), c.cbShrunk % 100));

        SetViewMode(VIEW_HEX);
        ULONGLONG ullRows = 0;
        ULONG ulWidth = 0;
        BOOL fComplete = FALSE;
        ASSERT_EQ(QueryDocExtent(&ullRows, &ulWidth, &fComplete), 0);
        EXPECT_EQ(ullRows, c.ulHexRows);
        EXPECT_NE(Row(static_cast<ULONG>(ullRows - 1)), "<none>");
        EXPECT_EQ(Row(ullRows), "<none>");
    }
}

TEST_F(DocTest, FileThatGrowsIsReadToItsSizeAtOpen) {
    const std::string s = NumberedLines(2000);
    const std::string path = Write(s);
    SetReadPace(SEM_INDEFINITE_WAIT, FALSE);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(path.c_str(), 2, &ullReady), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(10000, 'G') << "\n";
    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cbRead, s.size());
    EXPECT_EQ(doc.cLines, 2000u);
    EXPECT_EQ(Row(1999), ExpectedLine(1999));
}

// Two row readers and the extent query run against the reader thread; the
// rows they get are the file's (ThreadSanitizer watches the rest). The last
// indexed line may still be cut where reading has got to.
TEST_F(DocTest, ConcurrentReadersSeeTheFileAsItArrives) {
    const int cLines = 3000;
    const std::string s = NumberedLines(cLines);
    ULONGLONG ullReady = 0;
    ASSERT_EQ(OpenDocument(Write(s).c_str(), 1, &ullReady), 0);
    std::atomic<int> cBad{0};
    auto fetchAll = [&](int iStart, int iStep) {
        for (int i = iStart; i >= 0 && i < cLines; i += iStep) {
            const std::string strRow = Row(static_cast<ULONG>(i));
            if (ExpectedLine(i).compare(0, strRow.size(), strRow) != 0)
                ++cBad;
        }
    };
    std::thread a(fetchAll, 0, 1);
    std::thread b(fetchAll, cLines - 1, -7);
    std::thread c([] {
        for (int i = 0; i < 200; ++i) {
            ULONGLONG ullRows;
            ULONG ulWidth;
            BOOL fComplete;
            QueryDocExtent(&ullRows, &ulWidth, &fComplete);
            ULONGLONG ullRow = 5;
            ConvertTopRow(&ullRow, TRUE);
        }
    });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(cBad, 0);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, ULONG(cLines));
    for (int i = 0; i < cLines; i += 101)
        EXPECT_EQ(Row(static_cast<ULONG>(i)), ExpectedLine(i));
}

// Opens following each other while the readers are at every stage: each
// open stops the previous reader, and what is shown is always the new file.
TEST_F(DocTest, OpensInQuickSuccessionHandOverCleanly) {
    const std::string a = Write(NumberedLines(4000, 'a'), "a");
    const std::string b = Write(NumberedLines(3000, 'b'), "b");
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const bool fHeld = i % 3 == 0;
        SetReadPace(fHeld ? SEM_INDEFINITE_WAIT : 0, FALSE);
        const bool fA = i % 2 == 0;
        ULONGLONG ullReady = 0;
        ASSERT_EQ(OpenDocument((fA ? a : b).c_str(), static_cast<ULONG>(2 + i % 5), &ullReady), 0);
        EXPECT_EQ(Row(0), ExpectedLine(0, fA ? 'a' : 'b'));
        if (!fHeld && i % 4 == 1) {  // a held reader would keep this waiting
            EXPECT_EQ(Row(fA ? 3999 : 2999), ExpectedLine(fA ? 3999 : 2999, fA ? 'a' : 'b'));
        }
    }
    SetReadPace(0, FALSE);
    ASSERT_TRUE(WaitComplete());
    EXPECT_EQ(doc.cLines, 3000u);
}
