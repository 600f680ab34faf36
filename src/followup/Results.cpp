// Recording the typed results.
#include "Results.h"

#include "FollowupTables.h"
#include "data/Database.h"
#include "data/Table.h"
#include "notes/MeasurementSeries.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

namespace praxo::followup {

QStringList resultMemoLines(const TypedResults &typed, const QDate &today)
{
    QStringList lines{QString(), platform::shortDate(today), QString()};
    for (std::size_t i = 0; i < resultBoxes.size(); ++i) {
        if (typed.values[i].isEmpty())
            continue;
        lines << toQString(resultBoxes[i].prefix) + typed.values[i] + toQString(resultBoxes[i].suffix);
    }
    return lines;
}

namespace {
void postPending(data::Table &table)
{
    // What the doctor typed in the bound boxes is stored on its own, before and whatever the recording.
    table.flushEditors();
    if (table.isEditing())
        table.post();
}
} // namespace

void recordResults(patients::PracticeTables &tables, const TypedResults &typed, const platform::Clock &clock)
{
    tables.currentPatient().requireOpen();
    data::Table &ante = tables.ante();
    data::Table &stat = tables.stat();
    postPending(stat);
    postPending(ante);

    const QDate today = clock.today();
    const QStringList lines = resultMemoLines(typed, today);
    try {
        data::WriteTransaction tx(tables.database());
        if (!stat.hasRecord()) {
            // The patient's measures record comes into being with the first validation.
            stat.edit();
            stat.post();
        }
        QList<QPair<QString, QString>> entries;
        for (std::size_t i = 0; i < resultBoxes.size(); ++i)
            if (!typed.values[i].isEmpty())
                entries.append({toQString(resultBoxes[i].field), typed.values[i]});
        notes::appendSeriesEntries(stat, today, entries);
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
