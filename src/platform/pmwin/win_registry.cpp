// The window registry: handles, records, classes, window words, texts and
// the coordinate conversions.
#include "platform/pmwin/win_core_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

namespace pmwin {
namespace {

// Ties a widget back to its window: WinInternalCreate stores the handle under this name,
// WinInternalHwndFromWidget reads it and WinDestroyWindow clears it.
const char* const kHwndProperty = "kvpmHwnd";

// What a registered class hands to its new windows. An empty fnFactory is allowed; WinCreateWindow
// then makes a plain window widget.
struct ClassInfo {
    PFNWP pfnwp = nullptr;
    ULONG flStyle = 0;
    ULONG cbWindowData = 0;
    WinWidgetFactory fnFactory;
};

struct Registry {
    // Guards the set of live handles, which other threads test when they
    // post; the records themselves are touched by the main thread only.
    std::mutex mtxAlive;
    // Repeats the keys of records, so another thread can test a handle under the lock without
    // touching the map.
    std::unordered_set<HWND> alive;
    // Ordered by handle, and handles count upwards, so a walk meets windows in creation order.
    // WinWindowFromID and WinQueryWindow depend on that order.
    std::map<HWND, std::unique_ptr<WindowRecord>> records;
    std::map<std::string, ClassInfo> classes;
    // Destroying a window does not give its number back, so a stale handle fails the lookup
    // instead of naming a newer window.
    HWND hwndNext = 0x10000;
};

Registry& Reg() {
    // As it is never deleted, calls made while other static objects are being destroyed still find
    // a valid registry.
    static Registry* p = new Registry;  // lives until the process ends
    return *p;
}

}  // namespace

// The pointer is borrowed and dies with the window. Code that sends a message or runs a callback
// must look the handle up again afterwards, since the handler may have destroyed the window.
WindowRecord* Find(HWND hwnd) {
    auto& reg = Reg();
    auto it = reg.records.find(hwnd);
    return it == reg.records.end() ? nullptr : it->second.get();
}

// Returns a copy of the handles, so the caller may destroy windows while walking it. Any entry may
// be gone by the time it is reached, so test it with Find.
std::vector<HWND> AllWindows() {
    std::vector<HWND> v;
    for (auto& [h, rec] : Reg().records)
        v.push_back(h);
    return v;
}

const ClassInfo* FindClass(const std::string& strClass) {
    auto& reg = Reg();
    auto it = reg.classes.find(strClass);
    return it == reg.classes.end() ? nullptr : &it->second;
}

}  // namespace pmwin

using namespace pmwin;

// ---------------------------------------------------------------------------

HWND WinInternalCreate(const WinCreateParams& params) {
    auto& reg = Reg();
    auto rec = std::make_unique<WindowRecord>();
    HWND hwnd = reg.hwndNext++;
    rec->hwnd = hwnd;
    rec->strClass = params.strClass;
    // A record always gets a procedure, even if the class or caller supplied none.
    rec->pfnwp = params.pfnwp ? params.pfnwp : WinDefWindowProc;
    rec->hwndParent = params.hwndParent;
    rec->hwndOwner = params.hwndOwner;
    rec->id = params.id;
    rec->flStyle = params.flStyle;
    rec->strText = params.strText;
    // Window words start zeroed and take at least 8 bytes, enough for one 64-bit pointer at index
    // 0: a request for 4 gives 8, a request for 16 gives 16.
    rec->abWords.assign(std::max<ULONG>(params.cbWindowData, 8), 0);
    // The style is copied now, so registering the class again later leaves existing windows as
    // they are. A class name that is not registered is accepted here and leaves the field alone.
    if (const ClassInfo* pci = FindClass(params.strClass))
        rec->flClassStyle = pci->flStyle;
    if (params.pWidget) {
        rec->pWidget = params.pWidget;
        params.pWidget->setProperty(kHwndProperty, QVariant::fromValue<qulonglong>(hwnd));
        params.pWidget->setAcceptDrops(true);
    }
    // The record goes in before the handle is marked alive, so a handle that tests as alive
    // already has its record.
    reg.records.emplace(hwnd, std::move(rec));
    std::lock_guard lock(reg.mtxAlive);
    reg.alive.insert(hwnd);
    return hwnd;
}

