// The built help library: every panel the help tables and the help
// messages name is there, every link leads to a panel, and the keys-help
// panel names every key the accelerator table, the menus and the view take.
#include "platform/helpmgr/hlp_format.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>
#include <string>

namespace {

class BuiltLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        std::ifstream in(std::string(KIVPM_HELP_DIR) + "/kivpm.hlp", std::ios::binary);
        ASSERT_TRUE(in) << "no kivpm.hlp in " << KIVPM_HELP_DIR;
        std::stringstream ss;
        ss << in.rdbuf();
        std::string strWhy;
        ASSERT_TRUE(hlp::ParseLibrary(ss.str(), lib, strWhy)) << strWhy;
    }

    // The text of a panel, markup and all, as one string.
    std::string Text(USHORT usPanel) const {
        const hlp::Panel* p = lib.Find(usPanel);
        std::string s;
        for (const std::string& line : p ? p->vstrLines : std::vector<std::string>{})
            s += line + "\n";
        return s;
    }

    hlp::Library lib;
};

TEST_F(BuiltLibrary, HoldsEveryPanelTheTablesAndMessagesName) {
    std::set<USHORT> wanted = {USHORT(IDM_HELP_GENERAL),
                               USHORT(IDM_HELP_KEYS)};  // extended help; the keys-help answer
    const HELPTABLERES* pTable = ResFindHelpTable(ID_HELPTABLE);
    ASSERT_NE(pTable, nullptr);
    for (ULONG i = 0; i < pTable->cItems; ++i) {
        wanted.insert(pTable->pItems[i].idExtPanel);
        const HELPSUBTABLERES* pSub = ResFindHelpSubtable(pTable->pItems[i].idSubtable);
        ASSERT_NE(pSub, nullptr) << "subtable " << pTable->pItems[i].idSubtable;
        for (ULONG k = 0; k < pSub->cItems; ++k)
            if (pSub->pItems[k].idPanel)
                wanted.insert(pSub->pItems[k].idPanel);
    }
    // The view choices have panels of their own too.
    for (USHORT us :
         {USHORT(IDM_VIEW), USHORT(IDM_VIEW_TEXT), USHORT(IDM_VIEW_LINENUM), USHORT(IDM_VIEW_HEX)})
        wanted.insert(us);
    for (USHORT us : wanted) {
        const hlp::Panel* p = lib.Find(us);
        ASSERT_NE(p, nullptr) << "panel " << us << " is missing";
        EXPECT_FALSE(p->strTitle.empty());
        EXPECT_FALSE(p->vstrKeywords.empty()) << "panel " << us << " is in no index";
    }
}

// The File Information panel names each box of the dialog as the dialog
// labels it, each as a row of its own.
TEST_F(BuiltLibrary, FileInformationPanelExplainsEveryBox) {
    const std::string strText = Text(IDD_FILEINFO);
    ASSERT_FALSE(strText.empty());
    for (const char* psz : {"Read Only", "Hidden", "System", "Archive", "PM", "Window Compat",
                            "DOS", "Dual Mode", "DLL"})
        EXPECT_NE(strText.find(std::string("\n| ") + psz + " | "), std::string::npos) << psz;
    // The menu item's panel leads there.
    const hlp::Panel* p = lib.Find(IDM_FILEINFO);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(std::find(p->vusLinks.begin(), p->vusLinks.end(), IDD_FILEINFO), p->vusLinks.end());
}

TEST_F(BuiltLibrary, EveryLinkLeadsToAPanel) {
    for (const hlp::Panel& p : lib.panels)
        for (USHORT us : p.vusLinks)
            EXPECT_NE(lib.Find(us), nullptr) << "panel " << p.usId << " links to " << us;
}

// The name of an accelerator's key as the keys-help panel writes it.
std::string KeyName(const ACCEL& a) {
    std::string s;
    if (a.fs & AF_CONTROL)
        s += "Ctrl+";
    if (a.fs & AF_SHIFT)
        s += "Shift+";
    if (a.fs & AF_ALT)
        s += "Alt+";
    if (!(a.fs & AF_VIRTUALKEY))
        return s + static_cast<char>(std::toupper(a.key));
    if (a.key >= VK_F1 && a.key <= VK_F12)
        return s + "F" + std::to_string(a.key - VK_F1 + 1);
    switch (a.key) {
    case VK_INSERT:
        return s + "Insert";
    case VK_PAGEUP:
        return s + "PgUp";
    case VK_PAGEDOWN:
        return s + "PgDn";
    default:
        return s + "?";
    }
}

// "| key, key | what it does" rows: the keys of the first cells.
std::set<std::string> KeysListed(const std::string& strText) {
    std::set<std::string> keys;
    std::istringstream in(strText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '|')
            continue;
        std::string cell = line.substr(1, line.find(" | ") - 1);
        size_t i = 0;
        while (i <= cell.size()) {
            size_t j = cell.find(',', i);
            if (j == std::string::npos)
                j = cell.size();
            std::string key = cell.substr(i, j - i);
            while (!key.empty() && key.front() == ' ')
                key.erase(0, 1);
            while (!key.empty() && key.back() == ' ')
                key.pop_back();
            keys.insert(key);
            i = j + 1;
        }
    }
    return keys;
}

TEST_F(BuiltLibrary, KeysHelpListsEveryKeyTheProgramTakes) {
    const std::set<std::string> listed = KeysListed(Text(IDM_HELP_KEYS));
    // The accelerator table.
    const ACCELTABLERES* pAccel = ResFindAccelTable(ID_RESOURCE);
    ASSERT_NE(pAccel, nullptr);
    for (ULONG i = 0; i < pAccel->cAccel; ++i)
        EXPECT_TRUE(listed.count(KeyName(pAccel->paccel[i]))) << KeyName(pAccel->paccel[i]);
    // The key texts of the menus ("^" for Ctrl).
    for (ULONG idMenu : {ULONG(ID_RESOURCE), ULONG(ID_POPUPMENU)}) {
        const MENURES* pMenu = ResFindMenu(idMenu);
        ASSERT_NE(pMenu, nullptr);
        for (ULONG i = 0; i < pMenu->cItems; ++i) {
            const char* psz = pMenu->pItems[i].pszText;
            const char* pszTab = psz ? strchr(psz, '\t') : nullptr;
            if (!pszTab)
                continue;
            std::string key = pszTab + 1;
            if (!key.empty() && key[0] == '^')
                key = "Ctrl+" + key.substr(1);
            EXPECT_TRUE(listed.count(key)) << key;
        }
    }
    // The view's own keys, the menus' ways in and help itself.
    for (const char* psz :
         {"Up", "Down", "PgUp", "PgDn", "Left", "Right", "Ctrl+Left", "Home", "Ctrl+Home", "End",
          "Ctrl+End", "F1", "F10", "Alt+letter", "Shift+F10", "Menu"})
        EXPECT_TRUE(listed.count(psz)) << psz;
}

TEST_F(BuiltLibrary, SearchPanelsStateThePatternSyntaxAndHowRowsMatch) {
    for (USHORT us : {USHORT(IDM_SEARCH), USHORT(5000)}) {
        const std::string s = Text(us);
        EXPECT_NE(s.find("PCRE2"), std::string::npos) << us;
        EXPECT_NE(s.find("Perl-compatible"), std::string::npos) << us;
    }
    const std::string s = Text(IDM_SEARCH);
    EXPECT_NE(s.find("ASCII"), std::string::npos);
    EXPECT_NE(s.find("code page"), std::string::npos);
    EXPECT_NE(s.find("case"), std::string::npos);
}

}  // namespace
