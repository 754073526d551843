// The start-up file from the command line, the Open command, drops on the
// main window and the drag-over answers.

#include "viewer_fixture.h"

#include "history/history.h"
#include "open/open.h"
#include "open/open_internal.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// ------------------------------------------------------------ command line

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // $A an existing file, $M a missing one,
                                    // $D a directory, $P a pattern in it
    const char* dialogAnswer;       // "" no dialog expected, "cancel", or $A
    const char* shown;              // the loaded file ("" for none)
    const char* current;            // szCurrentFile afterwards
    std::vector<std::string> history;
    const char* dialogStart;  // directory/pattern the dialog showed
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTest : public ViewerTest, public ::testing::WithParamInterface<CommandLineCase> {
protected:
    std::string Expand(const std::string& s) {
        std::string r = s;
        auto sub = [&](const char* key, const std::string& val) {
            for (size_t p; (p = r.find(key)) != std::string::npos;)
                r.replace(p, 2, val);
        };
        sub("$A", m_a);
        sub("$O", m_old);
        sub("$M", (m_dir / "missing.txt").string());
        sub("$P", m_d + "/*.txt");
        sub("$D", m_d);
        return r;
    }
    std::string m_a, m_old, m_d;
};

TEST_P(CommandLineTest, ChoosesTheStartupFile) {
    const CommandLineCase& c = GetParam();
    m_a = MakeFile("a.txt");
    m_old = MakeFile("old.txt");
    m_d = MakeDir("docs");
    StoreProfile({{m_old, 7, 24, VIEW_LINENUM}});
    std::string answer = c.dialogAnswer;
    if (answer == "cancel") {
        TestSeamAnswerFileDialog(nullptr);
    } else if (!answer.empty()) {
        std::string path = Expand(answer);
        TestSeamAnswerFileDialog(path.c_str());
    }
    std::vector<std::string> args;
    for (const auto& a : c.args)
        args.push_back(Expand(a));
    Start(args);

    std::string shown = Expand(c.shown);
    EXPECT_EQ(fFileLoaded != 0, !shown.empty());
    EXPECT_EQ(std::string(szCurrentFile), Expand(c.current));
    EXPECT_EQ(Title(), shown.empty() ? "Talvex 32-bit KIV for PM" : "KIVPM : " + shown);
    std::vector<std::string> history;
    for (const auto& h : c.history)
        history.push_back(Expand(h));
    EXPECT_EQ(HistoryPaths(), history);
    EXPECT_EQ(MenuEnabled(IDM_PICK), !history.empty());
    EXPECT_EQ(MenuEnabled(IDM_FILEINFO), !shown.empty());

    const auto& dialogs = TestSeamFileDialogsShown();
    if (answer.empty()) {
        EXPECT_TRUE(dialogs.empty());
    } else {
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].strTitle, "Open File");
        EXPECT_EQ(dialogs[0].strDirectory + "/" + dialogs[0].strPattern, Expand(c.dialogStart));
        EXPECT_EQ(dialogs[0].usWindowId, 7000);
        EXPECT_TRUE(dialogs[0].fHelpButton);
    }
    if (shown == m_old) {
        // Taken back from the list at its place and mode.
        EXPECT_EQ(vs.ullTopRow, 7);
        EXPECT_EQ(vs.ulHorzOffset, 24);
        EXPECT_EQ(QueryViewMode(), VIEW_LINENUM);
    } else if (!shown.empty()) {
        EXPECT_EQ(vs.ullTopRow, 0);
        EXPECT_EQ(QueryViewMode(), VIEW_TEXT);
    }
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"none", {}, "", "$O", "$O", {}, ""},
        CommandLineCase{"n", {"-n"}, "", "", "", {}, ""},
        CommandLineCase{"N", {"-N"}, "", "", "", {}, ""},
        CommandLineCase{"nothing", {"-nothing"}, "", "", "", {}, ""},
        CommandLineCase{"x", {"-x"}, "", "", "-x", {"$O"}, ""},
        CommandLineCase{"file", {"$A"}, "", "$A", "$A", {"$O"}, ""},
        CommandLineCase{"n_file", {"-n", "$A", "$M"}, "", "$A", "$A", {}, ""},
        CommandLineCase{"missing", {"$M"}, "", "", "$M", {"$O"}, ""},
        CommandLineCase{"pattern_cancel", {"$P"}, "cancel", "$O", "$O", {}, "$D/*.txt"},
        CommandLineCase{"pattern_cancel_n", {"-n", "$P"}, "cancel", "", "$P", {}, "$D/*.txt"},
        CommandLineCase{"pattern_ok", {"$P"}, "$A", "$A", "$A", {"$O"}, "$D/*.txt"},
        CommandLineCase{"dir_cancel", {"$D"}, "cancel", "$O", "$O", {}, "$D/*"},
        CommandLineCase{"dir_ok", {"$D"}, "$A", "$A", "$A", {"$O"}, "$D/*"},
        CommandLineCase{"too_long", {kLong}, "", "", "", {"$O"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ Open command

TEST_F(ViewerTest, OpenABABLeavesBShownAndABAOnTheList) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    Start({"-n"});
    EXPECT_FALSE(MenuEnabled(IDM_PICK));
    for (const std::string& p : {a, b, a, b}) {
        TestSeamAnswerFileDialog(p.c_str());
        Command(IDM_OPEN);
    }
    EXPECT_EQ(std::string(szCurrentFile), b);
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(Title(), "KIVPM : " + b);
    EXPECT_EQ(HistoryPaths(), (std::vector<std::string>{a, b, a}));
    EXPECT_TRUE(MenuEnabled(IDM_PICK));
    EXPECT_TRUE(MenuEnabled(IDM_PREVIOUS));
    EXPECT_TRUE(MenuEnabled(IDM_FILEINFO));

    const auto& dialogs = TestSeamFileDialogsShown();
    ASSERT_EQ(dialogs.size(), 4u);
    // The first starts with "*", the others with the shown file's name.
    EXPECT_EQ(dialogs[0].strPattern, "*");
    EXPECT_EQ(dialogs[1].strFileName, "a.txt");
    EXPECT_EQ(dialogs[1].strDirectory, m_dir.string());
}

TEST_F(ViewerTest, OpenCancelChangesNothingAndADirectoryOpensTheDialogInside) {
    std::string a = MakeFile("a.txt");
    std::string d = MakeDir("sub");
    std::string c = MakeFile("sub/c.txt");
    Start({a});
    vs.ullTopRow = 5;
    TestSeamAnswerFileDialog(nullptr);
    Command(IDM_OPEN);
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_TRUE(HistoryIsEmpty());
    EXPECT_EQ(vs.ullTopRow, 5);

    TestSeamAnswerFileDialog(d.c_str());
    TestSeamAnswerFileDialog(c.c_str());
    Command(IDM_OPEN);
    const auto& dialogs = TestSeamFileDialogsShown();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[2].strDirectory, d);
    EXPECT_EQ(dialogs[2].strPattern, "*");
    EXPECT_EQ(std::string(szCurrentFile), c);
    // The file left goes on the list with its place.
    ASSERT_NE(HistoryFront(), nullptr);
    EXPECT_EQ(std::string(HistoryFront()->pszPath), a);
    EXPECT_EQ(HistoryFront()->ullTopRow, 5);
}

