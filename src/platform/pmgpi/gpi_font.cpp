// Realised fonts: a FATTRS made a QFont and back, and the measurements of a
// font read once and kept for every presentation space that uses it (cell
// widths, wide characters, the widest glyph of a code page, the metrics).
#include "platform/pmgpi/gpi_font.h"
#include "platform/pmgpi/codepages_internal.h"
#include "platform/utf8cut.h"

#include "platform/pmgpi/gpi_for_platform.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace kv::gpi {

namespace {

QString FaceName(const FATTRS& fat) {
    char szFace[FACESIZE + 1] = {};
    std::memcpy(szFace, fat.szFacename, FACESIZE);
    return QString::fromUtf8(szFace).trimmed();
}

// The design platform's own face names, as a profile or the font dialog may
// give them.
bool SystemFace(const QString& strFace, QFont& font) {
    if (strFace.compare(QLatin1String("System Proportional"), Qt::CaseInsensitive) == 0) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        return true;
    }
    if (strFace.compare(QLatin1String("System Monospaced"), Qt::CaseInsensitive) == 0 ||
        strFace.compare(QLatin1String("System VIO"), Qt::CaseInsensitive) == 0) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return true;
    }
    return false;
}

}  // namespace

bool FaceFound(const FATTRS& fat) {
    QString strFace = FaceName(fat);
    QFont unused;
    if (strFace.isEmpty())
        return false;
    if (SystemFace(strFace, unused))
        return true;
    // Asking the font database lists every family: remember the answers,
    // since every paint creates its font again.
    static QHash<QString, bool> known;
    auto it = known.find(strFace);
    if (it == known.end()) {
        if (known.size() >= 256)
            known.clear();
        it = known.insert(strFace, QFontDatabase::hasFamily(strFace));
    }
    return it.value();
}

namespace {
QFont MakeFontFromAttrs(const FATTRS& fat);
}

QFont FontFromAttrs(const FATTRS& fat) {
    // Every paint makes its font again from the same record: keep the last
    // few (sizing an image font measures several candidates).
    static std::vector<std::pair<QByteArray, QFont>> recent;
    QByteArray key(reinterpret_cast<const char*>(&fat), sizeof fat);
    for (const auto& [k, font] : recent)
        if (k == key)
            return font;
    QFont font = MakeFontFromAttrs(fat);
    if (recent.size() >= 8)
        recent.erase(recent.begin());
    recent.emplace_back(key, font);
    return font;
}

namespace {

QFont MakeFontFromAttrs(const FATTRS& fat) {
    QString strFace = FaceName(fat);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!SystemFace(strFace, font) && !strFace.isEmpty()) {
        font.setFamilies({strFace});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    font.setItalic(fat.fsSelection & FATTR_SEL_ITALIC);
    font.setBold(fat.fsSelection & FATTR_SEL_BOLD);
    font.setUnderline(fat.fsSelection & FATTR_SEL_UNDERSCORE);
    font.setStrikeOut(fat.fsSelection & FATTR_SEL_STRIKEOUT);
    if (fat.lMaxBaselineExt > 0 && fat.lMaxBaselineExt < 4096) {
        // An image font's size is its cell height: the largest pixel size
        // whose ascent + descent does not exceed it.
        const int want = static_cast<int>(fat.lMaxBaselineExt);
        auto extent = [&font](int px) {
            font.setPixelSize(px);
            QFontMetrics fm(font);
            return fm.ascent() + fm.descent();
        };
        int px = want;
        int cy = extent(px);
        if (cy > 0 && cy != want)
            px = std::max(1, want * px / cy);
        for (int i = 0; i < 8 && px > 1 && extent(px) > want; ++i)
            --px;
        for (int i = 0; i < 8 && extent(px + 1) <= want; ++i)
            ++px;
        font.setPixelSize(px);
    }
    return font;
}

}  // namespace

QString PlainFamily(const QString& strFamily) {
    QString str = strFamily.trimmed();
    if (str.endsWith(QLatin1Char(']'))) {
        const qsizetype i = str.lastIndexOf(QLatin1String(" ["));
        if (i > 0)
            str.truncate(i);
    }
    return str.trimmed();
}

QString DrawnFamily(const FATTRS& fat) {
    return PlainFamily(QFontInfo(FontFromAttrs(fat)).family());
}

void CopyName(const QString& str, CHAR* pch, std::size_t cb) {
    if (cb == 0)
        return;
    std::memset(pch, 0, cb);
    QByteArray utf8 = str.toUtf8();
    const std::size_t n =
        kv::Utf8FitLength(utf8.constData(), static_cast<std::size_t>(utf8.size()), cb - 1);
    std::memcpy(pch, utf8.constData(), n);
}

