// Backup, verification and restore of a whole practice.
#include "PracticeBackup.h"

#include "Archive.h"
#include "BackupHistory.h"
#include "PgTools.h"
#include "SqliteFiles.h"
#include "WorkFolder.h"

#include "data/DataError.h"
#include "data/DatabaseCopy.h"
#include "data/Journal.h"
#include "patients/PracticeSchema.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTextStream>

#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace praxo::backup {
namespace {

// Names of the database entry inside a backup. `extract` picks one of the two by the manifest's
// engine, so a SQLite backup never accepts a `praxo.dump` entry, and a PostgreSQL backup never
// accepts a `praxo.sqlite` entry.
const QString databaseEntrySqlite = QStringLiteral("praxo.sqlite");
const QString databaseEntryPg = QStringLiteral("praxo.dump");
// Every practice file is stored as this prefix plus its path relative to the practice folder. A
// restore strips the prefix again through `safeTarget`, and skips any entry that carries neither
// this prefix nor `settingsEntry`.
const QString practicePrefix = QStringLiteral("cabinet/");
// The settings file travels under this fixed name. A restore puts it back at
// `target.settingsFile`, and only when no file is there yet.
const QString settingsEntry = QStringLiteral("parametres/praxo32.ini");

// The fraction is clamped to [0, 1] before it reaches the callback, so a caller's arithmetic can
// overshoot harmlessly. For example, 0.6 + 0.4 × 1.2 = 1.08 is reported as 1. A missing callback
// makes this a no-op.
void report(const Progress &progress, double fraction, const QString &step)
{
    if (progress)
        progress(qBound(0.0, fraction, 1.0), step);
}

// A null pointer means the caller gave no way to cancel, which reads as "not cancelled".
bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

// Opens `path` read-only and fsyncs it. `takeBackup` applies this to the backup folder after the
// rename, so the new name itself reaches the disk. The result is false when either the open or the
// fsync fails.
bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The practice's own files, relative to its folder: everything but the database and the backups themselves.
QStringList practiceFiles(const QString &folder, const QString &databaseFile, const QString &backupFolder)
{
    QStringList out;
    // A missing or empty practice folder yields no files, and the backup then holds only the
    // database and settings.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return out;
    const QDir root(folder);
    // Any file whose path is the database's path or begins with it plus "-" is skipped. With
    // "/p/praxo.sqlite", that skips "/p/praxo.sqlite-wal", "-shm" and "-journal", which the
    // snapshot already accounts for.
    const QString db = databaseFile.isEmpty() ? QString() : QFileInfo(databaseFile).absoluteFilePath();
    // The database reached through a link or a folder link is the database all the same.
    const QString realDb = databaseFile.isEmpty() ? QString() : QFileInfo(databaseFile).canonicalFilePath();
    const QString backups = backupFolder.isEmpty() ? QString() : QFileInfo(backupFolder).absoluteFilePath();
    // With `NoSymLinks`, links are never listed or followed. `Hidden` makes dot-files count as
    // practice files too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = info.absoluteFilePath();
        if (!db.isEmpty() && (path == db || path.startsWith(db + QLatin1Char('-'))))
            continue;
        const QString real = info.canonicalFilePath();
        // This is the same test as above, on canonical paths, so a second name for the database
        // file is skipped as well.
        if (!realDb.isEmpty() && (real == realDb || real.startsWith(realDb + QLatin1Char('-'))))
            continue;
        // The trailing "/" keeps the backup folder "/p/sauvegardes" from also excluding a sibling
        // such as "/p/sauvegardes2/x".
        if (!backups.isEmpty() && (path == backups || path.startsWith(backups + QLatin1Char('/'))))
            continue;
        out << root.relativeFilePath(path);
    }
    // Sorting gives the manifest and the archive one stable order for a given folder content.
    out.sort();
    return out;
}

// A name read from a backup, made a path under `root`: none that leaves it.
QString safeTarget(const QString &root, const QString &relative)
{
    // An empty name, an absolute name or any backslash yields an empty path. Callers read an empty
    // path as "refuse" or "skip".
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')))
        return {};
    // Each segment is checked, so "a//b", "a/" and "../x" are all rejected. For example, the entry
    // "cabinet/../x" becomes "../x" once the prefix is stripped, and is rejected here.
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    // Joining only happens once every segment is a plain name, so the result always lies under
    // `root`.
    return QDir(root).filePath(relative);
}

// `path`, or its nearest parent that exists (a practice folder not made yet lies on its parent's disk).
QString nearestExisting(const QString &path)
{
    // Walks up one parent at a time and stops at "/" so the loop ends even when nothing exists.
    // For example, "/mnt/disque/neuf/cabinet" with only "/mnt/disque" present gives "/mnt/disque".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).absolutePath();
    return existing;
}

