// The wrapped view's setting and its place inside a wrapped line, kept in
// the profile and read back by the next start; without them the records
// stay as they were.
#include "viewer_fixture.h"

#include "document/document.h"
#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "state/state.h"
#include "view/view.h"

#include "support/testseam/testseam.h"
#include "support/viewer_state.h"
#include "platform/pmwin/pmwin.h"

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

ULONG Le32(const std::vector<BYTE>& b, size_t off) {
    ULONG v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

void WaitLoaded() {
    for (int i = 0; i < 5000; ++i) {
        BOOL fComplete = FALSE;
        QueryDocExtent(nullptr, nullptr, &fComplete);
        if (fComplete)
            break;
        usleep(1000);
    }
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
}

void Save() {
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
}

TEST_F(ViewerTest, TheWrappedPlaceInsideALineComesBackAfterARestart) {
    const std::string a = MakeFile("a.txt", 200, 3000);
    Start({a});
    WaitLoaded();
    Command(IDM_WRAP);
    ASSERT_TRUE(fWrapLines);
    ASSERT_TRUE(ShowPlace(50, 0));
    vs.ullTopSub = 1234;
    Save();
    // The settings: the layout, the format's word (the default) and the
    // flags word with wrapping's bit (SETF_WRAP, 4).
    const std::vector<BYTE> s = Stored(PRF_APPNAME, PRF_KEY_SETTINGS);
    ASSERT_EQ(s.size(), 92u);
    EXPECT_EQ(Le32(s, 84), 0u);
    EXPECT_EQ(Le32(s, 88), 4u);
    // The entry's tail holds the place inside the line.
    const std::vector<BYTE> list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    const size_t ibTail = 16 + a.size() + 1;
    ASSERT_GE(list.size(), ibTail + 10);
    EXPECT_EQ(Le32(list, 4), 50u);
    EXPECT_EQ(list[ibTail], FLT_TOPSUB);
    EXPECT_EQ(list[ibTail + 1], 8);
    ULONGLONG ullSub = 0;
    std::memcpy(&ullSub, list.data() + ibTail + 2, 8);
    EXPECT_EQ(ullSub, 1234u);

    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    SetReadPace(0, FALSE);
    Start();
    WaitLoaded();
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_TRUE(fWrapLines);
    EXPECT_EQ(vs.ullTopRow, 50u);
    // At the start of the screen row that holds it, wherever the paint put it.
    EXPECT_LE(vs.ullTopSub, 1234u);
    EXPECT_GT(vs.ullTopSub + 400, 1234u);
}

TEST_F(ViewerTest, WrapTurnedOffLeavesTheRecordsAsBefore) {
    const std::string a = MakeFile("a.txt", 200, 300);
    Start({a});
    WaitLoaded();
    Command(IDM_WRAP);
    Command(IDM_WRAP);
    ASSERT_FALSE(fWrapLines);
    ASSERT_TRUE(ShowPlace(50, 0));
    Save();
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_SETTINGS).size(), 84u);
    // Header, path, terminator and padding: no tail.
    EXPECT_EQ(Stored(PRF_APPNAME, PRF_KEY_FILELIST).size(), (16 + a.size() + 1 + 3) & ~size_t{3});
}

}  // namespace
