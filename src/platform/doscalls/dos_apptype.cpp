// The application type of a file, from its own header: ELF, the MZ family
// (DOS, NE, LE/LX, PE) and "#!" scripts. Every offset and count in a header
// is checked against the file before it is used, and what is read is
// bounded, so that a damaged or hostile file costs a few small reads.
#include "platform/doscalls/dos_facts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most of any one table the reader takes in (program headers, the
// dynamic section, the string table): far beyond any real program's.
constexpr std::uint64_t kcbMaxTable = 1u << 20;
// The kernel itself refuses program header tables larger than this.
constexpr std::uint64_t kcbMaxProgramHeaders = 65536;

class HeaderFile {
public:
    explicit HeaderFile(int fd, std::uint64_t cbFile) : m_fd(fd), m_cbFile(cbFile) {}
    ~HeaderFile() { ::close(m_fd); }
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    std::uint64_t Size() const { return m_cbFile; }
    bool Holds(std::uint64_t off, std::uint64_t cb) const {
        return off <= m_cbFile && cb <= m_cbFile - off;
    }
    // Reads exactly cb bytes at off; false when they are not all in the file.
    bool Read(std::uint64_t off, void* pv, std::size_t cb) {
        if (!Holds(off, cb))
            return false;
        auto* pb = static_cast<char*>(pv);
        std::size_t cbDone = 0;
        while (cbDone < cb) {
            const ssize_t n =
                ::pread(m_fd, pb + cbDone, cb - cbDone, static_cast<off_t>(off + cbDone));
            if (n > 0) {
                cbDone += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                m_fReadError = true;
            return false;  // the file shrank, or a read error
        }
        return true;
    }
    bool ReadError() const { return m_fReadError; }

private:
    int m_fd;
    std::uint64_t m_cbFile;
    bool m_fReadError = false;
};

std::uint16_t Get16(const unsigned char* p, bool fBig) {
    return fBig ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
std::uint32_t Get32(const unsigned char* p, bool fBig) {
    return fBig ? (std::uint32_t(Get16(p, true)) << 16) | Get16(p + 2, true)
                : (std::uint32_t(Get16(p + 2, false)) << 16) | Get16(p, false);
}
std::uint64_t Get64(const unsigned char* p, bool fBig) {
    return fBig ? (std::uint64_t(Get32(p, true)) << 32) | Get32(p + 4, true)
                : (std::uint64_t(Get32(p + 4, false)) << 32) | Get32(p, false);
}

// --------------------------------------------------------------------- ELF

constexpr std::uint32_t PT_LOAD = 1, PT_DYNAMIC = 2, PT_INTERP = 3;
constexpr std::uint16_t ET_EXEC = 2, ET_DYN = 3;
constexpr std::int64_t DT_NULL = 0, DT_NEEDED = 1, DT_STRTAB = 5, DT_STRSZ = 10, DT_SONAME = 14;
constexpr std::int64_t DT_FLAGS_1 = 0x6ffffffb;
constexpr std::uint64_t DF_1_PIE = 0x08000000;

struct Segment {
    std::uint32_t type;
    std::uint64_t offset, vaddr, filesz;
};

// A library that only a program with windows needs: a Qt GUI module, GTK or
// GDK, the X client libraries, the Wayland client library.
bool WindowSystemLibrary(std::string_view name) {
    if (name.starts_with("libQt"))
        return name.find("Gui") != name.npos || name.find("Widgets") != name.npos ||
               name.find("Quick") != name.npos;
    for (std::string_view prefix :
         {"libgtk-", "libgtk4", "libgdk-", "libX11", "libxcb", "libwayland-client"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

APIRET ElfType(HeaderFile& file, const unsigned char* pbHead, std::size_t cbHead, ULONG& flags) {
    if (cbHead < 16)
        return ERROR_BAD_EXE_FORMAT;
    const unsigned char bClass = pbHead[4], bData = pbHead[5];
    if ((bClass != 1 && bClass != 2) || (bData != 1 && bData != 2) || pbHead[6] != 1)
        return ERROR_BAD_EXE_FORMAT;
    const bool f64 = bClass == 2, fBig = bData == 2;
    const std::size_t cbEhdr = f64 ? 64 : 52;
    if (cbHead < cbEhdr)
        return ERROR_BAD_EXE_FORMAT;

    const std::uint16_t usType = Get16(pbHead + 16, fBig);
    if (usType != ET_EXEC && usType != ET_DYN)
        return ERROR_INVALID_EXE_SIGNATURE;  // an object file, a core dump: no program
    const std::uint64_t offPh = f64 ? Get64(pbHead + 32, fBig) : Get32(pbHead + 28, fBig);
    const std::uint16_t cbPhEnt = Get16(pbHead + (f64 ? 54 : 42), fBig);
    const std::uint16_t cPh = Get16(pbHead + (f64 ? 56 : 44), fBig);
    const std::size_t cbPhWant = f64 ? 56 : 32;
    const std::uint64_t cbPh = std::uint64_t(cPh) * cbPhEnt;
    if (cPh == 0 || cbPhEnt != cbPhWant || cbPh > kcbMaxProgramHeaders)
        return ERROR_BAD_EXE_FORMAT;
    std::vector<unsigned char> vPh(cbPh);
    if (!file.Read(offPh, vPh.data(), vPh.size()))
        return ERROR_BAD_EXE_FORMAT;

    std::vector<Segment> vLoads;
    Segment segDyn{};
    bool fDyn = false, fInterp = false;
    for (std::size_t i = 0; i < cPh; ++i) {
        const unsigned char* p = vPh.data() + i * cbPhEnt;
        Segment s;
        s.type = Get32(p, fBig);
        s.offset = f64 ? Get64(p + 8, fBig) : Get32(p + 4, fBig);
        s.vaddr = f64 ? Get64(p + 16, fBig) : Get32(p + 8, fBig);
        s.filesz = f64 ? Get64(p + 32, fBig) : Get32(p + 16, fBig);
        if (s.type == PT_LOAD)
            vLoads.push_back(s);
        else if (s.type == PT_DYNAMIC && !fDyn) {
            segDyn = s;
            fDyn = true;
        } else if (s.type == PT_INTERP)
            fInterp = true;
    }

    // The libraries it needs, its own library name and its flags, from the
    // dynamic section (a static program has none).
    std::vector<std::uint64_t> vNeeded;
    bool fSoname = false, fStrtab = false, fStrsz = false;
    std::uint64_t addrStrtab = 0, cbStrsz = 0, flags1 = 0;
    if (fDyn) {
        if (segDyn.filesz > kcbMaxTable || !file.Holds(segDyn.offset, segDyn.filesz))
            return ERROR_BAD_EXE_FORMAT;
        std::vector<unsigned char> vDyn(segDyn.filesz);
        if (!file.Read(segDyn.offset, vDyn.data(), vDyn.size()))
            return ERROR_BAD_EXE_FORMAT;
        const std::size_t cbDynEnt = f64 ? 16 : 8;
        for (std::size_t off = 0; off + cbDynEnt <= vDyn.size(); off += cbDynEnt) {
            const unsigned char* p = vDyn.data() + off;
            const std::int64_t tag = f64 ? static_cast<std::int64_t>(Get64(p, fBig))
                                         : static_cast<std::int32_t>(Get32(p, fBig));
            const std::uint64_t val = f64 ? Get64(p + 8, fBig) : Get32(p + 4, fBig);
            if (tag == DT_NULL)
                break;
            switch (tag) {
            case DT_NEEDED:
                if (vNeeded.size() < 4096)
                    vNeeded.push_back(val);
                break;
            case DT_STRTAB:
                addrStrtab = val;
                fStrtab = true;
                break;
            case DT_STRSZ:
                cbStrsz = val;
                fStrsz = true;
                break;
            case DT_SONAME:
                fSoname = true;
                break;
            case DT_FLAGS_1:
                flags1 = val;
                break;
            default:
                break;
            }
        }
    }

    bool fWindows = false;
    if (!vNeeded.empty()) {
        if (!fStrtab)
            return ERROR_BAD_EXE_FORMAT;
        // The string table is named by its address: find it in the file
        // through the loaded segment that holds it.
        const Segment* pLoad = nullptr;
        for (const Segment& s : vLoads)
            if (addrStrtab >= s.vaddr && addrStrtab - s.vaddr < s.filesz) {
                pLoad = &s;
                break;
            }
        if (!pLoad)
            return ERROR_BAD_EXE_FORMAT;
        const std::uint64_t offStr = pLoad->offset + (addrStrtab - pLoad->vaddr);
        std::uint64_t cbStr = pLoad->filesz - (addrStrtab - pLoad->vaddr);
        if (fStrsz && cbStrsz < cbStr)
            cbStr = cbStrsz;
        if (offStr < pLoad->offset || !file.Holds(offStr, 0))
            return ERROR_BAD_EXE_FORMAT;
        cbStr = std::min({cbStr, kcbMaxTable, file.Size() - offStr});
        std::vector<char> vStr(cbStr);
        if (!file.Read(offStr, vStr.data(), vStr.size()))
            return ERROR_BAD_EXE_FORMAT;
        for (std::uint64_t offName : vNeeded) {
            if (offName >= vStr.size())
                continue;
            const char* psz = vStr.data() + offName;
            const std::string_view name(psz, ::strnlen(psz, vStr.size() - offName));
            if (WindowSystemLibrary(name)) {
                fWindows = true;
                break;
            }
        }
    }

    // A position-independent program is a shared object too: it says so in
    // its flags, or (older linkers) it has an interpreter and no library name.
    const bool fProgram = usType == ET_EXEC || (flags1 & DF_1_PIE) || (fInterp && !fSoname);
    if (!fProgram)
        flags = FAPPTYP_DLL;
    else
        flags = fWindows ? FAPPTYP_WINDOWAPI : FAPPTYP_WINDOWCOMPAT;
    return NO_ERROR;
}

// ---------------------------------------------------------------- MZ family

// The program type bits of NE and LE/LX module flags (bits 8-10).
ULONG ProgramTypeBits(std::uint32_t fl) {
    switch ((fl >> 8) & 7) {
    case 1:
        return FAPPTYP_NOTWINDOWCOMPAT;
    case 2:
        return FAPPTYP_WINDOWCOMPAT;
    case 3:
        return FAPPTYP_WINDOWAPI;
    default:
        return FAPPTYP_NOTSPEC;
    }
}

APIRET NeType(HeaderFile& file, std::uint64_t offNew, const unsigned char* pbMz, ULONG& flags) {
    unsigned char ab[0x40];
    if (!file.Read(offNew, ab, sizeof ab))
        return ERROR_BAD_EXE_FORMAT;
    const std::uint16_t fl = Get16(ab + 0x0C, false);
    if (fl & 0x2000)
        return ERROR_EXE_MARKED_INVALID;  // the linker found errors
    if (fl & 0x8000) {
        flags = FAPPTYP_DLL;
        return NO_ERROR;
    }
    flags = ProgramTypeBits(fl);
    // A bound (family API) program carries a whole DOS program in its old
    // part, where others have a stub of a few hundred bytes at most.
    const std::uint16_t cbLast = Get16(pbMz + 2, false), cPages = Get16(pbMz + 4, false);
    const std::uint16_t cParHdr = Get16(pbMz + 8, false);
    const std::uint8_t bTargetOs = ab[0x36];
    if (cPages > 0 && (bTargetOs == 0 || bTargetOs == 1)) {
        const std::uint64_t cbImage = std::uint64_t(cPages - 1) * 512 + (cbLast ? cbLast : 512);
        const std::uint64_t cbHdr = std::uint64_t(cParHdr) * 16;
        if (cbImage > cbHdr && cbImage - cbHdr >= 2048)
            flags |= FAPPTYP_BOUND;
    }
    return NO_ERROR;
}

APIRET LxType(HeaderFile& file, std::uint64_t offNew, ULONG& flags) {
    unsigned char ab[0x14];
    if (!file.Read(offNew, ab, sizeof ab))
        return ERROR_BAD_EXE_FORMAT;
    if (ab[2] > 1 || ab[3] > 1)
        return ERROR_BAD_EXE_FORMAT;
    const std::uint32_t fl = Get32(ab + 0x10, ab[3] == 1);
    if (fl & 0x2000)
        return ERROR_EXE_MARKED_INVALID;  // "module is not loadable"
    switch (fl & 0x38000) {
    case 0x00000:
        flags = ProgramTypeBits(fl);
        return NO_ERROR;
    case 0x08000:
    case 0x18000:
        flags = FAPPTYP_DLL;
        return NO_ERROR;
    case 0x20000:
        flags = FAPPTYP_PHYSDRV;
        return NO_ERROR;
    case 0x28000:
        flags = FAPPTYP_VIRTDRV;
        return NO_ERROR;
    default:
        return ERROR_BAD_EXE_FORMAT;
    }
}

// offCoff: the file header after the "PE\0\0" signature.
APIRET PeType(HeaderFile& file, std::uint64_t offCoff, ULONG& flags) {
    unsigned char abCoff[20];
    if (!file.Read(offCoff, abCoff, sizeof abCoff))
        return ERROR_BAD_EXE_FORMAT;
    const std::uint16_t cbOptional = Get16(abCoff + 16, false);
    const std::uint16_t fsChar = Get16(abCoff + 18, false);
    if (!(fsChar & 0x0002))
        return ERROR_EXE_MARKED_INVALID;  // not an executable image: link errors
    if (fsChar & 0x2000) {
        flags = FAPPTYP_DLL;
        return NO_ERROR;
    }
    unsigned char abOpt[70];
    if (cbOptional < sizeof abOpt || !file.Read(offCoff + sizeof abCoff, abOpt, sizeof abOpt))
        return ERROR_BAD_EXE_FORMAT;
    const std::uint16_t usMagic = Get16(abOpt, false);
    if (usMagic != 0x10b && usMagic != 0x20b)
        return ERROR_BAD_EXE_FORMAT;
    switch (Get16(abOpt + 68, false)) {
    case 2:  // Windows GUI
    case 9:
        flags = FAPPTYP_WINDOWAPI;
        break;  // Windows CE GUI
    case 3:     // console
    case 5:     // OS/2 console
    case 7:
        flags = FAPPTYP_WINDOWCOMPAT;
        break;  // POSIX console
    default:
        flags = FAPPTYP_NOTSPEC;
        break;  // drivers, EFI, boot programs
    }
    return NO_ERROR;
}

APIRET MzType(HeaderFile& file, const unsigned char* pbHead, std::size_t cbHead, ULONG& flags) {
    if (cbHead < 28)
        return ERROR_BAD_EXE_FORMAT;
    // A new header's offset sits at 0x3C; in an old DOS program those bytes
    // may be anything, so only a known signature inside the file counts.
    if (cbHead >= 0x40) {
        const std::uint64_t offNew = Get32(pbHead + 0x3C, false);
        unsigned char abSig[4];
        if (offNew >= 0x40 && file.Read(offNew, abSig, 2)) {
            if (abSig[0] == 'N' && abSig[1] == 'E')
                return NeType(file, offNew, pbHead, flags);
            if (abSig[0] == 'L' && (abSig[1] == 'X' || abSig[1] == 'E'))
                return LxType(file, offNew, flags);
            if (abSig[0] == 'P' && abSig[1] == 'E' && file.Read(offNew, abSig, 4) &&
                abSig[2] == 0 && abSig[3] == 0)
                return PeType(file, offNew + 4, flags);
        }
    }
    flags = FAPPTYP_DOS;
    return NO_ERROR;
}

APIRET OpenError(int err, PCSZ pszName) {
    // Present but not to be read: the box says it cannot be accessed.
    if (err == EACCES || err == EPERM)
        return ERROR_SHARING_VIOLATION;
    return FactsPathError(err, pszName);
}

}  // namespace

APIRET DosQueryAppType(PCSZ pszName, PULONG pFlags) {
    if (!pszName || !pFlags)
        return ERROR_INVALID_PARAMETER;
    *pFlags = 0;
    if (pszName[0] == '\0')
        return ERROR_FILE_NOT_FOUND;
    if (std::strlen(pszName) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;

    // Only a regular file is opened: a FIFO would wait, a device may act.
    struct stat st {};
    if (::stat(pszName, &st) != 0)
        return OpenError(errno, pszName);
    if (!S_ISREG(st.st_mode))
        return ERROR_INVALID_EXE_SIGNATURE;
    int fd;
    do {
        fd = ::open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return OpenError(errno, pszName);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ERROR_INVALID_EXE_SIGNATURE;
    }
    HeaderFile file(fd, static_cast<std::uint64_t>(st.st_size));

    unsigned char abHead[64] = {};
    const std::size_t cbHead =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof abHead, file.Size()));
    if (!file.Read(0, abHead, cbHead))
        return file.ReadError() ? ERROR_READ_FAULT : ERROR_INVALID_EXE_SIGNATURE;

    ULONG flags = 0;
    APIRET rc = ERROR_INVALID_EXE_SIGNATURE;
    if (cbHead >= 4 && std::memcmp(abHead,
                                   "\x7f"
                                   "ELF",
                                   4) == 0)
        rc = ElfType(file, abHead, cbHead, flags);
    else if (cbHead >= 2 &&
             (std::memcmp(abHead, "MZ", 2) == 0 || std::memcmp(abHead, "ZM", 2) == 0))
        rc = MzType(file, abHead, cbHead, flags);
    else if (cbHead >= 2 && std::memcmp(abHead, "#!", 2) == 0) {
        flags = FAPPTYP_WINDOWCOMPAT;
        rc = NO_ERROR;
    }
    if (rc != NO_ERROR && file.ReadError())
        return ERROR_READ_FAULT;
    if (rc == NO_ERROR)
        *pFlags = flags;
    return rc;
}
