// A cursor on one table with the record semantics the forms rely on: browse, edit, insert, post, cancel,
// ordered moves, exact and nearest key search, and a master-detail link.
#pragma once

#include "MemoAppend.h"
#include "RecordPost.h"
#include "TableDef.h"

#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace praxo::data {

class Database;

class Table : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table(Database &db, const TableDef &def, QObject *parent = nullptr);
    ~Table() override;

    const TableDef &def() const { return m_def; }
    Database &database() { return m_db; }

    void open();  // positions on the first record; opening an open table does nothing
    void close(); // a pending change is dropped
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // The current record is kept when the order changes.
    void setOrder(const QStringList &fields);
    QStringList order() const { return m_order; }

    // How a detail follows its master's moves: its record read at once (the forms show it), or only when
    // the detail is next used (a record read only to be appended to, which can hold a megabyte).
    enum class Follow { AtOnce, WhenUsed };

    // Follow `master`: only records whose `field` equals the master's are seen, a record started here
    // takes the master's value, and a pending change here is posted before the master moves.
    void setMaster(Table *master, const QString &field, Follow follow = Follow::AtOnce);
    // A detail that follows when used reads the master's record here; nothing when it is current already.
    void catchUp();

    // Moves post a pending change first (and stop with the error if the post is refused).
    void first();
    void last();
    bool next();  // false at the last record (nothing moves)
    bool prior(); // false at the first record
    void refresh();
    // Refresh, then the next (prior) record, announced once: followers read the new patient once, not twice.
    // When there is nothing to move to, the refreshed record is announced as refresh() would.
    bool refreshThenNext();
    bool refreshThenPrior();

    bool hasRecord() const { return m_hasRecord; }
    bool isEmpty() const { return !m_hasRecord && m_state != State::Insert; }

    // Exact search on the leading fields of the current order; false leaves the cursor where it was.
    bool findKey(const QVariantList &values);
    // The first record at or after the (partial) key in the current order; the last record when all are
    // before.
    void findNearest(const QVariantList &values);
    // Exact search on one field whatever the order (a file number); false leaves the cursor where it was.
    bool locate(const QString &field, const QVariant &value);

    QVariant value(const QString &field) const;
    QString text(const QString &field) const;
    // Puts the table into edit mode when browsing, as typing in a bound control does.
    void setValue(const QString &field, const QVariant &value);

    void edit(); // on an empty table (or a detail without a record) this starts a new record
    void insert();
    // Validating: every pending value is written, also one that was refused as changed on another workstation
    // (the doctor, told so, validates again). A per-patient record that another workstation created meanwhile
    // receives this one's changes instead of being created twice.
    void post();
    // What a move does: a value refused as changed on another workstation is dropped (the other workstation's
    // stays), the rest is posted.
    void postOnLeaving();
    void cancel();
    void remove();

    bool isModified() const { return m_modified; }
    // Bound boxes write what they hold into the buffer (posting does this too).
    void flushEditors() { Q_EMIT aboutToPost(); }
    qint64 recordId() const { return m_id; }

    // Reads the stored text of a field of the current record, lets `change` compute the new text from it
    // and writes it back in one write transaction: another workstation's append is never lost.
    QString updateStoredText(const QString &field, const std::function<QString(const QString &)> &change);

    // Appends to the stored text of a field of the current record in one statement done by the engine, so a
    // memo of a megabyte never travels: `added` gives the text for the stored text's end (and, with a
    // non-empty `line`, for whether the stored text holds that line). Another workstation's append is never
    // lost; what the bound boxes hold is posted first. Journaled as an append in the same transaction.
    // Returns the appended text.
    QString appendStoredText(const QString &field, const std::function<QString(const StoredTextEnd &)> &added,
                             const QString &line = {});

    // Up to `count` records from the current one on, in the current order (grids page through these).
    QList<QVariantList> rowsFromCurrent(int count, const QStringList &fields);

Q_SIGNALS:
    void currentChanged(); // another record, or the same one re-read
    void stateChanged();
    void valueChanged(const QString &field);     // a field of the buffer was set
    void aboutToMove();                          // details post their pending change
    void aboutToPost();                          // bound boxes write what they hold
    void conflictNotice(const QString &message); // a post kept another workstation's text beside ours

private:
    // The field's index, once the record exists and what the boxes hold is posted.
    int storeTypedTextFirst(const QString &field);
    void loadRow(const QSqlQuery &q);
    void clearRecord();
    QString selectList() const;
    QString filterSql() const;
    void bindFilter(QSqlQuery &q) const;
    QStringList keyColumns() const;
    QVariantList currentKey() const;
    QVariant keyValue(const QString &field, const QVariant &v) const;
    // The edit buffer as the post reads and updates it.
    RecordBuffer buffer();
    // The file number the journal rows of this record carry (null when the table keeps no journal).
    QVariant journalFileNumber() const;
    // The buffer and its original both hold what is now stored; bound boxes are told.
    void takeStoredValue(int field, const QVariant &stored);
    bool fetchOne(const QString &where, const QVariantList &binds, bool descending);
    void reload();
    void reread();
    bool refreshThenMove(bool forward);
    void checkBrowse();
    void followMaster();
    QVariant masterValue() const;
    QVariant convertIn(const FieldDef &f, const QVariant &v) const;
    QVariant toSql(const FieldDef &f, const QVariant &v) const;

    Database &m_db;
    TableDef m_def;
    State m_state = State::Inactive;
    QStringList m_order;
    Table *m_master = nullptr;
    QString m_linkField;
    Follow m_follow = Follow::AtOnce;
    bool m_behindMaster = false; // the master moved; the record here is not read yet
    bool m_hasRecord = false;
    qint64 m_id = -1;
    QVariantList m_values;   // the buffer
    QVariantList m_original; // as read
    bool m_modified = false;
    QList<bool> m_changed;
    QList<bool> m_refused; // changed here and on another workstation: written only by post()
    qint64 m_previousId = -1;
};

} // namespace praxo::data
