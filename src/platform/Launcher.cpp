// Desktop implementation of program launching.
#include "Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace praxo::platform {

void DesktopLauncher::launchProgram(const QString &fileName, const QString &parameters, const QString &folder)
{
    // The 79-character cut applies to the program name, to the whole parameter text before it is
    // split, and to the folder.
    const QString program = fileName.left(79);
    // Arguments are split on spaces, never handed to a shell.
    const QStringList args = parameters.left(79).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QProcess::startDetached(program, args, folder.left(79));
}

void DesktopLauncher::launchProgramWith(const QString &program, const QStringList &arguments)
{
    // Nothing is cut or split here, so an argument holding spaces, such as a path, reaches the
    // program whole.
    QProcess::startDetached(program, arguments);
}

void DesktopLauncher::openDocument(const QString &pathOrUrl)
{
    // An existing local path becomes a file URL; anything else, such as a web address, is parsed
    // as a URL as it stands.
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    QDesktopServices::openUrl(url);
}

} // namespace praxo::platform
