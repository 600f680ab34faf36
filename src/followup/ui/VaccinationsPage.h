// The "&Vaccinations" tab: six radio groups whose items write dated entries, and the vaccinations memo.
#pragma once

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;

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
    VaccinationsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                     const platform::Clock &clock, QWidget *parent = nullptr);

    QPlainTextEdit *memo() const { return m_memo; }
    // The radio group of that object name ("Pentacoq", ..., "mammo"); nullptr when there is none.
    QButtonGroup *group(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void itemClicked(QButtonGroup *group, int id, const VaccinationItem &item);

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    QPlainTextEdit *m_memo = nullptr;
    QList<QButtonGroup *> m_groups;
};

} // namespace praxo::followup::ui
