// Folding duplicate per-patient records: nothing the doctors wrote is lost, what could not be kept is named.
#include "DuplicateRecords.h"

#include "Database.h"
#include "FieldValue.h"
#include "Journal.h"
#include "SortKey.h"

#include <QDate>
#include <QSqlQuery>
#include <algorithm>

namespace praxo::data {

namespace {

bool isBlank(const QVariant &v)
{
    // Only a null value or an empty string counts as blank; 0 or false counts as a set value.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString shown(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Whole numbers lose their decimals, so 12.0 is shown as "12" while 3.5 keeps the default
    // form.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

} // namespace

QVariantList mergeRecords(const TableDef &def, const QList<QVariantList> &rows, QStringList *notes)
{
    QVariantList merged;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        // Empty texts and texts equal to one already kept are skipped. A CRLF separator is added
        // only when the text so far does not already end with a line break: "a" and "b" give
        // "a\r\nb", while "a\n" and "b" give "a\nb".
        if (f.isMemo()) {
            QString text;
            QStringList kept;
            for (const QVariantList &row : rows) {
                const QString t = row.value(i).toString();
                if (t.isEmpty() || kept.contains(t))
                    continue;
                kept << t;
                if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
                    text += QStringLiteral("\r\n");
                text += t;
            }
            // When no record has text, the first record's own value is kept, so a null stays null;
            // with no rows at all the result is an empty string.
            merged << (kept.isEmpty() && !rows.isEmpty() ? rows.first().value(i) : QVariant(text));
            continue;
        }
        // Starts as a null of the field's type, so a field blank in every record merges to a typed
        // null.
        QVariant chosen = typedNull(f.type);
        for (const QVariantList &row : rows) {
            const QVariant v = row.value(i);
            if (isBlank(v))
                continue;
            if (isBlank(chosen)) {
                chosen = v;
            } else if (!(v == chosen)) {
                if (notes)
                    *notes << QStringLiteral("« %1 » : « %2 » gardé, « %3 » écarté")
                                  .arg(f.name, shown(chosen), shown(v));
            }
        }
        merged << chosen;
    }
    return merged;
}

QString describeMerge(const TableDef &def, const QVariant &fileNumber, qsizetype records,
                      const QStringList &dropped)
{
    QString line = QStringLiteral("%1, dossier %2 : %3 enregistrements réunis en un")
                       .arg(def.fileName, shown(QVariant(fileNumber.toDouble())))
                       .arg(records);
    // The memo clause is added whenever the table has any memo field, whether or not texts were
    // actually joined.
    const bool memos =
        std::any_of(def.fields.cbegin(), def.fields.cend(), [](const FieldDef &f) { return f.isMemo(); });
    if (memos)
        line += QStringLiteral(", textes mis bout à bout dans l'ordre de leur création");
    if (!dropped.isEmpty())
        line += QStringLiteral(" ; ") + dropped.join(QStringLiteral(" ; "));
    return line + QLatin1Char('.');
}

void mergeDuplicateLinks(Database &db, const TableDef &def, QStringList *notes)
{
    if (def.linkField.isEmpty())
        return;
    const QString table = Database::quote(def.name), link = Database::quote(def.linkField);
    QList<QVariant> shared;
    {
        // Scoped so this query and its result are gone before the per-value queries run.
        QSqlQuery q = db.query();
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
                      "SELECT %1 FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                      .arg(link, table));
        db.exec(q);
        while (q.next())
            shared << q.value(0);
    }
    if (shared.isEmpty())
        return;

    // The id column comes first, so the field values are read at i + 1. The SET list interleaves
    // sort columns in the same order that values are bound below.
    QStringList cols{Database::quote(idColumn())}, sets;
    for (const FieldDef &f : def.fields) {
        cols << Database::quote(f.name);
        sets << Database::quote(f.name) + QStringLiteral(" = ?");
        if (def.hasSortColumn(f.name))
            sets << Database::quote(sortColumn(f.name)) + QStringLiteral(" = ?");
    }
    for (const QVariant &value : shared) {
        QSqlQuery sel = db.query();
        sel.setForwardOnly(true);
        sel.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                        .arg(cols.join(QStringLiteral(", ")), table, link, Database::quote(idColumn())));
        sel.addBindValue(value);
        db.exec(sel);
        QList<qint64> ids;
        QList<QVariantList> rows;
        while (sel.next()) {
            ids << sel.value(0).toLongLong();
            QVariantList row;
            for (int i = 0; i < def.fields.size(); ++i)
                row << storedValue(def.fields[i], sel.value(i + 1));
            rows << row;
        }
        sel.finish();
        QStringList dropped;
        const QVariantList merged = mergeRecords(def, rows, &dropped);

        QSqlQuery upd = db.query();
        upd.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(table, sets.join(QStringLiteral(", ")), Database::quote(idColumn())));
        for (int i = 0; i < def.fields.size(); ++i) {
            upd.addBindValue(merged[i]);
            if (def.hasSortColumn(def.fields[i].name))
                upd.addBindValue(sortKey(merged[i].toString()));
        }
        // The oldest record (lowest id) keeps the merged values, and every other record with the
        // same link value is deleted.
        upd.addBindValue(ids.first());
        db.exec(upd);
        QSqlQuery del = db.query();
        del.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 <> ?")
                        .arg(table, link, Database::quote(idColumn())));
        del.addBindValue(value);
        del.addBindValue(ids.first());
        db.exec(del);
        // A journal entry is written only for tables that have a journal field; the notes line is
        // written either way.
        if (!def.journalField.isEmpty()) {
            JournalEntry e;
            e.action = journal::merge();
            e.table = def.fileName;
            e.fileNumber = value.toDouble();
            e.detail = describeMerge(def, value, rows.size(), dropped);
            db.journal().record(e);
        }
        if (notes)
            *notes << describeMerge(def, value, rows.size(), dropped);
    }
}

} // namespace praxo::data
