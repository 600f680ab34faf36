// Database file locations: an environment variable wins, the practice folder is the default.
#include "druglib/DrugDbPaths.h"

#include <QDir>

namespace praxo::druglib {

QString practiceFolder()
{
    const QString env = qEnvironmentVariable("PRAXO_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/Praxo");
}

QString drugDatabasePath(DrugBase base)
{
    const char *variable = base == DrugBase::Vcd ? "PRAXO_DRUGDB" : "PRAXO_DRUGDB_TVS";
    const QString env = qEnvironmentVariable(variable);
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return practiceFolder() +
           (base == DrugBase::Vcd ? QStringLiteral("/drugs.sqlite") : QStringLiteral("/drugs-tvs.sqlite"));
}

} // namespace praxo::druglib
