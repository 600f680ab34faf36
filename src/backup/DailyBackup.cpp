// The daily backup at quit.
#include "DailyBackup.h"

#include "BackupSettings.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QDir>

namespace praxo::backup {
namespace {

// Title of every window this class shows.
const QString caption = QStringLiteral("Sauvegarde du jour");
// Wrong passphrases allowed before askPassphrase gives up as if the doctor had cancelled.
constexpr int tries = 3;

} // namespace

// The default runner calls takeBackup with no window; setRunner replaces it, and m_kdf keeps
// KdfParams::standard() until setKdf.
DailyBackup::DailyBackup(PracticeSource source, platform::Prompter &prompter, const platform::Clock &clock)
    : m_source(std::move(source)), m_prompter(prompter), m_clock(clock),
      m_runner([](const PracticeSource &s, const BackupOptions &o) { return takeBackup(s, o); })
{
}

void DailyBackup::markDone(BackupSettings &settings)
{
    // Stored as yyyy-MM-dd, the same text runIfDue compares with today to return NotDue.
    settings.lastAutomatic = m_clock.today().toString(Qt::ISODate);
    // When the file cannot be written the date is lost, so the next quit offers the backup again,
    // as the message says.
    if (!saveBackupSettings(m_source.settingsFile, settings))
        m_prompter.notify(caption,
                          QStringLiteral("Les réglages « %1 » n'ont pas pu être écrits : la sauvegarde "
                                         "du jour sera proposée de nouveau à la prochaine fermeture.")
                              .arg(m_source.settingsFile),
                          platform::Icon::Warning);
}

std::optional<QString> DailyBackup::askPassphrase(const QString &check, const QString &when)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        // The first prompt names the backup ("Sauvegarde du jour : tapez…" at quit, plain "tapez…"
        // for "maintenant"); later ones say the last try was wrong.
        const QString prompt =
            attempt == 0
                ? QStringLiteral("%1tapez la phrase de passe des sauvegardes (Annuler : pas de "
                                 "sauvegarde %2).")
                      .arg(when == QLatin1String("aujourd'hui") ? QStringLiteral("Sauvegarde du jour : ")
                                                                : QString(),
                           when)
                : QStringLiteral("Ce n'est pas la phrase de passe des sauvegardes. Tapez-la à nouveau "
                                 "(Annuler : pas de sauvegarde %1).")
                      .arg(when);
        const std::optional<QString> typed = m_prompter.inputSecret(caption, prompt);
        // Cancel stops at once, whatever tries are left.
        if (!typed)
            return std::nullopt;
        if (passphraseMatches(check, *typed))
            return typed;
    }
    // Three wrong passphrases end like a cancel: callers cannot tell them apart.
    return std::nullopt;
}

DailyResult DailyBackup::runIfDue()
{
    // Read anew at each call rather than kept, so the date markDone wrote in an earlier call is
    // seen.
    BackupSettings settings = loadBackupSettings(m_source.settingsFile);
    if (settings.lastAutomatic == m_clock.today().toString(Qt::ISODate))
        return DailyResult::NotDue;
    // A practice that has not chosen its passphrase is not asked at every quit: the "Sauvegarde..." window
    // says it is missing, and the start-up says once a day that the practice has no recent backup.
    if (settings.passphraseCheck.isEmpty())
        return DailyResult::NoPassphraseChosen;

    const std::optional<QString> passphrase =
        askPassphrase(settings.passphraseCheck, QStringLiteral("aujourd'hui"));
    // Declining still marks the day done, so the doctor is not asked again before tomorrow.
    if (!passphrase) {
        m_prompter.notify(caption,
                          QStringLiteral("Pas de sauvegarde aujourd'hui. Les sauvegardes précédentes "
                                         "sont conservées."),
                          platform::Icon::Information);
        markDone(settings);
        return DailyResult::Declined;
    }
    return take(settings, *passphrase, false);
}

DailyResult DailyBackup::runNow()
{
    BackupSettings settings = loadBackupSettings(m_source.settingsFile);
    // Unlike runIfDue, which returns silently, runNow says the passphrase is missing.
    if (settings.passphraseCheck.isEmpty()) {
        m_prompter.notify(caption,
                          QStringLiteral("Choisissez d'abord la phrase de passe des sauvegardes : elle "
                                         "chiffre la sauvegarde, et sans elle aucune sauvegarde ne peut "
                                         "être relue."),
                          platform::Icon::Information);
        return DailyResult::NoPassphraseChosen;
    }
    const std::optional<QString> passphrase =
        askPassphrase(settings.passphraseCheck, QStringLiteral("maintenant"));
    // Declined here neither notifies nor marks the day, so the backup at quit is still offered.
    if (!passphrase)
        return DailyResult::Declined;
    return take(settings, *passphrase, true);
}

DailyResult DailyBackup::take(BackupSettings &settings, const QString &passphrase, bool sayVerified)
{
    BackupOptions options;
    // An empty or relative folder setting resolves to "sauvegardes" in the practice folder.
    options.folder = effectiveBackupFolder(settings, m_source.practiceFolder);
    options.passphrase = passphrase;
    options.kdf = m_kdf;
    options.now = m_clock.now();
    const BackupOutcome outcome = m_runner(m_source, options);
    // A verified backup from either path marks the day, so runNow also spares the backup at quit.
    if (outcome.verified) {
        markDone(settings);
        if (sayVerified)
            m_prompter.notify(caption,
                              QStringLiteral("La sauvegarde est faite et vérifiée dans « %1 ».")
                                  .arg(QDir::toNativeSeparators(options.folder)),
                              platform::Icon::Information);
        return DailyResult::Verified;
    }
    const QString which =
        sayVerified ? QStringLiteral("La sauvegarde") : QStringLiteral("La sauvegarde du jour");
    // A cancel marks the day only at quit; cancelled from runNow, the quit still offers the daily
    // backup.
    if (outcome.cancelled) {
        m_prompter.notify(
            caption, which + QStringLiteral(" est annulée. Les sauvegardes précédentes sont conservées."),
            platform::Icon::Information);
        if (!sayVerified)
            markDone(settings);
        return DailyResult::Cancelled;
    }
    // A failure never marks the day, so at quit it is tried again at the next quit;
    // outcome.message ends the text.
    m_prompter.notify(caption,
                      which + QStringLiteral(" a échoué ; les sauvegardes précédentes sont conservées") +
                          (sayVerified ? QStringLiteral(".\n")
                                       : QStringLiteral(" et elle sera tentée à nouveau au "
                                                        "prochain arrêt.\n")) +
                          outcome.message,
                      platform::Icon::Critical);
    return DailyResult::Failed;
}

} // namespace praxo::backup
