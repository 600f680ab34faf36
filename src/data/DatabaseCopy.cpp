// Copy between engines: designed fields are copied, the hidden sort columns computed anew.
#include "DatabaseCopy.h"

#include "DataError.h"
#include "Database.h"
#include "DuplicateRecords.h"
#include "FieldValue.h"
#include "Journal.h"
#include "SortKey.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace praxo::data {
namespace {

qint64 countRows(Database &db, const TableDef &t)
{
    QSqlQuery q(db.connection());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Database::quote(t.name))) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The source's columns for the designed fields; a source made before a field was added gives NULL for it,
// which readField turns into what an older table takes when the field is added to it.
QStringList sourceFields(Database &from, const TableDef &t)
{
    const QSqlRecord source = from.connection().record(Database::quote(t.name));
    QStringList fields;
    for (const FieldDef &f : t.fields)
        fields << (source.contains(f.name) ? Database::quote(f.name) : QStringLiteral("NULL"));
    return fields;
}

// A column selected as the literal NULL (the source lacks the field) takes the field's filledWith
// value when it has one; a real NULL read from an existing column goes through storedValue and
// becomes the field's typed null.
QVariant readField(const FieldDef &f, const QVariant &v, const QString &column)
{
    if (column == QLatin1String("NULL") && !f.filledWith.isEmpty())
        return f.filledWith;
    return storedValue(f, v);
}

// A patient's records that the source holds twice in a one-record-per-patient table, merged ahead of the copy
// (the target accepts one): by link value, with a French line for each.
QHash<double, QVariantList> mergedDuplicates(Database &from, const TableDef &t, QStringList &notes)
{
    // Keyed by link value read as a double; stays empty for a table without a link field, so
    // copyDatabase then folds nothing in it.
    QHash<double, QVariantList> merged;
    if (t.linkField.isEmpty())
        return merged;
    const QString link = Database::quote(t.linkField), table = Database::quote(t.name);
    QSqlQuery dup(from.connection());
    if (!dup.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 HAVING COUNT(*) > 1")
                      .arg(link, table)))
        throw DataError(QStringLiteral("Lecture de %1 impossible.").arg(t.fileName));
    // All shared link values are read before the per-value queries below run on the same
    // connection.
    QList<double> shared;
    while (dup.next())
        shared << dup.value(0).toDouble();
    const QStringList fields = sourceFields(from, t);
    for (double value : shared) {
        QSqlQuery sel(from.connection());
        // Ordered by the id column so the oldest record comes first, which is the one whose values
        // mergeRecords keeps.
        sel.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                        .arg(fields.join(QStringLiteral(", ")), table, link, Database::quote(idColumn())));
        sel.addBindValue(value);
        if (!sel.exec())
            throw DataError(QStringLiteral("Lecture de %1 impossible.").arg(t.fileName));
        QList<QVariantList> rows;
        while (sel.next()) {
            QVariantList row;
            for (int i = 0; i < t.fields.size(); ++i)
                row << readField(t.fields[i], sel.value(i), fields[i]);
            rows << row;
        }
        QStringList dropped;
        merged.insert(value, mergeRecords(t, rows, &dropped));
        // One note per shared link value, listing the values that mergeRecords dropped.
        notes << describeMerge(t, value, rows.size(), dropped);
    }
    return merged;
}

// The source's journal rows that the target does not hold yet (by reference), in the source's order.
qint64 copyJournal(Database &from, Database &to)
{
    // A source with no journal table adds nothing and reports 0.
    if (!from.hasTable(journalTableName()))
        return 0;
    const QString table = Database::quote(journalTableName());
    QStringList cols, marks;
    // A journal written before some columns existed copies the ones it has.
    const QSqlRecord source = from.connection().record(table);
    // Only columns present in both journalColumns and the source are listed, in journalColumns
    // order, so the SELECT and INSERT lists line up.
    for (const QString &c : journalColumns()) {
        if (!source.contains(c))
            continue;
        cols << Database::quote(c);
        marks << QStringLiteral("?");
    }
    QSqlQuery ins(to.connection());
    // A row whose Référence already exists in the target is skipped rather than failing the copy;
    // ON CONFLICT on that column needs a unique index on it in the target.
    if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO NOTHING")
                         .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                              Database::quote(QStringLiteral("Référence")))))
        throw DataError(QStringLiteral("Copie du journal des modifications impossible."));
    QSqlQuery sel(from.connection());
    sel.setForwardOnly(true);
    if (!sel.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                      .arg(cols.join(QStringLiteral(", ")), table, Database::quote(idColumn()))))
        throw DataError(QStringLiteral("Lecture du journal des modifications impossible."));
    qint64 added = 0;
    while (sel.next()) {
        for (int i = 0; i < cols.size(); ++i)
            ins.addBindValue(sel.value(i));
        to.exec(ins);
        // A skipped row affects 0 rows, so only rows actually inserted are counted in the returned
        // total.
        added += ins.numRowsAffected() > 0 ? 1 : 0;
    }
    return added;
}

} // namespace

// Builds options with only replace set; journalAction stays empty, so no per-record journal rows
// are written for the copy.
CopyReport copyDatabase(Database &from, Database &to, const QList<TableDef> &tables, bool replace,
                        QTextStream &out)
{
    CopyOptions options;
    options.replace = replace;
    return copyDatabase(from, to, tables, options, out);
}

