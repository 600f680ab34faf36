// The system's and the drivers' English texts said in French, with the original kept after it, on the
// texts themselves and on real failures of files and SQLite databases.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "platform/SystemWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>

using namespace praxo;
using namespace Qt::StringLiterals;

namespace {

// Opens the database at the path and runs one statement, returning the DataError message from
// either step. An empty string means nothing threw, and the callers' contains() checks then fail.
QString openingError(const QString &path)
{
    // Only the path is set; every other field of the URL keeps its default.
    data::DatabaseUrl url;
    url.path = path;
    try {
        data::Database db(url);
        // A statement runs as well as the open, so failures that SQLite reports only on first use
        // are caught too, such as a read-only disk or a file that is not a database.
        db.exec(u"CREATE TABLE IF NOT EXISTS t (a INTEGER)"_s);
    } catch (const data::DataError &e) {
        return e.message();
    }
    return {};
}

// In a mount namespace of its own, the folder is mounted again read-only over itself and its database
// opened: what the doctor reads goes to the standard output.
int readOnlyWorker(const QString &folder)
{
    // The folder is first bind-mounted on itself, and then that bind mount is remounted read-only;
    // the second step needs the first. Any failing mount returns 2, which databaseOnReadOnlyMount
    // takes as a reason to skip rather than fail.
    for (const QStringList &args :
         {QStringList{u"--bind"_s, folder, folder}, QStringList{u"-o"_s, u"remount,ro,bind"_s, folder}})
        if (QProcess::execute(u"mount"_s, args) != 0)
            return 2;
    // The message goes to the process's standard output, where the parent test reads it; exit code
    // 1 makes the parent's check for exit code 0 fail.
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    // Written as UTF-8 because the parent decodes it with QString::fromUtf8.
    out.write(openingError(folder + u"/praxo.sqlite"_s).toUtf8());
    return 0;
}

} // namespace

