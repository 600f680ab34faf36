// The archive viewer: one of the two archived texts of the current patient, read, changed, copied, pasted,
// stored.
// Key of the form names: docs/architecture.md
#pragma once

#include "notes/ArchiveCursor.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace praxo::data {
class Database;
}
namespace praxo::gui {
class FieldBinding;
}
namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Prompter;
}

namespace praxo::notes::ui {

// The archive window, captioned by its archive: one archived text of the current patient, read and edited.
class Tacuitearch : public QDialog
{
    Q_OBJECT

public:
    // Created once at start-up; reads the colour file "ocula.ini" of the settings folder when it exists.
    Tacuitearch(data::Database &db, platform::Prompter &prompter, QWidget *parent = nullptr);
    ~Tacuitearch() override;

    // The two opening buttons ("Archives", "Dernière ordonnance"): the current patient's file number as the
    // identity tab shows it and his name, then the viewer modally. With no current patient nothing opens.
    int openFor(ArchiveText text, patients::PracticeTables &tables);
    int openFor(ArchiveText text, const QString &fileNumber, const QString &name);
    // Everything an opening does before showing the window (binds the text, opens the table, passes the
    // patient, sets the caption, runs the first activation).
    void prepare(ArchiveText text, const QString &fileNumber, const QString &name);

    // Activation: a pending change is stored, the patient's record is found or started, OK gets the focus.
    void activate();
    // OK: the record is stored, the table closed, the window closed.
    void confirm();
    // "&Copier" and "C&oller".
    void copyText();
    void pasteText();

    ArchiveCursor &cursor() { return m_cursor; }
    QLineEdit *nomprenom() const { return m_nomprenom; }
    QPlainTextEdit *acuarch() const { return m_acuarch; }
    QLineEdit *dossier() const { return m_dossier; }
    QLineEdit *fileNumberBox() const { return m_fileNumberBox; }
    QLineEdit *patientNameBox() const { return m_patientNameBox; }
    QPushButton *okButton() const { return m_ok; }
    QMenuBar *menuBar() const { return m_menuBar; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyColourFile();

    platform::Prompter &m_prompter;
    ArchiveCursor m_cursor;
    QMenuBar *m_menuBar;
    QLineEdit *m_nomprenom;
    QPlainTextEdit *m_acuarch;
    QLineEdit *m_dossier;
    QLineEdit *m_fileNumberBox;
    QLineEdit *m_patientNameBox;
    QPushButton *m_ok;
    QPointer<gui::FieldBinding> m_textBinding;
    bool m_skipActivation = false; // the coming activation was already run (by the opening)
};

} // namespace praxo::notes::ui
