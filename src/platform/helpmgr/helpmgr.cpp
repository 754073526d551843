// The help manager: help instances, the help window and F1; see helpmgr.h.
#include "platform/helpmgr/helpmgr.h"
#include "platform/helpmgr/helpmgr_internal.h"
#include "platform/helpmgr/hlp_format.h"
#include "kivpm_config.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_help.h"
#include "platform/pmwin/win_for_platform.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace helpmgr {

// One object, built on the first call, is shared by all callers. LibraryDirs takes its folder list
// from it when fDirsSet is set, and HelpWindow::Note calls its pfnShown when that is set.
StandIns& TheStandIns() {
    static StandIns hooks;
    return hooks;
}

namespace {

// ---------------------------------------------------------------- library

// Where the library is looked for, in this order: next to the executable,
// the installed data folder, each folder of $XDG_DATA_DIRS.
std::vector<std::string> LibraryDirs() {
    // A list set here replaces the whole search below, the removal of duplicates included, and is
    // used even when it is empty.
    if (TheStandIns().fDirsSet)
        return TheStandIns().vstrDirs;
    std::vector<std::string> v;
    char szExe[4096];
    // readlink does not end the name with a NUL, so the string below is built from the returned
    // count. On failure the executable's folder is left out and the search goes on with the
    // others.
    const ssize_t cch = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
    if (cch > 0) {
        std::string strExe(szExe, static_cast<size_t>(cch));
        const size_t iSlash = strExe.rfind('/');
        // An executable directly under the root, such as "/viewer", has its last slash at 0.
        // substr(0, 0) would give an empty name there, so "/" is put in its place.
        if (iSlash != std::string::npos)
            v.push_back(iSlash == 0 ? "/" : strExe.substr(0, iSlash));
    }
    v.push_back(KIVPM_DATADIR);
    const char* pszXdg = std::getenv("XDG_DATA_DIRS");
    std::string strXdg = pszXdg && *pszXdg ? pszXdg : "/usr/local/share:/usr/share";
    size_t i = 0;
    // The end position itself is still allowed, so that the part after the last colon is taken.
    // For "/a:/b" (size 5) i goes 0, 3, 6: "/a", then "/b", then the loop ends. A trailing colon
    // gives one empty part, which is skipped.
    while (i <= strXdg.size()) {
        size_t j = strXdg.find(':', i);
        if (j == std::string::npos)
            j = strXdg.size();
        std::string strDir = strXdg.substr(i, j - i);
        // Relative entries are ignored, as the base-directory rules say.
        if (!strDir.empty() && strDir[0] == '/')
            v.push_back(strDir + "/kivpm");
        i = j + 1;
    }
    // Each folder once, at its first place.
    std::vector<std::string> vUnique;
    // Duplicates arise, for example, when KIVPM_DATADIR is itself one of the XDG folders with
    // "/kivpm" added. Without this step LoadLibrary would try the same file twice and name its
    // folder twice in the message.
    for (const std::string& s : v)
        if (std::find(vUnique.begin(), vUnique.end(), s) == vUnique.end())
            vUnique.push_back(s);
    return vUnique;
}

// Reads a regular file of at most cbMax bytes whole; FALSE with a reason
// otherwise. Opened without blocking, so a FIFO put in its place cannot
// hold the start.
bool ReadWhole(const std::string& strPath, size_t cbMax, std::string& strData, std::string& strWhy,
               bool& fMissing) {
    // Set only when the open fails because the name or a folder on the way is not there.
    // LoadLibrary passes over a missing file silently but remembers one that exists and could not
    // be used.
    fMissing = false;
    const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fMissing = errno == ENOENT || errno == ENOTDIR;
        strWhy = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that is read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        strWhy = "not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > cbMax) {
        close(fd);
        strWhy = "larger than " + std::to_string(cbMax) + " bytes";
        return false;
    }
    strData.clear();
    char ab[65536];
    for (;;) {
        const ssize_t cb = read(fd, ab, sizeof ab);
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb < 0) {
            // The reason is fetched before close, which may change errno.
            strWhy = std::strerror(errno);
            close(fd);
            return false;
        }
        if (cb == 0)
            break;
        strData.append(ab, static_cast<size_t>(cb));
        // The size is checked again while reading because the file can grow after fstat. strData
        // therefore exceeds cbMax by at most one buffer before the file is refused.
        if (strData.size() > cbMax) {
            close(fd);
            strWhy = "larger than " + std::to_string(cbMax) + " bytes";
            return false;
        }
    }
    close(fd);
    return true;
}

