// Reading and writing the messaging group, the password through the per-user secret protection.
#include "MessagingGroup.h"

#include "platform/SecretBox.h"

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
    return error;
}

QString readMessagingPassword(const QSettings &settings, shell::MessagingSettings &messaging)
{
    const QString stored = settings.value(QStringLiteral("Mot de Passe")).toString();
    if (stored.isEmpty())
        return {};
    platform::SecretBox box;
    const std::optional<QString> clear = box.unprotect(stored);
    if (!clear) {
        messaging.motDePasse.clear();
        return QStringLiteral("Le mot de passe de messagerie enregistré n'a pas pu être relu: %1")
            .arg(box.lastError());
    }
    messaging.motDePasse = *clear;
    return {};
}

QString readApicryptUser(const QSettings &settings)
{
    return settings.value(QStringLiteral("Ocula 20xx/Apicrypt")).toString();
}

} // namespace praxo::messaging