// The bytes free on the file system of `path`; -1 when unknown.
qint64 freeBytes(const QString &path)
{
    // -1 tells callers the room is unknown; `roomFor` and `extract` then skip their checks.
    const QStorageInfo storage(nearestExisting(path));
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// Left free for SQLite's journal and the system: a restore never fills a disk to its last byte.
constexpr qint64 spareBytes = qint64(16) << 20;

// Binary megabytes with one decimal: 16 777 216 bytes gives "16.0 Mo".
QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 Mo").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// The figure shown as needed includes `spareBytes`, matching what the check compared. 100 MiB of
// data is reported as "116.0 Mo nécessaires".
QString noRoom(const QString &folder, qint64 needed, qint64 free)
{
    return QStringLiteral("Place insuffisante dans « %1 » : %2 nécessaires, %3 libres.")
        .arg(folder, megabytes(needed + spareBytes), megabytes(free));
}

// Empty when each folder's file system has room for what is written into it, else the French reason. Folders
// on one file system share its room.
QString roomFor(const QList<QPair<QString, qint64>> &needs)
{
    // Needs are grouped by the root of the file system they land on. The first folder named for a
    // disk is kept for the message, and the bytes of all folders on that disk are summed.
    QMap<QString, QPair<QString, qint64>> byDisk;
    for (const auto &[folder, bytes] : needs) {
        // For example, a practice folder needing 300 MiB and a database folder needing 200 MiB on
        // one disk are checked as 500 MiB against that disk's free space.
        auto &disk = byDisk[QStorageInfo(nearestExisting(folder)).rootPath()];
        if (disk.first.isEmpty())
            disk.first = folder;
        disk.second += bytes;
    }
    for (const auto &[folder, bytes] : std::as_const(byDisk)) {
        const qint64 free = freeBytes(folder);
        // A disk with unknown free space (-1) passes. Otherwise 500 MiB needed plus 16 MiB spare
        // must fit in the free bytes, so 510 MiB free fails.
        if (free >= 0 && bytes + spareBytes > free)
            return noRoom(folder, bytes, free);
    }
    return {};
}

// A copy that never holds more than a piece of the file in memory.
bool copyFile(const QString &from, const QString &to)
{
    // `QSaveFile` writes to a temporary file and replaces `to` only on `commit()`. Any earlier
    // return leaves an existing destination untouched.
    QFile src(from);
    QSaveFile out(to);
    if (!src.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // One 1 MiB buffer is reused for every read.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = src.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // A short write counts as failure, and the uncommitted save file is discarded.
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    return out.commit();
}

// The restored database and SQLite's files beside it, as named and through links: no practice file of a
// backup is written over them, whatever its name in the backup.
bool isDatabaseFile(const QString &dest, const PracticeSource &target)
{
    // Only a SQLite target has a database file that a practice file could overwrite. A PostgreSQL
    // target, or one with no path, protects nothing here.
    if (target.url.engine != data::Engine::SQLite || target.url.path.isEmpty())
        return false;
    // Collects up to three spellings of a path: absolute, then with its folder resolved through
    // links (which works even when the file does not exist yet), then fully canonical when it
    // exists.
    const auto namesOf = [](const QString &path) {
        const QFileInfo info(path);
        QStringList names{info.absoluteFilePath()};
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty())
            names << folder + QLatin1Char('/') + info.fileName();
        if (info.exists())
            names << info.canonicalFilePath();
        return names;
    };
    const QStringList destNames = namesOf(dest);
    // Every spelling of the database, with each SQLite companion suffix, is compared with every
    // spelling of the destination. For example, "cabinet/praxo.sqlite-wal" reached through a
    // folder link is caught.
    for (const QString &db : namesOf(target.url.path))
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (destNames.contains(db + QLatin1String(suffix)))
                return true;
    return false;
}

// Counts the rows of each counted table the database actually has. A table it lacks is left out of
// the result rather than counted as 0. Any query failure throws `DataError`, which callers catch.
Counts countDatabase(data::Database &db)
{
    Counts counts;
    for (const QString &table : countedTables()) {
        if (!db.hasTable(table))
            continue;
        QSqlQuery q = db.query();
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(table))) || !q.next())
            throw data::DataError(QStringLiteral("Lecture de la table %1 impossible.").arg(table));
        counts.insert(table, q.value(0).toLongLong());
    }
    return counts;
}

// The outcome of one external tool run. `error` is already the French message shown to the user.
struct ProcessResult
{
    bool ok = false;
    QString error;
};

// Runs `program` with `env`, polling every 200 ms so cancellation is noticed while the tool runs.
// Standard output is gathered only when `output` is given.
ProcessResult runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      const std::atomic<bool> *cancel, QByteArray *output = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A tool that has not started within 30 seconds is reported by its file name alone.
    if (!p.waitForStarted(30000))
        return {false, QStringLiteral("%1 ne démarre pas.").arg(QFileInfo(program).fileName())};
    while (!p.waitForFinished(200)) {
        // Draining standard output during the run keeps a large listing from being held only in
        // the pipe until the end.
        if (output)
            *output += p.readAllStandardOutput();
        if (cancelled(cancel)) {
            // Killing is followed by a wait, so no running child is left behind. The message names
            // a cancelled backup whichever operation called.
            p.kill();
            p.waitForFinished();
            return {false, QStringLiteral("Sauvegarde annulée.")};
        }
        // Guards against a process that ended without `waitForFinished` reporting it.
        if (p.state() == QProcess::NotRunning)
            break;
    }
    if (output)
        *output += p.readAllStandardOutput();
    // A crash or a non-zero exit fails. Its standard error is trimmed, cut to 2000 characters and
    // passed through `systemText`.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {false, QStringLiteral("%1 a échoué : %2")
                           .arg(QFileInfo(program).fileName(),
                                platform::systemText(
                                    QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(2000)))};
    return {true, {}};
}

// A database of its own on the scratch server, dropped with the object.
class ScratchDatabase
{
public:
    // Creates a fresh database on the scratch server under a random 64-bit hexadecimal name, so
    // parallel checks never share one. `template0` gives an empty database whatever `template1`
    // holds. A failed `CREATE` throws, and no drop is then attempted.
    explicit ScratchDatabase(const ScratchServer &server) : m_server(server)
    {
        m_url = server.url;
        m_url.dbName =
            QStringLiteral("praxo_verification_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        m_admin = std::make_unique<data::Database>(server.url, server.password);
        QSqlQuery q = m_admin->query();
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                        .arg(data::Database::quote(m_url.dbName))))
            throw data::DataError(
                QStringLiteral("Base d'essai impossible à créer sur %1 : %2")
                    .arg(server.url.describe(), platform::systemText(q.lastError().text())));
        m_created = true;
    }
    // Drops the database only when this object created it. `WITH (FORCE)` ends sessions still
    // connected to it, and a failing drop is ignored. The admin connection is still open here,
    // because members are destroyed after this body runs.
    ~ScratchDatabase()
    {
        if (!m_created)
            return;
        QSqlQuery q = m_admin->query();
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                   .arg(data::Database::quote(m_url.dbName)));
    }
    // The URL of the scratch database itself, as opposed to the server URL the admin connection
    // uses.
    const data::DatabaseUrl &url() const { return m_url; }
    const QString &password() const { return m_server.password; }

private:
    // A copy of the server, kept so `password()` stays valid after the caller's `ScratchServer` is
    // gone.
    ScratchServer m_server;
    data::DatabaseUrl m_url;
    std::unique_ptr<data::Database> m_admin;
    // Set only after `CREATE DATABASE` succeeded; the destructor reads it to decide whether to
    // drop.
    bool m_created = false;
};

// The backup file opened, its manifest read, and its database (and files) written out into `work`.
struct Extracted
{
    Manifest manifest;
    // Empty until the archive's one database entry is met. `extract` fails when it is still empty
    // at the end.
    QString databaseFile;
    QHash<QString, QString> files; // backup name -> extracted path
};

