// The status line below the client: the line at the top of the window and
// the line count (in the hex view the offset and the size), the column of
// the left edge, how far into the file the window's bottom is, the code
// page, the record format, whether the view follows the file or it is
// still being read. Its text is made afresh whenever the view may have
// changed and handed to the control only when it differs, so that the
// line repaints only when what it shows changes.
#include "view/view.h"
#include "view/view_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

// The text the control was given last.
std::string strShown;
BOOL fShownValid = FALSE;

// Between the fields.
constexpr const char* kpszGap = "     ";

// The country's separator of groups of three digits, once per run.
const char* ThousandsSeparator() {
    static CHAR szSep[sizeof(COUNTRYINFO::szThousandsSeparator)] = "";
    static BOOL fKnown = FALSE;
    if (!fKnown) {
        COUNTRYCODE cc = {0, 0};
        COUNTRYINFO ci = {};
        ULONG cb = 0;
        if (DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb) == NO_ERROR) {
            std::memcpy(szSep, ci.szThousandsSeparator, sizeof szSep);
            szSep[sizeof szSep - 1] = '\0';
        } else {
            std::strcpy(szSep, ",");
        }
        fKnown = TRUE;
    }
    return szSep;
}

// A field from the string table with its arguments.
template <typename... Args>
std::string Field(ULONG ids, Args... args) {
    CHAR szFormat[96] = "";
    CHAR sz[192] = "";
    LoadResString(ids, szFormat, sizeof szFormat);
    std::snprintf(sz, sizeof sz, szFormat, args...);
    return sz;
}

void Append(std::string& str, const std::string& strField) {
    if (strField.empty())
        return;
    if (!str.empty())
        str += kpszGap;
    str += strField;
}

// The matches of the filter window last told (SetStatusFilterMatches);
// nothing while none is open.
BOOL fFilterOpen = FALSE;
ULONGLONG cFilterMatches = 0;

std::string FilterField() {
    if (!fFilterOpen)
        return {};
    CHAR szFormat[64] = "";
    LoadResString(IDS_STFILTER, szFormat, sizeof szFormat);
    CHAR sz[96] = "";
    std::snprintf(sz, sizeof sz, szFormat, GroupDigits(cFilterMatches).c_str());
    return sz;
}

}  // namespace

std::string GroupDigits(ULONGLONG ull) {
    CHAR szDigits[24];
    std::snprintf(szDigits, sizeof szDigits, "%llu", static_cast<unsigned long long>(ull));
    const char* pszSep = ThousandsSeparator();
    const size_t cch = std::strlen(szDigits);
    std::string str;
    for (size_t i = 0; i < cch; ++i) {
        if (i > 0 && (cch - i) % 3 == 0)
            str += pszSep;
        str += szDigits[i];
    }
    return str;
}

std::string StatusLineText() {
    if (!fFileLoaded)
        return {};
    std::string str;
    const ULONGLONG ullRows = vs.ullRows;
    const ULONGLONG ullTop = ullRows == 0 ? 0 : std::min(vs.ullTopRow, ullRows - 1);
    if (QueryViewMode() == VIEW_HEX) {
        ULONGLONG cbRead = 0, cbFile = 0;
        QueryDocBytes(&cbRead, &cbFile);
        Append(str, Field(IDS_STOFFSET, static_cast<unsigned long long>(ullTop * 16),
                          GroupDigits(std::max(cbRead, cbFile)).c_str()));
    } else {
        Append(str, Field(IDS_STLINE, GroupDigits(ullRows == 0 ? 0 : ullTop + 1).c_str(),
                          GroupDigits(ullRows).c_str()));
    }
    const ULONG ulColumn = vs.ulHorzOffset / static_cast<ULONG>(std::max<SHORT>(vs.cxAveChar, 1));
    Append(str, Field(IDS_STCOLUMN, GroupDigits(ULONGLONG{ulColumn} + 1).c_str()));
    // How far the window's bottom is into the rows there will be.
    const ULONGLONG ullAll = EstimatedRows();
    const ULONGLONG ullBottom = std::min(ullAll, vs.ullTopRow + RowsPerWindow());
    const ULONG ulPercent =
        ullAll == 0 ? 100
                    : static_cast<ULONG>(static_cast<unsigned __int128>(ullBottom) * 100 / ullAll);
    Append(str, Field(IDS_STPERCENT, static_cast<unsigned long>(ulPercent)));
    Append(str, Field(IDS_STCODEPAGE, static_cast<unsigned>(usCodePage)));
    CHAR szFormat[128] = "";
    FormatRecordFormatText(szFormat, sizeof szFormat);
    Append(str, szFormat);
    if (ViewFollowing())
        Append(str, Field(IDS_STFOLLOWING));
    else if (!vs.fLoadComplete)
        Append(str, Field(IDS_STREADING));
    Append(str, FilterField());
    return str;
}

void SetStatusFilterMatches(BOOL fOpen, ULONGLONG cMatches) {
    if (fOpen == fFilterOpen && (!fOpen || cMatches == cFilterMatches))
        return;
    fFilterOpen = fOpen;
    cFilterMatches = fOpen ? cMatches : 0;
    UpdateStatusLine();
}

void UpdateStatusLine() {
    if (!fStatusLine || !hwndStatusLine)
        return;
    std::string str = StatusLineText();
    if (fShownValid && str == strShown)
        return;
    WinSetWindowText(hwndStatusLine, str.c_str());
    strShown = std::move(str);
    fShownValid = TRUE;
}

void ShowStatusLine(BOOL fShow) {
    fStatusLine = fShow;
    if (!hwndStatusLine)
        return;
    fShownValid = FALSE;
    WinShowWindow(hwndStatusLine, fShow);
    UpdateStatusLine();
}

BOOL StatusLineCommand(USHORT usCmd) {
    if (usCmd != IDM_STATUSLINE)
        return FALSE;
    ShowStatusLine(!fStatusLine);
    return TRUE;
}