// The first library found that parses; otherwise the one line for stderr.
bool LoadLibrary(const std::string& strName, hlp::Library& lib, std::string& strLine) {
    std::vector<std::string> vstrTried;
    // The name is joined to each search folder, so it must be a bare file name: a slash or ".."
    // would lead out of those folders. An empty name ends here too, which is how
    // WinCreateHelpInstance's NULL library name is turned down.
    if (strName.empty() || strName.find('/') != std::string::npos || strName == "." ||
        strName == "..") {
        strLine = "help: the help library name \"" + strName + "\" is not a file name; help is off";
        return false;
    }
    std::string strRefused;
    for (const std::string& strDir : LibraryDirs()) {
        const std::string strPath =
            (strDir.size() > 1 && strDir.back() == '/' ? strDir : strDir + "/") + strName;
        std::string strData, strWhy;
        bool fMissing = false;
        vstrTried.push_back(strDir);
        if (!ReadWhole(strPath, hlp::kMaxLibraryBytes + 64, strData, strWhy, fMissing)) {
            // The first refusal is kept, as it concerns the folder that comes first in the search
            // order. A refused file does not end the search: a good library in a later folder is
            // still used.
            if (!fMissing && strRefused.empty())
                strRefused = strPath + " (" + strWhy + ")";
            continue;
        }
        if (hlp::ParseLibrary(strData, lib, strWhy))
            return true;
        if (strRefused.empty())
            strRefused = strPath + " (" + strWhy + ")";
    }
    // A refusal is reported in preference to "not found", since it names a file that is there and
    // the reason it was not taken.
    if (!strRefused.empty()) {
        strLine = "help: the help library " + strRefused + " was refused; help is off";
    } else {
        std::string strDirs;
        for (const std::string& s : vstrTried)
            strDirs += (strDirs.empty() ? "" : ", ") + s;
        strLine =
            "help: the help library " + strName + " was not found in " + strDirs + "; help is off";
    }
    return false;
}

// ---------------------------------------------------------------- window

// The help window's size at its first showing.
constexpr int kcxWindow = 560;
constexpr int kcyWindow = 440;

// Shown by ShowUsing and for history entry 0. It describes the keys handled in StepKey and
// keyPressEvent and the filter's behaviour, so a change to those must be made here as well.
const char* const kUsingHelpHtml =
    "<h2>Using help</h2>"
    "<p>This window shows one help panel at a time. Underlined words are links: "
    "a click (or Tab to the link and Enter) shows that panel.</p>"
    "<ul>"
    "<li><b>Contents</b> lists every panel in order.</li>"
    "<li><b>Index</b> lists the index words in alphabetical order; type in the field above the "
    "list to keep only the words that contain what you typed, then choose one.</li>"
    "<li><b>Back</b> (Alt+Left) and <b>Forward</b> (Alt+Right) step through the panels shown.</li>"
    "<li><b>Esc</b> closes this window; it opens again where you left it.</li>"
    "</ul>"
    "<p>In the program, F1 shows the help for the window, menu item or control you are in.</p>";

// The two classes need each other: the window keeps a pointer to its instance, and the instance's
// inline methods call the window. So the window is declared first and its methods are defined
// after HelpInstance.
class HelpInstance;

// The window of one help instance: a row of buttons over a stack of three pages (text, index,
// contents). Its place on the screen is stored in the instance, not here, so that it outlives the
// window. m_pInst is borrowed; the instance deletes the window in its destructor and so must
// outlive it.
class HelpWindow : public QWidget {
public:
    HelpWindow(HelpInstance* pInst, const QString& strTitle);

    // fRecord adds the panel to the history; stepping through the history passes false.
    void ShowPanel(const hlp::Panel& panel, bool fRecord);
    void ShowUsing();
    void ShowIndex();
    void ShowContents();
    void Present(bool fActivate);

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Returns true when the key was used. Both keyPressEvent and eventFilter call it, as the text
    // view gets its keys before the window does.
    bool StepKey(QKeyEvent* e);

private:
    void Place(QWidget* pOwner, bool fOnlyClear);
    bool CoversFocus(const QWidget* pOwner) const;
    void Back();
    void Forward();
    void ShowHistoryEntry();
    void Open(USHORT usPanel);
    void Filter(const QString& str);
    void UpdateButtons();
    void Note(ShownKind kind, USHORT usPanel, const std::string& strTitle);

    HelpInstance* m_pInst;
    QStackedWidget* m_pStack;
    QTextBrowser* m_pText;
    QWidget* m_pIndexPage;
    QLineEdit* m_pFilter;
    QListWidget* m_pIndex;
    QListWidget* m_pContents;
    QPushButton* m_pBack;
    QPushButton* m_pForward;
    std::vector<USHORT> m_vusHistory;  // 0: the "Using help" panel
    // Index of the entry shown last. It is below the history's size whenever the history is not
    // empty, and 0 while it is empty, so code that indexes must rule out the empty case first.
    size_t m_iHistory = 0;
    // The modal dialog the window is lent to at the moment, null at other times. The dialog is not
    // owned.
    QPointer<QWidget> m_pModalHost;
    QPointer<QWidget> m_pOwnerPlaced;  // the window the program placed it beside
};

// One help instance: the parsed library, the help table's id, the application window it serves and
// its help window, which is made on first use. Messages come in through Message, F1 requests
// through ItemHelp, and both end in DisplayPanel or in an HM_ERROR to the application.
class HelpInstance {
public:
    HWND hwnd = NULLHANDLE;
    HWND hwndAssoc = NULLHANDLE;
    USHORT idHelpTable = 0;
    std::string strTitle;
    hlp::Library lib;
    QPointer<HelpWindow> pWindow;
    // Written by the window's moveEvent and resizeEvent, whoever caused the change.
    QRect rcWindow;  // where the window was last, for its next showing
    // Written by HelpWindow::Place. While it equals rcWindow the program's choice still stands;
    // once they differ, Present treats the place as the user's.
    QRect rcChosen;  // where the program put it last
    bool fPlaced = false;