// Reads the whole backup: the sealed layer, then the archive, whose first entry must be the
// manifest. Every later entry is checked against that manifest and written under `work`. Progress
// runs from `from` to `to`. On failure it returns false with `result.failure` and `result.message`
// set, and `out` may be partly filled.
bool extract(const QString &file, const QString &passphrase, const QString &work, bool withFiles,
             const std::atomic<bool> *cancel, const Progress &progress, double from, double to,
             Extracted &out, VerifyOutcome &result)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        result.failure = Failure::Io;
        result.message =
            QStringLiteral("Impossible de lire « %1 » : %2").arg(file, platform::fileErrorText(in));
        return false;
    }
    // At least 1, so an empty file cannot divide progress by zero.
    const qint64 total = qMax<qint64>(1, in.size());
    SealedReader sealed(in);
    // The sealed reader reports its own failure kind and text; they are passed on unchanged.
    if (!sealed.begin(passphrase)) {
        result.failure = sealed.failure();
        result.message = QStringLiteral("« %1 » : %2").arg(QFileInfo(file).fileName(), sealed.error());
        return false;
    }
    ArchiveReader archive(sealed);
    // A generic `Damaged` is replaced by the archive reader's more precise failure when it has
    // one. An `Io` refusal shows its detail as given, without `describeFailure`.
    const auto refuse = [&](Failure failure, const QString &detail = QString()) {
        if (failure == Failure::Damaged && archive.failure() != Failure::None)
            failure = archive.failure();
        result.failure = failure;
        result.message = QStringLiteral("« %1 » : %2")
                             .arg(QFileInfo(file).fileName(),
                                  failure == Failure::Io ? detail : describeFailure(failure, detail));
        return false;
    };
    EntryType type;
    QString name;
    // The manifest comes first and says what may follow, and how large: nothing else is taken.
    if (!archive.nextEntry(type, name) || type != EntryType::Manifest)
        return refuse(Failure::Damaged);
    // The manifest is read with a 16 MiB cap before anything else is trusted.
    const auto manifest = Manifest::fromJson(archive.readAll(16 << 20));
    if (!manifest)
        return refuse(Failure::Damaged, QStringLiteral("(manifeste illisible)"));
    out.manifest = *manifest;
    // The room asked of the working folder is the manifest's database size plus, for a restore,
    // every listed file size. A verification writes no practice files, so their sizes are not
    // added.
    qint64 needed = manifest->databaseBytes;
    if (withFiles)
        for (const qint64 size : manifest->fileSizes)
            needed += size;
    const qint64 free = freeBytes(work);
    if (const QString why = roomFor({{work, needed}}); !why.isEmpty())
        return refuse(Failure::Io, why);
    // A backup written before file sizes were recorded is bounded by the room of the working folder alone.
    const qint64 budget = free < 0 ? std::numeric_limits<qint64>::max() : free - spareBytes;
    // A manifest with any engine other than "postgresql" is read as SQLite.
    const QString databaseEntry =
        manifest->engine == QLatin1String("postgresql") ? databaseEntryPg : databaseEntrySqlite;
    // Each listed file name is accepted once, so an archive that repeats a name is refused as
    // damaged.
    QSet<QString> seen;
    qint64 written = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (archive.nextEntry(type, name)) {
        if (cancelled(cancel)) {
            result.failure = Failure::Cancelled;
            result.message = describeFailure(Failure::Cancelled);
            return false;
        }
        // -1 means the entry has no per-entry size bound.
        qint64 limit = -1;
        QString target;
        // Only the first entry of the expected database name is taken; a second one falls to the
        // refusal below.
        if (type == EntryType::Database && name == databaseEntry && out.databaseFile.isEmpty()) {
            limit = manifest->databaseBytes;
            target = QDir(work).filePath(name);
            out.databaseFile = target;
        } else if (type == EntryType::File && manifest->files.contains(name) && !seen.contains(name)) {
            seen.insert(name);
            // Older manifests without sizes give no per-file bound; only `budget` limits them.
            if (manifest->hasFileSizes())
                limit = manifest->fileSizes.value(name);
            // Without files, nothing is opened, but the entry is still read to its end below, so
            // its size and the archive's integrity are checked all the same.
            if (withFiles) {
                // Extracted files go under "fichiers" in `work`, with the same containment check
                // as on restore.
                target = safeTarget(QDir(work).filePath(QStringLiteral("fichiers")), name);
                if (target.isEmpty())
                    return refuse(Failure::Damaged, QStringLiteral("(nom « %1 » hors du cabinet)").arg(name));
                QDir().mkpath(QFileInfo(target).absolutePath());
                out.files.insert(name, target);
            }
        } else {
            // An entry of an unknown type, of a name not in the manifest, or a second copy of a
            // name is refused.
            return refuse(Failure::Damaged, QStringLiteral("(élément « %1 » absent du manifeste)").arg(name));
        }
        std::unique_ptr<QFile> f;
        if (!target.isEmpty()) {
            f = std::make_unique<QFile>(target);
            if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                result.failure = Failure::Io;
                result.message = QStringLiteral("Impossible d'écrire « %1 » : %2")
                                     .arg(target, platform::fileErrorText(*f));
                return false;
            }
        }
        qint64 n, size = 0;
        // `readData` returns 0 at the end of the entry and a negative value on error.
        while ((n = archive.readData(buffer.data(), buffer.size())) > 0) {
            size += n;
            // The bound is checked before any write. With a limit of 1000 bytes, the chunk that
            // brings the total to 1001 refuses the backup.
            if (limit >= 0 && size > limit)
                return refuse(Failure::Damaged,
                              QStringLiteral("(« %1 » dépasse les %2 octets que lui donne le manifeste)")
                                  .arg(name)
                                  .arg(limit));
            if (f) {
                // Only bytes actually written count against the room of the working folder.
                written += n;
                if (written > budget)
                    return refuse(Failure::Io, noRoom(work, written, free));
                if (f->write(buffer.constData(), n) != n) {
                    result.failure = Failure::Io;
                    result.message = QStringLiteral("Impossible d'écrire « %1 » : %2")
                                         .arg(target, platform::fileErrorText(*f));
                    return false;
                }
            }
            // Progress follows the position in the encrypted file, so it moves evenly over large
            // and small entries alike.
            report(progress, from + (to - from) * double(in.pos()) / double(total),
                   QStringLiteral("Lecture de la sauvegarde"));
        }
        // A read error stops the loop; `archive.complete()` below then fails and names the damage.
        if (n < 0)
            break;
    }
    // Both an unfinished archive and one without its database entry are refused.
    if (!archive.complete() || out.databaseFile.isEmpty())
        return refuse(Failure::Damaged);
    result.manifest = out.manifest;
    return true;
}

