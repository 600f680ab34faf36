// Writing and reading the measurement series.
#include "MeasurementSeries.h"

#include "StoredText.h"
#include "data/Database.h"
#include "data/Table.h"
#include "platform/FrenchFormat.h"

#include <QHash>

namespace praxo::notes {

namespace {

const QChar Cr = u'\r';

QString entryAfter(const data::StoredTextEnd &end, const QString &entry)
{
    // A series edited by hand may have lost its last break: the new date must not run into the last value.
    return end.atLineStart ? entry : Cr + entry;
}

} // namespace

QString seriesEntry(const QDate &date, const QString &value)
{
    return platform::shortDate(date) + Cr + value + Cr;
}

void appendSeriesEntry(data::Table &table, const QString &field, const QDate &date, const QString &value)
{
    appendSeriesEntries(table, date, {{field, value}});
}

void appendSeriesEntries(data::Table &table, const QDate &date,
                         const QList<QPair<QString, QString>> &fieldValues)
{
    QList<DatedSeriesValue> values;
    for (const auto &[field, value] : fieldValues)
        values.append({date, field, value});
    appendSeriesEntries(table, values);
}

void appendSeriesEntries(data::Table &table, const QList<DatedSeriesValue> &values)
{
    if (values.isEmpty())
        return;
    // The entries of one series joined: appended one after the other they would give the same text.
    QStringList fields;
    QHash<QString, QString> added;
    for (const DatedSeriesValue &v : values) {
        if (!added.contains(v.field))
            fields.append(v.field);
        added[v.field] += seriesEntry(v.date, v.value);
    }
    detail::storePendingRecord(table);
    try {
        data::WriteTransaction tx(table.database());
        for (const QString &field : std::as_const(fields)) {
            const QString entries = added.value(field);
            table.appendStoredText(field,
                                   [&](const data::StoredTextEnd &end) { return entryAfter(end, entries); });
        }
        tx.commit();
    } catch (...) {
        detail::rereadAfterFailure({&table});
        throw;
    }
}

QStringList seriesLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != Cr && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == Cr && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QList<SeriesEntry> readSeries(const QString &text)
{
    const QStringList lines = seriesLines(text);
    QList<SeriesEntry> entries;
    entries.reserve(lines.size() / 2 + 1);
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        if (i + 1 < lines.size())
            entries.append({lines[i], lines[i + 1], true});
        else
            entries.append({lines[i], QString(), false});
    }
    return entries;
}

} // namespace praxo::notes
