// The File Information dialog through the scripted user: what it shows for
// text files, programs, libraries and scripts, dates of any year in each
// country format, sizes, attributes, the exe flags and their messages, the
// country query's failure, and files that failed to load or went away.
#include "fileinfo/fileinfo.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/win_for_platform.h"
#include "shell/shell_fixture.h"
#include "support/write_time.h"

#include <QLocale>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using kvtest::SetWriteTime;

namespace {

// Runs the File Information dialog with a scripted user and compares a record of its controls,
// title, owner and result with what the file on disk should give. A test writes a file, registers
// the action that will close the dialog, then opens it directly or through the menu command, and
// reads the record afterwards. Two builders make tiny ELF and MZ/NE images so that the type flags
// can be tested without real programs. The country format is shared state that survives from one
// opening to the next, so a test must choose its locale or forced failure before its first dialog.
class FileInfoTest : public ShellTest {
protected:
    // The country format is kept for the run: each test starts as a new run
    // would, also when the binary runs whole.
    void SetUp() override {
        // The base fixture is set up first. The lines after it undo what an earlier test may have
        // left in the process: the stored country format, a forced query failure and the default
        // locale.
        ShellTest::SetUp();
        CountryFormat = {};
        DosTestFailCountryInfo(NO_ERROR);
        QLocale::setDefault(QLocale::system());
    }
    // The stream is a temporary, so it is flushed and closed at the end of its statement; the
    // bytes are on disk before the path is returned. Using a name again replaces the file's
    // contents.
    std::string File(const std::string& name, const std::string& bytes = "some text\n") const {
        const std::string p = (dirTemp / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Resolves symbolic links, because the path the dialog shows is compared with this text
    // exactly and the temporary directory may itself be reached through a link.
    std::string Dir() const { return std::filesystem::canonical(dirTemp).string(); }

    // Runs the dialog for pszFile (as the command does for szCurrentFile)
    // and closes it with OK; what it showed when it opened.
    static TestSeamDialog Show(const std::string& path) {
        // The closing action has to be registered before WinDlgBox, which is modal and does not
        // return until the dialog has ended. For the same reason the pointer into path stays valid
        // as long as the dialog needs it.
        TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
        const ULONG ulResult = WinDlgBox(HWND_DESKTOP, hwndClient, FileInfoDlgProc, NULLHANDLE,
                                         IDD_FILEINFO, const_cast<char*>(path.c_str()));
        EXPECT_EQ(ulResult, 1u);
        // Returned by value, so a caller can keep this record while later dialogs add their own.
        return TestSeamDialogsShown().back();
    }
    // A missing control gives a text of its own, so a comparison with the empty string cannot pass
    // just because the id is not in the dialog.
    static std::string Text(const TestSeamDialog& dlg, USHORT id) {
        const TestSeamControl* p = dlg.Control(id);
        return p ? p->strText : "<no control>";
    }
    static bool Checked(const TestSeamDialog& dlg, USHORT id) {
        const TestSeamControl* p = dlg.Control(id);
        // A control that is not in the dialog counts as unchecked.
        return p && p->usCheck;
    }
    // The exe flags group: enabled, and which boxes are checked.
    static std::string ExeFlags(const TestSeamDialog& dlg) {
        // Control() is dereferenced without a test here, so the record must come from a dialog
        // that has the group and all five boxes.
        std::string s = dlg.Control(GB_EXEFLAGS)->fEnabled ? "enabled:" : "disabled:";
        // The table's order is the order of the names in the result: a dialog with PM and DLL
        // checked would give "enabled: PM DLL".
        static const std::pair<USHORT, const char*> aBoxes[] = {{CB_PM, " PM"},
                                                                {CB_WINDOWCOMPAT, " WinCompat"},
                                                                {CB_DLL, " DLL"},
                                                                {CB_DOS, " DOS"},
                                                                {CB_DUALMODE, " Dual"}};
        for (auto [id, psz] : aBoxes) {
            if (Checked(dlg, id))
                s += psz;
            // A box whose state differs from its group's adds a text that no expected string
            // contains, so each test comparing the flags also checks that group and boxes are
            // enabled together.
            if (dlg.Control(id)->fEnabled != dlg.Control(GB_EXEFLAGS)->fEnabled)
                s += " (box enabled differently)";
        }
        return s;
    }
};

// An ELF program that needs libQt6Widgets: the smallest header the type
// reader takes (one load segment, a dynamic section, a string table).
std::string QtProgramBytes() {
    // Room for the 64-byte ELF header and two program headers of 56 bytes each, 176 bytes in all.
    std::string b(64 + 2 * 56, '\0');
    // Writes the low cb bytes of v at off, lowest byte first, and lengthens the image when the
    // field ends past it. For example, 0x100B0 in 8 bytes becomes B0 00 01 and five zeros.
    auto put = [&](std::size_t off, std::uint64_t v, int cb) {
        if (b.size() < off + cb)
            b.resize(off + cb, '\0');
        for (int i = 0; i < cb; ++i)
            b[off + i] = static_cast<char>(v >> (8 * i));
    };
    // The table starts with a zero byte, so the library's name is at index 1, the value the first
    // dynamic entry gives. With both zero bytes it is 20 bytes long.
    const std::string strTab = std::string(1, '\0') + "libQt6Widgets.so.6" + '\0';
    // offStr must be taken before the table is appended: it is 176, the end of the headers. The
    // table then ends at 196, which leaves offDyn at 256 clear of it.
    const std::size_t offStr = b.size(), offDyn = 256;
    b += strTab;
    // Tag and value pairs: the needed library's name index, the string table's address, its size,
    // a flags entry marking a position-independent executable, and the terminator. The address is
    // 0x10000 plus the file offset, here 0x100B0, to agree with the load segment below.
    const std::pair<std::uint64_t, std::uint64_t> dyn[] = {
        {1, 1}, {5, 0x10000 + offStr}, {10, strTab.size()}, {0x6ffffffb, 0x08000000}, {0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        put(offDyn + 16 * i, dyn[i].first, 8);
        put(offDyn + 16 * i + 8, dyn[i].second, 8);
    }
    // Taken after the dynamic entries have lengthened the image to 256 + 5 * 16 = 336 bytes. The
    // writes below stay within the first 176 bytes, so this remains the file's size.
    const std::size_t cb = b.size();
    // The literal is split because E is a hex digit: written together, "\x7fE" would be read as
    // one escape. The three bytes after the name mean 64-bit, little-endian, version 1.
    std::memcpy(b.data(),
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    // From here the ELF header: a shared-object type, as position-independent programs have, then
    // the program headers' offset 64, their entry size 56 and their count 2.
    put(16, 3, 2);
    put(32, 64, 8);
    put(54, 56, 2);
    put(56, 2, 2);
    put(64, 1, 4);  // the load segment over the whole file
    // The segment's file offset is left at zero, so an address less 0x10000 is the offset in the
    // file. The dynamic section's address below follows the same rule.
    put(64 + 16, 0x10000, 8);
    put(64 + 32, cb, 8);
    put(120, 2, 4);  // the dynamic section
    put(120 + 8, offDyn, 8);
    put(120 + 16, 0x10000 + offDyn, 8);
    // Five entries of 16 bytes; this has to change with the number of entries in dyn.
    put(120 + 32, 80, 8);
    return b;
}

// An MZ program with an NE header (flags given) after it; cPages of DOS image.
std::string NeBytes(std::uint16_t fl, std::uint16_t cPages = 1) {
    std::string b(0xC0, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // One byte of the page count is stored, so cPages must stay below 256.
    b[4] = static_cast<char>(cPages);
    b[8] = 4;
    b[0x18] = 0x40;
    // The offset of the NE header, which is why its fields below are written from 0x80 on. The
    // flags word is at 0x80 + 0x0C, low byte first: 0x8302 is stored as 02 83.
    b[0x3C] = static_cast<char>(0x80);
    b[0x80] = 'N';
    b[0x81] = 'E';
    b[0x8C] = static_cast<char>(fl & 0xFF);
    b[0x8D] = static_cast<char>(fl >> 8);
    b[0x80 + 0x36] = 1;
    return b;
}

}  // namespace

TEST_F(FileInfoTest, TheCommandShowsATextFilesFacts) {
    const std::string file = File("notes.txt", std::string(1234, 'x'));
    SetWriteTime(file, 2004, 12, 31, 9, 5);
    Start({file});
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    // Sent through the client window, so this also covers the command's own path to the dialog,
    // with the file it takes from the loaded document. The call returns once the registered action
    // has pressed OK.
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILEINFO), MPFROM2SHORT(CMDSRC_MENU, FALSE));

    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    const TestSeamDialog& dlg = TestSeamDialogsShown().back();
    EXPECT_EQ(dlg.idDlg, ULONG(IDD_FILEINFO));
    EXPECT_EQ(dlg.strTitle, "File Information");
    EXPECT_EQ(dlg.hwndOwner, hwndClient);
    EXPECT_EQ(dlg.ulResult, 1u);
    EXPECT_EQ(Text(dlg, ST_FILENAME), "notes.txt");
    EXPECT_EQ(Text(dlg, ST_FILEPATH), Dir());
    // The C locale: month-day-year with "/", the 24-hour clock.
    EXPECT_EQ(Text(dlg, ST_MODIFICATION), "09:05  12/31/2004");
    // Only checked for being filled in, since no fixed value can be expected.
    EXPECT_NE(Text(dlg, ST_ACCESS), "") << "loading it read it: the time varies";
    EXPECT_EQ(Text(dlg, ST_FILESIZE), "1234 bytes");
    struct stat sb {};
    ASSERT_EQ(::stat(file.c_str(), &sb), 0);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
    // expected as "4096 bytes" although the file has 1234.
    EXPECT_EQ(Text(dlg, ST_ALLOCSIZE), std::to_string(sb.st_blocks * 512) + " bytes");
    EXPECT_EQ(Text(dlg, ST_EASIZE), "0 bytes");
    EXPECT_FALSE(Checked(dlg, CB_HIDDEN));
    EXPECT_FALSE(Checked(dlg, CB_SYSTEM));
    // No executable: the group is disabled, nothing is said.
    EXPECT_EQ(ExeFlags(dlg), "disabled:");
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
    EXPECT_TRUE(dlg.Control(DID_OK)->fFocus);
    // Every template text was replaced.
    for (const TestSeamControl& c : dlg.controls)
        for (const char* psz : {"fname", "fpath", "fdate", "fsize"})
            EXPECT_NE(c.strText, psz) << "control " << c.id;
}

TEST_F(FileInfoTest, ThePopUpMenuRunsItToo) {
    const std::string file = File("popup.txt");
    Start({file});
    // The answer is arranged before the menu is opened, as the closing action is for the dialog.
    TestSeamAnswerPopupMenu(IDM_FILEINFO);
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    WinSendMsg(hwndClient, WM_CONTEXTMENU, MPFROM2SHORT(1, 1), MPVOID);
    // A menu's choice arrives as a posted message, so the queue has to be run before the dialog
    // can be expected in the list.
    WinInternalDispatchPosted();
    ASSERT_EQ(TestSeamDialogsShown().size(), 1u);
    EXPECT_EQ(TestSeamDialogsShown().back().idDlg, ULONG(IDD_FILEINFO));
    EXPECT_EQ(Text(TestSeamDialogsShown().back(), ST_FILENAME), "popup.txt");
}

TEST_F(FileInfoTest, TheBoxesOnlyShowAndClicksChangeNothing) {
    const std::string prog = File("prog", QtProgramBytes());
    Start();
    // Runs while the dialog is open. The Qt program starts with PM checked and other boxes clear,
    // so the clicks are tried on boxes in both states. Show() is not used because it registers an
    // action of its own.
    TestSeamOnDialog([](HWND hwndDlg) {
        const TestSeamDialog before = TestSeamSnapshot(hwndDlg);
        for (USHORT id : {CB_READONLY, CB_ARCHIVE, CB_HIDDEN, CB_SYSTEM, CB_PM, CB_WINDOWCOMPAT,
                          CB_DLL, CB_DOS, CB_DUALMODE}) {
            TestSeamPress(hwndDlg, id);
            const TestSeamDialog after = TestSeamSnapshot(hwndDlg);
            EXPECT_EQ(after.Control(id)->usCheck, before.Control(id)->usCheck) << id;
            EXPECT_FALSE(after.Control(id)->fFocus) << id;
            EXPECT_EQ(after.Control(id)->flStyle & WS_TABSTOP, 0u);
        }
        EXPECT_TRUE(TestSeamSnapshot(hwndDlg).Control(DID_OK)->fFocus);
        TestSeamKey(hwndDlg, VK_NEWLINE);  // Enter presses OK
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndClient, FileInfoDlgProc, NULLHANDLE, IDD_FILEINFO,
                        const_cast<char*>(prog.c_str())),
              1u);
    // Shows that Enter ended the dialog, rather than the test support cancelling one left open.
    EXPECT_FALSE(TestSeamDialogsShown().back().fCancelledBySeam);
    EXPECT_TRUE(Checked(TestSeamDialogsShown().back(), CB_PM));
}

TEST_F(FileInfoTest, ExeFlagsForProgramsLibrariesAndScripts) {
    Start();
    // The whole flags text is compared, so a box checked in addition fails a case too. The two
    // 0x0102 programs differ in their DOS page count alone: 20 pages give Dual, 1 page gives an
    // enabled group with nothing checked.
    struct Case {
        const char* pszName;
        std::string bytes;
        const char* pszFlags;
    } const aCases[] = {
        // Both low bits: PM only, not Window Compat as well.
        {"qtprog", QtProgramBytes(), "enabled: PM"},
        {"script.sh", "#!/bin/sh\necho hi\n", "enabled: WinCompat"},
        {"dosprog.exe", std::string("MZ") + std::string(100, '\0'), "enabled: DOS"},
        // The DLL flag whatever the low bits say.
        {"lib.dll", NeBytes(0x8302), "enabled: DLL"},
        {"bound.exe", NeBytes(0x0102, 20), "enabled: Dual"},
        {"fullscreen.exe", NeBytes(0x0102), "enabled:"},
    };
    for (const Case& c : aCases) {
        const TestSeamDialog dlg = Show(File(c.pszName, c.bytes));
        EXPECT_EQ(ExeFlags(dlg), c.pszFlags) << c.pszName;
    }
    // This test program itself: a window-system program.
    EXPECT_EQ(ExeFlags(Show("/proc/self/exe")), "enabled: PM");
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());
}

TEST_F(FileInfoTest, ExeFlagFailuresAreReportedAsTheTableSays) {
    Start();
    const std::string marked = File("marked.exe", NeBytes(0x2302));
    const std::string plain = File("plain.txt");
    const std::string inside = plain + "/x";  // a path through a file: error 3
    // Permission bits do not stop root from reading, so root gets a kernel file that can be
    // written but not read; any other user gets a script with all its permissions removed.
    std::string unreadable = "/proc/sys/vm/compact_memory";
    if (::geteuid() != 0) {
        unreadable = File("secret.sh", "#!/bin/sh\n");
        ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    }
    struct Case {
        std::string path;
        const char* pszText;  // nullptr: no box
    } const aCases[] = {
        {plain, nullptr},
        {(dirTemp / "missing.txt").string(), nullptr},
        {File("cut.elf", std::string("\x7f"
                                     "ELF\x02\x01\x01",
                                     7)),
         nullptr},
        {marked, "ERROR 0x00c0: Bad mark on Executable file."},
        {inside, "ERROR 0x0003: DosQueryAppType."},
        {unreadable, "Cannot access file for Application Type."},
    };
    for (const Case& c : aCases) {
        // The kernel file may not exist on this system, and then the case is left out. The
        // comparison with unreadable keeps the other cases whose paths are meant not to exist.
        if (::access(c.path.c_str(), F_OK) != 0 && c.path == unreadable)
            continue;
        // Boxes accumulate over the loop, so each case is judged by the increase from this count.
        const std::size_t cBoxes = TestSeamMessageBoxesShown().size();
        const TestSeamDialog dlg = Show(c.path);
        EXPECT_EQ(ExeFlags(dlg), "disabled:") << c.path;
        if (!c.pszText) {
            EXPECT_EQ(TestSeamMessageBoxesShown().size(), cBoxes) << c.path;
            continue;
        }
        ASSERT_EQ(TestSeamMessageBoxesShown().size(), cBoxes + 1) << c.path;
        const TestSeamMessageBox& box = TestSeamMessageBoxesShown().back();
        EXPECT_EQ(box.strText, c.pszText);
        EXPECT_EQ(box.strCaption, "Warning!");
        EXPECT_EQ(box.hwndParent, HWND_DESKTOP);
        EXPECT_EQ(box.hwndOwner, dlg.hwnd);
        EXPECT_EQ(box.idWindow, 0u);
        EXPECT_EQ(box.flStyle, ULONG(MB_OK | MB_WARNING));
        // The rest was filled first.
        EXPECT_NE(Text(dlg, ST_FILENAME), "fname");
    }
}

TEST_F(FileInfoTest, DatesOfAnyYearAndNoBirthTime) {
    Start();
    const std::string old = File("old.txt");
    const std::string future = File("future.txt");
    // Both years lie outside the packed date, whose 7-bit year counts from 1980 and so covers 1980
    // to 2107.
    SetWriteTime(old, 1970, 1, 1, 12, 0);
    SetWriteTime(future, 2200, 7, 4, 23, 59);
    EXPECT_EQ(Text(Show(old), ST_MODIFICATION), "12:00  01/01/1970");
    struct stat sb {};
    ASSERT_EQ(::stat(future.c_str(), &sb), 0);
    std::tm tm{};
    ::localtime_r(&sb.st_mtime, &tm);
    // Some file systems clamp late times, so the stored time is read back first. That tells a
    // limit of the file system from a wrong date in the dialog.
    if (tm.tm_year + 1900 == 2200) {
        EXPECT_EQ(Text(Show(future), ST_MODIFICATION), "23:59  07/04/2200");
    } else {
        ADD_FAILURE() << "this file system cannot hold the year 2200";
    }

    // A file system that keeps no birth time: "Creation:" stays empty.
    struct statx stx {};
    ASSERT_EQ(::statx(AT_FDCWD, "/proc/version", 0, STATX_BTIME, &stx), 0);
    // statx succeeds even without a birth time; the returned mask says whether the field was
    // filled.
    if (!(stx.stx_mask & STATX_BTIME)) {
        const TestSeamDialog dlg = Show("/proc/version");
        EXPECT_EQ(Text(dlg, ST_CREATION), "");
        EXPECT_NE(Text(dlg, ST_MODIFICATION), "");
    }
    // Where the file system keeps it, it is shown.
    ASSERT_EQ(::statx(AT_FDCWD, old.c_str(), 0, STATX_BTIME, &stx), 0);
    // Both sides are true when there is no birth time and both false when there is one, so the
    // check holds on either kind of file system.
    EXPECT_EQ(Text(Show(old), ST_CREATION).empty(), !(stx.stx_mask & STATX_BTIME));
}

TEST_F(FileInfoTest, SizesAttributesAndExtendedAttributes) {
    Start();
    const std::string big = File("big.iso", "");
    // Gives the file a size of 5 * 2^30 bytes without writing data, to test a size that does not
    // fit in 32 bits. The off_t cast makes the shift itself 64 bits wide.
    ASSERT_EQ(::truncate(big.c_str(), off_t(5) << 30), 0);
    TestSeamDialog dlg = Show(big);
    EXPECT_EQ(Text(dlg, ST_FILESIZE), "5368709120 bytes");
    EXPECT_NE(Text(dlg, ST_ALLOCSIZE).find(" bytes"), std::string::npos);

    dlg = Show(File(".profile"));
    EXPECT_TRUE(Checked(dlg, CB_HIDDEN));
    const std::string locked = File("locked.txt");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    // Root may write a file of mode 0444, so for root the box is expected to be clear: it shows
    // whether this user can write, not the mode bits.
    EXPECT_EQ(Checked(Show(locked), CB_READONLY), ::geteuid() != 0);

    const std::string ea = File("ea.txt");
    const std::string strValue(100, 'v');
    // Kept last, so that a file system without user attributes skips this check alone and not the
    // ones above.
    if (::setxattr(ea.c_str(), "user.kivpm", strValue.data(), strValue.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    // The name (10 bytes) and the value (100 bytes).
    EXPECT_EQ(Text(Show(ea), ST_EASIZE), "110 bytes");
}

TEST_F(FileInfoTest, AFileThatFailedToLoadOrWentAwayStillOpensAndCloses) {
    const std::string gone = File("gone.txt");
    Start({gone});
    ASSERT_TRUE(fFileLoaded);
    // Removed after loading, so the command still has a name to pass while nothing can be queried
    // about the file. Name and directory are still shown, the date and size stay empty, and no box
    // appears.
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamPress(hwndDlg, DID_OK); });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILEINFO), MPVOID);
    const TestSeamDialog& dlg = TestSeamDialogsShown().back();
    EXPECT_EQ(dlg.ulResult, 1u);
    EXPECT_EQ(Text(dlg, ST_FILENAME), "gone.txt");
    EXPECT_EQ(Text(dlg, ST_FILEPATH), Dir());
    EXPECT_EQ(Text(dlg, ST_MODIFICATION), "");
    EXPECT_EQ(Text(dlg, ST_FILESIZE), "");
    EXPECT_EQ(Text(dlg, ST_EASIZE), "0 bytes");
    EXPECT_EQ(ExeFlags(dlg), "disabled:");
    EXPECT_TRUE(TestSeamMessageBoxesShown().empty());

