// SQLite files of a backup: the online copy of the practice, its integrity check and its record counts.
#pragma once

#include "Manifest.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace praxo::backup {

// Copies the database `source` into a new file `target` through SQLite's online backup, inside one read
// transaction: the copy is the database as it was at one instant, while other workstations go on writing.
// `progress` gets the pages copied and the total. False with a French `error` (or on cancel).
bool snapshotSqlite(const QString &source, const QString &target,
                    const std::function<void(qint64, qint64)> &progress, const std::atomic<bool> *cancel,
                    QString *error);

// PRAGMA integrity_check; false with the first problems SQLite names.
bool checkSqliteIntegrity(const QString &file, QString *error);

// The counts of countedTables() that the file holds (a table it lacks is left out).
std::optional<Counts> countSqlite(const QString &file, QString *error);

} // namespace praxo::backup
