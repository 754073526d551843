// The application type from a file's own header: crafted headers of every
// kind (checked against file(1) where it is installed), hostile headers,
// and files that are no executable or cannot be read.
#include "platform/doscalls/doscalls.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low cb bytes of v at off, growing the buffer with zeros when it is too short and
// never shrinking it. The loop takes the lowest byte first; for big-endian output that byte goes
// to the far end. With v = 0x1234 and cb = 2 the result is 34 12, or 12 34 when fBig is set.
void Put(Bytes& b, std::size_t off, std::uint64_t v, int cb, bool fBig) {
    if (b.size() < off + cb)
        b.resize(off + cb);
    for (int i = 0; i < cb; ++i)
        b[off + (fBig ? cb - 1 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
}

// An ELF file: header, program headers (one load segment over the whole
// file, optionally an interpreter and a dynamic section), the interpreter's
// name, the string table and the dynamic section.
struct ElfSpec {
    bool f64 = true;
    bool fBig = false;
    std::uint16_t usType = 3;  // ET_DYN
    std::vector<std::string> needed;
    bool fInterp = true;
    bool fSoname = false;
    bool fPieFlag = false;
    bool fDynamic = true;
    // Lies, for hostile headers.
    std::uint64_t offPhLie = 0;
    // In this group of lies a zero means that MakeElf writes the true value, so zero itself cannot
    // be told as a lie.
    std::uint16_t cPhLie = 0;
    std::uint64_t offDynLie = 0;
    std::uint64_t addrStrtabLie = 0;
    std::uint64_t offNeededLie = 0;
    std::size_t cbCut = 0;  // the file ends here
};

// All offsets are worked out before a byte is written, because the headers at the front point to
// parts behind them. With the defaults there are three program headers: the interpreter name lies
// at 64 + 3 * 56 = 232, the string table at 232 + 28 = 260 and the dynamic section at 280.
Bytes MakeElf(const ElfSpec& s) {
    const bool f64 = s.f64, fBig = s.fBig;
    // The 32-bit and 64-bit classes differ in the size of the header and of each table entry, so
    // the offsets below depend on these three.
    const std::size_t cbEhdr = f64 ? 64 : 52, cbPhEnt = f64 ? 56 : 32, cbDynEnt = f64 ? 16 : 8;
    const std::uint64_t vaBase = 0x10000;
    const int cPh = 1 + (s.fInterp ? 1 : 0) + (s.fDynamic ? 1 : 0);
    const std::size_t offInterp = cbEhdr + cPh * cbPhEnt;
    const std::string strInterp = "/lib64/ld-linux-x86-64.so.2";
    // A string table starts with a zero byte, so offset 0 is the empty name and the first needed
    // library gets offset 1.
    std::string strTab(1, '\0');
    std::vector<std::uint64_t> offNames;
    for (const std::string& n : s.needed) {
        offNames.push_back(strTab.size());
        strTab += n + '\0';
    }
    // The library's own name is in the table in each case; only the dynamic entry added under
    // fSoname makes it count.
    const std::uint64_t offSoname = strTab.size();
    strTab += std::string("libself.so.1") + '\0';
    const std::size_t offStr = offInterp + strInterp.size() + 1;
    // Rounds up to a multiple of 8 for the dynamic entries: a table of 14 bytes at 260 ends at
    // 274, and the section starts at 280.
    const std::size_t offDyn = (offStr + strTab.size() + 7) & ~std::size_t(7);
    std::vector<std::pair<std::int64_t, std::uint64_t>> dyn;
    for (std::uint64_t o : offNames)
        dyn.push_back({1, s.offNeededLie ? s.offNeededLie : o});
    // The dynamic section gives the string table by its address, not by its file offset. A reader
    // has to go through the load segment to find it, which is what the lie puts to the test:
    // 0x10000 + 260 = 0x10104 is the true value in the default file.
    dyn.push_back({5, s.addrStrtabLie ? s.addrStrtabLie : vaBase + offStr});
    dyn.push_back({10, strTab.size()});
    if (s.fSoname)
        dyn.push_back({14, offSoname});
    if (s.fPieFlag)
        dyn.push_back({0x6ffffffb, 0x08000000});
    // An entry with tag 0 ends the dynamic section.
    dyn.push_back({0, 0});
    const std::size_t cbDyn = dyn.size() * cbDynEnt;
    const std::size_t cbFile = offDyn + cbDyn;

    Bytes b(cbFile, 0);
    // The literal is in two pieces because E is a hexadecimal digit: written as one, the escape
    // would take it in.
    std::memcpy(b.data(),
                "\x7f"
                "ELF",
                4);
    b[4] = f64 ? 2 : 1;
    b[5] = fBig ? 2 : 1;
    b[6] = 1;
    const int cbW = f64 ? 8 : 4;
    Put(b, 16, s.usType, 2, fBig);
    Put(b, 18, 62, 2, fBig);  // x86-64, whatever the class: only file(1) reads it
    Put(b, 20, 1, 4, fBig);
    // The address-sized fields before this one take 4 or 8 bytes, so from here on the header's
    // offsets depend on the class.
    Put(b, f64 ? 32 : 28, s.offPhLie ? s.offPhLie : cbEhdr, cbW, fBig);
    Put(b, f64 ? 52 : 40, cbEhdr, 2, fBig);
    Put(b, f64 ? 54 : 42, cbPhEnt, 2, fBig);
    Put(b, f64 ? 56 : 44, s.cPhLie ? s.cPhLie : cPh, 2, fBig);

    std::size_t offPh = cbEhdr;
    // Writes one program header and moves offPh on, so the order of the calls is the order of the
    // table. The fields not written, flags and alignment among them, stay zero.
    auto phdr = [&](std::uint32_t type, std::uint64_t off, std::uint64_t va, std::uint64_t cb) {
        Put(b, offPh, type, 4, fBig);
        // The 64-bit entry keeps its flags right after the type, which puts the file offset at 8
        // instead of 4.
        if (f64) {
            Put(b, offPh + 8, off, 8, fBig);
            Put(b, offPh + 16, va, 8, fBig);
            Put(b, offPh + 24, va, 8, fBig);
            Put(b, offPh + 32, cb, 8, fBig);
            Put(b, offPh + 40, cb, 8, fBig);
        } else {
            Put(b, offPh + 4, off, 4, fBig);
            Put(b, offPh + 8, va, 4, fBig);
            Put(b, offPh + 12, va, 4, fBig);
            Put(b, offPh + 16, cb, 4, fBig);
            Put(b, offPh + 20, cb, 4, fBig);
        }
        offPh += cbPhEnt;
    };
    // The interpreter entry goes first, as the ELF format wants it ahead of the load segments.
    if (s.fInterp)
        phdr(3, offInterp, vaBase + offInterp, strInterp.size() + 1);
    // The load segment maps the whole file from offset 0, so each address is simply vaBase plus
    // the file offset.
    phdr(1, 0, vaBase, cbFile);
    // The lie changes the file offset alone; address and size remain true.
    if (s.fDynamic)
        phdr(2, s.offDynLie ? s.offDynLie : offDyn, vaBase + offDyn, cbDyn);
    std::memcpy(b.data() + offInterp, strInterp.c_str(), strInterp.size() + 1);
    std::memcpy(b.data() + offStr, strTab.data(), strTab.size());
    std::size_t o = offDyn;
    for (auto [tag, val] : dyn) {
        Put(b, o, static_cast<std::uint64_t>(tag), cbW, fBig);
        Put(b, o + cbW, val, cbW, fBig);
        o += cbDynEnt;
    }
    // Cutting comes last, so the headers keep describing the full file while its end is gone.
    if (s.cbCut)
        b.resize(s.cbCut);
    return b;
}

// The MZ family: an old header with its relocation table at 0x40 and the new
// header at 0x80, or a plain DOS program.
enum class Kind { Dos, Ne, Lx, Le, Pe };
struct MzSpec {
    Kind kind = Kind::Dos;
    std::uint32_t flNew = 0;        // NE/LX module flags, PE characteristics
    std::uint16_t usSubsystem = 2;  // PE
    std::uint16_t cDosPages = 1;    // the DOS image's size in 512-byte pages
    // Zero stands for the true offset, 0x80.
    std::uint32_t offNewLie = 0;
    std::size_t cbCut = 0;
    std::uint16_t cbOptional = 224;  // PE
};

// The old header takes the first 0x80 bytes in each kind. What follows depends on the kind: filler
// for a plain DOS program, otherwise a new header with the few fields the tests set.
Bytes MakeMz(const MzSpec& s) {
    Bytes b(0x80, 0);
    b[0] = 'M';
    b[1] = 'Z';
    // With the page count this gives the size of the DOS image: one page with 0x90 bytes used is
    // 144 bytes, and 20 pages are 19 * 512 + 144 = 9872.
    Put(b, 2, 0x90, 2, false);  // bytes in the last page
    Put(b, 4, s.cDosPages, 2, false);
    Put(b, 8, 4, 2, false);  // header paragraphs
    // A relocation table at 0x40 leaves room for the field at 0x3C, which holds the new header's
    // offset. A plain DOS program has its table at 0x1C and no such field.
    Put(b, 0x18, s.kind == Kind::Dos ? 0x1C : 0x40, 2, false);
    if (s.kind != Kind::Dos)
        Put(b, 0x3C, s.offNewLie ? s.offNewLie : 0x80, 4, false);
    switch (s.kind) {
    case Kind::Dos:
        b.resize(0x200, 0x90);
        break;
    case Kind::Ne:
        b.resize(0x80 + 0x40, 0);
        b[0x80] = 'N';
        b[0x81] = 'E';
        Put(b, 0x80 + 0x0C, s.flNew, 2, false);
        b[0x80 + 0x36] = 1;  // for OS/2
        break;
    case Kind::Lx:
    case Kind::Le:
        b.resize(0x80 + 0xB0, 0);
        b[0x80] = 'L';
        b[0x81] = s.kind == Kind::Lx ? 'X' : 'E';
        Put(b, 0x80 + 0x08, s.kind == Kind::Lx ? 2 : 1, 2, false);  // CPU: 386
        Put(b, 0x80 + 0x0A, s.kind == Kind::Lx ? 1 : 4, 2, false);  // OS/2, or Windows 386
        Put(b, 0x80 + 0x10, s.flNew, 4, false);
        break;
    case Kind::Pe:
        // 24 bytes are the signature and the file header, so the optional header starts at 0x98
        // and takes 224.
        b.resize(0x80 + 24 + 224, 0);
        std::memcpy(b.data() + 0x80, "PE\0\0", 4);
        Put(b, 0x84, 0x14c, 2, false);  // i386
        // Only the stated size changes here; the 224 bytes remain in the file.
        Put(b, 0x84 + 16, s.cbOptional, 2, false);
        Put(b, 0x84 + 18, s.flNew, 2, false);
        Put(b, 0x98, 0x10b, 2, false);
        Put(b, 0x98 + 68, s.usSubsystem, 2, false);
        break;
    }
    // The fields above are written at full length first, since Put would grow a shorter buffer
    // again.
    if (s.cbCut)
        b.resize(s.cbCut);
    return b;
}

class AppTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kvtest::MakeTempDir("kvapp-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { kvtest::RemoveTempDir(dir); }

    std::string Write(const std::string& name, const Bytes& b) const {
        // The stream is a temporary that closes at the end of its statement, so the file is
        // complete when the path is returned.
        const std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return p;
    }
    std::string Write(const std::string& name, const std::string& s) const {
        return Write(name, Bytes(s.begin(), s.end()));
    }

    // What file(1) says, "" when it is not installed.
    static std::string FileSays(const std::string& path) {
        // The -b option leaves the path out of the answer; otherwise a file called "script" or
        // "text" would match by its own name.
        const std::string cmd = "file -b '" + path + "' 2>/dev/null";
        // pclose as the deleter ends the pipe on each way out of the function.
        std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
        if (!p)
            return "";
        char sz[512] = "";
        // When the shell finds no such command nothing arrives, and the empty answer makes the
        // caller skip its check.
        if (!std::fgets(sz, sizeof sz, p.get()))
            return "";
        return sz;
    }

    std::string dir;
};

// On an error the expected flags are 0, not whatever the caller had in the variable.
struct AppCase {
    const char* pszName;
    Bytes bytes;
    APIRET rc;
    ULONG flags;
    const char* pszFileSays;  // a part of file(1)'s description, or nullptr
};

TEST_F(AppTypeTest, EachKindOfProgramGetsItsFlags) {
    // Each case starts from a default spec and changes just what it is about, so a new field in
    // the spec needs a default that fits all the cases here.
    auto elf = [](auto f) {
        ElfSpec s;
        f(s);
        return MakeElf(s);
    };
    auto mz = [](auto f) {
        MzSpec s;
        f(s);
        return MakeMz(s);
    };
    const AppCase aCases[] = {
        {"pie-qt", elf([](ElfSpec& s) {
             s.fPieFlag = true;
             // The windowing library comes second, so the search must not stop at the first name.
             s.needed = {"libc.so.6", "libQt6Widgets.so.6"};
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "pie executable"},
        {"pie-gtk", elf([](ElfSpec& s) {
             s.fPieFlag = true;
             s.needed = {"libgtk-3.so.0"};
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "pie executable"},
        {"pie-wayland", elf([](ElfSpec& s) {
             s.fPieFlag = true;
             s.needed = {"libwayland-client.so.0"};
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "pie executable"},
        {"pie-qtcore", elf([](ElfSpec& s) {
             s.fPieFlag = true;
             // The core library of Qt opens no windows, so it must not be taken for the GUI ones.
             s.needed = {"libQt6Core.so.6", "libm.so.6"};
         }),
         NO_ERROR, FAPPTYP_WINDOWCOMPAT, "pie executable"},
        // An older linker's position-independent program: no flag, an
        // interpreter and no library name.
        {"pie-old", elf([](ElfSpec& s) { s.needed = {"libc.so.6"}; }), NO_ERROR,
         FAPPTYP_WINDOWCOMPAT, nullptr},
        {"exec-static", elf([](ElfSpec& s) {
             // With neither an interpreter nor a dynamic section, the file type alone has to mark
             // this as a program.
             s.usType = 2;
             s.fInterp = false;
             s.fDynamic = false;
         }),
         NO_ERROR, FAPPTYP_WINDOWCOMPAT, "executable"},
        {"exec32be-x11", elf([](ElfSpec& s) {
             // 32-bit and big-endian together: a reader that mixes up either the offsets or the
             // byte order misses the library name.
             s.f64 = false;
             s.fBig = true;
             s.usType = 2;
             s.needed = {"libX11.so.6"};
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "MSB executable"},
        {"lib", elf([](ElfSpec& s) {
             s.fInterp = false;
             s.fSoname = true;
             s.needed = {"libc.so.6"};
         }),
         NO_ERROR, FAPPTYP_DLL, "shared object"},
        {"lib-qt-gui", elf([](ElfSpec& s) {
             s.fInterp = false;
             s.fSoname = true;
             // The same kind of dependency that marks a program as windowed has no say here, as a
             // library stays a library.
             s.needed = {"libQt6Gui.so.6"};
         }),
         NO_ERROR, FAPPTYP_DLL, "shared object"},
        // libc itself has an interpreter, and a library name.
        {"lib-runnable", elf([](ElfSpec& s) { s.fSoname = true; }), NO_ERROR, FAPPTYP_DLL,
         "shared object"},
        {"object", elf([](ElfSpec& s) { s.usType = 1; }), ERROR_INVALID_EXE_SIGNATURE, 0,
         "relocatable"},
        {"core", elf([](ElfSpec& s) { s.usType = 4; }), ERROR_INVALID_EXE_SIGNATURE, 0,
         "core file"},

        {"dos", mz([](MzSpec&) {}), NO_ERROR, FAPPTYP_DOS, "MS-DOS executable"},
        {"ne-pm", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             s.flNew = 0x0302;
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "NE"},
        {"ne-fullscreen", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             s.flNew = 0x0102;
         }),
         NO_ERROR, FAPPTYP_NOTWINDOWCOMPAT, "NE"},
        {"ne-dll", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             // The 0x0300 of the windowed program above is set here too, but 0x8000 decides first
             // and makes it a library.
             s.flNew = 0x8301;
         }),
         NO_ERROR, FAPPTYP_DLL, "NE"},
        {"ne-bound", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             s.flNew = 0x0102;
             // The flags are those of the fullscreen case; the larger DOS image of 9872 bytes,
             // against 144 by default, adds the bound flag.
             s.cDosPages = 20;
         }),
         NO_ERROR, FAPPTYP_NOTWINDOWCOMPAT | FAPPTYP_BOUND, "NE"},
        {"ne-errors", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             // 0x0302, accepted above, with 0x2000 added: that one bit turns the answer into an
             // error.
             s.flNew = 0x2302;
         }),
         ERROR_EXE_MARKED_INVALID, 0, "NE"},
        {"lx-pm", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             s.flNew = 0x0300;
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "LX"},
        {"lx-vio", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             s.flNew = 0x0200;
         }),
         NO_ERROR, FAPPTYP_WINDOWCOMPAT, "LX"},
        {"lx-dll", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             s.flNew = 0x8000;
         }),
         NO_ERROR, FAPPTYP_DLL, "LX"},
        {"lx-unloadable", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             s.flNew = 0x2300;
         }),
         ERROR_EXE_MARKED_INVALID, 0, "LX"},
        {"le-vxd", mz([](MzSpec& s) {
             s.kind = Kind::Le;
             // 0x8000 alone is a library; with 0x20000 added it is a virtual driver.
             s.flNew = 0x28000;
         }),
         NO_ERROR, FAPPTYP_VIRTDRV, "LE"},
        {"pe-gui", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             s.flNew = 0x0102;
         }),
         NO_ERROR, FAPPTYP_WINDOWAPI, "PE32 executable"},
        {"pe-console", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             s.flNew = 0x0102;
             // The characteristics equal those of the GUI case, so the subsystem alone makes the
             // difference.
             s.usSubsystem = 3;
         }),
         NO_ERROR, FAPPTYP_WINDOWCOMPAT, "console"},
        {"pe-dll", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             s.flNew = 0x2102;
         }),
         NO_ERROR, FAPPTYP_DLL, "DLL"},
        {"pe-unlinked", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             // Differs from the accepted 0x0102 by the missing 0x0002, the bit that marks a linked
             // image.
             s.flNew = 0x0100;
         }),
         ERROR_EXE_MARKED_INVALID, 0, nullptr},

        {"script", Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, NO_ERROR,
         FAPPTYP_WINDOWCOMPAT, "script"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, ERROR_INVALID_EXE_SIGNATURE, 0, "text"},
        {"empty", Bytes{}, ERROR_INVALID_EXE_SIGNATURE, 0, "empty"},
        {"one-byte", Bytes{'M'}, ERROR_INVALID_EXE_SIGNATURE, 0, nullptr},
    };
    for (const AppCase& c : aCases) {
        const std::string path = Write(c.pszName, c.bytes);
        // A value that no case expects, so a call that leaves the flags untouched is noticed.
        ULONG flags = 0xDEAD;
        EXPECT_EQ(DosQueryAppType(path.c_str(), &flags), c.rc) << c.pszName;
        EXPECT_EQ(flags, c.flags) << c.pszName;
        // This checks the crafted file and not the function: it shows that an independent reader
        // sees the same kind of program in it.
        if (c.pszFileSays) {
            const std::string strSays = FileSays(path);
            if (!strSays.empty()) {
                EXPECT_NE(strSays.find(c.pszFileSays), std::string::npos)
                    << c.pszName << ": file(1) says " << strSays;
            }
        }
    }
}

