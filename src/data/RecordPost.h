// Writing one record's pending changes, with the rules for a record another workstation changed meanwhile:
// fields changed only there are taken, memo texts are merged, any other field changed on both sides is
// refused. The outcome is a value; the caller decides what the doctor is told.
#pragma once

#include "TableDef.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace praxo::data {

class Database;

// Keeps both texts of a memo changed on two workstations: appended lines simply follow the other text.
QString mergeMemoTexts(const QString &original, const QString &mine, const QString &theirs, bool *keptBoth);

// The edit buffer of one record, as the cursor holds it: the post reads and updates it in place.
struct RecordBuffer
{
    qint64 &id;
    QVariantList &values;   // what the boxes hold
    QVariantList &original; // as read
    QList<bool> &changed;
    QList<bool> &refused; // changed here and on another workstation
};

struct PostResult
{
    enum class Outcome {
        Stored,  // written as it was
        Merged,  // written after taking in another workstation's changes
        Refused, // nothing written: `message` says why, in French
    };
    Outcome outcome = Outcome::Stored;
    QStringList notices; // memo texts kept side by side: the doctor rereads them
    QString message;
    QList<int> reloaded;          // fields of the buffer now holding another value (bound boxes reload)
    bool adoptedExisting = false; // a per-patient record created meanwhile elsewhere took this one's changes

    bool refused() const { return outcome == Outcome::Refused; }
};

// Runs inside the caller's write transaction, together with the journal rows it records; a refused post
// leaves that transaction to be rolled back. Failures of the engine itself are thrown as `DataError`.
class RecordPost
{
public:
    RecordPost(Database &db, const TableDef &def, RecordBuffer buffer);

    // A new record; a per-patient one that exists already takes the changes as an update.
    PostResult insert();
    // The changed fields of the current record.
    PostResult update();

private:
    bool takeExistingRecord(PostResult &result);
    bool tryUpdate();
    // False when the record is gone or a field is refused: `result` then holds the message.
    bool resolveConflict(PostResult &result);
    void reload(PostResult &result, int field);
    QString selectList() const;
    QVariant toSql(const FieldDef &f, const QVariant &v) const;

    Database &m_db;
    const TableDef &m_def;
    RecordBuffer m_buf;
};

} // namespace praxo::data
