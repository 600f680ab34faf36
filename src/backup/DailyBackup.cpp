// The daily backup at quit.
#include "DailyBackup.h"

#include "BackupSettings.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace praxo::backup {
namespace {

const QString caption = QStringLiteral("Sauvegarde du jour");
constexpr int tries = 3;

} // namespace

DailyBackup::DailyBackup(PracticeSource source, platform::Prompter &prompter, const platform::Clock &clock)
    : m_source(std::move(source)), m_prompter(prompter), m_clock(clock),
      m_runner([](const PracticeSource &s, const BackupOptions &o) { return takeBackup(s, o); })
{
}

DailyResult DailyBackup::runIfDue()
{
    BackupSettings settings = loadBackupSettings(m_source.settingsFile);
    const QString today = m_clock.today().toString(Qt::ISODate);
    if (settings.lastAutomatic == today)
        return DailyResult::NotDue;
    const auto markDone = [&] {
        settings.lastAutomatic = today;
        if (!saveBackupSettings(m_source.settingsFile, settings))
            m_prompter.notify(caption,
                              QStringLiteral("Les réglages « %1 » n'ont pas pu être écrits : la sauvegarde "
                                             "du jour sera proposée de nouveau à la prochaine fermeture.")
                                  .arg(m_source.settingsFile),
                              platform::Icon::Warning);
    };
    // A practice that has not chosen its passphrase is not asked at every quit: the "Sauvegarde..." window
    // says it is missing, and the start-up warns once backups exist and grow old.
    if (settings.passphraseCheck.isEmpty())
        return DailyResult::NoPassphraseChosen;

    std::optional<QString> passphrase;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const QString prompt =
            attempt == 0
                ? QStringLiteral("Sauvegarde du jour : tapez la phrase de passe des sauvegardes "
                                 "(Annuler : pas de sauvegarde aujourd'hui).")
                : QStringLiteral("Ce n'est pas la phrase de passe des sauvegardes. Tapez-la à nouveau "
                                 "(Annuler : pas de sauvegarde aujourd'hui).");
        const std::optional<QString> typed = m_prompter.inputSecret(caption, prompt);
        if (!typed)
            break;
        if (passphraseMatches(settings.passphraseCheck, *typed)) {
            passphrase = typed;
            break;
        }
    }
    if (!passphrase) {
        m_prompter.notify(caption,
                          QStringLiteral("Pas de sauvegarde aujourd'hui. Les sauvegardes précédentes "
                                         "sont conservées."),
                          platform::Icon::Information);
        markDone();
        return DailyResult::Declined;
    }

    BackupOptions options;
    options.folder = effectiveBackupFolder(settings, m_source.practiceFolder);
    options.passphrase = *passphrase;
    options.kdf = m_kdf;
    options.now = m_clock.now();
    const BackupOutcome outcome = m_runner(m_source, options);
    if (outcome.verified) {
        markDone();
        return DailyResult::Verified;
    }
    if (outcome.cancelled) {
        m_prompter.notify(caption,
                          QStringLiteral("La sauvegarde du jour est annulée. Les sauvegardes précédentes "
                                         "sont conservées."),
                          platform::Icon::Information);
        markDone();
        return DailyResult::Cancelled;
    }
    m_prompter.notify(caption,
                      QStringLiteral("La sauvegarde du jour a échoué ; les sauvegardes précédentes sont "
                                     "conservées et elle sera tentée à nouveau au prochain arrêt.\n%1")
                          .arg(outcome.message),
                      platform::Icon::Critical);
    return DailyResult::Failed;
}

} // namespace praxo::backup
