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

// Times New Roman at the given size and style; fontconfig stands a metric-compatible face in for it.
QFont printFont(const FontSpec &spec);

// Measures with the same fonts and the same resolution as the printer.
class FontMetricsMeasurer final : public TextMeasurer
{
public:
    FontMetricsMeasurer();
    double width(const QString &text, const FontSpec &font) const override;

private:
    QImage m_device;
    mutable QHash<int, QFontMetricsF> m_metrics;
};

} // namespace praxo::prescriptions