TEST_F(AppTypeTest, HostileHeadersAreRefusedWithoutReadingBeyondThem) {
    auto elf = [](auto f) {
        ElfSpec s;
        // Each file names a GUI library by default, so a reader that ignored the damage would
        // answer with the window flag instead of an error.
        s.needed = {"libQt6Gui.so.6"};
        f(s);
        return MakeElf(s);
    };
    auto mz = [](auto f) {
        MzSpec s;
        f(s);
        return MakeMz(s);
    };
    // The cuts fall at different depths of a 64-byte header: 16 leaves just the identification, 40
    // ends inside the header, and 100 keeps it whole but ends in the program headers, which reach
    // to 232. The lies about offsets and counts leave the file whole and point outside it.
    const AppCase aCases[] = {
        {"elf-ident-only", elf([](ElfSpec& s) { s.cbCut = 16; }), ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"elf-cut-header", elf([](ElfSpec& s) { s.cbCut = 40; }), ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"elf-cut-tables", elf([](ElfSpec& s) { s.cbCut = 100; }), ERROR_BAD_EXE_FORMAT, 0,
         nullptr},
        {"elf-ph-beyond", elf([](ElfSpec& s) { s.offPhLie = 0xFFFFFFFFFFFFFF00ull; }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"elf-ph-huge-count", elf([](ElfSpec& s) { s.cPhLie = 0xFFFF; }), ERROR_BAD_EXE_FORMAT, 0,
         nullptr},
        {"elf-dyn-beyond", elf([](ElfSpec& s) { s.offDynLie = 1ull << 40; }), ERROR_BAD_EXE_FORMAT,
         0, nullptr},
        {"elf-strtab-unmapped", elf([](ElfSpec& s) { s.addrStrtabLie = 0x7FFF0000; }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        // A needed name beyond the string table is no name: nothing else is wrong.
        {"elf-name-beyond", elf([](ElfSpec& s) {
             s.fPieFlag = true;
             // The GUI library's name is now out of reach, so the program counts as one without
             // windows.
             s.offNeededLie = 0xFFFFFF;
         }),
         NO_ERROR, FAPPTYP_WINDOWCOMPAT, nullptr},
        {"mz-cut", mz([](MzSpec& s) { s.cbCut = 20; }), ERROR_BAD_EXE_FORMAT, 0, nullptr},
        // An offset to no new header: the old DOS program is all there is.
        {"mz-new-beyond", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             // Adding the 0x40 bytes of a header gives 0x30 in 32 bits, so a sum checked after
             // wrapping would look as if it fitted.
             s.offNewLie = 0xFFFFFFF0u;
         }),
         NO_ERROR, FAPPTYP_DOS, nullptr},
        {"mz-new-inside-old", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             // This points back into the old header, which cannot hold a new one.
             s.offNewLie = 0x10;
         }),
         NO_ERROR, FAPPTYP_DOS, nullptr},
        {"ne-cut", mz([](MzSpec& s) {
             s.kind = Kind::Ne;
             // The new header begins at 0x80, so 16 of its 64 bytes are left. The signature is
             // there, and the answer is a bad format rather than a DOS program.
             s.cbCut = 0x90;
         }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"lx-cut", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             s.cbCut = 0x88;
         }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"lx-bad-type", mz([](MzSpec& s) {
             s.kind = Kind::Lx;
             // Both bits of 0x30000 are set on top of 0x8000, where the virtual driver above has
             // only 0x20000.
             s.flNew = 0x38000;
         }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"pe-cut", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             s.flNew = 0x0102;
             // 16 bytes remain from the signature on, fewer than the 24 before the optional
             // header.
             s.cbCut = 0x90;
         }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
        {"pe-short-optional", mz([](MzSpec& s) {
             s.kind = Kind::Pe;
             s.flNew = 0x0102;
             // The subsystem lies 68 bytes into the optional header, so a stated size of 16 does
             // not reach it even though the bytes are there.
             s.cbOptional = 16;
         }),
         ERROR_BAD_EXE_FORMAT, 0, nullptr},
    };
    for (const AppCase& c : aCases) {
        const std::string path = Write(c.pszName, c.bytes);
        ULONG flags = 0xDEAD;
        EXPECT_EQ(DosQueryAppType(path.c_str(), &flags), c.rc) << c.pszName;
        EXPECT_EQ(flags, c.flags) << c.pszName;
    }
}

