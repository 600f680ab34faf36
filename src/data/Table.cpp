// The cursor: every move is one indexed query in the current order, so its cost does not grow with the table.
#include "Table.h"

#include "DataError.h"
#include "Database.h"
#include "FieldValue.h"
#include "Journal.h"
#include "SortKey.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace praxo::data {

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

QVariant Table::toSql(const FieldDef &f, const QVariant &v) const
{
    if (v.isNull())
        return typedNull(f);
    return convertIn(f, v);
}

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

QString Table::selectList() const
{
    QStringList cols{Database::quote(idColumn())};
    for (const FieldDef &f : m_def.fields)
        cols << Database::quote(f.name);
    return cols.join(QStringLiteral(", "));
}

QVariant Table::masterValue() const
{
    if (!m_master)
        return {};
    if (!m_master->hasRecord() && m_master->state() != State::Insert)
        return {};
    return m_master->value(m_linkField);
}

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

QStringList Table::keyColumns() const
{
    QStringList keys;
    for (const QString &f : m_order)
        keys << Database::quote(m_def.hasSortColumn(f) ? sortColumn(f) : f);
    keys << Database::quote(idColumn());
    return keys;
}

QVariant Table::keyValue(const QString &field, const QVariant &v) const
{
    const int i = m_def.indexOf(field);
    if (i >= 0 && m_def.hasSortColumn(field))
        return sortKey(v.toString());
    if (i >= 0)
        return toSql(m_def.fields[i], v);
    return v;
}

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

void Table::checkBrowse()
{
    if (!isOpen())
        throw DataError(QStringLiteral("La table %1 n'est pas ouverte.").arg(m_def.fileName));
    Q_EMIT aboutToMove();
    if (isEditing())
        postOnLeaving();
}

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

void Table::setOrder(const QStringList &fields)
{
    if (fields == m_order)
        return;
    m_order = fields;
}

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

bool Table::refreshThenMove(bool forward)
{
    checkBrowse();
    reread();
    if (forward ? next() : prior())
        return true;
    Q_EMIT currentChanged();
    return false;
}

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
    if (m_state == State::Insert) {
        QStringList cols, marks;
        QVariantList binds;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            const FieldDef &f = m_def.fields[i];
            cols << Database::quote(f.name);
            marks << QStringLiteral("?");
            binds << toSql(f, m_values[i]);
            if (m_def.hasSortColumn(f.name)) {
                cols << Database::quote(sortColumn(f.name));
                marks << QStringLiteral("?");
                binds << sortKey(m_values[i].toString());
            }
        }
        // A patient has one record in a per-patient table: when another workstation created it since this
        // one looked, nothing is inserted and the changes made here go into that record instead.
        const bool onePerPatient = !m_def.linkField.isEmpty();
        QSqlQuery &q = m_db.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4 RETURNING %5")
                                         .arg(Database::quote(m_def.name), cols.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", ")),
                                              onePerPatient ? QStringLiteral(" ON CONFLICT (%1) DO NOTHING")
                                                                  .arg(Database::quote(m_def.linkField))
                                                            : QString(),
                                              Database::quote(idColumn())));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        m_db.exec(q);
        const bool inserted = q.next();
        if (inserted)
            m_id = q.value(0).toLongLong();
        q.finish();
        if (inserted) {
            QList<int> given;
            for (int i = 0; i < m_def.fields.size(); ++i) {
                const bool text = m_def.fields[i].isText() || m_def.fields[i].isMemo();
                if (!m_values[i].isNull() && !(text && m_values[i].toString().isEmpty()))
                    given << i;
            }
            m_db.journal().recordChange(m_def, journal::creation(), given, m_original, m_values);
        } else {
            if (!onePerPatient)
                throw DataError(QStringLiteral("Erreur de la base de données : enregistrement non créé."));
            if (!takeExistingRecord())
                throw ConflictError(
                    QStringLiteral("L'enregistrement (%1) de ce dossier vient d'être créé puis "
                                   "supprimé sur un autre poste : réessayez.")
                        .arg(m_def.fileName));
            postUpdate();
        }
    } else if (m_modified) {
        postUpdate();
    }
    tx.commit();
    m_original = m_values;
    m_changed.fill(false);
    m_refused.fill(false);
    m_modified = false;
    m_hasRecord = true;
    m_state = State::Browse;
    Q_EMIT stateChanged();
}

