// Message boxes: a Qt message box behind an HWND, run in the layer's modal
// loop so posted messages keep flowing while it is open.
#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/win_for_platform.h"
#include "platform/pmwin/win_standins.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using ButtonList = std::vector<std::pair<QMessageBox::StandardButton, ULONG>>;

ButtonList ButtonsFor(ULONG flStyle) {
    using B = QMessageBox::StandardButton;
    switch (flStyle & 0x000F) {
    case MB_OKCANCEL:
        return {{B::Ok, MBID_OK}, {B::Cancel, MBID_CANCEL}};
    case MB_RETRYCANCEL:
        return {{B::Retry, MBID_RETRY}, {B::Cancel, MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{B::Abort, MBID_ABORT}, {B::Retry, MBID_RETRY}, {B::Ignore, MBID_IGNORE}};
    case MB_YESNO:
        return {{B::Yes, MBID_YES}, {B::No, MBID_NO}};
    case MB_YESNOCANCEL:
        return {{B::Yes, MBID_YES}, {B::No, MBID_NO}, {B::Cancel, MBID_CANCEL}};
    case MB_CANCEL:
        return {{B::Cancel, MBID_CANCEL}};
    case MB_ENTER:
        return {{B::Ok, MBID_ENTER}};
    case MB_ENTERCANCEL:
        return {{B::Ok, MBID_ENTER}, {B::Cancel, MBID_CANCEL}};
    default:
        return {{B::Ok, MBID_OK}};
    }
}

QMessageBox::Icon IconFor(ULONG flStyle) {
    switch (flStyle & 0x00F0) {
    case MB_ERROR:
        return QMessageBox::Critical;
    case MB_WARNING:
        return QMessageBox::Warning;
    case MB_INFORMATION:
        return QMessageBox::Information;
    case MB_QUERY:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

// Closing the box by its frame or Esc answers with its cancel button when
// it has one, else with the only way out it offers.
ULONG EscapeResult(const ButtonList& buttons) {
    for (const auto& b : buttons)
        if (b.second == MBID_CANCEL)
            return MBID_CANCEL;
    return buttons.size() == 1 ? buttons.front().second : MBID_ERROR;
}

struct BoxState {
    ButtonList buttons;
};

// Qt sizes the box for its text and leaves the caption little room; the
// window manager then cuts the caption short. The box is made as wide as
// the caption in a bold face with the title bar's icon and buttons beside
// it (cyTitle: the title bar's height where the window manager has told
// it), through the buttons' row, so that Qt's own sizing keeps it.
void MakeRoomForCaption(QMessageBox* pBox, int cyTitle) {
    auto* pButtons = pBox->findChild<QDialogButtonBox*>();
    if (!pButtons || !pBox->layout())
        return;
    QFont font = pBox->font();
    font.setBold(true);
    const QFontMetrics fm(font);
    const int cyBar = std::max(cyTitle, fm.height() + 4);
    const int cxScreen = pBox->screen() ? pBox->screen()->availableGeometry().width() : 1024;
    const int cxWanted =
        std::min(fm.horizontalAdvance(pBox->windowTitle()) + 5 * cyBar + 16, cxScreen * 9 / 10);
    const QMargins m = pBox->layout()->contentsMargins();
    pButtons->setMinimumWidth(std::max(0, cxWanted - m.left() - m.right()));
}

MRESULT EXPENTRY MsgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE) {
        // Never the default: that would end the application's loop.
        const auto* pState = static_cast<BoxState*>(WinInternalExtra(hwnd));
        const ULONG ul = pState ? EscapeResult(pState->buttons) : MBID_ERROR;
        if (ul != MBID_ERROR && WinInternalInModal(hwnd))
            WinInternalEndModal(hwnd, ul);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Qt's box closes itself on a button (or Esc); the answer goes to the
// modal loop.
void BoxFinished(QMessageBox* pBox) {
    const HWND hwnd = WinInternalHwndFromWidget(pBox);
    if (!hwnd || WinInternalWidget(hwnd) != pBox)
        return;
    const auto* pState = static_cast<BoxState*>(WinInternalExtra(hwnd));
    if (!pState)
        return;
    ULONG ul = EscapeResult(pState->buttons);
    if (QAbstractButton* pClicked = pBox->clickedButton()) {
        const QMessageBox::StandardButton sb = pBox->standardButton(pClicked);
        for (const auto& b : pState->buttons)
            if (b.first == sb)
                ul = b.second;
    }
    if (ul == MBID_ERROR) {
        pBox->show();  // no button chosen and no way to cancel: stays open
        return;
    }
    if (WinInternalInModal(hwnd))
        WinInternalEndModal(hwnd, ul);
}

}  // namespace

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
    // The run is ending: no box is shown any more, and no button answers.
    if (WinInternalEnding())
        return MBID_ERROR;
    if (auto& fnStandIn = pmwin::TheStandIns().fnMessageBox) {
        if (const auto ulButton =
                fnStandIn({hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle}))
            return *ulButton;
    }

    if (!WinInitialize(0))
        return MBID_ERROR;
    const ButtonList buttons = ButtonsFor(flStyle);
    auto* pBox = new QMessageBox();
    QObject::connect(pBox, &QMessageBox::finished, pBox, [pBox] { BoxFinished(pBox); });
    pBox->setIcon(IconFor(flStyle));
    WinInternalSetTitle(pBox, pszCaption ? pszCaption : "");
    pBox->setText(QString::fromUtf8(pszText ? pszText : ""));
    pBox->setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons sbs;
    for (const auto& b : buttons)
        sbs |= b.first;
    pBox->setStandardButtons(sbs);
    const size_t iDefault = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    if (iDefault < buttons.size())
        pBox->setDefaultButton(buttons[iDefault].first);
    pBox->setWindowModality(Qt::ApplicationModal);

    WinCreateParams cp;
    cp.pWidget = pBox;
    cp.strClass = WC_FRAME;
    cp.pfnwp = MsgBoxProc;
    cp.hwndParent = HWND_DESKTOP;
    cp.hwndOwner = (hwndOwner == HWND_DESKTOP) ? NULLHANDLE : hwndOwner;
    cp.id = idWindow;
    cp.strText = pszCaption ? pszCaption : "";
    const HWND hwnd = WinInternalCreate(cp);
    if (!hwnd)
        return MBID_ERROR;
    auto pState = std::make_shared<BoxState>();
    pState->buttons = buttons;
    WinInternalSetExtra(hwnd, pState);

    QWidget* pOwnerTop = cp.hwndOwner && WinInternalWidget(cp.hwndOwner)
                             ? WinInternalWidget(cp.hwndOwner)->window()
                             : nullptr;
    MakeRoomForCaption(pBox, pOwnerTop && pOwnerTop->windowHandle()
                                 ? pOwnerTop->windowHandle()->frameMargins().top()
                                 : 0);
    // Over its owner's window, without Qt owning it (the registry does).
    if (QWidget* pOwner = cp.hwndOwner ? WinInternalWidget(cp.hwndOwner) : nullptr) {
        pBox->winId();
        QWidget* pTop = pOwner->window();
        pTop->winId();
        if (pBox->windowHandle() && pTop->windowHandle())
            pBox->windowHandle()->setTransientParent(pTop->windowHandle());
        pBox->adjustSize();
        const QRect rcOwner = pTop->frameGeometry();
        pBox->move(rcOwner.center() - QPoint(pBox->width() / 2, pBox->height() / 2));
    }
    pBox->show();
    const ULONG ul = WinInternalRunModal(hwnd);
    if (WinInternalIsAlive(hwnd))
        WinDestroyWindow(hwnd);
    return WinInternalEnding() ? MBID_ERROR : ul;
}