BOOL WinInternalRegisterClass(PCSZ pszClass, PFNWP pfnDefault, ULONG flClassStyle,
                              ULONG cbWindowData, WinWidgetFactory fnFactory) {
    if (!pszClass || !*pszClass)
        return FALSE;
    ClassInfo ci;
    ci.pfnwp = pfnDefault;
    ci.flStyle = flClassStyle;
    ci.cbWindowData = cbWindowData;
    ci.fnFactory = std::move(fnFactory);
    // Registering a known name replaces its entry. Windows created earlier keep the procedure
    // copied into their records.
    Reg().classes[pszClass] = std::move(ci);
    return TRUE;
}

PFNWP WinInternalClassProc(PCSZ pszClass) {
    if (!pszClass)
        return nullptr;
    const ClassInfo* pci = FindClass(pszClass);
    return pci ? pci->pfnwp : nullptr;
}

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    // Stricter than the internal call, which accepts a null procedure.
    if (!pszClassName || !*pszClassName || !pfnWndProc)
        return FALSE;
    return WinInternalRegisterClass(pszClassName, pfnWndProc, flStyle, cbWindowData, nullptr);
}

QWidget* WinInternalWidget(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->pWidget.data() : nullptr;
}

// Climbs from the given widget through its parents, so a part nested inside a control resolves to
// the nearest enclosing window.
HWND WinInternalHwndFromWidget(const QWidget* pWidget) {
    for (const QWidget* w = pWidget; w; w = w->parentWidget()) {
        QVariant v = w->property(kHwndProperty);
        if (v.isValid()) {
            HWND hwnd = (HWND)v.toULongLong();
            // A handle that is no longer registered is skipped and the climb goes on to the
            // parent.
            if (Find(hwnd))
                return hwnd;
        }
    }
    return NULLHANDLE;
}

BOOL WinInternalIsAlive(HWND hwnd) {
    auto& reg = Reg();
    // The lock makes this the test for other threads; WinIsWindow reads the records and belongs to
    // the main thread.
    std::lock_guard lock(reg.mtxAlive);
    return reg.alive.count(hwnd) ? TRUE : FALSE;
}

std::string WinInternalClass(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->strClass : std::string();
}

PFNWP WinInternalProc(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->pfnwp : nullptr;
}

void WinInternalSetTextHooks(HWND hwnd, std::function<void(const std::string&)> fnSet,
                             std::function<std::string()> fnQuery) {
    // Both hooks are replaced together, so passing an empty function removes that one and the
    // stored text is used again.
    if (WindowRecord* rec = Find(hwnd)) {
        rec->fnSetText = std::move(fnSet);
        rec->fnQueryText = std::move(fnQuery);
    }
}

// Callbacks run in the order they were added, after WM_DESTROY and after children and owned
// windows are gone, while the record can still be found.
void WinInternalOnDestroy(HWND hwnd, std::function<void()> fnOnDestroy) {
    if (WindowRecord* rec = Find(hwnd))
        rec->onDestroy.push_back(std::move(fnOnDestroy));
}

// The record shares ownership, and the shared_ptr remembers how to delete the real type. The old
// value is released on replacement, the last one with the record.
void WinInternalSetExtra(HWND hwnd, std::shared_ptr<void> pExtra) {
    if (WindowRecord* rec = Find(hwnd))
        rec->pExtra = std::move(pExtra);
}

