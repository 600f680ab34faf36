// The "&Statistiques" tab: the result and measure choices, the bar chart of the chosen series, its printing.
#pragma once

#include "followup/ChartSeries.h"

#include <QWidget>

class QButtonGroup;
class QCategoryAxis;
class QChart;
class QChartView;
class QToolButton;
class QValueAxis;

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Prompter;
}

namespace praxo::followup::ui {

class ChartBars;
class ChartPrintTarget;

class StatisticsPage final : public QWidget
{
    Q_OBJECT

public:
    StatisticsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                   ChartPrintTarget &printTarget, QWidget *parent = nullptr);

    // Clears the selection of "Bilans" and "Mesures" (the main window does it on coming to this tab).
    void resetChoices();
    // Draws the chart of `choice` from the current patient's series, as a click on its item does.
    void draw(const ChartChoice &choice);
    // Draws an already read plan (the bars read before a bad value included).
    void drawPlan(const ChartPlan &plan);
    // "Imprimer le tableau": true when the page was printed.
    bool printChart();

    QButtonGroup *group(const QString &name) const; // "Choix", "choix1", "choix2"
    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }
    QToolButton *printButton() const { return m_print; }
    // The bars drawn, oldest first: the blue series, and the red one for blood pressure.
    ChartBars *bars() const { return m_barsItem; }
    bool secondSeriesShown() const;
    QList<qreal> firstValues() const;
    QList<qreal> secondValues() const;
    // The date under each bar, and those the axis shows (all of them unless they would overlap).
    QStringList dateLabels() const;
    QStringList shownDateLabels() const;
    // The bars whose value is marked above them (all of them unless the marks would overlap).
    int markedBars() const;
    QCategoryAxis *dateAxis() const { return m_dates; }

private:
    void clearOtherGroups(QButtonGroup *clicked);
    // Chooses which dates and marks to show for the plot's width; `force` rebuilds them even if unchanged.
    void layoutLabels(bool force);

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    ChartPrintTarget &m_printTarget;
    QList<QButtonGroup *> m_groups;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    ChartBars *m_barsItem = nullptr;
    bool m_twoSeries = false;
    QStringList m_labels; // one per bar, made distinct
    QCategoryAxis *m_dates = nullptr;
    QValueAxis *m_values = nullptr;
    int m_labelStride = 0;
    int m_markStride = 0;
    bool m_labelsUpright = true;
    bool m_layingOut = false;
    QToolButton *m_print = nullptr;
};

} // namespace praxo::followup::ui
