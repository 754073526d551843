// Resources and strings, system values, pointers, presentation parameters.
#include "platform/pmwin/win_core.h"
#include "platform/pmgpi/gpi_internal.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QStyle>

#include <cstring>
#include <sstream>
#include <vector>

namespace {

// Answers resource lookups, system metrics, pointer calls and presentation parameters on top of
// Qt. WinSetResources stores only the address of a table, and the Res finders search its arrays
// and return pointers into it, or null while no table is set, so the table must outlive its users.
// WinSetPointer and WinQueryPointer share one state that pairs the current handle with whether a
// Qt override cursor is in place. WinSetPresParam turns font text into a QFont through
// WinInternalFontFromName and applies colours by editing a copy of the widget's palette.
const RESOURCETABLE*& Resources() {
    static const RESOURCETABLE* p = nullptr;
    return p;
}

// Linear search shared by the finders. The first entry with a matching id wins, so a later
// duplicate is never reached, and a null array gives null whatever its count says.
template <typename T, typename F>
const T* FindIn(const T* p, ULONG c, F key, ULONG id) {
    for (ULONG i = 0; p && i < c; ++i)
        if (key(p[i]) == id)
            return &p[i];
    return nullptr;
}

// A pointer handle is this base plus the SPTR_ index, so 0x7003 stands for index 3. The base keeps
// handles apart from NULLHANDLE, and subtracting it gives the index back.
constexpr HPOINTER kPointerBase = 0x7000;

struct PointerState {
    HPOINTER hptrCurrent = kPointerBase + SPTR_ARROW;
    // True while our own cursor is on Qt's override stack. It must follow each set and restore, or
    // a restore could pop a cursor that someone else pushed.
    bool fOverride = false;
};

PointerState& Pointer() {
    static PointerState s;
    return s;
}

Qt::CursorShape ShapeOf(LONG iptr) {
    switch (iptr) {
    case SPTR_WAIT:     return Qt::WaitCursor;
    case SPTR_TEXT:     return Qt::IBeamCursor;
    case SPTR_MOVE:     return Qt::SizeAllCursor;
    case SPTR_SIZENWSE: return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW: return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE:   return Qt::SizeHorCursor;
    case SPTR_SIZENS:   return Qt::SizeVerCursor;
    case SPTR_SIZE:     return Qt::SizeAllCursor;
    case SPTR_ILLEGAL:  return Qt::ForbiddenCursor;
    default:            return Qt::ArrowCursor;
    }
}

}  // namespace

// Replaces the table as a whole. Pointers already handed out still refer to the old one.
void WinSetResources(const RESOURCETABLE* pres) {
    Resources() = pres;
}

const RESOURCETABLE* WinQueryResources() {
    return Resources();
}

const MENURES* ResFindMenu(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pMenus, r->cMenus, [](const MENURES& m) { return m.idMenu; }, id) : nullptr;
}

const ACCELTABLERES* ResFindAccelTable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pAccelTables, r->cAccelTables, [](const ACCELTABLERES& a) { return a.idAccelTable; }, id)
             : nullptr;
}

const STRINGRES* ResFindString(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pStrings, r->cStrings, [](const STRINGRES& s) { return s.idString; }, id) : nullptr;
}

const DLGTEMPLATERES* ResFindDialog(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pDialogs, r->cDialogs, [](const DLGTEMPLATERES& d) { return d.idDlg; }, id) : nullptr;
}

const ICONRES* ResFindIcon(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pIcons, r->cIcons, [](const ICONRES& i) { return i.idIcon; }, id) : nullptr;
}

const HELPTABLERES* ResFindHelpTable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pHelpTables, r->cHelpTables, [](const HELPTABLERES& h) { return (ULONG)h.idHelpTable; },
                      id)
             : nullptr;
}

const HELPSUBTABLERES* ResFindHelpSubtable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(r->pHelpSubtables, r->cHelpSubtables,
                      [](const HELPSUBTABLERES& h) { return (ULONG)h.idSubtable; }, id)
             : nullptr;
}