void* WinInternalExtra(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->pExtra.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND /*hwndInsertBehind*/, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    if (!pszClass || !EnsureApplication())
        return NULLHANDLE;
    if (hwndParent == NULLHANDLE)
        hwndParent = HWND_DESKTOP;
    // The desktop and object parents are special values without a record, so only other parents
    // are looked up.
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && !Find(hwndParent))
        return NULLHANDLE;
    std::string strClass = pszClass;

    if (strClass == WC_FRAME) {
        // A plain frame: the standard window without a client.
        ULONG fl = 0;
        ULONG idRes = 0;
        if (pCtlData) {
            auto* pfcd = static_cast<PFRAMECDATA>(pCtlData);
            fl = pfcd->flCreateFlags;
            idRes = pfcd->idResources;
        }
        // WS_VISIBLE is held back so that the frame does not appear before its id, owner and
        // position are set below.
        HWND hwndFrame = WinCreateStdWindow(hwndParent, flStyle & ~WS_VISIBLE, &fl, nullptr,
                                            pszName, 0, NULLHANDLE, idRes, nullptr);
        if (hwndFrame) {
            WindowRecord* rec = Find(hwndFrame);
            rec->id = id;
            rec->hwndOwner = hwndOwner;
            // With FCF_SHELLPOSITION the caller's x, y, cx and cy are ignored.
            if (!(fl & FCF_SHELLPOSITION))
                WinSetWindowPos(hwndFrame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
            if (flStyle & WS_VISIBLE)
                WinShowWindow(hwndFrame, TRUE);
        }
        return hwndFrame;
    }

    QWidget* pParentWidget = nullptr;
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT)
        pParentWidget = WinInternalWidget(hwndParent);

    HWND hwnd = NULLHANDLE;
    if (strClass == WC_SCROLLBAR) {
        hwnd = ScrollBarCreate(hwndParent, hwndOwner, id, flStyle, pParentWidget);
    } else if (strClass == WC_MENU) {
        // The menu starts from a resource without items. Its creator takes neither id nor the full
        // style, so both are written to the record afterwards.
        MENURES empty{0, nullptr, 0};
        hwnd = MenuCreateFromResource(&empty, hwndParent, hwndOwner, (flStyle & MS_ACTIONBAR) != 0,
                                      pParentWidget);
        if (WindowRecord* rec = Find(hwnd)) {
            rec->id = id;
            rec->flStyle = flStyle;
        }
    } else {
        const ClassInfo* pci = FindClass(strClass);
        if (!pci)
            return NULLHANDLE;
        WinCreateParams params;
        params.strClass = strClass;
        params.pfnwp = pci->pfnwp;
        params.hwndParent = hwndParent;
        params.hwndOwner = hwndOwner;
        params.id = id;
        params.flStyle = flStyle;
        params.strText = pszName ? pszName : "";
        params.cbWindowData = pci->cbWindowData;
        // Children of HWND_OBJECT get no widget; they exist to receive messages, and the geometry
        // step below passes them by.
        if (hwndParent != HWND_OBJECT) {
            if (pci->fnFactory)
                params.pWidget = pci->fnFactory(pParentWidget, params, pCtlData, pPresParams);
            else
                params.pWidget = WinInternalCreateWindowWidget(pParentWidget);
        }
        hwnd = WinInternalCreate(params);
    }
    if (!hwnd)
        return NULLHANDLE;

    WindowRecord* rec = Find(hwnd);
    if (QWidget* w = rec->pWidget) {
        // A top-level window's rectangle includes its decorations.
        if (w->isWindow())
            WinSetWindowPos(hwnd, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
        else
            w->setGeometry(WinInternalRectToQt(hwndParent, x, y, cx, cy));
        if (flStyle & WS_DISABLED)
            w->setEnabled(false);
    }
    // The fields run in nearly the reverse order of the call's parameters: cy comes before cx and
    // y before x.
    CREATESTRUCT cs{pPresParams, pCtlData, id,      NULLHANDLE, hwndOwner, cy,        cx,
                    y,           x,        flStyle, pszName,    pszClass,  hwndParent};
    // WM_CREATE is sent once the widget has its place. A nonzero answer refuses the creation, and
    // the window is taken down through the normal path, WM_DESTROY included.
    if (WinSendMsg(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs))) {
        WinDestroyWindow(hwnd);
        return NULLHANDLE;
    }
    // The WM_CREATE handler may itself have destroyed the window, and showing it may do so too,
    // hence the lookup here and again at the return.
    if ((flStyle & WS_VISIBLE) && Find(hwnd))
        WinShowWindow(hwnd, TRUE);
    return Find(hwnd) ? hwnd : NULLHANDLE;
}

