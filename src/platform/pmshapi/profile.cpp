// The user profile as an INI file of hex-encoded records.
//
// Readers take no lock: the file is only ever replaced by rename(), so a
// reader sees one whole file. Writers serialise on an flock()ed lock file
// next to it for the read-modify-write, write a temporary file in the same
// directory, fsync it and rename it over the profile. PrfLockProfile holds
// that lock across several reads and writes of one process.

#include "platform/pmshapi/pmshapi.h"
#include "platform/pmshapi/prf_standins.h"

#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A profile larger than this is not ours to parse; reading it would only
// hold the window up. Writers keep to it too, so that every profile written
// can be read again.
constexpr std::size_t kMaxProfileBytes = 64 * 1024 * 1024;

// The limit in force: kMaxProfileBytes, unless a test has lowered it.
std::size_t ProfileLimit() {
    const std::size_t cbLimit = kv::prf::ProfileLimitOverride();
    return cbLimit ? cbLimit : kMaxProfileBytes;
}
constexpr const char* kTempPrefix = "profile.ini.tmp";
// Where a profile too large to read is kept when a write replaces it.
constexpr const char* kTooLargeSuffix = ".too-large";

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports whether the close succeeded (a deferred write
    // error can surface here).
    bool close() {
        int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Keys and values point into the text they were parsed from (or, for the
// record being written, into its encoding), which outlives them.
struct Entry {
    std::string_view key;
    std::string_view value;  // as stored, decoded only when asked for
};

struct Section {
    std::string_view name;
    std::vector<Entry> entries;
};

struct Paths {
    std::string dir;   // .../kivpm
    std::string file;  // .../kivpm/profile.ini
    std::string lock;  // .../kivpm/profile.ini.lock
};

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative XDG_CONFIG_HOME.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    if (!home || !*home)
        return {};
    return std::string(home) + "/.config";
}

std::optional<Paths> ProfilePaths() {
    std::string base = ConfigHome();
    if (base.empty())
        return std::nullopt;
    Paths p;
    p.dir = base + "/kivpm";
    p.file = p.dir + "/profile.ini";
    p.lock = p.file + ".lock";
    return p;
}

bool MakeDirs(const std::string& path) {
    // Made by an earlier save, as it is almost always: one call.
    struct stat stHave {};
    if (::stat(path.c_str(), &stHave) == 0 && S_ISDIR(stHave.st_mode))
        return true;
    std::string cur;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty())
            continue;
        if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Walks the profile's text line by line: fnSection(name) at each sound
// section header, fnSection(nullopt) at a damaged one (its keys belong
// nowhere), fnKey(key, value) at each key line inside a section. Comments,
// blank lines and lines without a key are passed over.
template <typename FnSection, typename FnKey>
void ForEachLine(std::string_view text, FnSection fnSection, FnKey fnKey) {
    bool fInSection = false;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            std::size_t close = line.rfind(']');
            fInSection = close != std::string_view::npos && close >= 1;
            fnSection(fInSection ? std::optional(line.substr(1, close - 1)) : std::nullopt);
            continue;
        }
        std::size_t eq = line.find('=');
        if (!fInSection || eq == std::string_view::npos || eq == 0)
            continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (!key.empty())
            fnKey(key, Trim(line.substr(eq + 1)));
    }
}

// The profile's sections in the order they first appear; a section named
// again is the same section, and a key given again keeps its first place
// and takes its last value, as a rewrite would keep it. Each line is looked
// up once, so a profile of very many keys parses as fast as it reads.
std::vector<Section> Parse(std::string_view text) {
    std::vector<Section> sections;
    std::unordered_map<std::string_view, std::size_t> mapSections;
    std::vector<std::unordered_map<std::string_view, std::size_t>> vmapKeys;
    constexpr std::size_t kNowhere = SIZE_MAX;  // before the first header
    std::size_t iCurrent = kNowhere;
    ForEachLine(
        text,
        [&](std::optional<std::string_view> name) {
            if (!name) {
                iCurrent = kNowhere;  // ForEachLine gives a damaged header no keys
                return;
            }
            auto [it, fNew] = mapSections.try_emplace(*name, sections.size());
            if (fNew) {
                sections.push_back({it->first, {}});
                vmapKeys.emplace_back();
            }
            iCurrent = it->second;
        },
        [&](std::string_view key, std::string_view value) {
            if (iCurrent == kNowhere)
                return;
            auto& entries = sections[iCurrent].entries;
            auto [it, fNew] = vmapKeys[iCurrent].try_emplace(key, entries.size());
            if (fNew)
                entries.push_back({key, value});
            else
                entries[it->second].value = value;
        });
    return sections;
}

