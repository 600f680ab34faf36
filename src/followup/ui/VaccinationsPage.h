// The "&Vaccinations" tab: six radio groups whose items write dated entries, and the vaccinations memo.
#pragma once

#include "followup/DueItems.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::followup {
struct VaccinationItem;
}

namespace praxo::followup::ui {

class VaccinationsPage final : public QWidget
{
    Q_OBJECT

public:
    // `calendarWarning`: why the practice's own calendar was set aside, shown above the list; empty when
    // none.
    VaccinationsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                     const platform::Clock &clock, const VaccinationCalendar &calendar,
                     const QString &calendarWarning = QString(), QWidget *parent = nullptr);

    QPlainTextEdit *memo() const { return m_memo; }
    // The "À faire" list: one row per due item (columns: item, due since, why).
    QTreeWidget *dueList() const { return m_due; }
    // Reads the current patient's due items again.
    void refreshDue();
    // Records the due item of that row as done today, asking its batch number for a vaccine.
    void recordDueRow(int row);
    // Asks, for each risk factor the calendar knows, whether the patient has it, and notes those confirmed.
    void noteRiskFactors();
    // The radio group of that object name ("Pentacoq", ..., "mammo"); nullptr when there is none.
    QButtonGroup *group(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void itemClicked(QButtonGroup *group, int id, const VaccinationItem &item);
    void refreshSoon();

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    const VaccinationCalendar &m_calendar;
    QPlainTextEdit *m_memo = nullptr;
    QTreeWidget *m_due = nullptr;
    QLabel *m_reason = nullptr;
    QList<QButtonGroup *> m_groups;
    QList<DueItem> m_items; // the list's rows
    bool m_refreshPending = false;
};

} // namespace praxo::followup::ui