    // The QPointer is null when no window was made, or when Qt has already deleted it along with a
    // parent, so the window is not deleted twice.
    ~HelpInstance() { delete pWindow.data(); }

    // Makes the window when there is none, first or again. A window made again gets its old place
    // back but starts with an empty history, since the history lives in the window.
    HelpWindow* Window() {
        if (!pWindow) {
            pWindow = new HelpWindow(this, QString::fromStdString(strTitle));
            if (fPlaced)
                pWindow->setGeometry(rcWindow);
        }
        return pWindow;
    }

    // Messages to the application go to the frame's client window when there is one, else to the
    // associated window itself. NULLHANDLE when nothing is associated.
    HWND Target() const {
        const HWND hwndClient = hwndAssoc ? WinWindowFromID(hwndAssoc, FID_CLIENT) : NULLHANDLE;
        return hwndClient ? hwndClient : hwndAssoc;
    }

    // Tells the application why no help was shown. Without an associated window the error is
    // dropped silently.
    void Error(ULONG ulCode) const {
        if (const HWND hwnd = Target())
            WinSendMsg(hwnd, HM_ERROR, MPFROMLONG(ulCode), MPVOID);
    }

    // fActivate: the user asked for the help window itself (a menu item);
    // F1 shows it without taking the focus from where the user works.
    bool DisplayPanel(USHORT usPanel, bool fActivate = true) {
        // The panel is looked up before Window() is called, so an unknown id neither creates nor
        // raises a help window.
        const hlp::Panel* p = lib.Find(usPanel);
        if (!p) {
            Error(HMERR_HELPITEM_NOT_FOUND);
            return false;
        }
        HelpWindow* pw = Window();
        pw->ShowPanel(*p, true);
        pw->Present(fActivate);
        return true;
    }

    // The window the help is for: the frame it is associated with.
    QWidget* OwnerWidget() const {
        QWidget* pw = hwndAssoc ? WinInternalWidget(hwndAssoc) : nullptr;
        return pw ? pw->window() : nullptr;
    }

    // Finds the help table's row for a window id by a linear search in which the first match wins.
    // NULL when the table or the row is missing. The result points into the resource and is not to
    // be freed.
    const HELPTABLEITEMRES* Row(USHORT idWindow) const {
        const HELPTABLERES* pt = ResFindHelpTable(idHelpTable);
        if (!pt)
            return nullptr;
        for (ULONG i = 0; i < pt->cItems; ++i)
            if (pt->pItems[i].idWindow == idWindow)
                return &pt->pItems[i];
        return nullptr;
    }

    // Help for an item of a window: the subtable's panel for the item, else
    // the window's extended help.
    void ItemHelp(HWND hwndWindow, USHORT idItem) {
        const HELPTABLEITEMRES* row = Row(WinQueryWindowUShort(hwndWindow, QWS_ID));
        if (!row) {
            Error(HMERR_HELPITEM_NOT_FOUND);
            return;
        }
        // The extended panel is the starting value and is replaced only when the subtable lists
        // the item. With extended panel 100 and a subtable row 5 -> 120, item 5 shows 120 and item
        // 6 shows 100. Item 0 means no item, so the subtable is not searched.
        USHORT usPanel = row->idExtPanel;
        if (const HELPSUBTABLERES* sub = ResFindHelpSubtable(row->idSubtable); sub && idItem) {
            for (ULONG i = 0; i < sub->cItems; ++i)
                if (sub->pItems[i].idItem == idItem) {
                    usPanel = sub->pItems[i].idPanel;
                    break;
                }
        }
        if (!usPanel) {
            Error(HMERR_HELPITEM_NOT_FOUND);
            return;
        }
        DisplayPanel(usPanel, false);
    }

    // Carries out one HM_* message. The result is 0 on success and 1 when no panel could be shown,
    // in which case HM_ERROR has already been sent.
    MRESULT Message(ULONG msg, MPARAM mp1) {
        switch (msg) {
        case HM_DISPLAY_HELP: {
            // The panel id is the low 16 bits of mp1; 0 asks for the text on using help.
            const USHORT usPanel = SHORT1FROMMP(mp1);
            if (usPanel)
                return MRFROMLONG(DisplayPanel(usPanel) ? 0 : 1);
            Window()->ShowUsing();
            Window()->Present(true);
            return 0;
        }
        case HM_EXT_HELP: {
            const HELPTABLEITEMRES* row =
                hwndAssoc ? Row(WinQueryWindowUShort(hwndAssoc, QWS_ID)) : nullptr;
            if (!row || !row->idExtPanel) {
                Error(HMERR_HELPITEM_NOT_FOUND);
                return MRFROMLONG(1);
            }
            return MRFROMLONG(DisplayPanel(row->idExtPanel) ? 0 : 1);
        }
        // The application alone knows its keys panel, so it is asked with HM_QUERY_KEYS_HELP and
        // answers with the id in the low 16 bits. An answer of 0 means it has none, and without an
        // associated window the question is not put.
        case HM_KEYS_HELP: {
            const HWND hwnd = Target();
            const USHORT usPanel =
                hwnd ? SHORT1FROMMR(WinSendMsg(hwnd, HM_QUERY_KEYS_HELP, MPVOID, MPVOID)) : 0;
            if (!usPanel) {
                Error(HMERR_HELPITEM_NOT_FOUND);
                return MRFROMLONG(1);
            }
            return MRFROMLONG(DisplayPanel(usPanel) ? 0 : 1);
        }
        case HM_HELP_INDEX:
            Window()->ShowIndex();
            Window()->Present(true);
            return 0;
        case HM_HELP_CONTENTS:
            Window()->ShowContents();
            Window()->Present(true);
            return 0;
        // Other messages in the range HelpInstanceProc lets through are answered with 0 and do not
        // reach the default procedure.
        default:
            return 0;
        }
    }
};

