// A grid's rows on a shared table cursor: a window of the rows around the cursor's record, read page by page.
#pragma once

#include "data/Table.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <memory>

namespace praxo::notes {

// The rows shown by a grid bound to a cursor, as data-aware grids show them: only the window of rows that
// fits the grid is read, starting at a first row that the model keeps with a cursor of its own, so a table
// of 50,000 words costs one short query per move. The cursor's record is always one of the rows; several
// grids on the same cursor show the same current record. Every move of a grid moves the cursor.
class CursorGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
    };

    CursorGridModel(data::Table &cursor, QList<Column> columns, QObject *parent = nullptr);
    ~CursorGridModel() override;

    data::Table &cursor() { return m_cursor; }
    const QList<Column> &columns() const { return m_columns; }

    // Editable grids write into the cursor's record buffer (the list editor).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // How many rows the grid shows at once.
    void setWindowRows(int rows);
    int windowRows() const { return m_windowRows; }

    // The row of the cursor's record, -1 when the table is empty or closed.
    int currentRow() const { return m_currentRow; }

    // A click on a row: the cursor moves to that row's record (posting a pending change first).
    void moveCursorToRow(int row);
    // Arrow keys and the wheel (one row at a time), Page Up and Page Down (a window at a time).
    void moveCursor(int rows);
    void movePage(int pages);
    void moveToFirst();
    void moveToLast();

    // Reads the window again around the cursor's record.
    void sync();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    enum class Place { Keep, Top, Bottom };

    void syncPlaced(Place place);
    void fetchWindow(QList<QVariantList> &rows);
    int indexOfId(const QList<QVariantList> &rows, qint64 id) const;
    qint64 rowId(const QVariantList &row) const { return row.last().toLongLong(); }
    bool placeTopAtCursor();
    void showRows(QList<QVariantList> rows, int insertAt);
    bool ensureTopOpen();

    data::Table &m_cursor;
    std::unique_ptr<data::Table> m_top; // the first row shown
    QList<Column> m_columns;
    QStringList m_fetchFields; // the columns, the order's fields, the record id
    QList<QVariantList> m_rows;
    int m_insertRow = -1; // the row of a record being inserted, not yet stored
    int m_currentRow = -1;
    int m_windowRows = 20;
    bool m_editable = false;
    bool m_moving = false;
};

} // namespace praxo::notes