// Returns the number of characters copied, without the terminator. A missing string and an empty
// one both return 0 and leave an empty buffer.
LONG WinLoadString(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (!pchBuffer || cchMax <= 0)
        return 0;
    const STRINGRES* ps = ResFindString(id);
    if (!ps || !ps->pszText) {
        pchBuffer[0] = 0;
        return 0;
    }
    // One place is kept for the terminator: with cchMax 5, a text of 7 characters gives min(7, 4)
    // = 4 copied, and the zero goes to index 4.
    LONG cch = std::min<LONG>((LONG)std::strlen(ps->pszText), cchMax - 1);
    std::memcpy(pchBuffer, ps->pszText, cch);
    pchBuffer[cch] = 0;
    return cch;
}

// ---------------------------------------------------------------------------

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    // Screen, style and font queries below need a QApplication. Without one the answer is 0, the
    // same as for an unknown value.
    if (!pmwin::EnsureApplication())
        return 0;
    QScreen* scr = QGuiApplication::primaryScreen();
    // With no primary screen, a fixed size stands in so that callers still get usable dimensions.
    QRect rc = scr ? scr->geometry() : QRect(0, 0, 1024, 768);
    QRect rcAvail = scr ? scr->availableGeometry() : rc;
    QStyle* st = QApplication::style();
    switch (iSysValue) {
    case SV_CXSCREEN:      return rc.width();
    case SV_CYSCREEN:      return rc.height();
    case SV_CXFULLSCREEN:  return rcAvail.width();
    case SV_CYFULLSCREEN:  return rcAvail.height();
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:     return st ? st->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SV_CYTITLEBAR:    return st ? std::max(st->pixelMetric(QStyle::PM_TitleBarHeight), 1) : 20;
    case SV_CXBORDER:
    case SV_CYBORDER:      return 1;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:    return st ? std::max(st->pixelMetric(QStyle::PM_DefaultFrameWidth), 1) : 2;
    // Height of one text line plus the item spacing and 8 pixels of room. A negative metric counts
    // as 0: spacing 4 and font height 17 give 29.
    case SV_CYMENU:        return st ? std::max(st->pixelMetric(QStyle::PM_MenuBarItemSpacing), 0) +
                                           QFontMetrics(QApplication::font()).height() + 8 : 24;
    case SV_CXICON:
    case SV_CYICON:        return 32;
    case SV_CXPOINTER:
    case SV_CYPOINTER:     return 32;
    case SV_DBLCLKTIME:    return QApplication::doubleClickInterval();
    case SV_CMOUSEBUTTONS: return 3;
    default:               return 0;
    }
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr < SPTR_ARROW || iptr > SPTR_ILLEGAL)
        return NULLHANDLE;
    return kPointerBase + iptr;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    // The range is tested before EnsureApplication, so a bad handle is refused without creating an
    // application. Past this point the index is known to lie between SPTR_ARROW and SPTR_ILLEGAL.
    if (hptr < kPointerBase + SPTR_ARROW || hptr > kPointerBase + SPTR_ILLEGAL || !pmwin::EnsureApplication())
        return FALSE;
    auto& ps = Pointer();
    LONG iptr = (LONG)(hptr - kPointerBase);
    ps.hptrCurrent = hptr;
    WinInternalRecordPointer(iptr);
    // The arrow is shown by having no override at all, which lets widgets show their own cursors
    // again, such as the text beam in an entry field.
    if (iptr == SPTR_ARROW) {
        if (ps.fOverride)
            QApplication::restoreOverrideCursor();
        ps.fOverride = false;
        return TRUE;
    }
    // One override at most, whatever the callers' nesting.
    if (ps.fOverride)
        QApplication::changeOverrideCursor(QCursor(ShapeOf(iptr)));
    else
        QApplication::setOverrideCursor(QCursor(ShapeOf(iptr)));
    ps.fOverride = true;
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    return Pointer().hptrCurrent;
}

// ---------------------------------------------------------------------------
// Presentation parameters