void Table::postUpdate()
{
    QStringList notices;
    // Another workstation may change the record between our read and our write: merge and try again.
    for (int attempt = 0; !tryUpdate(); ++attempt) {
        if (attempt >= 5)
            throw ConflictError(QStringLiteral("L'enregistrement (%1) change sans cesse sur un autre poste : "
                                               "réessayez.")
                                    .arg(m_def.fileName));
        resolveConflict(notices);
    }
    QList<int> changed;
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (m_changed[i])
            changed << i;
    m_db.journal().recordChange(m_def, journal::modification(), changed, m_original, m_values);
    if (!notices.isEmpty())
        Q_EMIT conflictNotice(notices.join(QLatin1Char('\n')));
}

bool Table::takeExistingRecord()
{
    const int link = m_def.indexOf(m_def.linkField);
    QSqlQuery &q =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(selectList(), Database::quote(m_def.name), Database::quote(m_def.linkField)));
    q.addBindValue(toSql(m_def.fields[link], m_values[link]));
    m_db.exec(q);
    if (!q.next()) {
        q.finish();
        return false;
    }
    m_id = q.value(0).toLongLong();
    QVariantList stored;
    for (int i = 0; i < m_def.fields.size(); ++i)
        stored << convertIn(m_def.fields[i], q.value(i + 1));
    q.finish();
    // What this workstation set stays a change against the empty record it started from, so that the usual
    // rules apply: memo texts go after the other workstation's, another value set there is a conflict.
    m_changed[link] = false;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_changed[i])
            continue;
        m_original[i] = stored[i];
        if (!(m_values[i] == stored[i] && m_values[i].isNull() == stored[i].isNull())) {
            m_values[i] = stored[i];
            Q_EMIT valueChanged(m_def.fields[i].name);
        }
    }
    m_modified = m_changed.contains(true);
    m_hasRecord = true;
    m_state = State::Edit;
    Q_EMIT stateChanged();
    return true;
}

bool Table::tryUpdate()
{
    QStringList sets, conds;
    QVariantList setBinds, condBinds;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (!m_changed[i])
            continue;
        const FieldDef &f = m_def.fields[i];
        sets << Database::quote(f.name) + QStringLiteral(" = ?");
        setBinds << toSql(f, m_values[i]);
        if (m_def.hasSortColumn(f.name)) {
            sets << Database::quote(sortColumn(f.name)) + QStringLiteral(" = ?");
            setBinds << sortKey(m_values[i].toString());
        }
        // Only what this post changes must still be as it was read.
        conds << Database::quote(f.name) + m_db.nullSafeEquals() + QStringLiteral("?");
        condBinds << toSql(f, m_original[i]);
    }
    if (sets.isEmpty())
        return true;
    QSqlQuery &q = m_db.prepared(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                                     .arg(Database::quote(m_def.name), sets.join(QStringLiteral(", ")),
                                          Database::quote(idColumn()), conds.join(QStringLiteral(" AND "))));
    for (const QVariant &b : setBinds)
        q.addBindValue(b);
    q.addBindValue(m_id);
    for (const QVariant &b : condBinds)
        q.addBindValue(b);
    m_db.exec(q);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected > 0;
}

