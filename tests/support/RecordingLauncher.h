// The tests' one launcher: notes what the program asks to start or open, and starts nothing.
#pragma once

#include "platform/Launcher.h"

#include <QList>
#include <QStringList>

namespace praxo::test {

class RecordingLauncher final : public platform::Launcher
{
public:
    QStringList programs, documents;
    QList<QStringList> arguments;
    void launchProgram(const QString &f, const QString &, const QString &) override { programs << f; }
    void openDocument(const QString &p) override { documents << p; }
    void launchProgramWith(const QString &program, const QStringList &args) override
    {
        programs << program;
        arguments << args;
    }
    void clear()
    {
        programs.clear();
        documents.clear();
        arguments.clear();
    }
};

} // namespace praxo::test
