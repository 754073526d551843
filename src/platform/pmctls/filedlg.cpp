// The standard file dialog on Qt's own (non-native) file dialog, so that
// the title, the hook, the Help button and the placement are ours.
#include "platform/pmctls/pmctls.h"
#include "platform/pmctls/filedlg_internal.h"
#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/win_for_platform.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using kv::dlg::DialogState;

struct FileDlgState : DialogState {
    PFILEDLG pfild = nullptr;
    std::string strChosen;   // set when OK was accepted
    std::string strPending;  // a choice made for the user (FileDlgChoose)
    bool fPending = false;
};

FileDlgState* FindFileDlg(HWND hwnd) {
    return dynamic_cast<FileDlgState*>(kv::dlg::FindDialog(hwnd));
}

HWND OwnHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

// ---------------------------------------------------------------------------
// Names that are not UTF-8
//
// Qt's directory listing (QDir, QFileSystemModel) leaves out every name
// that is not valid UTF-8, and its paths are text, so such a file can be
// neither seen nor chosen in Qt's views. The dialog lists those names
// itself, read as bytes, under the views: shown with each byte that is not
// part of a UTF-8 character as \xHH, and chosen as the exact bytes.

bool IsUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The name as text: its UTF-8 characters as they are, every other byte as
// \xHH.
QString LegibleName(const std::string& s) {
    QString str;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const std::size_t cb = b < 0x80         ? 1
                               : (b >> 5) == 6  ? 2
                               : (b >> 4) == 14 ? 3
                               : (b >> 3) == 30 ? 4
                                                : 0;
        if (cb && i + cb <= s.size() && IsUtf8(s.substr(i, cb))) {
            str += QString::fromUtf8(s.data() + i, static_cast<qsizetype>(cb));
            i += cb;
        } else {
            str += QStringLiteral("\\x") + QString::asprintf("%02X", b);
            ++i;
        }
    }
    return str;
}

// The files of a directory (as bytes) whose names Qt's listing leaves out
// and that match one of the dialog's patterns; hidden names stay hidden as
// in Qt's views.
std::vector<std::string> NamesQtCannotList(const std::string& strDir, const QString& strPatterns) {
    std::vector<std::string> names;
    DIR* d = ::opendir(strDir.c_str());
    if (!d)
        return names;
    std::vector<std::string> patterns;
    for (const QString& p : strPatterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns.push_back(p.toStdString());
    if (patterns.empty())
        patterns.push_back("*");
    while (const dirent* ent = ::readdir(d)) {
        const std::string strName = ent->d_name;
        if (strName.empty() || strName[0] == '.' || IsUtf8(strName))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), ent->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
                return ::fnmatch(p.c_str(), ent->d_name, FNM_PERIOD) == 0;
            }))
            continue;
        names.push_back(strName);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Qt's dialog ends itself on OK and Cancel; here both become commands to
// the dialog's procedure (the hook first), which decides.
class FileDialog : public QFileDialog {
public:
    FileDialog() : QFileDialog(nullptr) {
        setOption(QFileDialog::DontUseNativeDialog, true);
        FitColumns();
    }

    // Adds the list of the names Qt cannot show, kept up to date with the
    // directory and filter shown; strProposed (bytes) is selected in it when
    // it is there.
    void AddOtherNames(const std::string& strProposed) {
        auto* pGrid = qobject_cast<QGridLayout*>(layout());
        m_pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!pGrid)
            return;
        m_pLabel = new QLabel(QStringLiteral("Files whose names are not UTF-8:"), this);
        m_pList = new QListWidget(this);
        m_pList->setObjectName(QStringLiteral("otherNames"));
        m_pList->setMaximumHeight(m_pList->fontMetrics().height() * 5);
        const int iRow = pGrid->rowCount();
        pGrid->addWidget(m_pLabel, iRow, 0, 1, pGrid->columnCount());
        pGrid->addWidget(m_pList, iRow + 1, 0, 1, pGrid->columnCount());
        connect(this, &QFileDialog::directoryEntered, this, [this] { Refill({}); });
        connect(this, &QFileDialog::filterSelected, this, [this] { Refill({}); });
        connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] { OtherSelected(); });
        connect(m_pList, &QListWidget::itemActivated, this, [this](QListWidgetItem* pItem) {
            m_pList->setCurrentItem(pItem);
            pItem->setSelected(true);
            ChooseOther();
        });
        if (m_pEdit)
            connect(m_pEdit, &QLineEdit::textChanged, this, [this] {
                if (!m_fClearing && m_pList)
                    m_pList->clearSelection();
            });
        Refill(strProposed);
    }

    // The full name (bytes) chosen in the list of other names, "" when the
    // choice is Qt's.
    std::string OtherChosen() const {
        if (!m_pList)
            return {};
        const QList<QListWidgetItem*> sel = m_pList->selectedItems();
        if (sel.isEmpty())
            return {};
        const QByteArray ab = sel.first()->data(Qt::UserRole).toByteArray();
        std::string strDir = QFile::encodeName(directory().absolutePath()).toStdString();
        if (strDir.empty() || strDir.back() != '/')
            strDir += '/';
        return strDir + ab.toStdString();
    }

