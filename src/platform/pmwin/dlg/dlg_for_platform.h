// Private to the dialog layer and the standard dialogs of pmctls: the state
// of a dialog window.
#pragma once

#include "platform/pmwin/pmwin.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace kv::dlg {

// What the dialog manager keeps for each dialog window. Standard dialogs
// (the file dialog) derive from it to keep their own state alongside.
struct DialogState {
    virtual ~DialogState() = default;
    ULONG idDlg = 0;
    ULONG ulResult = DID_CANCEL;
    bool fDismissed = false;
    QFont font;        // the dialog font, which defines the dialog units
    LONG cxChar = 8;   // its average character width in pels
    LONG cyChar = 16;  // its height in pels
};

// Makes hwnd a dialog window: WinDismissDlg, WinProcessDlg and
// WinDefDlgProc work on it from now on. The state goes with the window.
void RegisterDialog(HWND hwnd, std::shared_ptr<DialogState> pState);
DialogState* FindDialog(HWND hwnd);

// The dialog font from a presentation parameter text (nullptr: "10.Helv")
// and its measurements.
void SetDialogFont(DialogState& st, PCSZ pszFont);

// Registers the control window classes once (WC_STATIC, WC_BUTTON,
// WC_ENTRYFIELD, WC_LISTBOX).
void EnsureControlClasses();

// "~Open" marks its mnemonic with a tilde; Qt marks it with "&", so a
// literal "&" is doubled first and "~~" stays a tilde.
QString MnemonicToQt(const char* psz);

// A UTF-8 text copied into a caller's buffer of cb bytes: cut at a
// character boundary so the copy stays valid, always terminated. Returns
// the bytes copied without the terminator.
ULONG CopyText(const std::string& str, PSZ pszBuffer, LONG cb);

// Called by the default dialog procedure for a WM_CONTROL that reached it:
// the notification asked about with ControlNotifyAnswered was left alone.
void NoteControlLeftToDefault(MPARAM mp1, MPARAM mp2);

// Makes a dialog application-modal (hidden and shown again when it is
// visible already, as Qt needs).
void MakeModal(HWND hwnd);

// Keeps the dialog above its owner's window without making Qt own it.
void SetTransientFor(HWND hwnd, HWND hwndOwner);

// Moves a dialog to (x, y) of its owner, or centres it over the owner (over
// the screen without one); a standard dialog keeps the size it has then.
void PlaceDialog(HWND hwnd, HWND hwndOwner, LONG x, LONG y, bool fCenter);

}  // namespace kv::dlg
