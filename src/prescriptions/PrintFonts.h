// The fonts of the printed pages, and their measure at the printers' 300 dpi.
#pragma once

#include "PrintLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace praxo::prescriptions {

// Every page is printed at this resolution, so layout numbers are printer pixels.
inline constexpr int printResolution = 300;

// The face the pages are printed in: Times New Roman when the workstation has it, else Liberation Serif
// (same widths, from fonts-liberation), else whatever the system stands in for Times New Roman.
QString printFamily();

// The print face at the given size and style.
QFont printFont(const FontSpec &spec);

// Measures with the same fonts and the same resolution as the printer.
class FontMetricsMeasurer final : public TextMeasurer
{
public:
    FontMetricsMeasurer();
    double width(const QString &text, const FontSpec &font) const override;
    double lineHeight(const FontSpec &font) const override;

private:
    const QFontMetricsF &metrics(const FontSpec &font) const;

    QImage m_device;
    mutable QHash<int, QFontMetricsF> m_metrics;
};

} // namespace praxo::prescriptions
