// The backup and restore commands.
#include "BackupCommand.h"

#include "BackupSettings.h"
#include "PracticeBackup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace praxo::backup {
namespace {

PracticeSource sourceOf(const CommandContext &c)
{
    return {data::DatabaseUrl::parse(c.databaseUrl), c.serverPassword, c.practiceFolder, c.settingsFile};
}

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
    if (qEnvironmentVariableIsSet("PRAXO_BACKUP_PASSPHRASE"))
        return qEnvironmentVariable("PRAXO_BACKUP_PASSPHRASE");
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return readLineFrom(stdin);
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    termios old{};
    const bool terminal = ::tcgetattr(fileno(tty), &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    const std::optional<QString> line = readLineFrom(tty);
    if (terminal)
        ::tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    return line;
}

QString readAnswer(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return readLineFrom(stdin).value_or(QString()).trimmed();
}

int runBackupCommand(const CommandContext &context, const QString &folderArgument, QTextStream &out)
{
    BackupSettings settings = loadBackupSettings(context.settingsFile);
    const std::optional<QString> passphrase =
        context.readSecret(QStringLiteral("Phrase de passe des sauvegardes : "));
    if (!passphrase || passphrase->isEmpty()) {
        out << "Aucune sauvegarde n'a été écrite : aucune phrase de passe n'a été donnée (variable "
               "PRAXO_BACKUP_PASSPHRASE ou saisie au terminal).\n";
        return 1;
    }
    if (settings.passphraseCheck.isEmpty()) {
        // The first passphrase given becomes the practice's: every later backup must use it.
        if (const QString weak = passphraseWeakness(*passphrase); !weak.isEmpty()) {
            out << "Aucune sauvegarde n'a été écrite. " << weak << '\n';
            return 1;
        }
        settings.passphraseCheck = passphraseCheckFor(*passphrase);
        if (settings.passphraseCheck.isEmpty() || !saveBackupSettings(context.settingsFile, settings)) {
            out << "Aucune sauvegarde n'a été écrite : la phrase de passe ne peut pas être enregistrée dans "
                   "« "
                << context.settingsFile << " ».\n";
            return 1;
        }
        out << "Cette phrase de passe est désormais celle des sauvegardes du cabinet : elle sera demandée "
               "pour "
               "chaque sauvegarde et chaque restauration. Sans elle, aucune sauvegarde ne peut être relue.\n";
    } else if (!passphraseMatches(settings.passphraseCheck, *passphrase)) {
        out << "Aucune sauvegarde n'a été écrite : ce n'est pas la phrase de passe des sauvegardes du "
               "cabinet.\n";
        return 1;
    }
    BackupOptions options;
    options.folder = folderArgument.isEmpty() ? effectiveBackupFolder(settings, context.practiceFolder)
                                              : QFileInfo(folderArgument).absoluteFilePath();
    options.passphrase = *passphrase;
    const BackupOutcome r = takeBackup(sourceOf(context), options);
    out << r.message << '\n';
    return r.verified ? 0 : 1;
}

int runRestoreCommand(const CommandContext &context, const QString &file, bool replace, QTextStream &out)
{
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
    if (replace) {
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
        out.flush();
        const QString answer = context.readLine(QStringLiteral("Tapez OUI pour remplacer la pratique : "));
        if (answer.compare(QLatin1String("oui"), Qt::CaseInsensitive) != 0) {
            out << "Restauration abandonnée, rien n'a été changé.\n";
            return 1;
        }
    }
    const RestoreOutcome r = restoreBackup(file, sourceOf(context), options);
    out << r.message << '\n';
    return r.ok ? 0 : 1;
}

} // namespace praxo::backup
