// The journal table, its guards against change, and the rows the data layer writes with each change.
#include "Journal.h"

#include "DataError.h"
#include "Database.h"
#include "TableDef.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace praxo::data {
namespace {

struct Column
{
    const char16_t *name;
    const char *sqlite;
    const char *postgres;
};

// The designed columns, in the order every statement of this file binds them.
constexpr Column columns[] = {
    {u"Référence", "TEXT NOT NULL", "text NOT NULL"},
    {u"Date", "TEXT NOT NULL", "text NOT NULL"},
    {u"Poste", "TEXT", "text"},
    {u"Utilisateur", "TEXT", "text"},
    {u"Action", "TEXT NOT NULL", "text NOT NULL"},
    {u"Table", "TEXT", "text"},
    {u"N°Dossier", "REAL", "double precision"},
    {u"Champ", "TEXT", "text"},
    {u"Longueur avant", "INTEGER", "bigint"},
    {u"Longueur après", "INTEGER", "bigint"},
    {u"Empreinte", "TEXT", "text"},
    {u"Détail", "TEXT", "text"},
    // Added later: a journal made before has them added at the next start (its rows keep them empty).
    {u"Valeur avant", "TEXT", "text"},
    {u"Valeur après", "TEXT", "text"},
};
constexpr int columnCount = int(std::size(columns));
constexpr int firstLaterColumn = 12;

int usedColumns(bool withValues)
{
    return withValues ? columnCount : firstLaterColumn;
}

QString columnList(bool withValues = true)
{
    QStringList names;
    for (int i = 0; i < usedColumns(withValues); ++i)
        names << Database::quote(QString::fromUtf16(columns[i].name));
    return names.join(QStringLiteral(", "));
}

bool hasValueColumns(Database &db)
{
    return db.connection()
        .record(Database::quote(journalTableName()))
        .contains(QString::fromUtf16(columns[firstLaterColumn].name));
}

QString dateText(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

const QString refusal = QStringLiteral("Le journal des modifications ne peut être ni modifié ni effacé.");

// A UUID whose first 48 bits are the time in milliseconds (the layout of version 7): references written
// one after another sort one after another, so the unique index on them grows at its end instead of
// touching a page anywhere in a journal of millions of rows at every post.
QString timeOrderedReference(const QDateTime &when)
{
    const quint64 ms = quint64(when.toMSecsSinceEpoch()) & 0xFFFFFFFFFFFFull;
    QRandomGenerator *random = QRandomGenerator::system();
    const quint64 a = random->generate64(), b = random->generate64();
    const quint64 high = (ms << 16) | 0x7000u | (a & 0x0FFFu);
    const quint64 low = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    const QString h = QStringLiteral("%1").arg(high, 16, 16, QLatin1Char('0'));
    const QString l = QStringLiteral("%1").arg(low, 16, 16, QLatin1Char('0'));
    return h.left(8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-') +
           l.left(4) + QLatin1Char('-') + l.mid(4);
}

// The insert of `rows` journal rows, built once per count.
const QString &insertStatement(qsizetype rows, bool withValues)
{
    thread_local QHash<qsizetype, QString> statements;
    const qsizetype key = withValues ? rows : -rows;
    auto it = statements.constFind(key);
    if (it != statements.constEnd())
        return *it;
    const QString marks =
        QStringLiteral("(?") + QStringLiteral(", ?").repeated(usedColumns(withValues) - 1) + QLatin1Char(')');
    QStringList values;
    for (qsizetype i = 0; i < rows; ++i)
        values << marks;
    return *statements.insert(key, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                       .arg(Database::quote(journalTableName()), columnList(withValues),
                                            values.join(QStringLiteral(", "))));
}

} // namespace

QStringList journalColumns()
{
    QStringList names;
    for (const Column &c : columns)
        names << QString::fromUtf16(c.name);
    return names;
}

QString workstationName()
{
    static const QString name = [] {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("inconnu") : host;
    }();
    return name;
}

QString operatingSystemUser()
{
    static const QString name = [] {
        // The account's own name, whatever the environment says.
        if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        const QString env = qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER"));
        return env.isEmpty() ? QString::number(::geteuid()) : env;
    }();
    return name;
}

namespace {

constexpr quint64 laneBody = 0x7FFF7FFF7FFF7FFFull, laneSign = 0x8000800080008000ull;

// One in each 16-bit lane of `x` that is not zero.
constexpr quint64 nonZeroLanes(quint64 x)
{
    return ((((x & laneBody) + laneBody) | x) & laneSign) >> 15;
}

// Memos reach a megabyte and appends measure them: `hits` counts, in each 16-bit lane, something of four
// UTF-16 units read at once (at most `most` per lane), `unitHits` the same of one unit for the last few.
// The lanes are emptied before any could overflow into the next.
template <typename Hits, typename UnitHits>
qint64 countByLanes(QStringView text, int most, Hits hits, UnitHits unitHits)
{
    const QChar *p = text.data();
    const qsizetype size = text.size();
    const auto sum = [](quint64 lanes) {
        return qint64((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
    };
    const int steps = 0xFFFF / most;
    qint64 total = 0;
    quint64 lanes = 0;
    int pending = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 units;
        std::memcpy(&units, p + i, sizeof units);
        lanes += hits(units);
        if (++pending == steps) {
            total += sum(lanes);
            lanes = 0;
            pending = 0;
        }
    }
    total += sum(lanes);
    for (; i < size; ++i)
        total += unitHits(p[i].unicode());
    return total;
}

} // namespace

qint64 characterCount(const QString &text)
{
    // Each low surrogate ends a character already counted by its high one: a unit is one when its top six
    // bits are 110111.
    constexpr quint64 top6 = 0xFC00FC00FC00FC00ull, low = 0xDC00DC00DC00DC00ull;
    const qint64 lows = countByLanes(
        text, 1, [](quint64 units) { return nonZeroLanes((units & top6) ^ low) ^ 0x0001000100010001ull; },
        [](char16_t u) { return qint64((u & 0xFC00) == 0xDC00); });
    return text.size() - lows;
}

qint64 utf8Size(QStringView text)
{
    // One byte per UTF-16 unit, one more from U+0080 and another from U+0800; a surrogate pair's two units
    // make its four bytes, so surrogates take no third.
    constexpr quint64 from80 = 0xFF80FF80FF80FF80ull, from800 = 0xF800F800F800F800ull;
    constexpr quint64 surrogate = 0xD800D800D800D800ull;
    const qint64 extra = countByLanes(
        text, 2,
        [](quint64 units) {
            const quint64 high = units & from800;
            return nonZeroLanes(units & from80) + (nonZeroLanes(high) & nonZeroLanes(high ^ surrogate));
        },
        [](char16_t u) { return qint64(u >= 0x80) + qint64(u >= 0x800 && (u & 0xF800) != 0xD800); });
    return text.size() + extra;
}

QString firstWords(const QString &text, int words)
{
    const QStringList all = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out = all.mid(0, words).join(QLatin1Char(' '));
    if (out.size() > 80)
        out = out.left(79);
    else if (all.size() <= words)
        return out;
    return out + QChar(0x2026);
}

QString textHash(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void createJournal(Database &db)
{
    const bool pg = db.engine() == Engine::PostgreSQL;
    const QString table = Database::quote(journalTableName());
    QStringList cols;
    cols << Database::quote(idColumn()) +
                (pg ? QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                    // Rows are never deleted, so the plain rowid already grows without reuse; AUTOINCREMENT
                    // would only add a write of its counter to every post.
                    : QStringLiteral(" INTEGER PRIMARY KEY"));
    for (const Column &c : columns)
        cols << Database::quote(QString::fromUtf16(c.name)) + QLatin1Char(' ') +
                    QString::fromLatin1(pg ? c.postgres : c.sqlite);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(table, cols.join(QStringLiteral(", "))));
    // A journal made before the value columns gets them; ADD COLUMN is allowed by its guards, which refuse
    // only a change of its rows.
    const QSqlRecord existing = db.connection().record(table);
    for (int i = firstLaterColumn; i < columnCount; ++i) {
        const QString name = QString::fromUtf16(columns[i].name);
        if (!existing.contains(name))
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(table, Database::quote(name),
                             QString::fromLatin1(pg ? columns[i].postgres : columns[i].sqlite)));
    }
    // Copies and restores bring rows from elsewhere: the reference tells which are already here.
    db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(Database::quote(journalTableName() + QStringLiteral("_reference")), table,
                     Database::quote(QStringLiteral("Référence"))));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4)")
                .arg(Database::quote(journalTableName() + QStringLiteral("_dossier")), table,
                     Database::quote(QStringLiteral("N°Dossier")), Database::quote(QStringLiteral("Date"))));
    if (!pg) {
        for (const char *event : {"UPDATE", "DELETE"})
            db.exec(
                QStringLiteral(
                    "CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                    .arg(Database::quote(journalTableName() + QStringLiteral("_inalterable_") +
                                         QString::fromLatin1(event).toLower()),
                         QString::fromLatin1(event), table,
                         QString(refusal).replace(QLatin1Char('\''), QStringLiteral("''"))));
        return;
    }
    db.exec(QStringLiteral(
                "CREATE OR REPLACE FUNCTION praxo_journal_inalterable() RETURNS trigger LANGUAGE plpgsql "
                "AS $$ BEGIN RAISE EXCEPTION '%1'; END $$")
                .arg(QString(refusal).replace(QLatin1Char('\''), QStringLiteral("''"))));
    const struct
    {
        const char *name, *when;
    } triggers[] = {
        {"JOURNAL_inalterable_ligne", "BEFORE UPDATE OR DELETE ON \"JOURNAL\" FOR EACH ROW"},
        {"JOURNAL_inalterable_table", "BEFORE TRUNCATE ON \"JOURNAL\" FOR EACH STATEMENT"},
    };
    for (const auto &t : triggers) {
        QSqlQuery q = db.query();
        q.prepare(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = ? AND tgrelid = to_regclass(?)"));
        q.addBindValue(QString::fromLatin1(t.name));
        q.addBindValue(table);
        db.exec(q);
        if (q.next())
            continue;
        db.exec(QStringLiteral("CREATE TRIGGER %1 %2 EXECUTE FUNCTION praxo_journal_inalterable()")
                    .arg(Database::quote(QString::fromLatin1(t.name)), QString::fromLatin1(t.when)));
    }
}

