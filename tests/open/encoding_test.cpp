// The code page kept with a file: a UTF-16 file opens as UTF-16 unless a
// page was chosen for it, the choice comes back after a restart, and the
// entries of files without one are stored as they always were.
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
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class EncodingTest : public ViewerTest {
protected:
    std::string Write(const std::string& name, const std::string& b) {
        const auto p = (m_dir / name).string();
        std::ofstream(p, std::ios::binary) << b;
        return p;
    }
    static void WaitLoaded() {
        for (int i = 0; i < 5000; ++i) {
            BOOL fComplete = FALSE;
            QueryDocExtent(nullptr, nullptr, &fComplete);
            if (fComplete)
                break;
            usleep(1000);
        }
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
    }
    static std::string Row(ULONGLONG r) {
        std::vector<char> buf(4096);
        ULONG cb = 0;
        if (FetchRow(r, buf.data(), static_cast<ULONG>(buf.size()), &cb) != 0)
            return "<none>";
        return std::string(buf.data(), cb);
    }
    static bool Checked(USHORT us) {
        return WinSendMsg(MainMenu(), MM_QUERYITEMATTR, MPFROM2SHORT(us, TRUE),
                          MPFROMSHORT(MIA_CHECKED)) != 0;
    }
};

std::string U16Le(const std::string& s) {
    std::string out;
    for (char c : s) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

ULONG Le32(const std::vector<BYTE>& b, size_t off) {
    ULONG v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// The entries of a stored Filelist: path, offset and length.
struct StoredEntryAt {
    std::string path;
    size_t ib;
    size_t cb;
};
std::vector<StoredEntryAt> Entries(const std::vector<BYTE>& list) {
    std::vector<StoredEntryAt> v;
    size_t ib = 0;
    while (ib + 16 < list.size()) {
        const ULONG ulNext = Le32(list, ib);
        v.push_back({std::string(reinterpret_cast<const char*>(list.data() + ib + 16)), ib,
                     (ulNext ? ulNext : list.size()) - ib});
        if (ulNext == 0 || ulNext <= ib)
            break;
        ib = ulNext;
    }
    return v;
}

TEST_F(EncodingTest, Utf16OpensAsUtf16UnlessAPageWasChosenForTheFile) {
    const std::string t = MakeFile("t.txt", 30, 10);
    const std::string p = MakeFile("p.txt", 30, 10);
    const std::string u = Write("u.txt", U16Le("alpha\r\nbeta\r\n"));
    const std::string m = Write("m.txt", "\xEF\xBB\xBFmarked\n");
    SetReadPace(0, FALSE);
    Start({t});
    WaitLoaded();
    Command(IDM_CP_850);
    // A UTF-8 file with a mark opens in UTF-8 without it.
    OpenByDrop(m);
    WaitLoaded();
    EXPECT_EQ(Row(0), "marked");
    EXPECT_EQ(usCodePage, CP_UTF8);
    OpenByDrop(u);
    WaitLoaded();
    EXPECT_EQ(Row(0), "alpha");
    EXPECT_EQ(usCodePage, CP_UTF8);
    EXPECT_TRUE(Checked(IDM_CP_1202));
    // Chosen for this file: its bytes as they are.
    Command(IDM_CP_850);
    WaitLoaded();
    EXPECT_EQ(Row(0), std::string("a\0l\0p\0h\0a\0", 10));
    EXPECT_TRUE(Checked(IDM_CP_850));
    EXPECT_FALSE(Checked(IDM_CP_1202));
    // The next file without a page of its own gets the page in force back.
    OpenByDrop(p);
    WaitLoaded();
    EXPECT_EQ(usCodePage, 850);
    // Previous brings u.txt back in its page.
    Command(IDM_PREVIOUS);
    WaitLoaded();
    ASSERT_EQ(std::string(szCurrentFile), u);
    EXPECT_EQ(Row(0), std::string("a\0l\0p\0h\0a\0", 10));

    // The list keeps u.txt's page in its entry's tail; m.txt's entry has
    // no tail, as before.
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    const std::vector<BYTE> list = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    bool fSawU = false, fSawM = false;
    for (const StoredEntryAt& e : Entries(list)) {
        const size_t ibTail = e.ib + 16 + e.path.size() + 1;
        if (e.path == u) {
            fSawU = true;
            ASSERT_GE(list.size(), ibTail + 6);
            EXPECT_EQ(list[ibTail], FLT_CODEPAGE);
            EXPECT_EQ(list[ibTail + 1], 4);
            EXPECT_EQ(Le32(list, ibTail + 2), 850u);
        } else if (e.path == m) {
            fSawM = true;
            EXPECT_EQ(e.cb, (16 + m.size() + 1 + 3) & ~size_t{3});
        }
    }
    EXPECT_TRUE(fSawU);
    EXPECT_TRUE(fSawM);

    // After a restart u.txt comes back in 850, not as UTF-16.
    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    SetReadPace(0, FALSE);
    Start();
    WaitLoaded();
    ASSERT_EQ(std::string(szCurrentFile), u);
    EXPECT_EQ(QueryDocEncoding(), static_cast<ULONG>(DOCENC_BYTES));
    EXPECT_EQ(usCodePage, 850);
    EXPECT_EQ(Row(0), std::string("a\0l\0p\0h\0a\0", 10));
    // And a UTF-16 choice comes back as UTF-16.
    Command(IDM_CP_1200);
    WaitLoaded();
    // Read the other way round: its CR LF units are none, one row.
    EXPECT_EQ(Row(0).substr(0, 15),
              std::string("\xE6\x84\x80\xE6\xB0\x80\xE7\x80\x80\xE6\xA0\x80\xE6\x84\x80"));
    EXPECT_TRUE(Checked(IDM_CP_1200));
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    EndApplication();
    ResetViewerState();
    TestSeamEnable();
    SetReadPace(0, FALSE);
    Start();
    WaitLoaded();
    ASSERT_EQ(std::string(szCurrentFile), u);
    EXPECT_EQ(QueryDocEncoding(), static_cast<ULONG>(DOCENC_UTF16BE));
    EXPECT_TRUE(Checked(IDM_CP_1200));
}

}  // namespace
