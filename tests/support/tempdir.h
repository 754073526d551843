// A private temporary directory for a test or a benchmark: made with mkdtemp
// under $TMPDIR (or /tmp) and removed with all it holds, without a shell.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace kvtest {

// A new empty directory named PREFIX followed by six random characters;
// empty when none could be made.
inline std::string MakeTempDir(const std::string& strPrefix) {
    const char* pszBase = std::getenv("TMPDIR");
    std::string strTemplate =
        std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/" + strPrefix + "XXXXXX";
    std::vector<char> achName(strTemplate.begin(), strTemplate.end());
    achName.push_back('\0');
    if (!::mkdtemp(achName.data()))
        return std::string();
    return std::string(achName.data());
}

// Removes the directory and everything below it; a missing one is no error.
inline void RemoveTempDir(const std::string& strDir) {
    if (strDir.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(strDir, ec);
}

// The RAII form: the directory lives as long as the object.
class TempDir {
public:
    explicit TempDir(const std::string& strPrefix = "kivpm-") : m_strPath(MakeTempDir(strPrefix)) {}
    ~TempDir() { RemoveTempDir(m_strPath); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    bool Made() const { return !m_strPath.empty(); }

private:
    std::string m_strPath;
};

}  // namespace kvtest
