// Writing and reading the measurement series.
#include "MeasurementSeries.h"

#include "StoredText.h"
#include "data/Database.h"
#include "data/Table.h"
#include "platform/FrenchFormat.h"

#include <QHash>
#include <algorithm>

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

void storeEntries(data::Table &table, const QList<DatedSeriesValue> &values, bool replacing)
{
    if (values.isEmpty())
        return;
    // Each series written once, whatever the number of its new entries (many reports filed together).
    QStringList fields;
    QHash<QString, QList<std::pair<QDate, QString>>> added;
    for (const DatedSeriesValue &v : values) {
        if (!added.contains(v.field))
            fields.append(v.field);
        added[v.field].append({v.date, v.value});
    }
    detail::storePendingRecord(table);
    try {
        data::WriteTransaction tx(table.database());
        // The stored text is read under the record's lock, so an entry another workstation added meanwhile
        // is kept; entries that all go last are journaled as an append.
        for (const QString &field : std::as_const(fields)) {
            const QList<std::pair<QDate, QString>> &entries = added[field];
            table.updateStoredText(field, [&](const QString &stored) {
                if (!replacing)
                    return withSeriesEntries(stored, entries);
                QString text = stored;
                for (const auto &[date, value] : entries)
                    text = withSeriesEntry(text, date, value, true);
                return text;
            });
        }
        tx.commit();
    } catch (...) {
        detail::rereadAfterFailure({&table});
        throw;
    }
}

QList<DatedSeriesValue> ofOneDate(const QDate &date, const QList<QPair<QString, QString>> &fieldValues)
{
    QList<DatedSeriesValue> values;
    for (const auto &[field, value] : fieldValues)
        values.append({date, field, value});
    return values;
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

QString withSeriesEntries(const QString &stored, const QList<std::pair<QDate, QString>> &entries)
{
    const QList<LineSpan> lines = lineSpans(stored);
    const qsizetype pairs = lines.size() / 2;
    auto dateOf = [&](qsizetype p) {
        const LineSpan &l = lines[2 * p];
        return entryDate(QStringView(stored).mid(l.start, l.end - l.start));
    };
    // Nothing goes before a date line that cannot be read: the merge starts after the last one.
    qsizetype from = 0;
    bool ordered = lines.size() % 2 == 0;
    for (qsizetype p = 0; ordered && p < pairs; ++p) {
        const QDate d = dateOf(p);
        if (!d.isValid())
            from = p + 1;
        else if (p > from && d < dateOf(p - 1))
            ordered = false; // a series reordered by hand: each entry placed in turn, as typed ones are
    }
    if (!ordered) {
        QString text = stored;
        for (const auto &[date, value] : entries)
            text = withSeriesEntry(text, date, value);
        return text;
    }
    // One pass: the stored entries after `from` and the new ones (in date order, those of one date in the
    // order given) merged, a stored entry first on an equal date, as placing them one by one would give.
    QList<std::pair<QDate, QString>> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const qsizetype mergeStart = from < pairs ? lines[2 * from].start : stored.size();
    QString text = stored.left(mergeStart);
    auto put = [&](const QString &piece) {
        if (!text.isEmpty() && !text.endsWith(Cr) && !text.endsWith(u'\n'))
            text += Cr; // a series edited by hand may have lost its last break
        text += piece;
    };
    qsizetype next = 0;
    for (qsizetype p = from; p < pairs; ++p) {
        const QDate d = dateOf(p);
        for (; next < sorted.size() && sorted[next].first < d; ++next)
            put(seriesEntry(sorted[next].first, sorted[next].second));
        const qsizetype end = p + 1 < pairs ? lines[2 * (p + 1)].start : stored.size();
        put(stored.mid(lines[2 * p].start, end - lines[2 * p].start));
    }
    for (; next < sorted.size(); ++next)
        put(seriesEntry(sorted[next].first, sorted[next].second));
    return text;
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
    storeEntries(table, ofOneDate(date, fieldValues), false);
}

void appendSeriesEntries(data::Table &table, const QList<DatedSeriesValue> &values)
{
    storeEntries(table, values, false);
}

void replaceSeriesEntries(data::Table &table, const QDate &date,
                          const QList<QPair<QString, QString>> &fieldValues)
{
    storeEntries(table, ofOneDate(date, fieldValues), true);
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
