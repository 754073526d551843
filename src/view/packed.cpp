// A compressed file or a rotated set as the view's document. Either is
// decoded (source/) on threads of its own into a spool file, which the
// document reads by its path and follows as it grows; szCurrentFile keeps
// the name the user opened (a rotated set: its newest part), so that the
// previous-file list, Reload and the Open dialog go by that name and never
// by the spool's. The title names the packing ("syslog.2.gz (gzip)"), for a
// rotated set the part under the top row. While a compressed file is still
// being decoded the view takes in its rows as they come and the waits for
// rows wait for the decoder too; it is never followed ("(following)" is
// for a plain file and a rotated set's newest part). Damaged data is told
// once in a box with the compressed and the decompressed offsets, a spool
// at its limit as a pipe's is.
#include "view/view.h"
#include "view/view_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/doscalls/doscalls.h"
#include "platform/pmwin/pmwin.h"
#include "resources/ids.h"
#include "source/source.h"
#include "state/state.h"

namespace {

// The source shown, and the name it was opened from.
HSOURCE hsShown = nullptr;
BOOL fShownRotated = FALSE;
CHAR szShownInput[CCHMAXPATH] = "";
// The source an open under way reads (a new one, or the one shown read
// again), and its name.
HSOURCE hsOpening = nullptr;
BOOL fOpeningRotated = FALSE;
BOOL fOpeningNew = FALSE;
CHAR szOpeningInput[CCHMAXPATH] = "";
// The next open of a name shows its rotated set.
BOOL fNextRotated = FALSE;
// The boxes told for the source shown.
BOOL fDamageTold = FALSE;
BOOL fStopTold = FALSE;
// The part the title names (a rotated set), and the top row it was found for.
CHAR szTitlePart[CCHMAXPATH] = "";
ULONG ulTitlePack = PACK_NONE;
ULONGLONG ullPartTop = NO_ROW;
ViewMode lPartMode = VIEW_TEXT;

void CloseIfOpen(HSOURCE& hs) {
    if (hs) {
        CloseSource(hs);
        hs = nullptr;
    }
}

// The name the title and File Info show for the source shown, in
// szShownName: a compressed file with its packing, a rotated set by the
// part pszPart (with that part's packing).
void NameShown(PCSZ pszName, ULONG ulPack) {
    if (ulPack == PACK_NONE) {
        std::snprintf(szShownName, sizeof szShownName, "%s", pszName);
        return;
    }
    CHAR szFormat[32] = "";
    LoadResString(IDS_PACKEDNAME, szFormat, sizeof szFormat);
    std::snprintf(szShownName, sizeof szShownName, szFormat, pszName, PackingName(ulPack));
}

// The document's byte offset of the top row: the line's first byte, or a
// hex row's. A line's start is known to the hex row that holds it; the
// part is looked up at that row's last byte, which belongs to the line
// unless the line before it ends within the same 16 bytes.
ULONGLONG TopRowOffset() {
    ULONGLONG ullRow = vs.ullTopRow;
    if (QueryViewMode() != VIEW_HEX)
        ConvertTopRow(&ullRow, TRUE);
    return ullRow * 16 + (QueryViewMode() == VIEW_HEX ? 0 : 15);
}

// The part of the rotated set the top row lies in; FALSE before any is known.
BOOL TopPart(SourcePart* psp) {
    if (!hsShown || !fShownRotated)
        return FALSE;
    ULONGLONG off = TopRowOffset();
    if (QuerySourcePart(hsShown, off, psp))
        return TRUE;
    // A last line shorter than the estimate's reach, or an offset past the
    // bytes spooled so far: the part of the line's first hex byte, else the
    // last part with bytes.
    if (off >= 15 && QuerySourcePart(hsShown, off - 15, psp))
        return TRUE;
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    return sf.cbKnown > 0 && QuerySourcePart(hsShown, sf.cbKnown - 1, psp);
}

// The box for damaged data, once: the compressed offset of the damage and
// the decompressed bytes before it.
void TellDamage(HWND hwnd, PCSZ pszName, ULONGLONG offPacked, ULONGLONG cbBefore) {
    CHAR szFormat[320] = "";
    LoadResString(IDS_PACKDAMAGED, szFormat, sizeof szFormat);
    std::string strText(std::strlen(szFormat) + std::strlen(pszName) + 64, '\0');
    std::snprintf(strText.data(), strText.size(), szFormat, pszName,
                  static_cast<unsigned long long>(offPacked),
                  static_cast<unsigned long long>(cbBefore));
    strText.resize(std::strlen(strText.c_str()));
    WinMessageBox(HWND_DESKTOP, hwnd, strText.c_str(), pszAppTitle, 0, MB_OK | MB_WARNING);
}

// The first damaged part of the rotated set shown, if any.
BOOL DamagedPart(SourcePart* psp) {
    for (ULONG i = 0; QuerySourcePartAt(hsShown, i, psp); ++i)
        if (psp->fDamaged)
            return TRUE;
    return FALSE;
}

}  // namespace

