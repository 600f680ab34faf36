// "Identité nationale": the traits of the national health identity, the identity's status and the document it
// was checked on, for the current patient. "Nom" stays the name used; these are the names of the birth
// certificate. OK stores them through the patient file's rules.
#pragma once

#include "patients/NationalIdentity.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace praxo::platform {
class Prompter;
}

namespace praxo::patients {
class PatientFile;
}

namespace praxo::patients::ui {

class NationalIdentityDialog : public QDialog
{
    Q_OBJECT

public:
    NationalIdentityDialog(PatientFile &file, platform::Prompter &prompter, QWidget *parent = nullptr);

    // Fills the boxes from the patient's record.
    void showIdentity(const NationalIdentity &identity);
    // What the boxes hold.
    NationalIdentity typed() const;

    void accept() override;

private:
    void traitEdited();
    void statusPicked();

    PatientFile &m_file;
    platform::Prompter &m_prompter;
    NationalIdentity m_shown;
    QLineEdit *m_birthName = nullptr;
    QLineEdit *m_firstNames = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_birthplace = nullptr;
    QLabel *m_birthDate = nullptr;
    QLabel *m_sex = nullptr;
    QComboBox *m_status = nullptr;
    QLabel *m_statusFixed = nullptr; // "Récupérée" or "Qualifiée", only ever set by the teleservice
    QComboBox *m_document = nullptr;
    QLabel *m_dropNotice = nullptr; // a trait of the checked identity changed here
    QString m_lastProposed;         // the first first name taken from the list, not typed
    bool m_filling = false;
};

} // namespace praxo::patients::ui