QFont WinInternalFontFromName(PCSZ pszNameSize) {
    // Starts from the application's font, so whatever the text leaves out, such as the size, keeps
    // a default. Null or empty text returns that font unchanged.
    QFont font = QApplication::font();
    if (!pszNameSize || !*pszNameSize)
        return font;
    std::string s = pszNameSize;
    double dPoints = 0;
    // Text before the first dot is the point size and the rest is the name: "12.Courier Bold"
    // gives 12 and "Courier Bold". Without a dot the whole text is the name.
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
        try {
            dPoints = std::stod(s.substr(0, dot));
        } catch (...) {
            // std::stod throws when there is no number or it is out of range; 0 then means that no
            // size was given.
            dPoints = 0;
        }
        s = s.substr(dot + 1);
    }
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        words.push_back(w);
    bool fBold = false, fItalic = false, fUnder = false, fStrike = false;
    // Style words are taken off the end until another word appears, so "Courier Bold Italic"
    // leaves "Courier". A style word in front of other name words stays part of the face.
    // "Outline" is dropped without effect.
    while (!words.empty()) {
        const std::string& w = words.back();
        if (w == "Bold")
            fBold = true;
        else if (w == "Italic")
            fItalic = true;
        else if (w == "Underscore")
            fUnder = true;
        else if (w == "Strikeout")
            fStrike = true;
        else if (w != "Outline")
            break;
        // w refers to the last element, so it must not be used after this pop.
        words.pop_back();
    }
    std::string face;
    for (auto& w : words)
        face += (face.empty() ? "" : " ") + w;
    // These names map to the desktop's general font, as does text that held only a size or style
    // words.
    if (face == "Helv" || face == "System Proportional" || face == "Helvetica" || face.empty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    } else if (face == "System Monospaced" || face == "Courier") {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font.setFamily(QString::fromUtf8(face.c_str()));
    }
    // Qt accepts only sizes above zero. Anything outside the range leaves the size of the font
    // chosen above.
    if (dPoints > 0 && dPoints < 1000)
        font.setPointSizeF(dPoints);
    // All four styles are set, even when false, so that styles of the default font do not carry
    // over.
    font.setBold(fBold);
    font.setItalic(fItalic);
    font.setUnderline(fUnder);
    font.setStrikeOut(fStrike);
    return font;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    QWidget* w = WinInternalWidget(hwnd);
    if (!w || !pbParam || cbParam == 0)
        return FALSE;
    // This is a copy: the widget changes only when setPalette is called with it.
    QPalette pal = w->palette();
    auto setFore = [&](const QColor& c) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, c);
        w->setPalette(pal);
    };
    auto setBack = [&](const QColor& c) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            pal.setColor(role, c);
        w->setPalette(pal);
        // Qt does not fill a child widget's background by default, so without this the parent
        // could show through and the new colour stay unseen.
        w->setAutoFillBackground(true);
    };
    LONG l = 0;
    // Colours come as a LONG and need that many bytes. Font text is exempt, as it may be shorter.
    if (id != PP_FONTNAMESIZE) {
        if (cbParam < sizeof(LONG))
            return FALSE;
        // Copied bytewise because the caller's buffer need not be aligned for a LONG.
        std::memcpy(&l, pbParam, sizeof l);
    }
    switch (id) {
    case PP_FONTNAMESIZE: {
        // Never read past the given size, terminated or not.
        std::string s(static_cast<const char*>(pbParam), strnlen(static_cast<const char*>(pbParam), cbParam));
        w->setFont(WinInternalFontFromName(s.c_str()));
        return TRUE;
    }
    case PP_FOREGROUNDCOLORINDEX:
        setFore(GpiInternalColor(l));
        return TRUE;
    case PP_FOREGROUNDCOLOR:
        // The value is read as 0xRRGGBB and the top byte is ignored: 0x00FF8000 gives red 255,
        // green 128, blue 0, fully opaque.
        setFore(QColor::fromRgb((QRgb)l));
        return TRUE;
    case PP_BACKGROUNDCOLORINDEX:
        setBack(GpiInternalColor(l));
        return TRUE;
    case PP_BACKGROUNDCOLOR:
        setBack(QColor::fromRgb((QRgb)l));
        return TRUE;
    default:
        return FALSE;
    }
}
