// The standard frame, its controls and input: creation order, scroll bars
// answering keys, accelerators, chord and context menu, coordinates,
// painting, strings.
#include "pmwin_fixture.h"

#include <QApplication>
#include <QBackingStore>
#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace {

using FrameTest = PmwinTest;

// Delivers one event synchronously, so whatever the window procedure received is in the log on
// return, without a turn of the event loop. A press and its release take two calls. The text stays
// empty unless the key is to carry a character.
void SendKey(HWND hwnd, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = QString()) {
    QKeyEvent e(type, key, mods, text);
    QApplication::sendEvent(WinInternalWidget(hwnd), &e);
}

// Lets the platform put a shown window on the screen.
void WaitExposed(HWND hwnd) {
    // The native window belongs to the top-level widget, so a handle of a child window works here
    // too.
    QWidget* w = WinInternalWidget(hwnd)->window();
    // windowHandle() is null until the native window exists, hence both tests. The limit of 1000
    // turns makes a window that is never exposed a test failure and not an endless wait.
    for (int i = 0; i < 1000 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());
}

// pt is in Qt widget coordinates, measured from the top left. button is the one that changed and
// buttons the state after the change, so releasing the right button while the left is held passes
// RightButton and LeftButton.
void SendMouse(HWND hwnd, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               QPoint pt) {
    QWidget* w = WinInternalWidget(hwnd);
    QMouseEvent e(type, QPointF(pt), QPointF(w->mapToGlobal(pt)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(FrameTest, ClientCreatedWithFrameControlsPresent) {
    HWND hwndMenuSeen = NULLHANDLE, hwndVSeen = NULLHANDLE, hwndHSeen = NULLHANDLE;
    // The hook has to be in place before CreateMain, because WM_CREATE arrives during the
    // creation. Returning false leaves the message to its usual handling.
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        if (msg == WM_CREATE) {
            // The frame is reached through the parent of the window being created, as the creating
            // call has not yet returned any handle to the test.
            HWND hwndF = WinQueryWindow(hwnd, QW_PARENT);
            hwndMenuSeen = WinWindowFromID(hwndF, FID_MENU);
            hwndVSeen = WinWindowFromID(hwndF, FID_VERTSCROLL);
            hwndHSeen = WinWindowFromID(hwndF, FID_HORZSCROLL);
        }
        return false;
    };
    CreateMain();
    // These handles were looked up inside WM_CREATE, so a control made only after the client would
    // still read NULLHANDLE here.
    EXPECT_NE(hwndMenuSeen, NULLHANDLE);
    EXPECT_NE(hwndVSeen, NULLHANDLE);
    EXPECT_NE(hwndHSeen, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(hwndFrame, FID_CLIENT), hwndClient);
    EXPECT_EQ(WinQueryWindow(hwndClient, QW_PARENT), hwndFrame);
    EXPECT_EQ(WinQueryWindow(hwndVSeen, QW_OWNER), hwndFrame);
    // Created invisible; the frame's id is a window word.
    EXPECT_FALSE(WinIsWindowVisible(hwndFrame));
    EXPECT_TRUE(WinSetWindowUShort(hwndFrame, QWS_ID, 1));
    EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_ID), 1);
    // The desktop finds the frame by the id written just above, so the window word and the id used
    // for lookup are the same value.
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 1), hwndFrame);
    WinSetWindowText(hwndFrame, "KIVPM : /tmp/a b.txt");
    EXPECT_EQ(WinInternalWidget(hwndFrame)->windowTitle(), QString("KIVPM : /tmp/a b.txt"));
    char sz[64];
    // The length returned leaves out the terminating null: the title has 20 characters.
    EXPECT_EQ(WinQueryWindowText(hwndFrame, sizeof sz, sz), 20);
    EXPECT_STREQ(sz, "KIVPM : /tmp/a b.txt");
    EXPECT_FALSE(WinInternalWidget(hwndFrame)->windowIcon().isNull());
}

TEST_F(FrameTest, FailedCreateLeavesNoWindow) {
    // A hook that returns true has answered the message itself, with the result stored through
    // pmr. TRUE as the answer to WM_CREATE refuses the window, and the whole frame must then go
    // with its client.
    Hook() = [](HWND, ULONG msg, MPARAM, MPARAM, MRESULT* pmr) {
        if (msg != WM_CREATE)
            return false;
        *pmr = (MRESULT)TRUE;
        return true;
    };
    ULONG fl = FCF_TITLEBAR | FCF_VERTSCROLL;
    HWND hwndC = NULLHANDLE;
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "TestClient", "", 0, NULLHANDLE, 1, &hwndC),
              NULLHANDLE);
    // The client handle passed by address must not be left pointing at the window that was
    // refused.
    EXPECT_EQ(hwndC, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 0), NULLHANDLE);
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "NoSuchClass", "", 0, NULLHANDLE, 1, &hwndC),
              NULLHANDLE);
}

