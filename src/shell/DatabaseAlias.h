// The alias `praxo` as this workstation names it: a SQLite file or a PostgreSQL server with its password.
#pragma once

#include <QString>

namespace praxo::shell {

struct DatabaseAlias
{
    QString url;      // "sqlite:PATH" or "postgresql://user@host:port/dbname"; empty: the practice file
    QString password; // the server's, clear in memory only
};

// Reads the group "Base de données" of the settings file; the password is stored protected.
DatabaseAlias loadDatabaseAlias(const QString &settingsFile);
// Returns false with a French reason when the password could not be protected (nothing is written then) or
// the settings file could not be written.
bool saveDatabaseAlias(const QString &settingsFile, const DatabaseAlias &alias, QString *error);
QString practiceDatabaseUrl();

} // namespace praxo::shell
