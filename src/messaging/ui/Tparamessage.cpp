// The messaging settings dialog: fields filled on opening, taken back and stored on any close.
#include "Tparamessage.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace praxo::messaging::ui {
namespace {

// Builds one labelled row and returns its edit so the constructor can keep the pointer. The
// caption is the edit's buddy, so focusing the label moves focus to the edit. The form takes both
// widgets, and they pass to the dialog once the form is installed in its layout.
QLineEdit *field(QFormLayout *form, const QString &label, const char *name, const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hint);
    auto *caption = new QLabel(label);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

// Only builds the widgets. The fields are filled in showEvent, so each opening reads the settings
// as they are then. When writeGroup is empty, done() updates the in-memory settings but writes
// nothing.
Tparamessage::Tparamessage(shell::MessagingSettings &settings, GroupWriter writeGroup,
                           platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_writeGroup(std::move(writeGroup)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("paramessage"));
    setWindowTitle(QStringLiteral("Paramètres de messagerie"));

    auto *form = new QFormLayout;
    m_idmessagerie = field(form, QStringLiteral("Identifiant de messagerie"), "idmessagerie",
                           QStringLiteral("Votre identifiant de messagerie"));
    m_passe = field(form, QStringLiteral("Mot de passe"), "passe",
                    QStringLiteral("Votre mot de Passe de messageir"));
    m_serveur =
        field(form, QStringLiteral("Serveur"), "serveur", QStringLiteral("Serveur de messagerie SMTP"));
    m_port = field(form, QStringLiteral("Port"), "port", QStringLiteral("Port SMTP (par défaut 25)"));
    m_certificat = field(form, QStringLiteral("Certificat de l'autorité"), "certificat",
                         QStringLiteral("Chemin du fichier du certificat de l'autorité de certification du "
                                        "cabinet, pour un serveur SMTP qui a son propre certificat (vide : "
                                        "autorités du système)"));
    m_email =
        field(form, QStringLiteral("adresse email"), "email", QStringLiteral("Votre adresse email Réelle"));
    m_cle = field(form, QStringLiteral("Clé Apicrypt"), "cle",
                  QStringLiteral("Votre identifiant de messagerie Apicrypt, sans l'arobase ni le domaine"));
    m_collecte = field(form, QStringLiteral("Adresse de collecte"), "collecte",
                       QStringLiteral("Adresse de collecte de la messagerie sécurisée, fournie par le "
                                      "service : tous les messages cryptés y sont envoyés"));

    // A file path and an address are read whole.
    for (QLineEdit *e : {m_certificat, m_collecte})
        e->setMinimumWidth(280);

    // Every character shows as "*", whatever the style's own mask; nothing can be copied out.
    m_passe->setEchoMode(QLineEdit::Password);
    m_passe->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    m_cryptage = new QCheckBox(QStringLiteral("Apycript"));
    m_cryptage->setObjectName(QStringLiteral("cryptage"));
    m_cryptage->setToolTip(QStringLiteral("Activer Apicrypt"));
    form->addRow(m_cryptage);

    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    // OK goes through accept() to the overridden done(), so the fields are taken back and written
    // on this path as on any other close.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);

    // Giving the layout `this` installs it on the dialog, which then owns the form's rows and the
    // button box.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void Tparamessage::fill()
{
    m_email->setText(m_settings.email);
    m_passe->setText(m_settings.motDePasse);
    m_serveur->setText(m_settings.serveur);
    // An empty stored port shows as "25". Since takeBack stores the field's text, opening and
    // closing with no port stored writes "25".
    m_port->setText(m_settings.port.isEmpty() ? QStringLiteral("25") : m_settings.port);
    m_idmessagerie->setText(m_settings.idMessagerie);
    m_cle->setText(m_settings.apicrypt);
    m_collecte->setText(m_settings.adresseCollecte);
    m_certificat->setText(m_settings.certificatAutorite);
    // Without an Apicrypt key the box cannot be changed but keeps the state from encrypt().
    // takeBack then writes that state back as "oui" or "non".
    m_cryptage->setChecked(m_settings.encrypt());
    m_cryptage->setEnabled(!m_settings.apicrypt.isEmpty());
}

void Tparamessage::showSettings()
{
    // exec() returns only after done() has run, so by then the settings are updated and the writer
    // has been called.
    exec();
}

void Tparamessage::showEvent(QShowEvent *event)
{
    // However the dialog is opened, it never shows (and so never stores back) stale fields.
    fill();
    // Filling comes before the base handler, so the fields already hold the settings when the
    // window appears.
    QDialog::showEvent(event);
}

// Fields are copied without checks. Only the collection address and the certificate path are
// trimmed. The port stays text, so a non-number is stored as typed.
void Tparamessage::takeBack()
{
    m_settings.email = m_email->text();
    m_settings.idMessagerie = m_idmessagerie->text();
    m_settings.motDePasse = m_passe->text();
    m_settings.serveur = m_serveur->text();
    m_settings.port = m_port->text();
    m_settings.cryptage = m_cryptage->isChecked() ? QStringLiteral("oui") : QStringLiteral("non");
    m_settings.apicrypt = m_cle->text();
    m_settings.adresseCollecte = m_collecte->text().trimmed();
    m_settings.certificatAutorite = m_certificat->text().trimmed();
}

void Tparamessage::done(int result)
{
    // Taking back must come before the password field is cleared, or an empty password would be
    // stored.
    takeBack();
    // The field keeps no copy of the password while the dialog is closed.
    m_passe->clear();
    // The result is not looked at, so a rejected dialog stores its fields just as an accepted one
    // does. The base call hides the dialog before the group is written, so a writer warning
    // appears after the window has closed.
    QDialog::done(result);
    // With no writer the error is empty and no notice is shown.
    const QString error = m_writeGroup ? m_writeGroup(m_settings) : QString();
    if (!error.isEmpty())
        m_prompter.notify(windowTitle(), error, platform::Icon::Warning);
}

} // namespace praxo::messaging::ui