// Keys passed to a scroll bar come back to the client as the scroll
// messages a click gives.
TEST_F(FrameTest, KeysSentToScrollBarsComeBackAsScrollMessages) {
    CreateMain();
    HWND hwndV = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    HWND hwndH = WinWindowFromID(hwndFrame, FID_HORZSCROLL);
    struct Case {
        // Points at one of the two locals above, which are already filled in when the table is
        // built. Comparing the value with hwndV later tells which bar a case is about.
        HWND* phwndBar;
        USHORT vk;
        ULONG msgExpected;  // 0: nothing
        USHORT cmdExpected;
    } cases[] = {
        {&hwndV, VK_UP, WM_VSCROLL, SB_LINEUP},
        {&hwndV, VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
        {&hwndV, VK_PAGEUP, WM_VSCROLL, SB_PAGEUP},
        {&hwndV, VK_PAGEDOWN, WM_VSCROLL, SB_PAGEDOWN},
        {&hwndH, VK_LEFT, WM_HSCROLL, SB_LINELEFT},
        {&hwndH, VK_RIGHT, WM_HSCROLL, SB_LINERIGHT},
        {&hwndV, VK_LEFT, 0, 0},
        {&hwndH, VK_UP, 0, 0},
        {&hwndV, VK_HOME, 0, 0},
    };
    // Position 30 in the range 0 to 75 leaves room both ways, so a bar that moved itself on any of
    // these keys would show it in the query after the loop.
    WinSendMsg(hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 75));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << c.vk);
        Log().clear();
        // The low word of the second parameter, the character, is 0 and the high word carries the
        // virtual key. The flags in the first parameter hold no KC_KEYUP, which makes this a
        // press.
        WinSendMsg(*c.phwndBar, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, c.vk));
        std::vector<Msg> v = Messages(WM_VSCROLL);
        auto h = Messages(WM_HSCROLL);
        // Both kinds are gathered into one list, so a message of the wrong direction is caught as
        // well: it either makes the count differ from 1 or fails the comparison of msg.
        v.insert(v.end(), h.begin(), h.end());
        // Keys that lie across the bar's direction, and Home, must produce neither kind of
        // message.
        if (!c.msgExpected) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].hwnd, hwndClient);
        EXPECT_EQ(v[0].msg, c.msgExpected);
        // The first parameter names the bar by its frame control id. In the second, the high word
        // is the command and the low word the position.
        EXPECT_EQ(SHORT1FROMMP(v[0].mp1), *c.phwndBar == hwndV ? FID_VERTSCROLL : FID_HORZSCROLL);
        EXPECT_EQ(SHORT2FROMMP(v[0].mp2), c.cmdExpected);
        // Only the vertical bar was given a position above, so only its position is compared.
        if (*c.phwndBar == hwndV) {
            EXPECT_EQ(SHORT1FROMMP(v[0].mp2), 30);
        }
        // The release of the same key does nothing.
        Log().clear();
        WinSendMsg(*c.phwndBar, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_KEYUP, 1, 0),
                   MPFROM2SHORT(0, c.vk));
        EXPECT_TRUE(Messages(c.msgExpected).empty());
    }
    // The bar does not move by itself.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndV, SBM_QUERYPOS, MPVOID, MPVOID)), 30);
}

TEST_F(FrameTest, ScrollBarTakesTheWhole16BitRangeAndClamps) {
    CreateMain();
    HWND hwndV = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    // The position is read as an unsigned 16-bit word, so the top of the range is 65535 and not
    // -1.
    auto query = [&] { return SHORT1FROMMR(WinSendMsg(hwndV, SBM_QUERYPOS, MPVOID, MPVOID)); };
    WinSendMsg(hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(65535), MPFROM2SHORT(0, 65535));
    EXPECT_EQ(query(), 65535);
    // The reply packs the first position in the low word and the last in the high word: 0 and
    // 65535 give 65535 shifted left by 16.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndV, SBM_QUERYRANGE, MPVOID, MPVOID)), 65535u << 16);
    // Setting the thumb size must not shorten the range: with 25 visible of 65535, the Qt maximum
    // and value below both still have to be 65535.
    WinSendMsg(hwndV, SBM_SETTHUMBSIZE, MPFROM2SHORT(25, 65535), MPVOID);
    auto* bar = qobject_cast<QScrollBar*>(WinInternalWidget(hwndV));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 65535);
    EXPECT_EQ(bar->value(), 65535);
    // 500 lies beyond the new last position and is cut to 75.
    WinSendMsg(hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(500), MPFROM2SHORT(0, 75));
    EXPECT_EQ(query(), 75);
    // Read as a signed 16-bit number, 40000 would be -25536 and would clamp to 0. The answer 75
    // shows that it is taken as unsigned and cut at the upper end.
    WinSendMsg(hwndV, SBM_SETPOS, MPFROMSHORT(40000), MPVOID);
    EXPECT_EQ(query(), 75);

    // A click on the bar's page area reports and leaves the position to
    // the owner's SBM_SETPOS.
    Log().clear();
    // By itself Qt would move the value one page after this action. Here the step only becomes a
    // message, so both the queried position and the Qt value must still be 75.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    auto v = Messages(WM_VSCROLL);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(SHORT2FROMMP(v[0].mp2), SB_PAGEUP);
    EXPECT_EQ(query(), 75);
    EXPECT_EQ(bar->value(), 75);
    // Dragging reports the slider position.
    Log().clear();
    // Moving the slider from code takes the same path as a drag. The new place, 12, travels in the
    // low word of the message's second parameter.
    bar->setSliderPosition(12);
    v = Messages(WM_VSCROLL);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(SHORT2FROMMP(v[0].mp2), SB_SLIDERTRACK);
    EXPECT_EQ(SHORT1FROMMP(v[0].mp2), 12);
}

