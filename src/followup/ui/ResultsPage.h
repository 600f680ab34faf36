// The "&Bilans et Mesures" tab: results memo, weight and height series, "Paramètres" entry, "&Grossesse".
#pragma once

#include "followup/Results.h"

#include <QWidget>
#include <array>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace praxo::gui {
class TEnterEdit;
}
namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::followup::ui {

class ResultsPage final : public QWidget
{
    Q_OBJECT

public:
    ResultsPage(patients::PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
                QWidget *parent = nullptr);

    // Shows the current patient's start date, weeks and term (all empty when none is followed). The main
    // window calls it at every tab change, with setPregnancyEnabled.
    void refreshPregnancy();
    void setPregnancyEnabled(bool enabled);

    // "Valider": records what the boxes hold; they are emptied once it is recorded.
    bool validate();

    QPlainTextEdit *resultsMemo() const { return m_bilans; }
    QPlainTextEdit *weights() const { return m_poids; }
    QPlainTextEdit *heights() const { return m_taille; }
    gui::TEnterEdit *resultBox(std::size_t index) const { return m_boxes[index]; }
    gui::TEnterEdit *clearanceBox() const { return m_clearance; }
    QToolButton *validateButton() const { return m_valider; }
    QGroupBox *pregnancyGroup() const { return m_grossesse; }
    QDateEdit *datePicker() const { return m_picker; }
    QToolButton *cancelPregnancyButton() const { return m_annuler; }
    QLineEdit *startBox() const { return m_debut; }
    QLineEdit *weeksBox() const { return m_semaines; }
    QLineEdit *termBox() const { return m_terme; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildParameters();
    QWidget *buildPregnancy();
    void chooseStart(const QDate &date);
    // A click in "Bilans": the date heading asked for, the caret after it.
    void bilansClicked();
    void endFollowUp();
    void showTodayInPicker();

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;

    std::array<gui::TEnterEdit *, resultBoxes.size()> m_boxes{};
    gui::TEnterEdit *m_clearance = nullptr;
    QToolButton *m_valider = nullptr;
    QPlainTextEdit *m_bilans = nullptr;
    QPlainTextEdit *m_poids = nullptr;
    QPlainTextEdit *m_taille = nullptr;

    QGroupBox *m_grossesse = nullptr;
    QDateEdit *m_picker = nullptr;
    QWidget *m_calendarPopup = nullptr;
    bool m_calendarOpen = false; // from the popup's showing until the picker is back on today
    bool m_resettingPicker = false;
    QLineEdit *m_debut = nullptr;
    QLineEdit *m_semaines = nullptr;
    QLineEdit *m_terme = nullptr;
    QToolButton *m_annuler = nullptr;
};

} // namespace praxo::followup::ui
