// A private practice folder and settings folder for one test, with Qt Core alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace praxo::test {

// Points PRAXO_HOME and XDG_CONFIG_HOME at fresh temporary folders for the lifetime of the object.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString practice() const { return m_dir.path() + QStringLiteral("/Praxo"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

} // namespace praxo::test
