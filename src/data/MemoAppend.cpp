// The end of a stored text is tested by the engine on the text itself, in the statement that appends: the
// choice between the possible ends is the engine's, so another workstation's append is never lost.
#include "MemoAppend.h"

#include "DataError.h"
#include "Database.h"
#include "FieldValue.h"
#include "Journal.h"

#include <QList>
#include <QSqlQuery>

namespace praxo::data {

namespace {

bool endsAtLineStart(const QString &text)
{
    return text.isEmpty() || text.endsWith(u'\r') || text.endsWith(u'\n');
}

// Lines end at CR, LF or CR LF alike, as the engine-side test reads them.
bool holdsWholeLine(QStringView text, QStringView line)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i - start == line.size() && text.mid(start, i - start).compare(line, Qt::CaseInsensitive) == 0)
            return true;
        start = i + 1;
    }
    return false;
}

// A LIKE pattern of the texts ending with the last character of `text` (not empty).
QString endingPattern(QStringView text)
{
    const qsizetype n = text.size();
    QStringView last = text.last(1);
    if (n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        last = text.last(2);
    const bool special = last == u"%" || last == u"_" || last == u"\\";
    return (special ? QStringLiteral("%\\") : QStringLiteral("%")) + last.toString();
}

} // namespace

MemoAppend::MemoAppend(Database &db, const TableDef &def, qint64 id, int field, const QVariant &fileNumber)
    : m_db(db), m_def(def), m_id(id), m_field(field), m_fileNumber(fileNumber)
{
}

QString MemoAppend::rewrite(const std::function<QString(const QString &)> &change)
{
    const QString field = m_def.fields[m_field].name;
    WriteTransaction tx(m_db);
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    QSqlQuery &sel =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                          .arg(Database::quote(field), Database::quote(m_def.name),
                               Database::quote(idColumn()), pg ? QStringLiteral(" FOR UPDATE") : QString()));
    sel.addBindValue(m_id);
    m_db.exec(sel);
    if (!sel.next()) {
        sel.finish();
        throw ConflictError(
            QStringLiteral("Cet enregistrement (%1) a été supprimé sur un autre poste.").arg(m_def.fileName));
    }
    const QString stored = sel.value(0).toString();
    sel.finish();
    const QString updated = change(stored);
    QSqlQuery &upd = m_db.prepared(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(Database::quote(m_def.name), Database::quote(field), Database::quote(idColumn())));
    upd.addBindValue(updated);
    upd.addBindValue(m_id);
    m_db.exec(upd);
    upd.finish();
    journalRewrite(stored, updated);
    tx.commit();
    return updated;
}

void MemoAppend::journalRewrite(const QString &stored, const QString &updated)
{
    if (m_def.journalField.isEmpty() || updated == stored)
        return;
    Journal &journal = m_db.journal();
    if (!journal.enabled())
        return;
    JournalEntry e;
    e.table = m_def.fileName;
    e.field = m_def.fields[m_field].name;
    if (!m_fileNumber.isNull())
        e.fileNumber = m_fileNumber.toDouble();
    e.lengthBefore = characterCount(stored);
    e.lengthAfter = characterCount(updated);
    if (updated.startsWith(stored)) {
        // Lines added after the stored text: the hash of what was added, as an append by the engine records
        // it.
        e.action = journal::append();
        e.hash = textHash(updated.mid(stored.size()));
        e.valueAfter = firstWords(updated.mid(stored.size()));
    } else {
        e.action = journal::modification();
        e.hash = textHash(updated);
    }
    journal.record(e);
}

QString MemoAppend::endCondition(const StoredTextEnd &end, bool withLine) const
{
    const QString f = Database::quote(m_def.fields[m_field].name);
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    // The last character is read without counting the text's characters where the engine allows it: SQLite
    // sees a text cast to a blob as its bytes, and CR and LF are single bytes in UTF-8.
    QString atStart = pg ? QStringLiteral("(coalesce(%1, '') = '' OR right(%1, 1) IN (chr(13), chr(10)))")
                         : QStringLiteral("(coalesce(%1, '') = '' OR substr(CAST(%1 AS BLOB), -1) IN "
                                          "(X'0D', X'0A'))");
    atStart = atStart.arg(f);
    QString cond = end.atLineStart ? atStart : QStringLiteral("NOT ") + atStart;
    if (withLine) {
        const QString nl = pg ? QStringLiteral("chr(10)") : QStringLiteral("char(10)");
        const QString cr = pg ? QStringLiteral("chr(13)") : QStringLiteral("char(13)");
        const QString text =
            QStringLiteral("lower(replace(%1 || coalesce(%2, '') || %1, %3, %1))").arg(nl, f, cr);
        const QString wanted = QStringLiteral("lower(%1 || ? || %1)").arg(nl);
        const QString holds = pg ? QStringLiteral("position(%1 in %2) > 0").arg(wanted, text)
                                 : QStringLiteral("instr(%1, %2) > 0").arg(text, wanted);
        cond += (end.holdsLine ? QStringLiteral(" AND ") : QStringLiteral(" AND NOT ")) + holds;
    }
    return cond;
}

