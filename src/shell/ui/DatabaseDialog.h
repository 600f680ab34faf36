// "Base de données...": where the alias `praxo` points, a SQLite file or a PostgreSQL server.
#pragma once

#include "shell/DatabaseAlias.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace praxo::platform {
class Prompter;
}

namespace praxo::shell::ui {

class DatabaseDialog : public QDialog
{
    Q_OBJECT

public:
    DatabaseDialog(const QString &settingsFile, platform::Prompter &prompter, QWidget *parent = nullptr);

    void load();
    DatabaseAlias alias() const;
    // Tries the connection; the answer names the server.
    bool testConnection();
    bool save();

    QLineEdit *passwordBox() const { return m_password; }

private:
    void updateEnabled();

    QString m_settingsFile;
    platform::Prompter &m_prompter;
    QRadioButton *m_sqlite;
    QRadioButton *m_postgres;
    QLineEdit *m_file;
    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_user;
    QLineEdit *m_dbName;
    QLineEdit *m_password;
    QComboBox *m_sslMode;
    QLineEdit *m_sslRootCert;
};

} // namespace praxo::shell::ui
