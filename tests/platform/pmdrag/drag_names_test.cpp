// The names dropped files arrive with: a file URI becomes the exact bytes
// of the name, whatever its encoding.

#include "platform/pmdrag/pmdrag.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_paths;  // container + source name per item

// Any message but DM_DRAGOVER goes to the default procedure. For a drag-over, the list is replaced
// rather than extended, so after each event g_paths describes that event alone. If the record
// cannot be accessed, the list stays empty and the size check in the test fails.
MRESULT EXPENTRY NamesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != DM_DRAGOVER)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    auto* pdinfo = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    g_paths.clear();
    if (DrgAccessDraginfo(pdinfo)) {
        for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
            PDRAGITEM it = DrgQueryDragitemPtr(pdinfo, i);
            char szC[CCHMAXPATH], szS[CCHMAXPATH];
            DrgQueryStrName(it->hstrContainerName, sizeof szC, szC);
            DrgQueryStrName(it->hstrSourceName, sizeof szS, szS);
            // The container keeps its trailing slash, so plain concatenation gives the full path:
            // "/tmp/" and "x" give "/tmp/x". An item that is not a local file has two empty names
            // and gives "".
            g_paths.push_back(std::string(szC) + szS);
        }
        DrgFreeDraginfo(pdinfo);
    }
    // Every drag is accepted, also one whose item has no usable name, so the answer never depends
    // on the decoding under test.
    return MRFROM2SHORT(DOR_DROP, DO_COPY);
}

TEST(DroppedNames, FileUrisDecodeToTheBytesOfTheName) {
    HAB hab = WinInitialize(0);
    ASSERT_TRUE(hab);
    ASSERT_TRUE(WinRegisterClass(hab, "NamesTarget", NamesProc, 0, 0));
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, "NamesTarget", "", WS_VISIBLE, 10, 10, 200, 100,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd, NULLHANDLE);
    // As a file manager sends them: text/uri-list, CRLF after each URI.
    struct Case {
        const char* pszUri;
        std::string strPath;  // "" for an item that is not a local file
    } const aCases[] = {
        {"file:///tmp/bad%FF%FE.txt", "/tmp/bad\xFF\xFE.txt"},
        {"file:///tmp/latin1-%E9t%E9.txt", "/tmp/latin1-\xE9t\xE9.txt"},
        {"file:///tmp/utf8-%C3%A9t%C3%A9.txt", "/tmp/utf8-\xC3\xA9t\xC3\xA9.txt"},
        {"file:///tmp/a%20b%25c%23d.txt", "/tmp/a b%c#d.txt"},
        {"file://localhost/tmp/local%FF", "/tmp/local\xFF"},
        {"file:///tmp/dir%FF/", "/tmp/dir\xFF"},
        {"file://otherhost/tmp/x.txt", ""},
        {"file:///tmp/nul%00byte", ""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszUri);
        auto mime = std::make_unique<QMimeData>();
        // setData passes the raw bytes through. Building a QUrl here would put Qt's own parsing in
        // front of the decoding that is being tested.
        mime->setData("text/uri-list", QByteArray(c.pszUri) + "\r\n");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(WinInternalWidget(hwnd), &enter);
        // A URI that names no local file still counts as one item; only its names are empty.
        ASSERT_EQ(g_paths.size(), 1u);
        EXPECT_EQ(g_paths[0], c.strPath);
        // The leave ends this drag before its QMimeData goes out of scope and the next case enters
        // with another one.
        QDragLeaveEvent leave;
        QApplication::sendEvent(WinInternalWidget(hwnd), &leave);
    }
    WinDestroyWindow(hwnd);
}

}  // namespace