// Checks the French wording on fixed texts first, then on failures provoked for real: missing
// files, folders, a full device, broken or read-only databases and a read-only mount.
class SystemWordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function. Qt warns with "QString::arg" when a format string and
    // its arguments do not match, so such a mismatch in a translation fails the test instead of
    // passing quietly.
    void init() { QTest::failOnWarning(QRegularExpression(u"QString::arg"_s)); }

    // The texts met on Debian: strerror's, Qt's file copies', SQLite's and the PostgreSQL client's, with
    // the drivers' own words around them.
    void translations_data()
    {
        // The text as the system or driver gives it.
        QTest::addColumn<QString>("original");
        // The expected French, with the original text after it in parentheses.
        QTest::addColumn<QString>("said");
        QTest::newRow("droits") << u"Permission denied"_s << u"Accès refusé (Permission denied)"_s;
        QTest::newRow("absent") << u"No such file or directory"_s
                                << u"Fichier ou dossier introuvable (No such file or directory)"_s;
        QTest::newRow("disque plein")
            << u"No space left on device"_s << u"Plus de place sur le disque (No space left on device)"_s;
        QTest::newRow("montage en lecture seule")
            << u"Read-only file system"_s << u"Disque en lecture seule (Read-only file system)"_s;
        QTest::newRow("copie de Qt") << u"Cannot open destination file: Permission denied"_s
                                     << u"Impossible d'ouvrir le fichier de destination : accès refusé "
                                        u"(Cannot open destination file: Permission denied)"_s;
        // The file name sits inside the sentence, so the match has to allow a variable part in the
        // middle.
        QTest::newRow("copie de Qt, nom au milieu")
            << u"Cannot open /mnt/clé/CR.hpr for input"_s
            << u"Impossible d'ouvrir le fichier d'origine (Cannot open /mnt/clé/CR.hpr for input)"_s;
        // SQLite's text comes before the driver's "Unable to fetch row"; the SQLite part sets the
        // French. The "pilote seul" row shows the driver text alone gets a different sentence.
        QTest::newRow("SQLite, entrée-sortie")
            << u"disk I/O error Unable to fetch row"_s
            << u"Erreur de lecture ou d'écriture du disque (disk I/O error Unable to fetch row)"_s;
        QTest::newRow("SQLite, ouverture")
            << u"unable to open database file Error opening database"_s
            << u"Impossible d'ouvrir le fichier de la base de données (unable to open database file Error "
               u"opening database)"_s;
        QTest::newRow("SQLite, lecture seule")
            << u"attempt to write a readonly database"_s
            << u"Base de données en lecture seule (attempt to write a readonly database)"_s;
        QTest::newRow("SQLite, pas une base")
            << u"file is not a database"_s
            << u"Ce fichier n'est pas une base de données (file is not a database)"_s;
        // Without a SQLite message in front, the driver's own words are translated.
        QTest::newRow("pilote seul") << u"Unable to fetch row"_s
                                     << u"Lecture dans la base de données impossible (Unable to fetch row)"_s;
        // The kept original has one space after "FATAL:" and no final newline. The expected text
        // shows runs of whitespace are collapsed and the end is trimmed.
        QTest::newRow("PostgreSQL, mot de passe")
            << u"FATAL:  password authentication failed for user \"praxo\"\n"_s
            << u"Mot de passe refusé par le serveur (FATAL: password authentication failed for user "
               u"\"praxo\")"_s;
        // The host and port vary inside the text, and only the ending "Connection refused" decides
        // the French.
        QTest::newRow("PostgreSQL, serveur arrêté")
            << u"connection to server at \"127.0.0.1\", port 5999 failed: Connection refused"_s
            << u"Connexion refusée (connection to server at \"127.0.0.1\", port 5999 failed: Connection "
               u"refused)"_s;
        // Matching ignores case, but the original is kept in parentheses exactly as given.
        QTest::newRow("casse ignorée") << u"PERMISSION DENIED"_s << u"Accès refusé (PERMISSION DENIED)"_s;
        // A text already in French comes back unchanged, with no parentheses added.
        QTest::newRow("déjà en français") << u"Accès refusé"_s << u"Accès refusé"_s;
        // An unknown text is returned as is, not wrapped in a generic French sentence.
        QTest::newRow("inconnu, gardé tel quel") << u"frobnication failed"_s << u"frobnication failed"_s;
        // Empty in gives empty out.
        QTest::newRow("vide") << QString() << QString();
    }
    void translations()
    {
        QFETCH(QString, original);
        QFETCH(QString, said);
        QCOMPARE(platform::systemText(original), said);
    }

    // Real failures of files: the text Qt gives, or the kind of failure when Qt's text is unknown.
    void fileFailures()
    {
        // The parent folder carries the process id, so it does not exist and the open fails with
        // "no such file" even if other runs left files behind.
        QFile missing(QDir::tempPath() +
                      u"/praxo-absent-%1/fichier"_s.arg(QCoreApplication::applicationPid()));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(platform::fileErrorText(missing),
                 u"Fichier ou dossier introuvable (No such file or directory)"_s);

        // A folder cannot be opened for writing. Only the French prefix is checked because the
        // original text that follows may vary.
        QFile folder(QDir::tempPath());
        QVERIFY(!folder.open(QIODevice::WriteOnly));
        QVERIFY2(platform::fileErrorText(folder).startsWith(u"C'est un dossier"_s),
                 qPrintable(platform::fileErrorText(folder)));

        // Writes to /dev/full fail with "no space left". The block is skipped on systems without
        // that device.
        if (QFile::exists(u"/dev/full"_s)) {
            QFile full(u"/dev/full"_s);
            // Unbuffered, so write() reaches the device at once and returns -1. With buffering,
            // "x" would sit in the buffer and the write would seem to succeed.
            QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QCOMPARE(full.write("x"), -1);
            QCOMPARE(platform::fileErrorText(full),
                     u"Plus de place sur le disque (No space left on device)"_s);
        }

        // The overload given an error kind and an unknown text falls back on a French sentence for
        // the kind, here a write error.
        QCOMPARE(platform::fileErrorText(QFileDevice::WriteError, u"strange failure"_s),
                 u"Erreur d'écriture (strange failure)"_s);
        // EACCES gives the same sentence as the text "Permission denied".
        QCOMPARE(platform::errnoText(EACCES), u"Accès refusé (Permission denied)"_s);
    }

    // What the table layer says of a database that will not open, or not be written.
    void databaseFailures()
    {
        test::TemporaryHome home;
        // A folder where the database file should be.
        QVERIFY(QDir().mkpath(home.path() + u"/dossier.sqlite"_s));
        // A folder where the database file should be makes SQLite fail to open it.
        const QString folder = openingError(home.path() + u"/dossier.sqlite"_s);
        QVERIFY2(folder.contains(u"Impossible d'ouvrir le fichier de la base de données (unable to open "
                                 u"database file"_s),
                 qPrintable(folder));
        // A file that is not a database.
        QFile garbage(home.path() + u"/abîmée.sqlite"_s);
        // 8192 bytes of one repeated letter cannot hold a SQLite file header, so opening the file
        // reports that it is not a database.
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'Z'));
        garbage.close();
        const QString notADatabase = openingError(garbage.fileName());
        QVERIFY2(notADatabase.contains(u"Ce fichier n'est pas une base de données (file is not a database"_s),
                 qPrintable(notADatabase));
        // A connection opened read-only by the driver, as SQLite does on a read-only disk with a database
        // in the old journal mode.
        {
            // A named connection, so the default connection is left alone. The enclosing braces
            // end db and q before removeDatabase below, because Qt warns when a connection is
            // removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"lecture-seule"_s);
            db.setDatabaseName(home.path() + u"/abîmée.sqlite"_s);
            // The unreadable file is removed so a real database can be created under the same
            // name.
            QFile::remove(db.databaseName());
            {
                data::DatabaseUrl url;
                url.path = db.databaseName();
                // Scoped so this writing connection is closed before the read-only one opens the
                // file.
                data::Database created(url);
                created.exec(u"PRAGMA journal_mode=DELETE"_s);
                created.exec(u"CREATE TABLE t (a INTEGER)"_s);
            }
            // Qt's SQLite driver option that opens the file read-only, as SQLite does on its own
            // on a read-only disk.
            db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The insert has to fail for a read-only error to exist at all.
            QVERIFY(!q.exec(u"INSERT INTO t VALUES (1)"_s));
            QVERIFY2(
                platform::systemText(q.lastError().text())
                    .startsWith(u"Base de données en lecture seule (attempt to write a readonly database"_s),
                qPrintable(q.lastError().text()));
            // saysReadOnly recognises the raw driver text, not only the French sentence.
            QVERIFY(platform::saysReadOnly(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(u"lecture-seule"_s);
    }

    // A practice database on a disk mounted read-only is said to be read-only, not unreadable.
    void databaseOnReadOnlyMount()
    {
        const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
        if (unshare.isEmpty())
            QSKIP("unshare is not installed");
        // The temporary folder holds the database that the worker remounts read-only.
        test::TemporaryHome home;
        {
            data::DatabaseUrl url;
            url.path = home.path() + u"/praxo.sqlite"_s;
            data::Database db(url);
            db.exec(u"CREATE TABLE t (a INTEGER)"_s);
        }
        // Before the remount the place is writable, so a later read-only message comes from the
        // mount and not from the folder.
        QVERIFY(!platform::isReadOnlyPlace(home.path() + u"/praxo.sqlite"_s));
        QProcess p;
        // unshare -m starts this same test binary in a new mount namespace, so the read-only
        // remount never reaches the rest of the system. main() sends the --read-only-worker
        // argument to readOnlyWorker.
        p.start(unshare,
                {u"-m"_s, QCoreApplication::applicationFilePath(), u"--read-only-worker"_s, home.path()});
        QVERIFY(p.waitForFinished(60000));
        // Skips when the mounts failed (worker exit 2), or when unshare itself failed and said so
        // on standard error, for example without the right to create a namespace.
        if (p.exitCode() == 2 || (p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0 &&
                                  p.readAllStandardError().contains("unshare")))
            QSKIP("no mount namespace here");
        QCOMPARE(p.exitCode(), 0);
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        // The doctor must be told the database is read-only and where it is, not that it cannot be
        // read.
        QVERIFY2(said.contains(u"est en lecture seule"_s), qPrintable(said));
        QVERIFY2(said.contains(home.path() + u"/praxo.sqlite"_s), qPrintable(said));
    }
};

// A main of its own instead of QTEST_MAIN, so the same binary can also serve as the worker run
// under unshare.
int main(int argc, char **argv)
{
    // Created before both branches; the worker's QProcess and file calls run inside this
    // application too.
    QCoreApplication app(argc, argv);
    // Exactly the program, the flag and the folder; any other arguments run the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--read-only-worker")
        return readOnlyWorker(QString::fromLocal8Bit(argv[2]));
    SystemWordsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_systemwords.moc"