// However the bar repaints a new position (not at all, only around the
// slider, or whole at an end), what is on the screen is what a whole paint
// of it at that position draws.
TEST_F(FrameTest, ScrollBarOnTheScreenShowsEachNewPosition) {
    CreateMain();
    // At most 600 pixels of height for 3000 positions make one step less than a fifth of a pixel,
    // so many neighbouring positions draw the slider in the same place.
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 400, 600, SWP_SIZE | SWP_SHOW);
    // The comparison reads the window's backing store, which holds the painted bar only after the
    // window has been exposed.
    WaitExposed(hwndFrame);
    HWND hwndV = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    auto* bar = qobject_cast<QScrollBar*>(WinInternalWidget(hwndV));
    ASSERT_NE(bar, nullptr);
    WinSendMsg(hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(100), MPFROM2SHORT(0, 3000));
    // 67 visible units of 3067 in all fit the range set above: 3067 - 67 = 3000, the last
    // position.
    WinSendMsg(hwndV, SBM_SETTHUMBSIZE, MPFROM2SHORT(67, 3067), MPVOID);
    // Paints what the set-up left pending, so that the first position in the loop is tested as an
    // update of a bar already drawn.
    QCoreApplication::processEvents();
    auto onScreen = [&] {
        // The cast holds only where the platform's backing store paints into a QImage.
        auto* img = static_cast<QImage*>(bar->window()->backingStore()->paintDevice());
        // The bar's rectangle is moved into the coordinates of its top-level window, whose image
        // is shared by all the widgets in it. The copy uses widget units as pixels, so it needs a
        // device pixel ratio of 1. Both images are brought to one format so that only their
        // colours are compared.
        return img->copy(QRect(bar->mapTo(bar->window(), QPoint(0, 0)), bar->size()))
            .convertToFormat(QImage::Format_RGB32);
    };
    std::vector<USHORT> positions;
    // Forty single steps in a row, where the slider often does not move by a whole pixel.
    for (USHORT us = 101; us <= 140; ++us)
        positions.push_back(us);
    // Then short and long jumps, and steps onto and off both ends (2999, 3000, 2999 and 1, 0, 1),
    // where more than the slider may change its look.
    for (USHORT us : {139, 120, 1500, 2999, 3000, 2999, 2990, 1, 0, 1, 2, 5})
        positions.push_back(us);
    for (USHORT us : positions) {
        WinSendMsg(hwndV, SBM_SETPOS, MPFROMSHORT(us), MPVOID);
        QCoreApplication::processEvents();
        // grab() draws the whole bar afresh at its current position, which is the reference for
        // what the partial repaints left on the screen.
        EXPECT_EQ(onScreen(), bar->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "at " << us;
        // Two steps before the loop turns show the second.
        WinSendMsg(hwndV, SBM_SETPOS, MPFROMSHORT(us / 2), MPVOID);
        // The bar returns to the position already on the screen, for example 140, 70, 140, with no
        // painting in between. An update worked out from the detour must not leave a trace of 70.
        WinSendMsg(hwndV, SBM_SETPOS, MPFROMSHORT(us), MPVOID);
        QCoreApplication::processEvents();
        EXPECT_EQ(onScreen(), bar->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "back at " << us;
    }
}

TEST_F(FrameTest, SubclassedScrollBarSeesMessagesFirst) {
    CreateMain();
    HWND hwndV = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    // Both are static because a lambda converted to a PFNWP cannot capture locals.
    static PFNWP pfnOld = nullptr;
    static int cSeen = 0;
    // The new procedure calls through pfnOld, so pfnOld has to be assigned before the first
    // message is sent to the bar.
    pfnOld = WinSubclassWindow(hwndV, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (m == SBM_SETPOS)
            ++cSeen;
        // Passing each message on keeps the bar working, which the final query checks by reading
        // position 4.
        return pfnOld(h, m, a, b);
    });
    ASSERT_NE(pfnOld, nullptr);
    WinSendMsg(hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 10));
    WinSendMsg(hwndV, SBM_SETPOS, MPFROMSHORT(4), MPVOID);
    // Only the explicit SBM_SETPOS counts. SBM_SETSCROLLBAR, though it sets a position too, must
    // not reach the procedure as a second SBM_SETPOS.
    EXPECT_EQ(cSeen, 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndV, SBM_QUERYPOS, MPVOID, MPVOID)), 4);
}

