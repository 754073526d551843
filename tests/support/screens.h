// The main of a GUI test binary that needs screens of a known size: Qt's
// offscreen platform with its screens described in a configuration file.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kvtest {

// Runs every test on the offscreen screens that pszScreensJson describes
// ({"screens":[...]}); the file holding them goes when the tests end.
inline int RunTestsOnScreens(int argc, char** argv, const char* pszScreensJson) {
    std::string cfg = "/tmp/kvscreens-" + std::to_string(::getpid()) + ".json";
    std::ofstream(cfg) << pszScreensJson;
    std::string platform = "offscreen:configfile=" + cfg;
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::remove(cfg.c_str());
    return rc;
}

}  // namespace kvtest
