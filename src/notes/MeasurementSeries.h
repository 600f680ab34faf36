// The measurement series of stat.DB: entries of a date, a CR, a value as typed and a CR, appended in turn.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
// stored or none.
void appendSeriesEntries(data::Table &table, const QDate &date,
                         const QList<QPair<QString, QString>> &fieldValues);

struct DatedSeriesValue
{
    QDate date;
    QString field, value;
};
// Entries of several dates at once (many reports filed together): each series is written once, its new
// entries in the order given, so that the cost follows what is added rather than the text already stored.
void appendSeriesEntries(data::Table &table, const QList<DatedSeriesValue> &values);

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