void AttrsFromFont(const QFont& font, FATTRS& fat) {
    fat = FATTRS{};
    fat.usRecordLength = sizeof(FATTRS);
    QFontInfo info(font);
    CopyName(PlainFamily(info.family()), fat.szFacename, FACESIZE);
    fat.fsSelection = static_cast<USHORT>((info.italic() ? FATTR_SEL_ITALIC : 0) |
                                          (info.bold() ? FATTR_SEL_BOLD : 0) |
                                          (font.underline() ? FATTR_SEL_UNDERSCORE : 0) |
                                          (font.strikeOut() ? FATTR_SEL_STRIKEOUT : 0));
    if (QFontDatabase::isScalable(info.family(), info.styleName())) {
        fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    } else {
        QFontMetrics fm(font);
        fat.lMaxBaselineExt = fm.ascent() + fm.descent();
        fat.lAveCharWidth = fm.averageCharWidth();
    }
}

std::shared_ptr<const FontInfo> FontInfo::Get(const QFont& font) {
    // Drawing happens on the window's thread only.
    static QHash<QString, std::shared_ptr<const FontInfo>> cache;
    QString strKey = font.key();
    auto it = cache.find(strKey);
    if (it != cache.end())
        return it.value();
    if (cache.size() >= 32)
        cache.clear();  // fonts change rarely; keep it bounded
    auto p = std::make_shared<const FontInfo>(font);
    cache.insert(strKey, p);
    return p;
}

namespace {

// Whether every character of the font takes the same advance. Qt's own
// answer comes from the font's header, and some monospaced fonts (Noto Sans
// Mono among them) do not set it there: their advances decide as well.
bool IsFixedPitch(const QFont& font) {
    if (QFontInfo(font).fixedPitch())
        return true;
    const QFontMetricsF fm(font);
    const qreal adv = fm.horizontalAdvance(QLatin1Char('M'));
    if (adv <= 0)
        return false;
    for (QChar ch : QStringLiteral("il.W0 _m|"))
        if (std::abs(fm.horizontalAdvance(ch) - adv) > 1.0 / 64)
            return false;
    return true;
}

// A fixed-pitch font gets whole-pel cells: its advance is widened to the
// next whole pel by letter spacing, so columns, scroll ranges and the
// current position stay exact. Never narrowed: a squeezed glyph would spill
// into its neighbour's cell.
QFont WholePelCells(QFont font) {
    if (!IsFixedPitch(font))
        return font;
    qreal adv = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    qreal cell = std::max<qreal>(1, std::ceil(adv - 1.0 / 64));
    if (std::abs(cell - adv) > 1.0 / 256)
        font.setLetterSpacing(QFont::AbsoluteSpacing, cell - adv);
    return font;
}

}  // namespace

bool FixedPitchFont(const QFont& font) {
    return IsFixedPitch(font);
}

FontInfo::FontInfo(const QFont& font) : m_font(WholePelCells(font)), m_fmf(m_font) {
    QFontMetrics fm(m_font);
    QFontInfo info(m_font);
    m_ascent = fm.ascent();
    m_descent = fm.descent();
    m_fFixed = IsFixedPitch(m_font);
    // The advance of one character leaves out the letter spacing; strings
    // include it.
    if (m_font.letterSpacingType() == QFont::AbsoluteSpacing)
        m_spacing = m_font.letterSpacing();
    m_cell = m_fmf.horizontalAdvance(QLatin1Char('M')) + m_spacing;
    if (m_cell <= 0)
        m_cell = 1;

    FONTMETRICS& f = m_base;
    const QString strFamily = PlainFamily(info.family());
    CopyName(strFamily, f.szFamilyname, FACESIZE);
    CopyName(
        info.styleName().isEmpty() ? strFamily : strFamily + QLatin1Char(' ') + info.styleName(),
        f.szFacename, FACESIZE);
    int em = font.pixelSize() > 0 ? font.pixelSize() : m_ascent + m_descent;
    f.lEmHeight = em;
    f.lXHeight = fm.xHeight();
    f.lMaxAscender = m_ascent;
    f.lMaxDescender = m_descent;
    f.lLowerCaseAscent = fm.xHeight();
    f.lLowerCaseDescent = m_descent;
    f.lInternalLeading = std::max(0, m_ascent + m_descent - em);
    f.lExternalLeading = std::max(0, fm.leading());
    f.lAveCharWidth = fm.averageCharWidth();
    f.lEmInc = static_cast<LONG>(std::lround(m_cell));
    f.lMaxBaselineExt = m_ascent + m_descent;
    f.usWeightClass =
        static_cast<USHORT>(std::clamp(static_cast<int>(font.weight()), 1, 1000) / 100);
    f.usWidthClass = 5;
    f.sFirstChar = 1;
    f.sLastChar = 255;
    f.sDefaultChar = 0x20 - 1;
    f.sBreakChar = 0x20 - 1;
    f.fsType = m_fFixed ? FM_TYPE_FIXED : 0;
    f.fsDefn = FM_DEFN_OUTLINE;
    f.fsSelection = static_cast<USHORT>(
        (font.italic() ? FM_SEL_ITALIC : 0) | (font.bold() ? FM_SEL_BOLD : 0) |
        (font.underline() ? FM_SEL_UNDERSCORE : 0) | (font.strikeOut() ? FM_SEL_STRIKEOUT : 0));
    f.lUnderscoreSize = fm.lineWidth();
    f.lUnderscorePosition = fm.underlinePos();
    f.lStrikeoutSize = fm.lineWidth();
    f.lStrikeoutPosition = fm.strikeOutPos();
    f.lSubscriptXSize = f.lSuperscriptXSize = f.lAveCharWidth;
    f.lSubscriptYSize = f.lSuperscriptYSize = em / 2;
    f.lSuperscriptYOffset = m_ascent / 2;
    f.lSubscriptYOffset = m_descent;
}

