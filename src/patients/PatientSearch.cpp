// The search grid's window of rows on its own identity cursor.
#include "PatientSearch.h"

#include "PracticeSchema.h"
#include "data/Database.h"
#include "data/SortKey.h"
#include "data/Table.h"

#include <QSqlQuery>

namespace praxo::patients {

namespace {

// One grid column: the identity field it reads and the header it shows.
struct Column
{
    const char16_t *field;
    const char16_t *title;
};

// Order matters: index 1, the name, is the only column aligned left and kept as read by
// rowsBefore; the others are numbers.
constexpr Column columns[] = {
    {u"N°Dossier", u"N°Dossier"}, {u"NomPrénom", u"Nom et Prénom"}, {u"Jour", u"Date"}, {u"Mois", u"de"},
    {u"Année", u"Naissance"},
};
// Five columns. The id column appended to m_fields lies past them, so it is fetched but never
// shown.
constexpr int columnTotal = int(std::size(columns));

QString shown(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole doubles print without decimals: 12.0 shows "12", and 12.5 shows "12.5".
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return v.toString();
}

} // namespace

PatientSearch::PatientSearch(data::Database &db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db),
      m_cursor(std::make_unique<data::Table>(db, practiceTable(tables::Donnees)))
{
    for (const Column &c : columns)
        m_fields << QString::fromUtf16(c.field);
    // The id column comes last, where follow() reads it with last().
    m_fields << data::idColumn();
    m_cursor->open();
    place(Place::Top);
}

PatientSearch::~PatientSearch() = default;

void PatientSearch::activate()
{
    m_cursor->refresh();
    place(Place::Top);
}

void PatientSearch::search(const QString &typed)
{
    if (typed.isEmpty())
        return;
    // No refresh first: the nearest match is read afresh from the database anyway.
    m_cursor->setOrder({QStringLiteral("NomPrénom")});
    m_cursor->findNearest({typed});
    // A woman known by her married name is looked for by her birth name too: when no name used begins with
    // the text and a birth name does, the grid (still in name order) stands on that patient.
    const QString key = data::sortKey(typed);
    // Both sides are folded with the same sortKey, so the name under the cursor and the typed text
    // are compared alike.
    if (!data::sortKey(m_cursor->text(fields::NomPrenom)).startsWith(key)) {
        const QString column = data::Database::quote(data::sortColumn(fields::NomNaissance));
        QSqlQuery &q = m_db.prepared(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 >= ? ORDER BY %2, %4 LIMIT 1")
                .arg(data::Database::quote(FileNumber), column, data::Database::quote(tables::Donnees),
                     data::Database::quote(data::idColumn())));
        q.addBindValue(key);
        m_db.exec(q);
        const bool found = q.next() && q.value(1).toString().startsWith(key);
        const QVariant number = found ? q.value(0) : QVariant();
        q.finish();
        // Located by file number; the cursor keeps its name order.
        if (found)
            m_cursor->locate(FileNumber, number);
    }
    place(Place::Top);
}

void PatientSearch::moveBy(int rows)
{
    if (rows == 0)
        return;
    bool moved = false;
    for (int i = 0; i < qAbs(rows); ++i) {
        // Steps one record at a time and stops at the first end reached: -5 with two records above
        // moves two.
        if (!(rows > 0 ? m_cursor->next() : m_cursor->prior()))
            break;
        moved = true;
    }
    // With no step taken (already at an end), nothing is rebuilt.
    if (moved)
        follow(rows);
}

void PatientSearch::movePage(int pages)
{
    moveBy(pages * m_windowRows);
}

void PatientSearch::moveToFirst()
{
    m_cursor->first();
    place(Place::Top);
}

void PatientSearch::moveToLast()
{
    m_cursor->last();
    place(Place::Bottom);
}

void PatientSearch::moveToRow(int row)
{
    // A click outside the rows, with no current row, or on the current row does nothing. Otherwise
    // the cursor steps by the difference, through moveBy.
    if (row < 0 || row >= m_rows.size() || m_currentRow < 0 || row == m_currentRow)
        return;
    moveBy(row - m_currentRow);
}

void PatientSearch::setWindowRows(int rows)
{
    // At least one row; an unchanged size rebuilds nothing.
    rows = qMax(1, rows);
    if (rows == m_windowRows)
        return;
    m_windowRows = rows;
    place(Place::Top);
}

void PatientSearch::follow(int direction)
{
    // The record is matched by id, the last value of each row.
    const qint64 id = m_cursor->recordId();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].last().toLongLong() == id) {
            setCurrentRow(i);
            return;
        }
    // When the record is outside the shown rows, they are rebuilt with it at the bottom after a
    // forward move and at the top after a backward one, so the grid scrolls.
    place(direction > 0 ? Place::Bottom : Place::Top);
}