    // A name that never loaded: szCurrentFile keeps it.
    std::strcpy(szCurrentFile, "no/such/dir/file.txt");
    TestSeamOnDialog([](HWND hwndDlg) { TestSeamClose(hwndDlg); });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILEINFO), MPVOID);
    EXPECT_EQ(TestSeamDialogsShown().back().ulResult, 1u) << "the close button gives 1 too";
    EXPECT_EQ(Text(TestSeamDialogsShown().back(), ST_FILENAME), "file.txt");
}

TEST_F(FileInfoTest, AFileInTheRootDirectoryShowsTheRootAsItsPath) {
    // A writable array, because mkstemp puts the generated name in place of the X's; the dialog
    // and the checks below use the result.
    char szName[] = "/kivpm-fileinfo-XXXXXX";
    const int fd = ::mkstemp(szName);
    if (fd < 0)
        GTEST_SKIP() << "the root directory is not writable here";
    ::close(fd);
    Start();
    const TestSeamDialog dlg = Show(szName);
    ::unlink(szName);
    EXPECT_EQ(Text(dlg, ST_FILEPATH), "/");
    // One character is skipped, the leading slash, which here is the whole path part.
    EXPECT_EQ(Text(dlg, ST_FILENAME), std::string(szName + 1));
}

// ------------------------------------------------------------ country format

