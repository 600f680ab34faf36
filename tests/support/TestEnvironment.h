// Test fixtures shared by every test: a private practice and settings folder, fresh databases on both
// engines.
#pragma once

#include "TemporaryHome.h"
#include "data/Database.h"

#include <QTest>
#include <memory>

namespace praxo::test {

// The PostgreSQL server the test command started, or empty (PostgreSQL variants are then skipped).
QString postgresAdminUrl();
// A URL naming an empty database of its own: a new SQLite file in `folder`, or a PostgreSQL database
// named `name` dropped and created anew on the test server.
QString freshDatabaseUrl(data::Engine engine, const QString &folder, const QString &name);
QString engineName(data::Engine engine);

// Runs a test class built for an engine on SQLite, then on PostgreSQL (whose half skips itself without a
// server); the exit statuses taken together, as QTest gives them.
template <class EngineTest> int execOnBothEngines(int argc, char **argv)
{
    int status = 0;
    for (data::Engine engine : {data::Engine::SQLite, data::Engine::PostgreSQL}) {
        EngineTest test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

} // namespace praxo::test
