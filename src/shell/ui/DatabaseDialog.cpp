// The alias dialog.
#include "DatabaseDialog.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace praxo::shell::ui {

// Builds every widget and connects the buttons. load() then fills them from the saved alias.
// Nothing is written until OK is pressed.
DatabaseDialog::DatabaseDialog(const QString &settingsFile, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_settingsFile(settingsFile), m_prompter(prompter)
{
    setObjectName(QStringLiteral("BaseDeDonnees"));
    setWindowTitle(QStringLiteral("Base de données praxo"));
    auto *layout = new QVBoxLayout(this);
    auto *kind = new QGroupBox(QStringLiteral("&Base"), this);
    auto *kindLayout = new QVBoxLayout(kind);
    m_sqlite = new QRadioButton(QStringLiteral("&Fichier sur ce poste (SQLite)"), kind);
    m_postgres = new QRadioButton(QStringLiteral("&Serveur du cabinet (PostgreSQL)"), kind);
    kindLayout->addWidget(m_sqlite);
    kindLayout->addWidget(m_postgres);
    layout->addWidget(kind);

    auto *form = new QFormLayout;
    m_file = new QLineEdit(this);
    m_host = new QLineEdit(this);
    m_port = new QSpinBox(this);
    // Limits the spin box to valid TCP ports, so a port of 0 or above 65535 cannot be entered.
    m_port->setRange(1, 65535);
    m_user = new QLineEdit(this);
    m_dbName = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("F&ichier :"), m_file);
    form->addRow(QStringLiteral("&Serveur :"), m_host);
    form->addRow(QStringLiteral("&Port :"), m_port);
    form->addRow(QStringLiteral("&Utilisateur :"), m_user);
    form->addRow(QStringLiteral("&Nom de la base :"), m_dbName);
    form->addRow(QStringLiteral("&Mot de passe :"), m_password);
    // The traffic to a server elsewhere carries patient records: it is encrypted unless the practice says
    // not.
    m_sslMode = new QComboBox(this);
    m_sslMode->setObjectName(QStringLiteral("sslmode"));
    // The automatic item carries empty data. load() and alias() work with the data, never the
    // shown text, so this item stands for "no sslmode in the URL".
    m_sslMode->addItem(QStringLiteral("Automatique (chiffré hors de ce poste)"), QString());
    // Each other item's data is the sslmode word itself. That word goes unchanged into the URL.
    for (const char *mode : {"require", "verify-full", "verify-ca", "prefer", "allow", "disable"})
        m_sslMode->addItem(QString::fromLatin1(mode), QString::fromLatin1(mode));
    m_sslMode->setToolTip(QStringLiteral("Chiffrement (sslmode) : automatiquement « require » pour un "
                                         "serveur hors de ce poste, « verify-full » "
                                         "quand le certificat de l'autorité est donné ; « disable » envoie "
                                         "les dossiers en clair sur le réseau"));
    m_sslRootCert = new QLineEdit(this);
    m_sslRootCert->setObjectName(QStringLiteral("sslrootcert"));
    m_sslRootCert->setToolTip(QStringLiteral("Certificat de l'autorité qui a signé celui du serveur "
                                             "(sslrootcert) : le serveur est alors vérifié"));
    form->addRow(QStringLiteral("&Chiffrement :"), m_sslMode);
    form->addRow(QStringLiteral("Ce&rtificat de l'autorité :"), m_sslRootCert);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    QPushButton *test =
        buttons->addButton(QStringLiteral("&Tester la connexion"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    // Testing leaves the dialog open, whatever the answer.
    connect(test, &QPushButton::clicked, this, [this] { testConnection(); });
    // OK closes the dialog only when save() succeeds. On failure the entries stay for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The two radio buttons share one group box and are exclusive. m_sqlite therefore toggles on
    // every switch in either direction, and this one connection covers both.
    connect(m_sqlite, &QRadioButton::toggled, this, &DatabaseDialog::updateEnabled);
    // Runs last, because load() and updateEnabled() need every widget built above.
    load();
}

void DatabaseDialog::load()
{
    const DatabaseAlias alias = loadDatabaseAlias(m_settingsFile);
    const data::DatabaseUrl url = data::DatabaseUrl::parse(alias.url);
    const bool pg = url.engine == data::Engine::PostgreSQL;
    (pg ? m_postgres : m_sqlite)->setChecked(true);
    // For a PostgreSQL alias, the file box shows the practice database's path, so switching back
    // to SQLite has a file ready. For a SQLite alias, the server boxes get localhost, 5432 and
    // "praxo".
    m_file->setText(pg ? data::DatabaseUrl::parse(practiceDatabaseUrl()).path : url.path);
    m_host->setText(pg ? url.host : QStringLiteral("localhost"));
    m_port->setValue(pg ? url.port : 5432);
    // The user name is shown for both engines, taken from whatever the saved URL holds.
    m_user->setText(url.user);
    m_dbName->setText(pg ? url.dbName : QStringLiteral("praxo"));
    m_password->setText(alias.password);
    // findData looks up the sslmode word. A SQLite alias, or a mode not in the list, returns -1
    // and falls back to index 0, the automatic item.
    const int mode = m_sslMode->findData(pg ? url.sslMode : QString());
    m_sslMode->setCurrentIndex(mode >= 0 ? mode : 0);
    m_sslRootCert->setText(pg ? url.sslRootCert : QString());
    updateEnabled();
}

void DatabaseDialog::updateEnabled()
{
    // Only the chosen engine's boxes stay enabled. The others keep their text, so switching back
    // restores them.
    const bool pg = m_postgres->isChecked();
    m_file->setEnabled(!pg);
    for (QWidget *w :
         {static_cast<QWidget *>(m_host), static_cast<QWidget *>(m_port), static_cast<QWidget *>(m_user),
          static_cast<QWidget *>(m_dbName), static_cast<QWidget *>(m_password),
          static_cast<QWidget *>(m_sslMode), static_cast<QWidget *>(m_sslRootCert)})
        w->setEnabled(pg);
}

// Reads the widgets as they stand and puts only the chosen engine's fields into the URL. A SQLite
// alias holds just the path and an empty password. Text fields are trimmed, except the password.
DatabaseAlias DatabaseDialog::alias() const
{
    DatabaseAlias alias;
    data::DatabaseUrl url;
    if (m_postgres->isChecked()) {
        url.engine = data::Engine::PostgreSQL;
        url.host = m_host->text().trimmed();
        url.port = m_port->value();
        url.user = m_user->text().trimmed();
        url.dbName = m_dbName->text().trimmed();
        // Empty when the automatic item is chosen.
        url.sslMode = m_sslMode->currentData().toString();
        url.sslRootCert = m_sslRootCert->text().trimmed();
        alias.password = m_password->text();
    } else {
        url.engine = data::Engine::SQLite;
        url.path = m_file->text().trimmed();
    }
    alias.url = url.toString();
    return alias;
}

bool DatabaseDialog::testConnection()
{
    const DatabaseAlias a = alias();
    try {
        // Opening a Database is the test itself. The connection is dropped when the try block
        // ends. Only DataError is caught here; any other exception leaves this method.
        data::Database db(data::DatabaseUrl::parse(a.url), a.password);
        m_prompter.notify(windowTitle(), QStringLiteral("Connexion réussie à %1.").arg(db.url().describe()),
                          platform::Icon::Information);
        return true;
    } catch (const data::DataError &e) {
        m_prompter.notify(windowTitle(), e.message(), platform::Icon::Warning);
        return false;
    }
}

bool DatabaseDialog::save()
{
    QString error;
    // The alias comes from the widgets at the moment OK is pressed. The reason for a failure is
    // filled in by saveDatabaseAlias.
    if (!saveDatabaseAlias(m_settingsFile, alias(), &error)) {
        m_prompter.notify(windowTitle(),
                          QStringLiteral("Le réglage n'a pas pu être enregistré : %1").arg(error),
                          platform::Icon::Warning);
        return false;
    }
    // The running program keeps its open connection, so the doctor is told that the change takes
    // effect at the next start.
    m_prompter.notify(windowTitle(),
                      QStringLiteral("La base choisie sera utilisée au prochain démarrage de Praxo."),
                      platform::Icon::Information);
    return true;
}

} // namespace praxo::shell::ui
