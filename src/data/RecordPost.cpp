// A post is one guarded UPDATE: only what this workstation changed must still be as it read it. When another
// workstation got there first, the record is read again, its changes are taken in, and the update is tried
// again.
#include "RecordPost.h"

#include "DataError.h"
#include "Database.h"
#include "FieldValue.h"
#include "Journal.h"
#include "SortKey.h"

#include <QSqlQuery>

namespace praxo::data {

namespace {

// The extra isNull test keeps a null value apart from a stored zero or empty text, which QVariant
// equality alone may count as equal; every "did it change" decision in this file goes through this
// test.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a == b && a.isNull() == b.isNull();
}

} // namespace

// When `mine` only extends `original`, the extension goes after `theirs` and `keptBoth` stays
// false. For example, original "A\r\n", mine "A\r\nB" and theirs "A\r\nC" give "A\r\nC\r\nB",
// because neither side ends or starts with a line break. Any other edit on this side keeps both
// whole texts, theirs first, under a separator line, and sets `keptBoth`.
QString mergeMemoTexts(const QString &original, const QString &mine, const QString &theirs, bool *keptBoth)
{
    *keptBoth = false;
    if (mine.startsWith(original)) {
        // This workstation only added lines: they go after the other workstation's text.
        QString added = mine.mid(original.size());
        // Nothing added here means this side kept the original text, so the other workstation's
        // text wins as it is.
        if (added.isEmpty())
            return theirs;
        // A measurement series ends its entries with a lone CR: that is a line end too.
        if (!theirs.isEmpty() && !theirs.endsWith(QLatin1Char('\n')) && !theirs.endsWith(QLatin1Char('\r')) &&
            !added.startsWith(QLatin1Char('\r')) && !added.startsWith(QLatin1Char('\n')))
            added.prepend(QStringLiteral("\r\n"));
        return theirs + added;
    }
    *keptBoth = true;
    // Only a final LF counts as a line end here; the separator line must start on a line of its
    // own.
    QString merged = theirs;
    if (!merged.isEmpty() && !merged.endsWith(QLatin1Char('\n')))
        merged += QStringLiteral("\r\n");
    return merged +
           QStringLiteral(
               "----- Texte saisi sur ce poste pendant qu'un autre poste modifiait ces notes -----\r\n") +
           mine;
}

// The buffer's members are references to the cursor's own lists, so every change made here is what
// the cursor shows afterwards.
RecordPost::RecordPost(Database &db, const TableDef &def, RecordBuffer buffer)
    : m_db(db), m_def(def), m_buf(buffer)
{
}

// The id column comes first, so field i of the definition is column i + 1 of a row;
// `takeExistingRecord` and `resolveConflict` read the rows this way.
QString RecordPost::selectList() const
{
    QStringList cols{Database::quote(idColumn())};
    for (const FieldDef &f : m_def.fields)
        cols << Database::quote(f.name);
    return cols.join(QStringLiteral(", "));
}

QVariant RecordPost::toSql(const FieldDef &f, const QVariant &v) const
{
    return v.isNull() ? typedNull(f) : storedValue(f, v);
}

// Each field index is listed once, even when `takeExistingRecord` and a later conflict both
// replace the same field.
void RecordPost::reload(PostResult &result, int field)
{
    if (!result.reloaded.contains(field))
        result.reloaded << field;
}