// The stored value of (app, key) in the text, as Parse would give it (the
// last one), without building the whole profile.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view app,
                                          std::string_view key) {
    std::optional<std::string_view> value;
    bool fInApp = false;
    ForEachLine(
        text, [&](std::optional<std::string_view> name) { fInApp = name && *name == app; },
        [&](std::string_view k, std::string_view v) {
            if (fInApp && k == key)
                value = v;
        });
    return value;
}

// The profile's text into out (its old contents dropped, its room kept).
void SerialiseInto(const std::vector<Section>& sections, std::string& out) {
    // Sized once: a profile of large records would otherwise grow the text
    // many times over, each time through a new mapping.
    std::size_t cb = 0;
    for (const auto& s : sections) {
        cb += s.name.size() + 4;
        for (const auto& e : s.entries)
            cb += e.key.size() + e.value.size() + 2;
    }
    out.clear();
    out.reserve(cb);
    for (const auto& s : sections) {
        if (s.entries.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += '[';
        out += s.name;
        out += "]\n";
        for (const auto& e : s.entries) {
            out += e.key;
            out += '=';
            out += e.value;
            out += '\n';
        }
    }
}

std::string Serialise(const std::vector<Section>& sections) {
    std::string out;
    SerialiseInto(sections, out);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<BYTE>> DecodeHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<BYTE> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexDigit(hex[2 * i]);
        int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    return bytes;
}

// The hex digits of n bytes into out (its room kept).
void EncodeHexInto(const BYTE* p, std::size_t n, std::string& out) {
    static const char digits[] = "0123456789abcdef";
    out.resize(n * 2);
    char* q = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        q[2 * i] = digits[p[i] >> 4];
        q[2 * i + 1] = digits[p[i] & 15];
    }
}

// Names that the file format can carry back unchanged.
bool ValidAppName(PCSZ psz) {
    if (!psz || !*psz)
        return false;
    std::string_view s(psz);
    if (s != Trim(s))
        return false;
    return s.find_first_of("]\r\n") == std::string_view::npos;
}

bool ValidKeyName(PCSZ psz) {
    if (!psz || !*psz)
        return false;
    std::string_view s(psz);
    if (s != Trim(s))
        return false;
    if (s.front() == '[' || s.front() == ';' || s.front() == '#')
        return false;
    return s.find_first_of("=\r\n") == std::string_view::npos;
}

enum class ReadResult { Ok, Missing, TooLarge, Failed };

ReadResult ReadWhole(const std::string& path, std::string& out, mode_t* pMode = nullptr) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    const std::size_t cbLimit = ProfileLimit();
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return ReadResult::Failed;
    if (static_cast<std::size_t>(st.st_size) > cbLimit)
        return ReadResult::TooLarge;
    if (pMode)
        *pMode = st.st_mode & 07777;
    // Read straight into the text, one byte more than its size so that a
    // file grown meanwhile is seen.
    std::size_t cb = 0;
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (cb == out.size())
            out.resize(out.size() * 2);
        ssize_t n = ::read(fd.get(), out.data() + cb, out.size() - cb);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        cb += static_cast<std::size_t>(n);
        if (cb > cbLimit) {
            out.clear();
            return ReadResult::TooLarge;
        }
    }
    out.resize(cb);
    return ReadResult::Ok;
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The stored bytes of one record, or nothing when it is absent or damaged.
std::optional<std::vector<BYTE>> LoadRecord(HINI hini, PCSZ pszApp, PCSZ pszKey) {
    if (hini != HINI_USERPROFILE || !ValidAppName(pszApp) || !ValidKeyName(pszKey))
        return std::nullopt;
    auto paths = ProfilePaths();
    if (!paths)
        return std::nullopt;
    std::string text;
    if (ReadWhole(paths->file, text) != ReadResult::Ok)
        return std::nullopt;
    if (auto value = FindValue(text, pszApp, pszKey))
        return DecodeHex(*value);
    return std::nullopt;
}

// How long a writer waits for another to finish. Another kivpm holds the
// lock only for one save; wait for it a while but never for ever.
constexpr int kLockTries = 1000;
constexpr useconds_t kLockPause = 10000;  // microseconds between tries

