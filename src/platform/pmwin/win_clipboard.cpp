// The clipboard and the X primary selection, for text: what the viewer
// copies goes to other programs through Qt's clipboard. A platform without
// a primary selection (the offscreen one the tests use) keeps the primary
// text here, so that it reads back as it was offered.
#include "platform/pmwin/win_core_internal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include <string>

namespace {

struct Clip {
    bool fOpen = false;
    std::string strRead;     // what WinQueryClipbrdData last handed out
    std::string strPrimary;  // the primary text where the platform has none
};

Clip& C() {
    static Clip c;
    return c;
}

QClipboard* Board() {
    if (!pmwin::EnsureApplication() || QThread::currentThread() != qApp->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

bool KnownFormat(ULONG ulFmt) {
    return ulFmt == CF_TEXT || ulFmt == CF_PRIMARY;
}

}  // namespace

BOOL WinOpenClipbrd(HAB) {
    if (C().fOpen || !Board())
        return FALSE;
    C().fOpen = true;
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
    QClipboard* pBoard = Board();
    if (!C().fOpen || !pBoard)
        return FALSE;
    pBoard->clear(QClipboard::Clipboard);
    if (pBoard->supportsSelection())
        pBoard->clear(QClipboard::Selection);
    C().strPrimary.clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB, ULONG_PTR ulData, ULONG ulFmt, ULONG rgfFmtInfo) {
    QClipboard* pBoard = Board();
    if (!C().fOpen || !pBoard || !KnownFormat(ulFmt) || !(rgfFmtInfo & CFI_POINTER) || !ulData)
        return FALSE;
    const char* psz = reinterpret_cast<const char*>(ulData);
    const QString str = QString::fromUtf8(psz);
    if (ulFmt == CF_TEXT) {
        pBoard->setText(str, QClipboard::Clipboard);
    } else if (pBoard->supportsSelection()) {
        pBoard->setText(str, QClipboard::Selection);
    } else {
        C().strPrimary = psz;
    }
    return TRUE;
}

ULONG_PTR WinQueryClipbrdData(HAB, ULONG ulFmt) {
    QClipboard* pBoard = Board();
    if (!C().fOpen || !pBoard || !KnownFormat(ulFmt))
        return 0;
    if (ulFmt == CF_PRIMARY && !pBoard->supportsSelection()) {
        C().strRead = C().strPrimary;
    } else {
        const QString str =
            pBoard->text(ulFmt == CF_TEXT ? QClipboard::Clipboard : QClipboard::Selection);
        if (str.isNull())
            return 0;
        C().strRead = str.toStdString();
    }
    return reinterpret_cast<ULONG_PTR>(C().strRead.c_str());
}

BOOL WinCloseClipbrd(HAB) {
    if (!C().fOpen)
        return FALSE;
    C().fOpen = false;
    return TRUE;
}