TEST_F(ViewerTest, AfterACancelledStartupPatternOpenStartsThereAndPushesThePattern) {
    std::string d = MakeDir("docs");
    std::string a = MakeFile("docs/a.txt");
    std::string pattern = d + "/*.txt";
    TestSeamAnswerFileDialog(nullptr);
    Start({"-n", pattern});
    EXPECT_FALSE(fFileLoaded);
    TestSeamAnswerFileDialog(a.c_str());
    Command(IDM_OPEN);
    const auto& dialogs = TestSeamFileDialogsShown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].strDirectory, d);
    EXPECT_EQ(dialogs[1].strPattern, "*.txt");
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_EQ(HistoryPaths(), std::vector<std::string>{pattern});
}

// ------------------------------------------------- files that cannot be shown

enum class Route { Drop, OpenDialog };

struct UnshownCase {
    const char* name;
    Route route;
    const char* reason;  // the box's second line
};

void PrintTo(const UnshownCase& c, std::ostream* os) {
    *os << c.name;
}

class UnshownFileTest : public ViewerTest, public ::testing::WithParamInterface<UnshownCase> {
protected:
    // The file the case names, made in the temp directory.
    std::string Make(const std::string& name) {
        const std::string path = (m_dir / name).string();
        if (name == "procmem")
            return "/proc/self/mem";  // reports size 0, and a read fails
        if (name == "dir") {
            MakeDir(name);
        } else if (name == "device") {
            return "/dev/null";
        } else if (name == "unreadable") {
            MakeFile(name, 3);
            std::filesystem::permissions(path, std::filesystem::perms::none);
            // Root reads any file: the open is tried as another user.
            std::filesystem::permissions(m_dir, std::filesystem::perms::all);
        }
        return path;
    }
};

