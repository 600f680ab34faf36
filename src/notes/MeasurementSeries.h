// The measurement series of stat.DB: entries of a date, a CR, a value as typed and a CR, appended in turn.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <utility>

namespace praxo::data {
class Table;
}

namespace praxo::notes {

// One entry as written: the date line, CR, the value exactly as typed, CR.
QString seriesEntry(const QDate &date, const QString &value);

// Appends one entry to the series `field` of the current patient's record of `table` (stat.DB), creating
// the record when the patient has none. The entry goes after the text as stored now, so an entry another
// workstation added meanwhile is kept.
void appendSeriesEntry(data::Table &table, const QString &field, const QDate &date, const QString &value);

// Several series of the same record at once (the systolic and diastolic pressures): either every entry is
// stored or none. Each entry goes in its date's place (see withSeriesEntry).
void appendSeriesEntries(data::Table &table, const QDate &date,
                         const QList<QPair<QString, QString>> &fieldValues);

struct DatedSeriesValue
{
    QDate date;
    QString field, value;
};
// Entries of several dates at once (many reports filed together): each series is written once, each entry in
// its date's place, so that the cost follows what is stored and added once, not once per entry.
void appendSeriesEntries(data::Table &table, const QList<DatedSeriesValue> &values);

// The same, but the value of the first entry already stored at `date` in a series is replaced rather than
// a second entry added (a corrected laboratory report); a series without an entry of that date gains one.
void replaceSeriesEntries(data::Table &table, const QDate &date,
                          const QList<QPair<QString, QString>> &fieldValues);

// The series text with an entry of `date` in its date's place: after the last entry dated on or before it
// (an entry of the same date stays first), whatever order the values arrive in. A date line that cannot be
// read stops the search: nothing goes before it. With `replacing`, the first entry of that date has its
// value replaced instead. The rest of the text is kept as stored.
QString withSeriesEntry(const QString &stored, const QDate &date, const QString &value,
                        bool replacing = false);

// The series text with each entry placed as withSeriesEntry would place them one after the other, in one
// pass.
QString withSeriesEntries(const QString &stored, const QList<std::pair<QDate, QString>> &entries);

// Where a line of a text starts and ends (before its break); lines end at CR, LF or CR LF alike, and an
// empty piece after the last break is not a line.
struct LineSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
};
QList<LineSpan> lineSpans(const QString &text);

// The lines of a series: the text split at CR, LF or CR LF alike; an empty piece after the last break is
// not a line, while empty lines inside the text are kept (a value typed empty by hand).
QStringList seriesLines(const QString &text);

struct SeriesEntry
{
    QString date;
    QString value;
    bool complete = true; // false for a last date line that has no value line after it
};

// The lines read in pairs, date then value, oldest first.
QList<SeriesEntry> readSeries(const QString &text);

} // namespace praxo::notes
