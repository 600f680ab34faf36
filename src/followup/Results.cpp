// Recording the typed results.
#include "Results.h"

#include "FollowupTables.h"
#include "ResultFile.h"
#include "ResultSeries.h"
#include "data/Database.h"
#include "data/Table.h"
#include "notes/MeasurementSeries.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

#include <algorithm>

namespace praxo::followup {

QStringList resultMemoLines(const TypedResults &typed, const QDate &today)
{
    // The block opens with an empty line, the short date and another empty line; each filled box
    // then adds prefix, value as typed and suffix, so "135" typed in the HB box gives "HB:135
    // g/l".
    QStringList lines{QString(), platform::shortDate(today), QString()};
    for (std::size_t i = 0; i < resultBoxes.size(); ++i) {
        if (typed.values[i].isEmpty())
            continue;
        lines << toQString(resultBoxes[i].prefix) + typed.values[i] + toQString(resultBoxes[i].suffix);
    }
    return lines;
}

namespace {

// A plausible range for one series in one unit, used only to judge typed values in unitDoubts.
struct UsualValues
{
    std::u16string_view field;
    std::u16string_view unit; // the values are in this unit only
    double low, high;         // wide: the values a practice meets, the sick included
};

// An entry is used only when its unit folds to the unit of the rule's first conversion, so a
// practice table that keeps a series in another unit leaves that series unjudged.
constexpr UsualValues usualValues[] = {
    {u"GR", u"M/mm3", 2, 7},        {u"GB", u"/mm3", 1000, 30000}, {u"Hb", u"g/l", 50, 200},
    {u"HbA1c", u"%", 4, 15},        {u"VS", u"mm", 1, 150},        {u"TP", u"%", 10, 130},
    {u"Glycémies", u"g/l", 0.4, 4}, {u"Chol", u"g/l", 1, 4},
};

QString frenchNumber(double value)
{
    // Six significant digits with a decimal comma: 0.4 gives "0,4" and 30000 stays "30000".
    return QString::number(value, 'g', 6).replace(u'.', u',');
}

} // namespace

QStringList unitDoubts(const TypedResults &typed, const ResultSeriesMap &map)
{
    QStringList doubts;
    for (std::size_t i = 0; i < resultBoxes.size(); ++i) {
        const QString field = toQString(resultBoxes[i].field);
        const SeriesRule *rule = map.ruleForField(field);
        // Boxes that are empty or hold no readable number are skipped, as are fields the map has
        // no rule for.
        const std::optional<double> value = readLabNumber(typed.values[i]);
        if (!rule || !value)
            continue;
        const auto usual =
            std::find_if(std::begin(usualValues), std::end(usualValues), [&](const UsualValues &u) {
                return toQString(u.field) == field &&
                       ResultSeriesMap::foldedUnit(toQString(u.unit)) == rule->conversions.first().unit;
            });
        // A value inside the usual range, bounds included, raises no doubt.
        if (usual == std::end(usualValues) || (*value >= usual->low && *value <= usual->high))
            continue;
        const QString range = QStringLiteral("habituellement de %1 à %2 %3")
                                  .arg(frenchNumber(usual->low), frenchNumber(usual->high), rule->unit);
        const QString typedText = typed.values[i].trimmed();
        // A value read in a unit converted by factor and offset becomes value × factor + offset,
        // so the usual bounds are mapped back with (bound − offset) / factor; with factor 10 and
        // offset 0 the range 0.4 to 4 becomes 0.04 to 0.4.
        auto within = [&](double factor, double offset) {
            return *value >= (usual->low - offset) / factor && *value <= (usual->high - offset) / factor;
        };
        QString doubt;
        // Index 0 is the series' own unit, so conversions are tried from index 1; the first that
        // fits names the likely unit, and the tenth and tenfold checks run only when none fits.
        for (qsizetype c = 1; c < rule->conversions.size() && doubt.isEmpty(); ++c)
            if (within(rule->conversions[c].factor, rule->conversions[c].offset))
                doubt = QStringLiteral("%1 : %2 semble écrit en %3, alors que la série %1 est en %4 (%5).")
                            .arg(field, typedText, rule->conversions[c].written, rule->unit, range);
        // A tenth of the usual values: for Hb, 50 to 200 g/l becomes 5 to 20, so a typed 13.5 is
        // reported as ten times smaller.
        if (doubt.isEmpty() && within(10, 0))
            doubt =
                QStringLiteral("%1 : %2 est dix fois plus petit que les valeurs de la série %1 en %3 (%4).")
                    .arg(field, typedText, rule->unit, range);
        // Ten times the usual values: for Hb the range becomes 500 to 2000, so a typed 1350 is
        // reported as ten times larger.
        if (doubt.isEmpty() && within(0.1, 0))
            doubt =
                QStringLiteral("%1 : %2 est dix fois plus grand que les valeurs de la série %1 en %3 (%4).")
                    .arg(field, typedText, rule->unit, range);
        if (!doubt.isEmpty())
            doubts << doubt;
    }
    return doubts;
}

namespace {
void postPending(data::Table &table)
{
    // What the doctor typed in the bound boxes is stored on its own, before and whatever the recording.
    table.flushEditors();
    // A table with nothing pending is not posted.
    if (table.isEditing())
        table.post();
}
} // namespace

void recordResults(patients::PracticeTables &tables, const TypedResults &typed, const platform::Clock &clock)
{
    // An open patient is required before either table is touched.
    tables.currentPatient().requireOpen();
    data::Table &ante = tables.ante();
    data::Table &stat = tables.stat();
    postPending(stat);
    postPending(ante);

    const QDate today = clock.today();
    // The memo lines and the series entries both use this one `today`, so the heading and the
    // entries carry the same day.
    const QStringList lines = resultMemoLines(typed, today);
    try {
        // The series entries, the clearance and the memo lines are written under this transaction
        // and committed together at the end.
        data::WriteTransaction tx(tables.database());
        if (!stat.hasRecord()) {
            // The patient's measures record comes into being with the first validation.
            stat.edit();
            stat.post();
        }
        // Entries follow the order of resultBoxes and empty boxes add none; the list goes to
        // appendSeriesEntries even when it is empty.
        QList<QPair<QString, QString>> entries;
        for (std::size_t i = 0; i < resultBoxes.size(); ++i)
            if (!typed.values[i].isEmpty())
                entries.append({toQString(resultBoxes[i].field), typed.values[i]});
        notes::appendSeriesEntries(stat, today, entries);
        // The clearance is not a series: the stored text is replaced, cut to ClearanceSize (10)
        // characters.
        if (!typed.clearance.isEmpty())
            stat.updateStoredText(fields::Clearance,
                                  [&](const QString &) { return typed.clearance.left(ClearanceSize); });
        notes::appendNoteLines(ante, fields::Bilans, lines);
        tx.commit();
    } catch (...) {
        // The cursors hold what was written before the failure: read back what the database kept.
        for (data::Table *t : {&stat, &ante}) {
            try {
                if (t->isEditing())
                    t->cancel();
                t->refresh();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace praxo::followup
