// The journal of changes: an append-only table saying who changed which patient record, when and how.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace praxo::data {

class Database;
struct TableDef;

inline QString journalTableName()
{
    return QStringLiteral("JOURNAL");
}

// What a journal row records.
namespace journal {
inline QString creation()
{
    return QStringLiteral("création");
}
inline QString modification()
{
    return QStringLiteral("modification");
}
inline QString append()
{
    return QStringLiteral("ajout");
}
inline QString deletion()
{
    return QStringLiteral("suppression");
}
inline QString import()
{
    return QStringLiteral("import");
}
inline QString restore()
{
    return QStringLiteral("restauration");
}
inline QString merge()
{
    return QStringLiteral("fusion");
}
// A field added to a table made before it, when an older practice is opened.
inline QString fieldAdded()
{
    return QStringLiteral("champ ajouté");
}
// How the rows of a laboratory report's filing start their detail.
inline QString labFiling()
{
    return QStringLiteral("Compte rendu de laboratoire classé");
}
} // namespace journal

// One row. Lengths are in characters (code points, as SQL's length() counts them) and -1 when not a text.
// The hash is the SHA-256 of the UTF-8 text: of the whole new value, except for an append ("ajout"), where
// it is the hash of the appended text alone, so that an append done by the engine itself costs no re-read
// of the memo (its lengths come from length() of the stored field and of the appended text).
struct JournalEntry
{
    QString reference; // unique across workstations and copies
    QDateTime when;    // UTC
    QString workstation;
    QString user;
    QString action;
    QString table; // the table's file name ("CONSULT.DB")
    QVariant fileNumber;
    QString field;
    qint64 lengthBefore = -1;
    qint64 lengthAfter = -1;
    QString hash;
    QString detail;
    // A short field's value before and after the change, as stored; for an append, its first words. Empty
    // for a memo's change (its hash says it) and in rows written before the journal kept them.
    QString valueBefore;
    QString valueAfter;
};

// The first words of an appended text, on one line, for the history ("…" when there is more).
QString firstWords(const QString &text, int words = 8);

// This computer's host name and the login name of the account running the program, found once.
QString workstationName();
QString operatingSystemUser();

// The journal's designed columns, in table order (copies name them).
QStringList journalColumns();

qint64 characterCount(const QString &text);
// The size of the text in UTF-8, as both engines store it (and give it without reading a long text).
qint64 utf8Size(QStringView text);
QString textHash(const QString &text);

// Creates the table, its indexes and the triggers that refuse any UPDATE or DELETE of its rows (on both
// engines; TRUNCATE too on PostgreSQL). Runs inside the caller's write transaction; idempotent.
void createJournal(Database &db);

// The writer the data layer uses inside the transaction of each change.
class Journal
{
public:
    explicit Journal(Database &db);

    // False on a database whose schema predates the journal (nothing is written there).
    bool enabled();
    void setEnabled(bool on);

    // A change of one record: `before` and `after` hold the table's designed fields; `fields` the indexes
    // of those that changed (or were given, for a creation).
    void recordChange(const TableDef &def, const QString &action, const QList<int> &fields,
                      const QVariantList &before, const QVariantList &after);
    void recordDeletion(const TableDef &def, const QVariant &fileNumber);
    // One row per record of the table, written by the engine: an import or a restore of thousands of
    // records costs one statement.
    void recordEveryRecord(const TableDef &def, const QString &action, const QString &detail);
    // One row of its own (a merge of two records, a whole-table event).
    void record(JournalEntry entry);
    // Newest first.
    QList<JournalEntry> forFileNumber(double fileNumber, int limit = 5000);

    // What the rows written meanwhile without a detail of their own are about (a laboratory report filed);
    // empty when nothing is said. JournalDetail sets it for a scope.
    void setContext(const QString &detail) { m_context = detail; }
    QString context() const { return m_context; }

private:
    void insert(const QList<JournalEntry> &entries);
    JournalEntry stamped() const;

    Database &m_db;
    bool m_known = false;
    bool m_enabled = false;
    bool m_values = false; // the table has the value columns (a database not yet brought up to date has not)
    QString m_context;
};

// Names what the rows journalled in its scope are about; the earlier context comes back after it.
class JournalDetail
{
public:
    JournalDetail(Journal &journal, const QString &detail) : m_journal(journal), m_saved(journal.context())
    {
        journal.setContext(detail);
    }
    ~JournalDetail() { m_journal.setContext(m_saved); }
    JournalDetail(const JournalDetail &) = delete;
    JournalDetail &operator=(const JournalDetail &) = delete;

private:
    Journal &m_journal;
    QString m_saved;
};

} // namespace praxo::data