TEST_F(FrameTest, AcceleratorsBecomeCommandsOtherKeysCharacters) {
    CreateMain();
    // The pairs show that modifiers must match exactly: Ctrl+PageUp is a command but PageUp alone
    // is not, and F3 is a command but Shift+F3 is not.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        USHORT cmd;  // 0: an ordinary WM_CHAR
        USHORT vk;
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, testres::ID_EXIT, VK_F3},
        {Qt::Key_F8, Qt::NoModifier, testres::ID_NEXT, VK_F8},
        {Qt::Key_PageUp, Qt::ControlModifier, testres::ID_PREV, VK_PAGEUP},
        {Qt::Key_PageUp, Qt::NoModifier, 0, VK_PAGEUP},
        {Qt::Key_F3, Qt::ShiftModifier, 0, VK_F3},
        {Qt::Key_Left, Qt::ControlModifier, 0, VK_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        Log().clear();
        SendKey(hwndClient, QEvent::KeyPress, c.key, c.mods);
        // The release is sent for accelerators too: it must give neither a second command nor a
        // stray WM_CHAR, which the counts below check.
        SendKey(hwndClient, QEvent::KeyRelease, c.key, c.mods);
        auto cmds = Messages(WM_COMMAND);
        auto chars = Messages(WM_CHAR);
        if (c.cmd) {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0].hwnd, hwndClient);
            EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), c.cmd);
            EXPECT_EQ(SHORT1FROMMP(cmds[0].mp2), CMDSRC_ACCELERATOR);
            EXPECT_TRUE(chars.empty());
        } else {
            EXPECT_TRUE(cmds.empty());
            // One message for the press and one for the release, in that order.
            ASSERT_EQ(chars.size(), 2u);
            USHORT fsDown = SHORT1FROMMP(chars[0].mp1), fsUp = SHORT1FROMMP(chars[1].mp1);
            EXPECT_TRUE(fsDown & KC_VIRTUALKEY);
            EXPECT_FALSE(fsDown & KC_KEYUP);
            EXPECT_TRUE(fsUp & KC_KEYUP);
            EXPECT_EQ(SHORT2FROMMP(chars[0].mp2), c.vk);
            // Compared as presence on both sides, so a missing flag fails and so does one set
            // without its modifier.
            EXPECT_EQ((fsDown & KC_CTRL) != 0, (c.mods & Qt::ControlModifier) != 0);
            EXPECT_EQ((fsDown & KC_SHIFT) != 0, (c.mods & Qt::ShiftModifier) != 0);
        }
    }
    // A character key carries its character.
    Log().clear();
    // The character comes from the event's text, so the key code alone would not be enough here.
    SendKey(hwndClient, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    auto chars = Messages(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_TRUE(SHORT1FROMMP(chars[0].mp1) & KC_CHAR);
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), 'a');
}

TEST_F(FrameTest, F10OpensTheMenuBarUnlessTheClientTakesIt) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW);
    auto* bar = qobject_cast<QMenuBar*>(WinInternalWidget(WinWindowFromID(hwndFrame, FID_MENU)));
    ASSERT_NE(bar, nullptr);
    bool fTake = true;
    // fTake is captured by reference, so changing it below alters the client's answer without
    // installing a new hook.
    Hook() = [&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT* pmr) {
        if (msg != WM_CHAR || !fTake)
            return false;
        *pmr = (MRESULT)TRUE;
        return true;
    };
    SendKey(hwndClient, QEvent::KeyPress, Qt::Key_F10);
    // The client answered TRUE, so the key is used up and the menu bar stays inactive.
    EXPECT_EQ(bar->activeAction(), nullptr);
    fTake = false;
    SendKey(hwndClient, QEvent::KeyPress, Qt::Key_F10);
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction()->text(), QString("&File"));
    // The client was asked both times: the menu bar gets F10 only after the client has declined
    // it.
    EXPECT_EQ(Messages(WM_CHAR).size(), 2u);
}

