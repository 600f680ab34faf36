// The statistics tab and its chart.
#include "StatisticsPage.h"

#include "ChartBars.h"
#include "ChartPrinting.h"
#include "followup/ChartSeries.h"
#include "followup/FollowupTables.h"
#include "followup/ResultSeries.h"
#include "gui/WidgetHelpers.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"

#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLinearGradient>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace praxo::followup::ui {

namespace {

// The date axis keeps one category per distinct text, but two measures of one day are two bars: later
// copies of a date get invisible zero-width spaces so that each stays a category of its own.
QStringList distinctLabels(const QList<Bar> &first, const QList<Bar> &second)
{
    // There is one label per bar position, up to the longer series; past the end of the first
    // series the label comes from the second. Dates A, A, B give "A", "A" plus one spacer, and
    // "B".
    const qsizetype count = std::max(first.size(), second.size());
    QStringList labels;
    labels.reserve(count);
    QHash<QString, int> seen;
    seen.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QString label = i < first.size() ? first[i].label : second[i].label;
        if (label.isNull())
            label = QStringLiteral("");
        // The count before incrementing gives the spacers: none for the first copy, one for the
        // second, two for the third.
        const int copies = seen[label]++;
        if (copies > 0)
            label += QString(copies, QChar(0x200B));
        labels << label;
    }
    return labels;
}

// Removes the spacers, so readers of the labels get the plain dates.
QString withoutSpacers(QString label)
{
    return label.remove(QChar(0x200B));
}

// Every how many bars a label of `extent` pixels can be shown without overlapping the next.
int strideFor(qsizetype count, qreal extent, qreal plotWidth)
{
    // With no bars every label would be kept.
    if (count <= 0)
        return 1;
    // With 600 pixels and 20 bars, each slot is 30; a 50-pixel label needs 50 × 1.2 / 30 = 2, so
    // every second one is shown.
    const qreal slot = plotWidth / qreal(count);
    return std::max(1, int(std::ceil(extent * 1.2 / slot)));
}

} // namespace

