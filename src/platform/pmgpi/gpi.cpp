// Presentation spaces on Qt: a small object per HPS holding the drawing
// attributes, the logical fonts and the code page, drawing through the
// painter of a paint event (or only measuring).
#include "platform/pmgpi/pmgpi.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmgpi/gpi_font.h"
#include "platform/pmgpi/codepages_internal.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <map>
#include <unordered_set>

namespace kv::gpi {
namespace {

struct PresentationSpace;

// The device a presentation space draws on; its address is the HDC.
struct Device {
    PresentationSpace* pPs;
};

struct PresentationSpace {
    QWidget* pWidget = nullptr;
    QPainter* pPainter = nullptr;
    QRect rcBounds;  // what the paint may change; empty: all
    Device dev{this};

    ULONG ulCodePage = 850;
    LONG lColor = CLR_DEFAULT;
    LONG lBackColor = CLR_DEFAULT;
    LONG lMix = FM_DEFAULT;
    LONG lBackMix = BM_DEFAULT;

    POINTL ptlPos{0, 0};
    qreal xExact = 0;  // where the last string really ended

    std::map<LONG, FATTRS> logFonts;
    LONG lcidCurrent = LCID_DEFAULT;
    SIZEF sizfxBox{0, 0};
    bool fBoxSet = false;

    // The start of a UTF-8 character that the last string cut short: drawn
    // with the next piece, or on its own before anything else happens.
    unsigned char abPending[3] = {};
    std::size_t cbPending = 0;

    std::shared_ptr<const FontInfo> pFont;   // realised current font, null when stale
    const FontInfo* pPainterFont = nullptr;  // the font last given to the painter
    QString strScratch;
};

std::unordered_set<PresentationSpace*>& LiveSpaces() {
    static std::unordered_set<PresentationSpace*> live;
    return live;
}

PresentationSpace* FromHps(HPS hps) {
    auto* p = reinterpret_cast<PresentationSpace*>(hps);
    return (p && LiveSpaces().count(p)) ? p : nullptr;
}

PresentationSpace* FromHdc(HDC hdc) {
    if (!hdc)
        return nullptr;
    for (PresentationSpace* p : LiveSpaces())
        if (reinterpret_cast<HDC>(&p->dev) == hdc)
            return p;
    return nullptr;
}

ULONG InitialCodePage() {
    // The locale's character set decides: UTF-8 text under a UTF-8 locale.
    const char* pszLocale = std::setlocale(LC_CTYPE, nullptr);
    bool fUtf8 = false;
    if (pszLocale && std::strcmp(pszLocale, "C") != 0 && std::strcmp(pszLocale, "POSIX") != 0) {
        const char* pszSet = nl_langinfo(CODESET);
        fUtf8 = pszSet && (strcasecmp(pszSet, "UTF-8") == 0 || strcasecmp(pszSet, "UTF8") == 0);
    } else {
        // The program may not have called setlocale: look at the environment.
        for (const char* pszVar : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(pszVar);
            if (v && *v) {
                QByteArray s = QByteArray(v).toLower();
                fUtf8 = s.contains("utf-8") || s.contains("utf8");
                break;
            }
        }
    }
    return fUtf8 ? CP_UTF8 : 850;
}

qreal ScreenDpi(QWidget* pWidget, bool fVertical) {
    QScreen* pScreen = pWidget ? pWidget->screen() : nullptr;
    if (!pScreen && qGuiApp)
        pScreen = QGuiApplication::primaryScreen();
    if (!pScreen)
        return 96.0;
    qreal dpi = fVertical ? pScreen->logicalDotsPerInchY() : pScreen->logicalDotsPerInchX();
    return dpi > 0 ? dpi : 96.0;
}

int DeviceHeight(const PresentationSpace& ps) {
    if (ps.pWidget)
        return ps.pWidget->height();
    if (ps.pPainter && ps.pPainter->device())
        return ps.pPainter->device()->height();
    return 0;
}

QFont RealiseFont(const PresentationSpace& ps) {
    QFont font;
    auto it = ps.logFonts.find(ps.lcidCurrent);
    if (it == ps.logFonts.end()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font = FontFromAttrs(it->second);
        if (ps.fBoxSet && ps.sizfxBox.cy > 0) {
            int cy = std::max(1, static_cast<int>(std::lround(ps.sizfxBox.cy / 65536.0)));
            font.setPixelSize(std::min(cy, 4096));
            if (ps.sizfxBox.cx > 0 && ps.sizfxBox.cx != ps.sizfxBox.cy) {
                double stretch = 100.0 * ps.sizfxBox.cx / ps.sizfxBox.cy;
                font.setStretch(std::clamp(static_cast<int>(std::lround(stretch)), 1, 4000));
            }
        }
    }
    // Sizes in pels, so metrics and drawing agree on every paint device.
    if (font.pixelSize() <= 0) {
        qreal pt = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(pt * ScreenDpi(ps.pWidget, true) / 72.0))));
    }
    return font;
}

