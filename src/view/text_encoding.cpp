// The code page a file is read in: the page chosen for it, else UTF-16 or
// UTF-8 where its first bytes say so, else the page in force. The document
// reads UTF-16 rows as UTF-8, so such a file is drawn in 1208 while the
// menu checks its UTF-16 page; the next file gets the page back.
#include "view/view.h"

#include "platform/pmwin/pmwin.h"
#include "state/state.h"

namespace {

ULONG EncodingOfPage(USHORT usPage) {
    switch (usPage) {
    case CP_UTF16BE:
        return DOCENC_UTF16BE;
    case CP_UTF16LE:
        return DOCENC_UTF16LE;
    case CP_UTF8:
        return DOCENC_UTF8;
    default:
        return DOCENC_BYTES;
    }
}

}  // namespace

void ApplyEncodingChoice() {
    if (usFileCodePage != 0)
        SetDocEncoding(EncodingOfPage(usFileCodePage), FALSE);
    else
        SetDocEncoding(EncodingOfPage(SettingsCodePage()), TRUE);
}

void TakeDocEncoding() {
    SetItemAttr(hwndMenu, CheckedCodePage(), MIA_CHECKED, FALSE);
    const USHORT usBase = SettingsCodePage();
    const ULONG ulEnc = QueryDocEncoding();
    USHORT usPage = usFileCodePage;
    if (usPage == 0) {
        // What the file's first bytes said, where it differs from the page.
        usPage = ulEnc == DOCENC_UTF16BE                     ? CP_UTF16BE
                 : ulEnc == DOCENC_UTF16LE                   ? CP_UTF16LE
                 : ulEnc == DOCENC_UTF8 && usBase != CP_UTF8 ? CP_UTF8
                                                             : 0;
        usUnicodePage = usPage;
        usPageBeforeUnicode = usPage ? usBase : 0;
        usCodePage = usPage ? static_cast<USHORT>(CP_UTF8) : usBase;
    } else {
        usUnicodePage = 0;
        usPageBeforeUnicode = 0;
        // A UTF-16 choice is drawn in UTF-8; one the document could not
        // take (UTF-16 for records) falls back to the page in force.
        if (IsUtf16Page(usPage)) {
            if (ulEnc == EncodingOfPage(usPage)) {
                usUnicodePage = usPage;
                usPageBeforeUnicode = usBase;
                usCodePage = CP_UTF8;
            } else {
                usCodePage = usBase;
            }
        } else {
            usCodePage = usPage;
        }
    }
    SetItemAttr(hwndMenu, CheckedCodePage(), MIA_CHECKED, TRUE);
}

BOOL DocumentNeedsPage(USHORT usPage) {
    if (!fFileLoaded)
        return FALSE;
    const ULONG ulEnc = QueryDocEncoding();
    return IsUtf16Page(usPage) ? EncodingOfPage(usPage) != ulEnc
                               : ulEnc == DOCENC_UTF16LE || ulEnc == DOCENC_UTF16BE;
}

BOOL IsUtf16Page(USHORT usPage) {
    return usPage == CP_UTF16BE || usPage == CP_UTF16LE;
}
