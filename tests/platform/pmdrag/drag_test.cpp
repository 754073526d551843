// Qt drag events on a window's widget arrive as DM_ messages at the window's
// current procedure, and the DM_DRAGOVER answer decides the drop.

#include "platform/pmdrag/pmdrag.h"
#include "support/testseam/testseam.h"
#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// What one message carried. The names are copied out as strings because the drag record they come
// from does not outlive the drop.
struct Seen {
    ULONG msg;
    USHORT usOperation;
    std::vector<std::string> names;  // container + "|" + source per item
};

std::vector<Seen> g_seen;
MRESULT g_answer = MRFROM2SHORT(DOR_DROP, DO_COPY);
// The address from the latest message, kept after the drag is over so that a test can check that
// the Drg calls then refuse it.
PDRAGINFO g_lastInfo = nullptr;

// Takes the copy while the message is being handled, the time at which the record is valid. If
// access is refused, the message is still logged, with operation 0 and no names, so a test sees
// that it arrived.
void Record(ULONG msg, MPARAM mp1) {
    auto* pdinfo = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    Seen s{msg, 0, {}};
    if (DrgAccessDraginfo(pdinfo)) {
        s.usOperation = pdinfo->usOperation;
        for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
            PDRAGITEM it = DrgQueryDragitemPtr(pdinfo, i);
            char szC[CCHMAXPATH], szS[CCHMAXPATH];
            DrgQueryStrName(it->hstrContainerName, sizeof szC, szC);
            DrgQueryStrName(it->hstrSourceName, sizeof szS, szS);
            s.names.push_back(std::string(szC) + "|" + szS);
        }
        // Pairs with the successful DrgAccessDraginfo above; a refused access has nothing to free.
        DrgFreeDraginfo(pdinfo);
    }
    g_lastInfo = pdinfo;
    g_seen.push_back(std::move(s));
}

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case DM_DRAGOVER:
        Record(msg, mp1);
        // Tests set g_answer before sending events, which lets one window class play both a
        // willing and an unwilling target.
        return g_answer;
    case DM_DRAGLEAVE:
    case DM_DROP:
        Record(msg, mp1);
        return MRFROMLONG(0);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The procedure that was in place before the subclassing. SubclassProc calls through it for every
// message, so it has to be set before the window receives any.
PFNWP g_pfnOld = nullptr;
int g_subclassCalls = 0;
MRESULT EXPENTRY SubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGOVER)
        ++g_subclassCalls;
    return g_pfnOld(hwnd, msg, mp1, mp2);
}

class DragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals are shared by all tests in the program, so each test starts with an empty
        // log and a target that accepts a copy.
        g_seen.clear();
        g_answer = MRFROM2SHORT(DOR_DROP, DO_COPY);
        // Runs once per test with the same class name, so registering the class again has to
        // succeed too.
        ASSERT_TRUE(WinRegisterClass(hab(), "DragTarget", TargetProc, 0, 0));
        m_hwnd = WinCreateWindow(HWND_DESKTOP, "DragTarget", "", WS_VISIBLE, 10, 10, 200, 100,
                                 NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(m_hwnd, NULLHANDLE);
        // The tests send their Qt events straight to the widget behind the window handle; no real
        // pointer or window system drag is involved.
        m_pWidget = WinInternalWidget(m_hwnd);
        ASSERT_NE(m_pWidget, nullptr);
    }
    void TearDown() override { WinDestroyWindow(m_hwnd); }

    static HAB hab() {
        // Initialised at the first call and then shared, so all tests of the fixture use one
        // anchor block.
        static HAB h = WinInitialize(0);
        return h;
    }

    // The caller owns the returned object. It has to outlive the events that point to it, which is
    // why the tests hold it in a unique_ptr across enter, move and drop.
    static QMimeData* Files(std::initializer_list<const char*> urls) {
        auto* mime = new QMimeData;
        QList<QUrl> list;
        for (const char* u : urls)
            list << QUrl(QString::fromUtf8(u));
        mime->setUrls(list);
        return mime;
    }

    // Enter and move as Qt would deliver them; whether the drop is allowed.
    bool DragOver(QMimeData* mime, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Both copy and move are offered, so the source's allowed actions do not settle the
        // outcome by themselves.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              mods);
        QApplication::sendEvent(m_pWidget, &enter);
        // A refused enter ends the sequence, as no move follows one in Qt. The log then holds what
        // the enter alone caused.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                            mods);
        QApplication::sendEvent(m_pWidget, &move);
        return move.isAccepted();
    }
    void Drop(QMimeData* mime) {
        // Meant to follow an accepted DragOver with the same mime data, since the drop completes
        // the drag that the enter started.
        QDropEvent drop(QPointF(6, 6), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pWidget, &drop);
    }

    HWND m_hwnd = NULLHANDLE;
    QWidget* m_pWidget = nullptr;
};