const FontInfo& CurrentFont(PresentationSpace& ps) {
    if (!ps.pFont)
        ps.pFont = FontInfo::Get(RealiseFont(ps));
    return *ps.pFont;
}

void Stale(PresentationSpace& ps) {
    ps.pFont.reset();
}

QColor Palette(QPalette::ColorRole role, QColor fallback) {
    if (!qGuiApp)
        return fallback;
    return QGuiApplication::palette().color(QPalette::Active, role);
}

bool ValidColor(LONG l) {
    return l >= CLR_DEFAULT && l <= CLR_PALEGRAY;
}

QColor ForeColor(LONG l) {
    return GpiInternalColor(l == CLR_DEFAULT ? CLR_NEUTRAL : l);
}
QColor BackColor(LONG l) {
    return GpiInternalColor(l == CLR_DEFAULT ? CLR_BACKGROUND : l);
}

// TRUE for the characters that text layout gives no width (format
// characters such as a byte-order mark or a zero-width space): within a run
// they would close up their cell, so they are laid out on their own.
bool LaidOutAsNothing(char32_t cp) {
    return cp >= 0xAD && QChar::category(cp) == QChar::Other_Format;
}

// Draws cb bytes with the baseline at (x, y) and moves the position to
// where they end.
void Emit(PresentationSpace& ps, qreal x, LONG y, const unsigned char* pb, std::size_t cb) {
    const FontInfo& fi = CurrentFont(ps);
    ps.strScratch.resize(0);
    DecodeForDisplay(ps.ulCodePage, pb, cb, ps.strScratch);
    const QString& str = ps.strScratch;

    // Lay the string out in cells: with a fixed-pitch font every character
    // takes whole cells, so a glyph from a fallback font cannot shift the
    // columns; a proportional font uses its own advances.
    const qreal cell = fi.CellWidth();
    bool fUniform = true;
    bool fOneUnitEach = true;  // no surrogate pairs: character i is str[i]
    qreal width = 0;
    if (fi.FixedPitch()) {
        for (qsizetype i = 0; i < str.size(); ++i) {
            char32_t cp = str[i].unicode();
            if (QChar::isHighSurrogate(cp) && i + 1 < str.size()) {
                cp = QChar::surrogateToUcs4(str[i], str[i + 1]);
                ++i;
                fOneUnitEach = false;
            }
            int cells = fi.CellsOf(cp);
            if (cells != 1 || !fi.FitsCell(cp) || LaidOutAsNothing(cp))
                fUniform = false;
            width += cells * cell;
        }
    } else {
        width = fi.Metrics().horizontalAdvance(str);
    }

    if (ps.pPainter && ps.pPainter->isActive() && cb > 0 && ps.lMix != FM_LEAVEALONE) {
        QPainter& p = *ps.pPainter;
        const int H = DeviceHeight(ps);
        const qreal yBase = H - y;
        if (ps.lBackMix == BM_OVERPAINT) {
            p.fillRect(QRectF(x, yBase - fi.Ascent(), width, fi.Ascent() + fi.Descent()),
                       BackColor(ps.lBackColor));
        }
        if (ps.pPainterFont != &fi || p.font() != fi.Font()) {
            p.setFont(fi.Font());
            ps.pPainterFont = &fi;
        }
        p.setPen(ForeColor(ps.lColor));
        // Of a long row only the cells that reach into the paint's bounds
        // are drawn (with a cell to spare on either side for glyphs that
        // overhang); a row wholly above or below them is not drawn at all.
        qsizetype iFirst = 0, iEnd = str.size();
        if (!ps.rcBounds.isEmpty()) {
            const qreal cyGlyph = fi.Ascent() + fi.Descent();
            if (yBase + 2 * cyGlyph < ps.rcBounds.top() ||
                yBase - 2 * cyGlyph > ps.rcBounds.bottom() + 1)
                iEnd = 0;
            else if (fi.FixedPitch() && fUniform && fOneUnitEach && cell > 0) {
                const qreal left = (ps.rcBounds.left() - x) / cell - 1;
                const qreal right = (ps.rcBounds.right() + 1 - x) / cell + 1;
                iFirst =
                    std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(left)), 0, str.size());
                iEnd = std::clamp<qsizetype>(static_cast<qsizetype>(std::ceil(right)), iFirst,
                                             str.size());
            }
        }
        if (iEnd <= iFirst) {
            // nothing of the string shows in the bounds
        } else if (!fi.FixedPitch() || fUniform) {
            if (iFirst == 0 && iEnd == str.size())
                p.drawText(QPointF(x, yBase), str);
            else
                p.drawText(QPointF(x + iFirst * cell, yBase), str.mid(iFirst, iEnd - iFirst));
        } else {
            // Runs of characters that fit their cell in one call; the others
            // each at the start of their own cells.
            qreal xCell = x;
            qsizetype iRun = -1;
            qreal xRun = x;
            auto flush = [&](qsizetype iEnd) {
                if (iRun >= 0 && iEnd > iRun)
                    p.drawText(QPointF(xRun, yBase), str.mid(iRun, iEnd - iRun));
                iRun = -1;
            };
            for (qsizetype i = 0; i < str.size();) {
                char32_t cp = str[i].unicode();
                qsizetype n = 1;
                if (QChar::isHighSurrogate(cp) && i + 1 < str.size()) {
                    cp = QChar::surrogateToUcs4(str[i], str[i + 1]);
                    n = 2;
                }
                int cells = fi.CellsOf(cp);
                if (cells == 1 && fi.FitsCell(cp) && !LaidOutAsNothing(cp)) {
                    if (iRun < 0) {
                        iRun = i;
                        xRun = xCell;
                    }
                } else {
                    flush(i);
                    // A glyph wider than its cells (one from a fallback
                    // font) is narrowed to fit them, so that it neither
                    // covers its neighbour nor shifts the columns.
                    const qreal room = cells * cell;
                    const qreal adv = fi.Advance(cp);
                    if (adv > room + 1.0 / 64) {
                        p.save();
                        p.translate(xCell, yBase);
                        p.scale(room / adv, 1.0);
                        p.drawText(QPointF(0, 0), str.mid(i, n));
                        p.restore();
                    } else {
                        p.drawText(QPointF(xCell, yBase), str.mid(i, n));
                    }
                }
                xCell += cells * cell;
                i += n;
            }
            flush(str.size());
        }
    }
    ps.xExact = x + width;
    ps.ptlPos.x = static_cast<LONG>(std::lround(ps.xExact));
    ps.ptlPos.y = y;
}

