// "Restaurer une sauvegarde...": the passphrase asked with a hidden input, the file verified before anything,
// an explicit confirmation, then the current practice backed up and replaced in one transaction.
#pragma once

#include "PracticeBackup.h"

#include <functional>

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::backup {

class MenuRestore
{
public:
    using Runner =
        std::function<RestoreOutcome(const QString &, const PracticeSource &, const RestoreOptions &)>;

    MenuRestore(PracticeSource target, platform::Prompter &prompter, const platform::Clock &clock);

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    void setKdf(const KdfParams &kdf) { m_kdf = kdf; }

    // True once the practice was replaced (the program must then start again on it); false when the doctor
    // stopped or the file was refused, nothing changed, after saying why.
    bool run(const QString &file);

private:
    PracticeSource m_target;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    Runner m_runner;
    KdfParams m_kdf = KdfParams::standard();
};

} // namespace praxo::backup
