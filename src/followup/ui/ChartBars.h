// The bars and value marks of the "&Statistiques" chart, painted as one graphics item inside the chart.
#pragma once

#include "followup/ChartSeries.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <array>

class QChart;
class QAbstractAxis;
class QValueAxis;

namespace praxo::followup::ui {

// Qt Charts makes several graphics objects per bar of a bar series, which takes seconds for a series of
// ten thousand entries; this item paints every bar itself, placed by the chart's axes.
class ChartBars final : public QGraphicsItem
{
public:
    struct Series
    {
        QList<Bar> bars;
        QColor colour;
        bool shown = false;
    };

    // A child of `chart`, drawn over its plot area along `dates` (bar i at i) and `values`.
    ChartBars(QChart *chart, QValueAxis *dates, QValueAxis *values);

    // Two series stand side by side, the first on the left.
    void setSeries(const QList<Bar> &first, const QList<Bar> &second, bool twoSeries);
    const Series &series(int index) const { return m_series[std::size_t(index)]; }
    void setColours(const QColor &first, const QColor &second);

    void setMarkFont(const QFont &font)
    {
        m_markFont = font;
        update();
    }
    const QFont &markFont() const { return m_markFont; }
    // Every how many bars a value mark is written (1: every bar).
    void setMarkStride(int stride);
    int markStride() const { return m_markStride; }
    // How many marks are written, both series counted.
    int markCount() const;
    static QString markText(double value);

    // The chart's plot area moved or was resized.
    void plotAreaChanged();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *m_chart;
    QValueAxis *m_dates;
    QValueAxis *m_values;
    std::array<Series, 2> m_series;
    bool m_twoSeries = false;
    QFont m_markFont;
    int m_markStride = 1;
    QRectF m_bounds;
};

} // namespace praxo::followup::ui