TEST_F(FrameTest, ChordAndContextMenuFromMouseAndKeyboard) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW);
    QWidget* w = WinInternalWidget(hwndClient);
    // The client's height turns Qt's rows, counted from the top, into rows counted from the
    // bottom.
    int h = w->height();

    // A right click: the context menu at the pointer, in lower-left coordinates.
    Log().clear();
    SendMouse(hwndClient, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
              QPoint(10, 20));
    SendMouse(hwndClient, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
              QPoint(10, 20));
    auto v = Messages(WM_CONTEXTMENU);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(v[0].mp1), 10);
    // The bottom row, h - 1 in Qt, is row 0 here, hence the extra 1. With a height of 200, Qt row
    // 20 becomes 200 - 1 - 20 = 179.
    EXPECT_EQ(SHORT2FROMMP(v[0].mp1), h - 1 - 20);
    EXPECT_EQ(v[0].mp2, MPVOID);

    // Both buttons: a chord, and no context menu when they come up.
    Log().clear();
    SendMouse(hwndClient, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    SendMouse(hwndClient, QEvent::MouseButtonPress, Qt::RightButton,
              Qt::LeftButton | Qt::RightButton, QPoint(5, 5));
    // The right button comes up first, while the left is still down. On its own this release would
    // ask for the context menu, so the chord has to be remembered past it.
    SendMouse(hwndClient, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton,
              QPoint(5, 5));
    SendMouse(hwndClient, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(5, 5));
    EXPECT_EQ(Messages(WM_CHORD).size(), 1u);
    EXPECT_TRUE(Messages(WM_CONTEXTMENU).empty());
    // ... and the next right click opens it again.
    Log().clear();
    SendMouse(hwndClient, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(5, 5));
    SendMouse(hwndClient, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(5, 5));
    EXPECT_EQ(Messages(WM_CONTEXTMENU).size(), 1u);

    // Shift+F10 and the Menu key: from the keyboard, second parameter
    // nonzero, the first the pointer's position.
    QCursor::setPos(w->mapToGlobal(QPoint(30, 40)));
    // The casts give both pairs the same type, which the braced list needs for its element type to
    // be deduced.
    for (auto [key, mods] : {std::pair{(int)Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                             std::pair{(int)Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        Log().clear();
        SendKey(hwndClient, QEvent::KeyPress, key, mods);
        SendKey(hwndClient, QEvent::KeyRelease, key, mods);
        v = Messages(WM_CONTEXTMENU);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NE(v[0].mp2, MPVOID);
        EXPECT_EQ(SHORT1FROMMP(v[0].mp1), 30);
        EXPECT_EQ(SHORT2FROMMP(v[0].mp1), h - 1 - 40);
        // The key that opened the menu is used up, press and release alike, and does not also
        // arrive as a character.
        EXPECT_TRUE(Messages(WM_CHAR).empty());
    }
}

TEST_F(FrameTest, WheelWorksTheScrollBarsArrows) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW);
    QWidget* w = WinInternalWidget(hwndClient);
    struct Case {
        QPoint delta;
        Qt::KeyboardModifiers mods;
        ULONG msg;
        USHORT cmd;
        // The number of messages expected. One wheel notch is 120 units in Qt and gives three line
        // steps, so 240 gives six. A positive delta scrolls up, and Shift sends the same vertical
        // delta to the horizontal bar.
        size_t c;
    } cases[] = {
        {{0, 120}, Qt::NoModifier, WM_VSCROLL, SB_LINEUP, 3},
        {{0, -240}, Qt::NoModifier, WM_VSCROLL, SB_LINEDOWN, 6},
        {{0, -120}, Qt::ShiftModifier, WM_HSCROLL, SB_LINERIGHT, 3},
    };
    for (const Case& c : cases) {
        Log().clear();
        QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), c.delta,
                      Qt::NoButton, c.mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        auto v = Messages(c.msg);
        ASSERT_EQ(v.size(), c.c);
        for (auto& m : v)
            EXPECT_EQ(SHORT2FROMMP(m.mp2), c.cmd);
    }
    // A disabled bar does not scroll.
    WinEnableWindow(WinWindowFromID(hwndFrame, FID_VERTSCROLL), FALSE);
    Log().clear();
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(),
                  QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    EXPECT_TRUE(Messages(WM_VSCROLL).empty());
}

