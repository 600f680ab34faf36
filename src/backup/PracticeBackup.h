// A whole practice written to one sealed backup file, read back and checked, and restored from one.
#pragma once

#include "Manifest.h"
#include "SealedStream.h"

#include "data/Database.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>

namespace praxo::backup {

// What a backup holds: the database the alias names and the practice folder's own files.
struct PracticeSource
{
    data::DatabaseUrl url;
    QString serverPassword;
    QString practiceFolder;
    QString settingsFile; // praxo32.ini, saved under the name "parametres/praxo32.ini"
};

// Progress as a fraction (0 to 1) of the whole job, and the step the doctor reads.
using Progress = std::function<void(double, const QString &)>;

struct BackupOptions
{
    QString folder;
    QString passphrase;
    KdfParams kdf = KdfParams::standard();
    QString kind;  // empty, or "avant-restauration", "avant-import"
    QDateTime now; // local time; names the file
    const std::atomic<bool> *cancel = nullptr;
    Progress progress;
};

struct BackupOutcome
{
    bool written = false;  // a file was kept in the folder
    bool verified = false; // and it was read back, restored and counted
    bool cancelled = false;
    QString file; // its full path
    qint64 size = 0;
    Counts counts;
    QString message; // French, for the doctor
};

// Writes the backup under a temporary name, verifies it and only then gives it its name; records the attempt
// in the folder's history. A failed or cancelled backup removes its temporary file and nothing else.
BackupOutcome takeBackup(const PracticeSource &source, const BackupOptions &options);

// The practice a command is about to replace (a restore, an import), kept first in a verified backup whose
// name carries `kind` ("avant-restauration"...), which the rotation never removes.
BackupOutcome backupBeforeReplace(const PracticeSource &practice, const QString &folder,
                                  const QString &passphrase, const QString &kind,
                                  const KdfParams &kdf = KdfParams::standard(), const QDateTime &now = {});

// The name suffix of a backup that holds no patient where the one before held some.
inline QString emptiedPracticeKind()
{
    return QStringLiteral("sans-patients");
}

// Where a PostgreSQL backup is test-restored: a server on which a scratch database may be created.
struct ScratchServer
{
    data::DatabaseUrl url; // any database of that server (dbName ignored for the scratch one)
    QString password;
};

struct VerifyOutcome
{
    bool ok = false;
    Failure failure = Failure::None;
    Manifest manifest;
    Counts found;
    QString message;
};

// Decrypts the whole file, restores its database into a temporary one, checks it (integrity, counts against
// the manifest). A PostgreSQL backup needs `scratch` for its test restore; without it only its table of
// contents is read (pg_restore --list) and the message says so.
VerifyOutcome verifyBackup(const QString &file, const QString &passphrase,
                           const ScratchServer *scratch = nullptr, const std::atomic<bool> *cancel = nullptr,
                           const Progress &progress = {});

struct RestoreOptions
{
    QString passphrase;
    bool replace = false;
    QString backupFolder; // where the backup of the practice being replaced is written
    KdfParams kdf = KdfParams::standard();
    QDateTime now;
    Progress progress;
};

struct RestoreOutcome
{
    bool ok = false;
    QString message;
    QString backupBefore; // the backup taken of the replaced practice
};

// Verifies the file first; then, into an empty practice, or with `replace` after a verified backup of the
// current one, copies every table in one transaction (the journal gains a "restauration" row per record) and
// writes the practice's files back. Nothing changes when any step before the copy fails.
RestoreOutcome restoreBackup(const QString &file, const PracticeSource &target,
                             const RestoreOptions &options);

// Why `path` cannot be the backup file to restore (missing, a folder, not a regular file), in French; empty
// when it is a file.
QString notABackupFile(const QString &path);

// The extension of backup files.
inline QString backupSuffix()
{
    return QStringLiteral(".praxosav");
}

} // namespace praxo::backup