// Draws the held start of a character as what it is on its own: bytes that
// are not valid UTF-8.
void Flush(PresentationSpace& ps) {
    if (ps.cbPending == 0)
        return;
    unsigned char ab[3];
    std::size_t cb = ps.cbPending;
    std::memcpy(ab, ps.abPending, cb);
    ps.cbPending = 0;
    Emit(ps, ps.xExact, ps.ptlPos.y, ab, cb);
}

// Text output at (x, y). Under UTF-8 a character cut short at the end is
// held back for the next piece, so a row drawn in pieces shows the same as
// drawn whole.
void Text(PresentationSpace& ps, qreal x, LONG y, const unsigned char* pb, std::size_t cb) {
    std::size_t cbTail = ps.ulCodePage == CP_UTF8 ? Utf8IncompleteTail(pb, cb) : 0;
    Emit(ps, x, y, pb, cb - cbTail);
    std::memcpy(ps.abPending, pb + cb - cbTail, cbTail);
    ps.cbPending = cbTail;
}

bool ValidString(LONG lCount, const CHAR* pch) {
    return lCount >= 0 && lCount <= GPI_MAXCHARSTRING && (lCount == 0 || pch);
}

}  // namespace
}  // namespace kv::gpi

using namespace kv::gpi;

// ------------------------------------------------------------ internal door