// The extracted database checked: integrity and counts (SQLite), or a test restore on the scratch server.
bool checkExtracted(const Extracted &x, const ScratchServer *scratch, const std::atomic<bool> *cancel,
                    VerifyOutcome &result)
{
    // SQLite: an integrity check of the extracted file, then its row counts. Any failure is
    // reported as damage.
    if (x.manifest.engine == QLatin1String("sqlite")) {
        if (const Result<void> intact = checkSqliteIntegrity(x.databaseFile); !intact) {
            result.failure = Failure::Damaged;
            result.message = intact.error();
            return false;
        }
        const Result<Counts> counts = countSqlite(x.databaseFile);
        if (!counts) {
            result.failure = Failure::Damaged;
            result.message = counts.error();
            return false;
        }
        result.found = *counts;
    } else {
        // `pg_restore` is chosen to match the server version the manifest records.
        const Result<PgTool> tool = findPgTool(QStringLiteral("pg_restore"), x.manifest.serverVersion);
        if (!tool) {
            result.failure = Failure::Unsupported;
            result.message = tool.error();
            return false;
        }
        QByteArray list;
        // `--list` makes `pg_restore` read the dump's table of contents without a database. A
        // failing exit marks the backup as damaged.
        const ProcessResult listed = runTool(tool->path, {QStringLiteral("--list"), x.databaseFile},
                                             QProcessEnvironment::systemEnvironment(), cancel, &list);
        if (!listed.ok) {
            result.failure = Failure::Damaged;
            result.message = listed.error;
            return false;
        }
        // Without a scratch server, the listing is the whole check. The result is ok with no
        // counts, and the count comparison below is never reached.
        if (!scratch) {
            result.ok = true;
            result.message =
                QStringLiteral("Sauvegarde lue en entier ; sans serveur disponible, sa restauration "
                               "d'essai n'a pas été faite.");
            return true;
        }
        // Creating the scratch database is the only step whose failure still counts as success;
        // any later failure fails the check.
        std::unique_ptr<ScratchDatabase> scratchDb;
        try {
            scratchDb = std::make_unique<ScratchDatabase>(*scratch);
        } catch (const data::DataError &) {
            // An account without the right to create a database: the table of contents is all that is read.
            result.ok = true;
            result.message =
                QStringLiteral("Sauvegarde lue en entier ; le compte du serveur ne peut pas créer de base "
                               "d'essai, sa restauration d'essai n'a pas été faite.");
            return true;
        }
        try {
            ScratchDatabase &db = *scratchDb;
            // Connection settings and password go through the environment, never the argument
            // list.
            PgConnectionEnvironment env(db.url(), db.password());
            // `--no-owner` and `--no-privileges` let the scratch account restore objects it does
            // not own. `--exit-on-error` stops at the first error, so a partial restore is never
            // counted.
            const ProcessResult restored =
                runTool(tool->path,
                        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                         QStringLiteral("--exit-on-error"), QStringLiteral("--dbname"), db.url().dbName,
                         x.databaseFile},
                        env.environment(), cancel);
            if (!restored.ok) {
                result.failure = Failure::Damaged;
                result.message = restored.error;
                return false;
            }
            // The counts are read through a fresh connection to the scratch database once
            // `pg_restore` has finished.
            data::Database check(db.url(), db.password());
            result.found = countDatabase(check);
        } catch (const data::DataError &e) {
            result.failure = Failure::Io;
            result.message = e.message();
            return false;
        }
    }
    // Counts found after a check must match those the manifest recorded when the backup was taken.
    const QString differ = compareCounts(x.manifest.counts, result.found);
    if (!differ.isEmpty()) {
        result.failure = Failure::Damaged;
        result.message =
            QStringLiteral("Les comptes d'enregistrements de la sauvegarde ne correspondent pas : %1.")
                .arg(differ);
        return false;
    }
    result.ok = true;
    return true;
}

// Leftovers of a backup killed on its way (a day old at least, so that another workstation's running backup
// is left alone): its encrypted file, and the working folders that earlier versions kept beside it.
void removeLeftovers(const QString &folder, const QDateTime &now)
{
    // Both patterns are hidden names. `.praxo-*.partiel` matches the temporary name `takeBackup`
    // writes, and working folders are removed whole.
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral(".praxo-travail-*"), QStringLiteral(".praxo-*.partiel")},
                          QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        // For example, a file modified 23 hours ago is kept, and one modified 25 hours ago is
        // removed.
        if (e.lastModified().secsTo(now) < 24 * 3600)
            continue;
        if (e.isDir())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
    }
}

// The row count of the `Donnees` table, or 0 when the counts lack it.
qint64 patientsIn(const Counts &counts)
{
    return counts.value(patients::tables::Donnees);
}

// Lists the regular, rotated backups whose names give a time, lets `backupsToRemove` pick the ones
// to delete, and spares the newest verified backup that still held patients.
void rotate(const QString &folder)
{
    const BackupHistory history(folder);
    QList<QDateTime> taken;
    QStringList files;
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("praxo-*") + backupSuffix()}, QDir::Files)) {
        if (!isRotatedBackupName(name))
            continue;
        const auto when = backupFileTime(name);
        if (!when)
            continue;
        taken << *when;
        files << name;
    }
    // Days of backups of a practice left empty never push out the last one that holds its patients.
    QString lastWithPatients;
    QDateTime lastWithPatientsWhen;
    // Only records of files still present qualify. On equal times, the later record in the history
    // wins.
    for (const BackupRecord &r : history.records())
        if (r.verified && patientsIn(r.counts) > 0 && files.contains(r.file) &&
            (lastWithPatients.isEmpty() || r.when >= lastWithPatientsWhen)) {
            lastWithPatients = r.file;
            lastWithPatientsWhen = r.when;
        }
    // Only files in `files` can be removed, so backups with a kind suffix are never touched here.
    for (const QString &name : backupsToRemove(taken, files))
        if (name != lastWithPatients)
            QFile::remove(QDir(folder).filePath(name));
}

} // namespace