TEST_F(FileInfoTest, EachDateOrderAndClockFromTheLocale) {
    // Set before the first dialog of the test, since that is when the country format is fetched
    // and stored.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    Start();
    const std::string file = File("dated.txt");
    SetWriteTime(file, 2004, 12, 31, 9, 5);
    EXPECT_EQ(Text(Show(file), ST_MODIFICATION), "09:05  31.12.2004");
    // Asked for once per run: another locale now changes nothing.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Had the format been fetched again, the text would now be " 9:05 am  12/31/2004".
    EXPECT_EQ(Text(Show(file), ST_MODIFICATION), "09:05  31.12.2004");
}

TEST_F(FileInfoTest, TheTwelveHourClockAroundMidnightAndNoon) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Start();
    const std::string file = File("clock.txt");
    // Hour 0 stays 0 instead of becoming 12, noon is 12 pm, and 23 becomes 11 pm. A one-digit hour
    // is padded with a blank, not a zero.
    struct Case {
        int iHour, iMinute;
        const char* pszText;
    } const aCases[] = {
        {0, 5, " 0:05 am  12/31/2004"},
        {9, 5, " 9:05 am  12/31/2004"},
        {12, 5, "12:05 pm  12/31/2004"},
        {23, 59, "11:59 pm  12/31/2004"},
    };
    for (const Case& c : aCases) {
        // The country format is stored, but the file's time is read at each opening, so one file
        // serves all the cases.
        SetWriteTime(file, 2004, 12, 31, c.iHour, c.iMinute);
        EXPECT_EQ(Text(Show(file), ST_MODIFICATION), c.pszText);
    }
}

