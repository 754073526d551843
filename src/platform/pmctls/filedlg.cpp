// The standard file dialog on Qt's own (non-native) file dialog, so that
// the title, the hook, the Help button and the placement are ours.
#include "platform/pmctls/pmctls.h"
#include "platform/pmctls/filedlg_internal.h"
#include "platform/pmwin/dlg/dlg_internal.h"
#include "platform/pmwin/win_internal.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QWindow>

#include <cstring>

namespace {

using kv::dlg::DialogState;

struct FileDlgState : DialogState {
    PFILEDLG    pfild = nullptr;
    std::string strChosen;   // set when OK was accepted
    std::string strPending;  // a choice made for the user (FileDlgChoose)
    bool        fPending = false;
};

FileDlgState* FindFileDlg(HWND hwnd) { return dynamic_cast<FileDlgState*>(kv::dlg::FindDialog(hwnd)); }

HWND OwnHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

// Qt's dialog ends itself on OK and Cancel; here both become commands to
// the dialog's procedure (the hook first), which decides.
class FileDialog : public QFileDialog {
public:
    FileDialog() : QFileDialog(nullptr) { setOption(QFileDialog::DontUseNativeDialog, true); }

protected:
    void done(int r) override {
        const HWND hwnd = OwnHwnd(this);
        if (!hwnd) {
            QFileDialog::done(r);
            return;
        }
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(r == QDialog::Accepted ? DID_OK : DID_CANCEL),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (const HWND hwnd = OwnHwnd(this)) WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    }
};

FileDialog* DialogOf(HWND hwnd) { return dynamic_cast<FileDialog*>(WinInternalWidget(hwnd)); }

// szFullFile as a directory, a pattern and a proposed name.
struct Start {
    QString strDirectory;
    QString strPattern = QStringLiteral("*");
    QString strFileName;
};

Start ParseFullFile(const char* pszFull) {
    Start st;
    const QString str = QString::fromUtf8(pszFull);
    const qsizetype iSlash = str.lastIndexOf(QLatin1Char('/'));
    QString strDir, strName;
    if (iSlash < 0) {
        strDir = QDir::currentPath();
        strName = str;
    } else {
        strDir = iSlash == 0 ? QStringLiteral("/") : str.left(iSlash);
        strName = str.mid(iSlash + 1);
    }
    st.strDirectory = QDir::cleanPath(QDir::current().absoluteFilePath(strDir));
    if (strName.contains(QLatin1Char('*')) || strName.contains(QLatin1Char('?')))
        st.strPattern = strName;
    else
        st.strFileName = strName;
    return st;
}

void Place(HWND hwnd, HWND hwndOwner, const FILEDLG& fd) {
    SWP swpDlg{};
    WinQueryWindowPos(hwnd, &swpDlg);
    LONG x = fd.x, y = fd.y;
    if (hwndOwner) {
        SWP swpOwner{};
        WinQueryWindowPos(hwndOwner, &swpOwner);
        if (fd.fl & FDS_CENTER) {
            x = (swpOwner.cx - swpDlg.cx) / 2;
            y = (swpOwner.cy - swpDlg.cy) / 2;
        }
        POINTL ptl{x, y};
        WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptl, 1);
        x = ptl.x;
        y = ptl.y;
    } else if (fd.fl & FDS_CENTER) {
        x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swpDlg.cx) / 2;
        y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swpDlg.cy) / 2;
    }
    WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}

std::string FirstSelected(HWND hwnd) {
    FileDialog* p = DialogOf(hwnd);
    if (!p) return {};
    const QStringList files = p->selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

// An accepted dialog that chose nothing itself takes the first selected
// entry.
std::string TakeChosen(HWND hwnd, ULONG ulResult) {
    FileDlgState* st = FindFileDlg(hwnd);
    if (!st || ulResult != DID_OK) return std::string();
    if (st->strChosen.empty()) st->strChosen = FirstSelected(hwnd);
    return st->strChosen;
}

}  // namespace

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FileDlgState* st = FindFileDlg(hwnd);
    if (!st) return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_INITDLG:
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
            std::string str = st->fPending ? st->strPending : FirstSelected(hwnd);
            st->fPending = false;
            // A name that does not fit the record is refused, never cut to
            // another file's name: the dialog stays open.
            if (str.empty() || str.size() >= sizeof(st->pfild->szFullFile)) {
                WinAlarm(HWND_DESKTOP, WA_ERROR);
                return 0;
            }
            st->strChosen = std::move(str);
            WinDismissDlg(hwnd, DID_OK);
            return 0;
        }
        case DID_CANCEL:
            WinDismissDlg(hwnd, DID_CANCEL);
            return 0;
        default:
            return 0;
        }
    case WM_CHAR:
        return MRFROMSHORT(FALSE);   // the dialog's own keys are Qt's
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}


