// The "Paramètres" boxes of the "&Bilans et Mesures" tab and the recording of what is typed in them.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

class ResultSeriesMap;

struct ResultBox
{
    std::u16string_view box; // object name of the entry box
    std::u16string_view label;
    std::u16string_view field; // stat.DB series
    std::u16string_view prefix;
    std::u16string_view suffix; // the results-memo line is prefix + value + suffix
};

// In the order of the tab and of the recording.
inline constexpr std::array<ResultBox, 8> resultBoxes{{
    {u"GR", u"GR (X1 000 000)", u"GR", u"GR:", u" M/mm3"},
    {u"GB", u"GB", u"GB", u"GB:", u" /mm3"},
    {u"HB", u"Hb (g/l)", u"Hb", u"HB:", u" g/l"},
    {u"HBA1C", u"HbA1c (%)", u"HbA1c", u"HBA1c:", u" %"},
    {u"VS", u"VS", u"VS", u"Vs:", u" à 1 h"},
    {u"TP", u"TP", u"TP", u"TP:", u""},
    {u"GLYC", u"Glyc. (g/l)", u"Glycémies", u"Glyc.:", u" g/l"},
    {u"CHOL", u"Chol.(g/l)", u"Chol", u"Chol:", u" g/l"},
}};

inline constexpr std::u16string_view ClearanceBox = u"clearance";
inline constexpr std::u16string_view ClearanceLabel = u"Clearance";
inline constexpr int ClearanceSize = 10;

// What the nine boxes hold, as typed.
struct TypedResults
{
    std::array<QString, resultBoxes.size()> values;
    QString clearance;
};

// The lines "Valider" adds to the results memo: the date heading, then one line per filled box.
QStringList resultMemoLines(const TypedResults &typed, const QDate &today);

// A typed value that looks written in another unit than its series' own: in the values usual for the
// series once read in a unit the series' table converts from, or a tenth or ten times those values. One
// French line per such value; a series the table does not describe, or in a unit whose usual values are
// not known, is not judged.
QStringList unitDoubts(const TypedResults &typed, const ResultSeriesMap &map);

// "Valider": the date heading and the lines into ANTE.DB `Bilans`, an entry into each filled box's series
// and the clearance into stat.DB. All of it is written or none (a DataError is thrown then).
void recordResults(patients::PracticeTables &tables, const TypedResults &typed, const platform::Clock &clock);

} // namespace praxo::followup
