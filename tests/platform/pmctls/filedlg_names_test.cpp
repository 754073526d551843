// The file dialog and names that are not UTF-8: Qt's views leave them out,
// so the dialog lists them itself and returns their exact bytes.
#include "platform/pmctls/pmctls.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"
#include "support/testseam/testseam.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test works in its own directory, which holds three files whose names are not valid UTF-8,
// one plain file and a subdirectory whose name is not valid UTF-8 either. A test hands Run a path
// and a callback; the callback acts in the open dialog through its "otherNames" list, and the test
// then checks the record that Run returns.
class FileDlgNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSeamReset();
        ASSERT_TRUE(WinInitialize(0));
        const std::string tmpl = kvtest::MakeTempDir("kvnames");
        ASSERT_FALSE(tmpl.empty());
        // The results are compared with strDir as whole strings, so symbolic links in the
        // temporary path are resolved first; otherwise the same directory could be spelled in two
        // ways.
        strDir = std::filesystem::canonical(tmpl).string();
        for (const char* pszName :
             {"bad\xFF\xFE.txt", "caf\xE9.log", "good.txt", ".hidden\xFF.txt"})
            std::ofstream(strDir + "/" + pszName) << "x\n";
        ::mkdir((strDir + "/sub\xFF.txt").c_str(), 0700);  // directories are Qt's
    }
    // Qt's own removal would not see the names either.
    void TearDown() override { kvtest::RemoveTempDir(strDir); }

    // Runs the dialog on strFull; fnAct acts in it as the user.
    FILEDLG Run(const std::string& strFull, std::function<void(HWND, QListWidget*)> fnAct) {
        // The callback is copied into the lambda, so it stays valid for as long as the seam keeps
        // it. It runs while the dialog is open, and this is the one time the dialog's widgets can
        // be looked up.
        TestSeamOnFileDialog([fnAct](HWND hwnd) {
            auto* pList =
                WinInternalWidget(hwnd)->findChild<QListWidget*>(QStringLiteral("otherNames"));
            ASSERT_NE(pList, nullptr);
            fnAct(hwnd, pList);
        });
        FILEDLG fd;
        // The fields not set below must be zero, among them the dialog procedure: this dialog runs
        // without a hook.
        std::memset(&fd, 0, sizeof fd);
        fd.cbSize = sizeof fd;
        fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
        fd.pszTitle = const_cast<PSZ>("Open File");
        // The path goes in as raw bytes, with no conversion through QString, which would replace
        // bytes such as 0xE9. It has to fit szFullFile with its terminator.
        std::strcpy(fd.szFullFile, strFull.c_str());
        WinFileDlg(HWND_DESKTOP, NULLHANDLE, &fd);
        return fd;
    }

    static std::vector<std::string> Texts(QListWidget* pList) {
        std::vector<std::string> v;
        for (int i = 0; i < pList->count(); ++i)
            v.push_back(pList->item(i)->text().toStdString());
        return v;
    }
    // Gives null when the dialog has no button box or the box has no Open button.
    static QPushButton* OpenButton(HWND hwnd) {
        auto* pBox = WinInternalWidget(hwnd)->findChild<QDialogButtonBox*>();
        return pBox ? pBox->button(QDialogButtonBox::Open) : nullptr;
    }

    std::string strDir;
};

TEST_F(FileDlgNamesTest, NamesQtLeavesOutAreListedLegiblyAndChosenAsTheirBytes) {
    // Selected and OK.
    std::vector<std::string> texts;
    bool fOkEnabled = false;
    // Of the five names just one is expected: "caf\xE9.log" fails the pattern, "good.txt" is valid
    // UTF-8 and so left to Qt's view, ".hidden\xFF.txt" is hidden, and "sub\xFF.txt" is a
    // directory.
    FILEDLG fd = Run(strDir + "/*.txt", [&](HWND hwnd, QListWidget* pList) {
        texts = Texts(pList);
        ASSERT_EQ(pList->count(), 1);
        pList->item(0)->setSelected(true);
        QPushButton* pOk = OpenButton(hwnd);
        ASSERT_NE(pOk, nullptr);
        // Taken before the click, since the click ends the dialog; the selection alone must have
        // enabled the button, as no name was typed.
        fOkEnabled = pOk->isEnabled();
        pOk->click();
    });
    // The list shows each byte that is not UTF-8 as four visible characters, so 0xFF becomes a
    // backslash, an x and FF. The doubled backslashes here are that text, while the path checked
    // below holds the single bytes.
    EXPECT_EQ(texts, std::vector<std::string>{"bad\\xFF\\xFE.txt"})
        << "the pattern holds, hidden stay hidden";
    EXPECT_TRUE(fOkEnabled);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), strDir + "/bad\xFF\xFE.txt");

    // Activated (a double click or Enter).
    fd = Run(strDir + "/*", [&](HWND, QListWidget* pList) {
        // With "*" the .log file passes too, so there are two entries, "bad" before "caf"; item 1
        // is therefore the .log file.
        texts = Texts(pList);
        ASSERT_EQ(pList->count(), 2);
        // The signal is emitted directly, with nothing selected and OK not pressed, so activation
        // alone has to choose the item and close the dialog.
        emit pList->itemActivated(pList->item(1));
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"bad\\xFF\\xFE.txt", "caf\\xE9.log"}));
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), strDir + "/caf\xE9.log");
}

TEST_F(FileDlgNamesTest, AProposedNameThatIsNotUtf8IsTheSelectionAndQtsChoiceStillWins) {
    // The dialog proposes the name it was given.
    FILEDLG fd = Run(strDir + "/caf\xE9.log", [&](HWND hwnd, QListWidget* pList) {
        ASSERT_EQ(pList->selectedItems().size(), 1);
        EXPECT_EQ(pList->selectedItems()[0]->text().toStdString(), "caf\\xE9.log");
        OpenButton(hwnd)->click();
    });
    // The seam records the proposed name in its own bytes, not in the escaped form that the list
    // shows.
    EXPECT_EQ(TestSeamFileDialogsShown().back().strFileName, "caf\xE9.log");
    EXPECT_EQ(std::string(fd.szFullFile), strDir + "/caf\xE9.log");

    // A name typed afterwards is the choice.
    fd = Run(strDir + "/*", [&](HWND hwnd, QListWidget* pList) {
        // An item is selected first so that there is a choice for the typed name to displace.
        // Without it the empty selection checked below would prove nothing.
        pList->item(0)->setSelected(true);
        auto* pEdit =
            WinInternalWidget(hwnd)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(pEdit, nullptr);
        // setText emits textChanged but not textEdited, so a dialog that listened to textEdited
        // alone would keep the old selection here.
        pEdit->setText(QStringLiteral("good.txt"));
        EXPECT_TRUE(pList->selectedItems().isEmpty());
        OpenButton(hwnd)->click();
    });
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), strDir + "/good.txt");
}

}  // namespace