qreal FontInfo::Advance(char32_t cp) const {
    if (cp < 0x10000) {
        if (m_bmpAdvance.empty())
            m_bmpAdvance.assign(0x10000, std::numeric_limits<float>::quiet_NaN());
        float& a = m_bmpAdvance[cp];
        if (std::isnan(a))
            a = static_cast<float>(m_fmf.horizontalAdvance(QChar(static_cast<char16_t>(cp))) +
                                   m_spacing);
        return a;
    }
    auto it = m_otherAdvance.find(cp);
    if (it != m_otherAdvance.end())
        return it.value();
    qreal a = m_fmf.horizontalAdvance(QString::fromUcs4(&cp, 1)) + m_spacing;
    m_otherAdvance.insert(cp, a);
    return a;
}

namespace {

// The characters a fixed-pitch screen gives two cells: the East Asian wide
// and full-width ones. Everything else takes one cell, whatever advance the
// font that has its glyph gives it (a glyph from a fallback font, such as
// the PC glyphs of the control bytes, can be far wider than the cell).
bool IsWideCharacter(char32_t cp) {
    static constexpr char32_t kWide[][2] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
        {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
        {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF},
        {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
        {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
        {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    if (cp < 0x1100)
        return false;
    for (const auto& r : kWide)
        if (cp >= r[0] && cp <= r[1])
            return true;
    return false;
}

}  // namespace

int FontInfo::CellsOf(char32_t cp) const {
    return IsWideCharacter(cp) ? 2 : 1;
}

bool FontInfo::FitsCell(char32_t cp) const {
    return std::abs(Advance(cp) - m_cell) < 1.0 / 64;
}

LONG FontInfo::MaxCharInc(unsigned uCodePage) const {
    auto it = m_maxCharInc.find(uCodePage);
    if (it != m_maxCharInc.end())
        return it->second;
    // A fixed-pitch font draws every byte of a page in one cell (a wider
    // glyph is fitted into it): its increment is the cell. A proportional
    // font moves by each glyph's own advance.
    const char16_t* pTable = DisplayTable(uCodePage);
    qreal widest = m_cell;
    if (pTable && !m_fFixed) {
        for (int b = 0; b < 256; ++b)
            widest = std::max(widest, Advance(pTable[b]));
    }
    LONG l = static_cast<LONG>(std::ceil(widest - 1.0 / 64));
    m_maxCharInc.emplace(uCodePage, l);
    return l;
}

FONTMETRICS FontInfo::Metrics(unsigned uCodePage) const {
    FONTMETRICS f = m_base;
    f.usCodePage = static_cast<USHORT>(uCodePage);
    f.lMaxCharInc = MaxCharInc(uCodePage);
    return f;
}

}  // namespace kv::gpi

// The configuration files and font caches are read once a process, by
// whichever caller comes first; the font database's own request then finds
// them read (fontconfig makes the first reading safe from any thread). The
// thread holds nothing of ours and may still run when the process ends.
void GpiInternalStartFontConfiguration() {
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            std::thread([] { FcInit(); }).detach();
        } catch (const std::system_error&) {
            // No thread: the font database reads the configuration itself.
        }
    });
}

LONG GpiQueryCharCells(ULONG ulChar) {
    return kv::gpi::IsWideCharacter(static_cast<char32_t>(ulChar)) ? 2 : 1;
}
