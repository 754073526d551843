// The font and the character cell of the main window. The logical font lives
// only for one paint or one measurement: it is built from pfatActive each
// time, so a new font or code page takes effect by repainting.
#include "view/view.h"
#include "view/view_internal.h"

#include "platform/pmgpi/pmgpi.h"
#include "platform/pmwin/pmwin.h"
#include "state/state.h"

namespace {

// Local id of the view's logical font.
constexpr LONG LCID_VIEWFONT = 1;

// What SelectViewFont changed, for RestoreViewFont to undo.
struct SelectedFont {
    BOOL fLogFont = FALSE;      // local id 1 is selected
    BOOL fWaitPointer = FALSE;  // the wait pointer was set for the char box
    LONG lOldCodePage = 0;
};
SelectedFont sfSelected;

// Selects pfatActive under local id 1; FALSE when there is no logical font
// to select (the default font is then in use).
BOOL SelectLogFont(HPS hps) {
    if (!pfatActive)
        return FALSE;
    if (GpiCreateLogFont(hps, nullptr, LCID_VIEWFONT, pfatActive) == GPI_ERROR)
        return FALSE;
    if (!GpiSetCharSet(hps, LCID_VIEWFONT)) {
        GpiDeleteSetId(hps, LCID_VIEWFONT);
        return FALSE;
    }
    return TRUE;
}

void DropLogFont(HPS hps) {
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, LCID_VIEWFONT);
}

SHORT ClampShort(LONG l) {
    if (l > 32767)
        return 32767;
    if (l < -32768)
        return -32768;
    return static_cast<SHORT>(l);
}

}  // namespace

void SetCharBox(HPS hps, SHORT sWidth10, SHORT sHeight10) {
    LONG alRes[2] = {0, 0};
    HDC hdc = GpiQueryDevice(hps);
    DevQueryCaps(hdc, CAPS_HORIZONTAL_RESOLUTION, 2, alRes);

    // Tenths of a point to pels: 1/720 inch, 0.0254 m per inch. Done in 64
    // bits: a large size at a fine resolution overflows 32.
    long long llW = static_cast<long long>(sWidth10) * alRes[0] * 254 / 7200000;
    long long llH = static_cast<long long>(sHeight10) * alRes[1] * 254 / 7200000;
    POINTL ptl = {static_cast<LONG>(llW), static_cast<LONG>(llH)};
    GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &ptl);

    SIZEF sizfx = {MAKEFIXED(ptl.x, 0), MAKEFIXED(ptl.y, 0)};
    GpiSetCharBox(hps, &sizfx);
}

void MeasureCell(HWND hwndClient) {
    HPS hps = WinGetPS(hwndClient);
    if (!fSettingsRead)
        usCodePage = static_cast<USHORT>(GpiQueryCp(hps));

    BOOL fLogFont = SelectLogFont(hps);
    if (fLogFont && usFontSize != 0)
        SetCharBox(hps, static_cast<SHORT>(usFontSize), static_cast<SHORT>(usFontSize));

    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        vs.cxEmInc = ClampShort(fm.lEmInc);
        vs.cxAveChar = ClampShort(fm.lAveCharWidth);
        vs.cxMaxChar = ClampShort(fm.lMaxCharInc);
        vs.cyRow = ClampShort(fm.lMaxBaselineExt + fm.lExternalLeading);
    }

    if (fLogFont)
        DropLogFont(hps);
    WinReleasePS(hps);
}

void SelectViewFont(HPS hps, SHORT* pcxEmInc, SHORT* pcxAveChar, SHORT* pcxMaxChar, SHORT* pcyRow) {
    sfSelected = SelectedFont{};
    sfSelected.fLogFont = SelectLogFont(hps);
    if (sfSelected.fLogFont && usFontSize != 0) {
        // Scaling an outline font can take a while: the wait pointer stays
        // up until the paint is done.
        SetPointer(SPTR_WAIT);
        sfSelected.fWaitPointer = TRUE;
        SetCharBox(hps, static_cast<SHORT>(usFontSize), static_cast<SHORT>(usFontSize));
    }

    sfSelected.lOldCodePage = GpiQueryCp(hps);
    GpiSetCp(hps, usCodePage);

    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        *pcxEmInc = ClampShort(fm.lEmInc);
        *pcxAveChar = ClampShort(fm.lAveCharWidth);
        *pcxMaxChar = ClampShort(fm.lMaxCharInc);
        *pcyRow = ClampShort(fm.lMaxBaselineExt);
    } else {
        *pcxEmInc = vs.cxEmInc;
        *pcxAveChar = vs.cxAveChar;
        *pcxMaxChar = vs.cxMaxChar;
        *pcyRow = vs.cyRow;
    }
}

BOOL SelectViewFontWaitPointer() {
    return sfSelected.fWaitPointer;
}

void RestoreViewFont(HPS hps) {
    GpiSetCp(hps, static_cast<USHORT>(sfSelected.lOldCodePage));
    if (sfSelected.fLogFont) {
        DropLogFont(hps);
        if (sfSelected.fWaitPointer)
            SetPointer(SPTR_ARROW);
    }
    sfSelected = SelectedFont{};
}
