// Online copy, integrity check and counts, through SQLite's own interface on connections of their own.
#include "SqliteFiles.h"

#include "data/Database.h"
#include "platform/SystemWords.h"

#include <QFile>
#include <QThread>

#include <sqlite3.h>

namespace praxo::backup {
namespace {

// Closes the connection however the caller leaves.
struct Connection
{
    // Connection handle; sqlite3_open_v2 usually sets it even when opening fails, so the
    // destructor also closes a connection whose open failed.
    sqlite3 *db = nullptr;
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const
    {
        // A null handle means SQLite could not even allocate a connection, so there is no message
        // to ask it for.
        return db ? platform::systemText(QString::fromUtf8(sqlite3_errmsg(db)))
                  : QStringLiteral("mémoire insuffisante");
    }
    bool exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

Result<void> open(Connection &c, const QString &file, int flags)
{
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c.db, flags, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("Impossible d'ouvrir « %1 » : %2").arg(file, c.error())};
    // A lock held by another workstation is waited on for up to 10 000 ms before a call returns
    // SQLITE_BUSY.
    sqlite3_busy_timeout(c.db, 10000);
    return {};
}

} // namespace

Result<void> snapshotSqlite(const QString &source, const QString &target,
                            const std::function<void(qint64, qint64)> &progress,
                            const std::atomic<bool> *cancel)
{
    // Both connections close on every return path; dst is destroyed first, then src.
    Connection src, dst;
    // Read-write only because a database in WAL mode needs its shared-memory file; nothing is written.
    if (Result<void> opened = open(src, source, SQLITE_OPEN_READWRITE); !opened)
        return opened;
    // The read transaction holds one instant of the database for the whole copy: writers of other
    // workstations carry on (WAL) and the copy never starts over.
    if (!src.exec("BEGIN") || !src.exec("SELECT count(*) FROM sqlite_master")) {
        // The reason depends on where the file lies: on a read-only place, the journal cannot be
        // written, and saying so is more use than SQLite's message alone.
        return Error{
            platform::isReadOnlyPlace(source)
                ? QStringLiteral("La base « %1 » est en lecture seule (disque ou partage monté en lecture "
                                 "seule, fichier protégé ?) : elle ne peut pas être copiée sans y "
                                 "écrire son journal. %2")
                      .arg(source, src.error())
                : QStringLiteral("La base « %1 » ne peut pas être lue : %2").arg(source, src.error())};
    }
    // Any earlier file at `target` goes first, so the open below creates the copy from nothing; a
    // failed removal is not checked here.
    QFile::remove(target);
    if (Result<void> opened = open(dst, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !opened)
        return opened;
    // A scratch copy: its durability comes from the backup file written afterwards.
    dst.exec("PRAGMA journal_mode=OFF");
    // With no journal and no syncing, each backup step costs only its writes.
    dst.exec("PRAGMA synchronous=OFF");
    // Copies the "main" schema of src into the "main" schema of dst; a null result leaves its
    // reason on dst's handle.
    sqlite3_backup *b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        return Error{QStringLiteral("Copie de la base impossible : %1").arg(dst.error())};
    int rc = SQLITE_OK;
    for (;;) {
        if (cancel && cancel->load()) {
            sqlite3_backup_finish(b);
            return Error{QStringLiteral("Sauvegarde annulée.")};
        }
        // 1024 pages per step: for a 5000-page database, the first step reports 1024 of 5000, and
        // the fifth returns SQLITE_DONE with 5000 of 5000.
        rc = sqlite3_backup_step(b, 1024);
        if (progress)
            progress(sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
        if (rc == SQLITE_DONE)
            break;
        // Another connection holds a lock for a moment: wait 20 ms and try the step again,
        // checking for a cancel first.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(20);
            continue;
        }
        // Any other code ends the loop with rc kept, so the message below names it.
        if (rc != SQLITE_OK)
            break;
    }
    // Releases the backup object whether the copy ended or failed; the cancel path releases it
    // itself.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("Copie de la base « %1 » interrompue : %2")
                         .arg(source, QString::fromUtf8(sqlite3_errstr(rc)))};
    // Ends the read transaction that held the snapshot.
    src.exec("COMMIT");
    return {};
}

Result<void> checkSqliteIntegrity(const QString &file)
{
    Connection c;
    if (Result<void> opened = open(c, file, SQLITE_OPEN_READONLY); !opened)
        return opened;
    // A negative cache size is in KiB: 131072 KiB, that is 128 MiB, for the check.
    c.exec("PRAGMA cache_size=-131072");
    sqlite3_stmt *st = nullptr;
    // The argument caps the report at 20 problem rows; a sound database yields the single row
    // "ok".
    if (sqlite3_prepare_v2(c.db, "PRAGMA integrity_check(20)", -1, &st, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("Contrôle d'intégrité impossible : %1").arg(c.error())};
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("Contrôle d'intégrité impossible : %1").arg(c.error())};
    // Anything other than exactly one "ok" row is a list of problems, joined for the message.
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return Error{QStringLiteral("Le contrôle d'intégrité de la base a échoué : %1")
                     .arg(lines.join(QStringLiteral("; ")))};
}

Result<Counts> countSqlite(const QString &file)
{
    Connection c;
    if (Result<void> opened = open(c, file, SQLITE_OPEN_READONLY); !opened)
        return Error{opened.error()};
    Counts counts;
    for (const QString &table : countedTables()) {
        sqlite3_stmt *st = nullptr;
        // The name is quoted by data::Database::quote before it goes into the SQL text.
        const QByteArray sql =
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(table)).toUtf8();
        if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            // The statement may be null here.
            sqlite3_finalize(st);
            // A database older than one of the tables (the journal) simply lacks it.
            if (c.error().startsWith(QLatin1String("no such table")))
                continue;
            return Error{QStringLiteral("Lecture de %1 impossible : %2").arg(table, c.error())};
        }
        // COUNT(*) yields one row; if step fails instead, the table is left out, and the finalize
        // below reports the step's error.
        if (sqlite3_step(st) == SQLITE_ROW)
            counts.insert(table, sqlite3_column_int64(st, 0));
        const int rc = sqlite3_finalize(st);
        if (rc != SQLITE_OK) {
            return Error{QStringLiteral("Lecture de %1 impossible : %2").arg(table, c.error())};
        }
    }
    return counts;
}

} // namespace praxo::backup