BOOL WinDestroyWindow(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    // The flag stops recursion: a WM_DESTROY handler that destroys its own window again gets
    // FALSE, and windows that own each other do not loop.
    if (!rec || rec->fDestroying)
        return FALSE;
    rec->fDestroying = true;
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);

    // Children and owned windows go with it, after it has heard WM_DESTROY.
    for (HWND h : AllWindows()) {
        // Destroying one window can take later entries of the snapshot with it, so each handle is
        // looked up afresh.
        WindowRecord* r = Find(h);
        if (r && h != hwnd && (r->hwndParent == hwnd || r->hwndOwner == hwnd) && !r->fDestroying)
            WinDestroyWindow(h);
    }

    // The messages and nested destructions above ran outside code, so the old pointer can't be
    // relied on.
    rec = Find(hwnd);
    if (!rec)
        return TRUE;
    for (auto& fn : rec->onDestroy)
        fn();
    // A modal loop running for this window must be ended, or its caller would keep waiting; it
    // sees DID_CANCEL.
    if (WinInternalInModal(hwnd))
        WinInternalEndModal(hwnd, DID_CANCEL);
    else
        ModalForget(hwnd);
    WinStopTimer(NULLHANDLE, hwnd, 0xFFFFFFFF);  // all of its timers

    auto& reg = Reg();
    {
        // The handle leaves the live set before the record goes, so other threads stop seeing it
        // first. The lock covers just the erase.
        std::lock_guard lock(reg.mtxAlive);
        reg.alive.erase(hwnd);
    }
    QPointer<QWidget> w = rec->pWidget;
    // Extracting removes the map entry but keeps the record in node until the function returns.
    // Calls triggered by hide() below therefore no longer find the window.
    auto node = reg.records.extract(hwnd);
    if (w) {
        // The widget outlives the window until the event loop deletes it, so its link to the old
        // handle is cut now.
        w->setProperty(kHwndProperty, QVariant());
        w->hide();
        // Never delete a widget from inside its own event handler.
        w->deleteLater();
    }
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    return Find(hwnd) ? TRUE : FALSE;
}

// Returns the previous procedure, which the new one needs to pass on messages it doesn't handle.
// Null means that nothing was changed.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    WindowRecord* rec = Find(hwnd);
    if (!rec || !pfnwp)
        return nullptr;
    PFNWP old = rec->pfnwp;
    rec->pfnwp = pfnwp;
    return old;
}

// ---------------------------------------------------------------------------
// Relations

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    if (hwndParent == NULLHANDLE)
        hwndParent = HWND_DESKTOP;
    // If siblings share an id, the lowest handle wins, which is the one created first. Windows
    // being destroyed are passed over.
    for (auto& [h, rec] : Reg().records)
        if (rec->hwndParent == hwndParent && rec->id == id && !rec->fDestroying)
            return h;
    return NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return NULLHANDLE;
    switch (cmd) {
    case QW_PARENT:
        return rec->hwndParent;
    case QW_OWNER:
        return rec->hwndOwner;
    case QW_FRAMEOWNER: {
        // Looks for the frame belonging to the owner and falls back to the owner itself if there
        // is none.
        WindowRecord* frame = FrameOf(rec->hwndOwner);
        return frame ? frame->hwnd : rec->hwndOwner;
    }
    case QW_TOP:
    case QW_BOTTOM: {
        HWND found = NULLHANDLE;
        // Order here is handle order, not what is seen on screen. With children 0x10001, 0x10002
        // and 0x10003, QW_TOP gives 0x10001 and QW_BOTTOM runs on to 0x10003.
        for (auto& [h, r] : Reg().records)
            if (r->hwndParent == hwnd) {
                found = h;
                if (cmd == QW_TOP)
                    break;
            }
        return found;
    }
    case QW_NEXT:
    case QW_PREV: {
        HWND prev = NULLHANDLE;
        bool fSeen = false;
        // Walks the siblings in handle order. For A, B, C: QW_NEXT on A marks it seen and returns
        // B, QW_PREV on B returns the remembered A, and QW_PREV on A returns null.
        for (auto& [h, r] : Reg().records) {
            if (r->hwndParent != rec->hwndParent)
                continue;
            if (fSeen)
                return cmd == QW_NEXT ? h : NULLHANDLE;
            if (h == hwnd) {
                if (cmd == QW_PREV)
                    return prev;
                fSeen = true;
            }
            prev = h;
        }
        return NULLHANDLE;
    }
    default:
        return NULLHANDLE;
    }
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    rec->hwndOwner = hwndNewOwner;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Window words