// The flock()ed lock file at path, or -1 when it could not be had.
int AcquireWriterLock(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid())
        return -1;
    for (int i = 0; i < kLockTries; ++i) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            return fd.release();  // the lock stays with the open file
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        ::usleep(kLockPause);
    }
    return -1;
}

// The lock PrfLockProfile holds for this process. Its mutex is held as
// often as the lock is taken, by the thread that took it, so that the
// process's other threads wait as other processes do; the lock file stays
// locked while cDepth is above 0.
struct HeldLock {
    std::recursive_timed_mutex mtx;
    Fd fd;
    std::string strPath;
    int cDepth = 0;
};

HeldLock& Held() {
    static HeldLock held;
    return held;
}

constexpr auto kMutexPatience = std::chrono::microseconds(kLockTries * kLockPause);

// Holds the writers' lock for its lifetime: the one PrfLockProfile holds
// when this thread holds it, else a lock of its own.
class WriterLock {
public:
    explicit WriterLock(const std::string& path) {
        HeldLock& held = Held();
        if (!held.mtx.try_lock_for(kMutexPatience))
            return;
        m_fMutex = true;
        if (held.cDepth > 0 && held.strPath == path) {
            m_locked = true;
            return;
        }
        m_fd.reset(AcquireWriterLock(path));
        m_locked = m_fd.valid();
    }
    ~WriterLock() {
        m_fd.reset();
        if (m_fMutex)
            Held().mtx.unlock();
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool locked() const { return m_locked; }

private:
    Fd m_fd;
    bool m_fMutex = false;
    bool m_locked = false;
};

// The buffers of a save: the old text, the new record's digits and the new
// text. Kept from one save to the next (only writers use them, under the
// writers' lock), so that a save of a large profile does not map, fault in
// and unmap fresh memory three times over; a large profile's are let go.
struct SaveBuffers {
    std::string strOld;
    std::string strHex;
    std::string strNew;
    void Trim() {
        constexpr std::size_t kKeep = 1024 * 1024;
        for (std::string* p : {&strOld, &strHex, &strNew})
            if (p->capacity() > kKeep)
                std::string().swap(*p);
    }
};

SaveBuffers& Buffers() {
    static SaveBuffers buffers;
    return buffers;
}

// Temporary files of writers that were killed before their rename. Only
// called under the writers' lock, when no live writer has one open.
void RemoveStaleTemps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* ent = ::readdir(d)) {
        if (std::strncmp(ent->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0)
            ::unlinkat(::dirfd(d), ent->d_name, 0);
    }
    ::closedir(d);
}

bool StoreRecord(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData) {
    if (hini != HINI_USERPROFILE || !ValidAppName(pszApp) || !ValidKeyName(pszKey))
        return false;
    if (auto& fnRefuse = kv::prf::WriteRefusal(); fnRefuse && fnRefuse(pszApp, pszKey))
        return false;
    if (!pData && cbData != 0)
        cbData = 0;
    auto paths = ProfilePaths();
    if (!paths || !MakeDirs(paths->dir))
        return false;

    WriterLock lock(paths->lock);
    if (!lock.locked())
        return false;
    RemoveStaleTemps(paths->dir);

    SaveBuffers& buf = Buffers();
    struct TrimAtEnd {
        SaveBuffers& b;
        ~TrimAtEnd() { b.Trim(); }
    } trim{buf};
    std::string& text = buf.strOld;
    mode_t mode = 0600;
    switch (ReadWhole(paths->file, text, &mode)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Missing:
        text.clear();
        break;
    case ReadResult::TooLarge:
        // Written by an earlier version without the limit: no start can read
        // it, so it holds nothing for us; it is kept beside the new one
        // rather than lost, and the profile starts afresh.
        if (::rename(paths->file.c_str(), (paths->file + kTooLargeSuffix).c_str()) != 0)
            return false;
        text.clear();
        break;
    case ReadResult::Failed:
        // Replacing a profile we cannot read would lose its other records.
        return false;
    }

    std::vector<Section> sections = Parse(text);
    Section* section = nullptr;
    for (auto& s : sections)
        if (s.name == pszApp)
            section = &s;
    if (pData) {
        if (!section) {
            sections.push_back({pszApp, {}});
            section = &sections.back();
        }
        EncodeHexInto(static_cast<const BYTE*>(pData), cbData, buf.strHex);
        const std::string_view value = buf.strHex;
        bool found = false;
        for (auto& e : section->entries)
            if (e.key == pszKey) {
                e.value = value;
                found = true;
                break;  // Parse keeps one entry a key
            }
        if (!found)
            section->entries.push_back({pszKey, value});
    } else if (section) {
        std::erase_if(section->entries, [&](const Entry& e) { return e.key == pszKey; });
    }

    // A profile the next reader would refuse is never written.
    std::string& strText = buf.strNew;
    SerialiseInto(sections, strText);
    if (strText.size() > ProfileLimit())
        return false;

    std::string tmpl = paths->dir + "/" + kTempPrefix + "XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    Fd fd(::mkostemp(tmpName.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    // mkostemp makes the file 0600, the mode of a new profile.
    bool ok = WriteAll(fd.get(), strText) && (mode == 0600 || ::fchmod(fd.get(), mode) == 0) &&
              ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok)
        ok = ::rename(tmpName.data(), paths->file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpName.data());
        return false;
    }
    // The directory is not synced: the rename is atomic, so a crash before
    // it reaches the disk leaves the whole old profile, and a second sync a
    // save would double its cost.
    return true;
}

}  // namespace

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                         PULONG pulBufferLength) {
    if (!pulBufferLength)
        return FALSE;
    auto bytes = LoadRecord(hini, pszApp, pszKey);
    if (!bytes)
        return FALSE;
    ULONG cb = *pulBufferLength;
    if (!pBuffer)
        cb = 0;
    if (bytes->size() < cb)
        cb = static_cast<ULONG>(bytes->size());
    if (cb)
        std::memcpy(pBuffer, bytes->data(), cb);
    *pulBufferLength = cb;
    return TRUE;
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    if (!pulReqLen)
        return FALSE;
    auto bytes = LoadRecord(hini, pszApp, pszKey);
    if (!bytes || bytes->size() > ULONG_MAX)
        return FALSE;
    *pulReqLen = static_cast<ULONG>(bytes->size());
    return TRUE;
}

