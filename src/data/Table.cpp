// The cursor: every move is one indexed query in the current order, so its cost does not grow with the table.
#include "Table.h"

#include "DataError.h"
#include "Database.h"
#include "FieldValue.h"
#include "Journal.h"
#include "MemoAppend.h"
#include "RecordPost.h"
#include "SortKey.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace praxo::data {

// The first listed order is the default. `clearRecord` sizes all buffer lists to the field count
// before anything reads them.
Table::Table(Database &db, const TableDef &def, QObject *parent) : QObject(parent), m_db(db), m_def(def)
{
    m_order = def.orders.isEmpty() ? QStringList() : def.orders.first();
    clearRecord();
}

Table::~Table() = default;

QVariant Table::convertIn(const FieldDef &f, const QVariant &v) const
{
    return storedValue(f, v);
}

// A null value becomes a null of the field's type; any other value goes through `convertIn`.
QVariant Table::toSql(const FieldDef &f, const QVariant &v) const
{
    if (v.isNull())
        return typedNull(f);
    return convertIn(f, v);
}

// Every field becomes a typed null, and the id -1 marks that there is no record. The state is left
// as it is.
void Table::clearRecord()
{
    m_values.clear();
    for (const FieldDef &f : m_def.fields)
        m_values << typedNull(f);
    m_original = m_values;
    m_changed = QList<bool>(m_def.fields.size(), false);
    m_refused = QList<bool>(m_def.fields.size(), false);
    m_modified = false;
    m_hasRecord = false;
    m_id = -1;
}

// The id comes first, then the fields in definition order, which is the column layout `loadRow`
// reads.
QString Table::selectList() const
{
    QStringList cols{Database::quote(idColumn())};
    for (const FieldDef &f : m_def.fields)
        cols << Database::quote(f.name);
    return cols.join(QStringLiteral(", "));
}

// A master with no record yields null, except while it is inserting, because a new master record
// may already have a link value for its details.
QVariant Table::masterValue() const
{
    if (!m_master)
        return {};
    if (!m_master->hasRecord() && m_master->state() != State::Insert)
        return {};
    return m_master->value(m_linkField);
}

// A master without a link value gives a condition that matches no row, so the detail shows nothing
// instead of every row. `bindFilter` tests the same conditions, so a bind is added only when this
// placeholder exists.
QString Table::filterSql() const
{
    if (!m_master)
        return {};
    if (masterValue().isNull())
        return QStringLiteral("1 = 0");
    return Database::quote(m_linkField) + QStringLiteral(" = ?");
}

void Table::bindFilter(QSqlQuery &q) const
{
    if (m_master && !masterValue().isNull())
        q.addBindValue(masterValue());
}

// Text fields with a sort column sort by their sort key. The id is added last so that each key is
// unique and `next` and `prior` step over rows with equal names one at a time. For example, the
// order [Name] gives (NameSort, id).
QStringList Table::keyColumns() const
{
    QStringList keys;
    for (const QString &f : m_order)
        keys << Database::quote(m_def.hasSortColumn(f) ? sortColumn(f) : f);
    keys << Database::quote(idColumn());
    return keys;
}

// Fields with a sort column compare through `sortKey`, other fields through their typed SQL value,
// and unknown names pass through unchanged.
QVariant Table::keyValue(const QString &field, const QVariant &v) const
{
    const int i = m_def.indexOf(field);
    if (i >= 0 && m_def.hasSortColumn(field))
        return sortKey(v.toString());
    if (i >= 0)
        return toSql(m_def.fields[i], v);
    return v;
}

// Built from `m_original`, not `m_values`, so the key is the stored row's even while the boxes
// hold edits.
QVariantList Table::currentKey() const
{
    QVariantList key;
    for (const QString &f : m_order)
        key << keyValue(f, m_original.value(m_def.indexOf(f)));
    key << m_id;
    return key;
}

void Table::loadRow(const QSqlQuery &q)
{
    m_id = q.value(0).toLongLong();
    for (int i = 0; i < m_def.fields.size(); ++i)
        m_values[i] = convertIn(m_def.fields[i], q.value(i + 1));
    m_original = m_values;
    m_changed.fill(false);
    m_refused.fill(false);
    m_modified = false;
    m_hasRecord = true;
}