// Copies the database into a working folder and lists the practice files. It writes one sealed
// archive under a hidden temporary name and verifies it by reading it back whole. Only then does
// it rename the archive, record it in the history and rotate. Each failure returns through `fail`,
// which also writes a history record.
BackupOutcome takeBackup(const PracticeSource &source, const BackupOptions &options)
{
    BackupOutcome outcome;
    // An invalid `options.now` means the current time. One instant names the file, fills the
    // manifest and judges leftovers.
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    BackupRecord record;
    record.when = now;
    // Each failure path goes through here, so the outcome, its cancelled flag and the history
    // record carry the same message.
    auto fail = [&](const QString &message, bool wasCancelled = false) {
        outcome.message = message;
        outcome.cancelled = wasCancelled;
        record.message = message;
        // The failure already is what the doctor reads: a history that cannot be written adds nothing to it.
        if (QDir(options.folder).exists())
            static_cast<void>(BackupHistory(options.folder).append(record));
        return outcome;
    };
    // Without a passphrase, nothing is written at all.
    if (options.passphrase.isEmpty())
        return fail(
            QStringLiteral("Aucune sauvegarde n'a été écrite : la phrase de passe des sauvegardes n'est pas "
                           "définie (« Paramètres » › « Sauvegarde... »)."));
    if (!QDir().mkpath(options.folder) || !QFileInfo(options.folder).isWritable())
        return fail(
            QStringLiteral("Le dossier de sauvegarde « %1 » ne peut pas être écrit.").arg(options.folder));
    // Cleared before the new temporary file exists, so this run's own file is never among the
    // leftovers.
    removeLeftovers(options.folder, now);
    // The clear copy of the database stays off the backup folder, which is often a removable disk.
    const WorkFolder work(QStringLiteral("sauvegarde"));
    // A working folder that cannot be made stops the backup before the database is touched.
    if (!work.isValid())
        return fail(work.error());

    Manifest manifest;
    manifest.created = now.toUTC();
    manifest.workstation = data::workstationName();
    manifest.user = data::operatingSystemUser();
    manifest.kind = options.kind;
    manifest.source = source.url.describe();
    QString dbFile;
    report(options.progress, 0, QStringLiteral("Copie de la base"));
    // SQLite: a snapshot copy that fills progress from 0 to 0.3.
    if (source.url.engine == data::Engine::SQLite) {
        manifest.engine = QStringLiteral("sqlite");
        if (!QFileInfo::exists(source.url.path))
            return fail(QStringLiteral("La base « %1 » est introuvable.").arg(source.url.path));
        dbFile = QDir(work.path()).filePath(databaseEntrySqlite);
        const Result<void> copied = snapshotSqlite(
            source.url.path, dbFile,
            [&](qint64 done, qint64 total) {
                report(options.progress, 0.3 * double(done) / double(qMax<qint64>(1, total)),
                       QStringLiteral("Copie de la base"));
            },
            options.cancel);
        if (!copied)
            return fail(copied.error(), cancelled(options.cancel));
        // The counts come from the copy, not the live file, so they describe exactly what is
        // archived.
        const Result<Counts> counts = countSqlite(dbFile);
        if (!counts)
            return fail(counts.error());
        manifest.counts = *counts;
    } else {
        manifest.engine = QStringLiteral("postgresql");
        dbFile = QDir(work.path()).filePath(databaseEntryPg);
        try {
            data::Database db(source.url, source.serverPassword);
            // The server's major version chooses the `pg_dump` and is stored in the manifest for
            // the later `pg_restore`.
            manifest.serverVersion = serverMajor(db);
            const Result<PgTool> tool = findPgTool(QStringLiteral("pg_dump"), manifest.serverVersion);
            if (!tool)
                return fail(tool.error());
            // The counts and the dump see the same instant: the dump takes this transaction's snapshot.
            QSqlQuery q = db.query();
            // An exported snapshot stays usable only while the exporting transaction is open, so
            // the `COMMIT` waits until `pg_dump` has finished.
            if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) ||
                !q.exec(QStringLiteral("SELECT pg_export_snapshot()")) || !q.next())
                return fail(QStringLiteral("Lecture de la base %1 impossible : %2")
                                .arg(source.url.describe(), platform::systemText(q.lastError().text())));
            const QString snapshot = q.value(0).toString();
            manifest.counts = countDatabase(db);
            // The password file must exist before `pg_dump` runs, or the tool could not connect.
            PgConnectionEnvironment env(source.url, source.serverPassword);
            if (!env.ok())
                return fail(QStringLiteral("Fichier de connexion temporaire impossible à écrire."));
            // The custom format is what `pg_restore` reads back, and `--compress=0` leaves the
            // dump uncompressed inside the archive.
            const ProcessResult dumped =
                runTool(tool->path,
                        {QStringLiteral("--format=custom"), QStringLiteral("--compress=0"),
                         QStringLiteral("--snapshot=") + snapshot, QStringLiteral("--file"), dbFile,
                         QStringLiteral("--dbname"), source.url.dbName},
                        env.environment(), options.cancel);
            // The transaction is ended whether the dump succeeded or not.
            q.exec(QStringLiteral("COMMIT"));
            if (!dumped.ok)
                return fail(dumped.error, cancelled(options.cancel));
        } catch (const data::DataError &e) {
            return fail(e.message());
        }
        report(options.progress, 0.3, QStringLiteral("Copie de la base"));
    }
    // The database size written in the manifest bounds the database entry on every later read.
    manifest.databaseBytes = QFileInfo(dbFile).size();
    // A database path is passed only for SQLite, so a PostgreSQL practice folder has no file
    // excluded as its database.
    const QStringList files = practiceFiles(
        source.practiceFolder, source.url.engine == data::Engine::SQLite ? source.url.path : QString(),
        options.folder);
    for (const QString &f : files) {
        manifest.files << practicePrefix + f;
        // Sizes are taken now. `addFile` below stops each file at this size, so the manifest and
        // the archive agree even if a file grows meanwhile.
        manifest.fileSizes.insert(practicePrefix + f,
                                  QFileInfo(QDir(source.practiceFolder).filePath(f)).size());
    }
    // The settings file is included only when it exists as a regular file.
    const bool withSettings = !source.settingsFile.isEmpty() && QFileInfo(source.settingsFile).isFile();
    if (withSettings) {
        manifest.files << settingsEntry;
        manifest.fileSizes.insert(settingsEntry, QFileInfo(source.settingsFile).size());
    }

    // A practice whose patients are all gone since the last backup is more likely lost than emptied: its
    // backup is kept under a name of its own, out of the rotation, and the doctor is told.
    QString kind = options.kind;
    // The newest verified record in the history of this backup folder, if any.
    const std::optional<BackupRecord> previous = BackupHistory(options.folder).lastVerified();
    // Only regular backups are judged. For example, a previous verified backup with 120 patients
    // and 0 now switches the kind.
    const bool patientsGone =
        kind.isEmpty() && previous && patientsIn(previous->counts) > 0 && patientsIn(manifest.counts) == 0;
    if (patientsGone)
        kind = manifest.kind = emptiedPracticeKind();
    // `kind` goes into the final name. The temporary name below is hidden and ends in ".partiel",
    // which matches what `removeLeftovers` clears.
    const QString finalName = backupFileName(now, kind);
    const QString finalPath = QDir(options.folder).filePath(finalName);
    const QString tempPath =
        QDir(options.folder).filePath(QStringLiteral(".") + finalName + QStringLiteral(".partiel"));
    {
        // This scope closes the output file before verification reads it back.
        QFile out(tempPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Impossible d'écrire « %1 » : %2")
                            .arg(tempPath, platform::fileErrorText(out)));
        // Every failure while writing closes and deletes the partial file before reporting.
        auto abandon = [&](const QString &message, bool wasCancelled = false) {
            out.close();
            QFile::remove(tempPath);
            return fail(message, wasCancelled);
        };
        // The passphrase and `options.kdf` seal everything written through `archive`.
        SealedWriter sealed(out);
        if (!sealed.begin(options.passphrase, options.kdf))
            return abandon(sealed.error());
        ArchiveWriter archive(sealed);
        // At least 1, so an empty database cannot divide progress by zero.
        const qint64 dbBytes = qMax<qint64>(1, manifest.databaseBytes);
        // The order written here (manifest, then database, then files) is the order `extract`
        // requires, so it must not change. The database entry fills progress from 0.3 to 0.6.
        if (!archive.beginEntry(EntryType::Manifest, QStringLiteral("manifeste.json")) ||
            !archive.writeData(manifest.toJson()) || !archive.endEntry() ||
            !archive.addFile(EntryType::Database, QFileInfo(dbFile).fileName(), dbFile, options.cancel,
                             [&](qint64 done) {
                                 report(options.progress, 0.3 + 0.3 * double(done) / double(dbBytes),
                                        QStringLiteral("Écriture de la sauvegarde"));
                             }))
            return abandon(archive.cancelled() ? describeFailure(Failure::Cancelled) : archive.error(),
                           archive.cancelled());
        // A file that grew since it was listed is kept as far as its listed size: a restore takes no more.
        for (const QString &f : files)
            if (!archive.addFile(EntryType::File, practicePrefix + f, QDir(source.practiceFolder).filePath(f),
                                 options.cancel, {}, manifest.fileSizes.value(practicePrefix + f)))
                return abandon(archive.cancelled() ? describeFailure(Failure::Cancelled) : archive.error(),
                               archive.cancelled());
        if (withSettings && !archive.addFile(EntryType::File, settingsEntry, source.settingsFile,
                                             options.cancel, {}, manifest.fileSizes.value(settingsEntry)))
            return abandon(archive.cancelled() ? describeFailure(Failure::Cancelled) : archive.error(),
                           archive.cancelled());
        // `finish` closes the archive so `complete()` holds when it is read back.
        if (!archive.finish())
            return abandon(archive.error());
        // The file is flushed and fsynced before verification and the rename, so a verified backup
        // is one that is on disk.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            return abandon(QStringLiteral("Impossible d'écrire « %1 » : %2")
                               .arg(tempPath, platform::fileErrorText(out)));
        out.close();
    }
    // The unencrypted copy is deleted as soon as the sealed file is safe.
    QFile::remove(dbFile);

    // Only a backup read back whole counts.
    const VerifyOutcome verified = [&] {
        // For PostgreSQL, the source server itself serves for the test restore; SQLite needs no
        // server.
        ScratchServer scratch{source.url, source.serverPassword};
        // Verification fills the last part of progress: a step at fraction f is shown at 0.6 + 0.4
        // × f.
        return verifyBackup(
            tempPath, options.passphrase, source.url.engine == data::Engine::PostgreSQL ? &scratch : nullptr,
            options.cancel,
            [&](double f, const QString &step) { report(options.progress, 0.6 + 0.4 * f, step); });
    }();
    // A backup that fails its read-back is deleted, never renamed, so only verified files carry a
    // backup name.
    if (!verified.ok) {
        QFile::remove(tempPath);
        return fail(
            QStringLiteral("La sauvegarde écrite n'a pas pu être vérifiée ; elle n'est pas gardée. %1")
                .arg(verified.message),
            verified.failure == Failure::Cancelled);
    }
    // The backup gets its final name only after verification. A failed rename deletes the
    // temporary file.
    if (!QFile::rename(tempPath, finalPath)) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("Impossible de nommer la sauvegarde « %1 ».").arg(finalPath));
    }
    // Syncing the folder makes the rename itself durable; its result is not checked.
    syncPath(options.folder);
    outcome.written = true;
    outcome.verified = true;
    outcome.file = finalPath;
    outcome.size = QFileInfo(finalPath).size();
    outcome.counts = manifest.counts;
    // The size is shown in French form with one decimal: 5 452 595 bytes gives "5,2".
    outcome.message = QStringLiteral("Sauvegarde vérifiée : %1 (%2 Mo). %3")
                          .arg(finalPath,
                               QLocale(QLocale::French, QLocale::France)
                                   .toString(double(outcome.size) / (1024.0 * 1024.0), 'f', 1),
                               describeCounts(manifest.counts));
    // Verification may succeed with a note, such as a skipped test restore, and that note is
    // passed on.
    if (!verified.message.isEmpty())
        outcome.message += QLatin1Char(' ') + verified.message;
    if (patientsGone)
        outcome.message +=
            QStringLiteral(
                " Attention : la pratique ne contient plus aucun patient, alors que la sauvegarde du "
                "%1 en comptait %2. Cette sauvegarde porte le suffixe « -%3 » et ne remplace "
                "aucune sauvegarde précédente.")
                .arg(previous->when.toString(QStringLiteral("dd/MM/yyyy à HH:mm")))
                .arg(patientsIn(previous->counts))
                .arg(emptiedPracticeKind());
    // The history stores the name without its folder, which is what `rotate` matches against file
    // names.
    record.file = finalName;
    record.size = outcome.size;
    record.verified = true;
    record.counts = manifest.counts;
    record.message = QStringLiteral("vérifiée");
    // A history that cannot be written leaves the backup in place and only adds the reason to the
    // message.
    if (const Result<void> noted = BackupHistory(options.folder).append(record); !noted)
        outcome.message += QLatin1Char(' ') + noted.error();
    // Only regular backups rotate. Kinds such as the emptied-practice one or "avant-restauration"
    // are left out.
    if (kind.isEmpty())
        rotate(options.folder);
    report(options.progress, 1, QStringLiteral("Sauvegarde terminée"));
    return outcome;
}

