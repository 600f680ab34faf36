// "Résultats reçus": the reports waiting in the results folder, each with its sample date, laboratory,
// patient as written, proposed patient and out-of-range results; the doctor confirms or chooses the patient
// of each before it is filed.
#pragma once

#include "followup/PatientMatch.h"

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace praxo::data {
class Database;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::followup {
class ResultInbox;
struct LabReport;
} // namespace praxo::followup

namespace praxo::followup::ui {

struct ResultInboxServices
{
    data::Database &db;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    QString practiceFolder;                         // where the practice may keep its own series table
    std::function<QString()> folder;                // "Dossier des résultats" as the settings hold it
    std::function<bool(const QString &)> setFolder; // writes it; false when the settings could not be written
    // Asks for another folder (a folder dialog unless a test says otherwise); empty when cancelled.
    std::function<QString(QWidget *parent, const QString &current)> chooseFolder;
    // The patient search dialog opened on `name` (the report's patient as the search box takes it), placed
    // clear of `keepVisible` (the report's line, in screen coordinates): the chosen file number, nothing
    // after "Annuler".
    std::function<std::optional<double>(const QString &name, const QRect &keepVisible)> choosePatient;
    // A report went into this patient's record (the main window shows it when he is the current patient).
    std::function<void(double)> filed;
};

// Where a dialog of `size` goes so that it leaves `keepVisible` uncovered: below it when the screen's
// `available` area has room, else above it, else where it covers the least; centred across.
QPoint placeClearOf(const QRect &keepVisible, const QSize &size, const QRect &available);

// "DUPONT Marie": the report's patient as the search box takes it.
QString searchName(const LabReport &report);

class ResultInboxDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ResultInboxDialog(ResultInboxServices services, QWidget *parent = nullptr);
    ~ResultInboxDialog() override;

    // Reads the folder anew; files whose every report is filed already (a run stopped before it moved them)
    // are put away in "archivés".
    void reload();

    // What the buttons do, on the selected line.
    void chooseAndFileSelected();
    void fileSelected();
    void putAwaySelected();
    void changeFolder();

    QTableWidget *list() const { return m_list; }
    QPlainTextEdit *preview() const { return m_preview; }
    QLineEdit *folderBox() const { return m_folder; }
    QLabel *status() const { return m_status; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *fileButton() const { return m_file; }
    QPushButton *putAwayButton() const { return m_putAway; }
    QPushButton *folderButton() const { return m_folderButton; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *closeButton() const { return m_close; }
    ResultInbox *inbox() const { return m_inbox.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        int file = -1;
        int report = -1; // -1 for a file or part of a file that cannot be read
        QString refusal;
    };
    void fillList(int selectFile, int selectReport);
    void showSelected();
    int selectedRowIndex() const;
    const Row *selectedRow() const;
    std::optional<KnownPatient> patientFor(int file, int report) const;
    void fileRow(Row row, const KnownPatient &patient);
    void updateButtons();
    void fitColumns();

    ResultInboxServices m_services;
    std::unique_ptr<ResultInbox> m_inbox;
    QList<Row> m_rows;
    QHash<QPair<int, int>, KnownPatient> m_chosen; // patients the doctor chose for a report
    QString m_notice;                              // what reload() did on its own, for the status line
    QLineEdit *m_folder;
    QPushButton *m_folderButton;
    QPushButton *m_refresh;
    QTableWidget *m_list;
    QPlainTextEdit *m_preview;
    QLabel *m_status;
    QPushButton *m_choose;
    QPushButton *m_file;
    QPushButton *m_putAway;
    QPushButton *m_close;
};

} // namespace praxo::followup::ui
