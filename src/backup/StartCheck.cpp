// The start-up look at the practice database.
#include "StartCheck.h"

#include "patients/PracticeSchema.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace praxo::backup {
namespace {

// Opens the file read-only and reads its schema: "file is not a database" and its kin, in SQLite's words.
// `practiceTables` tells whether the practice's identity table is there.
QString sqliteOpenProblem(const QString &path, bool &practiceTables)
{
    sqlite3 *db = nullptr;
    QString problem;
    // Reset first, so every failing path leaves it false.
    practiceTables = false;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 does not read the file yet, so a file that is not a database usually
        // opens here and only fails on the first read of the schema below.
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    } else if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                  -1, &statement, nullptr) != SQLITE_OK) {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        // Bound with SQLITE_TRANSIENT, so SQLite keeps its own copy of the name.
        const QByteArray identity = patients::tables::Donnees.toUtf8();
        sqlite3_bind_text(statement, 1, identity.constData(), int(identity.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            practiceTables = sqlite3_column_int(statement, 0) > 0;
        else
            problem = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Both calls do nothing on a null pointer, so every branch ends here.
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    // Empty means the schema was read; practiceTables then tells whether the identity table was
    // found.
    return problem;
}

QString frenchProblem(const QString &sqlite)
{
    // The first phrase that matches wins: "database disk image is malformed" gives the
    // damaged-database sentence.
    if (sqlite.contains(QLatin1String("not a database")))
        return QStringLiteral("ce fichier n'est pas (ou plus) une base de données lisible");
    if (sqlite.contains(QLatin1String("malformed")))
        return QStringLiteral("la base de données est endommagée");
    if (sqlite.contains(QLatin1String("unable to open")) || sqlite.contains(QLatin1String("permission")))
        return QStringLiteral("le fichier ne peut pas être ouvert (droits d'accès, disque)");
    if (sqlite.contains(QLatin1String("locked")) || sqlite.contains(QLatin1String("busy")))
        return QStringLiteral("la base est bloquée par un autre programme");
    // Unrecognised messages keep SQLite's own words.
    return QStringLiteral("erreur de SQLite : %1").arg(sqlite);
}

QString backupOffer(const StartCheck &c, const QString &backupFolder)
{
    if (!c.lastBackup)
        return QStringLiteral("Aucune sauvegarde vérifiée n'a été trouvée dans « %1 ».").arg(backupFolder);
    // %2 appears twice and both occurrences take the path; the date is shown as day/month/year and
    // time.
    return QStringLiteral("La dernière sauvegarde vérifiée date du %1 : « %2 ».\nPour la restaurer : praxo32 "
                          "--restore \"%2\"")
        .arg(c.lastBackup->when.toString(QStringLiteral("dd/MM/yyyy à HH:mm")), c.lastBackupPath);
}

} // namespace

StartCheck checkPracticeAtStart(const data::DatabaseUrl &url, const QString &lastOpened,
                                const QString &backupFolder)
{
    StartCheck c;
    // Only a SQLite file is checked; any other engine returns the default Ready state.
    if (url.engine != data::Engine::SQLite)
        return c;
    const BackupHistory history(backupFolder);
    c.lastBackup = history.lastVerified();
    if (c.lastBackup)
        c.lastBackupPath = history.pathOf(*c.lastBackup);
    // A verified backup counts, and so does any praxo-*.praxosav file in the folder, even an
    // unverified one.
    const bool backupsExist =
        c.lastBackup.has_value() ||
        !QDir(backupFolder).entryList({QStringLiteral("praxo-*.praxosav")}, QDir::Files).isEmpty();
    const QFileInfo file(url.path);
    if (!file.exists()) {
        // A missing file is a new practice only when this workstation never opened one and no
        // backup exists.
        if (lastOpened.isEmpty() && !backupsExist) {
            c.state = StartState::New;
            return c;
        }
        c.state = StartState::Missing;
        QString why;
        if (!lastOpened.isEmpty())
            why = QStringLiteral("Ce poste a déjà ouvert la base du cabinet (%1).")
                      .arg(data::DatabaseUrl::parse(lastOpened).describe());
        else
            why = QStringLiteral("Des sauvegardes du cabinet existent dans « %1 ».").arg(backupFolder);
        c.message =
            QStringLiteral("La base de données du cabinet « %1 » est introuvable. %2\n\n"
                           "Si elle se trouve sur un disque ou un dossier réseau, vérifiez qu'il est branché "
                           "ou monté, ou choisissez la bonne base (option --database ou « Paramètres » › "
                           "« Base de données... »).\n%3")
                .arg(url.path, why, backupOffer(c, backupFolder));
        return c;
    }
    bool practiceTables = false;
    QString problem = sqliteOpenProblem(url.path, practiceTables);
    // The file opened and its schema was read, yet it has no practice identity table.
    if (problem.isEmpty() && !practiceTables) {
        // An empty file is a new practice only where none was ever kept: after a crash or a bad copy, the
        // file left empty stands where the practice was.
        if (lastOpened.isEmpty() && !backupsExist) {
            c.state = StartState::New;
            return c;
        }
        // A 0-byte file and a file with other tables get different reasons.
        problem = file.size() == 0 ? QStringLiteral("le fichier est vide (0 octet)")
                                   : QStringLiteral("le fichier ne contient pas les tables du cabinet");
    } else if (!problem.isEmpty()) {
        problem = frenchProblem(problem);
    }
    // Opened, with the practice tables: Ready.
    if (problem.isEmpty())
        return c;
    c.state = StartState::Damaged;
    // A read-only location takes precedence as the stated reason.
    c.message =
        QStringLiteral("La base de données du cabinet « %1 » ne peut pas être ouverte : %2.\n\n"
                       "Ne la supprimez pas et n'y écrivez rien : gardez-en une copie. Restaurez la dernière "
                       "sauvegarde dans une nouvelle base (après avoir mis ce fichier de côté), ou faites "
                       "examiner le fichier.\n%3")
            .arg(url.path,
                 platform::isReadOnlyPlace(url.path)
                     ? QStringLiteral("elle est en lecture seule (disque ou partage monté en lecture seule, "
                                      "fichier protégé ?)")
                     : frenchProblem(problem),
                 backupOffer(c, backupFolder));
    return c;
}

} // namespace praxo::backup
