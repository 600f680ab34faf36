// The backup taken at the first quit of each day: the passphrase is asked then (only its check is kept), the
// doctor may decline, and a cancelled or failed backup leaves the earlier ones as they were.
#pragma once

#include "BackupSettings.h"
#include "PracticeBackup.h"

#include <functional>
#include <optional>

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::backup {

enum class DailyResult { NotDue, NoPassphraseChosen, Declined, Verified, Cancelled, Failed };

class DailyBackup
{
public:
    // Runs the backup, showing its progress and offering to cancel it; by default it runs without a window.
    using Runner = std::function<BackupOutcome(const PracticeSource &, const BackupOptions &)>;

    DailyBackup(PracticeSource source, platform::Prompter &prompter, const platform::Clock &clock);

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    void setKdf(const KdfParams &kdf) { m_kdf = kdf; }

    // Once a day: asks the passphrase, takes the backup and says how it went when it did not go well. The
    // day counts as done once the doctor declined, cancelled or the backup was verified; a failure is tried
    // again at the next quit.
    DailyResult runIfDue();
    // "Sauvegarder maintenant": the same backup at once, whatever the day, and a word on how it went, a
    // verified backup included. A verified backup counts as the day's.
    DailyResult runNow();

private:
    // The passphrase typed (three tries); nullopt when the doctor gave up. `when`: "aujourd'hui" at quit,
    // "maintenant" for the backup asked in the settings window.
    std::optional<QString> askPassphrase(const QString &check, const QString &when);
    // Takes the backup; the outcome is said unless it is a verified backup taken at quit.
    DailyResult take(BackupSettings &settings, const QString &passphrase, bool sayVerified);
    void markDone(BackupSettings &settings);

    PracticeSource m_source;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    Runner m_runner;
    KdfParams m_kdf = KdfParams::standard();
};

} // namespace praxo::backup