// The four URLs cover a plain file, the root, a directory and a remote address. Root splits into
// container "/" and an empty source, and "/home/u/dir/" loses its last slash to become "/home/u/"
// and "dir". The remote URL keeps its place in the list with both names empty, so item indexes
// still match the URLs.
TEST_F(DragTest, FilesArriveAsItemsWithContainerAndSourceNames) {
    std::unique_ptr<QMimeData> mime(Files(
        {"file:///tmp/a.txt", "file:///", "file:///home/u/dir/", "https://example.org/x.txt"}));
    ASSERT_TRUE(DragOver(mime.get()));
    ASSERT_GE(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, DM_DRAGOVER);
    EXPECT_EQ(g_seen[0].usOperation, DO_DEFAULT);
    EXPECT_EQ(g_seen[0].names,
              (std::vector<std::string>{"/tmp/|a.txt", "/|", "/home/u/|dir", "|"}));
    Drop(mime.get());
    EXPECT_EQ(g_seen.back().msg, DM_DROP);
    EXPECT_EQ(g_seen.back().names.size(), 4u);
    // The drag's record is gone once the drop is over.
    EXPECT_FALSE(DrgAccessDraginfo(g_lastInfo));
    // With a record that is gone, the queries answer 0 and null instead of returning old items.
    EXPECT_EQ(DrgQueryDragitemCount(g_lastInfo), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(g_lastInfo, 0), nullptr);
}

// The first half of the answer decides: DOR_NEVERDROP refuses even when the second half names a
// valid operation, DO_COPY.
TEST_F(DragTest, TheDragOverAnswerDecides) {
    struct Case {
        MRESULT answer;
        bool fAllowed;
    } cases[] = {
        {MRFROM2SHORT(DOR_DROP, DO_COPY), true},
        {MRFROM2SHORT(DOR_NEVERDROP, 0), false},
        {MRFROM2SHORT(DOR_NEVERDROP, DO_COPY), false},
        {MRFROM2SHORT(DOR_NODROP, 0), false},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        g_answer = c.answer;
        std::unique_ptr<QMimeData> mime(Files({"file:///tmp/a.txt"}));
        // DragOver is true only if both the enter and the move were accepted. The value printed on
        // failure is the first half of the answer, which identifies the DOR_ code.
        EXPECT_EQ(DragOver(mime.get()), c.fAllowed) << SHORT1FROMMR(c.answer);
        // Only an accepted drag is still open here, so only then is a leave sent and DM_DRAGLEAVE
        // expected as the last message.
        if (c.fAllowed) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_pWidget, &leave);
            EXPECT_EQ(g_seen.back().msg, DM_DRAGLEAVE);
        }
    }
}

