// The private folders of a test.
#include "TemporaryHome.h"

#include <QDir>

namespace praxo::test {

TemporaryHome::TemporaryHome()
{
    m_oldHome = qgetenv("PRAXO_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    QDir().mkpath(practice());
    QDir().mkpath(config());
    qputenv("PRAXO_HOME", practice().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
}

TemporaryHome::~TemporaryHome()
{
    qputenv("PRAXO_HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

} // namespace praxo::test