// The master filter comes before the extra condition, matching the bind order: the filter bind
// first, then `binds`. Descending reverses every key, so LIMIT 1 gives the nearest row before the
// key. Any fetch reads under the current master value, so the cursor is no longer behind its
// master.
bool Table::fetchOne(const QString &where, const QVariantList &binds, bool descending)
{
    QStringList conds;
    const QString filter = filterSql();
    if (!filter.isEmpty())
        conds << filter;
    if (!where.isEmpty())
        conds << where;
    QStringList keys = keyColumns();
    if (descending)
        for (QString &k : keys)
            k += QStringLiteral(" DESC");
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1")
            .arg(selectList(), Database::quote(m_def.name),
                 conds.isEmpty() ? QString()
                                 : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")),
                 keys.join(QStringLiteral(", ")));
    QSqlQuery &q = m_db.prepared(sql);
    bindFilter(q);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    m_db.exec(q);
    m_behindMaster = false;
    const bool found = q.next();
    if (found)
        loadRow(q);
    q.finish();
    return found;
}

// For example, n = 2 with ">" gives "> (?, ?)". After "(NameSort, id) " this is a row-value
// comparison.
static QString rowCompare(int n, const QString &op)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return op + QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void Table::open()
{
    if (isOpen())
        return;
    m_state = State::Browse;
    if (!fetchOne({}, {}, false))
        clearRecord();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Table::close()
{
    if (!isOpen())
        return;
    clearRecord();
    m_state = State::Inactive;
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

// `aboutToMove` lets detail tables post first. A pending edit here is posted next, and a
// `ConflictError` from that post stops the move.
void Table::checkBrowse()
{
    if (!isOpen())
        throw DataError(QStringLiteral("La table %1 n'est pas ouverte.").arg(m_def.fileName));
    Q_EMIT aboutToMove();
    if (isEditing())
        postOnLeaving();
}

// Refused fields go back to the values as read. `m_modified` is recomputed, so when nothing
// remains, the post writes nothing and only leaves the editing state.
void Table::postOnLeaving()
{
    if (!isEditing())
        return;
    // Bound boxes write what they hold first, so that a value dropped below does not come back from a box.
    flushEditors();
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (!m_refused[i])
            continue;
        // The doctor was told this value clashes with another workstation's and did not validate it again.
        m_refused[i] = false;
        m_changed[i] = false;
        m_values[i] = m_original[i];
        Q_EMIT valueChanged(m_def.fields[i].name);
    }
    m_modified = m_changed.contains(true);
    post();
}

// No row is fetched here; the next move computes its key in the new order.
void Table::setOrder(const QStringList &fields)
{
    if (fields == m_order)
        return;
    m_order = fields;
}

// Old connections are removed so that a detail follows one master. A master about to move makes
// the detail post first. A new master record, or a new link value, makes the detail follow.
void Table::setMaster(Table *master, const QString &field, Follow follow)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_linkField = field;
    m_follow = follow;
    m_behindMaster = false;
    if (!master)
        return;
    connect(master, &Table::aboutToMove, this, [this] {
        if (isEditing())
            postOnLeaving();
    });
    connect(master, &Table::currentChanged, this, &Table::followMaster);
    connect(master, &Table::valueChanged, this, [this](const QString &f) {
        if (f == m_linkField)
            followMaster();
    });
}

// With WhenUsed, the detail is only emptied and marked behind; the read waits for `catchUp`.
// Otherwise the detail is read at once.
void Table::followMaster()
{
    if (!isOpen())
        return;
    // A change still pending here belongs to the patient being left.
    if (isEditing() && m_modified)
        postOnLeaving();
    m_state = State::Browse;
    if (m_follow == Follow::WhenUsed) {
        clearRecord();
        m_behindMaster = true;
    } else {
        reload();
    }
    Q_EMIT stateChanged();
}

void Table::catchUp()
{
    if (m_behindMaster && isOpen() && m_state == State::Browse)
        reload();
}

// Moves to the first row in the current order, or empties the buffer when no row matches.
void Table::reload()
{
    if (!fetchOne({}, {}, false))
        clearRecord();
    Q_EMIT currentChanged();
}

void Table::first()
{
    checkBrowse();
    reload();
}

void Table::last()
{
    checkBrowse();
    if (!fetchOne({}, {}, true))
        clearRecord();
    Q_EMIT currentChanged();
}

// For example, the key ("DUPONT", 42) gives WHERE (NameSort, id) > (?, ?), so the first row found
// is the row right after this one.
bool Table::next()
{
    checkBrowse();
    if (!m_hasRecord)
        return false;
    const QVariantList key = currentKey();
    const QString where = QLatin1Char('(') + keyColumns().join(QStringLiteral(", ")) + QStringLiteral(") ") +
                          rowCompare(int(key.size()), QStringLiteral(">"));
    if (!fetchOne(where, key, false))
        return false;
    Q_EMIT currentChanged();
    return true;
}

