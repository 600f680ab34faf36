// Records of a one-record-per-patient table that share a file number, folded into the one the program shows.
#pragma once

#include "TableDef.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace praxo::data {

class Database;

// `rows` hold the designed fields in table order, oldest record first (the one the program has been showing).
// Memo texts are put end to end in that order (a text repeated word for word is kept once); any other field
// keeps the first value set, and a different value of a later record is named in `notes` (French) as dropped.
QVariantList mergeRecords(const TableDef &def, const QList<QVariantList> &rows, QStringList *notes);

// The French line naming one merge: table, file number, how many records, the values dropped.
QString describeMerge(const TableDef &def, const QVariant &fileNumber, qsizetype records,
                      const QStringList &dropped);

// Merges, in place, every group of records of `def` sharing a link value; one French line per patient in
// `notes`. Runs inside the caller's write transaction.
void mergeDuplicateLinks(Database &db, const TableDef &def, QStringList *notes);

} // namespace praxo::data