HPS GpiInternalCreatePaintPS(QWidget* pWidget, QPainter* pPainter, const QRect& rcBounds) {
    auto* p = new PresentationSpace;
    p->pWidget = pWidget;
    p->pPainter = pPainter;
    p->rcBounds = rcBounds;
    p->ulCodePage = InitialCodePage();
    LiveSpaces().insert(p);
    return reinterpret_cast<HPS>(p);
}

HPS GpiInternalCreateMeasurePS(QWidget* pWidget) {
    return GpiInternalCreatePaintPS(pWidget, nullptr);
}

void GpiInternalDestroyPS(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return;
    Flush(*p);
    LiveSpaces().erase(p);
    delete p;
}

QPainter* GpiInternalPainter(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return nullptr;
    Flush(*p);  // the caller draws next: what is held comes first
    return p->pPainter;
}

QWidget* GpiInternalWidget(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? p->pWidget : nullptr;
}

QColor GpiInternalColor(LONG lColorIndex) {
    switch (lColorIndex) {
    case CLR_WHITE:
        return QColor(255, 255, 255);
    case CLR_BLACK:
        return QColor(0, 0, 0);
    case CLR_DEFAULT:
    case CLR_BACKGROUND:
        return Palette(QPalette::Window, QColor(255, 255, 255));
    case CLR_BLUE:
        return QColor(0, 0, 255);
    case CLR_RED:
        return QColor(255, 0, 0);
    case CLR_PINK:
        return QColor(255, 0, 255);
    case CLR_GREEN:
        return QColor(0, 255, 0);
    case CLR_CYAN:
        return QColor(0, 255, 255);
    case CLR_YELLOW:
        return QColor(255, 255, 0);
    case CLR_NEUTRAL:
        return Palette(QPalette::WindowText, QColor(0, 0, 0));
    case CLR_DARKGRAY:
        return QColor(128, 128, 128);
    case CLR_DARKBLUE:
        return QColor(0, 0, 128);
    case CLR_DARKRED:
        return QColor(128, 0, 0);
    case CLR_DARKPINK:
        return QColor(128, 0, 128);
    case CLR_DARKGREEN:
        return QColor(0, 128, 0);
    case CLR_DARKCYAN:
        return QColor(0, 128, 128);
    case CLR_BROWN:
        return QColor(128, 128, 0);
    case CLR_PALEGRAY:
        return QColor(204, 204, 204);
    default:
        return Palette(QPalette::WindowText, QColor(0, 0, 0));
    }
}

QFont GpiInternalFontFromAttrs(const FATTRS& fat, USHORT usSize10, QWidget* pWidget) {
    QFont font = FontFromAttrs(fat);
    if (usSize10 > 0) {
        // As the view sizes an outline font: tenths of a point at the
        // screen's resolution, truncated.
        LONG ppm = static_cast<LONG>(std::lround(ScreenDpi(pWidget, true) / 0.0254));
        LONG px = static_cast<LONG>(usSize10) * ppm * 254 / 7200000;
        font.setPixelSize(std::clamp<LONG>(px, 1, 4096));
    } else if (font.pixelSize() <= 0) {
        qreal pt = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(pt * ScreenDpi(pWidget, true) / 72.0))));
    }
    return font;
}