// The descending order makes LIMIT 1 return the nearest row below the current key.
bool Table::prior()
{
    checkBrowse();
    if (!m_hasRecord)
        return false;
    const QVariantList key = currentKey();
    const QString where = QLatin1Char('(') + keyColumns().join(QStringLiteral(", ")) + QStringLiteral(") ") +
                          rowCompare(int(key.size()), QStringLiteral("<"));
    if (!fetchOne(where, key, true))
        return false;
    Q_EMIT currentChanged();
    return true;
}

void Table::refresh()
{
    checkBrowse();
    reread();
    Q_EMIT currentChanged();
}

bool Table::refreshThenNext()
{
    return refreshThenMove(true);
}

bool Table::refreshThenPrior()
{
    return refreshThenMove(false);
}

// The reread comes first, so a record deleted elsewhere does not block the move. When no move
// happens, `currentChanged` is still emitted because the reread may have loaded another row.
bool Table::refreshThenMove(bool forward)
{
    checkBrowse();
    reread();
    if (forward ? next() : prior())
        return true;
    Q_EMIT currentChanged();
    return false;
}

// The same id is tried first. A record deleted elsewhere gives way to the row after it, then to
// the last row, and the buffer is emptied when the table is empty.
void Table::reread()
{
    if (!m_hasRecord) {
        if (!fetchOne({}, {}, false))
            clearRecord();
        return;
    }
    const QVariantList key = currentKey();
    if (fetchOne(Database::quote(idColumn()) + QStringLiteral(" = ?"), {m_id}, false))
        return;
    // Deleted elsewhere: the record that followed it takes its place.
    const QString where = QLatin1Char('(') + keyColumns().join(QStringLiteral(", ")) + QStringLiteral(") ") +
                          rowCompare(int(key.size()), QStringLiteral(">"));
    if (!fetchOne(where, key, false) && !fetchOne({}, {}, true))
        clearRecord();
}

// Matches only the leading order fields that were given. A field with a sort column is compared on
// both its key and its exact stored value, so the text must match as typed after conversion.
bool Table::findKey(const QVariantList &values)
{
    checkBrowse();
    QStringList conds;
    QVariantList binds;
    for (int i = 0; i < values.size() && i < m_order.size(); ++i) {
        const QString &f = m_order[i];
        const int fi = m_def.indexOf(f);
        if (m_def.hasSortColumn(f)) {
            conds << Database::quote(sortColumn(f)) + QStringLiteral(" = ?");
            binds << keyValue(f, values[i]);
        }
        conds << Database::quote(f) + QStringLiteral(" = ?");
        binds << toSql(m_def.fields[fi], values[i]);
    }
    if (!fetchOne(conds.join(QStringLiteral(" AND ")), binds, false))
        return false;
    Q_EMIT currentChanged();
    return true;
}

// Moves to the first row whose leading key columns are at or past the values given. For example,
// ["dup"] is compared as NameSort >= "DUP". With no values, or nothing at or past them, the cursor
// moves to the last row.
void Table::findNearest(const QVariantList &values)
{
    checkBrowse();
    const int n = int(qMin(values.size(), m_order.size()));
    QVariantList binds;
    for (int i = 0; i < n; ++i)
        binds << keyValue(m_order[i], values[i]);
    QStringList keys = keyColumns().mid(0, n);
    const QString where = QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QStringLiteral(") ") +
                          rowCompare(n, QStringLiteral(">="));
    if (n == 0 || !fetchOne(where, binds, false)) {
        if (!fetchOne({}, {}, true))
            clearRecord();
    }
    Q_EMIT currentChanged();
}

// An unknown field returns false without moving, after `checkBrowse` has already posted any
// pending edit.
bool Table::locate(const QString &field, const QVariant &value)
{
    checkBrowse();
    const int fi = m_def.indexOf(field);
    if (fi < 0)
        return false;
    if (!fetchOne(Database::quote(field) + QStringLiteral(" = ?"), {toSql(m_def.fields[fi], value)}, false))
        return false;
    Q_EMIT currentChanged();
    return true;
}

QVariant Table::value(const QString &field) const
{
    const int i = m_def.indexOf(field);
    return i < 0 ? QVariant() : m_values[i];
}

// A double with a whole value shows without decimals, so 12.0 gives "12".
QString Table::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

