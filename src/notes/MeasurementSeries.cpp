// Writing and reading the measurement series.
#include "MeasurementSeries.h"

#include "StoredText.h"
#include "data/Database.h"
#include "data/Table.h"
#include "platform/FrenchFormat.h"

namespace praxo::notes {

namespace {

const QChar Cr = u'\r';

// The date of an entry as the program writes it, or as an older program wrote it with two digits.
QDate entryDate(QStringView line)
{
    const QString text = line.trimmed().toString();
    QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        d = QDate::fromString(text, QStringLiteral("dd/MM/yy"));
        if (d.isValid() && d.year() < 1930)
            d = d.addYears(100);
    }
    return d;
}

void storeEntries(data::Table &table, const QDate &date, const QList<QPair<QString, QString>> &fieldValues,
                  bool replacing)
{
    if (fieldValues.isEmpty())
        return;
    detail::storePendingRecord(table);
    try {
        data::WriteTransaction tx(table.database());
        // The stored text is read under the record's lock, so an entry another workstation added meanwhile
        // is kept; an entry that goes last is journaled as an append.
        for (const auto &[field, value] : fieldValues)
            table.updateStoredText(field, [&](const QString &stored) {
                return withSeriesEntry(stored, date, value, replacing);
            });
        tx.commit();
    } catch (...) {
        detail::rereadAfterFailure({&table});
        throw;
    }
}

} // namespace

QString withSeriesEntry(const QString &stored, const QDate &date, const QString &value, bool replacing)
{
    const QList<LineSpan> lines = lineSpans(stored);
    const qsizetype pairs = lines.size() / 2; // a last date without its value line is left where it is
    if (replacing) {
        for (qsizetype p = 0; p < pairs; ++p) {
            const LineSpan &dateLine = lines[2 * p], &valueLine = lines[2 * p + 1];
            if (entryDate(QStringView(stored).mid(dateLine.start, dateLine.end - dateLine.start)) == date)
                return stored.left(valueLine.start) + value + stored.mid(valueLine.end);
        }
    }
    const QString entry = seriesEntry(date, value);
    qsizetype insertAt = -1;
    if (lines.size() % 2 == 0) {
        for (qsizetype p = pairs - 1; p >= 0; --p) {
            const LineSpan &dateLine = lines[2 * p];
            const QDate d = entryDate(QStringView(stored).mid(dateLine.start, dateLine.end - dateLine.start));
            if (!d.isValid() || d <= date)
                break;
            insertAt = dateLine.start;
        }
    }
    if (insertAt >= 0)
        return stored.left(insertAt) + entry + stored.mid(insertAt);
    // A series edited by hand may have lost its last break: the new date must not run into the last value.
    const bool atLineStart = stored.isEmpty() || stored.endsWith(Cr) || stored.endsWith(u'\n');
    return stored + (atLineStart ? entry : Cr + entry);
}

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
    storeEntries(table, date, fieldValues, false);
}

void replaceSeriesEntries(data::Table &table, const QDate &date,
                          const QList<QPair<QString, QString>> &fieldValues)
{
    storeEntries(table, date, fieldValues, true);
}

QList<LineSpan> lineSpans(const QString &text)
{
    QList<LineSpan> spans;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != Cr && c != u'\n')
            continue;
        spans.append({start, i});
        if (c == Cr && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        spans.append({start, n});
    return spans;
}

QStringList seriesLines(const QString &text)
{
    QStringList lines;
    for (const LineSpan &line : lineSpans(text))
        lines << text.mid(line.start, line.end - line.start);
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
