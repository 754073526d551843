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
    // Cells a character takes with a fixed-pitch font: 1, or 2 for a wide one.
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

    mutable std::vector<float> m_bmpAdvance;        // NaN: not measured yet
    mutable QHash<char32_t, qreal> m_otherAdvance;
    mutable std::map<unsigned, LONG> m_maxCharInc;
};

}  // namespace kv::gpi