namespace {

// Shared by the 16-bit and 32-bit queries, with cb as the width in bytes. Indexes from 0 up are
// byte offsets into the window's own storage; negative ones name built-in values.
bool QueryWord(HWND hwnd, LONG index, ULONG* pul, size_t cb) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return false;
    if (index >= 0) {
        // The whole value must fit: with 8 bytes of storage and cb 4, index 4 is accepted (4 + 4 =
        // 8) and index 5 refused.
        if ((size_t)index + cb > rec->abWords.size())
            return false;
        // Cleared first, because a 2-byte read fills only part of it.
        ULONG ul = 0;
        std::memcpy(&ul, rec->abWords.data() + index, cb);
        *pul = ul;
        return true;
    }
    switch (index) {
    case QWS_ID:
        *pul = rec->id & 0xFFFF;
        return true;
    case QWL_STYLE: {
        ULONG fl = rec->flStyle;
        // The widget is asked for the visible and enabled bits, as Qt may have changed them since
        // the style was stored. A child counts as visible if only a hidden ancestor keeps it off
        // the screen.
        if (QWidget* w = rec->pWidget) {
            fl = w->isVisible() || (!w->isWindow() && w->isVisibleTo(w->parentWidget()))
                     ? (fl | WS_VISIBLE)
                     : (fl & ~WS_VISIBLE);
            fl = w->isEnabled() ? (fl & ~WS_DISABLED) : (fl | WS_DISABLED);
        }
        *pul = fl;
        return true;
    }
    default:
        return FrameQueryWord(rec, index, pul);
    }
}

bool SetWord(HWND hwnd, LONG index, ULONG ul, size_t cb) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return false;
    if (index >= 0) {
        if ((size_t)index + cb > rec->abWords.size())
            return false;
        // Copies the first cb bytes of ul, which are the low ones on a little-endian machine,
        // matching the read in QueryWord.
        std::memcpy(rec->abWords.data() + index, &ul, cb);
        return true;
    }
    switch (index) {
    case QWS_ID:
        rec->id = ul & 0xFFFF;
        return true;
    case QWL_STYLE: {
        // The XOR with the old style picks out the bits that changed, so the widget is shown,
        // hidden, enabled or disabled only when its stored bit flips.
        ULONG flOld = rec->flStyle;
        rec->flStyle = ul;
        if (QWidget* w = rec->pWidget) {
            if ((flOld ^ ul) & WS_VISIBLE)
                w->setVisible((ul & WS_VISIBLE) != 0);
            if ((flOld ^ ul) & WS_DISABLED)
                w->setEnabled(!(ul & WS_DISABLED));
        }
        return true;
    }
    default:
        return FrameSetWord(rec, index, (USHORT)ul);
    }
}

}  // namespace

// A failed query and a word holding zero both give 0.
USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    ULONG ul = 0;
    return QueryWord(hwnd, index, &ul, sizeof(USHORT)) ? (USHORT)ul : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    return SetWord(hwnd, index, us, sizeof(USHORT)) ? TRUE : FALSE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    ULONG ul = 0;
    return QueryWord(hwnd, index, &ul, sizeof(ULONG)) ? ul : 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    return SetWord(hwnd, index, ul, sizeof(ULONG)) ? TRUE : FALSE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return nullptr;
    if (index == QWP_PFNWP)
        return reinterpret_cast<PVOID>(rec->pfnwp);
    // A pointer takes 8 bytes in a 64-bit build, so with the minimum storage only index 0 fits.
    // Negative indexes other than QWP_PFNWP are refused.
    if (index < 0 || (size_t)index + sizeof(PVOID) > rec->abWords.size())
        return nullptr;
    PVOID p = nullptr;
    std::memcpy(&p, rec->abWords.data() + index, sizeof(PVOID));
    return p;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    if (index == QWP_PFNWP) {
        // A null procedure is refused, so messages always have somewhere to go, as in
        // WinSubclassWindow.
        if (!p)
            return FALSE;
        rec->pfnwp = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (index < 0 || (size_t)index + sizeof(PVOID) > rec->abWords.size())
        return FALSE;
    std::memcpy(rec->abWords.data() + index, &p, sizeof(PVOID));
    return TRUE;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    if (!Find(hwnd))
        return FALSE;
    ULONG ul = WinQueryWindowULong(hwnd, index);
    // Only bits set in flMask change. With ul 0x0F, flData 0xF0 and flMask 0x3C, 0x03 is kept and
    // 0x30 added, giving 0x33. On QWL_STYLE this also updates the widget, through SetWord.
    return WinSetWindowULong(hwnd, index, (ul & ~flMask) | (flData & flMask));
}

// ---------------------------------------------------------------------------
// Texts

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    WindowRecord* rec = Find(hwnd);
    if (!rec)
        return FALSE;
    // The text is stored even when a hook takes it, so it remains available if there is no query
    // hook. Null counts as empty text.
    rec->strText = pszText ? pszText : "";
    if (rec->fnSetText)
        rec->fnSetText(rec->strText);
    else if (rec->pFrame && rec->pWidget)
        WinInternalSetTitle(rec->pWidget, rec->strText);
    return TRUE;
}