QString mergeMemoTexts(const QString &original, const QString &mine, const QString &theirs, bool *keptBoth)
{
    *keptBoth = false;
    if (mine.startsWith(original)) {
        // This workstation only added lines: they go after the other workstation's text.
        QString added = mine.mid(original.size());
        if (added.isEmpty())
            return theirs;
        // A measurement series ends its entries with a lone CR: that is a line end too.
        if (!theirs.isEmpty() && !theirs.endsWith(QLatin1Char('\n')) && !theirs.endsWith(QLatin1Char('\r')) &&
            !added.startsWith(QLatin1Char('\r')) && !added.startsWith(QLatin1Char('\n')))
            added.prepend(QStringLiteral("\r\n"));
        return theirs + added;
    }
    *keptBoth = true;
    QString merged = theirs;
    if (!merged.isEmpty() && !merged.endsWith(QLatin1Char('\n')))
        merged += QStringLiteral("\r\n");
    return merged +
           QStringLiteral(
               "----- Texte saisi sur ce poste pendant qu'un autre poste modifiait ces notes -----\r\n") +
           mine;
}

void Table::resolveConflict(QStringList &notices)
{
    QSqlQuery &q =
        m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(selectList(), Database::quote(m_def.name), Database::quote(idColumn())));
    q.addBindValue(m_id);
    m_db.exec(q);
    if (!q.next()) {
        q.finish();
        throw ConflictError(QStringLiteral("Cet enregistrement (%1) a été supprimé sur un autre poste : vos "
                                           "modifications ne peuvent pas y être enregistrées.")
                                .arg(m_def.fileName));
    }
    QVariantList stored;
    for (int i = 0; i < m_def.fields.size(); ++i)
        stored << convertIn(m_def.fields[i], q.value(i + 1));
    q.finish();
    QStringList unresolved;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        const bool theyChanged =
            !(stored[i] == m_original[i] && stored[i].isNull() == m_original[i].isNull());
        if (!m_changed[i]) {
            // What the other workstation changed elsewhere in the record is shown from now on.
            if (theyChanged) {
                m_values[i] = stored[i];
                m_original[i] = stored[i];
                Q_EMIT valueChanged(f.name);
            }
            continue;
        }
        if (!theyChanged)
            continue;
        if (stored[i] == m_values[i] && stored[i].isNull() == m_values[i].isNull()) {
            // Both workstations wrote the same: nothing to decide.
        } else if (f.isMemo()) {
            bool keptBoth = false;
            m_values[i] = mergeMemoTexts(m_original[i].toString(), m_values[i].toString(),
                                         stored[i].toString(), &keptBoth);
            if (keptBoth)
                notices << QStringLiteral(
                               "« %1 » a été modifié en même temps sur un autre poste : les deux textes "
                               "sont conservés, celui de l'autre poste d'abord. Relisez-les.")
                               .arg(f.name);
            Q_EMIT valueChanged(f.name);
        } else {
            unresolved << f.name;
            m_refused[i] = true;
        }
        m_original[i] = stored[i];
    }
    if (!unresolved.isEmpty())
        throw ConflictError(
            QStringLiteral("Ce dossier a été modifié sur un autre poste depuis que vous l'avez ouvert "
                           "(%1). Rien n'a été enregistré ; vos saisies restent affichées : validez à "
                           "nouveau pour les enregistrer à la place de celles de l'autre poste, ou "
                           "annulez-les en changeant de dossier.")
                .arg(unresolved.join(QStringLiteral(", "))));
}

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

QString Table::updateStoredText(const QString &field, const std::function<QString(const QString &)> &change)
{
    const int i = storeTypedTextFirst(field);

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
    journalStoredText(i, stored, updated);
    tx.commit();
    takeStoredValue(i, updated);
    return updated;
}

void Table::takeStoredValue(int field, const QVariant &stored)
{
    m_values[field] = stored;
    m_original[field] = stored;
    Q_EMIT valueChanged(m_def.fields[field].name);
}

