// praxo32 --backup and --restore: the commands for a terminal or a scheduled job.
#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

namespace praxo::backup {

struct CommandContext
{
    QString databaseUrl;
    QString serverPassword;
    QString practiceFolder;
    QString settingsFile;
    // Reads a secret (no echo on a terminal); null when none can be read.
    std::function<std::optional<QString>(const QString &prompt)> readSecret;
    // Reads an answer line for a confirmation.
    std::function<QString(const QString &prompt)> readLine;
};

// The passphrase from PRAXO_BACKUP_PASSPHRASE, else typed at the terminal without echo (or one line of a
// standard input that is not a terminal).
std::optional<QString> readPassphrase(const QString &prompt);
QString readAnswer(const QString &prompt);

int runBackupCommand(const CommandContext &context, const QString &folder, QTextStream &out);
// A verified backup of the practice a command is about to replace, under the practice's passphrase and in its
// backup folder, its name carrying `kind`; false, having said why on `out`, when none was kept.
bool keepPracticeBeforeReplace(const CommandContext &context, const QString &kind, QTextStream &out);
int runRestoreCommand(const CommandContext &context, const QString &file, bool replace, QTextStream &out);

} // namespace praxo::backup
