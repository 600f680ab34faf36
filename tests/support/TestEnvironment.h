// Test fixtures shared by every test: a private practice and settings folder, fresh databases on both engines.
#pragma once

#include "data/Database.h"

#include <QTemporaryDir>
#include <memory>

namespace praxo::test {

// Points PRAXO_HOME and XDG_CONFIG_HOME at fresh temporary folders for the lifetime of the object.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString practice() const { return m_dir.path() + QStringLiteral("/Praxo"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

// The PostgreSQL server the test command started, or empty (PostgreSQL variants are then skipped).
QString postgresAdminUrl();
// A URL naming an empty database of its own: a new SQLite file in `folder`, or a PostgreSQL database
// named `name` dropped and created anew on the test server.
QString freshDatabaseUrl(data::Engine engine, const QString &folder, const QString &name);
QString engineName(data::Engine engine);

} // namespace praxo::test