TEST_F(AppTypeTest, RealProgramsLibrariesAndFilesThatAreNone) {
    ULONG flags = 0;
    // This test program needs no window system.
    EXPECT_EQ(DosQueryAppType("/proc/self/exe", &flags), NO_ERROR);
    EXPECT_EQ(flags, ULONG(FAPPTYP_WINDOWCOMPAT));
    // The C library's place differs between systems. The first readable path is checked, and where
    // there is none the step is passed over.
    for (const char* pszLib : {"/lib/x86_64-linux-gnu/libc.so.6",
                               "/usr/lib/x86_64-linux-gnu/libc.so.6", "/lib64/libc.so.6"}) {
        if (::access(pszLib, R_OK) == 0) {
            EXPECT_EQ(DosQueryAppType(pszLib, &flags), NO_ERROR) << pszLib;
            EXPECT_EQ(flags, ULONG(FAPPTYP_DLL)) << pszLib;
            break;
        }
    }

    // A missing last part of the path and a missing directory on the way to it give different
    // codes.
    EXPECT_EQ(DosQueryAppType((dir + "/missing").c_str(), &flags), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryAppType((dir + "/no/such").c_str(), &flags), ERROR_PATH_NOT_FOUND);
    // A directory exists and can be opened, yet it counts as a file that is no program.
    EXPECT_EQ(DosQueryAppType(dir.c_str(), &flags), ERROR_INVALID_EXE_SIGNATURE);
    // A FIFO is not opened: nothing waits for a writer.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(DosQueryAppType(fifo.c_str(), &flags), ERROR_INVALID_EXE_SIGNATURE);
    EXPECT_EQ(DosQueryAppType(nullptr, &flags), ERROR_INVALID_PARAMETER);
}

TEST_F(AppTypeTest, AFileThatCannotBeReadIsASharingViolation) {
    // A write-only kernel setting is unreadable even for the superuser.
    std::string path = "/proc/sys/vm/compact_memory";
    // Permission bits do not stop the superuser, so a file without any serves ordinary users and
    // the kernel's write-only setting serves root.
    if (::geteuid() != 0) {
        // Readable, this script would be accepted as in the first test, so the error can come from
        // nothing but the failed reading.
        path = Write("secret", "#!/bin/sh\n");
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    } else if (::access(path.c_str(), F_OK) != 0) {
        GTEST_SKIP() << "no unreadable file for the superuser here";
    }
    ULONG flags = 0xDEAD;
    EXPECT_EQ(DosQueryAppType(path.c_str(), &flags), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(flags, 0u);
}

}  // namespace