TEST_F(FileInfoTest, YearMonthDayFromTheLocale) {
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    Start();
    const std::string file = File("iso.txt");
    SetWriteTime(file, 2004, 1, 2, 3, 4);
    EXPECT_EQ(Text(Show(file), ST_MODIFICATION), "03:04  2004-01-02");
}

TEST_F(FileInfoTest, AFailedCountryQueryWarnsOnceAndUsesTheDefaults) {
    // Forced before the first dialog opens; once a format has been stored the query is not made
    // again and the failure would go unnoticed.
    DosTestFailCountryInfo(ERROR_NLS_NO_CTRY_CODE);
    Start();
    const std::string file = File("dated.txt");
    SetWriteTime(file, 2004, 12, 31, 9, 5);
    const TestSeamDialog dlg = Show(file);
    ASSERT_EQ(TestSeamMessageBoxesShown().size(), 1u);
    const TestSeamMessageBox& box = TestSeamMessageBoxesShown().back();
    EXPECT_EQ(box.strCaption, "ERROR 0x018d: Getting country information.");
    EXPECT_EQ(box.strText, "Using default values.");
    EXPECT_EQ(box.hwndParent, HWND_DESKTOP);
    EXPECT_EQ(box.hwndOwner, dlg.hwnd);
    EXPECT_EQ(box.flStyle, ULONG(MB_OK | MB_WARNING));
    // The defaults: "-", ":", month-day-year, the 12-hour clock.
    EXPECT_EQ(Text(dlg, ST_MODIFICATION), " 9:05 am  12-31-2004");

    // A second opening asks no more and says nothing.
    DosTestFailCountryInfo(NO_ERROR);
    // The query would succeed now, yet the default format is still used: the defaults are stored
    // after a failure just as a fetched format is.
    EXPECT_EQ(Text(Show(file), ST_MODIFICATION), " 9:05 am  12-31-2004");
    EXPECT_EQ(TestSeamMessageBoxesShown().size(), 1u);
}

