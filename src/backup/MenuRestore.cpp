// Restoring a backup from the menu.
#include "MenuRestore.h"

#include "BackupSettings.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QFileInfo>

namespace praxo::backup {
namespace {

// Title of every window run shows.
const QString caption = QStringLiteral("Restaurer une sauvegarde");

} // namespace

// The default runner calls restoreBackup; setRunner replaces it.
MenuRestore::MenuRestore(PracticeSource target, platform::Prompter &prompter, const platform::Clock &clock)
    : m_target(std::move(target)), m_prompter(prompter), m_clock(clock),
      m_runner([](const QString &f, const PracticeSource &t, const RestoreOptions &o) {
          return restoreBackup(f, t, o);
      })
{
}

bool MenuRestore::run(const QString &file)
{
    // An empty file name ends quietly, with nothing shown.
    if (file.isEmpty())
        return false;
    // Files that are not backups are refused before the passphrase is asked.
    if (const QString why = notABackupFile(file); !why.isEmpty()) {
        m_prompter.notify(caption, QStringLiteral("Restauration refusée : %1").arg(why),
                          platform::Icon::Warning);
        return false;
    }
    const std::optional<QString> passphrase = m_prompter.inputSecret(
        caption, QStringLiteral("Phrase de passe de la sauvegarde « %1 » :").arg(QFileInfo(file).fileName()));
    // A cancelled or empty passphrase ends with no message.
    if (!passphrase || passphrase->isEmpty())
        return false;

    // Checked whole before the doctor is asked anything: he confirms a backup known to be good.
    const ScratchServer scratch{m_target.url, m_target.serverPassword};
    // Only a PostgreSQL target passes the scratch server built from its URL and password; others
    // pass null.
    const VerifyOutcome checked =
        verifyBackup(file, *passphrase, m_target.url.engine == data::Engine::PostgreSQL ? &scratch : nullptr);
    // A failed check shows its message and returns before any question, so nothing was changed.
    if (!checked.ok) {
        m_prompter.notify(
            caption, QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(checked.message),
            platform::Icon::Critical);
        return false;
    }
    const BackupSettings settings = loadBackupSettings(m_target.settingsFile);
    // The folder named in the question is the one later passed as backupFolder, where the current
    // practice is saved first.
    const QString folder = effectiveBackupFolder(settings, m_target.practiceFolder);
    const QString question =
        QStringLiteral(
            "La sauvegarde « %1 » du %2 est vérifiée.\n\nLa restaurer remplace TOUS les dossiers du "
            "cabinet par ceux de cette sauvegarde. Le cabinet actuel est d'abord sauvegardé dans "
            "« %3 ».\n\nRemplacer le cabinet par cette sauvegarde ?")
            .arg(QFileInfo(file).fileName(),
                 checked.manifest.created.toLocalTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm")),
                 folder);
    // No is the default answer; declining returns false with nothing changed.
    if (!m_prompter.askYesNo(caption, question, platform::Icon::Warning, platform::Answer::No))
        return false;

    RestoreOptions options;
    options.passphrase = *passphrase;
    options.replace = true;
    options.backupFolder = folder;
    options.kdf = m_kdf;
    options.now = m_clock.now();
    // The same passphrase verified above is passed again, with replace set.
    const RestoreOutcome restored = m_runner(file, m_target, options);
    // The runner's message is shown as it is, on failure and on success alike.
    if (!restored.ok) {
        m_prompter.notify(caption, restored.message, platform::Icon::Critical);
        return false;
    }
    m_prompter.notify(caption,
                      restored.message +
                          QStringLiteral("\n\nPraxo 2006 va se fermer : relancez-le pour travailler sur les "
                                         "dossiers restaurés."),
                      platform::Icon::Information);
    // True only when the runner reported success.
    return true;
}

} // namespace praxo::backup
