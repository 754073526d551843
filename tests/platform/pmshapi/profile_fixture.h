// What the profile tests share: the profile file below the directory a
// test makes its XDG_CONFIG_HOME, and its text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ProfileFileTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return m_root / "kivpm" / "profile.ini"; }
    std::string FileText() const {
        std::ifstream in(File());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path m_root;
};
