// The PostgreSQL server's own tools (pg_dump, pg_restore), found to match the server and run without ever
// putting the password on a command line.
#pragma once

#include "data/Database.h"
#include "platform/Result.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <optional>

namespace praxo::backup {

struct PgTool
{
    QString path;
    int major = 0;
};

// The major version a tool reports ("pg_dump (PostgreSQL) 15.18" is 15), 0 when it cannot be run.
int pgToolMajor(const QString &path);
// The tool of the server's major version among PATH's and /usr/lib/postgresql/*/bin's; else the oldest one
// newer than the server; fails with the French reason when none is installed or every one is older.
Result<PgTool> findPgTool(const QString &name, int serverMajor);
// The environment that connects a tool to `url`: host, port, user, TLS settings, and the password through a
// password file readable by this account only (removed with the object).
class PgConnectionEnvironment
{
public:
    PgConnectionEnvironment(const data::DatabaseUrl &url, const QString &password);
    QProcessEnvironment environment() const { return m_env; }
    bool ok() const { return m_ok; }

private:
    QProcessEnvironment m_env;
    std::unique_ptr<QTemporaryFile> m_passFile;
    bool m_ok = true;
};

// SHOW server_version_num, as a major version (150004 is 15).
int serverMajor(data::Database &db);

} // namespace praxo::backup