// Starts editing when needed. A string given to a number field is trimmed and parsed, so " 12.5 "
// gives 12.5 and unparseable text gives null. Text is cut to the field size. An empty string
// becomes null except in text and memo fields. A value equal to the buffer's, nullness included,
// changes nothing and emits nothing.
void Table::setValue(const QString &field, const QVariant &value)
{
    const int i = m_def.indexOf(field);
    if (i < 0)
        throw DataError(QStringLiteral("Champ '%1' introuvable dans %2").arg(field, m_def.fileName));
    if (!isEditing())
        edit();
    const FieldDef &f = m_def.fields[i];
    QVariant v = value;
    if (v.isValid() && !v.isNull() && (f.type == FieldType::Number || f.type == FieldType::Short) &&
        v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        v = ok ? QVariant(d) : typedNull(f);
    }
    if (f.type == FieldType::Text && !v.isNull() && f.size > 0)
        v = v.toString().left(f.size);
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && f.type != FieldType::Text &&
        !f.isMemo())
        v = typedNull(f);
    v = toSql(f, v);
    if (v == m_values[i] && v.isNull() == m_values[i].isNull())
        return;
    m_values[i] = v;
    m_changed[i] = true;
    m_modified = true;
    Q_EMIT valueChanged(field);
}

// Without a current record, editing starts an insert instead.
void Table::edit()
{
    if (isEditing())
        return;
    if (!isOpen())
        throw DataError(QStringLiteral("La table %1 n'est pas ouverte.").arg(m_def.fileName));
    if (!m_hasRecord) {
        insert();
        return;
    }
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

// `checkBrowse` posts any pending edit first. The previous id is kept for `cancel`. The link field
// gets the master's value and is marked changed, so it is written with the new record.
void Table::insert()
{
    checkBrowse();
    const qint64 previous = m_hasRecord ? m_id : -1;
    clearRecord();
    m_id = -1;
    m_original.clear();
    m_original = m_values;
    m_previousId = previous;
    if (m_master) {
        const int li = m_def.indexOf(m_linkField);
        if (li >= 0) {
            m_values[li] = masterValue();
            m_changed[li] = true;
        }
    }
    m_state = State::Insert;
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

// The buffer holds references to these members, so `RecordPost` updates this cursor in place.
RecordBuffer Table::buffer()
{
    return RecordBuffer{m_id, m_values, m_original, m_changed, m_refused};
}

// A required field that is null or converts to empty text stops the post before any write.
// Reloaded fields are signalled, and an adopted record switches to Edit with its id, before a
// refusal is thrown, so the boxes show the other workstation's values and the next post is an
// update. Buffers are reset only after the commit.
void Table::post()
{
    if (!isEditing())
        return;
    Q_EMIT aboutToPost();
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        if (f.required && (m_values[i].isNull() || m_values[i].toString().isEmpty()))
            throw DataError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(f.name));
    }
    // The change and its journal rows are committed together, or neither is.
    WriteTransaction tx(m_db);
    RecordPost writer(m_db, m_def, buffer());
    PostResult result;
    if (m_state == State::Insert)
        result = writer.insert();
    else if (m_modified)
        result = writer.update();
    for (int field : std::as_const(result.reloaded))
        Q_EMIT valueChanged(m_def.fields[field].name);
    if (result.adoptedExisting) {
        m_modified = m_changed.contains(true);
        m_hasRecord = true;
        m_state = State::Edit;
        Q_EMIT stateChanged();
    }
    if (result.refused())
        throw ConflictError(result.message);
    tx.commit();
    m_original = m_values;
    m_changed.fill(false);
    m_refused.fill(false);
    m_modified = false;
    m_hasRecord = true;
    m_state = State::Browse;
    Q_EMIT stateChanged();
    if (!result.notices.isEmpty())
        Q_EMIT conflictNotice(result.notices.join(QLatin1Char('\n')));
}

