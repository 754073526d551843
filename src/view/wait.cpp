// The view's waits for the reader: a move into rows not read yet (End, Go
// to, a remembered place, a key or a hit past the rows read) holds the
// view, not the window. While it waits the window paints, its loading
// timer shows the reader's progress on the scroll bar, Esc gives the wait
// up (the view stays where it was) and F3 or a close ends the program; the
// other input is held and handed back, in its order, once the wait is over.
#include "view/view.h"
#include "view/view_internal.h"

#include <vector>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

// How long one look at the reader's progress lasts at most: the window
// answers within it.
constexpr ULONG WAIT_SLICE = 25;

struct HeldMessage {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

BOOL fWaiting = FALSE;
BOOL fGiveUp = FALSE;
std::vector<HeldMessage> vHeld;

}  // namespace

BOOL ViewWaiting() {
    return fWaiting;
}

BOOL ViewHoldsMessage(ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!fWaiting)
        return FALSE;
    switch (msg) {
    case WM_CHAR:
        if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_ESC) {
            if (!(SHORT1FROMMP(mp1) & KC_KEYUP))
                fGiveUp = TRUE;
            return TRUE;
        }
        break;
    case WM_COMMAND:
        // F3 goes through: the wait sees the end coming and gives up.
        if (SHORT1FROMMP(mp1) == IDM_EXIT || SHORT1FROMMP(mp1) == IDM_SAVE)
            return FALSE;
        break;
    case WM_MOUSEMOVE:
        // The wait pointer stays; no drag is under way meanwhile.
        return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_CONTEXTMENU:
    case WM_CHORD:
    case UM_FILECHANGED:
    case UM_FONTCHANGED:
        break;
    default:
        return FALSE;
    }
    vHeld.push_back({msg, mp1, mp2});
    return TRUE;
}

BOOL WaitForViewRows(ULONGLONG ullRows) {
    if (vs.fLoadComplete)
        return TRUE;
    RefreshExtent();
    if (vs.fLoadComplete || vs.ullRows >= ullRows)
        return TRUE;
    // Nothing that could wait again runs while a wait is under way (it is
    // held); should something, it does not wait inside the wait.
    if (fWaiting)
        return FALSE;
    fWaiting = TRUE;
    fGiveUp = FALSE;
    HurryReader(TRUE);
    BOOL fThere = FALSE;
    BOOL fEnding = FALSE;
    BOOL fDocDone = FALSE;
    for (;;) {
        SetPointer(SPTR_WAIT);
        // Wakes on the reader's progress: returns once the row after the
        // wanted ones is indexed (the last may still grow), or at the end,
        // or after a slice in which the window is served.
        WaitForWholeRow(ullRows - 1, WAIT_SLICE);
        RefreshExtent();
        if (vs.fLoadComplete || vs.ullRows >= ullRows || QueryIndexFull(nullptr)) {
            fThere = TRUE;
            break;
        }
        // The document has all its spool held so far: what the decoder
        // has written since is taken in, or waited for a slice.
        if (!TakeSpoolGrowth() && SpoolStillComing() &&
            QueryDocExtent(nullptr, nullptr, &fDocDone) == 0 && fDocDone)
            DosSleep(WAIT_SLICE);
        if (!WinProcessPending(hab)) {
            fEnding = TRUE;
            break;
        }
        if (fGiveUp)
            break;
    }
    HurryReader(FALSE);
    SetUpVertBar();
    SetUpHorzBar();
    SetPointer(SPTR_ARROW);
    fWaiting = FALSE;
    fGiveUp = FALSE;
    // What the user did meanwhile comes after the move, in its order; at
    // the end of the run it is dropped.
    std::vector<HeldMessage> v;
    v.swap(vHeld);
    if (!fEnding)
        for (const HeldMessage& hm : v)
            WinPostMsg(hwndClient, hm.msg, hm.mp1, hm.mp2);
    return fThere;
}
