// The "&Statistiques" choices and the reading of a series into bars, with the error that stops a drawing.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>

namespace praxo::patients {
class PracticeTables;
}

namespace praxo::followup {

struct ChartGroup
{
    std::u16string_view name; // the radio group's object name
    std::u16string_view caption;
    std::u16string_view hint;
};

inline constexpr std::array<ChartGroup, 4> chartGroups{{
    {u"Choix", u"Bilans", u"Click simple"},
    {u"choix3", u"Autres bilans", u"Click simple"},
    {u"choix1", u"Mesures", u"Click simple"},
    {u"choix2", u"Tension", u""},
}};

struct ChartChoice
{
    std::u16string_view group;
    std::u16string_view item; // the radio item's caption
    std::u16string_view title;
    std::u16string_view field;       // drawn in blue
    std::u16string_view secondField; // drawn in red beside it; empty for one series
};

inline constexpr std::array<ChartChoice, 18> chartChoices{{
    {u"Choix", u"GR", u"Globules rouges (M/mm3)", u"GR", u""},
    {u"Choix", u"GB", u"Globules blancs", u"GB", u""},
    {u"Choix", u"Hb", u"Hémoglobine", u"Hb", u""},
    {u"Choix", u"HbA1c", u"HbA1c (%)", u"HbA1c", u""},
    {u"Choix", u"VS", u"VS", u"VS", u""},
    {u"Choix", u"TP", u"TP (%)", u"TP", u""},
    {u"Choix", u"Glyc.", u"Glycémie (g/l)", u"Glycémies", u""},
    {u"Choix", u"Chol.", u"Cholestérol (g/l)", u"Chol", u""},
    // The series of the program's own table (SUIVI), filed from the laboratories' results.
    {u"choix3", u"Créat.", u"Créatinine", u"Créatinine", u""},
    {u"choix3", u"DFG", u"DFG estimé", u"DFG", u""},
    {u"choix3", u"LDL", u"Cholestérol LDL", u"LDL", u""},
    {u"choix3", u"TSH", u"TSH", u"TSH", u""},
    {u"choix3", u"INR", u"INR", u"INR", u""},
    {u"choix3", u"PSA", u"PSA", u"PSA", u""},
    {u"choix3", u"Ferritine", u"Ferritine", u"Ferritine", u""},
    {u"choix1", u"Poids", u"Poids", u"Poids", u""},
    {u"choix1", u"Taille", u"Taille", u"Taille", u""},
    {u"choix2", u"", u"Tension Artérielle", u"Max", u"Min"},
}};

QList<const ChartChoice *> chartChoicesOf(std::u16string_view group);

// A number written with "." whatever the workstation: optional sign, digits, optional point and decimals,
// optional exponent, blanks around ignored. Nothing else (no comma, no "inf", no overflow).
std::optional<double> parseChartNumber(QStringView text);
// "'%s' n'est pas une valeur en virgule flottante correcte".
QString notAFloatMessage(const QString &text);

struct Bar
{
    QString label; // the entry's date line, as stored
    double value = 0;
};

struct SeriesBars
{
    QList<Bar> bars;                // the complete pairs read before any error
    std::optional<QString> badLine; // the value line that stopped the reading ("" when missing)
    bool drawable = false;          // at least 2 lines: a shorter series draws nothing
};

// Reads a series text pair by pair, stopping at the first value that is not a number.
SeriesBars readBars(const QString &seriesText);

struct ChartPlan
{
    QString title;
    bool twoSeries = false;
    SeriesBars first;
    SeriesBars second;
    // The message of the value that stopped the drawing; the bars read before it are drawn.
    std::optional<QString> error;
};

// The chart's title with the series' unit: the unit the title gives, if any, is replaced by `unit` (the
// series' own, as the results table says it); without a unit the title is the choice's.
QString chartTitle(const ChartChoice &choice, const QString &unit);

// What a click on `choice` draws from the given series texts.
ChartPlan planChart(const ChartChoice &choice, const QString &firstText,
                    const QString &secondText = QString());
// The same from the current patient's stat.DB record.
ChartPlan planChart(const ChartChoice &choice, patients::PracticeTables &tables);

} // namespace praxo::followup
