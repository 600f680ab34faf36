// "Rappels dus...": the practice's patients with an overdue vaccination or screening, sortable, printed or
// exported for a spreadsheet.
#pragma once

#include "followup/RecallList.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace praxo::data {
class Database;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::followup::ui {

class ChartPrintTarget;

class RecallListDialog final : public QDialog
{
    Q_OBJECT

public:
    RecallListDialog(data::Database &db, const VaccinationCalendar &calendar, const platform::Clock &clock,
                     platform::Prompter &prompter, ChartPrintTarget &printTarget, QString exportFolder,
                     QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    const QList<RecallRow> &rows() const { return m_rows; }
    // Reads the list again, as of today.
    void reload();
    // Asks the file name (a dated one in the export folder offered), then writes it.
    void exportCsv();
    // The list as shown (in its current order), on the print target's pages.
    void print();

private:
    QList<RecallRow> shownRows() const;

    data::Database &m_db;
    const VaccinationCalendar &m_calendar;
    const platform::Clock &m_clock;
    platform::Prompter &m_prompter;
    ChartPrintTarget &m_printTarget;
    QString m_exportFolder;
    QLabel *m_summary = nullptr;
    QString m_summaryText; // as printed
    QTableWidget *m_table = nullptr;
    QList<RecallRow> m_rows;
};

} // namespace praxo::followup::ui