Journal::Journal(Database &db) : m_db(db) {}

void Journal::setEnabled(bool on)
{
    m_known = true;
    m_enabled = on;
    m_values = on && hasValueColumns(m_db);
}

bool Journal::enabled()
{
    if (!m_known) {
        m_enabled = m_db.hasTable(journalTableName());
        m_values = m_enabled && hasValueColumns(m_db);
        m_known = true;
    }
    return m_enabled;
}

JournalEntry Journal::stamped() const
{
    JournalEntry e;
    e.when = QDateTime::currentDateTimeUtc();
    e.reference = timeOrderedReference(e.when);
    e.workstation = workstationName();
    e.user = operatingSystemUser();
    return e;
}

void Journal::recordChange(const TableDef &def, const QString &action, const QList<int> &fields,
                           const QVariantList &before, const QVariantList &after)
{
    if (def.journalField.isEmpty() || !enabled())
        return;
    const int key = def.indexOf(def.journalField);
    JournalEntry base = stamped();
    base.action = action;
    base.table = def.fileName;
    if (key >= 0) {
        const QVariant &number = after.value(key).isNull() ? before.value(key) : after.value(key);
        if (!number.isNull())
            base.fileNumber = number.toDouble();
    }
    QList<JournalEntry> rows;
    for (int i : fields) {
        const FieldDef &f = def.fields[i];
        JournalEntry e = base;
        e.reference = timeOrderedReference(e.when);
        e.field = f.name;
        if (f.isText() || f.isMemo()) {
            const QString old = before.value(i).toString(), now = after.value(i).toString();
            e.lengthBefore = characterCount(old);
            e.lengthAfter = characterCount(now);
            e.hash = textHash(now);
        }
        // A short field's values are read as they are; a memo's only by its hash and lengths.
        if (!f.isMemo()) {
            e.valueBefore = before.value(i).toString();
            e.valueAfter = after.value(i).toString();
        }
        e.detail = m_context;
        rows << e;
    }
    if (rows.isEmpty()) {
        base.detail = m_context;
        rows << base; // a record created empty
    }
    insert(rows);
}

