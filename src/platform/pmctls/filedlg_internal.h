// The file dialog's door for whoever chooses a file in place of the user
// (a test build): the program leaves the stand-in empty. Nothing in the
// viewer includes this header.
#pragma once

#include "platform/pmctls/pmctls.h"

#include <functional>
#include <string>

namespace kv::ctls {

// Where the dialog opened, as it read szFullFile.
struct FileDlgStart {
    std::string strDirectory;  // absolute
    std::string strPattern;    // the name filter, "*" when none
    std::string strFileName;   // the proposed name, "" when none
    bool fHelpButton = false;
};

// Runs the initialised dialog in place of the modal loop; returns DID_OK
// or DID_CANCEL.
using FileDlgRun = std::function<ULONG(HWND hwndFileDlg, const FileDlgStart& start)>;

// WinFileDlg asks before it builds the dialog; an empty answer leaves the
// dialog to the user.
std::function<FileDlgRun()>& FileDlgStandIn();

// Takes pszPath as the user's choice and presses OK.
BOOL FileDlgChoose(HWND hwndFileDlg, const char* pszPath);
// The file an accepted dialog chose ("" while none).
std::string FileDlgChosen(HWND hwndFileDlg);

}  // namespace kv::ctls