// The list in order of creation, the newest last, as InstanceFor and CurrentHelpWindow rely on. It
// is allocated once and not destroyed at exit: a static object would delete remaining widgets
// after QApplication may be gone, which Qt does not allow.
std::vector<std::unique_ptr<HelpInstance>>& Instances() {
    static auto* p = new std::vector<std::unique_ptr<HelpInstance>>;
    return *p;
}

HelpInstance* FindInstance(HWND hwnd) {
    for (auto& p : Instances())
        if (p->hwnd == hwnd)
            return p.get();
    return nullptr;
}

// Builds the pages and fills both lists once from the instance's library, so the library must be
// loaded before and stay unchanged afterwards. The child widgets belong to their Qt parents and
// need no deletion here.
HelpWindow::HelpWindow(HelpInstance* pInst, const QString& strTitle)
    : QWidget(nullptr, Qt::Window), m_pInst(pInst) {
    setWindowTitle(strTitle);
    setObjectName(QStringLiteral("kivpmHelpWindow"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    auto* pContentsButton = new QPushButton(QStringLiteral("&Contents"), this);
    auto* pIndexButton = new QPushButton(QStringLiteral("&Index"), this);
    m_pBack = new QPushButton(QStringLiteral("&Back"), this);
    m_pForward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* pUsing = new QPushButton(QStringLiteral("&Using help"), this);
    for (QPushButton* pb : {pContentsButton, pIndexButton, m_pBack, m_pForward, pUsing}) {
        pb->setAutoDefault(false);
        pRow->addWidget(pb);
    }
    pRow->addStretch(1);
    pLayout->addLayout(pRow);

    m_pStack = new QStackedWidget(this);
    m_pText = new QTextBrowser(m_pStack);
    // The links name panels, not documents the browser could load. With loading turned off a click
    // just emits anchorClicked, which is handled below.
    m_pText->setOpenLinks(false);
    m_pText->setOpenExternalLinks(false);
    m_pStack->addWidget(m_pText);

    m_pIndexPage = new QWidget(m_pStack);
    auto* pIndexLayout = new QVBoxLayout(m_pIndexPage);
    pIndexLayout->setContentsMargins(0, 0, 0, 0);
    m_pFilter = new QLineEdit(m_pIndexPage);
    m_pFilter->setPlaceholderText(QStringLiteral("Type to filter the index"));
    m_pFilter->setClearButtonEnabled(true);
    m_pIndex = new QListWidget(m_pIndexPage);
    m_pFilter->setObjectName(QStringLiteral("kivpmHelpFilter"));
    m_pIndex->setObjectName(QStringLiteral("kivpmHelpIndex"));
    pIndexLayout->addWidget(m_pFilter);
    pIndexLayout->addWidget(m_pIndex);
    m_pStack->addWidget(m_pIndexPage);

    m_pContents = new QListWidget(m_pStack);
    m_pStack->addWidget(m_pContents);
    pLayout->addWidget(m_pStack, 1);

    // The index: every keyword with its panel, alphabetical without regard
    // to case.
    struct Entry {
        QString str;
        USHORT us;
    };
    std::vector<Entry> entries;
    // A panel gives one contents row, in library order, and one index entry for each of its
    // keywords. The rows carry the panel id under Qt::UserRole, so opening a row does not depend
    // on its text.
    for (const hlp::Panel& p : pInst->lib.panels) {
        for (const std::string& kw : p.vstrKeywords)
            entries.push_back({QString::fromStdString(kw), p.usId});
        auto* pItem = new QListWidgetItem(QString::fromStdString(p.strTitle), m_pContents);
        pItem->setData(Qt::UserRole, p.usId);
    }
    // Stable, so that keywords equal but for case keep the library's order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return QString::compare(a.str, b.str, Qt::CaseInsensitive) < 0;
    });
    for (const Entry& e : entries) {
        // The panel's title is added where it tells more than the keyword: "magnify" for a panel
        // titled "Zoom" shows both, while "zoom" stays alone. Filter searches this shown text, so
        // typing part of a title finds the entry too.
        const hlp::Panel* p = pInst->lib.Find(e.us);
        QString strShown = e.str;
        if (p &&
            QString::compare(e.str, QString::fromStdString(p->strTitle), Qt::CaseInsensitive) != 0)
            strShown += QStringLiteral(" \u2014 ") + QString::fromStdString(p->strTitle);
        auto* pItem = new QListWidgetItem(strShown, m_pIndex);
        pItem->setData(Qt::UserRole, e.us);
    }

    connect(m_pText, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QStringLiteral("panel")) {
            bool fOk = false;
            const uint u = url.path().toUInt(&fOk);
            // The range is checked before the cast, which would otherwise fold a large number onto
            // another panel: 70000 would become 4464. "panel:12" has the path "12" and opens panel
            // 12; 0 is not a panel.
            if (fOk && u > 0 && u <= 0xFFFF)
                Open(static_cast<USHORT>(u));
        }
    });
    connect(m_pIndex, &QListWidget::itemActivated, this, [this](QListWidgetItem* p) {
        Open(static_cast<USHORT>(p->data(Qt::UserRole).toUInt()));
    });
    connect(m_pContents, &QListWidget::itemActivated, this, [this](QListWidgetItem* p) {
        Open(static_cast<USHORT>(p->data(Qt::UserRole).toUInt()));
    });
    connect(m_pFilter, &QLineEdit::textChanged, this, [this](const QString& s) { Filter(s); });
    // Enter in the filter field opens the first row still visible, that is the first match in
    // alphabetical order. With no match nothing happens.
    connect(m_pFilter, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m_pIndex->count(); ++i)
            if (!m_pIndex->item(i)->isHidden()) {
                Open(static_cast<USHORT>(m_pIndex->item(i)->data(Qt::UserRole).toUInt()));
                return;
            }
    });
    connect(pContentsButton, &QPushButton::clicked, this, [this] { ShowContents(); });
    connect(pIndexButton, &QPushButton::clicked, this, [this] { ShowIndex(); });
    connect(pUsing, &QPushButton::clicked, this, [this] { ShowUsing(); });
    connect(m_pBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(m_pForward, &QPushButton::clicked, this, [this] { Forward(); });
    // The text view would take Alt+Left and Alt+Right for a history of its own.
    m_pText->installEventFilter(this);
    // The size that remains if Place finds no screen; otherwise Place sets size and position
    // together.
    resize(kcxWindow, kcyWindow);
    UpdateButtons();
    // Shown without the focus, the window still takes it when clicked, also
    // where no window manager gives it.
    qApp->installEventFilter(this);
}

