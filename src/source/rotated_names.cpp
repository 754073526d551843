// Finding a log's rotated set: the siblings logrotate leaves beside it in
// its folder (app.log.1, app.log.2.gz ..., app.log-20240131.gz ...), told
// by their names alone, and their order from the oldest to the log itself.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "source/source_internal.h"

namespace {

struct Sibling {
    std::string strPath;
    bool fDated = false;  // NAME-date; else NAME.N
    std::string strKey;   // the date as YYYYMMDDHH, or N without its leading zeros
    struct timespec tsWrite {};
};

bool AllDigits(std::string_view sv) {
    return !sv.empty() &&
           std::all_of(sv.begin(), sv.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

int Number(std::string_view sv) {
    int i = 0;
    for (const char ch : sv)
        i = i * 10 + (ch - '0');
    return i;
}

// A packing suffix at the end of a sibling's name, taken off.
std::string_view WithoutPackSuffix(std::string_view sv) {
    for (const std::string_view svSuffix : {".gz", ".bz2", ".xz", ".zst"}) {
        if (sv.size() > svSuffix.size() && sv.ends_with(svSuffix)) {
            sv.remove_suffix(svSuffix.size());
            break;
        }
    }
    return sv;
}

// YYYYMMDD with HH ("" when none) as one key, if they make a date.
bool DateKey(std::string_view svDate, std::string_view svHour, std::string* pstrKey) {
    if (!AllDigits(svDate) || svDate.size() != 8 || (!svHour.empty() && !AllDigits(svHour)))
        return false;
    const int iMonth = Number(svDate.substr(4, 2));
    const int iDay = Number(svDate.substr(6, 2));
    if (iMonth < 1 || iMonth > 12 || iDay < 1 || iDay > 31)
        return false;
    if (!svHour.empty() && (svHour.size() != 2 || Number(svHour) > 23))
        return false;
    *pstrKey = std::string(svDate) + std::string(svHour.empty() ? "00" : svHour);
    return true;
}

// What the name's tail after the log's own name makes of it: a numbered
// or dated sibling, or none.
bool ReadTail(std::string_view svTail, Sibling* psib) {
    svTail = WithoutPackSuffix(svTail);
    if (svTail.size() < 2)
        return false;
    const std::string_view svRest = svTail.substr(1);
    if (svTail[0] == '.') {
        if (!AllDigits(svRest))
            return false;
        const size_t iFirst = std::min(svRest.find_first_not_of('0'), svRest.size() - 1);
        psib->fDated = false;
        psib->strKey = std::string(svRest.substr(iFirst));
        return true;
    }
    if (svTail[0] != '-')
        return false;
    psib->fDated = true;
    if (svRest.size() == 8)
        return DateKey(svRest, {}, &psib->strKey);
    if (svRest.size() == 10 && AllDigits(svRest))
        return DateKey(svRest.substr(0, 8), svRest.substr(8), &psib->strKey);
    if (svRest.size() == 10 && svRest[4] == '-' && svRest[7] == '-') {
        const std::string strDate = std::string(svRest.substr(0, 4)) +
                                    std::string(svRest.substr(5, 2)) +
                                    std::string(svRest.substr(8, 2));
        return DateKey(strDate, {}, &psib->strKey);
    }
    return false;
}

// Numbers compared as numbers, however many digits they have.
int CompareNumbers(const std::string& strA, const std::string& strB) {
    if (strA.size() != strB.size())
        return strA.size() < strB.size() ? -1 : 1;
    return strA.compare(strB);
}

bool Older(const Sibling& a, const Sibling& b) {
    if (a.fDated != b.fDated)
        return a.fDated;  // dated parts before numbered ones
    int iCmp = a.fDated ? a.strKey.compare(b.strKey) : -CompareNumbers(a.strKey, b.strKey);
    if (iCmp != 0)
        return iCmp < 0;
    if (a.tsWrite.tv_sec != b.tsWrite.tv_sec)
        return a.tsWrite.tv_sec < b.tsWrite.tv_sec;
    if (a.tsWrite.tv_nsec != b.tsWrite.tv_nsec)
        return a.tsWrite.tv_nsec < b.tsWrite.tv_nsec;
    return a.strPath < b.strPath;
}

}  // namespace

std::vector<std::string> FindRotatedParts(PCSZ pszName) {
    std::vector<std::string> vstr;
    if (!pszName || !*pszName)
        return vstr;
    const std::string strName(pszName);
    const size_t iSlash = strName.rfind('/');
    const std::string strPrefix = iSlash == std::string::npos ? "" : strName.substr(0, iSlash + 1);
    const std::string strBase = strName.substr(strPrefix.size());
    std::vector<Sibling> vsib;
    DIR* pdir = strBase.empty() ? nullptr : ::opendir(strPrefix.empty() ? "." : strPrefix.c_str());
    if (pdir) {
        const int fdDir = ::dirfd(pdir);
        while (const struct dirent* pde = ::readdir(pdir)) {
            const std::string_view svEntry(pde->d_name);
            if (svEntry.size() <= strBase.size() || !svEntry.starts_with(strBase))
                continue;
            Sibling sib;
            if (!ReadTail(svEntry.substr(strBase.size()), &sib))
                continue;
            struct stat st {};
            if (::fstatat(fdDir, pde->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            sib.strPath = strPrefix + pde->d_name;
            sib.tsWrite = st.st_mtim;
            vsib.push_back(std::move(sib));
        }
        ::closedir(pdir);
    }
    std::sort(vsib.begin(), vsib.end(), Older);
    vstr.reserve(vsib.size() + 1);
    for (Sibling& sib : vsib)
        vstr.push_back(std::move(sib.strPath));
    vstr.push_back(strName);
    return vstr;
}