void Table::journalStoredText(int field, const QString &stored, const QString &updated)
{
    if (m_def.journalField.isEmpty() || updated == stored)
        return;
    Journal &journal = m_db.journal();
    if (!journal.enabled())
        return;
    JournalEntry e;
    e.table = m_def.fileName;
    e.field = m_def.fields[field].name;
    const QVariant number = m_values.value(m_def.indexOf(m_def.journalField));
    if (!number.isNull())
        e.fileNumber = number.toDouble();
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

QString Table::endCondition(const QString &field, const StoredTextEnd &end, bool withLine) const
{
    const QString f = Database::quote(field);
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

QString Table::appendStoredText(const QString &field,
                                const std::function<QString(const StoredTextEnd &)> &added,
                                const QString &line)
{
    const int i = storeTypedTextFirst(field);

    const QString shown = m_values[i].toString();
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
    const QString f = Database::quote(field);
    WriteTransaction tx(m_db);
    const QString guessed = added(guess);
    if (appendAfterShownText(i, shown, guess, guessed, line)) {
        tx.commit();
        takeStoredValue(i, shown + guessed);
        return guessed;
    }
    // On PostgreSQL another workstation may change the end between two statements: try the ends again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (qsizetype k = 0; k < ends.size(); ++k) {
            const StoredTextEnd &end = ends[k];
            const QString text = added(end);
            const QString cond = endCondition(field, end, withLine);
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
            journalAppend(i, lengthAfter, text);
            tx.commit();
            // The box shows the text plus what was added, unless another workstation changed it meanwhile.
            QVariant stored = m_values[i];
            if (attempt == 0 && k == 0 && characterCount(shown) + characterCount(text) == lengthAfter) {
                stored = shown + text;
            } else {
                QSqlQuery &sel =
                    m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f, table, id));
                sel.addBindValue(m_id);
                m_db.exec(sel);
                if (sel.next())
                    stored = convertIn(m_def.fields[i], sel.value(0));
                sel.finish();
            }
            takeStoredValue(i, stored);
            return text;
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

bool Table::appendAfterShownText(int field, const QString &shown, const StoredTextEnd &end,
                                 const QString &text, const QString &line)
{
    // Reading the stored length back (RETURNING) costs the engines as much again as the append at a
    // megabyte, and counting its characters more still. The usual case needs neither: the stored size, which
    // both engines give without reading the text, proves the box holds the stored text, so the lengths come
    // from the box. The end is still tested on the stored text. Runs inside the caller's transaction, which
    // updates the buffer once committed; false when nothing was changed.
    if (text.isEmpty())
        return false;
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    const QString f = Database::quote(m_def.fields[field].name);
    const QString size = (pg ? QStringLiteral("octet_length(coalesce(%1, ''))")
                             : QStringLiteral("length(CAST(coalesce(%1, '') AS BLOB))"))
                             .arg(f);
    // PostgreSQL counts every character of the text to find its last one; LIKE finds it in one pass. The
    // stored text ending as the box does (an empty one is proven by its size) is the end the box shows.
    const bool withLine = !line.isEmpty();
    const bool lastCharacter = pg && !withLine;
    const QString endTest = !lastCharacter    ? endCondition(m_def.fields[field].name, end, withLine)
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
    journalAppend(field, characterCount(shown) + characterCount(text), text);
    return true;
}

void Table::journalAppend(int field, qint64 lengthAfter, const QString &appended)
{
    if (m_def.journalField.isEmpty())
        return;
    Journal &journal = m_db.journal();
    if (!journal.enabled())
        return;
    JournalEntry e;
    e.action = journal::append();
    e.table = m_def.fileName;
    e.field = m_def.fields[field].name;
    const QVariant number = m_values.value(m_def.indexOf(m_def.journalField));
    if (!number.isNull())
        e.fileNumber = number.toDouble();
    e.lengthAfter = lengthAfter;
    e.lengthBefore = lengthAfter - characterCount(appended);
    e.hash = textHash(appended);
    e.valueAfter = firstWords(appended);
    journal.record(e);
}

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