// All fields are written, including nulls, and each field with a sort column also gets its sort
// key. RETURNING gives the new id, and no row comes back when the per-patient ON CONFLICT clause
// skipped the insert.
PostResult RecordPost::insert()
{
    PostResult result;
    QStringList cols, marks;
    QVariantList binds;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        cols << Database::quote(f.name);
        marks << QStringLiteral("?");
        binds << toSql(f, m_buf.values[i]);
        if (m_def.hasSortColumn(f.name)) {
            cols << Database::quote(sortColumn(f.name));
            marks << QStringLiteral("?");
            binds << sortKey(m_buf.values[i].toString());
        }
    }
    // A patient has one record in a per-patient table: when another workstation created it since this one
    // looked, nothing is inserted and the changes made here go into that record instead.
    const bool onePerPatient = !m_def.linkField.isEmpty();
    QSqlQuery &q = m_db.prepared(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4 RETURNING %5")
            .arg(Database::quote(m_def.name), cols.join(QStringLiteral(", ")),
                 marks.join(QStringLiteral(", ")),
                 onePerPatient
                     ? QStringLiteral(" ON CONFLICT (%1) DO NOTHING").arg(Database::quote(m_def.linkField))
                     : QString(),
                 Database::quote(idColumn())));
    for (const QVariant &b : binds)
        q.addBindValue(b);
    m_db.exec(q);
    // A returned row is the only sign that a row was created, because DO NOTHING raises no error.
    const bool inserted = q.next();
    if (inserted)
        m_buf.id = q.value(0).toLongLong();
    q.finish();
    if (inserted) {
        // The journal lists only fields given a value; null fields and empty texts or memos are
        // left out.
        QList<int> given;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            const bool text = m_def.fields[i].isText() || m_def.fields[i].isMemo();
            if (!m_buf.values[i].isNull() && !(text && m_buf.values[i].toString().isEmpty()))
                given << i;
        }
        m_db.journal().recordChange(m_def, journal::creation(), given, m_buf.original, m_buf.values);
        return result;
    }
    // Without a link field there is no ON CONFLICT clause, so a missing row is an engine failure,
    // not a race.
    if (!onePerPatient)
        throw DataError(QStringLiteral("Erreur de la base de données : enregistrement non créé."));
    // The row that blocked the insert can be deleted before this select reads it; the post is then
    // refused.
    if (!takeExistingRecord(result)) {
        result.outcome = PostResult::Outcome::Refused;
        result.message = QStringLiteral("L'enregistrement (%1) de ce dossier vient d'être créé puis "
                                        "supprimé sur un autre poste : réessayez.")
                             .arg(m_def.fileName);
        return result;
    }
    // Fields replaced by `takeExistingRecord` are carried over so the boxes reload them. A stored
    // result becomes Merged because another workstation's record took the changes; a refusal stays
    // a refusal.
    PostResult updated = update();
    updated.adoptedExisting = true;
    for (int field : std::as_const(result.reloaded))
        reload(updated, field);
    if (updated.outcome == PostResult::Outcome::Stored)
        updated.outcome = PostResult::Outcome::Merged;
    return updated;
}

// Loads the record the link value already has and adopts its id. Fields not changed here take its
// stored values. Changed fields keep the empty record's values as their originals, so `tryUpdate`
// fails on any of them the other workstation filled, and `resolveConflict` then decides.
bool RecordPost::takeExistingRecord(PostResult &result)
{
    const int link = m_def.indexOf(m_def.linkField);
    QSqlQuery &q =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(selectList(), Database::quote(m_def.name), Database::quote(m_def.linkField)));
    q.addBindValue(toSql(m_def.fields[link], m_buf.values[link]));
    m_db.exec(q);
    if (!q.next()) {
        q.finish();
        return false;
    }
    m_buf.id = q.value(0).toLongLong();
    QVariantList stored;
    for (int i = 0; i < m_def.fields.size(); ++i)
        stored << storedValue(m_def.fields[i], q.value(i + 1));
    q.finish();
    // What this workstation set stays a change against the empty record it started from, so that the usual
    // rules apply: memo texts go after the other workstation's, another value set there is a conflict.
    m_buf.changed[link] = false;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_buf.changed[i])
            continue;
        m_buf.original[i] = stored[i];
        if (!sameValue(m_buf.values[i], stored[i])) {
            m_buf.values[i] = stored[i];
            reload(result, i);
        }
    }
    return true;
}

// Each failed try is followed by one conflict resolution, so the guarded UPDATE runs at most 6
// times and `resolveConflict` at most 5 before the post is refused.
PostResult RecordPost::update()
{
    PostResult result;
    // Another workstation may change the record between our read and our write: merge and try again.
    for (int attempt = 0; !tryUpdate(); ++attempt) {
        if (attempt >= 5) {
            result.outcome = PostResult::Outcome::Refused;
            result.message = QStringLiteral("L'enregistrement (%1) change sans cesse sur un autre poste : "
                                            "réessayez.")
                                 .arg(m_def.fileName);
            return result;
        }
        if (!resolveConflict(result))
            return result;
        // Once any conflict has been resolved, the outcome stays Merged even when the next try
        // succeeds at once.
        result.outcome = PostResult::Outcome::Merged;
    }
    // After a conflict, `original` holds what was stored just before this write, so the journal
    // records the change against that.
    QList<int> changed;
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (m_buf.changed[i])
            changed << i;
    m_db.journal().recordChange(m_def, journal::modification(), changed, m_buf.original, m_buf.values);
    return result;
}