static std::string QueryText(WindowRecord* rec) {
    return rec->fnQueryText ? rec->fnQueryText() : rec->strText;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    WindowRecord* rec = Find(hwnd);
    if (!pchBuffer || cchBufferMax <= 0)
        return 0;
    if (!rec) {
        // An unknown window still leaves the caller with a terminated, empty string.
        pchBuffer[0] = 0;
        return 0;
    }
    std::string s = QueryText(rec);
    // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
    // Lengths count bytes, so a multi-byte character can be cut.
    LONG cch = std::min<LONG>((LONG)s.size(), cchBufferMax - 1);
    std::memcpy(pchBuffer, s.data(), cch);
    pchBuffer[cch] = 0;
    return cch;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    // The terminator is not counted, so a caller sizing a buffer needs one byte more.
    return rec ? (LONG)QueryText(rec).size() : 0;
}

// ---------------------------------------------------------------------------
// Coordinates

LONG WinInternalParentHeight(HWND hwndParent) {
    // These parents have no widget of their own and are measured by the primary screen. The height
    // is what every flip between the two coordinate systems below hangs on.
    if (hwndParent == HWND_DESKTOP || hwndParent == NULLHANDLE || hwndParent == HWND_OBJECT) {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().height() : 0;
    }
    QWidget* w = WinInternalWidget(hwndParent);
    return w ? w->height() : 0;
}

QRect WinInternalRectToQt(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy) {
    LONG h = WinInternalParentHeight(hwndParent);
    // Window coordinates grow upwards from the bottom left, Qt's downwards from the top left, so
    // the top edge y + cy becomes Qt's y. In a parent 600 high, y 100 with cy 50 gives 450.
    return QRect(x, h - (y + cy), cx, cy);
}

RECTL WinInternalRectFromQt(HWND hwndParent, const QRect& rc) {
    LONG h = WinInternalParentHeight(hwndParent);
    RECTL rcl;
    rcl.xLeft = rc.x();
    // Built from x plus width because QRect::right() is one less; xRight and yTop lie just outside
    // the rectangle. Qt y 450 with height 50 in a parent 600 high gives yBottom 100 and yTop 150.
    rcl.xRight = rc.x() + rc.width();
    rcl.yTop = h - rc.y();
    rcl.yBottom = h - (rc.y() + rc.height());
    return rcl;
}

QPoint WinInternalPointToQt(HWND hwnd, LONG x, LONG y) {
    LONG h = WinInternalParentHeight(hwnd);
    // A point names a pixel, not an edge, hence the extra 1: at height 600, y 0 becomes 599 and y
    // 599 becomes 0. The same formula converts back.
    return QPoint(x, h - 1 - y);
}

POINTL WinInternalPointFromQt(HWND hwnd, const QPoint& pt) {
    LONG h = WinInternalParentHeight(hwnd);
    return POINTL{pt.x(), h - 1 - pt.y()};
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    if (!prgptl || cwpt < 0)
        return FALSE;
    auto toGlobal = [](HWND h, QPoint p) -> QPoint {
        if (h == HWND_DESKTOP || h == NULLHANDLE)
            return p;
        QWidget* w = WinInternalWidget(h);
        return w ? w->mapToGlobal(p) : p;
    };
    auto fromGlobal = [](HWND h, QPoint p) -> QPoint {
        if (h == HWND_DESKTOP || h == NULLHANDLE)
            return p;
        QWidget* w = WinInternalWidget(h);
        return w ? w->mapFromGlobal(p) : p;
    };
    // Values up to HWND_BOTTOM are special handles and pass without a lookup. The check comes
    // before the loop, so a failed call leaves the array unchanged.
    if ((hwndFrom > HWND_BOTTOM && !Find(hwndFrom)) || (hwndTo > HWND_BOTTOM && !Find(hwndTo)))
        return FALSE;
    for (LONG i = 0; i < cwpt; ++i) {
        // Each point is flipped to Qt using the source's height, moved through global coordinates,
        // then flipped back using the target's height. Results overwrite the caller's array.
        QPoint q = WinInternalPointToQt(hwndFrom, prgptl[i].x, prgptl[i].y);
        q = fromGlobal(hwndTo, toGlobal(hwndFrom, q));
        prgptl[i] = WinInternalPointFromQt(hwndTo, q);
    }
    return TRUE;
}