TEST_F(FrameTest, PositionsAreLowerLeftOnTheScreenAndInTheParent) {
    CreateMain();
    LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The frame reaches up to 40 + 240 = 280 rows from the bottom, so a lower screen could not
    // hold it.
    ASSERT_GT(cyScreen, 300);
    ASSERT_TRUE(
        WinSetWindowPos(hwndFrame, NULLHANDLE, 30, 40, 320, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    QWidget* wf = WinInternalWidget(hwndFrame);
    QRect outer = wf->frameGeometry();
    EXPECT_EQ(outer.left(), 30);
    // The lower-left y of 40 is the distance from the bottom of the screen to the frame's lower
    // edge. On a screen 768 high the top is 768 - 40 - 240 = 488. The size includes the window
    // system's border and title.
    EXPECT_EQ(outer.top(), cyScreen - 40 - 240);
    EXPECT_EQ(outer.width(), 320);
    EXPECT_EQ(outer.height(), 240);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    EXPECT_EQ(swp.cx, 320);
    EXPECT_EQ(swp.cy, 240);
    EXPECT_TRUE(swp.fl & SWP_SHOW);
    EXPECT_FALSE(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE));

    // A child at (5, 6) of the client: its Qt top is measured from the
    // client's top edge.
    HWND hwndChild = WinCreateWindow(hwndClient, "TestClient", "", WS_VISIBLE, 5, 6, 50, 20,
                                     hwndClient, HWND_TOP, 9, nullptr, nullptr);
    QWidget* wc = WinInternalWidget(hwndChild);
    int hClient = WinInternalWidget(hwndClient)->height();
    // The same turn inside a parent: in a client 180 high the child's top is 180 - 6 - 20 = 154.
    EXPECT_EQ(wc->geometry(), QRect(5, hClient - 6 - 20, 50, 20));
    ASSERT_TRUE(WinQueryWindowPos(hwndChild, &swp));
    EXPECT_EQ(swp.x, 5);
    EXPECT_EQ(swp.y, 6);
    // The child's own lower-left corner, which expressed in the client's coordinates must be the
    // position the child was created at.
    POINTL ptl{0, 0};
    ASSERT_TRUE(WinMapWindowPoints(hwndChild, hwndClient, &ptl, 1));
    EXPECT_EQ(ptl.x, 5);
    EXPECT_EQ(ptl.y, 6);
    // The client sits at the lower-left of the frame above the horizontal bar.
    ASSERT_TRUE(WinQueryWindowPos(hwndClient, &swp));
    EXPECT_EQ(swp.x, 0);
    // The client's y is the height of the horizontal bar below it.
    EXPECT_EQ(swp.y, WinInternalWidget(WinWindowFromID(hwndFrame, FID_HORZSCROLL))->height());
}

TEST_F(FrameTest, RestoreWordsGiveTheRectangleToRestoreTo) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Normal: the words read the current rectangle.
    EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_XRESTORE), 10);
    EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE), 200);
    // Both states go through the same steps, as each has to keep the words and restore from them.
    for (ULONG flState : {(ULONG)SWP_MAXIMIZE, (ULONG)SWP_MINIMIZE}) {
        SCOPED_TRACE(flState);
        // Set, then minimised or maximised: restoring goes to the words' rectangle.
        WinSetWindowUShort(hwndFrame, QWS_XRESTORE, 50);
        WinSetWindowUShort(hwndFrame, QWS_YRESTORE, 60);
        WinSetWindowUShort(hwndFrame, QWS_CXRESTORE, 250);
        WinSetWindowUShort(hwndFrame, QWS_CYRESTORE, 150);
        // Once set, the words win over the current rectangle even while the frame is still normal:
        // 250 is read although the frame is 300 wide.
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE), 250);
        // The zeros are not used, since neither SWP_MOVE nor SWP_SIZE is given.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, flState | SWP_SHOW | SWP_ACTIVATE);
        SWP swp;
        WinQueryWindowPos(hwndFrame, &swp);
        // The mask keeps the minimised and maximised bits, so equality also rules out the other
        // state being set.
        EXPECT_EQ(swp.fl & 0x0C00, flState);
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_XRESTORE), 50);
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_YRESTORE), 60);
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE), 250);
        EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE), 150);
        // No rectangle is given here either. The one checked below can come only from the four
        // words.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
        WinQueryWindowPos(hwndFrame, &swp);
        EXPECT_EQ(swp.fl & 0x0C00, 0u);
        EXPECT_EQ(swp.x, 50);
        EXPECT_EQ(swp.y, 60);
        EXPECT_EQ(swp.cx, 250);
        EXPECT_EQ(swp.cy, 150);
        // Puts the frame back to a rectangle that differs from the words in all four values, so
        // the second pass cannot succeed on what the first left behind.
        WinSetWindowPos(hwndFrame, NULLHANDLE, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE);
    }
    // A restore position left of the screen reads back as the negative it is.
    WinSetWindowUShort(hwndFrame, QWS_XRESTORE, (USHORT)-30);
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
    SWP swp;
    WinQueryWindowPos(hwndFrame, &swp);
    // The word holds -30 as 65506. It has to be read as a signed 16-bit number when the frame is
    // restored, or the frame would land far to the right.
    EXPECT_EQ(swp.x, -30);
    // The icon position words keep what was set.
    WinSetWindowUShort(hwndFrame, QWS_XMINIMIZE, 0xFFF0);
    // Read through the unsigned query, the word comes back bit for bit.
    EXPECT_EQ(WinQueryWindowUShort(hwndFrame, QWS_XMINIMIZE), 0xFFF0);
}

