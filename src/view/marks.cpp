// Marks: rows of the text views the user marked in the file shown, kept in
// order, and the commands that set them and go from one to the next.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <vector>

#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

std::vector<ULONGLONG> vullMarks;  // ascending, at most MAX_MARKS
// The row the pop-up menu was opened on; NO_ROW: the top row.
ULONGLONG ullMenuRow = NO_ROW;

// The mark last gone to, and the top row it left the view at: while the
// view stays there, the next and previous marks are those beside it;
// otherwise the next is the first at or after the top row, the previous
// the last before it.
ULONGLONG ullLastMark = NO_ROW;
ULONGLONG ullTopAtMark = NO_ROW;

BOOL FindMark(BOOL fForward, ULONGLONG* pullRow) {
    const BOOL fBeside = ullLastMark != NO_ROW && vs.ullTopRow == ullTopAtMark;
    auto it = fForward
                  ? (fBeside ? std::upper_bound(vullMarks.begin(), vullMarks.end(), ullLastMark)
                             : std::lower_bound(vullMarks.begin(), vullMarks.end(), vs.ullTopRow))
                  : std::lower_bound(vullMarks.begin(), vullMarks.end(),
                                     fBeside ? ullLastMark : vs.ullTopRow);
    if (fForward) {
        if (it == vullMarks.end())
            return FALSE;
    } else {
        if (it == vullMarks.begin())
            return FALSE;
        --it;
    }
    *pullRow = *it;
    return TRUE;
}

}  // namespace

BOOL ToggleMark(ULONGLONG ullRow) {
    if (QueryViewMode() == VIEW_HEX || ullRow >= vs.ullRows)
        return FALSE;
    auto it = std::lower_bound(vullMarks.begin(), vullMarks.end(), ullRow);
    if (it != vullMarks.end() && *it == ullRow) {
        vullMarks.erase(it);
        return TRUE;
    }
    if (vullMarks.size() >= MAX_MARKS)
        return FALSE;
    vullMarks.insert(it, ullRow);
    return TRUE;
}

BOOL IsRowMarked(ULONGLONG ullRow) {
    return std::binary_search(vullMarks.begin(), vullMarks.end(), ullRow);
}

ULONGLONG QueryMarks(ULONGLONG* pullRows, ULONGLONG cMax) {
    if (pullRows)
        std::copy_n(vullMarks.begin(), std::min<ULONGLONG>(cMax, vullMarks.size()), pullRows);
    return vullMarks.size();
}

void SetMarks(const ULONGLONG* pullRows, ULONGLONG c) {
    ullLastMark = NO_ROW;
    vullMarks.assign(pullRows, pullRows + c);
    std::sort(vullMarks.begin(), vullMarks.end());
    vullMarks.erase(std::unique(vullMarks.begin(), vullMarks.end()), vullMarks.end());
    if (vullMarks.size() > MAX_MARKS)
        vullMarks.resize(MAX_MARKS);
}

void NoteMenuRow(BOOL fMouse, LONG y) {
    ullMenuRow = NO_ROW;
    const LONG h = ViewRowPitch();
    if (!fMouse || y < 0 || y >= vs.cyClient)
        return;
    ullMenuRow = vs.ullTopRow + static_cast<ULONGLONG>((vs.cyClient - 1 - y) / h);
}

BOOL MarkCommand(HWND hwnd, USHORT usCmd) {
    switch (usCmd) {
    case IDM_MARK: {
        const ULONGLONG ullRow = ullMenuRow != NO_ROW ? ullMenuRow : vs.ullTopRow;
        ullMenuRow = NO_ROW;
        if (!fFileLoaded || !ToggleMark(ullRow))
            WinAlarm(HWND_DESKTOP, WA_NOTE);
        else
            WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case IDM_MARKNEXT:
    case IDM_MARKPREV: {
        ULONGLONG ullRow = 0;
        if (!fFileLoaded || QueryViewMode() == VIEW_HEX ||
            !FindMark(usCmd == IDM_MARKNEXT, &ullRow)) {
            WinAlarm(HWND_DESKTOP, WA_NOTE);
            return TRUE;
        }
        if (CenterOnRow(ullRow, 0)) {
            ullLastMark = ullRow;
            ullTopAtMark = vs.ullTopRow;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}