TEST_P(UnshownFileTest, TheBoxNamesTheReasonAndTheShownFileStays) {
    const UnshownCase& c = GetParam();
    const std::string a = MakeFile("a.txt", 500, 20), b = MakeFile("b.txt", 10, 20);
    const std::string path = Make(c.name);
    Start({"-n", b});
    // b on the list, a shown; the source of a drop hears whether it was taken.
    ASSERT_EQ(LONGFROMMR(WinSendMsg(hwndClient, UM_OPENFILE, MPFROMP(a.c_str()), MPVOID)), 0);
    for (int i = 0; i < 40; ++i)
        WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                   MPFROM2SHORT(0, SB_LINEDOWN));
    Command(IDM_VIEW_LINENUM);
    ASSERT_EQ(vs.ullTopRow, 40u);
    const auto history = HistoryPaths();

    const bool fAsOther = std::string(c.name) == "unreadable" && ::geteuid() == 0;
    if (fAsOther) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    if (c.route == Route::Drop) {
        EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndClient, UM_OPENFILE, MPFROMP(path.c_str()), MPVOID)),
                  DROP_REFUSED);
    } else {
        TestSeamAnswerFileDialog(path.c_str());
        Command(IDM_OPEN);
    }
    if (fAsOther) {
        ASSERT_EQ(::seteuid(0), 0);
    }

    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, path + " cannot be shown.\n" + c.reason);
    EXPECT_EQ(boxes[0].strCaption, "Talvex 32-bit KIV for PM");
    EXPECT_EQ(boxes[0].flStyle, ULONG(MB_OK | MB_WARNING));
    EXPECT_EQ(boxes[0].hwndOwner, hwndClient);
    // Nothing changed: the file, its place and mode, the list, the menus.
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(std::string(szCurrentFile), a);
    EXPECT_EQ(Title(), "KIVPM : " + a);
    EXPECT_EQ(vs.ullTopRow, 40u);
    EXPECT_EQ(QueryViewMode(), VIEW_LINENUM);
    EXPECT_EQ(HistoryPaths(), history);
    EXPECT_TRUE(MenuEnabled(IDM_FILEINFO));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnshownFileTest,
    ::testing::Values(
        UnshownCase{"missing", Route::Drop, "There is no such file."},
        UnshownCase{"dir", Route::Drop, "It is a directory."},
        UnshownCase{"device", Route::OpenDialog,
                    "It cannot be read: reading it is not permitted, or it is not a regular file "
                    "(a socket or a device)."},
        UnshownCase{"unreadable", Route::OpenDialog,
                    "It cannot be read: reading it is not permitted, or it is not a regular file "
                    "(a socket or a device)."},
        UnshownCase{"procmem", Route::OpenDialog,
                    "It cannot be read: reading it is not permitted, or it is not a regular file "
                    "(a socket or a device)."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file opens empty, and a file that reports size 0 but has
// content (those of /proc) is read to its end: neither is refused for lack
// of memory.
TEST_F(ViewerTest, EmptyAndSizelessFilesOpen) {
    const std::string empty = (m_dir / "empty.txt").string();
    std::ofstream(empty).close();
    std::string cpuinfo;
    {
        std::ifstream in("/proc/cpuinfo");
        std::getline(in, cpuinfo);
    }
    struct Case {
        std::string path;
        std::string row0;  // the first row's text, from its start
        bool fMore;        // more than one row
    };
    const Case aCases[] = {
        {empty, "", false},
        {"/proc/cpuinfo", cpuinfo.substr(0, cpuinfo.find('\t')), true},
        {"/proc/self/maps", "", true},
    };
    const std::string b = MakeFile("b.txt", 10, 20);
    Start({"-n", b});
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.path);
        TestSeamAnswerFileDialog(c.path.c_str());
        Command(IDM_OPEN);
        EXPECT_TRUE(TestSeamMessageBoxesShown().empty())
            << TestSeamMessageBoxesShown().front().strText;
        EXPECT_TRUE(fFileLoaded);
        EXPECT_EQ(std::string(szCurrentFile), c.path);
        EXPECT_EQ(Title(), "KIVPM : " + c.path);
        WaitForViewRows(~0ull);
        CHAR ach[256];
        ULONG cb = 0;
        ASSERT_EQ(FetchRow(0, ach, sizeof ach, &cb), 0);
        const std::string row0(ach, cb);
        EXPECT_EQ(row0.substr(0, c.row0.size()), c.row0);
        EXPECT_EQ(row0.empty(), c.path == empty) << row0;
        ULONGLONG ullRows = 0;
        ASSERT_EQ(QueryDocExtent(&ullRows, nullptr, nullptr), 0);
        EXPECT_EQ(ullRows > 1, c.fMore) << ullRows;
    }
}