TEST_F(FrameTest, PaintGetsTheUpdateRectangleAndFillsLowerLeft) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 300, 200, SWP_SIZE | SWP_SHOW);
    WaitExposed(hwndFrame);
    std::vector<RECTL> rects;
    Hook() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
        // Other windows' paints and other messages keep their usual handling, so rects holds the
        // client's update rectangles alone.
        if (msg != WM_PAINT || hwnd != hwndClient)
            return false;
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        rects.push_back(rcl);
        // Larger than the window on purpose: the fill has to be cut to what can be painted.
        RECTL all{0, 0, 1000, 1000};
        WinFillRect(hps, &all, -2 /* white */);
        // The right and top edges are not part of the fill: it covers columns 0 to 9 and the ten
        // lowest rows. That is why the checks below find red at column 9 and height - 10, but
        // white at column 10 and height - 11.
        RECTL corner{0, 0, 10, 10};
        WinFillRect(hps, &corner, 2 /* red */);
        WinEndPaint(hps);
        return true;
    };
    QWidget* w = WinInternalWidget(hwndClient);
    // Grabbing draws the widget at once and so runs the paint hook, without waiting for the event
    // loop.
    QImage img = w->grab().toImage();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(img.pixelColor(0, img.height() - 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(9, img.height() - 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(10, img.height() - 1), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(0, img.height() - 11), QColor(255, 255, 255));

    // Scrolling up by 16 exposes a strip at the bottom; the update paints
    // exactly it before returning.
    rects.clear();
    // A positive second distance moves the contents up. The 16 rows uncovered at the bottom are 0
    // to 16 in lower-left terms, across the full width.
    WinScrollWindow(hwndClient, 0, 16, nullptr, nullptr, NULLHANDLE, nullptr, SW_INVALIDATERGN);
    WinUpdateWindow(hwndClient);
    // Checked before rects[0] is read, and exactly one, so the strip is neither painted in pieces
    // nor painted twice.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].yBottom, 0);
    EXPECT_EQ(rects[0].yTop, 16);
    EXPECT_EQ(rects[0].xLeft, 0);
    EXPECT_EQ(rects[0].xRight, w->width());
    // Nothing left to paint: updating again paints nothing.
    rects.clear();
    WinUpdateWindow(hwndClient);
    EXPECT_TRUE(rects.empty());
    // An invalidated rectangle is painted on update, in lower-left terms.
    RECTL rcl{20, 30, 40, 50};
    WinInvalidateRect(hwndClient, &rcl, FALSE);
    WinUpdateWindow(hwndClient);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].xLeft, 20);
    EXPECT_EQ(rects[0].yBottom, 30);
    EXPECT_EQ(rects[0].xRight, 40);
    EXPECT_EQ(rects[0].yTop, 50);
}

TEST_F(FrameTest, SizeMessageCarriesOldAndNewSize) {
    CreateMain();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 300, 200, SWP_SIZE | SWP_SHOW);
    QWidget* w = WinInternalWidget(hwndClient);
    // Taken before the resize, to compare with the old size that the message carries in its first
    // parameter.
    QSize before = w->size();
    Log().clear();
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 360, 260, SWP_SIZE);
    auto v = Messages(WM_SIZE);
    ASSERT_FALSE(v.empty());
    // The last message is used because one resize may send several, and only the last has to match
    // the final size.
    EXPECT_EQ(SHORT1FROMMP(v.back().mp1), before.width());
    EXPECT_EQ(SHORT2FROMMP(v.back().mp1), before.height());
    EXPECT_EQ(SHORT1FROMMP(v.back().mp2), w->width());
    EXPECT_EQ(SHORT2FROMMP(v.back().mp2), w->height());
    // The frame grew from 300 to 360, and all 60 columns go to the client.
    EXPECT_EQ(w->width(), before.width() + 60);
}

TEST_F(FrameTest, LoadStringCopiesAndTruncates) {
    struct Case {
        ULONG id;
        // The buffer size counts the terminating null and the result does not. A size of 25 just
        // holds the 24 characters, 7 cuts the string to 6, and 1 leaves room for the null alone.
        LONG cchMax;
        LONG lExpected;
        const char* pszExpected;
    } cases[] = {
        {1, 100, 24, "Talvex 32-bit KIV for PM"},
        {1, 25, 24, "Talvex 32-bit KIV for PM"},
        {1, 7, 6, "Talvex"},
        {1, 1, 0, ""},
        {2, 100, 10, "KIVPM : %s"},
        {5, 100, 0, ""},
        {99, 100, 0, ""},
    };
    for (const Case& c : cases) {
        char sz[128];
        // Filled with x so that a missing terminator shows up: the comparison would run on into
        // the filling.
        std::memset(sz, 'x', sizeof sz);
        EXPECT_EQ(WinLoadString(hab, NULLHANDLE, c.id, c.cchMax, sz), c.lExpected)
            << c.id << "/" << c.cchMax;
        EXPECT_STREQ(sz, c.pszExpected);
    }
    // With size 0 there is no room even for the null, so nothing may be written and a null buffer
    // is accepted.
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 1, 0, nullptr), 0);
}