// Reports what has just been shown to pfnShown, if set. The Show methods call it last, when the
// page and the buttons are already up to date.
void HelpWindow::Note(ShownKind kind, USHORT usPanel, const std::string& strTitle) {
    if (TheStandIns().pfnShown)
        TheStandIns().pfnShown(kind, usPanel, windowTitle().toStdString(), strTitle);
}

void HelpWindow::ShowPanel(const hlp::Panel& panel, bool fRecord) {
    m_pText->setHtml(QString::fromStdString(hlp::PanelHtml(m_pInst->lib, panel)));
    m_pStack->setCurrentWidget(m_pText);
    if (fRecord) {
        // Opening a panel after going back drops the entries ahead. With {3, 7, 9} standing at 7,
        // opening 12 gives {3, 7, 12}; opening 7 again gives {3, 7}, as a panel is not recorded
        // twice in a row. The test for empty matters: resizing an empty history to 1 would create
        // an entry 0, the using-help text.
        if (!m_vusHistory.empty())
            m_vusHistory.resize(m_iHistory + 1);
        if (m_vusHistory.empty() || m_vusHistory.back() != panel.usId)
            m_vusHistory.push_back(panel.usId);
        m_iHistory = m_vusHistory.size() - 1;
    }
    UpdateButtons();
    // The window's role names the panel, so that it can be told from
    // outside (X11 only; elsewhere it is ignored).
    setWindowRole(QStringLiteral("panel-%1").arg(panel.usId));
    Note(ShownKind::Panel, panel.usId, panel.strTitle);
}

void HelpWindow::ShowUsing() {
    m_pText->setHtml(QString::fromUtf8(kUsingHelpHtml));
    m_pStack->setCurrentWidget(m_pText);
    // The same cut and the same rule against repeats as in ShowPanel, with 0 as the entry.
    if (!m_vusHistory.empty())
        m_vusHistory.resize(m_iHistory + 1);
    if (m_vusHistory.empty() || m_vusHistory.back() != 0)
        m_vusHistory.push_back(0);
    m_iHistory = m_vusHistory.size() - 1;
    UpdateButtons();
    Note(ShownKind::Using, 0, "Using help");
}

// The index and contents pages are not recorded in the history; Back and Forward keep counting
// from the last panel.
void HelpWindow::ShowIndex() {
    m_pStack->setCurrentWidget(m_pIndexPage);
    // Clearing a filled field emits textChanged, which runs Filter and makes the hidden rows
    // visible again.
    m_pFilter->clear();
    m_pFilter->setFocus();
    Note(ShownKind::Index, 0, "Index");
}

void HelpWindow::ShowContents() {
    m_pStack->setCurrentWidget(m_pContents);
    // Gives the keyboard a row to start from; a row chosen earlier is kept.
    if (m_pContents->count() && !m_pContents->currentItem())
        m_pContents->setCurrentRow(0);
    m_pContents->setFocus();
    Note(ShownKind::Contents, 0, "Contents");
}

// Rows are hidden, not removed, so a shorter filter brings them back in their order. Case and
// surrounding blanks do not count, and a filter of blanks shows the whole index.
void HelpWindow::Filter(const QString& str) {
    const QString strWant = str.trimmed();
    for (int i = 0; i < m_pIndex->count(); ++i) {
        QListWidgetItem* p = m_pIndex->item(i);
        p->setHidden(!strWant.isEmpty() && !p->text().contains(strWant, Qt::CaseInsensitive));
    }
}