MemoAppend::Appended MemoAppend::append(const QString &shown,
                                        const std::function<QString(const StoredTextEnd &)> &added,
                                        const QString &line)
{
    const bool withLine = !line.isEmpty();
    // The end the buffer shows is tried first: unless another workstation changed the text, one statement
    // does the append. Each statement tests the end on the stored text itself, so the choice is the engine's.
    const StoredTextEnd guess{endsAtLineStart(shown), withLine && holdsWholeLine(shown, line)};
    QList<StoredTextEnd> ends{guess};
    for (const bool atLineStart : {true, false})
        for (const bool holdsLine : withLine ? QList<bool>{false, true} : QList<bool>{false}) {
            const StoredTextEnd e{atLineStart, holdsLine};
            if (e.atLineStart != guess.atLineStart || e.holdsLine != guess.holdsLine)
                ends << e;
        }

    const QString table = Database::quote(m_def.name);
    const QString id = Database::quote(idColumn());
    const QString f = Database::quote(m_def.fields[m_field].name);
    WriteTransaction tx(m_db);
    const QString guessed = added(guess);
    if (appendAfterShownText(shown, guess, guessed, line)) {
        tx.commit();
        return {guessed, QVariant(shown + guessed)};
    }
    // On PostgreSQL another workstation may change the end between two statements: try the ends again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (qsizetype k = 0; k < ends.size(); ++k) {
            const StoredTextEnd &end = ends[k];
            const QString text = added(end);
            const QString cond = endCondition(end, withLine);
            if (text.isEmpty()) {
                // Nothing to add for this end: only whether it is the stored one matters.
                QSqlQuery &q = m_db.prepared(
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3").arg(table, id, cond));
                q.addBindValue(m_id);
                if (withLine)
                    q.addBindValue(line);
                m_db.exec(q);
                const bool matched = q.next();
                q.finish();
                if (!matched)
                    continue;
                tx.commit();
                return {};
            }
            QSqlQuery &q = m_db.prepared(
                QStringLiteral(
                    "UPDATE %1 SET %2 = coalesce(%2, '') || ? WHERE %3 = ? AND %4 RETURNING length(%2)")
                    .arg(table, f, id, cond));
            q.addBindValue(text);
            q.addBindValue(m_id);
            if (withLine)
                q.addBindValue(line);
            m_db.exec(q);
            const bool matched = q.next();
            const qint64 lengthAfter = matched ? q.value(0).toLongLong() : -1;
            q.finish();
            if (!matched)
                continue;
            journalAppend(lengthAfter, text);
            tx.commit();
            // The box shows the text plus what was added, unless another workstation changed it meanwhile.
            if (attempt == 0 && k == 0 && characterCount(shown) + characterCount(text) == lengthAfter)
                return {text, QVariant(shown + text)};
            QSqlQuery &sel =
                m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f, table, id));
            sel.addBindValue(m_id);
            m_db.exec(sel);
            std::optional<QVariant> stored;
            if (sel.next())
                stored = storedValue(m_def.fields[m_field], sel.value(0));
            sel.finish();
            return {text, stored};
        }
        QSqlQuery &exists = m_db.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, id));
        exists.addBindValue(m_id);
        m_db.exec(exists);
        const bool found = exists.next();
        exists.finish();
        if (!found)
            throw ConflictError(QStringLiteral("Cet enregistrement (%1) a été supprimé sur un autre poste.")
                                    .arg(m_def.fileName));
    }
    throw ConflictError(
        QStringLiteral("L'enregistrement (%1) change sans cesse sur un autre poste : réessayez.")
            .arg(m_def.fileName));
}

bool MemoAppend::appendAfterShownText(const QString &shown, const StoredTextEnd &end, const QString &text,
                                      const QString &line)
{
    // Reading the stored length back (RETURNING) costs the engines as much again as the append at a
    // megabyte, and counting its characters more still. The usual case needs neither: the stored size, which
    // both engines give without reading the text, proves the box holds the stored text, so the lengths come
    // from the box. The end is still tested on the stored text. Runs inside the caller's transaction; false
    // when nothing was changed.
    if (text.isEmpty())
        return false;
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    const QString f = Database::quote(m_def.fields[m_field].name);
    const QString size = (pg ? QStringLiteral("octet_length(coalesce(%1, ''))")
                             : QStringLiteral("length(CAST(coalesce(%1, '') AS BLOB))"))
                             .arg(f);
    // PostgreSQL counts every character of the text to find its last one; LIKE finds it in one pass. The
    // stored text ending as the box does (an empty one is proven by its size) is the end the box shows.
    const bool withLine = !line.isEmpty();
    const bool lastCharacter = pg && !withLine;
    const QString endTest = !lastCharacter    ? endCondition(end, withLine)
                            : shown.isEmpty() ? QStringLiteral("TRUE")
                                              : QStringLiteral("%1 LIKE ?").arg(f);
    QSqlQuery &q = m_db.prepared(
        QStringLiteral("UPDATE %1 SET %2 = coalesce(%2, '') || ? WHERE %3 = ? AND %4 AND %5 = ?")
            .arg(Database::quote(m_def.name), f, Database::quote(idColumn()), endTest, size));
    q.addBindValue(text);
    q.addBindValue(m_id);
    if (withLine)
        q.addBindValue(line);
    else if (lastCharacter && !shown.isEmpty())
        q.addBindValue(endingPattern(shown));
    q.addBindValue(utf8Size(shown));
    m_db.exec(q);
    const bool done = q.numRowsAffected() == 1;
    q.finish();
    if (!done)
        return false;
    journalAppend(characterCount(shown) + characterCount(text), text);
    return true;
}

void MemoAppend::journalAppend(qint64 lengthAfter, const QString &appended)
{
    if (m_def.journalField.isEmpty())
        return;
    Journal &journal = m_db.journal();
    if (!journal.enabled())
        return;
    JournalEntry e;
    e.action = journal::append();
    e.table = m_def.fileName;
    e.field = m_def.fields[m_field].name;
    if (!m_fileNumber.isNull())
        e.fileNumber = m_fileNumber.toDouble();
    e.lengthAfter = lengthAfter;
    e.lengthBefore = lengthAfter - characterCount(appended);
    e.hash = textHash(appended);
    e.valueAfter = firstWords(appended);
    journal.record(e);
}

} // namespace praxo::data
