// The record of every backup attempt, kept in the backup folder ("historique.txt", one line each), and the
// rule that decides which backups are kept.
#pragma once

#include "Manifest.h"
#include "platform/Result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace praxo::backup {

struct BackupRecord
{
    QDateTime when; // local time of the attempt
    QString file;   // name in the backup folder, empty when nothing was kept
    qint64 size = 0;
    bool verified = false;
    Counts counts;
    QString message;
};

class BackupHistory
{
public:
    explicit BackupHistory(QString folder);

    static QString fileName() { return QStringLiteral("historique.txt"); }

    // Appends one line and forces it to the disk; fails when the folder cannot be written.
    Result<void> append(const BackupRecord &record) const;
    // Oldest first; lines that cannot be read are skipped.
    QList<BackupRecord> records() const;
    // The newest verified backup whose file is still in the folder.
    std::optional<BackupRecord> lastVerified() const;
    QString pathOf(const BackupRecord &record) const;

private:
    QString m_folder;
};

// What the doctor is told at start-up when the newest verified backup is more than `days` days old, or empty.
// A practice with no verified backup at all is told once `firstStart` (the first day the workstation ran
// it) is more than `days` days old; with no such day it is not told.
QString oldBackupNotice(const BackupHistory &history, const QDateTime &now, const QDate &firstStart = QDate(),
                        int days = 3);

// The newest attempt in words for the doctor: when, size, verified or not (and why), and the newest verified
// backup when the newest attempt failed.
QString lastBackupSummary(const BackupHistory &history);

// Backup files are named after the moment they were taken: "praxo-2025-03-14-183005.praxosav"; a backup taken
// before a restore adds "-avant-restauration" and is never removed by the rotation.
QString backupFileName(const QDateTime &when, const QString &kind = QString());
std::optional<QDateTime> backupFileTime(const QString &fileName);
bool isRotatedBackupName(const QString &fileName);

// Which of the verified backups to keep: the newest of each of the last 7 days that have one, of each of the
// last 4 weeks (ISO weeks) and of each of the last 12 months. Days, weeks and months without a backup do not
// count, so a practice closed for a month keeps its older backups. Returns the files to remove.
QStringList backupsToRemove(const QList<QDateTime> &taken, const QStringList &files, int days = 7,
                            int weeks = 4, int months = 12);

} // namespace praxo::backup