void GpiInternalAttrsFromFont(const QFont& font, FATTRS* pfat) {
    if (!pfat)
        return;
    AttrsFromFont(font, *pfat);
}

// ------------------------------------------------------------ device

HDC GpiQueryDevice(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? reinterpret_cast<HDC>(&p->dev) : NULLHANDLE;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
    PresentationSpace* p = FromHdc(hdc);
    if (!p || !alArray || lStart < 0 || lCount < 0 || lStart > CAPS_LAST ||
        lCount > CAPS_LAST + 1 - lStart)
        return FALSE;
    QWidget* w = p->pWidget;
    QScreen* pScreen = w ? w->screen() : (qGuiApp ? QGuiApplication::primaryScreen() : nullptr);
    for (LONG i = 0; i < lCount; ++i) {
        LONG l = 0;
        switch (lStart + i) {
        case CAPS_WIDTH:
            l = w ? w->width() : (pScreen ? pScreen->size().width() : 0);
            break;
        case CAPS_HEIGHT:
            l = w ? w->height() : (pScreen ? pScreen->size().height() : 0);
            break;
        case CAPS_HORIZONTAL_RESOLUTION:
            l = static_cast<LONG>(std::lround(ScreenDpi(w, false) / 0.0254));
            break;
        case CAPS_VERTICAL_RESOLUTION:
            l = static_cast<LONG>(std::lround(ScreenDpi(w, true) / 0.0254));
            break;
        case CAPS_COLORS:
            l = 1 << 24;
            break;
        default:
            break;
        }
        alArray[i] = l;
    }
    return TRUE;
}

BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints) {
    // Page, device and world coordinates are the same pels here: no
    // transform is ever set.
    if (!FromHps(hps) || lSrc < CVTC_WORLD || lSrc > CVTC_DEVICE || lTarg < CVTC_WORLD ||
        lTarg > CVTC_DEVICE)
        return FALSE;
    if (lCount < 0 || (lCount > 0 && !aptlPoints))
        return FALSE;
    return TRUE;
}

// ------------------------------------------------------------ fonts

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !psizfxBox)
        return FALSE;
    Flush(*p);
    p->sizfxBox = *psizfxBox;
    p->fBoxSet = true;
    Stale(*p);
    return TRUE;
}

BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxBox) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !psizfxBox)
        return FALSE;
    if (p->fBoxSet) {
        *psizfxBox = p->sizfxBox;
    } else {
        LONG em = CurrentFont(*p).Font().pixelSize();
        *psizfxBox = SIZEF{em << 16, em << 16};
    }
    return TRUE;
}

LONG GpiCreateLogFont(HPS hps, const CHAR* /*pName*/, LONG lLcid, const FATTRS* pfat) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !pfat || lLcid < 1 || lLcid > 254)
        return GPI_ERROR;
    Flush(*p);
    p->logFonts[lLcid] = *pfat;
    if (lLcid == p->lcidCurrent)
        Stale(*p);
    return FaceFound(*pfat) ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS hps, LONG lLcid) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return FALSE;
    Flush(*p);
    if (lLcid != LCID_DEFAULT && !p->logFonts.count(lLcid))
        return FALSE;
    if (p->lcidCurrent != lLcid) {
        p->lcidCurrent = lLcid;
        Stale(*p);
    }
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? p->lcidCurrent : GPI_ERROR;
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return FALSE;
    Flush(*p);
    if (lLcid == LCID_ALL) {
        for (auto it = p->logFonts.begin(); it != p->logFonts.end();)
            it = (it->first == p->lcidCurrent) ? std::next(it) : p->logFonts.erase(it);
        return TRUE;
    }
    // The selected font stays until another is selected.
    if (lLcid == p->lcidCurrent || !p->logFonts.count(lLcid))
        return FALSE;
    p->logFonts.erase(lLcid);
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !pfmMetrics || lMetricsLength <= 0)
        return FALSE;
    const FontInfo& info = CurrentFont(*p);
    FONTMETRICS fm = info.Metrics(p->ulCodePage);
    fm.sXDeviceRes = static_cast<SHORT>(std::lround(ScreenDpi(p->pWidget, false)));
    fm.sYDeviceRes = static_cast<SHORT>(std::lround(ScreenDpi(p->pWidget, true)));
    // The size in tenths of a point: the default font's own, otherwise
    // from its pels at the screen's resolution.
    qreal pt = 0;
    if (!p->logFonts.count(p->lcidCurrent))
        pt = QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF();
    if (pt <= 0)
        pt = info.Font().pixelSize() * 72.0 / ScreenDpi(p->pWidget, true);
    fm.sNominalPointSize = static_cast<SHORT>(std::clamp<long>(std::lround(pt * 10), 0, 32767));
    std::memcpy(pfmMetrics, &fm,
                std::min<std::size_t>(static_cast<std::size_t>(lMetricsLength), sizeof fm));
    return TRUE;
}

