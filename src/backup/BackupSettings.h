// The "Sauvegarde" settings group: the backup folder and what checks the backup passphrase (never the
// passphrase itself).
#pragma once

#include <QString>

namespace praxo::backup {

struct BackupSettings
{
    QString folder;          // "Dossier de sauvegarde"; empty: "sauvegardes" in the practice folder
    QString passphraseCheck; // libsodium's Argon2id string of the passphrase
    QString lastAutomatic;   // the day of the last automatic backup (yyyy-MM-dd)
    QString lastWarning;     // the day the doctor was last told the backups are old
    QString lastOpened;      // the database this workstation last opened (never a password)
};

QString backupGroup();
BackupSettings loadBackupSettings(const QString &settingsFile);
bool saveBackupSettings(const QString &settingsFile, const BackupSettings &settings);
QString effectiveBackupFolder(const BackupSettings &settings, const QString &practiceFolder);

// The string that checks a passphrase (a salted Argon2id hash), and the check.
QString passphraseCheckFor(const QString &passphrase);
bool passphraseMatches(const QString &check, const QString &passphrase);

// What makes a passphrase too weak to protect every patient's record (French), or empty.
QString passphraseWeakness(const QString &passphrase);

} // namespace praxo::backup
