// The margins dialog.
#include "TMarges.h"

#include "platform/Prompter.h"
#include "prescriptions/Composer.h"
#include "prescriptions/PrintFonts.h"
#include "shell/SettingsStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace praxo::prescriptions::ui {
namespace {

// One track bar's look: its caption with an "&" mnemonic, the slider's object name, its range and
// steps, and the tick spacing that scaleLabels also reads to choose which values to print.
struct BarDef
{
    QStringView label;
    QStringView objectName;
    int minimum;
    int maximum;
    int singleStep;
    int pageStep;
    int tickInterval;
};

// How the dialog shows each margin row, in their declared order.
constexpr BarDef barDefs[TMarges::BarCount] = {
    {u"&Marge Gauche", u"margeGauche", 0, 600, 50, 50, 50},
    {u"&Marge Droite", u"margeDroite", 0, 600, 50, 50, 50},
    {u"&Marge Inférieure", u"margeBas", 0, 600, 50, 50, 50},
    {u"&Espacement des caractères", u"espacement", 100, 500, 1, 2, 25},
    {u"&Interligne", u"interligne", 100, 200, 1, 2, 10},
};
// Build-time guard that barValue may index shell::marginRows with every Bar from 0 to BarCount - 1
// and read an int member there; a row count that no longer matches the bars stops the build.
static_assert(std::size(shell::marginRows) == TMarges::BarCount &&
                  platform::rowsHold<int>(shell::marginRows, 0, TMarges::BarCount),
              "one track bar for each margin row");

// The settings field a bar edits; loadValues and takeBarPositions both go through it, so reading
// and writing use one mapping. The bar number is not range-checked.
int shell::MarginSettings::*barValue(int bar)
{
    return platform::rowMember<int>(shell::marginRows[bar]);
}

// The scale under a bar: every tick value for the margins, the two ends for the scales.
QWidget *scaleLabels(const BarDef &def, QWidget *parent)
{
    auto *scale = new QWidget(parent);
    auto *row = new QHBoxLayout(scale);
    row->setContentsMargins(0, 0, 0, 0);
    QFont small = scale->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    // A bar whose step equals its tick spacing labels every tick: 0, 50 … 600 gives 13 labels.
    // Otherwise the step is the whole range, so espacement prints only 100 and 500, and the next
    // value, 900, ends the loop.
    const bool everyTick = def.singleStep == def.tickInterval;
    for (int v = def.minimum; v <= def.maximum;
         v += everyTick ? def.tickInterval : def.maximum - def.minimum) {
        auto *label = new QLabel(QString::number(v), scale);
        label->setFont(small);
        label->setAlignment(Qt::AlignCenter);
        // A stretch before every label but the first spreads the labels from end to end under the
        // bar.
        if (v > def.minimum)
            row->addStretch();
        row->addWidget(label);
    }
    return scale;
}

} // namespace

TMarges::TMarges(platform::Prompter &prompter, QWidget *parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TMarges"));
    setWindowTitle(QStringLiteral("Marges (mm)"));

    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < BarCount; ++i) {
        const BarDef &def = barDefs[i];
        auto *bar = new QSlider(Qt::Horizontal, this);
        bar->setObjectName(def.objectName.toString());
        bar->setRange(def.minimum, def.maximum);
        bar->setSingleStep(def.singleStep);
        bar->setPageStep(def.pageStep);
        bar->setTickInterval(def.tickInterval);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setMinimumWidth(360);
        auto *label = new QLabel(def.label.toString(), this);
        label->setBuddy(bar);
        bar->setAccessibleName(QString(def.label.toString()).remove(QLatin1Char('&')));
        auto *value = new QLabel(this);
        value->setObjectName(def.objectName.toString() + QStringLiteral("Valeur"));
        // Sized for the widest reading, so the row does not resize as the value text changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000,0 mm")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The text follows every move of the bar; with the label as context object, the connection
        // ends with the label.
        connect(bar, &QSlider::valueChanged, value,
                [value, which = Bar(i)](int v) { value->setText(valueText(which, v)); });
        // valueChanged fires only on a change, so the text for the starting position is set here.
        value->setText(valueText(Bar(i), bar->value()));
        auto *barRow = new QHBoxLayout;
        barRow->addWidget(bar, 1);
        barRow->addWidget(value);
        layout->addWidget(label);
        layout->addLayout(barRow);
        layout->addWidget(scaleLabels(def, this));
        m_bars[std::size_t(i)] = bar;
        m_values[std::size_t(i)] = value;
    }

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    // Only OK copies the bar positions into m_result; any other close leaves m_result as
    // loadValues set it.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeBarPositions();
        accept();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QString TMarges::valueText(Bar which, int value)
{
    // The layout counts in dots of the 300 dpi page; the foot margin weighs four dots a step.
    const double dotsToMm = 25.4 / printResolution;
    switch (which) {
    case MargeGauche:
    case MargeDroite:
        // The French locale gives a decimal comma. With printResolution at 300, a left margin of
        // 50 reads 50 × 25.4 / 300 = 4.23, shown as "4,2 mm".
        return QLocale(QLocale::French).toString(value * dotsToMm, 'f', 1) + QStringLiteral(" mm");
    case MargeBas:
        // At 300 dpi a foot margin of 50 reads 4 × 50 × 25.4 / 300 = 16.93, shown as "16,9 mm".
        return QLocale(QLocale::French).toString(4 * value * dotsToMm, 'f', 1) + QStringLiteral(" mm");
    case Espacement:
    case Intervalle:
    case BarCount:
        break;
    }
    // Both scales, and BarCount, fall through to a per-cent reading such as "120 %".
    return QStringLiteral("%1 %").arg(value);
}

void TMarges::loadValues(const shell::MarginSettings &values)
{
    // m_result is set before the bars, so a close without OK returns exactly the loaded values,
    // even one the slider clamped; only OK takes the clamped position.
    m_result = values;
    for (int i = 0; i < BarCount; ++i)
        m_bars[std::size_t(i)]->setValue(values.*barValue(i));
}

void TMarges::takeBarPositions()
{
    for (int i = 0; i < BarCount; ++i)
        m_result.*barValue(i) = m_bars[std::size_t(i)]->value();
}

// exec's result is not read: current and the settings are updated after either way of closing, and
// on a failed write current already holds the new values.
void TMarges::editMargins(shell::MarginSettings &current, QSettings &settings)
{
    loadValues(current);
    exec();
    current = m_result;
    if (!shell::writeMarginsGroup(settings, current))
        m_prompter.notify(
            applicationCaption(),
            QStringLiteral("Les marges n'ont pas pu être enregistrées dans les réglages ; elles "
                           "restent en vigueur jusqu'à la fermeture du programme."),
            platform::Icon::Critical);
}

} // namespace praxo::prescriptions::ui
