// The "Sauvegarde" settings group: the backup folder and what checks the backup passphrase (never the
// passphrase itself).
#pragma once

#include <QString>

namespace praxo::backup {

struct BackupSettings
{
    QString folder; // "Dossier de sauvegarde"; empty (or relative): "sauvegardes" in the practice folder
    QString passphraseCheck; // libsodium's Argon2id string of the passphrase
    QString lastAutomatic;   // the day of the last automatic backup (yyyy-MM-dd)
    QString lastWarning;     // the day the doctor was last told the backups are old
    QString firstStart;      // the first day this workstation opened the practice (yyyy-MM-dd)
    QString lastOpened;      // the database this workstation last opened (never a password)
};

QString backupGroup();
BackupSettings loadBackupSettings(const QString &settingsFile);
// False when the settings file could not be written.
[[nodiscard]] bool saveBackupSettings(const QString &settingsFile, const BackupSettings &settings);
QString effectiveBackupFolder(const BackupSettings &settings, const QString &practiceFolder);
// Why `folder` cannot be the backup folder (French), or empty: a relative one would follow the current
// folder.
QString backupFolderProblem(const QString &folder);
// Whether the backup folder lies on the disk that holds the practice (the same device): a disk that fails
// would take the records and their backups together. A folder not made yet counts by its nearest parent.
bool onSameDisk(const QString &backupFolder, const QString &practiceFolder);

// The string that checks a passphrase (a salted Argon2id hash), and the check.
QString passphraseCheckFor(const QString &passphrase);
bool passphraseMatches(const QString &check, const QString &passphrase);

// What makes a passphrase too weak to protect every patient's record (French), or empty.
QString passphraseWeakness(const QString &passphrase);

// What the "Sauvegarde..." window changes: the folder, and the passphrase when a new one is typed (twice, the
// same); changing a passphrase already chosen takes the current one. Returns why nothing can be changed
// (French), or empty once `settings` holds the choices.
QString applyBackupChoices(BackupSettings &settings, const QString &folder, const QString &current,
                           const QString &first, const QString &second);

} // namespace praxo::backup
