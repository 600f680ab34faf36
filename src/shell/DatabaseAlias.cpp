// Alias settings.
#include "DatabaseAlias.h"

#include "platform/Paths.h"
#include "platform/SecretBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace praxo::shell {

QString practiceDatabaseUrl()
{
    return QStringLiteral("sqlite:") + platform::practiceFile(QStringLiteral("praxo.sqlite"));
}

DatabaseAlias loadDatabaseAlias(const QString &settingsFile)
{
    DatabaseAlias alias;
    QSettings s(settingsFile, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Base de données"));
    alias.url = s.value(QStringLiteral("praxo")).toString();
    const QString stored = s.value(QStringLiteral("Mot de passe")).toString();
    if (!stored.isEmpty())
        alias.password = platform::SecretBox().unprotect(stored).value_or(QString());
    if (alias.url.isEmpty())
        alias.url = practiceDatabaseUrl();
    return alias;
}

bool saveDatabaseAlias(const QString &settingsFile, const DatabaseAlias &alias, QString *error)
{
    QString stored;
    if (!alias.password.isEmpty()) {
        platform::SecretBox box;
        const auto sealed = box.protect(alias.password);
        if (!sealed) {
            if (error)
                *error = box.lastError();
            return false;
        }
        stored = *sealed;
    }
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QSettings s(settingsFile, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Base de données"));
    s.setValue(QStringLiteral("praxo"), alias.url);
    s.setValue(QStringLiteral("Mot de passe"), stored);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace praxo::shell
