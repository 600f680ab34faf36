// The private folders of a test.
#include "TemporaryHome.h"

#include <QDir>

namespace praxo::test {

TemporaryHome::TemporaryHome()
{
    // Records, for each variable, whether it was set and its value before anything changes, so
    // that the destructor can tell an unset variable from an empty one.
    for (const char *name :
         {"PRAXO_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "PRAXO_DRUGDB", "PRAXO_DRUGDB_TVS"})
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    QDir().mkpath(practice());
    QDir().mkpath(config());
    qputenv("PRAXO_HOME", practice().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    qputenv("XDG_CACHE_HOME", (path() + QStringLiteral("/cache")).toUtf8());
    qunsetenv("PRAXO_DRUGDB");
    qunsetenv("PRAXO_DRUGDB_TVS");
}

TemporaryHome::~TemporaryHome()
{
    for (const Saved &s : m_saved) {
        // Variables that were unset before the test are unset again rather than left empty.
        if (s.set)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}

} // namespace praxo::test