TEST_F(DragTest, ModifierKeysGiveTheOperation) {
    struct Case {
        Qt::KeyboardModifiers mods;
        USHORT usOperation;
    } cases[] = {
        {Qt::NoModifier, DO_DEFAULT},
        {Qt::ControlModifier, DO_COPY},
        {Qt::ShiftModifier, DO_MOVE},
        {Qt::ControlModifier | Qt::ShiftModifier, DO_LINK},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        std::unique_ptr<QMimeData> mime(Files({"file:///tmp/a.txt"}));
        // The result is not checked: the operation is read from the message, whatever the target
        // answered.
        DragOver(mime.get(), c.mods);
        ASSERT_FALSE(g_seen.empty());
        // The first entry comes from the enter event, so the modifiers must already be honoured
        // there and not only on the first move.
        EXPECT_EQ(g_seen.front().usOperation, c.usOperation);
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_pWidget, &leave);
    }
}

// The subclass only counts and passes on. The drag being allowed therefore shows that the answer
// of TargetProc came back through the whole chain.
TEST_F(DragTest, ASubclassedWindowSeesTheDrag) {
    g_subclassCalls = 0;
    g_pfnOld = WinSubclassWindow(m_hwnd, SubclassProc);
    std::unique_ptr<QMimeData> mime(Files({"file:///tmp/a.txt"}));
    EXPECT_TRUE(DragOver(mime.get()));
    EXPECT_GE(g_subclassCalls, 1);
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_pWidget, &leave);
}

TEST_F(DragTest, ADragWithoutFilesIsNotOffered) {
    auto* mime = new QMimeData;
    mime->setText("just text");
    // Takes over deletion; the raw pointer stays usable until the end of the test.
    std::unique_ptr<QMimeData> owner(mime);
    EXPECT_FALSE(DragOver(mime));
    // The window must not hear of such a drag at all. A refusal alone could also come from a
    // message that the target declined.
    EXPECT_TRUE(g_seen.empty());
}

// Works on a record made by the test seam, without a window or Qt events, so edge cases of the
// name queries can be reached directly.
TEST(DragSeam, NamesAndForeignPointers) {
    const char* apsz[] = {"/a/b/c.txt", "relative", "/top"};
    PDRAGINFO pdinfo = DrgTestCreateDraginfo(apsz, 3, DO_DEFAULT);
    ASSERT_TRUE(DrgAccessDraginfo(pdinfo));
    ASSERT_EQ(DrgQueryDragitemCount(pdinfo), 3u);
    char sz[8];
    PDRAGITEM it = DrgQueryDragitemPtr(pdinfo, 0);
    // "/a/b/c.txt" splits after its last slash, so the container is "/a/b/", five characters
    // without the terminator.
    EXPECT_EQ(DrgQueryStrNameLen(it->hstrContainerName), 5u);
    // A buffer too small gets a cut, terminated name.
    EXPECT_EQ(DrgQueryStrName(it->hstrSourceName, 4, sz), 3u);
    EXPECT_STREQ(sz, "c.t");
    // "relative" has no slash, so all of it is the source name and the container is empty.
    EXPECT_EQ(DrgQueryStrName(DrgQueryDragitemPtr(pdinfo, 1)->hstrContainerName, sizeof sz, sz),
              0u);
    // Three items have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(DrgQueryDragitemPtr(pdinfo, 3), nullptr);
    DrgTestDestroyDraginfo(pdinfo);

    // A DRAGINFO that was not created as a drag record. Being a readable structure is not enough:
    // access is refused and the count is 0.
    DRAGINFO bogus{};
    EXPECT_FALSE(DrgAccessDraginfo(&bogus));
    EXPECT_EQ(DrgQueryDragitemCount(&bogus), 0u);
    // An unknown string handle gives length 0 and still leaves a terminated, empty string in the
    // buffer.
    EXPECT_EQ(DrgQueryStrName(987654321, sizeof sz, sz), 0u);
    EXPECT_STREQ(sz, "");
    EXPECT_EQ(DrgSendTransferMsg(NULLHANDLE, DM_ENDCONVERSATION, MPVOID, MPVOID), MRFROMLONG(0));
}

}  // namespace

int main(int argc, char** argv) {
    // Widgets need the application object, so it is created before any test runs and lives until
    // the last one has finished. It also keeps referring to argc and argv, which main holds for
    // that whole time.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