// At start-up there is nothing to keep: the window stays empty with the
// product title, and the box says why.
TEST_F(ViewerTest, AStartupFileThatCannotBeShownIsNamedInABox) {
    const std::string m = (m_dir / "gone.txt").string();
    Start({"-n", m});
    EXPECT_FALSE(fFileLoaded);
    EXPECT_EQ(Title(), "Talvex 32-bit KIV for PM");
    EXPECT_FALSE(MenuEnabled(IDM_FILEINFO));
    const auto& boxes = TestSeamMessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, m + " cannot be shown.\nThere is no such file.");
}

// ------------------------------------------------------------------ drops

TEST_F(ViewerTest, ThreeDroppedFilesOpenInItemOrder) {
    std::string a = MakeFile("1.txt"), b = MakeFile("2.txt"), c = MakeFile("3.txt"),
                d = MakeFile("4.txt"), older = MakeFile("0.txt");
    StoreProfile({{older, 0, 0, 0}});
    Start({d});
    const char* apsz[] = {a.c_str(), b.c_str(), c.c_str()};
    PDRAGINFO pdinfo = DrgTestCreateDraginfo(apsz, 3, DO_DEFAULT);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndClient, DM_DRAGOVER, MPFROMP(pdinfo), MPVOID)), DOR_DROP);
    WinSendMsg(hwndClient, DM_DROP, MPFROMP(pdinfo), MPVOID);
    DrgTestDestroyDraginfo(pdinfo);
    EXPECT_EQ(std::string(szCurrentFile), c);
    EXPECT_EQ(Title(), "KIVPM : " + c);
    EXPECT_EQ(HistoryPaths(), (std::vector<std::string>{b, a, d, older}));
}

TEST_F(ViewerTest, ADroppedDirectoryOpensTheDialogThere) {
    std::string d = MakeDir("dropped");
    std::string f = MakeFile("dropped/f.txt");
    Start({"-n"});
    TestSeamAnswerFileDialog(f.c_str());
    const char* apsz[] = {d.c_str()};
    PDRAGINFO pdinfo = DrgTestCreateDraginfo(apsz, 1, DO_DEFAULT);
    WinSendMsg(hwndClient, DM_DROP, MPFROMP(pdinfo), MPVOID);
    DrgTestDestroyDraginfo(pdinfo);
    const auto& dialogs = TestSeamFileDialogsShown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].strDirectory, d);
    EXPECT_EQ(std::string(szCurrentFile), f);
    EXPECT_TRUE(fFileLoaded);
}

TEST_F(ViewerTest, DragOverAnswers) {
    std::string f1 = MakeFile("f1.txt", 1), f2 = MakeFile("f2.txt", 1);
    std::string d = MakeDir("dir");
    std::string m = (m_dir / "missing").string();
    std::string tooLong = "/" + std::string(CCHMAXPATH, 'y');
    struct Case {
        const char* name;
        std::vector<std::string> items;
        USHORT usOperation;
        BOOL fRefuseDirs;
        USHORT usDrop, usDefaultOp;
    } cases[] = {
        {"files", {f1, f2}, DO_DEFAULT, FALSE, DOR_DROP, DO_COPY},
        {"files on the list", {f1, f2}, DO_DEFAULT, TRUE, DOR_DROP, DO_COPY},
        {"ctrl held", {f1}, DO_COPY, FALSE, DOR_NEVERDROP, 0},
        {"shift held", {f1}, DO_MOVE, FALSE, DOR_NEVERDROP, 0},
        {"one directory", {d}, DO_DEFAULT, FALSE, DOR_DROP, DO_COPY},
        {"directory on the list", {d}, DO_DEFAULT, TRUE, DOR_NEVERDROP, DO_COPY},
        {"directory among files", {f1, d}, DO_DEFAULT, FALSE, DOR_NEVERDROP, DO_COPY},
        {"missing item", {f1, m}, DO_DEFAULT, FALSE, DOR_NEVERDROP, 0},
        {"not a local file", {"https://example.org/a"}, DO_DEFAULT, FALSE, DOR_NEVERDROP, 0},
        {"too long", {tooLong}, DO_DEFAULT, FALSE, DOR_NEVERDROP, 0},
        {"no items", {}, DO_DEFAULT, FALSE, DOR_DROP, DO_COPY},
    };
    for (const auto& c : cases) {
        std::vector<const char*> apsz;
        for (const auto& s : c.items)
            apsz.push_back(s.c_str());
        PDRAGINFO pdinfo =
            DrgTestCreateDraginfo(apsz.data(), static_cast<ULONG>(apsz.size()), c.usOperation);
        MRESULT mr = QueryDragOver(pdinfo, c.fRefuseDirs);
        DrgTestDestroyDraginfo(pdinfo);
        EXPECT_EQ(SHORT1FROMMR(mr), c.usDrop) << c.name;
        EXPECT_EQ(SHORT2FROMMR(mr), c.usDefaultOp) << c.name;
    }
}

