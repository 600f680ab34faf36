// Copies every table of one practice database into another (SQLite to PostgreSQL and back).
#pragma once

#include "TableDef.h"

#include <QTextStream>

namespace praxo::data {

class Database;

struct CopyReport
{
    bool ok = false;
    QString message;     // French
    QStringList merged;  // a patient's records held twice in the source, merged into one in the target
};

// One transaction on the target: the target is left untouched unless every table's count matches the source
// (less the records merged: a per-patient table holds one record per patient).
// A target whose first table already holds records is refused unless `replace` is set.
CopyReport copyDatabase(Database &from, Database &to, const QList<TableDef> &tables, bool replace, QTextStream &out);

} // namespace praxo::data
