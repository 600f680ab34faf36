// The "Sauvegarde" group of the settings file, and the passphrase check.
#include "BackupSettings.h"

#include "platform/SettingRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

#include <sodium.h>

namespace praxo::backup {
namespace {

// The passphrase itself is never a row: only what checks it.
constexpr platform::SettingRow<BackupSettings> backupRows[] = {
    {u"Dossier de sauvegarde", &BackupSettings::folder},
    {u"Contrôle de la phrase de passe", &BackupSettings::passphraseCheck},
    {u"Dernière sauvegarde automatique", &BackupSettings::lastAutomatic},
    {u"Dernier avertissement", &BackupSettings::lastWarning},
    {u"Premier démarrage", &BackupSettings::firstStart},
    {u"Dernière base ouverte", &BackupSettings::lastOpened},
};

} // namespace

// The group name shared by load and save, so both always read and write the same rows under one
// heading.
QString backupGroup()
{
    return QStringLiteral("Sauvegarde");
}

BackupSettings loadBackupSettings(const QString &settingsFile)
{
    return platform::loadGroupFile(settingsFile, backupGroup(), backupRows);
}

// The same rows are written, so a field in backupRows is both loaded and saved; the passphrase has
// no row.
bool saveBackupSettings(const QString &settingsFile, const BackupSettings &b)
{
    return platform::saveGroupFile(settingsFile, backupGroup(), backupRows, b);
}

// Example: folder "sauv" (relative) or empty, with practice folder "/srv/cabinet", gives
// "/srv/cabinet/sauvegardes"; an absolute folder is returned as stored.
QString effectiveBackupFolder(const BackupSettings &settings, const QString &practiceFolder)
{
    // A relative folder, written into the file by hand, is never followed from wherever the program started.
    return settings.folder.isEmpty() || !backupFolderProblem(settings.folder).isEmpty()
               ? QDir(practiceFolder).filePath(QStringLiteral("sauvegardes"))
               : settings.folder;
}

QString backupFolderProblem(const QString &folder)
{
    // Trimmed first, so spaces around "/media/x" do not make it look relative; a blank folder is
    // no problem.
    const QString trimmed = folder.trimmed();
    if (!trimmed.isEmpty() && QDir::isRelativePath(trimmed))
        return QStringLiteral("Le dossier de sauvegarde doit être donné en entier (par exemple "
                              "/media/sauvegardes).");
    return {};
}

// When either folder cannot be stat'ed the result is false, not a guess.
bool onSameDisk(const QString &backupFolder, const QString &practiceFolder)
{
    const auto deviceOf = [](const QString &folder) -> std::optional<dev_t> {
        // Example: "/media/usb/sauvegardes" not made yet climbs to "/media/usb", and that folder's
        // device is used; the climb stops at the root.
        QFileInfo at(QDir::cleanPath(QDir(folder).absolutePath()));
        // Up to the nearest folder that exists: a backup folder is made at the first backup.
        while (!at.exists() && !at.isRoot())
            at = QFileInfo(at.absolutePath());
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(at.absoluteFilePath()).constData(), &st) != 0)
            return std::nullopt;
        return st.st_dev;
    };
    const auto a = deviceOf(backupFolder);
    const auto b = deviceOf(practiceFolder);
    return a && b && *a == *b;
}

QString passphraseCheckFor(const QString &passphrase)
{
    // An empty string means failure, which applyBackupChoices reports.
    if (sodium_init() < 0)
        return {};
    const QByteArray utf8 = passphrase.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output holds the algorithm, its limits and a random salt, so equal passphrases give
    // different checks and only crypto_pwhash_str_verify can compare them.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool passphraseMatches(const QString &check, const QString &passphrase)
{
    // An empty check matches nothing, so no passphrase is accepted before one was chosen.
    if (check.isEmpty() || sodium_init() < 0)
        return false;
    const QByteArray c = check.toLatin1(), utf8 = passphrase.toUtf8();
    return crypto_pwhash_str_verify(c.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString passphraseWeakness(const QString &passphrase)
{
    // Counted after trimming: "  abcd  " counts 4, so padding with spaces does not reach ten.
    if (passphrase.trimmed().size() < 10)
        return QStringLiteral(
            "La phrase de passe doit compter au moins 10 caractères : elle protège le dossier de "
            "chaque patient.");
    return {};
}

QString applyBackupChoices(BackupSettings &settings, const QString &folder, const QString &current,
                           const QString &first, const QString &second)
{
    QString check = settings.passphraseCheck;
    if (!first.isEmpty() || !second.isEmpty()) {
        if (first != second)
            return QStringLiteral("Les deux phrases de passe tapées ne sont pas les mêmes.");
        if (const QString weak = passphraseWeakness(first); !weak.isEmpty())
            return weak;
        // The current passphrase is asked only when one already exists; the first one is set
        // without it.
        if (!settings.passphraseCheck.isEmpty() && !passphraseMatches(settings.passphraseCheck, current))
            return QStringLiteral(
                "La phrase de passe actuelle n'est pas la bonne : la phrase de passe n'est pas "
                "changée.");
        check = passphraseCheckFor(first);
        if (check.isEmpty())
            return QStringLiteral("La phrase de passe n'a pas pu être préparée (mémoire insuffisante).");
    }
    // Nothing in settings is written before every check passed, so any refusal leaves it as it
    // was.
    if (const QString problem = backupFolderProblem(folder); !problem.isEmpty())
        return problem;
    const QString trimmed = folder.trimmed();
    // Example: " /media//usb/./sauv/ " is stored as "/media/usb/sauv"; a blank folder is stored
    // empty, meaning the default folder.
    settings.folder = trimmed.isEmpty() ? QString() : QDir::cleanPath(trimmed);
    settings.passphraseCheck = check;
    return {};
}

} // namespace praxo::backup
