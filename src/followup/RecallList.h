// The practice's recall list: every patient with an overdue item of the calendar on a given day, and its
// export for a French spreadsheet.
#pragma once

#include "VaccinationCalendar.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class QTextStream;

namespace praxo::data {
class Database;
}

namespace praxo::followup {

struct RecallRow
{
    double fileNumber = 0;
    QString name; // "NOM Prénom"
    QDate birth;
    QString age;
    QString item;
    QDate dueSince;
    QString reason;
};

// One row per overdue item, by name then date. The whole practice is read in three statements: the
// identities, the acts and the vaccination memos.
QList<RecallRow> overdueRecalls(data::Database &db, const VaccinationCalendar &calendar, const QDate &day);

// UTF-8 with its byte-order mark (so that a spreadsheet does not read it as Windows-1252), fields separated
// by semicolons, CR LF line ends.
QByteArray recallCsv(const QList<RecallRow> &rows);
// Written whole or not at all; false with the French reason.
bool writeRecallCsv(const QString &path, const QList<RecallRow> &rows, QString *error);

// "praxo32 --rappels [--au JJ/MM/AAAA] [--csv FICHIER]": the list on the console, and the file when asked.
int runRecallCommand(data::Database &db, const VaccinationCalendar &calendar, const QDate &day,
                     const QString &csvPath, QTextStream &out);

} // namespace praxo::followup
