// The words for the record format in force, for the status line and File
// Info: the format of the file shown and, under Automatic, what it found.
#include "view/view.h"

#include <cstdio>

#include "document/document.h"
#include "resources/ids.h"
#include "state/state.h"

namespace {

// The words for the format rf alone ("Fixed length 80").
void FormatName(const RecordFormat& rf, char* psz, ULONG cb) {
    // Starts empty, so a load that writes nothing leaves an empty format and the result is empty
    // text, not stray bytes.
    CHAR szFormat[64] = "";
    switch (rf.ulFormat) {
    case RECFM_EBCDIC:
        LoadResString(IDS_RECFMEBCDIC, psz, cb);
        return;
    case RECFM_FIXED:
        LoadResString(IDS_RECFMFIXED, szFormat, sizeof szFormat);
        // The resource string must hold exactly one conversion, for an unsigned long; the cast
        // keeps the argument matched to it.
        std::snprintf(psz, cb, szFormat, static_cast<unsigned long>(rf.ulLrecl));
        return;
    case RECFM_VAR:
    case RECFM_VARBLK: {
        CHAR szOrder[32] = "", szLengths[48] = "";
        LoadResString(IDS_RECFMVAR, szFormat, sizeof szFormat);
        LoadResString(rf.flVariant & RECV_LITTLE ? IDS_RECFMLITTLE : IDS_RECFMBIG, szOrder,
                      sizeof szOrder);
        LoadResString(rf.flVariant & RECV_EXCLUDE ? IDS_RECFMWITHOUT : IDS_RECFMWITH, szLengths,
                      sizeof szLengths);
        // The string takes three texts in this order: RECFM_VARBLK with only RECV_LITTLE set
        // passes "VB", the IDS_RECFMLITTLE words and the IDS_RECFMWITH words.
        std::snprintf(psz, cb, szFormat, rf.ulFormat == RECFM_VAR ? "V" : "VB", szOrder, szLengths);
        return;
    }
    default:
        // Any format value without a case above is also worded as lines.
        LoadResString(IDS_RECFMLINES, psz, cb);
        return;
    }
}

}  // namespace

void FormatRecordFormatText(char* psz, ULONG cb) {
    if (!psz || cb == 0)
        return;
    *psz = '\0';
    const BOOL fAutomatic = RecordChoiceInForce() == RECFM_AUTOMATIC;
    // With no document to ask, the words come from the choice in rcFile; Automatic has examined
    // nothing yet and gets its own text.
    if (!fFileLoaded) {
        RecordFormat rf;
        rf.ulFormat = rcFile.ulFormat;
        rf.ulLrecl = rcFile.ulLrecl;
        rf.flVariant = rcFile.flVariant;
        if (fAutomatic)
            LoadResString(IDS_RECFMNONE, psz, cb);
        else
            FormatName(rf, psz, cb);
        return;
    }
    RecordFormat rf;
    QueryDocRecordFormat(&rf);
    if (!fAutomatic) {
        FormatName(rf, psz, cb);
        return;
    }
    // The found format is worded in a buffer of its own, since snprintf may not read from the
    // buffer it writes to.
    CHAR szFound[128] = "", szFormat[32] = "";
    FormatName(rf, szFound, sizeof szFound);
    LoadResString(IDS_RECFMAUTO, szFormat, sizeof szFormat);
    std::snprintf(psz, cb, szFormat, szFound);
}
