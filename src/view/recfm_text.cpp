// The text that names the record format in force, for the status line: the
// format's plain name ("Lines", "Fixed length 80", "Automatic").
#include "view/view.h"

#include <cstdio>

#include "document/record_format.h"
#include "state/state.h"

void FormatRecordFormatText(char* psz, ULONG cb) {
    if (!psz || cb == 0)
        return;
    const ULONG ulFormat = RecordChoiceInForce();
    switch (ulFormat) {
    case RECFM_EBCDIC:
        std::snprintf(psz, cb, "EBCDIC line ends");
        break;
    case RECFM_FIXED:
        std::snprintf(psz, cb, "Fixed length %lu", static_cast<unsigned long>(rcFile.ulLrecl));
        break;
    case RECFM_VAR:
        std::snprintf(psz, cb, "Variable (RDW)");
        break;
    case RECFM_VARBLK:
        std::snprintf(psz, cb, "Variable blocked (BDW and RDW)");
        break;
    case RECFM_AUTOMATIC:
        std::snprintf(psz, cb, "Automatic");
        break;
    default:
        std::snprintf(psz, cb, "Lines");
        break;
    }
}
