// The whole main program for a test.
#include "MainProgramFixture.h"

namespace praxo::test {

MainProgram::MainProgram(const QDateTime &now) : clock(now) {}

MainProgram::~MainProgram() = default;

app::MainProgram &MainProgram::start(platform::Prompter *questions, bool askPassword)
{
    // Ends any earlier program first, so that two programs never exist at once on the same
    // practice.
    m_program.reset();
    m_program =
        std::make_unique<app::MainProgram>(databaseUrl(), app::Services{questions, &clock, &launcher});
    if (!askPassword)
        m_program->setRunPasswordOnShow(false);
    return *m_program;
}

QString MainProgram::databaseUrl() const
{
    // For a temporary folder T this is sqlite:T/Praxo/praxo.sqlite, the same file on every
    // start().
    return QStringLiteral("sqlite:") + m_home.practice() + QStringLiteral("/praxo.sqlite");
}

} // namespace praxo::test
