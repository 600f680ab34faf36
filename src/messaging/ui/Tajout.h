// The correspondents dialog: name, address, speciality and e-mail of a new correspondent.
// Key of the form names: docs/architecture.md
#pragma once

#include "messaging/Correspondents.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace praxo::messaging::ui {

// The "Correspondants" window: adds a correspondent to the HPRIM editor's list.
class Tajout : public QDialog
{
    Q_OBJECT

public:
    explicit Tajout(QWidget *parent = nullptr);

    void clearFields();
    Correspondent correspondent() const;

private:
    void updateOk();

    QLineEdit *m_nom;
    QLineEdit *m_adresse;
    QLineEdit *m_spec;
    QLineEdit *m_email;
    QPushButton *m_ok;
};

} // namespace praxo::messaging::ui
