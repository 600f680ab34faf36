// Alias settings.
#include "DatabaseAlias.h"

#include "platform/Paths.h"
#include "platform/SecretBox.h"
#include "platform/SettingRows.h"

namespace praxo::shell {
namespace {

// The alias as the file keeps it: the password only ever in its protected form.
struct StoredAlias
{
    QString url;
    QString protectedPassword;
};

// The group's keys: "praxo" holds the URL and "Mot de passe" holds the protected password.
constexpr platform::SettingRow<StoredAlias> aliasRows[] = {
    {u"praxo", &StoredAlias::url},
    {u"Mot de passe", &StoredAlias::protectedPassword},
};

QString aliasGroup()
{
    return QStringLiteral("Base de données");
}

} // namespace

QString practiceDatabaseUrl()
{
    // The same URL stands in whenever the settings hold an empty one.
    return QStringLiteral("sqlite:") + platform::practiceFile(QStringLiteral("praxo.sqlite"));
}

DatabaseAlias loadDatabaseAlias(const QString &settingsFile)
{
    DatabaseAlias alias;
    const StoredAlias stored = platform::loadGroupFile(settingsFile, aliasGroup(), aliasRows);
    alias.url = stored.url;
    // A password SecretBox cannot unprotect loads as empty, and loading still succeeds.
    if (!stored.protectedPassword.isEmpty())
        alias.password = platform::SecretBox().unprotect(stored.protectedPassword).value_or(QString());
    if (alias.url.isEmpty())
        alias.url = practiceDatabaseUrl();
    return alias;
}

bool saveDatabaseAlias(const QString &settingsFile, const DatabaseAlias &alias, QString *error)
{
    // An empty password is saved as an empty protected value, without calling SecretBox.
    StoredAlias stored{alias.url, {}};
    if (!alias.password.isEmpty()) {
        platform::SecretBox box;
        const auto sealed = box.protect(alias.password);
        // When protection fails, the function returns before saving, so the file stays as it was
        // and the reason is SecretBox's own.
        if (!sealed) {
            if (error)
                *error = box.lastError();
            return false;
        }
        stored.protectedPassword = *sealed;
    }
    if (platform::saveGroupFile(settingsFile, aliasGroup(), aliasRows, stored))
        return true;
    if (error)
        *error = QStringLiteral("le fichier « %1 » ne peut pas être écrit.").arg(settingsFile);
    return false;
}

} // namespace praxo::shell
