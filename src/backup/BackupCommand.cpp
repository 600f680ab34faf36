// The backup and restore commands.
#include "BackupCommand.h"

#include "BackupSettings.h"
#include "PracticeBackup.h"
#include "StartCheck.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace praxo::backup {
namespace {

// The database URL is parsed again on every call from the context's text.
PracticeSource sourceOf(const CommandContext &c)
{
    return {data::DatabaseUrl::parse(c.databaseUrl), c.serverPassword, c.practiceFolder, c.settingsFile};
}

// Reads byte by byte up to the newline and drops a trailing carriage return, so a CRLF line gives
// the same text. It returns nullopt only when input ends before any byte; a last line without a
// newline is still returned.
std::optional<QString> readLineFrom(FILE *in)
{
    QByteArray line;
    int ch;
    while ((ch = std::fgetc(in)) != EOF && ch != '\n')
        line.append(char(ch));
    if (ch == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

std::optional<QString> readPassphrase(const QString &prompt)
{
    // The variable wins whenever it is set, even to an empty string, which the callers then refuse
    // as no passphrase.
    if (qEnvironmentVariableIsSet("PRAXO_BACKUP_PASSPHRASE"))
        return qEnvironmentVariable("PRAXO_BACKUP_PASSPHRASE");
    FILE *tty = std::fopen("/dev/tty", "r+");
    // Without a controlling terminal, one line of standard input is taken, with no prompt shown.
    if (!tty)
        return readLineFrom(stdin);
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    termios old{};
    // tcgetattr fails when /dev/tty opened but is not a terminal. Echo settings are then left
    // untouched.
    const bool terminal = ::tcgetattr(fileno(tty), &old) == 0;
    if (terminal) {
        termios quiet = old;
        // Only ECHO is cleared, so line editing keeps working. TCSAFLUSH discards anything typed
        // before the prompt.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    const std::optional<QString> line = readLineFrom(tty);
    // The saved settings are put back whether or not a line was read.
    if (terminal)
        ::tcsetattr(fileno(tty), TCSAFLUSH, &old);
    // The typed newline was not echoed, so one is written to keep later output on its own line.
    std::fputs("\n", tty);
    std::fclose(tty);
    return line;
}

QString readAnswer(const QString &prompt)
{
    // The prompt goes to stderr, leaving stdout for the command's output. End of input gives an
    // empty answer.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return readLineFrom(stdin).value_or(QString()).trimmed();
}

namespace {

// The practice's backup passphrase, asked for: the first one given becomes it, every later one must be it.
// Empty, having said why on `out`, when none fits.
std::optional<QString> practicePassphrase(const CommandContext &context, BackupSettings &settings,
                                          QTextStream &out)
{
    const std::optional<QString> passphrase =
        context.readSecret(QStringLiteral("Phrase de passe des sauvegardes : "));
    if (!passphrase || passphrase->isEmpty()) {
        out << "Aucune sauvegarde n'a été écrite : aucune phrase de passe n'a été donnée (variable "
               "PRAXO_BACKUP_PASSPHRASE ou saisie au terminal).\n";
        return std::nullopt;
    }
    // An empty check means the practice has no passphrase yet. The first one given must pass the
    // strength test and be stored before any backup uses it.
    if (settings.passphraseCheck.isEmpty()) {
        if (const QString weak = passphraseWeakness(*passphrase); !weak.isEmpty()) {
            out << "Aucune sauvegarde n'a été écrite. " << weak << '\n';
            return std::nullopt;
        }
        settings.passphraseCheck = passphraseCheckFor(*passphrase);
        // An empty check value or a failed save stops here, so no backup is written under a
        // passphrase the practice could not later recognise.
        if (settings.passphraseCheck.isEmpty() || !saveBackupSettings(context.settingsFile, settings)) {
            out << "Aucune sauvegarde n'a été écrite : la phrase de passe ne peut pas être enregistrée dans "
                   "« "
                << context.settingsFile << " ».\n";
            return std::nullopt;
        }
        out << "Cette phrase de passe est désormais celle des sauvegardes du cabinet : elle sera demandée "
               "pour "
               "chaque sauvegarde et chaque restauration. Sans elle, aucune sauvegarde ne peut être relue.\n";
    } else if (!passphraseMatches(settings.passphraseCheck, *passphrase)) {
        out << "Aucune sauvegarde n'a été écrite : ce n'est pas la phrase de passe des sauvegardes du "
               "cabinet.\n";
        return std::nullopt;
    }
    return passphrase;
}

// The backup folder the settings name, or empty having said on `out` why it cannot be used.
QString settingsBackupFolder(const CommandContext &context, const BackupSettings &settings, QTextStream &out)
{
    if (const QString problem = backupFolderProblem(settings.folder); !problem.isEmpty()) {
        out << "Aucune sauvegarde n'a été écrite. " << problem << " (réglage « Dossier de sauvegarde » de « "
            << context.settingsFile << " »)\n";
        return {};
    }
    return effectiveBackupFolder(settings, context.practiceFolder);
}

} // namespace

int runBackupCommand(const CommandContext &context, const QString &folderArgument, QTextStream &out)
{
    BackupSettings settings = loadBackupSettings(context.settingsFile);
    BackupOptions options;
    // A folder argument overrides the settings and is made absolute against the current directory.
    // An empty argument falls back to the settings' folder, which may refuse with a message.
    options.folder = folderArgument.isEmpty() ? settingsBackupFolder(context, settings, out)
                                              : QFileInfo(folderArgument).absoluteFilePath();
    if (options.folder.isEmpty())
        return 1;
    // A database file left empty or damaged is no practice to back up: its backup would pass as good.
    const StartCheck check = checkPracticeAtStart(data::DatabaseUrl::parse(context.databaseUrl),
                                                  settings.lastOpened, options.folder);
    // Only the Damaged and Missing states stop the backup; every other start state goes on.
    if (check.state == StartState::Damaged || check.state == StartState::Missing) {
        out << "Aucune sauvegarde n'a été écrite. " << check.message << '\n';
        return 1;
    }
    // The passphrase is asked for only after the folder and database pass their checks. A
    // first-time passphrase is therefore not recorded for a backup that cannot be taken.
    const std::optional<QString> passphrase = practicePassphrase(context, settings, out);
    if (!passphrase)
        return 1;
    options.passphrase = *passphrase;
    const BackupOutcome r = takeBackup(sourceOf(context), options);
    out << r.message << '\n';
    // The exit status is 0 only for a verified backup; a backup that was written but not verified
    // still gives 1.
    return r.verified ? 0 : 1;
}

// Unlike runBackupCommand, this takes no folder argument: the kept backup always goes to the
// folder named in the settings.
bool keepPracticeBeforeReplace(const CommandContext &context, const QString &kind, QTextStream &out)
{
    BackupSettings settings = loadBackupSettings(context.settingsFile);
    const QString folder = settingsBackupFolder(context, settings, out);
    if (folder.isEmpty())
        return false;
    const std::optional<QString> passphrase = practicePassphrase(context, settings, out);
    if (!passphrase)
        return false;
    const BackupOutcome kept =
        backupBeforeReplace(sourceOf(context), folder, *passphrase, kind, KdfParams::standard(), {});
    out << kept.message << '\n';
    // Flushing shows the outcome before the caller goes on to replace the practice.
    out.flush();
    return kept.verified;
}

int runRestoreCommand(const CommandContext &context, const QString &file, bool replace, QTextStream &out)
{
    // The file is checked before any prompt, so a file that is not a backup is refused without
    // asking for a passphrase.
    if (const QString why = notABackupFile(file); !why.isEmpty()) {
        out << "Restauration refusée : " << why << '\n';
        return 1;
    }
    const std::optional<QString> passphrase = context.readSecret(
        QStringLiteral("Phrase de passe de la sauvegarde « %1 » : ").arg(QFileInfo(file).fileName()));
    if (!passphrase || passphrase->isEmpty()) {
        out << "Restauration refusée : aucune phrase de passe n'a été donnée.\n";
        return 1;
    }
    const BackupSettings settings = loadBackupSettings(context.settingsFile);
    RestoreOptions options;
    options.passphrase = *passphrase;
    options.replace = replace;
    options.backupFolder = effectiveBackupFolder(settings, context.practiceFolder);
    // Without replace, the folder is taken from effectiveBackupFolder as is. With replace, it is
    // recomputed through settingsBackupFolder, so an unusable folder refuses the restore before
    // anything is changed.
    if (replace) {
        options.backupFolder = settingsBackupFolder(context, settings, out);
        if (options.backupFolder.isEmpty()) {
            out << "Restauration refusée, rien n'a été changé.\n";
            return 1;
        }
        // Checked before the question: the doctor is asked only about a file that can be restored.
        const VerifyOutcome v = verifyBackup(file, *passphrase);
        if (!v.ok) {
            out << "Restauration refusée, rien n'a été changé. " << v.message << '\n';
            return 1;
        }
        out << "La sauvegarde du "
            << v.manifest.created.toLocalTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm")) << " ("
            << describeCounts(v.manifest.counts) << ") va remplacer toute la pratique actuelle ("
            << data::DatabaseUrl::parse(context.databaseUrl).describe()
            << "), qui sera d'abord sauvegardée dans « " << options.backupFolder << " ».\n";
        // Flushing puts the description on screen before readLine waits for the answer.
        out.flush();
        const QString answer = context.readLine(QStringLiteral("Tapez OUI pour remplacer la pratique : "));
        // Only the word oui, in any letter case, goes on. Any other answer, including an empty
        // one, abandons with nothing changed.
        if (answer.compare(QLatin1String("oui"), Qt::CaseInsensitive) != 0) {
            out << "Restauration abandonnée, rien n'a été changé.\n";
            return 1;
        }
    }
    // Without replace, no confirmation is asked before this call.
    const RestoreOutcome r = restoreBackup(file, sourceOf(context), options);
    out << r.message << '\n';
    return r.ok ? 0 : 1;
}

} // namespace praxo::backup
