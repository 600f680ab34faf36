// Test fixtures: temporary folders and fresh databases.
#include "TestEnvironment.h"

#include "data/DataError.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace praxo::test {

QString postgresAdminUrl()
{
    return qEnvironmentVariable("PRAXO_TEST_PG_URL");
}

QString engineName(data::Engine engine)
{
    return engine == data::Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

QString freshDatabaseUrl(data::Engine engine, const QString &folder, const QString &name)
{
    if (engine == data::Engine::SQLite) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        // Removes the file with its -wal and -shm companions, so nothing from an earlier run
        // survives in the new database.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        return QStringLiteral("sqlite:") + path;
    }
    const QString admin = postgresAdminUrl();
    // Without PRAXO_TEST_PG_URL nothing is created and the URL returned is empty.
    if (admin.isEmpty())
        return {};
    data::DatabaseUrl url = data::DatabaseUrl::parse(admin);
    {
        data::Database db(url);
        const QString dbName = data::Database::quote(name.toLower());
        // Another connection may still be closing; FORCE ends it.
        db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
        db.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(dbName));
    }
    // Uses the same lowercased name as CREATE DATABASE, so "Visits" is both created and reached as
    // visits.
    url.dbName = name.toLower();
    return url.toString();
}

} // namespace praxo::test
