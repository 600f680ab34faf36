// The grid window: a first row of its own, the rows after it, and the cursor's record always among them.
#include "CursorGridModel.h"

#include "data/TableDef.h"

namespace praxo::notes {

namespace {
// Words that sort the same are few; this only bounds the walk over them.
constexpr int MaxEqualKeys = 1000;
} // namespace

// The model opens a second table, m_top, on the cursor's database and definition, so the window's
// first row can move without moving the shared cursor. Each cursor change rereads the window
// unless m_moving is set, which the move methods set so they sync once at the end.
CursorGridModel::CursorGridModel(data::Table &cursor, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(std::move(columns))
{
    m_top = std::make_unique<data::Table>(cursor.database(), cursor.def());
    auto resync = [this] {
        if (!m_moving)
            sync();
    };
    connect(&m_cursor, &data::Table::currentChanged, this, resync);
    connect(&m_cursor, &data::Table::stateChanged, this, resync);
    // A typed value lives in the cursor's buffer, not in m_rows, so only the current row is
    // repainted.
    connect(&m_cursor, &data::Table::valueChanged, this, [this](const QString &) {
        if (m_moving || m_currentRow < 0)
            return;
        Q_EMIT dataChanged(index(m_currentRow, 0), index(m_currentRow, columnCount() - 1));
    });
    sync();
}

CursorGridModel::~CursorGridModel() = default;

void CursorGridModel::setWindowRows(int rows)
{
    // The window holds at least one row: zero or a negative count becomes 1.
    rows = qMax(1, rows);
    if (rows == m_windowRows)
        return;
    m_windowRows = rows;
    sync();
}

bool CursorGridModel::ensureTopOpen()
{
    if (!m_cursor.isOpen()) {
        m_top->close();
        return false;
    }
    m_top->open();
    // The order is copied on every open, so the window sorts as the cursor does even after the
    // cursor's order changes.
    m_top->setOrder(m_cursor.order());
    return true;
}

void CursorGridModel::fetchWindow(QList<QVariantList> &rows)
{
    m_fetchFields.clear();
    for (const Column &c : m_columns)
        m_fetchFields << c.field;
    // Each fetched row is the column values, then the order's key values, then the record id last;
    // rowId reads the last value and moveCursorToRow reads the key between the columns and the id.
    m_fetchFields << m_cursor.order() << data::idColumn();
    // A first row deleted meanwhile still marks its place: the rows after it are read.
    if (!m_top->hasRecord())
        m_top->first();
    // One row more than shown is read, so a cursor just below the bottom is still found (at ==
    // m_windowRows).
    rows = m_top->rowsFromCurrent(m_windowRows + 1, m_fetchFields);
}

int CursorGridModel::indexOfId(const QList<QVariantList> &rows, qint64 id) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rowId(rows[i]) == id)
            return i;
    return -1;
}

bool CursorGridModel::placeTopAtCursor()
{
    // The cursor's key values locate the nearest record; the walk then steps over records with an
    // equal key until the cursor's id is reached. If it is not reached, the top returns to the
    // nearest key and false is returned.
    QVariantList key;
    for (const QString &f : m_cursor.order())
        key << m_cursor.value(f);
    m_top->findNearest(key);
    const qint64 id = m_cursor.recordId();
    for (int i = 0; i < MaxEqualKeys && m_top->hasRecord() && m_top->recordId() != id; ++i)
        if (!m_top->next())
            break;
    if (m_top->recordId() == id)
        return true;
    m_top->findNearest(key);
    return false;
}