// For choices made inside the window: an id the library does not have is ignored, without the
// HM_ERROR that DisplayPanel sends.
void HelpWindow::Open(USHORT usPanel) {
    if (const hlp::Panel* p = m_pInst->lib.Find(usPanel))
        ShowPanel(*p, true);
}

void HelpWindow::Back() {
    // At index 0 there is nothing before, and decrementing the unsigned index would wrap around.
    if (m_iHistory == 0 || m_vusHistory.empty())
        return;
    --m_iHistory;
    ShowHistoryEntry();
}

void HelpWindow::Forward() {
    // Written with + 1 on the left because size() - 1 would wrap around for an empty history.
    if (m_iHistory + 1 >= m_vusHistory.size())
        return;
    ++m_iHistory;
    ShowHistoryEntry();
}

// Shows the history's current entry without moving in the history: its
// panel, or the using-help text where the entry is no panel.
void HelpWindow::ShowHistoryEntry() {
    // Needs a valid index; Back and Forward have checked it before they call.
    const USHORT us = m_vusHistory[m_iHistory];
    if (const hlp::Panel* p = m_pInst->lib.Find(us)) {
        // Recording here would cut off the entries ahead and leave Forward nothing to go to.
        ShowPanel(*p, false);
    } else {
        m_pText->setHtml(QString::fromUtf8(kUsingHelpHtml));
        m_pStack->setCurrentWidget(m_pText);
        UpdateButtons();
        Note(ShownKind::Using, 0, "Using help");
    }
}

// The same conditions as the guards in Back and Forward. It must run after a change to the history
// or its index.
void HelpWindow::UpdateButtons() {
    m_pBack->setEnabled(m_iHistory > 0 && !m_vusHistory.empty());
    m_pForward->setEnabled(m_iHistory + 1 < m_vusHistory.size());
}

// Shows the window beside the window it is for, or where the user put it.
// While a modal dialog runs, the window is made that dialog's own window
// for the time being, as a window outside it could not be used; it is
// given back when the dialog goes.
void HelpWindow::Present(bool fActivate) {
    QWidget* pModal = QApplication::activeModalWidget();
    // The help window cannot be made a child of itself.
    if (pModal == this)
        pModal = nullptr;
    if (pModal != m_pModalHost.data() && (pModal || m_pModalHost)) {
        // setParent with window flags hides the widget and may lose its place, so the geometry is
        // saved first and restored after. The show() further down makes it visible again.
        const QRect rc = geometry();
        if (m_pModalHost)
            m_pModalHost->removeEventFilter(this);
        setParent(pModal, Qt::Window);
        m_pModalHost = pModal;
        if (pModal)
            pModal->installEventFilter(this);
        if (m_pInst->fPlaced)
            setGeometry(rc);
    }
    // A place the program chose is chosen again beside the window the help
    // is now for; a place the user chose stays, unless it hides the control
    // the user works in and another place would not.
    QWidget* pOwner = pModal ? pModal : m_pInst->OwnerWidget();
    // A move or resize changes rcWindow but not rcChosen. If Place chose (700, 100) and the window
    // now lies at (650, 100), the two differ and the place counts as the user's.
    const bool fUserPlaced = m_pInst->fPlaced && m_pInst->rcWindow != m_pInst->rcChosen;
    // The program's own choice is made anew when the window is hidden or now serves another owner,
    // but a visible window does not jump when more help is asked for the same owner. In the
    // remaining cases it moves only to uncover the focused control.
    if (!m_pInst->fPlaced || (!fUserPlaced && (!isVisible() || pOwner != m_pOwnerPlaced)))
        Place(pOwner, false);
    else if (CoversFocus(pOwner))
        Place(pOwner, true);
    // Must be set before show(), which reads it to decide whether the window takes the focus.
    setAttribute(Qt::WA_ShowWithoutActivating, !fActivate);
    show();
    raise();
    if (fActivate)
        activateWindow();
}

ScreenBox BoxOf(const QRect& rc) {
    return ScreenBox{rc.x(), rc.y(), rc.width(), rc.height()};
}

// Where pOwner's focused control lies on the screen, when it has one of
// its own (the owner itself does not count).
bool FocusBox(const QWidget* pOwner, ScreenBox* pBox) {
    // focusWidget() gives the child that has the focus or would get it back, so this also works
    // while the help window is the active one. *pBox is written only when the result is true.
    const QWidget* pFocus = pOwner ? pOwner->focusWidget() : nullptr;
    if (!pFocus || pFocus == pOwner || !pFocus->isVisible())
        return false;
    *pBox = BoxOf(QRect(pFocus->mapToGlobal(QPoint(0, 0)), pFocus->size()));
    return true;
}

// Edges that merely touch do not count as meeting: a rectangle over x 0 to 9 does not meet a box
// that starts at x 10.
bool Meets(const QRect& rc, const ScreenBox& box) {
    return rc.intersects(QRect(box.x, box.y, box.cx, box.cy));
}

