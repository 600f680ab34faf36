// Locations of the practice folder, the settings folder and the programs.
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace praxo::platform {

QString practiceFolder()
{
    const QString env = qEnvironmentVariable("PRAXO_HOME");
    // An empty PRAXO_HOME counts as unset; a set one is only cleaned, so a trailing slash is
    // dropped and a relative value stays relative to the current folder.
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/Praxo");
}

QString settingsFolder()
{
    const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString executableFolder()
{
    // Before a QCoreApplication exists its directory cannot be asked for, so the current folder is
    // returned and the answer depends on where the program was started.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString programLibraryFolder()
{
    const QString installed = QDir::cleanPath(executableFolder() + QStringLiteral("/../lib/praxo"));
    // Example: an executable in /usr/bin uses /usr/lib/praxo when that folder exists; a build tree
    // has no such folder, so the executable's own folder is used.
    return QFileInfo(installed).isDir() ? installed : executableFolder();
}

QString programDataFolder()
{
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../share/praxo"));
}

QString practiceFile(const QString &relative)
{
    return practiceFolder() + QLatin1Char('/') + relative;
}

} // namespace praxo::platform
