// A signal (SIGTERM, SIGINT) while a dialog of the viewer is open: the
// state is saved once, at a moment when it is whole, and nothing the
// dialog would have started runs after the save. And the pointer the user
// sees while the start-up Open dialog is up.

#include "viewer_fixture.h"

#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

#include "platform/pmshapi/pmshapi.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"

#include <QApplication>
#include <QCursor>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The paths of the stored Filelist, in stored order (the shown file last).
std::vector<std::string> StoredPaths() {
    Bytes b = Stored(PRF_APPNAME, PRF_KEY_FILELIST);
    std::vector<std::string> v;
    for (size_t off = 0; off + sizeof(FileListEntry) < b.size();) {
        FileListEntry e;
        std::memcpy(&e, b.data() + off, sizeof e);
        v.emplace_back(reinterpret_cast<const char*>(b.data() + off + sizeof e));
        if (e.ulNext <= off)
            break;
        off = e.ulNext;
    }
    return v;
}

// The user is in the dialog when the signal comes: the answer raises it and
// runs the dialog's own loop, where the program hears it.
void SignalInDialog(HWND hwndDlg) {
    raise(SIGTERM);
    WinProcessDlg(hwndDlg);
}

TEST_F(ViewerTest, ASignalWhilePickIsOpenSavesAndLoadsNothing) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    Start({a});
    OpenByDrop(b);
    ASSERT_EQ(HistoryPaths(), std::vector<std::string>{a});

    TestSeamOnDialog(SignalInDialog);
    Command(IDM_PICK);
    // Saved with b shown; the dialog's end took nothing back from the list.
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(std::string(szCurrentFile), b);
    EXPECT_EQ(Title(), "KIVPM : " + b);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{a});
    QMSG qmsg;
    EXPECT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    RunMessageLoop();
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{a, b}));
}

// Started with a pattern, the signal comes while the Open dialog is up: the
// window is still being made, so the save waits for the loop and stores the
// placement the window was given, not where the shell put it first.
TEST_F(ViewerTest, ASignalWhileTheStartupDialogIsOpenSavesTheWholeWindow) {
    std::string c = MakeFile("c.txt");
    StoreProfile({{c, 12, 0, VIEW_TEXT}});
    const PlacementRecord rec{0, 300, 400, 100, 50, 0, 0};
    ASSERT_TRUE(
        PrfWriteProfileData(HINI_USERPROFILE, PRF_APPNAME, PRF_KEY_WINDOW, &rec, sizeof rec));

    TestSeamOnFileDialog(SignalInDialog);
    Start({(m_dir / "*.txt").string()});
    RunMessageLoop();
    Bytes w = Stored(PRF_APPNAME, PRF_KEY_WINDOW);
    ASSERT_EQ(w.size(), sizeof rec);
    PlacementRecord recStored;
    std::memcpy(&recStored, w.data(), sizeof rec);
    EXPECT_EQ(recStored.x, rec.x);
    EXPECT_EQ(recStored.y, rec.y);
    EXPECT_EQ(recStored.cx, rec.cx);
    EXPECT_EQ(recStored.cy, rec.cy);
    EXPECT_EQ(StoredPaths(), std::vector<std::string>{c});
}

Qt::CursorShape PointerSeen() {
    const QCursor* pc = QApplication::overrideCursor();
    return pc ? pc->shape() : Qt::ArrowCursor;
}

// The window is still being made (the wait pointer), but the user choosing
// a file sees the normal pointer; the start-up ends with it too.
TEST_F(ViewerTest, TheStartupOpenDialogShowsTheNormalPointer) {
    std::string a = MakeFile("a.txt");
    for (const std::string& arg : {(m_dir / "*.txt").string(), m_dir.string()}) {
        SCOPED_TRACE(arg);
        Qt::CursorShape shape = Qt::WaitCursor;
        TestSeamOnFileDialog([&](HWND hwndDlg) {
            shape = PointerSeen();
            TestSeamChooseFile(hwndDlg, a.c_str());
        });
        Start({"-n", arg});
        EXPECT_EQ(shape, Qt::ArrowCursor);
        EXPECT_EQ(std::string(szCurrentFile), a);
        EXPECT_EQ(PointerSeen(), Qt::ArrowCursor);
        EndApplication();
    }
}

}  // namespace