void PatientSearch::place(Place where)
{
    QList<QVariantList> rows;
    int current = -1;
    if (m_cursor->hasRecord()) {
        if (where == Place::Top) {
            rows = m_cursor->rowsFromCurrent(m_windowRows, m_fields);
            // Near the end the window is filled with the records before, as a grid never shows empty rows
            // while there are records above.
            const QList<QVariantList> before = rows.size() < m_windowRows
                                                   ? rowsBefore(m_windowRows - int(rows.size()))
                                                   : QList<QVariantList>();
            current = int(before.size());
            rows = before + rows;
        } else {
            // At most 14 records before, then rows from the current record fill the rest. Near the
            // start, fewer come before, so the current row sits higher.
            const QList<QVariantList> before = rowsBefore(m_windowRows - 1);
            current = int(before.size());
            rows = before + m_cursor->rowsFromCurrent(m_windowRows - current, m_fields);
        }
    }
    // The whole model resets on every placement, and the signal is emitted even when the row index
    // is unchanged.
    beginResetModel();
    m_rows = rows;
    m_currentRow = rows.isEmpty() ? -1 : current;
    endResetModel();
    Q_EMIT currentRowChanged(m_currentRow);
}

QList<QVariantList> PatientSearch::rowsBefore(int count)
{
    QList<QVariantList> rows;
    // No query for a count of zero or less, or with no record.
    if (count <= 0 || !m_cursor->hasRecord())
        return rows;
    // The same key the cursor moves by: the order's fields (folded text for names) and the record id.
    const data::TableDef &def = m_cursor->def();
    QStringList keys, marks, descending;
    QVariantList key;
    for (const QString &f : m_cursor->order()) {
        const bool folded = def.hasSortColumn(f);
        keys << data::Database::quote(folded ? data::sortColumn(f) : f);
        key << (folded ? QVariant(data::sortKey(m_cursor->value(f).toString())) : m_cursor->value(f));
    }
    keys << data::Database::quote(data::idColumn());
    key << m_cursor->recordId();
    for (const QString &k : keys) {
        marks << QStringLiteral("?");
        descending << k + QStringLiteral(" DESC");
    }
    QStringList cols;
    for (const QString &f : m_fields)
        cols << data::Database::quote(f);
    // The row-value comparison (k1, ..., id) < (?, ..., ?) selects records strictly before the
    // current one in the cursor's order, with the id breaking ties between equal keys. Descending
    // order with LIMIT takes the nearest count records; prepend below puts them back in ascending
    // order.
    QSqlQuery &q = m_db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE (%3) < (%4) ORDER BY %5 LIMIT %6")
                                     .arg(cols.join(QStringLiteral(", ")), data::Database::quote(def.name),
                                          keys.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                          descending.join(QStringLiteral(", ")))
                                     .arg(count));
    for (const QVariant &v : key)
        q.addBindValue(v);
    m_db.exec(q);
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < m_fields.size(); ++c) {
            const QVariant v = q.value(c);
            // Numbers read back as the table layer gives them, so both engines show "12", never "12.0".
            row << (c < columnTotal && c != 1 && !v.isNull() ? QVariant(v.toDouble()) : v);
        }
        rows.prepend(row);
    }
    q.finish();
    return rows;
}

void PatientSearch::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

bool PatientSearch::hasRecordBefore()
{
    // One query reading at most one row.
    return !rowsBefore(1).isEmpty();
}

bool PatientSearch::hasRecordAfter()
{
    // Two ids are read from the current record; a second one means a record follows.
    return m_cursor->hasRecord() && m_cursor->rowsFromCurrent(2, {data::idColumn()}).size() > 1;
}

std::optional<ChosenPatient> PatientSearch::chosen() const
{
    if (!m_cursor->hasRecord())
        return std::nullopt;
    // Empty when the table has no record. The file number is passed as the double the cursor
    // holds.
    return ChosenPatient{m_cursor->text(QStringLiteral("NomPrénom")), m_cursor->text(QStringLiteral("Nom")),
                         m_cursor->text(QStringLiteral("Prénom")), m_cursor->value(FileNumber).toDouble()};
}

int PatientSearch::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PatientSearch::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant PatientSearch::data(const QModelIndex &index, int role) const
{
    // Columns from columnTotal on give nothing, so the id never reaches the grid.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= columnTotal)
        return {};
    const QVariant v = m_rows[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown(v);
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PatientSearch::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf16(columns[section].title);
    return {};
}

Qt::ItemFlags PatientSearch::flags(const QModelIndex &index) const
{
    // Enabled and selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace praxo::patients