// ------------------------------------------------------------ code page

ULONG GpiQueryCp(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? p->ulCodePage : 0;
}

BOOL GpiSetCp(HPS hps, ULONG ulCodePage) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !IsSupportedCodePage(ulCodePage))
        return FALSE;
    Flush(*p);
    p->ulCodePage = ulCodePage;
    return TRUE;
}

// ------------------------------------------------------------ attributes

BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !ValidColor(lColor))
        return FALSE;
    Flush(*p);
    p->lColor = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? p->lColor : GPI_ERROR;
}

LONG GpiQueryBackColor(HPS hps) {
    PresentationSpace* p = FromHps(hps);
    return p ? p->lBackColor : GPI_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !ValidColor(lColor))
        return FALSE;
    Flush(*p);
    p->lBackColor = lColor;
    return TRUE;
}

BOOL GpiSetMix(HPS hps, LONG lMixMode) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return FALSE;
    Flush(*p);
    if (lMixMode != FM_DEFAULT && lMixMode != FM_OVERPAINT && lMixMode != FM_LEAVEALONE)
        return FALSE;
    p->lMix = lMixMode;
    return TRUE;
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode) {
    PresentationSpace* p = FromHps(hps);
    if (!p)
        return FALSE;
    Flush(*p);
    if (lMixMode != BM_DEFAULT && lMixMode != BM_OVERPAINT && lMixMode != BM_LEAVEALONE)
        return FALSE;
    p->lBackMix = lMixMode;
    return TRUE;
}

// ------------------------------------------------------------ text

LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const CHAR* pchString) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !pptlPoint || !ValidString(lCount, pchString))
        return GPI_ERROR;
    Flush(*p);
    p->ptlPos = *pptlPoint;
    p->xExact = pptlPoint->x;
    Text(*p, p->xExact, pptlPoint->y, reinterpret_cast<const unsigned char*>(pchString),
         static_cast<std::size_t>(lCount));
    return GPI_OK;
}

LONG GpiCharString(HPS hps, LONG lCount, const CHAR* pchString) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !ValidString(lCount, pchString))
        return GPI_ERROR;
    // Continue exactly where the last string ended unless the position was
    // moved since.
    qreal x = (std::lround(p->xExact) == p->ptlPos.x) ? p->xExact : p->ptlPos.x;
    unsigned char ab[GPI_MAXCHARSTRING + 3];
    std::size_t cb = p->cbPending;
    std::memcpy(ab, p->abPending, cb);
    p->cbPending = 0;
    if (lCount > 0)
        std::memcpy(ab + cb, pchString, static_cast<std::size_t>(lCount));
    cb += static_cast<std::size_t>(lCount);
    Text(*p, x, p->ptlPos.y, ab, cb);
    return GPI_OK;
}

BOOL GpiMove(HPS hps, const POINTL* pptlPoint) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !pptlPoint)
        return FALSE;
    Flush(*p);
    p->ptlPos = *pptlPoint;
    p->xExact = pptlPoint->x;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    PresentationSpace* p = FromHps(hps);
    if (!p || !pptlPoint)
        return FALSE;
    Flush(*p);
    *pptlPoint = p->ptlPos;
    return TRUE;
}