void Journal::recordDeletion(const TableDef &def, const QVariant &fileNumber)
{
    if (def.journalField.isEmpty() || !enabled())
        return;
    JournalEntry e = stamped();
    e.action = journal::deletion();
    e.table = def.fileName;
    if (!fileNumber.isNull())
        e.fileNumber = fileNumber.toDouble();
    insert({e});
}

void Journal::record(JournalEntry entry)
{
    if (!enabled())
        return;
    const JournalEntry s = stamped();
    if (entry.reference.isEmpty())
        entry.reference = s.reference;
    if (!entry.when.isValid())
        entry.when = s.when;
    if (entry.workstation.isEmpty())
        entry.workstation = s.workstation;
    if (entry.user.isEmpty())
        entry.user = s.user;
    if (entry.detail.isEmpty())
        entry.detail = m_context;
    insert({entry});
}

void Journal::recordEveryRecord(const TableDef &def, const QString &action, const QString &detail)
{
    if (def.journalField.isEmpty() || !enabled())
        return;
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    // The engine draws each row's reference itself.
    const QString reference =
        pg ? QStringLiteral("gen_random_uuid()::text") : QStringLiteral("lower(hex(randomblob(16)))");
    const JournalEntry s = stamped();
    QSqlQuery q = m_db.query();
    q.prepare(
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3, ?, ?, ?, ?, ?, %4, NULL, NULL, NULL, NULL, ? FROM %5")
            .arg(Database::quote(journalTableName()), columnList(false), reference,
                 Database::quote(def.journalField), Database::quote(def.name)));
    for (const QVariant &v : {QVariant(dateText(s.when)), QVariant(s.workstation), QVariant(s.user),
                              QVariant(action), QVariant(def.fileName), QVariant(detail)})
        q.addBindValue(v);
    m_db.exec(q);
}

