/*
 * Runs the real main window inside a fresh temporary directory that serves as both working
 * directory and profile home. SetUp clears the viewer's global state and points the environment
 * there before anything reads the profile; a test may then fill the profile, and Start creates the
 * window from a command line. The other helpers send messages to that window or read its globals
 * and stored records. TearDown ends the application before the directory goes.
 */
#include "viewer_fixture.h"

#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "support/viewer_state.h"

#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmshapi/pmshapi.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/screens.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

void ViewerTest::SetUp() {
    ResetViewerState();
    m_dir = kvtest::MakeTempDir("kvview");
    ASSERT_FALSE(m_dir.empty());
    ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    ::unsetenv("KIVPM2TOP");
    fs::current_path(m_dir);
    TestSeamEnable();
}

void ViewerTest::TearDown() {
    EndApplication();
    std::error_code ec;
    // The process must not stand in the directory about to be removed; the error code keeps a
    // failure from throwing.
    fs::current_path(fs::temp_directory_path(), ec);
    kvtest::RemoveTempDir(m_dir);
}

// Lines run through the letters a to z and start again after 26. With the defaults the file has
// 1000 times 301, or 301000, bytes.
std::string ViewerTest::MakeFile(const std::string& name, int cLines, int cchLine) {
    fs::path p = m_dir / name;
    std::ofstream out(p);
    for (int i = 0; i < cLines; ++i)
        out << std::string(static_cast<size_t>(cchLine), 'a' + i % 26) << '\n';
    return p.string();
}

std::string ViewerTest::MakeDir(const std::string& name) {
    fs::create_directories(m_dir / name);
    return (m_dir / name).string();
}

std::vector<BYTE> Stored(PCSZ app, PCSZ key) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &cb))
        return {};
    std::vector<BYTE> b(cb);
    PrfQueryProfileData(HINI_USERPROFILE, app, key, b.data(), &cb);
    return b;
}

// HistoryPush puts each entry in front, so the vector is walked backwards: for {a, b} it pushes b,
// then a. The history is emptied afterwards, leaving the entries in the profile alone.
void ViewerTest::StoreProfile(const std::vector<Remembered>& mostRecentFirst) {
    HistoryClear();
    for (auto it = mostRecentFirst.rbegin(); it != mostRecentFirst.rend(); ++it)
        ASSERT_TRUE(HistoryPush(it->path.c_str(), it->usTop, it->usHorz, it->lMode));
    ULONG cb = WriteFileList();
    HistoryClear();
    BYTE abFont[CB_FATTRS] = {};
    ASSERT_TRUE(WriteSettings(abFont, 10, 15, -1, 850, 8, 0, cb));
}

void ViewerTest::Start(const std::vector<std::string>& args) {
    m_args = {"kivpm"};
    m_args.insert(m_args.end(), args.begin(), args.end());
    m_argv.clear();
    // Pointers are taken once m_args is complete, since growing it would move the strings. Both
    // vectors are members, so argv stays valid after Start returns.
    for (auto& s : m_args)
        m_argv.push_back(s.data());
    m_argv.push_back(nullptr);
    ASSERT_TRUE(CreateMainWindow(static_cast<int>(m_args.size()), m_argv.data()));
    ASSERT_NE(hwndClient, NULLHANDLE);
}

std::vector<std::string> ViewerTest::HistoryPaths() {
    std::vector<std::string> v;
    for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
        v.emplace_back(p->pszPath);
    return v;
}

std::string ViewerTest::Title() {
    char sz[CCHTITLE] = {};
    WinQueryWindowText(hwndFrame, sizeof sz, sz);
    return sz;
}

bool ViewerTest::MenuEnabled(USHORT usId) {
    ULONG ul = LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(usId, TRUE),
                                     MPFROMSHORT(MIA_DISABLED)));
    return (ul & MIA_DISABLED) == 0;
}

void ViewerTest::Command(USHORT usCmd) {
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(usCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void ViewerTest::OpenByDrop(const std::string& path) {
    WinSendMsg(hwndClient, UM_OPENFILE, MPFROMP(path.c_str()), MPVOID);
}

void ViewerTest::Settle() {
    // Handling one event can queue another, hence several rounds.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

int main(int argc, char** argv) {
    // A 1024 by 768 screen, as the placement examples assume.
    return kvtest::RunTestsOnScreens(
        argc, argv,
        R"({"screens":[{"name":"s","x":0,"y":0,"width":1024,"height":768,"dpi":96,"dpr":1}]})");
}
