// The messaging settings dialog: mail account, password, server, port, sender and Apicrypt choice.
// Key of the form names: docs/architecture.md
#pragma once

#include "shell/Settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace praxo::platform {
class Prompter;
}

namespace praxo::messaging::ui {

// The "Paramètres de messagerie" window: the doctor sets the mail account and the Apicrypt choice.
class Tparamessage : public QDialog
{
    Q_OBJECT

public:
    // Stores the messaging group (see writeMessagingGroup); returns a French message when the
    // password could not be stored protected, empty otherwise.
    using GroupWriter = std::function<QString(const shell::MessagingSettings &)>;

    Tparamessage(shell::MessagingSettings &settings, GroupWriter writeGroup, platform::Prompter &prompter,
                 QWidget *parent = nullptr);

    // "Messa&gerie": shows the dialog modally.
    void showSettings();
    // Fills the fields from the in-memory settings; done each time the dialog is shown.
    void fill();

    // However the dialog closes, its fields become the settings and the group is written.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeBack();

    shell::MessagingSettings &m_settings;
    GroupWriter m_writeGroup;
    platform::Prompter &m_prompter;

    QLineEdit *m_idmessagerie;
    QLineEdit *m_passe;
    QLineEdit *m_serveur;
    QLineEdit *m_port;
    QLineEdit *m_email;
    QLineEdit *m_cle;
    QLineEdit *m_collecte;
    QLineEdit *m_certificat;
    QCheckBox *m_cryptage;
    QPushButton *m_ok;
};

} // namespace praxo::messaging::ui
