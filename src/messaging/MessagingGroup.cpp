// Reading and writing the messaging group, the password through the per-user secret protection.
#include "MessagingGroup.h"

#include "platform/SecretBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace praxo::messaging {

QString writeMessagingGroup(QSettings &settings, const shell::MessagingSettings &messaging)
{
    QString error;
    std::optional<QString> password = QString();
    if (!messaging.motDePasse.isEmpty()) {
        platform::SecretBox box;
        password = box.protect(messaging.motDePasse);
        if (!password)
            error = box.lastError();
    }
    settings.setValue(QStringLiteral("IdMessagerie"), messaging.idMessagerie);
    // Never fall back to clear text: the previous stored value stays until protection works again.
    if (password)
        settings.setValue(QStringLiteral("Mot de Passe"), *password);
    settings.setValue(QStringLiteral("Serveur"), messaging.serveur);
    settings.setValue(QStringLiteral("Port"), messaging.port);
    settings.setValue(QStringLiteral("Cryptage"), messaging.cryptage);
    settings.setValue(QStringLiteral("Apicrypt"), messaging.apicrypt);
    settings.setValue(QStringLiteral("Email"), messaging.email);
    settings.setValue(QStringLiteral("Adresse de collecte"), messaging.adresseCollecte);
    settings.setValue(QStringLiteral("Certificat de l'autorité"), messaging.certificatAutorite);
    return error;
}

QString writeMessagingGroupToFile(const QString &iniFile, const shell::MessagingSettings &messaging)
{
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    QSettings settings(iniFile, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Praxo 32"));
    const QString error = writeMessagingGroup(settings, messaging);
    settings.endGroup();
    settings.sync();
    return error;
}

QString openStoredPassword(shell::MessagingSettings &messaging)
{
    if (messaging.motDePasse.isEmpty())
        return {};
    platform::SecretBox box;
    const std::optional<QString> clear = box.unprotect(messaging.motDePasse);
    messaging.motDePasse = clear.value_or(QString());
    if (clear)
        return {};
    return QStringLiteral("Le mot de passe de messagerie enregistré n'a pas pu être relu: %1")
        .arg(box.lastError());
}

QString readMessagingPassword(const QSettings &settings, shell::MessagingSettings &messaging)
{
    const QString stored = settings.value(QStringLiteral("Mot de Passe")).toString();
    if (stored.isEmpty())
        return {};
    messaging.motDePasse = stored;
    return openStoredPassword(messaging);
}

QString readApicryptUser(const QSettings &settings)
{
    return settings.value(QStringLiteral("Ocula 20xx/Apicrypt")).toString();
}

} // namespace praxo::messaging
