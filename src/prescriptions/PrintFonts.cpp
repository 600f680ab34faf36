// Print fonts and their measure.
#include "PrintFonts.h"

#include <cmath>

namespace praxo::prescriptions {

QFont printFont(const FontSpec &spec)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Times);
    font.setPointSize(spec.pointSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Unhinted, so that the width measured before printing is the width the printer draws.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

FontMetricsMeasurer::FontMetricsMeasurer() : m_device(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = int(std::lround(printResolution / 0.0254));
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

double FontMetricsMeasurer::width(const QString &text, const FontSpec &font) const
{
    const int key =
        font.pointSize * 8 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0) + (font.underline ? 4 : 0);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(printFont(font), &m_device));
    return it->horizontalAdvance(text);
}

} // namespace praxo::prescriptions
