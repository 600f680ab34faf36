// Reading the modes of the practice's folder and database.
#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace praxo::platform {

namespace {

mode_t modeOf(const QString &path, bool *exists)
{
    struct stat st
    {
    };
    *exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    return *exists ? st.st_mode : 0;
}

// Single quotes keep the shell from reading anything in the path.
QString shellQuoted(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString octal(mode_t mode)
{
    return QString::number(mode & 0777, 8);
}

// Others reach a path only through folders they may pass: a home folder closed to them (0700, as Debian
// makes it) keeps everything inside private whatever its own modes.
bool othersCanPassTo(const QString &path)
{
    QDir dir = QFileInfo(path).absoluteDir();
    for (;;) {
        bool exists = false;
        const mode_t mode = modeOf(dir.absolutePath(), &exists);
        if (!exists || !(mode & (S_IXGRP | S_IXOTH)))
            return false;
        if (dir.isRoot() || !dir.cdUp())
            return true;
    }
}

} // namespace

QStringList openToOthers(const QStringList &paths)
{
    QStringList open;
    for (const QString &p : paths) {
        bool exists = false;
        const mode_t mode = modeOf(p, &exists);
        if (exists && (mode & (S_IRWXG | S_IRWXO)) && othersCanPassTo(p))
            open << p;
    }
    return open;
}

QString openToOthersWarning(const QString &practiceFolder, const QStringList &databaseFiles)
{
    const QString folder = QDir::cleanPath(QFileInfo(practiceFolder).absoluteFilePath());
    QStringList lines, commands;
    bool exists = false;
    if (!openToOthers({folder}).isEmpty()) {
        lines << QStringLiteral("  - le dossier du cabinet « %1 » (droits %2)")
                     .arg(folder, octal(modeOf(folder, &exists)));
        commands << QStringLiteral("  chmod -R go-rwx %1").arg(shellQuoted(folder));
    }
    QStringList files;
    const QStringList openFiles = openToOthers(databaseFiles);
    if (!openFiles.isEmpty()) {
        // The database and its journal files make one line: the doctor knows the database by its first file.
        const QString shownFile = QDir::cleanPath(QFileInfo(databaseFiles.value(0)).absoluteFilePath());
        lines << QStringLiteral("  - la base de données « %1 »%2 (droits %3)")
                     .arg(shownFile,
                          openFiles.size() > 1 || openFiles.first() != databaseFiles.value(0)
                              ? QStringLiteral(" et son journal")
                              : QString(),
                          octal(modeOf(openFiles.first(), &exists)));
    }
    for (const QString &f : openFiles) {
        const QString path = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
        // The folder's command already closes what lies inside it.
        if (commands.isEmpty() || !path.startsWith(folder + QLatin1Char('/')))
            files << shellQuoted(path);
    }
    if (lines.isEmpty())
        return {};
    if (!files.isEmpty())
        commands << QStringLiteral("  chmod go-rwx ") + files.join(QLatin1Char(' '));
    return QStringLiteral(
               "Les dossiers des patients peuvent être lus par d'autres comptes de cet ordinateur :\n%1\n\n"
               "Pour les réserver à votre compte, quittez Praxo puis tapez dans un terminal :\n%2\n\n"
               "Praxo ne change pas ces droits lui-même : une installation partagée avec d'autres "
               "comptes peut les avoir voulus.")
        .arg(lines.join(QLatin1Char('\n')), commands.join(QLatin1Char('\n')));
}

} // namespace praxo::platform