// Always runs without cancellation or progress, so the safety copy taken before a replace cannot
// be stopped halfway.
BackupOutcome backupBeforeReplace(const PracticeSource &practice, const QString &folder,
                                  const QString &passphrase, const QString &kind, const KdfParams &kdf,
                                  const QDateTime &now)
{
    return takeBackup(practice, {.folder = folder,
                                 .passphrase = passphrase,
                                 .kdf = kdf,
                                 .kind = kind,
                                 .now = now,
                                 .cancel = nullptr,
                                 .progress = {}});
}

// Extracts into a fresh working folder without practice files, with progress 0 to 0.6, then checks
// the database from 0.6 to 1. The result is returned as `checkExtracted` left it, success or
// failure.
VerifyOutcome verifyBackup(const QString &file, const QString &passphrase, const ScratchServer *scratch,
                           const std::atomic<bool> *cancel, const Progress &progress)
{
    VerifyOutcome result;
    const WorkFolder work(QStringLiteral("verification"));
    if (!work.isValid()) {
        result.failure = Failure::Io;
        result.message = work.error();
        return result;
    }
    Extracted x;
    if (!extract(file, passphrase, work.path(), false, cancel, progress, 0, 0.6, x, result))
        return result;
    report(progress, 0.6, QStringLiteral("Contrôle de la base"));
    checkExtracted(x, scratch, cancel, result);
    report(progress, 1, QStringLiteral("Vérification terminée"));
    return result;
}