// Places the window for pOwner: its usual size, as far as the screen
// allows, where HelpWindowPlace puts it, wholly on the screen, the title
// bar included. The owner's decorations stand for this window's own. With
// fOnlyClear, a place over the owner's focused control is not taken.
void HelpWindow::Place(QWidget* pOwner, bool fOnlyClear) {
    QScreen* pScreen = pOwner ? pOwner->screen() : QGuiApplication::primaryScreen();
    if (!pScreen)
        return;
    const QRect rcAvail = pScreen->availableGeometry();
    const QRect rcOwner = pOwner ? pOwner->frameGeometry() : rcAvail;
    const QRect rcOwnerInner = pOwner ? pOwner->geometry() : rcAvail;
    // The owner's frame widths, from its outer and inner rectangles. A frame at (100, 100) with
    // its inside at (104, 130) gives 4 on the left and 30 at the top. Without an owner both
    // rectangles are the screen area and the widths are 0.
    const int cxLeft = std::max(0, rcOwnerInner.left() - rcOwner.left());
    const int cyTop = std::max(0, rcOwnerInner.top() - rcOwner.top());
    const int cxRight = std::max(0, rcOwner.right() - rcOwnerInner.right());
    const int cyBottom = std::max(0, rcOwner.bottom() - rcOwnerInner.bottom());
    // The inner size, leaving room for the frame: on a screen 480 wide with 4 on either side, 472
    // instead of 560.
    const int cx = std::min(kcxWindow, rcAvail.width() - cxLeft - cxRight);
    const int cy = std::min(kcyWindow, rcAvail.height() - cyTop - cyBottom);
    const ScreenBox avail = BoxOf(rcAvail), owner = BoxOf(rcOwner);
    ScreenBox focus;
    const bool fFocus = FocusBox(pOwner, &focus);
    // The placing is done with the outer size, so that the title bar and borders stay on the
    // screen as well.
    const ScreenBox place =
        HelpWindowPlace(avail, pOwner ? &owner : nullptr, fFocus ? &focus : nullptr,
                        cx + cxLeft + cxRight, cy + cyTop + cyBottom);
    // Moving would not uncover the control, so the window stays where it is and rcChosen is left
    // unchanged.
    if (fOnlyClear && fFocus && Meets(QRect(place.x, place.y, place.cx, place.cy), focus))
        return;
    // setGeometry takes the inner rectangle, hence the step from the outer corner by the left and
    // top frame widths.
    setGeometry(place.x + cxLeft, place.y + cyTop, cx, cy);
    // Kept for the comparison with rcWindow in Present. It must follow setGeometry, or the next
    // showing would take the program's own place for the user's.
    m_pInst->rcChosen = geometry();
    m_pOwnerPlaced = pOwner;
}

// Whether the window lies over pOwner's focused control.
bool HelpWindow::CoversFocus(const QWidget* pOwner) const {
    // The frame counts here: a title bar over the control hides it as much as the text does.
    ScreenBox focus;
    return FocusBox(pOwner, &focus) && Meets(frameGeometry(), focus);
}

// Alt+Left and Alt+Right step back and forward; Esc closes the window.
bool HelpWindow::StepKey(QKeyEvent* e) {
    // The modifiers must be Alt and nothing else, so Alt+Shift+Left is passed on.
    if (e->modifiers() == Qt::AltModifier && e->key() == Qt::Key_Left) {
        Back();
        return true;
    }
    if (e->modifiers() == Qt::AltModifier && e->key() == Qt::Key_Right) {
        Forward();
        return true;
    }
    return false;
}

void HelpWindow::keyPressEvent(QKeyEvent* e) {
    // Esc counts without modifiers, or with the keypad flag alone. close() merely hides the window
    // here, so the page, history and place are there at the next showing.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    if (StepKey(e))
        return;
    QWidget::keyPressEvent(e);
}

// Installed on the application, the text view and the modal host, so it sees events of objects of
// many kinds; isWidgetType() must come before the cast. The first test activates the window on a
// click and lets the click go on to the widget beneath.
bool HelpWindow::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && obj->isWidgetType() &&
        static_cast<QWidget*>(obj)->window() == this && !isActiveWindow())
        activateWindow();
    if (obj == m_pText && e->type() == QEvent::KeyPress && StepKey(static_cast<QKeyEvent*>(e)))
        return true;
    if (obj == m_pModalHost.data() && (e->type() == QEvent::Hide || e->type() == QEvent::Destroy)) {
        // Read before setParent, which hides the window; afterwards it could not be told whether
        // to show it again.
        const bool fVisible = isVisible();
        const QRect rc = geometry();
        m_pModalHost->removeEventFilter(this);
        m_pModalHost = nullptr;
        // Taken out of the dialog when that hides or goes, because Qt deletes a widget's children
        // with it. The filter is removed and the host cleared first, so that a later event of the
        // dialog is not handled again.
        setParent(nullptr, Qt::Window);
        setGeometry(rc);
        if (fVisible)
            show();
    }
    // Other events carry on to their receivers; returning true here would swallow them for the
    // whole application.
    return false;
}

// Where the user puts the window is where it shows next time.
void HelpWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // Also runs for the program's own setGeometry; it is the comparison with rcChosen that tells
    // the two apart.
    m_pInst->rcWindow = geometry();
    m_pInst->fPlaced = true;
}

void HelpWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_pInst->rcWindow = geometry();
    m_pInst->fPlaced = true;
}

