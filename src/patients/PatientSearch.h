// The search dialog's own cursor on the identity table and the few rows of it that its grid shows.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace praxo::data {
class Database;
class Table;
} // namespace praxo::data

namespace praxo::patients {

// The four values that place the main window on the record chosen in the dialog.
struct ChosenPatient
{
    QString nomPrenom, nom, prenom;
    double number = 0;
};

// The grid of the search dialog, as a data-aware grid shows a table: only the rows that fit the grid are
// read, around the cursor's record, so a practice of a million patients costs a few short indexed queries per
// keystroke or move. The cursor's record is always one of the rows, and it is the record OK returns.
class PatientSearch : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PatientSearch(data::Database &db, QObject *parent = nullptr);
    ~PatientSearch() override;

    data::Table &cursor() { return *m_cursor; }

    // The dialog is shown: the cursor is read again (it keeps its order and its record).
    void activate();
    // A change of the search box or a letter: order by name and go to the nearest match; an empty text does
    // nothing.
    void search(const QString &typed);

    void moveBy(int rows);    // arrows and the wheel
    void movePage(int pages); // Page Up and Page Down
    void moveToFirst();
    void moveToLast();
    void moveToRow(int row); // a click on a row

    void setWindowRows(int rows);
    int windowRows() const { return m_windowRows; }
    // The row of the cursor's record; -1 when the table is empty.
    int currentRow() const { return m_currentRow; }
    bool hasRecordBefore();
    bool hasRecordAfter();

    std::optional<ChosenPatient> chosen() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    enum class Place { Top, Bottom };
    void place(Place where);
    void follow(int direction);
    QList<QVariantList> rowsBefore(int count);
    void setCurrentRow(int row);

    data::Database &m_db;
    std::unique_ptr<data::Table> m_cursor;
    QStringList m_fields; // the columns, then the record id
    QList<QVariantList> m_rows;
    int m_currentRow = -1;
    int m_windowRows = 15;
};

} // namespace praxo::patients