protected:
    void accept() override {
        if (!OtherChosen().empty()) {
            ChooseOther();
            return;
        }
        QFileDialog::accept();
    }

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
        if (const HWND hwnd = OwnHwnd(this))
            WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    }

private:
    // Size, type and date as wide as their texts, the name taking the rest;
    // the list is made wide enough to leave the name room as well.
    void FitColumns() {
        auto* pTree = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!pTree)
            return;
        QHeaderView* pHeader = pTree->header();
        pHeader->setStretchLastSection(false);
        for (int i = 0; i < pHeader->count(); ++i)
            pHeader->setSectionResizeMode(
                i, i == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        auto fnWiden = [this, pTree, pHeader] {
            QAbstractItemView* pView = pTree;  // the tree's own measure is not public
            pView->doItemsLayout();
            int cx = pTree->fontMetrics().averageCharWidth() * CCH_NAMEROOM;
            for (int i = 1; i < pHeader->count(); ++i)
                cx += std::max(pView->sizeHintForColumn(i), pHeader->sectionSizeHint(i));
            cx += pTree->verticalScrollBar()->sizeHint().width() + 2 * pTree->frameWidth();
            if (pTree->minimumWidth() >= cx)
                return;
            pTree->setMinimumWidth(cx);
            // Placed already with a fixed size: wider about its middle.
            const int cxDialog = minimumSizeHint().width();
            if (minimumWidth() == maximumWidth() && width() < cxDialog) {
                const int dx = cxDialog - width();
                setFixedWidth(cxDialog);
                move(x() - dx / 2, y());
            }
        };
        if (auto* pModel = findChild<QFileSystemModel*>())
            connect(pModel, &QFileSystemModel::directoryLoaded, this,
                    [this, fnWiden] { QTimer::singleShot(0, this, fnWiden); });
        fnWiden();
    }
    static constexpr int CCH_NAMEROOM = 28;

    void Refill(const std::string& strSelect) {
        if (!m_pList)
            return;
        m_pList->clear();
        const std::string strDir = QFile::encodeName(directory().absolutePath()).toStdString();
        for (const std::string& strName : NamesQtCannotList(strDir, selectedNameFilter())) {
            auto* pItem = new QListWidgetItem(LegibleName(strName), m_pList);
            pItem->setData(Qt::UserRole,
                           QByteArray(strName.data(), static_cast<qsizetype>(strName.size())));
            if (strName == strSelect)
                pItem->setSelected(true);
        }
        const bool fAny = m_pList->count() > 0;
        m_pLabel->setVisible(fAny);
        m_pList->setVisible(fAny);
    }

    // A name chosen here is the dialog's choice: Qt's own is cleared, and
    // its OK button, which knows only Qt's, is enabled for it.
    void OtherSelected() {
        if (OtherChosen().empty())
            return;
        if (m_pEdit) {
            m_fClearing = true;
            m_pEdit->clear();
            m_fClearing = false;
        }
        if (auto* pBox = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            if (QPushButton* pOk = pBox->button(QDialogButtonBox::Open))
                pOk->setEnabled(true);
    }

    void ChooseOther();

    QLabel* m_pLabel = nullptr;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pEdit = nullptr;
    bool m_fClearing = false;
};

