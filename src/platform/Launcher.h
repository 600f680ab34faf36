// Starting outside programs and opening documents; failures are not reported, as the desktop does.
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::platform {

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Each text argument is cut to 79 characters, the limit the shell call always had.
    virtual void launchProgram(const QString &fileName, const QString &parameters = QString(),
                               const QString &folder = QString()) = 0;
    virtual void openDocument(const QString &pathOrUrl) = 0;
    // Starts a program with each argument passed as it is, never cut nor split (this program started again
    // on the same database). A launcher that does not say otherwise hands them on joined by spaces.
    virtual void launchProgramWith(const QString &program, const QStringList &arguments)
    {
        launchProgram(program, arguments.join(QLatin1Char(' ')));
    }
};

class DesktopLauncher final : public Launcher
{
public:
    void launchProgram(const QString &fileName, const QString &parameters, const QString &folder) override;
    void openDocument(const QString &pathOrUrl) override;
    void launchProgramWith(const QString &program, const QStringList &arguments) override;
};

} // namespace praxo::platform