TEST(BringToTop, ReadFromKivpm2top) {
    struct Case {
        const char* value;  // null: unset
        BOOL fExpected;
    } cases[] = {{nullptr, TRUE}, {"no", FALSE}, {"NO", FALSE},  {"No", FALSE},
                 {"yes", TRUE},   {"", TRUE},    {"nope", TRUE}, {"no ", TRUE}};
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("KIVPM2TOP", c.value, 1);
        else
            ::unsetenv("KIVPM2TOP");
        fBringToTop = TRUE;
        ReadBringToTop();
        EXPECT_EQ(fBringToTop, c.fExpected) << (c.value ? c.value : "(unset)");
    }
}

// A drop activates the main window unless KIVPM2TOP says "no".
class BringToTopTest : public ViewerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BringToTopTest, ADropActivatesTheMainWindowUnlessKivpm2topIsNo) {
    const char* pszValue = GetParam();
    ::setenv("KIVPM2TOP", pszValue, 1);
    const bool fExpectActivated = std::string(pszValue) != "NO";
    std::string a = MakeFile("a.txt");
    Start({"-n"});
    EXPECT_EQ(fBringToTop != 0, fExpectActivated);
    ASSERT_TRUE(WinRegisterClass(hab, "OtherWindow", WinDefWindowProc, 0, 0));
    HWND hwndOther = WinCreateWindow(HWND_DESKTOP, "OtherWindow", "", WS_VISIBLE, 600, 10, 100, 100,
                                     NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(hwndOther, NULLHANDLE);
    WinSetActiveWindow(HWND_DESKTOP, hwndOther);
    Settle();
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndOther);
    OpenByDrop(a);
    Settle();
    EXPECT_TRUE(fFileLoaded);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), fExpectActivated ? hwndFrame : hwndOther);
}

INSTANTIATE_TEST_SUITE_P(Values, BringToTopTest, ::testing::Values("NO", "yes"),
                         [](const auto& info) { return std::string(info.param); });

// -------------------------------------------------------------- placement

TEST_F(ViewerTest, PlacementVisibleOnA1024By768Screen) {
    Start({"-n"});
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 768);
    LONG cyTitle = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    struct Case {
        LONG x, y, cx, cy;
        BOOL fVisible;
    } cases[] = {
        {-50, 700, 400, 300, FALSE},  // top far above the screen
        {-350, 10, 400, 300, TRUE},   // x + cx is 50
        {0, 0, 1024, 768, TRUE},
        {1024, 0, 10, 10, TRUE},  // touching the right edge
        {1025, 0, 10, 10, FALSE},
        {0, 769, 10, 10, FALSE},
        {-10, 0, 10, 10, TRUE},  // touching the left edge
        {-11, 0, 10, 10, FALSE},
        {0, -11, 10, 10, FALSE},
        {0, 768 - 100, 10, 100 + cyTitle, TRUE},
        {0, 768 - 100, 10, 101 + cyTitle, FALSE},
        {0x7FFFFFF0, 0, 0x7FFFFFF0, 10, FALSE},  // sums past 32 bits
        {-0x7FFFFFF0, 0, -0x7FFFFFF0, 10, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlacementVisible(c.x, c.y, c.cx, c.cy), c.fVisible)
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
}

}  // namespace
