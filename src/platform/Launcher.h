// Starting outside programs and opening documents; failures are not reported, as the desktop does.
#pragma once

#include <QString>

namespace praxo::platform {

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Each text argument is cut to 79 characters, the limit the shell call always had.
    virtual void launchProgram(const QString &fileName, const QString &parameters = QString(),
                               const QString &folder = QString()) = 0;
    virtual void openDocument(const QString &pathOrUrl) = 0;
};

class DesktopLauncher final : public Launcher
{
public:
    void launchProgram(const QString &fileName, const QString &parameters, const QString &folder) override;
    void openDocument(const QString &pathOrUrl) override;
};

} // namespace praxo::platform
