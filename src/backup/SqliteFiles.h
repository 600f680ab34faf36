// SQLite files of a backup: the online copy of the practice, its integrity check and its record counts.
#pragma once

#include "Manifest.h"
#include "platform/Result.h"

#include <QString>
#include <atomic>
#include <functional>

namespace praxo::backup {

// Copies the database `source` into a new file `target` through SQLite's online backup, inside one read
// transaction: the copy is the database as it was at one instant, while other workstations go on writing.
// `progress` gets the pages copied and the total. Fails with the French reason, or on cancel.
Result<void> snapshotSqlite(const QString &source, const QString &target,
                            const std::function<void(qint64, qint64)> &progress,
                            const std::atomic<bool> *cancel);

// PRAGMA integrity_check; fails with the first problems SQLite names.
Result<void> checkSqliteIntegrity(const QString &file);

// The counts of countedTables() that the file holds (a table it lacks is left out).
Result<Counts> countSqlite(const QString &file);

} // namespace praxo::backup