// For example, with Name (which has a sort column) and Notes changed: UPDATE t SET Name = ?,
// NameSort = ?, Notes = ? WHERE id = ? AND Name <op> ? AND Notes <op> ?, where <op> is the
// operator `nullSafeEquals` gives. The binds follow that order: the set values, the id, then the
// values as read.
bool RecordPost::tryUpdate()
{
    QStringList sets, conds;
    QVariantList setBinds, condBinds;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (!m_buf.changed[i])
            continue;
        const FieldDef &f = m_def.fields[i];
        sets << Database::quote(f.name) + QStringLiteral(" = ?");
        setBinds << toSql(f, m_buf.values[i]);
        if (m_def.hasSortColumn(f.name)) {
            sets << Database::quote(sortColumn(f.name)) + QStringLiteral(" = ?");
            setBinds << sortKey(m_buf.values[i].toString());
        }
        // Only what this post changes must still be as it was read.
        conds << Database::quote(f.name) + m_db.nullSafeEquals() + QStringLiteral("?");
        condBinds << toSql(f, m_buf.original[i]);
    }
    // A buffer with nothing changed counts as written, without a statement.
    if (sets.isEmpty())
        return true;
    QSqlQuery &q = m_db.prepared(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                                     .arg(Database::quote(m_def.name), sets.join(QStringLiteral(", ")),
                                          Database::quote(idColumn()), conds.join(QStringLiteral(" AND "))));
    for (const QVariant &b : setBinds)
        q.addBindValue(b);
    q.addBindValue(m_buf.id);
    for (const QVariant &b : condBinds)
        q.addBindValue(b);
    m_db.exec(q);
    // No row affected means the record is gone or a guarded field differs; `resolveConflict` tells
    // the two apart.
    const int affected = q.numRowsAffected();
    q.finish();
    return affected > 0;
}

// Rereads the record by id and compares each field with the value as read. A field changed only
// there is taken. A field changed only here is kept. The same value on both sides needs nothing.
// Memos are merged. Any other field changed on both sides is refused. Setting `original` to the
// stored value lets the next `tryUpdate` guard against what is stored now.
bool RecordPost::resolveConflict(PostResult &result)
{
    QSqlQuery &q =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(selectList(), Database::quote(m_def.name), Database::quote(idColumn())));
    q.addBindValue(m_buf.id);
    m_db.exec(q);
    if (!q.next()) {
        q.finish();
        result.outcome = PostResult::Outcome::Refused;
        result.message = QStringLiteral("Cet enregistrement (%1) a été supprimé sur un autre poste : vos "
                                        "modifications ne peuvent pas y être enregistrées.")
                             .arg(m_def.fileName);
        return false;
    }
    QVariantList stored;
    for (int i = 0; i < m_def.fields.size(); ++i)
        stored << storedValue(m_def.fields[i], q.value(i + 1));
    q.finish();
    QStringList unresolved;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        const bool theyChanged = !sameValue(stored[i], m_buf.original[i]);
        if (!m_buf.changed[i]) {
            // What the other workstation changed elsewhere in the record is shown from now on.
            if (theyChanged) {
                m_buf.values[i] = stored[i];
                m_buf.original[i] = stored[i];
                reload(result, i);
            }
            continue;
        }
        if (!theyChanged)
            continue;
        // If this is not the case, the buffer's value differs from the stored one, so the field
        // must be merged or refused.
        if (sameValue(stored[i], m_buf.values[i])) {
            // Both workstations wrote the same: nothing to decide.
        } else if (f.isMemo()) {
            bool keptBoth = false;
            m_buf.values[i] = mergeMemoTexts(m_buf.original[i].toString(), m_buf.values[i].toString(),
                                             stored[i].toString(), &keptBoth);
            if (keptBoth)
                result.notices
                    << QStringLiteral(
                           "« %1 » a été modifié en même temps sur un autre poste : les deux textes "
                           "sont conservés, celui de l'autre poste d'abord. Relisez-les.")
                           .arg(f.name);
            reload(result, i);
        } else {
            // `original` now equals the stored value, so validating again overwrites the other
            // workstation's value. `Table::postOnLeaving` drops a refused value instead when the
            // doctor moves away.
            unresolved << f.name;
            m_buf.refused[i] = true;
        }
        m_buf.original[i] = stored[i];
    }
    if (unresolved.isEmpty())
        return true;
    result.outcome = PostResult::Outcome::Refused;
    result.message =
        QStringLiteral("Ce dossier a été modifié sur un autre poste depuis que vous l'avez ouvert "
                       "(%1). Rien n'a été enregistré ; vos saisies restent affichées : validez à "
                       "nouveau pour les enregistrer à la place de celles de l'autre poste, ou "
                       "annulez-les en changeant de dossier.")
            .arg(unresolved.join(QStringLiteral(", ")));
    return false;
}

} // namespace praxo::data