TEST_F(FrameTest, WindowWordsStayInsideTheirData) {
    CreateMain();
    // A ULONG at offset 4 takes bytes 4 to 7, the last that fit into the 8 bytes. At offset 6 it
    // would end at byte 10.
    EXPECT_TRUE(WinSetWindowULong(hwndClient, 4, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(hwndClient, 4), 0xDEADBEEFu);
    EXPECT_FALSE(WinSetWindowULong(hwndClient, 6, 1));  // would run past the 8 bytes
    EXPECT_TRUE(WinSetWindowPtr(hwndClient, QWL_USER, &hab));
    EXPECT_EQ(WinQueryWindowPtr(hwndClient, QWL_USER), &hab);
    // Offset 4 still holds the number written above, but a pointer query there answers null and
    // not those bytes.
    EXPECT_EQ(WinQueryWindowPtr(hwndClient, 4), nullptr);
    // A handle that names no window reads as 0.
    EXPECT_EQ(WinQueryWindowULong((HWND)12345, 0), 0u);
}

TEST_F(FrameTest, DisablingAWindowDisablesItsWidgetUntilEnabledAgain) {
    CreateMain();
    HWND hwndV = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    WinEnableWindow(hwndV, FALSE);
    EXPECT_FALSE(WinIsWindowEnabled(hwndV));
    // The state is checked on both sides, in the window's own flag and in the Qt widget, so the
    // two cannot drift apart.
    EXPECT_FALSE(WinInternalWidget(hwndV)->isEnabled());
    WinEnableWindow(hwndV, TRUE);
    EXPECT_TRUE(WinIsWindowEnabled(hwndV));
    EXPECT_TRUE(WinInternalWidget(hwndV)->isEnabled());
}

// One override cursor at most, whatever the callers' nesting: a second wait
// pointer does not need a second arrow to go.
TEST_F(FrameTest, TheWaitPointerIsOneOverrideThatTheArrowRemoves) {
    CreateMain();
    const HPOINTER hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    const HPOINTER hptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, hptrWait));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. If this call pushed a second one, the single arrow
    // below would uncover the first wait cursor and the null check would fail.
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, hptrWait));
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, hptrArrow));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The record lists each accepted call, including the repeated wait that changed nothing on the
    // screen.
    EXPECT_EQ(TestSeamPointers(), (std::vector<LONG>{SPTR_WAIT, SPTR_WAIT, SPTR_ARROW}));
}

// A pointer set while the hidden main window is made shows once the loop
// turns, as the one set by then: a wait pointer left on is seen, one that
// the normal pointer replaced after the frame was shown is not.
TEST_F(FrameTest, APointerSetWhileTheHiddenFrameIsMadeIsTheOneOnWhenTheLoopTurns) {
    const HPOINTER hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    const HPOINTER hptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    for (const bool fShownAndRestored : {false, true}) {
        SCOPED_TRACE(fShownAndRestored);
        Hook() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
            if (msg == WM_CREATE) {
                WinSetPointer(HWND_DESKTOP, hptrWait);
                if (fShownAndRestored) {
                    // Shows the frame from inside its client's WM_CREATE, before the arrow is set,
                    // so the wait pointer is already on when the hidden state ends.
                    WinShowWindow(WinQueryWindow(hwnd, QW_PARENT), TRUE);
                    WinSetPointer(HWND_DESKTOP, hptrArrow);
                }
            }
            return false;
        };
        CreateMain();
        // Removes the hook before the loop turns, since it refers to locals of this pass that will
        // be gone after it.
        Hook() = nullptr;
        QCoreApplication::processEvents();
        const QCursor* pc = QApplication::overrideCursor();
        if (fShownAndRestored) {
            EXPECT_EQ(pc, nullptr);
        } else {
            ASSERT_NE(pc, nullptr);
            EXPECT_EQ(pc->shape(), Qt::WaitCursor);
        }
        // Takes the wait pointer off for the next pass. When none is on, the call must leave
        // things as they are.
        WinSetPointer(HWND_DESKTOP, hptrArrow);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Each pass makes its own frame, so this one is destroyed before the next is created.
        WinDestroyWindow(hwndFrame);
    }
}

TEST_F(FrameTest, AnUnknownPointerIsRefusedAndChangesNothing) {
    CreateMain();
    // One past SPTR_ILLEGAL is no known pointer, so no handle is given out for it.
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ILLEGAL + 1, FALSE), NULLHANDLE);
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, NULLHANDLE));
    EXPECT_FALSE(
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ILLEGAL, FALSE) + 1));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Refused calls leave no trace in the record, unlike the repeated wait pointer, which was
    // accepted.
    EXPECT_TRUE(TestSeamPointers().empty());
}

TEST_F(FrameTest, EachAlarmSoundsWithTheKindAsked) {
    CreateMain();
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_TRUE(WinAlarm(hwndFrame, WA_WARNING));
    // The alarms are recorded in the order they were sounded, whether asked for through the
    // desktop or through the frame.
    EXPECT_EQ(TestSeamAlarms(), (std::vector<ULONG>{WA_ERROR, WA_WARNING}));
}

}  // namespace