void CursorGridModel::showRows(QList<QVariantList> rows, int insertAt)
{
    // The empty placeholder row stands for the unstored record; the trim then drops the extra
    // fetched row. With 20 rows shown, 21 read and an insert at 5, 22 rows become 20.
    if (insertAt >= 0)
        rows.insert(qMin(insertAt, int(rows.size())), QVariantList());
    while (rows.size() > m_windowRows)
        rows.removeLast();
    m_insertRow = insertAt >= 0 ? qMin(insertAt, int(rows.size()) - 1) : -1;
    // An unchanged row count is reported as changed data rather than a reset, so the view keeps
    // its state.
    if (rows.size() == m_rows.size()) {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
}

void CursorGridModel::sync()
{
    syncPlaced(Place::Keep);
}

void CursorGridModel::syncPlaced(Place place)
{
    QList<QVariantList> rows;
    if (!ensureTopOpen()) {
        showRows({}, -1);
        m_currentRow = -1;
        Q_EMIT currentRowChanged(m_currentRow);
        return;
    }
    if (m_cursor.state() == data::Table::State::Insert) {
        // The new record has no place yet: it shows where the current record was.
        const int at = qBound(0, m_currentRow, m_windowRows - 1);
        fetchWindow(rows);
        showRows(rows, at);
        m_currentRow = m_insertRow;
        Q_EMIT currentRowChanged(m_currentRow);
        return;
    }
    if (!m_cursor.hasRecord()) {
        m_top->first();
        fetchWindow(rows);
        showRows(rows, -1);
        m_currentRow = -1;
        Q_EMIT currentRowChanged(m_currentRow);
        return;
    }
    const qint64 id = m_cursor.recordId();
    // Keep leaves the first row where it is. Bottom steps back windowRows-1 rows so the cursor
    // lands on the last row: with 20 rows, 19 steps back put it at row 19.
    if (place != Place::Keep) {
        placeTopAtCursor();
        if (place == Place::Bottom)
            for (int i = 1; i < m_windowRows; ++i)
                if (!m_top->prior())
                    break;
    }
    fetchWindow(rows);
    int at = indexOfId(rows, id);
    if (at == m_windowRows) {
        // One row past the last shown: the grid scrolls by one.
        m_top->next();
        fetchWindow(rows);
        at = indexOfId(rows, id);
    }
    // A cursor still outside the window gets the first row placed on its record, so it shows at
    // row 0.
    if (at < 0 || at >= m_windowRows) {
        placeTopAtCursor();
        fetchWindow(rows);
        at = indexOfId(rows, id);
    }
    // Near the end of the table the window is filled from above rather than left half empty.
    const int missing = m_windowRows - int(rows.size());
    // With 20 rows shown and only 15 read, the first row steps back up to 5 records.
    if (missing > 0 && !rows.isEmpty()) {
        int moved = 0;
        while (moved < missing && m_top->prior())
            ++moved;
        if (moved > 0) {
            fetchWindow(rows);
            at = indexOfId(rows, id);
        }
    }
    // The extra fetched row is not shown, so a cursor left on it has no row.
    if (at >= m_windowRows)
        at = -1;
    showRows(rows, -1);
    m_currentRow = at;
    Q_EMIT currentRowChanged(m_currentRow);
}

void CursorGridModel::moveCursor(int rows)
{
    if (!m_cursor.isOpen())
        return;
    try {
        for (int i = 0; i < qAbs(rows); ++i) {
            if (rows < 0) {
                // When moving up from row 0, the first row steps back before the cursor does, so
                // the sync triggered by the cursor finds it at row 0 without searching by key.
                if (m_currentRow == 0)
                    m_top->prior();
                if (!m_cursor.prior())
                    break;
            } else if (!m_cursor.next()) {
                break;
            }
        }
    } catch (...) {
        sync();
        throw;
    }
}

void CursorGridModel::movePage(int pages)
{
    if (!m_cursor.isOpen() || pages == 0)
        return;
    // A page moves one row less than the window, so one row of the previous page stays in view;
    // with 20 rows, 19 records per page.
    const int step = qMax(1, m_windowRows - 1);
    m_moving = true;
    try {
        // First row and cursor move together, so the cursor keeps its row until the table ends.
        for (int i = 0; i < qAbs(pages) * step; ++i) {
            const bool moved = pages < 0 ? m_cursor.prior() : m_cursor.next();
            if (!moved)
                break;
            // The window moves with the cursor, as far as the table goes.
            if (pages < 0)
                m_top->prior();
            else
                m_top->next();
        }
    } catch (...) {
        m_moving = false;
        sync();
        throw;
    }
    m_moving = false;
    sync();
}

void CursorGridModel::moveToFirst()
{
    if (!m_cursor.isOpen())
        return;
    m_cursor.first();
}

void CursorGridModel::moveToLast()
{
    if (!m_cursor.isOpen())
        return;
    m_moving = true;
    try {
        m_cursor.last();
    } catch (...) {
        m_moving = false;
        sync();
        throw;
    }
    m_moving = false;
    // Bottom placement shows the last record on the grid's last row instead of at the top.
    syncPlaced(Place::Bottom);
}

void CursorGridModel::moveCursorToRow(int row)
{
    // The insert placeholder has no stored values or id to search by, so it is ignored like the
    // current row and out-of-range rows.
    if (row < 0 || row >= m_rows.size() || row == m_currentRow || row == m_insertRow)
        return;
    const QVariantList target = m_rows[row];
    const qint64 id = rowId(target);
    const int keyStart = int(m_columns.size());
    QVariantList key;
    for (int i = keyStart; i < target.size() - 1; ++i)
        key << target[i];
    m_moving = true;
    try {
        m_cursor.findNearest(key);
        // Records with the same key are walked, at most MaxEqualKeys of them, to reach the clicked
        // row's own record.
        for (int i = 0; i < MaxEqualKeys && m_cursor.hasRecord() && m_cursor.recordId() != id; ++i)
            if (!m_cursor.next())
                break;
    } catch (...) {
        m_moving = false;
        sync();
        throw;
    }
    m_moving = false;
    sync();
}

int CursorGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CursorGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CursorGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The insert row and a current row being edited show the cursor's buffer text rather than the
    // fetched values.
    const bool buffered = index.row() == m_insertRow || (index.row() == m_currentRow && m_cursor.isEditing());
    if (buffered)
        return m_cursor.text(m_columns[index.column()].field);
    const QVariant &v = m_rows[index.row()][index.column()];
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole doubles lose their decimal part: 42.0 shows as "42", while 42.5 goes through
        // toString.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

QVariant CursorGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return {};
}

Qt::ItemFlags CursorGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CursorGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // The edit goes to the cursor's record, so the cursor first moves to the edited row; if no row
    // is current afterwards, nothing is written.
    if (index.row() != m_currentRow)
        moveCursorToRow(index.row());
    if (m_currentRow < 0)
        return false;
    const QString field = m_columns[index.column()].field;
    // An unchanged text returns true without calling setValue.
    if (m_cursor.text(field) == value.toString())
        return true;
    m_cursor.setValue(field, value);
    return true;
}

} // namespace praxo::notes
