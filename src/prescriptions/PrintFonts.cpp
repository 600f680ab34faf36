// Print fonts and their measure.
#include "PrintFonts.h"

#include <QFontDatabase>

#include <cmath>

namespace praxo::prescriptions {

QString printFamily()
{
    // Named exactly rather than left to fontconfig's aliases, whose choice depends on the fonts a
    // workstation happens to have (Tinos, Nimbus Roman, DejaVu Serif...): the widths measured for the
    // centred header lines, and the face embedded in the PDF, are then always those of this family.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &wanted : {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")})
            if (installed.contains(wanted))
                return wanted;
        return QStringLiteral("Times New Roman");
    }();
    return family;
}

QFont printFont(const FontSpec &spec)
{
    QFont font(printFamily());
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

const QFontMetricsF &FontMetricsMeasurer::metrics(const FontSpec &font) const
{
    const int key =
        font.pointSize * 8 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0) + (font.underline ? 4 : 0);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(printFont(font), &m_device));
    return *it;
}

double FontMetricsMeasurer::width(const QString &text, const FontSpec &font) const
{
    return metrics(font).horizontalAdvance(text);
}

double FontMetricsMeasurer::lineHeight(const FontSpec &font) const
{
    return metrics(font).ascent() + metrics(font).descent();
}

} // namespace praxo::prescriptions
