// What start-up does with a practice database that is missing or will not open: never an empty one in its
// place unless the doctor knowingly starts a new practice.
#pragma once

#include "BackupHistory.h"

#include "data/Database.h"

#include <optional>

namespace praxo::backup {

enum class StartState { Ready, New, Missing, Damaged };

struct StartCheck
{
    StartState state = StartState::Ready;
    QString message;                        // French: the file, what happened, what to do
    std::optional<BackupRecord> lastBackup; // the newest verified backup, offered for a restore
    QString lastBackupPath;
};

// `lastOpened` is the database this workstation opened before (from the settings), `backupFolder` where the
// practice's backups are. Only a SQLite file is looked at: a server that cannot be reached says so itself.
StartCheck checkPracticeAtStart(const data::DatabaseUrl &url, const QString &lastOpened,
                                const QString &backupFolder);

} // namespace praxo::backup