void OpenAsRotatedSet(BOOL fRotated) {
    fNextRotated = fRotated;
}

BOOL RotatedSetShown() {
    return hsShown && fShownRotated;
}

BOOL PackedFileShown() {
    return hsShown && !fShownRotated;
}

PCSZ SpooledInputPath(PCSZ pszName, BOOL fFresh, APIRET* prc) {
    *prc = NO_ERROR;
    const BOOL fAsked = fNextRotated;
    fNextRotated = FALSE;
    CloseIfOpen(hsOpening);
    fOpeningNew = FALSE;
    if (!pszName || IsPipePath(pszName))
        return pszName;
    const BOOL fSame = hsShown && std::strcmp(pszName, szShownInput) == 0;
    // The shown set read again (a code page, a record format, Reload) stays
    // a set.
    const BOOL fRotated = fAsked || (fSame && fShownRotated);
    ULONG ulPack = PACK_NONE;
    if (!fRotated) {
        ulPack = QueryPacking(pszName);
        if (ulPack == PACK_NONE)
            return pszName;
    }
    std::snprintf(szOpeningInput, sizeof szOpeningInput, "%s", pszName);
    fOpeningRotated = fRotated;
    if (fSame && !fFresh && fShownRotated == fRotated) {
        // Its spool is read again from its start; the decoder goes on.
        hsOpening = hsShown;
        return SourceReadPath(hsShown);
    }
    HSOURCE hs = nullptr;
    *prc = fRotated ? OpenRotatedSource(pszName, &hs) : OpenPackedSource(pszName, &hs);
    if (*prc != NO_ERROR)
        return nullptr;
    hsOpening = hs;
    fOpeningNew = TRUE;
    return SourceReadPath(hs);
}

void NoteSpooledLoad(BOOL fLoaded) {
    if (!fLoaded) {
        // The source shown stays: the file shown before may be taken back.
        if (fOpeningNew)
            CloseIfOpen(hsOpening);
        hsOpening = nullptr;
        fOpeningNew = FALSE;
        return;
    }
    if (!hsOpening) {
        // A plain file or a pipe: a source shown before is let go.
        if (hsShown) {
            CloseIfOpen(hsShown);
            szShownInput[0] = '\0';
            if (!PipeShown())
                szShownName[0] = '\0';
        }
        return;
    }
    if (fOpeningNew) {
        CloseIfOpen(hsShown);
        fDamageTold = FALSE;
        fStopTold = FALSE;
    }
    hsShown = hsOpening;
    hsOpening = nullptr;
    fOpeningNew = FALSE;
    fShownRotated = fOpeningRotated;
    std::snprintf(szShownInput, sizeof szShownInput, "%s", szOpeningInput);
    ullPartTop = NO_ROW;
    szTitlePart[0] = '\0';
    if (fShownRotated) {
        NameShown(szShownInput, PACK_NONE);
        NoteTopPart();
    } else {
        SourceFacts sf;
        QuerySource(hsShown, &sf);
        NameShown(szShownInput, sf.ulPack);
    }
}

PCSZ ShownReadPath() {
    return hsShown ? SourceReadPath(hsShown) : szCurrentFile;
}

BOOL ShownGrowthFollowed() {
    // A rotated set is followed from its newest part on, not while its
    // older parts come in.
    return !hsShown || (fShownRotated && !SpoolStillComing());
}

