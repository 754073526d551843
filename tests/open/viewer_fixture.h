// The main window started as the program starts it, in a temporary
// directory with its own profile.
#pragma once

#include "platform/pmdef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A text file of cLines lines of cchLine characters in the temp directory.
    std::string MakeFile(const std::string& name, int cLines = 1000, int cchLine = 300);
    std::string MakeDir(const std::string& name);
    // Stores a Settings record (no font, text view) and a Filelist of the
    // given entries, most recent first.
    struct Remembered {
        std::string path;
        USHORT usTop, usHorz;
        LONG lMode;
    };
    void StoreProfile(const std::vector<Remembered>& mostRecentFirst);

    // Creates the main window with these arguments after the program name.
    void Start(const std::vector<std::string>& args = {});

    static std::vector<std::string> HistoryPaths();
    static std::string Title();
    static bool MenuEnabled(USHORT usId);
    static void Command(USHORT usCmd);
    static void OpenByDrop(const std::string& path);
    // Lets the window system deliver what it has queued (activation).
    static void Settle();

    std::filesystem::path m_dir;

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

// The bytes stored under app and key in the user profile; empty when none.
std::vector<BYTE> Stored(PCSZ app, PCSZ key);
