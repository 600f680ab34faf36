// Reading and writing the messaging group, the password through the per-user secret protection.
#include "MessagingGroup.h"

#include "platform/SecretBox.h"
#include "shell/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace praxo::messaging {

QString writeMessagingGroup(QSettings &settings, const shell::MessagingSettings &messaging)
{
    QString error;
    // Starts as an empty value rather than nullopt, so an empty password is written as empty and
    // clears the stored one; nullopt only marks a failed protection.
    std::optional<QString> password = QString();
    if (!messaging.motDePasse.isEmpty()) {
        platform::SecretBox box;
        password = box.protect(messaging.motDePasse);
        if (!password)
            error = box.lastError();
    }
    // The other values are written even when protection failed, so only the password keeps its old
    // value.
    shell::writeMessagingTexts(settings, messaging);
    // Never fall back to clear text: the previous stored value stays until protection works again.
    if (password)
        settings.setValue(shell::MessagingPasswordKey, *password);
    return error;
}

QString writeMessagingGroupToFile(const QString &iniFile, const shell::MessagingSettings &messaging)
{
    // Creates the INI file's folder when it is missing so QSettings can write the file.
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    QSettings settings(iniFile, QSettings::IniFormat);
    settings.beginGroup(shell::mainGroup());
    const QString error = writeMessagingGroup(settings, messaging);
    // Status is checked only after sync writes to disk; a write failure's message replaces any
    // protection message.
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("Les paramètres de messagerie n'ont pas pu être enregistrés dans « %1 ».")
            .arg(iniFile);
    return error;
}

QString openStoredPassword(shell::MessagingSettings &messaging)
{
    if (messaging.motDePasse.isEmpty())
        return {};
    platform::SecretBox box;
    const std::optional<QString> clear = box.unprotect(messaging.motDePasse);
    // An unreadable protected value becomes empty rather than being kept, so the protected text is
    // never used as the password.
    messaging.motDePasse = clear.value_or(QString());
    if (clear)
        return {};
    return QStringLiteral("Le mot de passe de messagerie enregistré n'a pas pu être relu: %1")
        .arg(box.lastError());
}

QString readMessagingPassword(const QSettings &settings, shell::MessagingSettings &messaging)
{
    const QString stored = settings.value(shell::MessagingPasswordKey).toString();
    // A missing or empty value leaves the password already in messaging untouched.
    if (stored.isEmpty())
        return {};
    messaging.motDePasse = stored;
    return openStoredPassword(messaging);
}

namespace {

// The older program's group that still names the Apicrypt user; only ever read.
struct OculaSettings
{
    QString apicrypt;
};
constexpr platform::SettingRow<OculaSettings> oculaRows[] = {{u"Apicrypt", &OculaSettings::apicrypt}};

} // namespace

QString readApicryptUser(const QSettings &settings)
{
    // readGroup gets the group name and the one-row table; only the Apicrypt field is used.
    return platform::readGroup(settings, QStringLiteral("Ocula 20xx"), oculaRows).apicrypt;
}

} // namespace praxo::messaging