// A cancelled insert returns to the record shown before it, or to the first row when that record
// is gone. A cancelled edit restores the values as read.
void Table::cancel()
{
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    if (wasInsert) {
        clearRecord();
        if (m_previousId < 0 ||
            !fetchOne(Database::quote(idColumn()) + QStringLiteral(" = ?"), {m_previousId}, false)) {
            if (!fetchOne({}, {}, false))
                clearRecord();
        }
    } else {
        m_values = m_original;
        m_changed.fill(false);
        m_refused.fill(false);
        m_modified = false;
    }
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

// The key is taken before the delete so that the cursor can move to the neighbouring row
// afterwards. The journal gets a row only when a row was actually deleted. The cursor then moves
// to the next row, else the previous one, else an empty buffer.
void Table::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (!m_hasRecord)
        return;
    Q_EMIT aboutToMove();
    m_state = State::Browse;
    const QVariantList key = currentKey();
    {
        WriteTransaction tx(m_db);
        QSqlQuery &q = m_db.prepared(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                         .arg(Database::quote(m_def.name), Database::quote(idColumn())));
        q.addBindValue(m_id);
        m_db.exec(q);
        const bool deleted = q.numRowsAffected() > 0;
        q.finish();
        if (deleted)
            m_db.journal().recordDeletion(m_def, m_original.value(m_def.indexOf(m_def.journalField)));
        tx.commit();
    }
    const QString cols = QLatin1Char('(') + keyColumns().join(QStringLiteral(", ")) + QStringLiteral(") ");
    if (!fetchOne(cols + rowCompare(int(key.size()), QStringLiteral(">")), key, false) &&
        !fetchOne(cols + rowCompare(int(key.size()), QStringLiteral("<")), key, true))
        clearRecord();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

// Returns the field index. A `ConflictError` from this post propagates before the engine changes
// anything.
int Table::storeTypedTextFirst(const QString &field)
{
    const int i = m_def.indexOf(field);
    if (i < 0)
        throw DataError(QStringLiteral("Champ '%1' introuvable dans %2").arg(field, m_def.fileName));
    if (!isOpen())
        throw DataError(QStringLiteral("La table %1 n'est pas ouverte.").arg(m_def.fileName));
    // Whatever the doctor typed is stored first (with the usual conflict rules), so a change made by the
    // engine applies after it.
    flushEditors();
    if (!m_hasRecord && !isEditing())
        insert();
    if (isEditing())
        post();
    return i;
}

QVariant Table::journalFileNumber() const
{
    return m_def.journalField.isEmpty() ? QVariant() : m_values.value(m_def.indexOf(m_def.journalField));
}

// After the rewrite, both the shown value and the value as read take the result, so the next post
// does not treat it as a pending change.
QString Table::updateStoredText(const QString &field, const std::function<QString(const QString &)> &change)
{
    const int i = storeTypedTextFirst(field);
    const QString updated = MemoAppend(m_db, m_def, m_id, i, journalFileNumber()).rewrite(change);
    takeStoredValue(i, updated);
    return updated;
}

// `m_original` takes the stored value too, so the next update's guard matches what is stored.
void Table::takeStoredValue(int field, const QVariant &stored)
{
    m_values[field] = stored;
    m_original[field] = stored;
    Q_EMIT valueChanged(m_def.fields[field].name);
}

// After `storeTypedTextFirst`, the buffer's text is what this workstation last stored, which lets
// the single-statement append succeed unless another workstation changed the text.
QString Table::appendStoredText(const QString &field,
                                const std::function<QString(const StoredTextEnd &)> &added,
                                const QString &line)
{
    const int i = storeTypedTextFirst(field);
    const MemoAppend::Appended done =
        MemoAppend(m_db, m_def, m_id, i, journalFileNumber()).append(m_values[i].toString(), added, line);
    if (done.after)
        takeStoredValue(i, *done.after);
    else if (!done.text.isEmpty())
        takeStoredValue(i, m_values[i]); // the record vanished right after the append: keep what is shown
    return done.text;
}

// Returns the current row and the rows after it in the current order, at most `count` of them,
// without moving the cursor. The binds follow the SQL order: the filter bind first, then the
// current key.
QList<QVariantList> Table::rowsFromCurrent(int count, const QStringList &fields)
{
    QList<QVariantList> rows;
    if (!m_hasRecord || count <= 0)
        return rows;
    QStringList cols;
    for (const QString &f : fields)
        cols << Database::quote(f);
    QStringList conds;
    const QString filter = filterSql();
    if (!filter.isEmpty())
        conds << filter;
    const QVariantList key = currentKey();
    conds << QLatin1Char('(') + keyColumns().join(QStringLiteral(", ")) + QStringLiteral(") ") +
                 rowCompare(int(key.size()), QStringLiteral(">="));
    QSqlQuery &q =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT %5")
                          .arg(cols.join(QStringLiteral(", ")), Database::quote(m_def.name),
                               conds.join(QStringLiteral(" AND ")), keyColumns().join(QStringLiteral(", ")))
                          .arg(count));
    bindFilter(q);
    for (const QVariant &b : key)
        q.addBindValue(b);
    m_db.exec(q);
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < fields.size(); ++c) {
            const int fi = m_def.indexOf(fields[c]);
            row << (fi >= 0 ? convertIn(m_def.fields[fi], q.value(c)) : q.value(c));
        }
        rows << row;
    }
    q.finish();
    return rows;
}

} // namespace praxo::data