BOOL PrfQueryProfileRoom(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pcbRoom) {
    if (!pcbRoom || hini != HINI_USERPROFILE || !ValidAppName(pszApp) || !ValidKeyName(pszKey))
        return FALSE;
    auto paths = ProfilePaths();
    if (!paths)
        return FALSE;
    std::string text;
    switch (ReadWhole(paths->file, text)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Missing:
    case ReadResult::TooLarge:  // a write starts afresh
        text.clear();
        break;
    case ReadResult::Failed:
        return FALSE;
    }
    // The profile with the record present but empty; each byte of the
    // record then adds two hex digits.
    std::vector<Section> sections = Parse(text);
    Section* section = nullptr;
    for (auto& s : sections)
        if (s.name == pszApp)
            section = &s;
    if (!section) {
        sections.push_back({pszApp, {}});
        section = &sections.back();
    }
    bool found = false;
    for (auto& e : section->entries)
        if (e.key == pszKey) {
            e.value = {};
            found = true;
        }
    if (!found)
        section->entries.push_back({pszKey, {}});
    const std::size_t cbWithout = Serialise(sections).size();
    const std::size_t cbLimit = ProfileLimit();
    const std::size_t cbRoom = cbWithout < cbLimit ? (cbLimit - cbWithout) / 2 : 0;
    *pcbRoom = cbRoom > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(cbRoom);
    return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData) {
    return StoreRecord(hini, pszApp, pszKey, pData, cbData) ? TRUE : FALSE;
}

BOOL PrfLockProfile(HINI hini) {
    if (hini != HINI_USERPROFILE)
        return FALSE;
    auto paths = ProfilePaths();
    if (!paths || !MakeDirs(paths->dir))
        return FALSE;
    HeldLock& held = Held();
    if (!held.mtx.try_lock_for(kMutexPatience))
        return FALSE;
    if (held.cDepth == 0) {
        held.fd.reset(AcquireWriterLock(paths->lock));
        if (!held.fd.valid()) {
            held.mtx.unlock();
            return FALSE;
        }
        held.strPath = paths->lock;
    }
    ++held.cDepth;
    return TRUE;
}

void PrfUnlockProfile(HINI hini) {
    HeldLock& held = Held();
    if (hini != HINI_USERPROFILE || held.cDepth == 0)
        return;
    if (--held.cDepth == 0) {
        held.fd.reset();
        held.strPath.clear();
    }
    held.mtx.unlock();
}

std::function<bool(PCSZ, PCSZ)>& kv::prf::WriteRefusal() {
    static std::function<bool(PCSZ, PCSZ)> fn;
    return fn;
}

std::size_t& kv::prf::ProfileLimitOverride() {
    static std::size_t cb = 0;
    return cb;
}
