// A private practice folder and settings folder for one test, with Qt Core alone.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace praxo::test {

// Points PRAXO_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME at fresh temporary folders for the lifetime of the
// object, and takes away PRAXO_DRUGDB and PRAXO_DRUGDB_TVS, so that the drug databases read are those of the
// practice folder.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString practice() const { return m_dir.path() + QStringLiteral("/Praxo"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString path() const { return m_dir.path(); }

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

} // namespace praxo::test