// Messages in the HM_DISPLAY_HELP to HM_QUERY_KEYS_HELP range go to the instance, the rest to the
// default procedure. So do those that arrive while the handle is not in the list, during creation
// or destruction. A new message for Message must lie within this range.
MRESULT EXPENTRY HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (HelpInstance* p = FindInstance(hwnd);
        p && msg >= HM_DISPLAY_HELP && msg <= HM_QUERY_KEYS_HELP)
        return p->Message(msg, mp1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The instance that serves hwndWindow: the one associated with it or with
// a window it belongs to (owner or parent); else the newest.
HelpInstance* InstanceFor(HWND hwndWindow) {
    auto& v = Instances();
    if (v.empty())
        return nullptr;
    HWND h = hwndWindow;
    // The limit of 64 steps ends the walk even if owners and parents form a ring.
    for (int i = 0; h && i < 64; ++i) {
        for (auto& p : v)
            if (p->hwndAssoc && p->hwndAssoc == h)
                return p.get();
        // The owner is followed before the parent, so a dialog leads to the window that owns it.
        // The desktop ends the walk.
        HWND hNext = WinQueryWindow(h, QW_OWNER);
        if (!hNext)
            hNext = WinQueryWindow(h, QW_PARENT);
        h = hNext == HWND_DESKTOP ? NULLHANDLE : hNext;
    }
    return v.back().get();
}

// TRUE means an instance took the request, also when it had no panel and sent HM_ERROR instead.
// FALSE is returned when there is no request or no instance.
BOOL HelpHook(const WINHELPREQUEST* preq) {
    HelpInstance* p = preq ? InstanceFor(preq->hwndWindow) : nullptr;
    if (!p)
        return FALSE;
    p->ItemHelp(preq->hwndWindow, preq->idItem);
    return TRUE;
}

}  // namespace

// The newest instance's window, or null when there is no instance or its window has not been made.
// The pointer is converted to QWidget* before it becomes void*, so the caller must cast it back to
// QWidget*.
void* CurrentHelpWindow() {
    auto& v = Instances();
    return v.empty() ? nullptr : static_cast<QWidget*>(v.back()->pWindow.data());
}

}  // namespace helpmgr

using namespace helpmgr;

HWND WinCreateHelpInstance(HAB, PHELPINIT phinit) {
    if (!phinit)
        return NULLHANDLE;
    const auto ulTable =
        static_cast<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(phinit->phtHelpTable));
    const USHORT idTable = static_cast<USHORT>(ulTable & 0xFFFF);
    // The table is given as a resource id in the pointer's place: 0xFFFF in the upper part and the
    // id in the low 16 bits, so 0xFFFF0064 is table 100. An address of a table in memory does not
    // have this form and is refused.
    if ((ulTable >> 16) != 0xFFFF || !ResFindHelpTable(idTable)) {
        phinit->ulReturnCode = HMERR_HELPITEM_NOT_FOUND;
        return NULLHANDLE;
    }
    auto pInst = std::make_unique<HelpInstance>();
    std::string strLine;
    if (!LoadLibrary(phinit->pszHelpLibraryName ? phinit->pszHelpLibraryName : "", pInst->lib,
                     strLine)) {
        // Help is off for this run: a packager should see why.
        std::fprintf(stderr, "%s\n", strLine.c_str());
        phinit->ulReturnCode = HMERR_LOAD_DLL;
        return NULLHANDLE;
    }
    pInst->idHelpTable = idTable;
    pInst->strTitle = phinit->pszHelpWindowTitle ? phinit->pszHelpWindowTitle : "";
    // An object window: it has no place on the screen and exists to receive the HM_* messages. The
    // visible help window is a separate widget.
    WinCreateParams cp;
    cp.strClass = "#HelpInstance";
    cp.pfnwp = HelpInstanceProc;
    cp.hwndParent = HWND_OBJECT;
    pInst->hwnd = WinInternalCreate(cp);
    if (!pInst->hwnd)
        return NULLHANDLE;
    phinit->ulReturnCode = 0;
    // Copied out first, as pInst is empty after the move into the list.
    const HWND hwnd = pInst->hwnd;
    Instances().push_back(std::move(pInst));
    // Set again with each further instance, which changes nothing: one hook serves them all, and
    // InstanceFor picks the instance.
    WinInternalSetHelpHook(HelpHook);
    return hwnd;
}

// Replaces an earlier association, as an instance has one application window. NULLHANDLE removes
// it, after which errors are no longer reported.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    HelpInstance* p = FindInstance(hwndHelpInstance);
    if (!p)
        return FALSE;
    p->hwndAssoc = hwndApp;
    return TRUE;
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
    auto& v = Instances();
    auto it =
        std::find_if(v.begin(), v.end(), [&](auto& p) { return p->hwnd == hwndHelpInstance; });
    if (it == v.end())
        return FALSE;
    // The handle is copied because erase destroys the instance and its help window. Messages sent
    // while the object window is destroyed then find no instance and go to the default procedure.
    const HWND hwnd = (*it)->hwnd;
    v.erase(it);
    WinDestroyWindow(hwnd);
    // Without instances F1 has nothing to serve it, so the hook goes with the last one.
    if (v.empty())
        WinInternalSetHelpHook(nullptr);
    return TRUE;
}