BOOL SpoolStillComing() {
    if (!hsShown)
        return FALSE;
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    // Bytes spooled that the document has not taken in yet.
    ULONGLONG cbFile = 0;
    if (QueryDocBytes(nullptr, &cbFile) == 0 && sf.cbKnown > cbFile)
        return TRUE;
    if (!fShownRotated)
        return sf.ulState == SOURCE_GROWING;
    // A set is complete once its newest part is reached; that one is
    // followed as a plain file is.
    if (sf.ulState != SOURCE_GROWING)
        return FALSE;
    const ULONG cParts = QuerySourcePartCount(hsShown);
    SourcePart sp;
    return cParts == 0 || !QuerySourcePartAt(hsShown, cParts - 1, &sp) || !sp.fNewest;
}

BOOL WaitForSpooledInput() {
    return !SpoolStillComing() || WaitForViewRows(~0ull);
}

BOOL TakeSpoolGrowth() {
    if (!hsShown)
        return FALSE;
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    ULONGLONG cbFile = 0;
    if (QueryDocBytes(nullptr, &cbFile) != 0 || sf.cbKnown <= cbFile)
        return FALSE;
    return CheckDocFile() == DOC_GREW;
}

void NoteTopPart() {
    if (!RotatedSetShown() || !fFileLoaded)
        return;
    const ViewMode lMode = QueryViewMode();
    if (vs.ullTopRow == ullPartTop && lMode == lPartMode && szTitlePart[0])
        return;
    SourcePart sp;
    if (!TopPart(&sp))
        return;
    ullPartTop = vs.ullTopRow;
    lPartMode = lMode;
    if (std::strcmp(sp.szName, szTitlePart) == 0 && sp.ulPack == ulTitlePack)
        return;
    std::snprintf(szTitlePart, sizeof szTitlePart, "%s", sp.szName);
    ulTitlePack = sp.ulPack;
    NameShown(szTitlePart, sp.ulPack);
    ApplyTitleRule();
}

void CheckShownSpool(HWND hwnd) {
    if (!hsShown)
        return;
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    ULONGLONG cbFile = 0;
    // Bytes the watch has not told of yet are taken in here.
    if (QueryDocBytes(nullptr, &cbFile) == 0 && sf.cbKnown > cbFile)
        ViewFileChanged(hwnd);
    NoteTopPart();
    if (!fStopTold && (sf.ulState == SOURCE_FULL || sf.ulState == SOURCE_FAILED)) {
        fStopTold = TRUE;
        TellSpoolStopped(hwnd, szShownInput, sf);
    }
    if (fDamageTold)
        return;
    if (fShownRotated) {
        SourcePart sp;
        if (DamagedPart(&sp)) {
            fDamageTold = TRUE;
            TellDamage(hwnd, sp.szName, sp.offDamageIn, sp.cbBytes);
        }
    } else if (sf.ulState == SOURCE_DAMAGED) {
        fDamageTold = TRUE;
        TellDamage(hwnd, szShownInput, sf.offDamageIn, sf.cbKnown);
    }
}

BOOL QueryShownFile(ShownFileFacts* psf) {
    *psf = ShownFileFacts{};
    if (!fFileLoaded)
        return FALSE;
    if (PipeShown() || !hsShown) {
        std::snprintf(psf->szPath, sizeof psf->szPath, "%s", szCurrentFile);
        return TRUE;
    }
    SourceFacts sf;
    QuerySource(hsShown, &sf);
    if (fShownRotated) {
        SourcePart sp;
        if (!TopPart(&sp))
            return FALSE;
        std::snprintf(psf->szPath, sizeof psf->szPath, "%s", sp.szName);
        psf->ulPack = sp.ulPack;
        psf->cbUnpacked = sp.cbBytes;
        // The part still grows while the set's copy is in it.
        SourcePart spLast;
        const ULONG cParts = QuerySourcePartCount(hsShown);
        psf->fComplete = sf.ulState != SOURCE_GROWING ||
                         (cParts && QuerySourcePartAt(hsShown, cParts - 1, &spLast) &&
                          spLast.offStart > sp.offStart);
        psf->fPart = TRUE;
        return TRUE;
    }
    std::snprintf(psf->szPath, sizeof psf->szPath, "%s", szShownInput);
    psf->ulPack = sf.ulPack;
    psf->cbUnpacked = sf.cbKnown;
    psf->fComplete = sf.ulState != SOURCE_GROWING;
    return TRUE;
}