// Nothing changes before the backup has been read whole, the engines fit, the disks have room, the
// database has been checked and, with `replace`, the current practice has been backed up. Every
// refusal up to the database copy says so.
RestoreOutcome restoreBackup(const QString &file, const PracticeSource &target, const RestoreOptions &options)
{
    RestoreOutcome outcome;
    const WorkFolder work(QStringLiteral("restauration"));
    if (!work.isValid()) {
        outcome.message = QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(work.error());
        return outcome;
    }
    VerifyOutcome checked;
    Extracted x;
    report(options.progress, 0, QStringLiteral("Vérification de la sauvegarde"));
    // The restore cannot be cancelled, and reading the backup fills progress from 0 to 0.4.
    if (!extract(file, options.passphrase, work.path(), true, nullptr, options.progress, 0, 0.4, x,
                 checked)) {
        outcome.message =
            QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(checked.message);
        return outcome;
    }
    const bool fromPg = x.manifest.engine == QLatin1String("postgresql");
    // A PostgreSQL backup is refused for a SQLite target; a SQLite backup may go into either
    // engine.
    if (fromPg && target.url.engine != data::Engine::PostgreSQL) {
        outcome.message =
            QStringLiteral("Restauration refusée, rien n'a été changé. Cette sauvegarde vient d'un serveur "
                           "PostgreSQL : restaurez-la dans une base PostgreSQL, puis copiez-la avec "
                           "--copy-database si besoin.");
        return outcome;
    }
    {
        // The practice's disk must hold what comes back before anything changes.
        qint64 fileBytes = 0;
        // The room needed for files is measured from what was actually extracted.
        for (const QString &extracted : std::as_const(x.files))
            fileBytes += QFileInfo(extracted).size();
        QList<QPair<QString, qint64>> needs{{target.practiceFolder, fileBytes}};
        // A SQLite target also needs room for the database beside its file; a PostgreSQL target's
        // space lies on the server.
        if (target.url.engine == data::Engine::SQLite)
            needs.append({QFileInfo(target.url.path).absolutePath(), x.manifest.databaseBytes});
        if (const QString why = roomFor(needs); !why.isEmpty()) {
            outcome.message = QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(why);
            return outcome;
        }
    }
    const ScratchServer scratchServer{target.url, target.serverPassword};
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<data::Database> from;
    try {
        // With no scratch server passed, this check is only the `--list` read of the dump.
        if (fromPg) {
            // Checked by a test restore that then serves as the source of the copy.
            if (!checkExtracted(x, nullptr, nullptr, checked)) {
                outcome.message =
                    QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(checked.message);
                return outcome;
            }
            // A scratch database that cannot be created throws `DataError`, caught below as a
            // refusal.
            scratch = std::make_unique<ScratchDatabase>(scratchServer);
            const Result<PgTool> tool = findPgTool(QStringLiteral("pg_restore"), x.manifest.serverVersion);
            if (!tool) {
                outcome.message =
                    QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(tool.error());
                return outcome;
            }
            PgConnectionEnvironment env(scratch->url(), scratch->password());
            const ProcessResult restored =
                runTool(tool->path,
                        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                         QStringLiteral("--exit-on-error"), QStringLiteral("--dbname"), scratch->url().dbName,
                         x.databaseFile},
                        env.environment(), nullptr);
            if (!restored.ok) {
                outcome.message =
                    QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(restored.error);
                return outcome;
            }
            from = std::make_unique<data::Database>(scratch->url(), scratch->password());
            // The scratch copy must hold exactly the manifest's counts before it serves as the
            // source.
            const QString differ = compareCounts(x.manifest.counts, countDatabase(*from));
            if (!differ.isEmpty()) {
                outcome.message = QStringLiteral("Restauration refusée, rien n'a été changé. Les comptes "
                                                 "d'enregistrements ne correspondent pas : %1.")
                                      .arg(differ);
                return outcome;
            }
        } else {
            // SQLite: an integrity check and counts on the extracted file, which is then opened
            // directly as the source.
            if (!checkExtracted(x, nullptr, nullptr, checked)) {
                outcome.message =
                    QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(checked.message);
                return outcome;
            }
            data::DatabaseUrl url;
            url.engine = data::Engine::SQLite;
            url.path = x.databaseFile;
            from = std::make_unique<data::Database>(url);
        }
        report(options.progress, 0.5, QStringLiteral("Restauration de la base"));

        std::unique_ptr<data::Database> to =
            std::make_unique<data::Database>(target.url, target.serverPassword);
        // The target gets the practice schema before anything is copied into it.
        to->createSchema(patients::practiceTables());
        // With `replace`, the current practice is backed up first under the "avant-restauration"
        // kind. An unverified backup stops the restore before the copy.
        if (options.replace) {
            const BackupOutcome kept =
                backupBeforeReplace(target, options.backupFolder, options.passphrase,
                                    QStringLiteral("avant-restauration"), options.kdf, options.now);
            if (!kept.verified) {
                outcome.message =
                    QStringLiteral("Restauration refusée, rien n'a été changé : la sauvegarde de la "
                                   "pratique actuelle a échoué. %1")
                        .arg(kept.message);
                return outcome;
            }
            outcome.backupBefore = kept.file;
        }
        data::CopyOptions copy;
        // `replace` passes on to the copy. The journal action and detail name this backup file and
        // its creation time in local time.
        copy.replace = options.replace;
        copy.journalAction = data::journal::restore();
        copy.journalDetail =
            QStringLiteral("sauvegarde %1 du %2")
                .arg(QFileInfo(file).fileName(),
                     x.manifest.created.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        QString log;
        QTextStream out(&log);
        // The copy's log text is gathered but not shown; only `r.message` reaches the user.
        const data::CopyReport r = data::copyDatabase(*from, *to, patients::practiceTables(), copy, out);
        if (!r.ok) {
            outcome.message = QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(r.message);
            return outcome;
        }
    } catch (const data::DataError &e) {
        outcome.message = QStringLiteral("Restauration refusée, rien n'a été changé. %1").arg(e.message());
        return outcome;
    }
    report(options.progress, 0.9, QStringLiteral("Restauration des fichiers du cabinet"));

    // The practice's files: put back those missing, and with `replace` those that differ (the backup taken
    // just before holds the replaced ones).
    int written = 0, kept = 0;
    // `failed` lists files that could not be written, and `database` lists those refused because
    // they would overwrite the restored database.
    QStringList failed, database;
    for (auto it = x.files.cbegin(); it != x.files.cend(); ++it) {
        QString dest;
        // The settings entry goes to the target's settings file. Any other name must carry the
        // practice prefix, or `dest` stays empty and the entry is skipped.
        if (it.key() == settingsEntry)
            dest = target.settingsFile;
        else if (it.key().startsWith(practicePrefix))
            dest = safeTarget(target.practiceFolder, it.key().mid(practicePrefix.size()));
        if (dest.isEmpty())
            continue;
        // A copy of a database, or the practice's own under another name, kept in the backed-up folder.
        if (isDatabaseFile(dest, target)) {
            database << dest;
            continue;
        }
        // An existing file is kept unless `replace` is set. The settings file is never
        // overwritten, even with `replace`.
        if (QFileInfo::exists(dest) && (!options.replace || it.key() == settingsEntry)) {
            ++kept;
            continue;
        }
        // Each file's folder is made as needed, since the backup stores files only, not folders.
        QDir().mkpath(QFileInfo(dest).absolutePath());
        if (!copyFile(it.value(), dest)) {
            failed << dest;
            continue;
        }
        ++written;
    }
    // What the doctor is told is what the practice holds once every file is in place.
    QString differ;
    try {
        data::Database restored(target.url, target.serverPassword);
        // The journal table is left out of the comparison, because the copy above was given a
        // journal action of its own.
        Counts expected = x.manifest.counts, found = countDatabase(restored);
        expected.remove(data::journalTableName());
        found.remove(data::journalTableName());
        differ = compareCounts(expected, found);
    } catch (const data::DataError &e) {
        differ = e.message();
    }
    // The database has already been written at this point, so the message does not say nothing
    // changed. It points to the safety backup when there is one.
    if (!differ.isEmpty()) {
        outcome.message =
            QStringLiteral("La restauration n'a pas donné la pratique sauvegardée : les comptes "
                           "d'enregistrements ne correspondent pas : %1.")
                .arg(differ);
        if (!outcome.backupBefore.isEmpty())
            outcome.message += QStringLiteral(" La pratique remplacée est sauvegardée dans « %1 ».")
                                   .arg(outcome.backupBefore);
        return outcome;
    }
    // Success reports the counts the backup held, how many files were written or kept, and then
    // any failures or refused files.
    outcome.ok = true;
    outcome.message =
        QStringLiteral("Restauration terminée depuis « %1 » (%2). %3 fichiers du cabinet remis en place")
            .arg(QFileInfo(file).fileName(), describeCounts(x.manifest.counts), QString::number(written));
    if (kept > 0)
        outcome.message += QStringLiteral(", %1 déjà présents gardés").arg(kept);
    outcome.message += QLatin1Char('.');
    if (!failed.isEmpty())
        outcome.message +=
            QStringLiteral(" Fichiers non écrits : %1.").arg(failed.join(QStringLiteral(", ")));
    if (!database.isEmpty())
        outcome.message += QStringLiteral(" Fichiers non remis en place, car ils remplaceraient la base "
                                          "restaurée : %1.")
                               .arg(database.join(QStringLiteral(", ")));
    if (!outcome.backupBefore.isEmpty())
        outcome.message +=
            QStringLiteral(" La pratique remplacée est sauvegardée dans « %1 ».").arg(outcome.backupBefore);
    report(options.progress, 1, QStringLiteral("Restauration terminée"));
    return outcome;
}

// Returns an empty string for a regular file, including one reached through a link, and otherwise
// a French reason: a folder, another kind of entry, or nothing at the path.
QString notABackupFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("« %1 » est un dossier : donnez le fichier de sauvegarde (%2) à restaurer.")
            .arg(path, backupSuffix());
    if (info.exists())
        return QStringLiteral("« %1 » n'est pas un fichier de sauvegarde.").arg(path);
    return QStringLiteral("le fichier « %1 » est introuvable.").arg(path);
}

} // namespace praxo::backup