CopyReport copyDatabase(Database &from, Database &to, const QList<TableDef> &tables,
                        const CopyOptions &options, QTextStream &out)
{
    const bool replace = options.replace;
    CopyReport report;
    try {
        // Runs before the emptiness check so that every target table exists when countRows queries
        // it; the merge notes it returns are not used here.
        to.createSchema(tables);
        // Only the first table is checked. A failed count (-1) counts as empty. Refusing returns
        // with ok still false.
        if (!replace && !tables.isEmpty() && countRows(to, tables.first()) > 0) {
            report.message =
                QStringLiteral("La base de destination (%1) contient déjà des patients : rien n'a été "
                               "copié. Ajoutez --replace pour la remplacer.")
                    .arg(to.url().describe());
            return report;
        }
        // Every later DataError leaves this scope before the catch below runs, so the destructor
        // rolls back everything written to the target, including the deletions.
        WriteTransaction tx(to);
        for (const TableDef &t : tables) {
            // The deletions are journalled before the DELETE, while the records still exist to be
            // listed.
            if (replace) {
                // Each patient's history says which of its records were replaced, and by what.
                to.journal().recordEveryRecord(t, journal::deletion(),
                                               QStringLiteral("remplacé par %1")
                                                   .arg(options.journalDetail.isEmpty()
                                                            ? from.url().describe()
                                                            : options.journalDetail));
                to.exec(QStringLiteral("DELETE FROM %1").arg(Database::quote(t.name)));
            }
            // A database made before the program had this table (an older backup): nothing to copy.
            if (!from.hasTable(t.name)) {
                // In replace mode this table has already been emptied above, and it is skipped by
                // the count check.
                out << t.fileName << " : absente de la source, laissée vide\n";
                continue;
            }
            const QStringList fields = sourceFields(from, t);
            QStringList cols, marks;
            for (const FieldDef &f : t.fields) {
                cols << Database::quote(f.name);
                marks << QStringLiteral("?");
                // Each field with a sort column is followed by that column, and values are bound
                // later in the same interleaved order.
                if (t.hasSortColumn(f.name)) {
                    cols << Database::quote(sortColumn(f.name));
                    marks << QStringLiteral("?");
                }
            }
            QSqlQuery ins(to.connection());
            if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(Database::quote(t.name), cols.join(QStringLiteral(", ")),
                                      marks.join(QStringLiteral(", ")))))
                throw DataError(QStringLiteral("Copie de %1 impossible.").arg(t.fileName));
            // Read before the stream starts: a server connection reads one result at a time.
            QStringList merges;
            const QHash<double, QVariantList> merged = mergedDuplicates(from, t, merges);
            QSqlQuery sel(from.connection());
            sel.setForwardOnly(true);
            if (!sel.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(fields.join(QStringLiteral(", ")), Database::quote(t.name),
                                   Database::quote(idColumn()))))
                throw DataError(QStringLiteral("Lecture de %1 impossible.").arg(t.fileName));
            QSet<double> copiedMerged;
            // -1 turns off folding for tables without a link field.
            const int link = t.linkField.isEmpty() ? -1 : t.indexOf(t.linkField);
            qint64 n = 0, folded = 0;
            while (sel.next()) {
                QVariantList row;
                for (int i = 0; i < t.fields.size(); ++i)
                    row << readField(t.fields[i], sel.value(i), fields[i]);
                // The first record of a shared link value in id order is replaced by the merged
                // row; each later one is counted in folded and not inserted. Example: three
                // records for file 12 give one insert and folded = 2.
                if (link >= 0 && !row[link].isNull() && merged.contains(row[link].toDouble())) {
                    // The patient's first record carries the merged one; the others are in it.
                    const double number = row[link].toDouble();
                    if (copiedMerged.contains(number)) {
                        ++folded;
                        continue;
                    }
                    copiedMerged.insert(number);
                    row = merged.value(number);
                }
                for (int i = 0; i < t.fields.size(); ++i) {
                    ins.addBindValue(row[i]);
                    if (t.hasSortColumn(t.fields[i].name))
                        ins.addBindValue(sortKey(row[i].toString()));
                }
                to.exec(ins);
                ++n;
            }
            // Releases the source result before countRows sends new queries on that connection.
            sel.finish();
            const qint64 source = countRows(from, t), target = countRows(to, t);
            // Example: 10 source rows with one patient held twice give n = 9 and folded = 1, so
            // source must be 10 and target 9. Without replace, a later table that already held
            // rows in the target fails this check.
            if (source != n + folded || target != n)
                throw DataError(
                    QStringLiteral("Copie de %1 incomplète : %2 enregistrements lus, %3 dans la source, %4 "
                                   "dans la destination. Rien n'a été copié.")
                        .arg(t.fileName)
                        .arg(n + folded)
                        .arg(source)
                        .arg(target));
            out << t.fileName << " : " << n << " enregistrements\n";
            for (const QString &line : merges)
                out << "  " << line << '\n';
            out.flush();
            report.merged << merges;
            // Written only after the counts match, for the records now in the target.
            if (!options.journalAction.isEmpty())
                to.journal().recordEveryRecord(t, options.journalAction, options.journalDetail);
        }
        // The journal is copied last, inside the same transaction, so a failure here also undoes
        // the tables.
        const qint64 journalRows = copyJournal(from, to);
        out << journalTableName() << " : " << journalRows << " lignes ajoutées\n";
        // Nothing is kept in the target until this commit, and ok becomes true only after it.
        tx.commit();
        report.ok = true;
        report.message = QStringLiteral("Copie terminée vers %1.").arg(to.url().describe());
    } catch (const DataError &e) {
        // Only DataError is turned into a report; any other exception leaves this function.
        report.message = e.message();
    }
    return report;
}

} // namespace praxo::data
