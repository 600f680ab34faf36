// Painting the chart's bars.
#include "ChartBars.h"

#include <QChart>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QValueAxis>

namespace praxo::followup::ui {

namespace {
constexpr qreal SingleHalfWidth = 0.35; // a bar's half width, in categories
constexpr qreal PairWidth = 0.4;        // each of two bars side by side
} // namespace

ChartBars::ChartBars(QChart *chart, QValueAxis *dates, QValueAxis *values)
    : QGraphicsItem(chart), m_chart(chart), m_dates(dates), m_values(values)
{
    // Over the grid and the plot area, like the chart's own series.
    setZValue(10);
    // In pixels, so that the marks keep their size against the rest of the chart on a 300 dpi page.
    m_markFont = values->labelsFont();
    m_markFont.setPixelSize(QFontInfo(m_markFont).pixelSize());
    plotAreaChanged();
}

void ChartBars::setSeries(const QList<Bar> &first, const QList<Bar> &second, bool twoSeries)
{
    m_series[0].bars = first;
    m_series[0].shown = true;
    m_series[1].bars = twoSeries ? second : QList<Bar>();
    m_series[1].shown = twoSeries;
    m_twoSeries = twoSeries;
    update();
}

void ChartBars::setColours(const QColor &first, const QColor &second)
{
    m_series[0].colour = first;
    m_series[1].colour = second;
    update();
}

void ChartBars::setMarkStride(int stride)
{
    m_markStride = std::max(1, stride);
    update();
}

int ChartBars::markCount() const
{
    int count = 0;
    for (const Series &s : m_series)
        if (s.shown)
            count += int((s.bars.size() + m_markStride - 1) / m_markStride);
    return count;
}

QString ChartBars::markText(double value)
{
    return QString::number(value);
}

void ChartBars::plotAreaChanged()
{
    // Marks stand above the highest bars, which may reach the top of the plot area.
    const QRectF bounds = m_chart->plotArea().adjusted(-2, -QFontMetricsF(m_markFont).height() * 2, 2, 2);
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
    update();
}

QRectF ChartBars::boundingRect() const
{
    return m_bounds;
}

void ChartBars::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF plot = m_chart->plotArea();
    const qreal xSpan = m_dates->max() - m_dates->min(), ySpan = m_values->max() - m_values->min();
    if (plot.isEmpty() || xSpan <= 0 || ySpan <= 0)
        return;
    const auto px = [&](qreal x) { return plot.left() + (x - m_dates->min()) / xSpan * plot.width(); };
    const auto py = [&](qreal y) { return plot.bottom() - (y - m_values->min()) / ySpan * plot.height(); };
    const qreal zero = py(0);

    painter->save();
    const QFontMetricsF metrics(m_markFont);
    for (int s = 0; s < 2; ++s) {
        const Series &series = m_series[std::size_t(s)];
        if (!series.shown || series.bars.isEmpty())
            continue;
        const qreal from = m_twoSeries ? (s == 0 ? -PairWidth : 0) : -SingleHalfWidth;
        const qreal to = m_twoSeries ? (s == 0 ? 0 : PairWidth) : SingleHalfWidth;
        const bool outlined = px(to) - px(from) >= 4;

        // Bars thinner than a pixel are still drawn: unsmoothed, each fills at least its pixel column.
        painter->setClipRect(plot);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(outlined ? QPen(series.colour.darker(160), 0) : QPen(Qt::NoPen));
        painter->setBrush(series.colour);
        for (qsizetype i = 0; i < series.bars.size(); ++i) {
            const qreal top = py(series.bars[i].value);
            QRectF bar(QPointF(px(qreal(i) + from), std::min(top, zero)),
                       QPointF(px(qreal(i) + to), std::max(top, zero)));
            if (bar.width() < 1)
                bar.setWidth(1);
            if (bar.height() < 1)
                bar.setHeight(1);
            painter->drawRect(bar);
        }

        painter->setClipping(false);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setFont(m_markFont);
        painter->setPen(Qt::black);
        for (qsizetype i = 0; i < series.bars.size(); i += m_markStride) {
            const double value = series.bars[i].value;
            const QString text = markText(value);
            const qreal width = metrics.horizontalAdvance(text);
            const qreal centre = px(qreal(i) + (from + to) / 2);
            const qreal y = value >= 0 ? py(value) - metrics.descent() - 2 : py(value) + metrics.ascent() + 2;
            painter->drawText(QPointF(centre - width / 2, y), text);
        }
    }
    painter->restore();
}

} // namespace praxo::followup::ui
