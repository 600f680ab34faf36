// The name-search dialog: a search box, the grid of patients, the letters "A" to "Z", OK and Cancel.
// Key of the form names: docs/architecture.md
#pragma once

#include "patients/PatientSearch.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTableView;

namespace praxo::data {
class Database;
}
namespace praxo::platform {
class Prompter;
}

namespace praxo::patients::ui {

// The "rechercher" window (F7): finds a patient by name in the grid and opens his file.
class TRechercher : public QDialog
{
    Q_OBJECT

public:
    // The dialog reads the identity table through a cursor of its own on `db`.
    TRechercher(data::Database &db, platform::Prompter &prompter, QWidget *parent = nullptr);
    ~TRechercher() override;

    // Shows the dialog modally, `typed` already in the search box: the four values of the chosen record
    // after OK, nothing after Cancel.
    std::optional<ChosenPatient> run(const QString &typed = QString());
    // The record OK would choose.
    std::optional<ChosenPatient> chosen() const { return m_search->chosen(); }

    PatientSearch &search() { return *m_search; }
    QLineEdit *searchBox() const { return m_box; }
    QTableView *grid() const { return m_grid; }
    QListWidget *letters() const { return m_letters; }
    QScrollBar *scrollBar() const { return m_scroll; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void guarded(const std::function<void()> &handler);
    void showCurrentRow(int row);
    void scrollAction(int action);

    platform::Prompter &m_prompter;
    std::unique_ptr<PatientSearch> m_search;
    QLineEdit *m_box = nullptr;
    QTableView *m_grid = nullptr;
    QScrollBar *m_scroll = nullptr;
    QListWidget *m_letters = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_showing = false;
    QString m_typed; // put in the search box when the dialog shows
};

} // namespace praxo::patients::ui
