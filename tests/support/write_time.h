// Sets a file's times for the tests that show them.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace kvtest {

// Sets the last write (and access) time of path to the local time given.
inline void SetWriteTime(const std::string& path, int iYear, int iMonth, int iDay, int iHour,
                         int iMinute) {
    std::tm tm{};
    tm.tm_year = iYear - 1900;
    tm.tm_mon = iMonth - 1;
    tm.tm_mday = iDay;
    tm.tm_hour = iHour;
    tm.tm_min = iMinute;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    struct timespec ats[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ats, 0), 0);
}

}  // namespace kvtest