// There is one group box and one exclusive button group per chart group, with button ids numbered
// by position; the "choix3" group goes in the second column.
StatisticsPage::StatisticsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                               ChartPrintTarget &printTarget, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter), m_printTarget(printTarget)
{
    setObjectName(QStringLiteral("statistique"));

    auto *choices = new QVBoxLayout;
    // The series filed from the laboratories' results in a column of their own: in one column with the
    // others they would not fit the window's height.
    auto *more = new QVBoxLayout;
    for (const ChartGroup &g : chartGroups) {
        auto *box = new QGroupBox(toQString(g.caption), this);
        box->setObjectName(toQString(g.name));
        box->setToolTip(toQString(g.hint));
        auto *buttons = new QButtonGroup(box);
        buttons->setObjectName(toQString(g.name));
        auto *column = new QVBoxLayout(box);
        int id = 0;
        for (const ChartChoice *choice : chartChoicesOf(g.name)) {
            auto *radio = new QRadioButton(toQString(choice->item), box);
            // The blood-pressure item has no caption of its own: readers get the chart's title.
            radio->setAccessibleName(choice->item.empty() ? toQString(choice->title) : radio->text());
            buttons->addButton(radio, id++);
            column->addWidget(radio);
            // Clearing the other groups first leaves one radio checked across all groups, the one
            // whose chart is drawn.
            connect(radio, &QAbstractButton::clicked, this, [this, buttons, choice] {
                clearOtherGroups(buttons);
                draw(*choice);
            });
        }
        (g.name == std::u16string_view(u"choix3") ? more : choices)->addWidget(box);
        // Kept in chartGroups order; group() finds them by object name.
        m_groups << buttons;
    }
    m_print = new QToolButton(this);
    m_print->setObjectName(QStringLiteral("SpeedButton1"));
    m_print->setToolTip(QStringLiteral("Imprimer le tableau"));
    m_print->setAccessibleName(m_print->toolTip());
    m_print->setText(m_print->toolTip());
    m_print->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    // Without a print icon in the theme, the button shows its text instead.
    m_print->setToolButtonStyle(m_print->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_print->setFocusPolicy(Qt::StrongFocus);
    connect(m_print, &QToolButton::clicked, this, [this] { printChart(); });
    choices->addWidget(m_print, 0, Qt::AlignHCenter);
    choices->addStretch();

    m_chart = new QChart;
    m_chart->legend()->hide();
    // In object mode 0 to 1 spans the chart's own height, so the background runs from white at the
    // top to grey at the bottom.
    QLinearGradient background(0, 0, 0, 1);
    background.setCoordinateMode(QGradient::ObjectMode);
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(192, 192, 192));
    m_chart->setBackgroundBrush(background);
    m_chart->setPlotAreaBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setDropShadowEnabled(true);

    m_dates = new QCategoryAxis;
    m_dates->setObjectName(QStringLiteral("Dates"));
    m_dates->setTitleText(QStringLiteral("Dates"));
    m_dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dates->setGridLineVisible(false);
    // Which dates fit is decided here (layoutLabels); a date is never shortened to "...".
    m_dates->setTruncateLabels(false);
    // Bar i is centred on value i, so the axis starts half a slot before the first bar; an empty
    // chart shows -0.5 to 0.5.
    m_dates->setStartValue(-0.5);
    m_dates->setRange(-0.5, 0.5);
    m_chart->addAxis(m_dates, Qt::AlignBottom);
    m_values = new QValueAxis;
    m_values->setRange(0, 1);
    m_chart->addAxis(m_values, Qt::AlignLeft);

    m_barsItem = new ChartBars(m_chart, m_dates, m_values);
    m_barsItem->setColours(Qt::blue, Qt::red);
    // After a resize the bars are placed again, and the labels are laid out unforced, which does
    // nothing when no stride or angle changed.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        m_barsItem->plotAreaChanged();
        layoutLabels(false);
    });

    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_view = new QChartView(m_chart, panel);
    m_view->setObjectName(QStringLiteral("Chart1"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setAccessibleName(QStringLiteral("Tableau"));
    m_view->setMinimumSize(400, 300);
    (new QVBoxLayout(panel))->addWidget(m_view);

    more->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(more);
    layout->addWidget(panel, 1);
}

QButtonGroup *StatisticsPage::group(const QString &name) const
{
    for (QButtonGroup *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

bool StatisticsPage::secondSeriesShown() const
{
    return m_barsItem->series(1).shown;
}

QList<qreal> StatisticsPage::firstValues() const
{
    QList<qreal> values;
    for (const Bar &b : m_barsItem->series(0).bars)
        values << b.value;
    return values;
}

QList<qreal> StatisticsPage::secondValues() const
{
    QList<qreal> values;
    for (const Bar &b : m_barsItem->series(1).bars)
        values << b.value;
    return values;
}

QStringList StatisticsPage::dateLabels() const
{
    QStringList labels;
    for (const QString &l : m_labels)
        labels << withoutSpacers(l);
    return labels;
}

QStringList StatisticsPage::shownDateLabels() const
{
    QStringList labels;
    for (const QString &l : m_dates->categoriesLabels())
        labels << withoutSpacers(l);
    return labels;
}

int StatisticsPage::markedBars() const
{
    return m_barsItem->markCount();
}

namespace {
// An exclusive group will not uncheck its checked button, so exclusivity is lifted for the uncheck
// and then restored.
void clearSelection(QButtonGroup *group)
{
    if (QAbstractButton *checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}
} // namespace

// Only these two groups are cleared; the others keep their checked radio.
void StatisticsPage::resetChoices()
{
    clearSelection(group(QStringLiteral("Choix")));
    clearSelection(group(QStringLiteral("choix1")));
}

void StatisticsPage::clearOtherGroups(QButtonGroup *clicked)
{
    for (QButtonGroup *g : m_groups)
        if (g != clicked)
            clearSelection(g);
}

void StatisticsPage::draw(const ChartChoice &choice)
{
    ChartPlan plan;
    // When planning fails, the chart keeps what it showed before.
    if (!gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"),
                         [&] { plan = planChart(choice, m_tables); }))
        return;
    // The series' one unit on the chart, as beside its box.
    const ResultSeriesMap map = ResultSeriesMap::forDisplay(platform::practiceFolder());
    const SeriesRule *rule = map.ruleForField(toQString(choice.field));
    // The title gets an empty unit when no rule covers the field.
    plan.title = chartTitle(choice, rule ? rule->unit : QString());
    drawPlan(plan);
    // The error is shown after drawing, so whatever the plan did hold stays on screen.
    if (plan.error)
        m_prompter.notify(QStringLiteral("PRAXO 2006"), *plan.error, platform::Icon::Critical);
}

void StatisticsPage::drawPlan(const ChartPlan &plan)
{
    m_chart->setTitle(plan.title);
    m_twoSeries = plan.twoSeries;
    const QList<Bar> &first = plan.first.bars;
    // A plan that is not two series draws no second series, whatever plan.second holds.
    const QList<Bar> second = plan.twoSeries ? plan.second.bars : QList<Bar>();
    m_barsItem->setSeries(first, second, plan.twoSeries);
    m_labels = distinctLabels(first, second);

    // Bars stand on zero; room is left above the highest for its mark.
    qreal low = 0, high = 0;
    for (const QList<Bar> *bars : {&first, &second})
        for (const Bar &b : *bars)
            low = std::min(low, b.value), high = std::max(high, b.value);
    // With values from 0 to 50, room is 5 and the range is 0 to 55; from -20 to 0 it is -22 to 0;
    // with all zeros it is 0 to 1.1.
    if (high == low)
        high = low + 1;
    const qreal room = (high - low) * 0.1;
    m_values->setRange(low < 0 ? low - room : 0, high > 0 ? high + room : 0);
    m_values->applyNiceNumbers();
    // Five labels give -0.5 to 4.5, one slot per bar.
    m_dates->setRange(-0.5, std::max<qreal>(0.5, qreal(m_labels.size()) - 0.5));

    // Forced, because the labels are new even when the strides come out as before.
    layoutLabels(true);
}

void StatisticsPage::layoutLabels(bool force)
{
    // Guards against layoutLabels being entered again while it rebuilds the axis below.
    if (m_layingOut)
        return;
    qreal width = m_chart->plotArea().width();
    // Before the chart has a plot area, the width is guessed from the view, at least 200 pixels.
    if (width <= 0)
        width = std::max(200, m_view->width() - 120);
    const qsizetype count = m_labels.size();

    const QFontMetricsF dateMetrics(m_dates->labelsFont());
    bool upright = true;
    qreal widest = 0;
    // If even labels turned on end (one line height each) do not fit, they are not measured
    // upright. Otherwise 10 labels, the widest 60 pixels, need 720 and stay upright in 800.
    if (count * dateMetrics.height() * 1.2 <= width) {
        for (const QString &l : m_labels)
            widest = std::max(widest, dateMetrics.horizontalAdvance(l));
        upright = count * widest * 1.2 <= width;
    } else {
        upright = false;
    }
    // Turned labels are spaced by their line height and upright ones by the widest label.
    const int labelStride = strideFor(count, upright ? widest : dateMetrics.height(), width);

    // Marks are numbers: the longest one, written in zeros, is as wide as any of them.
    qsizetype longest = 1;
    for (int s = 0; s < 2; ++s)
        for (const Bar &b : m_barsItem->series(s).bars)
            longest = std::max(longest, ChartBars::markText(b.value).size());
    const qreal markWidth = QFontMetricsF(m_barsItem->markFont()).horizontalAdvance(QString(longest, u'0'));
    // With two series there are twice as many marks sharing the width.
    const int markStride = strideFor(count * (m_twoSeries ? 2 : 1), markWidth, width);

    if (!force && labelStride == m_labelStride && markStride == m_markStride && upright == m_labelsUpright)
        return;
    m_layingOut = true;
    m_labelStride = labelStride;
    m_markStride = markStride;
    m_labelsUpright = upright;
    // The axis is rebuilt from scratch: 7 labels with a stride of 3 keep those at positions 0, 3
    // and 6, each on its bar.
    for (const QString &l : m_dates->categoriesLabels())
        m_dates->remove(l);
    m_dates->setLabelsAngle(upright ? 0 : -90);
    for (qsizetype i = 0; i < count; i += labelStride)
        m_dates->append(m_labels[i], qreal(i));
    m_barsItem->setMarkStride(markStride);
    m_layingOut = false;
}

bool StatisticsPage::printChart()
{
    QString error;
    // With no printer, a message appears only when beginChart gave an error text.
    QPrinter *printer = m_printTarget.beginChart(m_chart->title(), &error);
    if (!printer) {
        if (!error.isEmpty())
            m_prompter.notify(QStringLiteral("PRAXO 2006"), error, platform::Icon::Critical);
        return false;
    }
    const bool printed = paintChartPage(*m_chart, *printer, &error);
    // The print target is told whether the page was painted before any error is shown.
    m_printTarget.chartEnded(printed);
    if (!printed)
        m_prompter.notify(QStringLiteral("PRAXO 2006"), error, platform::Icon::Critical);
    return printed;
}

} // namespace praxo::followup::ui
