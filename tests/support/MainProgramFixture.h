// The whole main program for a test: main window and services on a practice in a temporary home.
#pragma once

#include "RecordingLauncher.h"
#include "TemporaryHome.h"
#include "app/MainProgram.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

namespace praxo::test {

// A temporary home whose practice database the program opens (praxo.sqlite), with the question seam, a
// fixed clock and a launcher that starts nothing. The program is built by start(), so that a test can prepare
// the practice first, and rebuilt on the same practice by calling start() again.
class MainProgram
{
public:
    explicit MainProgram(const QDateTime &now);
    ~MainProgram();

    // Builds the program with `prompter` (a null one: the real dialogs), asking no access password when the
    // window shows unless `askPassword`.
    app::MainProgram &start(platform::Prompter *prompter, bool askPassword = false);
    app::MainProgram &start() { return start(&prompter); }
    // Ends the program; the practice stays.
    void stop() { m_program.reset(); }

    app::MainProgram &program() { return *m_program; }
    shell::ui::TPraxo &window() { return m_program->window(); }
    patients::PracticeTables &tables() { return m_program->tables(); }
    const TemporaryHome &home() const { return m_home; }
    QString databaseUrl() const;

    platform::ScriptedPrompter prompter;
    platform::FixedClock clock;
    RecordingLauncher launcher;

private:
    TemporaryHome m_home;
    std::unique_ptr<app::MainProgram> m_program;
};

} // namespace praxo::test
