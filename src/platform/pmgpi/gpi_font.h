// A realised font with the measurements text output needs, shared by every
// presentation space that uses the same font (a paint creates its fonts
// anew, so measuring must not start from nothing each time).
#pragma once

#include "platform/pmgpi/pmgpi.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>

#include <map>
#include <memory>
#include <vector>

namespace kv::gpi {

// The font a FATTRS describes, before any character box: the face (the
// design platform's "System Proportional" and "System Monospaced" stand for
// the desktop's general and fixed fonts), the selection flags, and for an
// image font the cell height. A face that is not installed is replaced by a
// fixed-pitch font.
QFont FontFromAttrs(const FATTRS& fat);
// TRUE when the FATTRS names a face that is installed.
bool FaceFound(const FATTRS& fat);
// The FATTRS describing font (code page 0: the presentation space's).
void AttrsFromFont(const QFont& font, FATTRS& fat);
// Whether every character of the font advances alike, decided by the
// advances themselves where the font's header does not say so.
bool FixedPitchFont(const QFont& font);
// A family name without the foundry Qt appends when two foundries offer
// the same family ("C059 [urw]" is "C059").
QString PlainFamily(const QString& strFamily);
// The family a FATTRS is drawn with (its face, or what stands in for a face
// that is not installed), by its plain name.
QString DrawnFamily(const FATTRS& fat);
// Copies str as UTF-8 into a buffer of cb bytes, cut at a character
// boundary and always terminated.
void CopyName(const QString& str, CHAR* pch, std::size_t cb);

class FontInfo {
public:
    static std::shared_ptr<const FontInfo> Get(const QFont& font);

    explicit FontInfo(const QFont& font);

    const QFont& Font() const { return m_font; }
    const QFontMetricsF& Metrics() const { return m_fmf; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    bool FixedPitch() const { return m_fFixed; }
    qreal CellWidth() const { return m_cell; }

    qreal Advance(char32_t cp) const;
    // Cells a character takes with a fixed-pitch font: 2 for an East Asian
    // wide one, otherwise 1 (a glyph of another advance is fitted into them).
    int CellsOf(char32_t cp) const;
    // TRUE when the font's own advance of the character is one cell, so it
    // can be drawn in a run without shifting what follows.
    bool FitsCell(char32_t cp) const;

    // The metrics record with the maximum character increment of uCodePage.
    FONTMETRICS Metrics(unsigned uCodePage) const;

private:
    LONG MaxCharInc(unsigned uCodePage) const;

    QFont m_font;
    QFontMetricsF m_fmf;
    int m_ascent = 0;
    int m_descent = 0;
    bool m_fFixed = false;
    qreal m_cell = 0;
    qreal m_spacing = 0;
    FONTMETRICS m_base{};

    mutable std::vector<float> m_bmpAdvance;  // NaN: not measured yet
    mutable QHash<char32_t, qreal> m_otherAdvance;
    mutable std::map<unsigned, LONG> m_maxCharInc;
};

}  // namespace kv::gpi
