// Copies every table of one practice database into another (SQLite to PostgreSQL and back).
#pragma once

#include "TableDef.h"

#include <QTextStream>

namespace praxo::data {

class Database;

struct CopyReport
{
    bool ok = false;
    QString message;    // French
    QStringList merged; // a patient's records held twice in the source, merged into one in the target
};

struct CopyOptions
{
    bool replace = false;
    // When set, a journal row with this action (and detail) for every record copied into a journalled table:
    // a restore says so in each patient's history.
    QString journalAction;
    QString journalDetail;
};

// One transaction on the target: the target is left untouched unless every table's count matches the source
// (less the records merged: a per-patient table holds one record per patient).
// A target whose first table already holds records is refused unless `replace` is set.
// The journal of changes goes along: its rows that the target lacks are added, none is removed.
CopyReport copyDatabase(Database &from, Database &to, const QList<TableDef> &tables, bool replace,
                        QTextStream &out);
CopyReport copyDatabase(Database &from, Database &to, const QList<TableDef> &tables,
                        const CopyOptions &options, QTextStream &out);

} // namespace praxo::data