TEST(FormatFileDateTime, TheExamplesAndAnUnknownDateOrder) {
    // Static storage keeps the separators valid for the global CountryFormat after this test has
    // returned.
    static CHAR szDot[] = ".", szDash[] = "-", szColon[] = ":";
    FDATE fdate{};
    fdate.day = 31;
    fdate.month = 12;
    // The packed year counts from 1980, so 2004 is stored as 24.
    fdate.year = 2004 - 1980;
    FTIME ftime{};
    ftime.hours = 9;
    ftime.minutes = 5;
    ftime.twosecs = 29;  // seconds are never shown
    CHAR sz[CCHDATETIME];

    // In order: date separator, time separator, date order and clock. Order 0 is month-day-year, 1
    // day-month-year and 2 year-month-day; clock 1 is the 24-hour one and 0 the 12-hour one.
    CountryFormat = {szDot, szColon, 1, 1};
    FormatFileDateTime(fdate, ftime, sz);
    EXPECT_STREQ(sz, "09:05  31.12.2004");

    CountryFormat = {szDash, szColon, 0, 0};
    FormatFileDateTime(fdate, ftime, sz);
    EXPECT_STREQ(sz, " 9:05 am  12-31-2004");
    ftime.hours = 0;
    FormatFileDateTime(fdate, ftime, sz);
    EXPECT_STREQ(sz, " 0:05 am  12-31-2004");

    // Order 3 is none of the known ones: the date is left out, while the time and the two blanks
    // after it remain. The hour is still the 0 set above.
    CountryFormat = {szDash, szColon, 3, 1};
    FormatFileDateTime(fdate, ftime, sz);
    EXPECT_STREQ(sz, "00:05  ");

    // The whole form, for years the packed one cannot hold.
    CountryFormat = {szDot, szColon, 2, 1};
    FDATETIME dt{TRUE, 1970, 1, 2, 3, 4, 0};
    FormatWholeDateTime(dt, sz);
    EXPECT_STREQ(sz, "03:04  1970.01.02");
}