void FileDialog::ChooseOther() {
    const std::string str = OtherChosen();
    const HWND hwnd = OwnHwnd(this);
    FileDlgState* st = hwnd ? FindFileDlg(hwnd) : nullptr;
    if (str.empty() || !st)
        return;
    st->strPending = str;
    st->fPending = true;
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

FileDialog* DialogOf(HWND hwnd) {
    return dynamic_cast<FileDialog*>(WinInternalWidget(hwnd));
}

// szFullFile as a directory, a pattern and a proposed name.
struct Start {
    QString strDirectory;
    QString strPattern = QStringLiteral("*");
    QString strFileName;
    std::string strOtherName;  // a proposed name that is not UTF-8, as bytes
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
    const char* pszName = std::strrchr(pszFull, '/');
    const std::string strNameBytes = pszName ? pszName + 1 : pszFull;
    if (!IsUtf8(strNameBytes))
        st.strOtherName = strNameBytes;  // Qt could only propose another name
    else if (strName.contains(QLatin1Char('*')) || strName.contains(QLatin1Char('?')))
        st.strPattern = strName;
    else
        st.strFileName = strName;
    return st;
}

std::string FirstSelected(HWND hwnd) {
    FileDialog* p = DialogOf(hwnd);
    if (!p)
        return {};
    const QStringList files = p->selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

// An accepted dialog that chose nothing itself takes the first selected
// entry.
std::string TakeChosen(HWND hwnd, ULONG ulResult) {
    FileDlgState* st = FindFileDlg(hwnd);
    if (!st || ulResult != DID_OK)
        return std::string();
    if (st->strChosen.empty())
        st->strChosen = FirstSelected(hwnd);
    return st->strChosen;
}

}  // namespace

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FileDlgState* st = FindFileDlg(hwnd);
    if (!st)
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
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
        return MRFROMSHORT(FALSE);  // the dialog's own keys are Qt's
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
    if (!st || !pszPath)
        return FALSE;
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
    if (!pfild)
        return NULLHANDLE;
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
    if (!hwndParent)
        hwndParent = HWND_DESKTOP;
    if (hwndOwner == HWND_DESKTOP)
        hwndOwner = NULLHANDLE;

    auto& fnStandIn = kv::ctls::FileDlgStandIn();
    const kv::ctls::FileDlgRun fnRun = fnStandIn ? fnStandIn() : kv::ctls::FileDlgRun();

    const bool fSave = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    const Start start = ParseFullFile(pfild->szFullFile);
    auto* pDlg = new FileDialog();
    pDlg->setAcceptMode(fSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    pDlg->setFileMode(fSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const std::string strTitle = pfild->pszTitle ? pfild->pszTitle : fSave ? "Save As" : "Open";
    WinInternalSetTitle(pDlg, strTitle);
    if (pfild->pszOKButton)
        pDlg->setLabelText(QFileDialog::Accept, QString::fromUtf8(pfild->pszOKButton));
    pDlg->setDirectory(start.strDirectory);
    pDlg->setNameFilter(start.strPattern);
    if (!start.strFileName.isEmpty())
        pDlg->selectFile(start.strFileName);
    pDlg->AddOtherNames(start.strOtherName);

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
    WinInternalSetTextHooks(
        hwnd, [pDlg](const std::string& s) { WinInternalSetTitle(pDlg, s); }, nullptr);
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
                WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(DID_HELP_PB),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            });
            fHelp = true;
        }
    }
    kv::dlg::SetTransientFor(hwnd, hwndOwner);
    pDlg->resize(pDlg->sizeHint());
    kv::dlg::PlaceDialog(hwnd, hwndOwner, pfild->x, pfild->y, (pfild->fl & FDS_CENTER) != 0);

    WinSendMsg(hwnd, WM_INITDLG, MPVOID, MPFROMP(pfild));

    ULONG ulResult;
    WinInternalModalPointer pointer;
    if (fnRun) {
        const kv::ctls::FileDlgStart facts{
            start.strDirectory.toStdString(), start.strPattern.toStdString(),
            start.strOtherName.empty() ? start.strFileName.toStdString() : start.strOtherName,
            fHelp};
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
    if (WinInternalIsAlive(hwnd))
        WinDestroyWindow(hwnd);
    return hwnd;
}
