// What every dialog control shares, and the registration of their classes
// (each kind lives in a file of its own: static.cpp, button.cpp,
// entryfield.cpp, listbox.cpp).
#include "platform/pmwin/dlg/controls_internal.h"
#include "platform/utf8cut.h"

#include <cstring>
#include <utility>

namespace kv::dlg {

QString MnemonicToQt(const char* psz) {
    const QString str = QString::fromUtf8(psz ? psz : "");
    QString out;
    out.reserve(str.size() + 2);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QChar c = str[i];
        if (c == QLatin1Char('&')) {
            out += QLatin1String("&&");
        } else if (c == QLatin1Char('~')) {
            if (i + 1 < str.size() && str[i + 1] == QLatin1Char('~')) {
                out += QLatin1Char('~');
                ++i;
            } else {
                out += QLatin1Char('&');
            }
        } else {
            out += c;
        }
    }
    return out;
}

ULONG CopyText(const std::string& str, PSZ pszBuffer, LONG cb) {
    if (!pszBuffer || cb <= 0)
        return 0;
    const size_t n = kv::Utf8FitLength(str.data(), str.size(), static_cast<size_t>(cb - 1));
    std::memcpy(pszBuffer, str.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<ULONG>(n);
}

// The widget's own window: a widget made by a factory has none until the
// registry has taken it, and then it must not report its parent's.
HWND ControlHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

USHORT ControlId(HWND hwnd) {
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

void ControlNotify(const QWidget* pWidget, USHORT usCode) {
    const HWND hwnd = ControlHwnd(pWidget);
    if (!hwnd)
        return;
    const HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (!hwndOwner)
        return;
    WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(ControlId(hwnd), usCode), MPFROMHWND(hwnd));
}

namespace {

// The notification being asked about, while it is sent; nested
// notifications keep their own.
struct Unanswered {
    HWND hwnd;
    USHORT usCode;
    bool fLeft;
};
Unanswered* pAsked = nullptr;

}  // namespace

bool ControlNotifyAnswered(const QWidget* pWidget, USHORT usCode) {
    const HWND hwnd = ControlHwnd(pWidget);
    if (!hwnd || !WinQueryWindow(hwnd, QW_OWNER))
        return false;
    Unanswered asked{hwnd, usCode, false};
    Unanswered* pOuter = std::exchange(pAsked, &asked);
    ControlNotify(pWidget, usCode);
    pAsked = pOuter;
    return !asked.fLeft;
}

void NoteControlLeftToDefault(MPARAM mp1, MPARAM mp2) {
    if (pAsked && HWNDFROMMP(mp2) == pAsked->hwnd && SHORT2FROMMP(mp1) == pAsked->usCode)
        pAsked->fLeft = true;
}

Qt::FocusPolicy ControlFocusPolicy(ULONG flStyle, bool fTakesClickFocus) {
    const bool fTab = (flStyle & WS_TABSTOP) != 0;
    if (fTab)
        return fTakesClickFocus ? Qt::StrongFocus : Qt::TabFocus;
    return fTakesClickFocus ? Qt::ClickFocus : Qt::NoFocus;
}

void EnsureControlClasses() {
    static bool fDone = false;
    if (fDone)
        return;
    fDone = true;
    WinInternalRegisterClass(WC_STATIC, StaticProc, 0, 8, MakeStatic);
    WinInternalRegisterClass(WC_BUTTON, ButtonProc, 0, 8, MakeButton);
    WinInternalRegisterClass(WC_ENTRYFIELD, EntryFieldProc, 0, 8, MakeEntryField);
    WinInternalRegisterClass(WC_LISTBOX, ListBoxProc, 0, 8, MakeListBox);
}

}  // namespace kv::dlg