void Journal::insert(const QList<JournalEntry> &entries)
{
    if (entries.isEmpty())
        return;
    // One statement for all the rows of a change: one round trip to a server.
    QSqlQuery &q = m_db.prepared(insertStatement(entries.size(), m_values));
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullNumber(QMetaType::fromType<double>());
    const QVariant nullLength(QMetaType::fromType<qlonglong>());
    auto text = [&](const QString &s) { return s.isNull() ? nullText : QVariant(s); };
    for (const JournalEntry &e : entries) {
        q.addBindValue(e.reference);
        q.addBindValue(dateText(e.when));
        q.addBindValue(text(e.workstation));
        q.addBindValue(text(e.user));
        q.addBindValue(e.action);
        q.addBindValue(text(e.table));
        q.addBindValue(e.fileNumber.isNull() ? nullNumber : QVariant(e.fileNumber.toDouble()));
        q.addBindValue(text(e.field));
        q.addBindValue(e.lengthBefore < 0 ? nullLength : QVariant(qlonglong(e.lengthBefore)));
        q.addBindValue(e.lengthAfter < 0 ? nullLength : QVariant(qlonglong(e.lengthAfter)));
        q.addBindValue(text(e.hash));
        q.addBindValue(text(e.detail));
        if (m_values) {
            q.addBindValue(text(e.valueBefore));
            q.addBindValue(text(e.valueAfter));
        }
    }
    m_db.exec(q);
    q.finish();
}

QList<JournalEntry> Journal::forFileNumber(double fileNumber, int limit)
{
    QList<JournalEntry> out;
    if (!enabled())
        return out;
    QSqlQuery q = m_db.query();
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 DESC, %5 DESC LIMIT %6")
                  .arg(columnList(m_values), Database::quote(journalTableName()),
                       Database::quote(QStringLiteral("N°Dossier")), Database::quote(QStringLiteral("Date")),
                       Database::quote(idColumn()))
                  .arg(limit));
    q.addBindValue(fileNumber);
    m_db.exec(q);
    while (q.next()) {
        JournalEntry e;
        e.reference = q.value(0).toString();
        e.when = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        e.workstation = q.value(2).toString();
        e.user = q.value(3).toString();
        e.action = q.value(4).toString();
        e.table = q.value(5).toString();
        e.fileNumber = q.value(6).isNull() ? QVariant() : QVariant(q.value(6).toDouble());
        e.field = q.value(7).toString();
        e.lengthBefore = q.value(8).isNull() ? -1 : q.value(8).toLongLong();
        e.lengthAfter = q.value(9).isNull() ? -1 : q.value(9).toLongLong();
        e.hash = q.value(10).toString();
        e.detail = q.value(11).toString();
        if (m_values) {
            e.valueBefore = q.value(12).toString();
            e.valueAfter = q.value(13).toString();
        }
        out << e;
    }
    return out;
}

} // namespace praxo::data