namespace kv::ctls {

std::function<FileDlgRun()>& FileDlgStandIn() {
    static std::function<FileDlgRun()> fn;
    return fn;
}

BOOL FileDlgChoose(HWND hwndFileDlg, const char* pszPath) {
    FileDlgState* st = FindFileDlg(hwndFileDlg);
    if (!st || !pszPath) return FALSE;
    st->strPending = pszPath;
    st->fPending = true;
    WinSendMsg(hwndFileDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    return TRUE;
}

std::string FileDlgChosen(HWND hwndFileDlg) {
    const FileDlgState* st = FindFileDlg(hwndFileDlg);
    return st ? TakeChosen(hwndFileDlg, st->ulResult) : std::string();
}

}  // namespace kv::ctls

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
    if (!pfild) return NULLHANDLE;
    if (pfild->cbSize < sizeof(FILEDLG)) {
        pfild->lSRC = FDS_ERR_BAD_PARAM;
        pfild->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    // The name going in must be terminated inside its buffer.
    if (!std::memchr(pfild->szFullFile, '\0', sizeof pfild->szFullFile)) {
        pfild->lSRC = FDS_ERR_PATH_TOO_LONG;
        pfild->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    pfild->lSRC = FDS_SUCCESSFUL;
    pfild->lReturn = 0;
    // The run is ending: no dialog is shown any more, and none is accepted.
    if (WinInternalEnding()) {
        pfild->lReturn = DID_CANCEL;
        return NULLHANDLE;
    }
    if (!WinInitialize(0)) {
        pfild->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    if (!hwndParent) hwndParent = HWND_DESKTOP;
    if (hwndOwner == HWND_DESKTOP) hwndOwner = NULLHANDLE;

    auto& fnStandIn = kv::ctls::FileDlgStandIn();
    const kv::ctls::FileDlgRun fnRun = fnStandIn ? fnStandIn() : kv::ctls::FileDlgRun();

    const bool fSave = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    const Start start = ParseFullFile(pfild->szFullFile);
    auto* pDlg = new FileDialog();
    pDlg->setAcceptMode(fSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    pDlg->setFileMode(fSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const std::string strTitle = pfild->pszTitle ? pfild->pszTitle : fSave ? "Save As" : "Open";
    WinInternalSetTitle(pDlg, strTitle);
    if (pfild->pszOKButton) pDlg->setLabelText(QFileDialog::Accept, QString::fromUtf8(pfild->pszOKButton));
    pDlg->setDirectory(start.strDirectory);
    pDlg->setNameFilter(start.strPattern);
    if (!start.strFileName.isEmpty()) pDlg->selectFile(start.strFileName);

    WinCreateParams cp;
    cp.pWidget = pDlg;
    cp.strClass = WC_FRAME;
    cp.pfnwp = pfild->pfnDlgProc ? pfild->pfnDlgProc : WinDefFileDlgProc;
    cp.hwndParent = hwndParent;
    cp.hwndOwner = hwndOwner;
    cp.id = pfild->usDlgId ? pfild->usDlgId : DID_FILE_DIALOG;
    cp.strText = strTitle;
    const HWND hwnd = WinInternalCreate(cp);
    if (!hwnd) {
        pfild->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    WinInternalSetTextHooks(hwnd, [pDlg](const std::string& s) { WinInternalSetTitle(pDlg, s); },
                            nullptr);
    auto pState = std::make_shared<FileDlgState>();
    pState->pfild = pfild;
    FileDlgState* st = pState.get();
    kv::dlg::RegisterDialog(hwnd, pState);
    WinSetWindowPtr(hwnd, QWL_USER, pfild);

    bool fHelp = false;
    if (pfild->fl & FDS_HELPBUTTON) {
        if (auto* pBox = pDlg->findChild<QDialogButtonBox*>()) {
            QPushButton* pHelp = pBox->addButton(QDialogButtonBox::Help);
            QObject::connect(pHelp, &QPushButton::clicked, pDlg, [hwnd] {
                WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(DID_HELP_PB), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            });
            fHelp = true;
        }
    }
    if (QWidget* pOwner = hwndOwner ? WinInternalWidget(hwndOwner) : nullptr) {
        pDlg->winId();
        QWidget* pTop = pOwner->window();
        pTop->winId();
        if (pDlg->windowHandle() && pTop->windowHandle()) pDlg->windowHandle()->setTransientParent(pTop->windowHandle());
    }
    pDlg->resize(pDlg->sizeHint());
    Place(hwnd, hwndOwner, *pfild);

    WinSendMsg(hwnd, WM_INITDLG, MPVOID, MPFROMP(pfild));

    ULONG ulResult;
    WinInternalModalPointer pointer;
    if (fnRun) {
        const kv::ctls::FileDlgStart facts{start.strDirectory.toStdString(), start.strPattern.toStdString(),
                                           start.strFileName.toStdString(), fHelp};
        ulResult = fnRun(hwnd, facts);
    } else {
        ulResult = WinProcessDlg(hwnd);
    }
    TakeChosen(hwnd, ulResult);
    st = FindFileDlg(hwnd);

    // A choice made as a signal ended the run is not taken.
    if (st && ulResult == DID_OK && !WinInternalEnding() && !st->strChosen.empty() &&
        st->strChosen.size() < sizeof pfild->szFullFile) {
        std::memcpy(pfild->szFullFile, st->strChosen.c_str(), st->strChosen.size() + 1);
        pfild->lReturn = DID_OK;
    } else {
        pfild->lReturn = DID_CANCEL;
    }
    if (WinInternalIsAlive(hwnd)) WinDestroyWindow(hwnd);
    return hwnd;
}
