// Backups of a whole practice on both engines: written, verified, refused when damaged, restored identical.
#include "TestEnvironment.h"
#include "backup/Archive.h"
#include "backup/BackupCommand.h"
#include "backup/BackupHistory.h"
#include "backup/BackupSettings.h"
#include "backup/ChangeHistory.h"
#include "backup/DailyBackup.h"
#include "backup/MenuRestore.h"
#include "backup/PracticeBackup.h"
#include "backup/StartCheck.h"
#include "backup/WorkFolder.h"
#include "data/Database.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace praxo;
using data::Engine;

namespace {

// Renders a table as sorted text so two databases can be compared row for row. The SELECT names
// the columns in the order of `def.fields`, so both engines give the same column order. Each row
// becomes its values joined by '|'. For example, a row (1, NULL, "a") reads "1|<null>|a". If the
// query fails, `q.next()` is false at once and the dump is an empty list.
QStringList dumpTable(data::Database &db, const data::TableDef &def)
{
    // Quoted column names keep accents and mixed case valid as SQL identifiers on both engines.
    QStringList cols;
    for (const auto &f : def.fields)
        cols << data::Database::quote(f.name);
    QSqlQuery q = db.query();
    q.exec(QStringLiteral("SELECT %1 FROM %2")
               .arg(cols.join(QStringLiteral(", ")), data::Database::quote(def.name)));
    QStringList rows;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < cols.size(); ++i)
            v << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << v.join(QLatin1Char('|'));
    }
    // The SELECT has no ORDER BY, and a restored table may return its rows in another order, so
    // sorting makes the comparison ignore order.
    rows.sort();
    return rows;
}

// Writes `bytes` to `path` and creates any missing parent folders first. A failed open is recorded
// by QVERIFY, which returns from this helper only; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // mkpath on the absolute parent lets callers write into folders that do not exist yet, such as
    // "Certif" or a backups folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts the rows of `table` through the open connection. It gives -1 when the query yields no
// row, for example when the table does not exist.
qint64 countRows(data::Database &db, const QString &table)
{
    QSqlQuery q = db.query();
    q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(table)));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The one passphrase used for every backup in these tests and in the worker processes. It must be
// at least 10 characters long, because the backup command refuses shorter ones. Tests that check
// the settings search for a fragment of it.
const QString passphrase = QStringLiteral("cheval agrafe pile 2025");

// One archive entry as a test reads it back: its type, its name inside the archive, and its whole
// content. `readEntries` fills these and `writeEntries` writes them back in the same order.
struct Entry
{
    backup::EntryType type;
    QString name;
    QByteArray data;
};

// The entries of a test backup, read whole.
QList<Entry> readEntries(const QString &file)
{
    // An unreadable file, or a wrong passphrase at `begin`, returns an empty list. A caller cannot
    // tell that from a backup with no entries, so it checks the size of what it gets.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    backup::SealedReader sealed(f);
    if (!sealed.begin(passphrase))
        return {};
    // The archive reader pulls its bytes from the decrypted stream. The SealedReader must
    // therefore outlive it, and the locals' order ensures that.
    backup::ArchiveReader archive(sealed);
    QList<Entry> out;
    backup::EntryType type;
    QString name;
    while (archive.nextEntry(type, name))
        out.append({type, name, archive.readAll(64 << 20)});
    return out;
}

// A backup of these entries, sealed as the program seals its own.
bool writeEntries(const QString &file, const QList<Entry> &entries)
{
    // Truncate ensures that a rewrite shorter than the old file leaves none of the old bytes
    // behind.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    backup::SealedWriter sealed(f);
    // The quick key derivation matches `options()`, so a rewritten backup opens as cheaply as one
    // the tests took.
    if (!sealed.begin(passphrase, backup::KdfParams::quick()))
        return false;
    backup::ArchiveWriter archive(sealed);
    // For each entry, in order: begin, write the data, end. The first step that fails returns
    // false without finishing the archive.
    for (const Entry &e : entries)
        if (!archive.beginEntry(e.type, e.name) || !archive.writeData(e.data) || !archive.endEntry())
            return false;
    // `finish` closes the archive, and its result is the result of the whole write.
    return archive.finish();
}

// Every file under `folder`, relative to it.
QStringList filesUnder(const QString &folder)
{
    // Collects every file at any depth under `folder`, as paths relative to it. An empty or
    // missing folder gives an empty list.
    QStringList out;
    // QDir::Hidden is needed because the partial files a backup writes start with a dot and would
    // be missed otherwise.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    return out;
}

} // namespace

// The backup, verify and restore tests on a real practice. `execOnBothEngines` runs them once per
// engine, and PostgreSQL is skipped when no admin URL is set. `init` builds a fresh temporary home
// and schema before each test, and `cleanup` drops it. Every backup uses the quick key derivation.
class BackupTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed for the whole run of this instance. Every test reads it to choose a URL
    // or to skip.
    explicit BackupTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Owns the temporary home of the current test. `init` creates it and `cleanup` destroys it,
    // together with the folders inside it.
    std::unique_ptr<test::TemporaryHome> m_home;
    // The practice database URL. On SQLite it is replaced by a file inside the practice folder,
    // which the tests about file names rely on.
    QString m_url;

    // The practice as the backup code sees it: the parsed database URL, an empty second field, the
    // practice folder, and the settings file under the home's config folder.
    backup::PracticeSource source() const
    {
        return {data::DatabaseUrl::parse(m_url), QString(), m_home->practice(),
                m_home->config() + QStringLiteral("/Praxo/praxo32.ini")};
    }
    // Backup options for `folder` with the shared passphrase and the quick key derivation, which
    // keeps each test's backups fast.
    backup::BackupOptions options(const QString &folder) const
    {
        backup::BackupOptions o;
        o.folder = folder;
        o.passphrase = passphrase;
        o.kdf = backup::KdfParams::quick();
        return o;
    }
    // The backups folder used by most tests. It lies beside the practice folder, not inside it.
    // The daily backup and the menu restore use the practice's own "sauvegardes" folder instead.
    QString folder() const { return m_home->path() + QStringLiteral("/sauvegardes"); }

    // Two patients with records in every per-patient table, memos with accents and many lines, the word
    // lists.
    void fillPractice()
    {
        // Opens a connection of its own and releases it on return, so later tests can open the
        // database again.
        data::Database db(data::DatabaseUrl::parse(m_url));
        data::Table who(db, patients::practiceTable(patients::tables::Donnees));
        who.open();
        // Three identity rows with file numbers 1 to 3. The backup counts that tests assert (3 for
        // Donnees) come from this loop.
        for (int n = 1; n <= 3; ++n) {
            who.insert();
            who.setValue(QStringLiteral("Nom"), QStringLiteral("Lefèvre%1").arg(n));
            who.setValue(QStringLiteral("Prénom"), QStringLiteral("Zoé"));
            who.setValue(QStringLiteral("NomPrénom"), QStringLiteral("LEFÈVRE%1 Zoé").arg(n));
            // The file number is stored as a double. Lookups such as `locate(FileNumber, 1.0)` use
            // the same type.
            who.setValue(patients::FileNumber, double(n));
            who.setValue(QStringLiteral("Année"), 1950.0 + n);
            // A two-line address checks that newlines inside a field survive a backup and a
            // restore.
            who.setValue(QStringLiteral("Adresse"), QStringLiteral("12, rue de l'Église\n75011 Paris"));
            who.post();
        }
        data::Table consult(db, patients::practiceTable(patients::tables::Consult));
        consult.open();
        // Two consultation memos for patients 1 and 2. The text is repeated 200 × n times, so memo
        // 2 is twice as long as memo 1. Both are large multi-line memos with accents and
        // guillemets.
        for (int n = 1; n <= 2; ++n) {
            consult.insert();
            consult.setValue(patients::FileNumber, double(n));
            consult.setValue(
                QStringLiteral("Consultation"),
                QStringLiteral("12/03/2024 : toux fébrile, « crépitants » base droite.\n").repeated(200 * n));
            consult.post();
        }
        // A vaccine given, with its batch for traceability.
        data::Table acts(db, patients::practiceTable(patients::tables::Actes));
        acts.open();
        acts.insert();
        acts.setValue(patients::FileNumber, 1.0);
        acts.setValue(QStringLiteral("Date"), QDate(2025, 10, 20));
        acts.setValue(QStringLiteral("Acte"), QStringLiteral("Grippe"));
        acts.setValue(QStringLiteral("Valences"), QStringLiteral("grippe"));
        acts.setValue(QStringLiteral("Lot"), QStringLiteral("VX-2025-é"));
        acts.post();
        // One word-list row, so a table that is not per patient is also part of the backup.
        data::Table words(db, patients::practiceTable(patients::tables::MotsMed));
        words.open();
        words.insert();
        words.setValue(QStringLiteral("Mots"), QStringLiteral("érythème"));
        words.post();
    }

private Q_SLOTS:
    // Builds a practice before each test. It creates the temporary home and the practice folder,
    // picks a fresh database URL, and creates every practice table.
    void init()
    {
        // The QSKIP happens before anything is created, so `cleanup` finds `m_home` empty and
        // reset() does nothing.
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        QDir().mkpath(m_home->practice());
        m_url = test::freshDatabaseUrl(m_engine, m_home->practice(), QStringLiteral("tst_backup"));
        // On SQLite the database lives at "praxo.sqlite" inside the practice folder. This lets
        // tests check that the database is never copied among the practice's files, and never
        // overwritten by them.
        if (m_engine == Engine::SQLite)
            m_url = QStringLiteral("sqlite:") + m_home->practice() + QStringLiteral("/praxo.sqlite");
        data::Database db(data::DatabaseUrl::parse(m_url));
        db.createSchema(patients::practiceTables());
    }

    // Dropping the home removes its temporary folders. For SQLite that includes the database file.
    void cleanup() { m_home.reset(); }

    // A full round trip: take a backup, verify it, then restore it into a second, empty practice.
    // Every table, the journal, the practice files and the settings file must match.
    void backupThenRestore_givesIdenticalRowsAndFiles()
    {
        fillPractice();
        // The file name has an accent and a space, and the content is the UTF-8 bytes of
        // "Certificat" followed by an accented letter. This checks that both names and bytes
        // survive.
        writeFile(m_home->practice() + QStringLiteral("/Certif/certificat école.txt"),
                  "Certificat\xc3\xa9\n");
        writeFile(m_home->practice() + QStringLiteral("/hprim.ini"), "[HPRIM]\nDossier=Bilan\n");
        // A settings file is written here so the restore has one to carry to the target's config
        // folder.
        writeFile(source().settingsFile, "[Praxo 32]\nCouleur=1\n");

        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        QCOMPARE(b.counts.value(patients::tables::Donnees), 3);
        QCOMPARE(b.counts.value(patients::tables::Consult), 2);
        QCOMPARE(b.counts.value(patients::tables::Actes), 1);
        // The journal table is counted too. fillPractice's writes went through `data::Table`, so
        // the test expects it to have rows.
        QVERIFY(b.counts.value(data::journalTableName()) > 0);
        // Nothing of the database is readable in the file.
        QFile f(b.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // None of these must appear in the raw file: a memo fragment, the start of the patient
        // names, or the SQLite file header. That shows neither the database nor the memos are
        // stored in the clear.
        QVERIFY(!raw.contains("crépitants") && !raw.contains("LEF") && !raw.contains("SQLite format"));
        // The history says so.
        const auto last = backup::BackupHistory(folder()).lastVerified();
        QVERIFY(last.has_value());
        // The history records the file name only, not the full path, so the test compares against
        // QFileInfo::fileName.
        QCOMPARE(last->file, QFileInfo(b.file).fileName());
        QCOMPARE(last->counts, b.counts);

        // Into a new practice elsewhere.
        test::TemporaryHome other;
        // On SQLite the restored database goes into the other home but outside its practice
        // folder. This is what lets the last check expect no "praxo.sqlite" among the restored
        // practice files.
        const QString otherUrl =
            m_engine == Engine::SQLite
                ? QStringLiteral("sqlite:") + other.path() + QStringLiteral("/restored.sqlite")
                : test::freshDatabaseUrl(m_engine, other.path(), QStringLiteral("tst_backup_restored"));
        backup::PracticeSource target{data::DatabaseUrl::parse(otherUrl), QString(), other.practice(),
                                      other.config() + QStringLiteral("/Praxo/praxo32.ini")};
        backup::RestoreOptions ro;
        ro.passphrase = passphrase;
        ro.kdf = backup::KdfParams::quick();
        // `replace` is left unset. The target is an empty practice, which is expected to be
        // restored without being asked.
        const backup::RestoreOutcome r = backup::restoreBackup(b.file, target, ro);
        QVERIFY2(r.ok, qPrintable(r.message));

        data::Database a(data::DatabaseUrl::parse(m_url));
        data::Database c(data::DatabaseUrl::parse(otherUrl));
        // Every practice table must hold the same rows, as the sorted dumps of the source and the
        // restored database.
        for (const auto &def : patients::practiceTables())
            QCOMPARE(dumpTable(c, def), dumpTable(a, def));
        // Every journal row came along, and each restored patient record says it was restored.
        QSqlQuery q = c.query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Action\" = 'restauration'"));
        QVERIFY(q.next());
        // 3 identity rows + 2 consultations + 1 act = 6 "restauration" journal rows. The word-list
        // row adds none.
        QCOMPARE(q.value(0).toLongLong(), 3 + 2 + 1);
        // The restored journal is the source's journal plus the six rows written by the restore
        // itself, so none of the source's rows was lost.
        QCOMPARE(countRows(c, data::journalTableName()), countRows(a, data::journalTableName()) + 6);

        QFile cert(other.practice() + QStringLiteral("/Certif/certificat école.txt"));
        QVERIFY(cert.open(QIODevice::ReadOnly));
        QCOMPARE(cert.readAll(), QByteArray("Certificat\xc3\xa9\n"));
        QVERIFY(QFileInfo::exists(other.practice() + QStringLiteral("/hprim.ini")));
        QVERIFY(QFileInfo::exists(target.settingsFile));
        // The database itself is not among the practice's files.
        QVERIFY(!QFileInfo::exists(other.practice() + QStringLiteral("/praxo.sqlite")));
    }

    // Each row names a kind of damage and the Failure that verification must report for it.
    void damagedFile_isRefusedAndNothingChanges_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("failure");
        QTest::newRow("octet inversé au milieu") << "flip" << int(backup::Failure::Damaged);
        QTest::newRow("fichier tronqué") << "truncate" << int(backup::Failure::Truncated);
        QTest::newRow("fin coupée d'un bloc") << "cut-last" << int(backup::Failure::Truncated);
        QTest::newRow("mauvaise phrase de passe") << "passphrase" << int(backup::Failure::WrongPassphrase);
        QTest::newRow("pas une sauvegarde") << "other" << int(backup::Failure::NotABackup);
    }
    // Damages a good backup in place, then checks two things. Verification must report the
    // expected Failure with a message. A replacing restore must be refused, with the practice, the
    // journal and the backups folder left as they were.
    void damagedFile_isRefusedAndNothingChanges()
    {
        QFETCH(QString, damage);
        QFETCH(int, failure);
        fillPractice();
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        QFile f(b.file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        QString phrase = passphrase;
        if (damage == QLatin1String("flip"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        if (damage == QLatin1String("truncate"))
            bytes.truncate(bytes.size() / 2);
        if (damage == QLatin1String("cut-last"))
            bytes.chop(1);
        if (damage == QLatin1String("passphrase"))
            phrase = QStringLiteral("cheval agrafe pile 2024");
        if (damage == QLatin1String("other"))
            bytes = "SQLite format 3" + bytes.mid(15);
        // Emptying the file and seeking back to 0 before writing rewrites it in place, under the
        // same name the history records.
        f.resize(0);
        f.seek(0);
        f.write(bytes);
        f.close();

        const backup::VerifyOutcome v = backup::verifyBackup(b.file, phrase);
        QVERIFY(!v.ok);
        QCOMPARE(int(v.failure), failure);
        // An empty message would fail this test even when the Failure is right.
        QVERIFY2(!v.message.isEmpty(), "the doctor is told why");
        if (damage == QLatin1String("passphrase"))
            QVERIFY2(v.message.contains(QStringLiteral("phrase de passe")), qPrintable(v.message));

        // A restore over the practice is refused before anything changes.
        data::Database db(data::DatabaseUrl::parse(m_url));
        const QStringList before = dumpTable(db, patients::practiceTable(patients::tables::Consult));
        const qint64 journalBefore = countRows(db, data::journalTableName());
        backup::RestoreOptions ro;
        ro.passphrase = phrase;
        // `replace` and `backupFolder` are set so the restore would take its keep-first backup if
        // it got that far. An empty `backupBefore` proves the refusal came before that step.
        ro.replace = true;
        ro.backupFolder = folder();
        ro.kdf = backup::KdfParams::quick();
        const backup::RestoreOutcome r = backup::restoreBackup(b.file, source(), ro);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(QStringLiteral("Restauration refusée, rien n'a été changé.")),
                 qPrintable(r.message));
        QCOMPARE(dumpTable(db, patients::practiceTable(patients::tables::Consult)), before);
        QCOMPARE(countRows(db, data::journalTableName()), journalBefore);
        QVERIFY(r.backupBefore.isEmpty());
    }

    // Restores over a practice that changed after its backup. Without `replace` the restore is
    // refused. With it, the current practice is first kept in a verified "-avant-restauration"
    // backup, and only then replaced.
    void restoreReplace_keepsTheReplacedPracticeFirst()
    {
        fillPractice();
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        {
            // The practice changes after the backup.
            data::Database db(data::DatabaseUrl::parse(m_url));
            data::Table who(db, patients::practiceTable(patients::tables::Donnees));
            who.open();
            QVERIFY(who.locate(patients::FileNumber, 1.0));
            // Removing patient 1 leaves 2 patients. That count is what the kept backup must show.
            who.remove();
        }
        backup::RestoreOptions ro;
        ro.passphrase = passphrase;
        ro.kdf = backup::KdfParams::quick();
        const backup::RestoreOutcome refused = backup::restoreBackup(b.file, source(), ro);
        // The practice still holds two patients, so a restore without `replace` is expected to
        // fail.
        QVERIFY2(!refused.ok, "a practice that holds patients is not replaced without being asked to");

        ro.replace = true;
        ro.backupFolder = folder();
        // The clock is moved 5 seconds ahead. Backup names carry the time to the second, so the
        // kept backup gets a time distinct from the first backup's.
        ro.now = QDateTime::currentDateTime().addSecs(5);
        const backup::RestoreOutcome r = backup::restoreBackup(b.file, source(), ro);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(r.backupBefore.endsWith(QStringLiteral("-avant-restauration.praxosav")));
        const backup::VerifyOutcome kept = backup::verifyBackup(r.backupBefore, passphrase);
        QVERIFY2(kept.ok, qPrintable(kept.message));
        // The kept backup holds the practice as it was just before the restore: 2 patients, not
        // the 3 of the restored backup.
        QCOMPARE(kept.manifest.counts.value(patients::tables::Donnees), 2);

        data::Database db(data::DatabaseUrl::parse(m_url));
        // After the restore the practice holds the backup's 3 patients again.
        QCOMPARE(countRows(db, patients::tables::Donnees), 3);
        // The deletion made after the backup stays in the journal: nothing removes its rows.
        QSqlQuery q = db.query();
        // The journal is not replaced by the backup's copy. The deletion of file 1 made after the
        // backup is still recorded there.
        q.exec(QStringLiteral(
            "SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Action\" = 'suppression' AND \"N°Dossier\" = 1"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toLongLong() >= 1);
    }

    // Kills a second backup, running in a child process, at three different moments while it
    // writes. After that, the first backup must be untouched and still verify. No partial file
    // must carry a backup's name, and no clear database copy must sit in the backups folder. The
    // next backup must then succeed and empty the work area.
    void killedBackup_leavesEarlierBackupsIntact()
    {
        fillPractice();
        {
            // Enough to write for a while.
            data::Database db(data::DatabaseUrl::parse(m_url));
            // Three archive rows of 60,000 numbered lines each make the backup long enough that
            // the child can be killed mid-write.
            data::Table archive(db, patients::practiceTable(patients::tables::Arch));
            archive.open();
            for (int n = 1; n <= 3; ++n) {
                archive.insert();
                archive.setValue(patients::FileNumber, double(n));
                QString text;
                for (int line = 0; line < 60000; ++line)
                    text += QStringLiteral("%1 : examen normal, tension 12/8.\n").arg(line * n);
                archive.setValue(QStringLiteral("Consultation"), text);
                archive.post();
            }
        }
        const backup::BackupOutcome first = backup::takeBackup(source(), options(folder()));
        QVERIFY2(first.verified, qPrintable(first.message));
        // The names of the finished backups before any kill. Killed runs must add nothing to this
        // list.
        const QStringList before = QDir(folder()).entryList({QStringLiteral("*.praxosav")}, QDir::Files);

        // The pause after the partial file appears is 0, 40 and then 80 ms, so each kill lands at
        // a later point of the write.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A second backup in another process, killed while it writes.
            QProcess child;
            // With the program path, these four arguments make argc equal 5, which `main` routes
            // to `backupWorker`.
            QStringList args{QStringLiteral("--backup-worker"), m_url, m_home->practice(), folder()};
            child.start(QCoreApplication::applicationFilePath(), args);
            QVERIFY(child.waitForStarted());
            QElapsedTimer t;
            t.start();
            bool seen = false;
            // The loop polls every 2 ms for the hidden partial file, for at most 30 s or until the
            // child exits. Seeing that file is the sign that the child has begun writing.
            while (!seen && t.elapsed() < 30000 && child.state() == QProcess::Running) {
                seen = !QDir(folder())
                            .entryList({QStringLiteral(".praxo-*.partiel")}, QDir::Files | QDir::Hidden)
                            .isEmpty();
                if (!seen)
                    QThread::msleep(2);
            }
            // If the child finishes or fails before a partial file is seen, there is nothing to
            // kill mid-write, and the test fails here.
            QVERIFY2(seen, "the child began writing");
            QThread::msleep(attempt * 40);
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
        // The earlier backup is still there, readable and verified; no half-written file has a backup's name;
        // nothing clear was written on the backup medium.
        QCOMPARE(QDir(folder()).entryList({QStringLiteral("*.praxosav")}, QDir::Files), before);
        // Any file ending in "praxo.sqlite" anywhere under the backups folder would be a clear
        // copy of the database.
        for (const QString &f : filesUnder(folder()))
            QVERIFY2(!f.endsWith(QLatin1String("praxo.sqlite")), qPrintable(f));
        const backup::VerifyOutcome v = backup::verifyBackup(first.file, passphrase);
        QVERIFY2(v.ok, qPrintable(v.message));
        // The history's last verified backup is still the first one, so no killed run recorded
        // itself.
        QCOMPARE(backup::BackupHistory(folder()).lastVerified()->file, QFileInfo(first.file).fileName());
        // And the next backup goes through.
        backup::BackupOptions o = options(folder());
        // The clock is moved 3 seconds ahead so this backup's name differs from the first
        // backup's.
        o.now = QDateTime::currentDateTime().addSecs(3);
        const backup::BackupOutcome next = backup::takeBackup(source(), o);
        QVERIFY2(next.verified, qPrintable(next.message));
        // And it removed what the killed ones left in the work folder.
        const QStringList left = filesUnder(backup::workArea());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // Cancels a backup from its progress callback once past 35%. It must report `cancelled` and
    // not `verified`, and leave no backup, no partial file and no history entry.
    void cancelledBackup_keepsNothingNew()
    {
        fillPractice();
        std::atomic<bool> cancel{false};
        backup::BackupOptions o = options(folder());
        o.cancel = &cancel;
        // The callback runs during `takeBackup`, so the atomic it sets by reference is still
        // alive. The backup is expected to check `cancel` after this call.
        o.progress = [&](double f, const QString &) {
            if (f > 0.35)
                cancel = true;
        };
        const backup::BackupOutcome b = backup::takeBackup(source(), o);
        QVERIFY(!b.verified);
        QVERIFY(b.cancelled);
        // The pattern "*.praxosav*" with Hidden also matches partial and temporary names, so any
        // leftover from the cancelled run fails the test.
        QVERIFY(
            QDir(folder()).entryList({QStringLiteral("*.praxosav*")}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!backup::BackupHistory(folder()).lastVerified().has_value());
    }

    // The backup command, called three times on one context. A passphrase shorter than 10
    // characters is refused. An accepted one is stored only as an Argon2id check. A later,
    // different passphrase is refused against that check.
    void command_storesOnlyTheCheckAndRefusesAnotherPassphrase()
    {
        if (m_engine != Engine::SQLite)
            QSKIP("the command is the same on both engines");
        fillPractice();
        QString given = QStringLiteral("court");
        // The passphrase prompt captures `given` by reference, so each call of the command sees
        // the value set just before it. The last member returns an empty string for any question.
        backup::CommandContext c{m_url,
                                 QString(),
                                 m_home->practice(),
                                 source().settingsFile,
                                 [&](const QString &) { return std::optional<QString>(given); },
                                 [](const QString &) { return QString(); }};
        QString log;
        QTextStream out(&log);
        // "court" has 5 characters. The command returns status 1 and says the minimum is 10.
        QCOMPARE(backup::runBackupCommand(c, folder(), out), 1);
        QVERIFY2(log.contains(QStringLiteral("au moins 10 caractères")), qPrintable(log));

        given = passphrase;
        QCOMPARE(backup::runBackupCommand(c, folder(), out), 0);
        QFile ini(source().settingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        // The settings file must contain neither the passphrase nor a fragment of it.
        QVERIFY2(!settings.contains(passphrase.toUtf8()) && !settings.contains("cheval"),
                 settings.constData());
        // The "$argon2id$" marker shows the stored check is an Argon2id hash string, not the
        // passphrase.
        QVERIFY(settings.contains("$argon2id$"));

        given = QStringLiteral("une autre phrase de passe");
        log.clear();
        // The passphrase is long enough but differs from the stored check, so the command is
        // expected to refuse it.
        QCOMPARE(backup::runBackupCommand(c, folder(), out), 1);
        QVERIFY2(log.contains(QStringLiteral("ce n'est pas la phrase de passe")), qPrintable(log));
    }

    // A practice whose patients are all gone (an emptied file, a wrong delete) is backed up under a name of
    // its own; days of such backups never rotate away the last one that holds the patients.
    void emptiedPractice_keepsTheLastBackupWithPatients()
    {
        if (m_engine != Engine::SQLite)
            QSKIP("the naming and the rotation are the same on both engines");
        // One backup is taken with patients at 10:00. Then every patient is deleted, and backups
        // follow at 18:00 that day and on each of the next 40 days.
        fillPractice();
        const QDate first(2025, 3, 3);
        backup::BackupOptions o = options(folder());
        o.now = QDateTime(first, QTime(10, 0));
        const backup::BackupOutcome good = backup::takeBackup(source(), o);
        QVERIFY2(good.verified, qPrintable(good.message));
        {
            data::Database db(data::DatabaseUrl::parse(m_url));
            // Deletes every identity row directly in SQL. This leaves the other per-patient tables
            // in place.
            db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(patients::tables::Donnees)));
        }
        o.now = QDateTime(first, QTime(18, 0));
        const backup::BackupOutcome empty = backup::takeBackup(source(), o);
        QVERIFY2(empty.verified, qPrintable(empty.message));
        // The first backup after the patients vanish gets its own "-sans-patients" suffix. Its
        // message must quote the time and the patient count of the last backup that had patients.
        QVERIFY2(empty.file.endsWith(QStringLiteral("-sans-patients.praxosav")), qPrintable(empty.file));
        QVERIFY2(empty.message.contains(QStringLiteral("ne contient plus aucun patient")) &&
                     empty.message.contains(QStringLiteral("03/03/2025 à 10:00 en comptait 3")),
                 qPrintable(empty.message));
        QVERIFY(QFileInfo::exists(good.file));
        // Forty more days of backups of the empty practice reach well past the seven daily backups
        // that rotation keeps. Only the first empty backup gets the special name.
        for (int day = 1; day <= 40; ++day) {
            o.now = QDateTime(first.addDays(day), QTime(18, 0));
            const backup::BackupOutcome later = backup::takeBackup(source(), o);
            QVERIFY2(later.verified, qPrintable(later.message));
            QVERIFY2(!later.file.contains(QStringLiteral("sans-patients")), qPrintable(later.file));
        }
        QVERIFY2(QFileInfo::exists(good.file), "the last backup holding patients was rotated away");
        QVERIFY(QFileInfo::exists(empty.file));
    }

    // --backup of a database file left empty where a practice was opened: no "verified" backup of nothing.
    void command_refusesAnEmptiedDatabaseAndARelativeFolder()
    {
        // The emptied-file case needs a SQLite file to truncate, so other engines skip this test.
        if (m_engine != Engine::SQLite)
            QSKIP("only a SQLite file can be emptied");
        fillPractice();
        backup::BackupSettings settings;
        // Recording the URL as last opened makes the emptied file count as a practice that
        // existed, not as a new one.
        settings.lastOpened = m_url;
        QVERIFY(backup::saveBackupSettings(source().settingsFile, settings));
        backup::CommandContext c{m_url,
                                 QString(),
                                 m_home->practice(),
                                 source().settingsFile,
                                 [](const QString &) { return std::optional<QString>(passphrase); },
                                 [](const QString &) { return QString(); }};
        QFile database(source().url.path);
        // Truncating the database to 0 bytes is the emptied-file case: the command must refuse and
        // write no backup.
        QVERIFY(database.resize(0));
        QString log;
        QTextStream out(&log);
        QCOMPARE(backup::runBackupCommand(c, folder(), out), 1);
        QVERIFY2(log.contains(QStringLiteral("Aucune sauvegarde n'a été écrite")) &&
                     log.contains(QStringLiteral("le fichier est vide")),
                 qPrintable(log));
        QVERIFY(QDir(folder()).entryList({QStringLiteral("*.praxosav")}, QDir::Files).isEmpty());

        // A backup folder written by hand as a relative path would follow wherever the command runs.
        data::Database(data::DatabaseUrl::parse(m_url)).createSchema(patients::practiceTables());
        fillPractice();
        settings.folder = QStringLiteral("sauvegardes-relatives");
        QVERIFY(backup::saveBackupSettings(source().settingsFile, settings));
        const QString before = QDir::currentPath();
        // The current folder is set to the home, so a relative folder would resolve under the
        // home. The previous current folder is restored before any check, so a failing check
        // cannot leave it changed.
        QVERIFY(QDir::setCurrent(m_home->path()));
        log.clear();
        // The folder argument is empty, so the command takes the backup folder from the settings
        // and meets the relative path there.
        const int status = backup::runBackupCommand(c, QString(), out);
        QDir::setCurrent(before);
        QCOMPARE(status, 1);
        QVERIFY2(log.contains(QStringLiteral("doit être donné en entier")), qPrintable(log));
        // No folder may have been created under the current one from the relative name.
        QVERIFY(!QFileInfo::exists(m_home->path() + QStringLiteral("/sauvegardes-relatives")));
        // The window's daily backup goes to the practice's own folder meanwhile, never to the current one.
        QCOMPARE(backup::effectiveBackupFolder(settings, m_home->practice()),
                 m_home->practice() + QStringLiteral("/sauvegardes"));
    }

    // The backup a replacing command (an import) takes first: verified, under the practice's passphrase, out
    // of the rotation; none without a passphrase, as for a restore.
    void keepBeforeReplace_writesAVerifiedBackupOrRefuses()
    {
        // The keep-first backup goes to the practice's own "sauvegardes" folder, not to
        // `folder()`.
        if (m_engine != Engine::SQLite)
            QSKIP("the command is the same on both engines");
        fillPractice();
        // `given` starts empty. The prompt returns no passphrase, and the keep-first backup must
        // then be refused without writing anything.
        std::optional<QString> given;
        backup::CommandContext c{m_url,
                                 QString(),
                                 m_home->practice(),
                                 source().settingsFile,
                                 [&](const QString &) { return given; },
                                 [](const QString &) { return QString(); }};
        QString log;
        QTextStream out(&log);
        QVERIFY(!backup::keepPracticeBeforeReplace(c, QStringLiteral("avant-import"), out));
        QVERIFY2(log.contains(QStringLiteral("aucune phrase de passe n'a été donnée")), qPrintable(log));
        const QString kept = m_home->practice() + QStringLiteral("/sauvegardes");
        QVERIFY(QDir(kept).entryList({QStringLiteral("*.praxosav")}, QDir::Files).isEmpty());

        given = passphrase;
        // The second call gets the passphrase. It must write exactly one backup, whose name ends
        // with the given label, lies outside the rotation, verifies, and counts 3 patients.
        QVERIFY2(backup::keepPracticeBeforeReplace(c, QStringLiteral("avant-import"), out), qPrintable(log));
        const QStringList files = QDir(kept).entryList({QStringLiteral("*.praxosav")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith(QStringLiteral("-avant-import.praxosav")), qPrintable(files.first()));
        // A name outside the rotation means daily rotation never deletes this backup.
        QVERIFY(!backup::isRotatedBackupName(files.first()));
        const backup::VerifyOutcome v = backup::verifyBackup(QDir(kept).filePath(files.first()), passphrase);
        QVERIFY2(v.ok, qPrintable(v.message));
        QCOMPARE(v.manifest.counts.value(patients::tables::Donnees), 3);
    }

    // The backup of the first quit of each day: asked with a hidden input, taken once a day, a cancelled one
    // keeps the earlier backups, a declined one quits without a backup and is said once.
    void dailyBackupAtQuit()
    {
        // The daily backup at quit, over four quits on three days with a scripted prompter and a
        // fixed clock. It covers a wrong passphrase then a right one, a second quit the same day,
        // a cancel on the next day, and a decline on the day after.
        if (m_engine != Engine::SQLite)
            QSKIP("the daily step is the same on both engines");
        fillPractice();
        backup::BackupSettings settings;
        // Only the check of the passphrase is saved, so DailyBackup can tell a wrong passphrase
        // from the right one.
        settings.passphraseCheck = backup::passphraseCheckFor(passphrase);
        QVERIFY(backup::saveBackupSettings(source().settingsFile, settings));
        platform::ScriptedPrompter prompter;
        // The fixed clock decides which day it is. The test moves it with `set` between quits.
        platform::FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(19, 5)));
        backup::DailyBackup daily(source(), prompter, clock);
        daily.setKdf(backup::KdfParams::quick());
        const QString saved = m_home->practice() + QStringLiteral("/sauvegardes");
        // The finished backups, sorted by name. Since names carry their time, that is also the
        // order they were taken.
        const auto files = [&] {
            return QDir(saved).entryList({QStringLiteral("*.praxosav")}, QDir::Files, QDir::Name);
        };

        // A wrong passphrase is asked again; the right one takes the backup, verified, with no notice.
        prompter.queueSecret(QStringLiteral("pas la bonne phrase"));
        prompter.queueSecret(passphrase);
        QCOMPARE(daily.runIfDue(), backup::DailyResult::Verified);
        QCOMPARE(files().size(), 1);
        QCOMPARE(prompter.asked().size(), 2);
        QCOMPARE(prompter.asked().first().kind, QStringLiteral("secret"));
        QVERIFY(prompter.notices().isEmpty());
        // The second quit of the day asks nothing.
        prompter.clear();
        // Later the same day a backup is already verified, so the quit asks nothing.
        clock.set(QDateTime(QDate(2026, 3, 9), QTime(22, 40)));
        QCOMPARE(daily.runIfDue(), backup::DailyResult::NotDue);
        QVERIFY(prompter.asked().isEmpty());

        // The next day the doctor cancels while it runs: yesterday's backup is still there and readable.
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(19, 0)));
        const QStringList before = files();
        // The runner replaces the backup call with one that cancels past 35%. The atomic and the
        // progress callback live only while `takeBackup` runs, which is the only time they are
        // used.
        daily.setRunner([](const backup::PracticeSource &s, const backup::BackupOptions &o) {
            std::atomic<bool> cancel{false};
            backup::BackupOptions run = o;
            run.cancel = &cancel;
            run.progress = [&](double f, const QString &) {
                if (f > 0.35)
                    cancel = true;
            };
            return backup::takeBackup(s, run);
        });
        prompter.queueSecret(passphrase);
        // A cancelled daily backup must leave the list of backups unchanged. The previous one must
        // still verify, and a single notice must say the earlier backups are kept.
        QCOMPARE(daily.runIfDue(), backup::DailyResult::Cancelled);
        QCOMPARE(files(), before);
        QVERIFY(backup::verifyBackup(QDir(saved).filePath(before.first()), passphrase).ok);
        QCOMPARE(prompter.notices().size(), 1);
        QVERIFY(prompter.notices().first().contains(QStringLiteral("conservées")));

        // Declining (Annuler on the passphrase) writes nothing, is said once, and is not asked again that
        // day.
        clock.set(QDateTime(QDate(2026, 3, 11), QTime(19, 0)));
        // No secret is queued, so the passphrase prompt is declined. That is the "Annuler" case.
        prompter.clear();
        QCOMPARE(daily.runIfDue(), backup::DailyResult::Declined);
        QCOMPARE(files(), before);
        QCOMPARE(prompter.notices().size(), 1);
        prompter.clear();
        // A decline counts for the day: a second quit that day asks nothing.
        QCOMPARE(daily.runIfDue(), backup::DailyResult::NotDue);
        QVERIFY(prompter.asked().isEmpty());

        // Nothing of the passphrase is in the settings, only its check.
        QFile ini(source().settingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // After all four quits, the settings still hold no fragment of the passphrase.
        QVERIFY(!ini.readAll().contains("cheval"));
    }

    // "Sauvegarder maintenant": asked for the passphrase, taken whatever the day, said when verified; the
    // day's backup at quit is then not asked again. Without a passphrase chosen, the doctor is told first.
    void backupNow()
    {
        // The clock is set at midday, before any quit, to show that "backup now" runs whatever the
        // time.
        if (m_engine != Engine::SQLite)
            QSKIP("the command is the same on both engines");
        fillPractice();
        platform::ScriptedPrompter prompter;
        platform::FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(12, 5)));
        backup::DailyBackup now(source(), prompter, clock);
        now.setKdf(backup::KdfParams::quick());
        // No passphrase check is saved yet, so the run stops before asking and gives one notice
        // that mentions the passphrase.
        QCOMPARE(now.runNow(), backup::DailyResult::NoPassphraseChosen);
        QCOMPARE(prompter.notices().size(), 1);
        QVERIFY(prompter.notices().first().contains(QStringLiteral("phrase de passe")));

        backup::BackupSettings settings;
        settings.passphraseCheck = backup::passphraseCheckFor(passphrase);
        QVERIFY(backup::saveBackupSettings(source().settingsFile, settings));
        prompter.clear();
        // With nothing queued, the prompt is declined. Unlike the daily decline, it leaves no
        // notice.
        QCOMPARE(now.runNow(), backup::DailyResult::Declined); // Annuler on the passphrase
        QVERIFY(prompter.notices().isEmpty());
        prompter.queueSecret(passphrase);
        QCOMPARE(now.runNow(), backup::DailyResult::Verified);
        const QString saved = m_home->practice() + QStringLiteral("/sauvegardes");
        QCOMPARE(QDir(saved).entryList({QStringLiteral("*.praxosav")}).size(), 1);
        // The single notice must say the backup was verified and give the folder it went to.
        QCOMPARE(prompter.notices().size(), 1);
        QVERIFY2(prompter.notices().first().contains(QStringLiteral("vérifiée")) &&
                     prompter.notices().first().contains(saved),
                 qPrintable(prompter.notices().first()));
        prompter.clear();
        // A backup taken by "backup now" counts as the day's backup, so the quit on the same day
        // asks nothing.
        QCOMPARE(now.runIfDue(), backup::DailyResult::NotDue);
        QVERIFY(prompter.asked().isEmpty());
    }

    // What a backup holds beyond its manifest, or larger than it says, is refused before anything changes;
    // a practice file named like the database or SQLite's files beside it is never written over them; a
    // backup written before the sizes were recorded still restores.
    void restoreEntries_data()
    {
        // Each row gives the change made to the archive, whether the restore must succeed, and a
        // fragment its message must contain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("said");
        QTest::newRow("élément absent du manifeste") << "unlisted" << false << "absent du manifeste";
        QTest::newRow("fichier plus grand qu'annoncé") << "larger-file" << false << "dépasse les";
        QTest::newRow("base plus grande qu'annoncée") << "larger-database" << false << "dépasse les";
        QTest::newRow("élément en double") << "twice" << false << "absent du manifeste";
        QTest::newRow("tailles au-delà de la place libre") << "huge" << false << "Place insuffisante";
        // These rows expect success. The restore still says that such files would replace the
        // database, and the file checks below show they were not written over it.
        QTest::newRow("fichier nommé comme la base") << "praxo.sqlite" << true << "remplaceraient la base";
        QTest::newRow("fichier nommé comme son -wal")
            << "praxo.sqlite-wal" << true << "remplaceraient la base";
        QTest::newRow("fichier nommé comme son -shm")
            << "praxo.sqlite-shm" << true << "remplaceraient la base";
        QTest::newRow("fichier nommé comme son -journal")
            << "praxo.sqlite-journal" << true << "remplaceraient la base";
        // A manifest without file sizes is the older format, and it still restores.
        QTest::newRow("sauvegarde sans tailles (ancienne)") << "no-sizes" << true << "Restauration terminée";
    }
    // Rewrites a real backup with one change to its entries or manifest, then restores it over a
    // practice that has changed since. Refused cases must leave the practice as it was. Accepted
    // cases must show the backup's three patients and never put the foreign bytes beside the
    // database.
    void restoreEntries()
    {
        QFETCH(QString, change);
        QFETCH(bool, restored);
        QFETCH(QString, said);
        if (m_engine != Engine::SQLite)
            QSKIP("the entries are read alike on both engines");
        fillPractice();
        // A practice file gives the archive a file entry, "cabinet/hprim.ini", which the size
        // cases can enlarge.
        writeFile(m_home->practice() + QStringLiteral("/hprim.ini"), "[HPRIM]\nDossier=Bilan\n");
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        QList<Entry> entries = readEntries(b.file);
        // At least three entries are needed, and the manifest must come first. The rewrite
        // replaces entry 0 with the new manifest.
        QVERIFY(entries.size() >= 3 && entries[0].type == backup::EntryType::Manifest);
        auto manifest = backup::Manifest::fromJson(entries[0].data);
        QVERIFY(manifest.has_value());
        QVERIFY(manifest->fileSizes.contains(QStringLiteral("cabinet/hprim.ini")));
        // Not a database: anything SQLite would read as the practice would be lost.
        const QByteArray foreign = QByteArray("autre pratique ").repeated(100);
        // Appends a file entry at the end of the archive. When `listed` is true, its name and size
        // are also added to the manifest, so that only the name can be the problem.
        const auto add = [&](const QString &name, const QByteArray &data, bool listed) {
            entries.insert(entries.size(), {backup::EntryType::File, name, data});
            if (listed) {
                manifest->files << name;
                manifest->fileSizes.insert(name, data.size());
            }
        };
        if (change == QLatin1String("unlisted"))
            add(QStringLiteral("cabinet/intrus.txt"), "intrus", false);
        if (change == QLatin1String("twice"))
            add(QStringLiteral("cabinet/hprim.ini"), "[HPRIM]\n", false);
        if (change == QLatin1String("larger-file"))
            for (Entry &e : entries)
                if (e.name == QLatin1String("cabinet/hprim.ini"))
                    e.data += QByteArray(1 << 20, 'x');
        if (change == QLatin1String("larger-database"))
            manifest->databaseBytes -= 1;
        if (change == QLatin1String("huge"))
            manifest->fileSizes[QStringLiteral("cabinet/hprim.ini")] = qint64(1) << 52;
        if (change.startsWith(QLatin1String("praxo.sqlite")))
            add(QStringLiteral("cabinet/") + change, foreign, true);
        if (change == QLatin1String("no-sizes"))
            manifest->fileSizes.clear();
        // The edited manifest replaces the first entry. Then the whole archive is sealed again
        // under the same passphrase and file name.
        entries[0].data = manifest->toJson();
        QVERIFY(writeEntries(b.file, entries));
        {
            // The practice changes after the backup: a restore shows, a refusal keeps it.
            data::Database db(data::DatabaseUrl::parse(m_url));
            data::Table who(db, patients::practiceTable(patients::tables::Donnees));
            who.open();
            QVERIFY(who.locate(patients::FileNumber, 1.0));
            who.remove();
        }

        backup::RestoreOptions ro;
        ro.passphrase = passphrase;
        ro.replace = true;
        ro.backupFolder = folder();
        ro.kdf = backup::KdfParams::quick();
        // The clock is moved 5 seconds ahead so the keep-first backup's name differs from the
        // backup being restored.
        ro.now = QDateTime::currentDateTime().addSecs(5);
        const backup::RestoreOutcome r = backup::restoreBackup(b.file, source(), ro);
        QVERIFY2(r.message.contains(said), qPrintable(r.message));
        QCOMPARE(r.ok, restored);
        data::Database db(data::DatabaseUrl::parse(m_url));
        QCOMPARE(countRows(db, patients::tables::Donnees), restored ? 3 : 2);
        QCOMPARE(countRows(db, patients::tables::Consult), 2);
        // No entry's file lands in the practice folder, whether the restore is refused or not.
        QVERIFY(!QFileInfo::exists(m_home->practice() + QStringLiteral("/intrus.txt")));
        // A refusal must come before the keep-first backup, so its path stays empty.
        if (!restored) {
            QVERIFY(r.message.startsWith(QStringLiteral("Restauration refusée, rien n'a été changé.")));
            QVERIFY2(r.backupBefore.isEmpty(), "refused before the practice is touched");
            return;
        }
        // A successful restore message includes the counts line built from the backup's manifest.
        QVERIFY2(r.message.contains(backup::describeCounts(manifest->counts)), qPrintable(r.message));
        // The file beside the database may be missing or differ from the foreign bytes. Either
        // way, the appended entry was not written over the database name.
        if (change.startsWith(QLatin1String("praxo.sqlite"))) {
            QFile beside(m_home->practice() + QLatin1Char('/') + change);
            QVERIFY(!beside.open(QIODevice::ReadOnly) || beside.readAll() != foreign);
        }
    }

    // A header that asks more of the key derivation than this program ever writes is refused before the key
    // is derived: a forged file cannot make the workstation compute for minutes or exhaust its memory.
    void forgedKeyDerivation_isRefusedBeforeDeriving_data()
    {
        // Each row raises the key derivation's passes or memory above what the program's backups
        // use. Memory is in bytes: 8 << 20 = 8,388,608, 257 << 20 = 269,484,032, and 1 << 32 =
        // 4,294,967,296 passes.
        QTest::addColumn<qint64>("ops");
        QTest::addColumn<qint64>("mem");
        QTest::newRow("une passe de trop") << qint64(4) << (qint64(8) << 20);
        QTest::newRow("plus de mémoire") << qint64(1) << (qint64(257) << 20);
        QTest::newRow("passes sans fin") << (qint64(1) << 32) << (qint64(8) << 20);
    }
    // Forges the JSON header of a real backup with the row's limits, then rewrites the header's
    // length and its Blake2b-256 hash. The file stays consistent apart from those limits.
    // Verification must reject them as Unsupported and name the key derivation.
    void forgedKeyDerivation_isRefusedBeforeDeriving()
    {
        QFETCH(qint64, ops);
        QFETCH(qint64, mem);
        if (m_engine != Engine::SQLite)
            QSKIP("the header is read alike on both engines");
        fillPractice();
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        QFile f(b.file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        // Bytes 8 to 11 hold the header length as little-endian 32 bits. For example, bytes 0x2A
        // 0x01 0x00 0x00 give 0x12A = 298.
        const quint32 length = quint8(bytes[8]) | quint8(bytes[9]) << 8 | quint8(bytes[10]) << 16 |
                               quint32(quint8(bytes[11])) << 24;
        // The JSON header starts at byte 12 and runs for `length` bytes. Its 32-byte hash follows
        // it.
        QJsonObject header = QJsonDocument::fromJson(bytes.mid(12, length)).object();
        QVERIFY(header.contains(QStringLiteral("opslimit")));
        header.insert(QStringLiteral("opslimit"), ops);
        header.insert(QStringLiteral("memlimit"), mem);
        const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
        // The first 8 bytes are kept. Then the new length is appended low byte first, matching how
        // it was read.
        QByteArray forged = bytes.left(8);
        for (int i = 0; i < 4; ++i)
            forged.append(char((json.size() >> (8 * i)) & 0xFF));
        forged += json;
        // The header's hash tells damage from a wrong key; anyone can recompute it.
        forged += QCryptographicHash::hash(forged, QCryptographicHash::Blake2b_256);
        // The body is copied from just past the old header and its 32-byte hash, so only the
        // header and its hash change.
        forged += bytes.mid(12 + length + 32);
        f.resize(0);
        f.seek(0);
        f.write(forged);
        f.close();

        const backup::VerifyOutcome v = backup::verifyBackup(b.file, passphrase);
        QVERIFY(!v.ok);
        QCOMPARE(int(v.failure), int(backup::Failure::Unsupported));
        QVERIFY2(v.message.contains(QStringLiteral("dérivation de clef")), qPrintable(v.message));
    }

    // A restore killed on its way leaves its clear copies in the private work folder, never in the system's
    // temporary folder; the next command removes them.
    void killedRestore_leavesNothingBehindTheNextRun()
    {
        if (m_engine != Engine::SQLite)
            QSKIP("the working copies are the same on both engines");
        fillPractice();
        {
            data::Database db(data::DatabaseUrl::parse(m_url));
            // One archive memo of "examen normal.\n" (15 characters) repeated 400,000 times, which
            // is 6,000,000 characters. This makes the restore take long enough to catch it with
            // its copies in place.
            data::Table archive(db, patients::practiceTable(patients::tables::Arch));
            archive.open();
            archive.insert();
            archive.setValue(patients::FileNumber, 1.0);
            archive.setValue(QStringLiteral("Consultation"),
                             QStringLiteral("examen normal.\n").repeated(400000));
            archive.post();
        }
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        // A private temporary folder, given to the child as TMPDIR. Any clear copy written to the
        // system temporary folder would show up here.
        const QString temporary = m_home->path() + QStringLiteral("/tmp");
        QDir().mkpath(temporary);
        const QString area = backup::workArea();
        // Looks in both the private temporary folder and the work area for any file ending in
        // "praxo.sqlite", which is what a clear copy is named.
        const auto clearCopies = [&] {
            QStringList found;
            for (const QString &f : filesUnder(temporary) + filesUnder(area))
                if (f.endsWith(QLatin1String("praxo.sqlite")))
                    found << f;
            return found;
        };

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temporary);
        child.setProcessEnvironment(env);
        // With the program path, these five arguments make argc equal 6, which `main` routes to
        // `restoreWorker`.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--restore-worker"), m_url, m_home->practice(), folder(), b.file});
        QVERIFY(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        // The loop polls every 2 ms for at most 30 s, or until the child exits, until a clear copy
        // is present.
        while (clearCopies().isEmpty() && t.elapsed() < 30000 && child.state() == QProcess::Running)
            QThread::msleep(2);
        QVERIFY2(!clearCopies().isEmpty(), "the child was killed with its copies in place");
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();

        // Any command removes what the dead run left; it keeps nothing of its own afterwards.
        QVERIFY(backup::verifyBackup(b.file, passphrase).ok);
        QCOMPARE(filesUnder(temporary), QStringList());
        QCOMPARE(filesUnder(area), QStringList());
        // The work area must be empty of hidden files and folders too, not just regular files.
        QCOMPARE(QDir(area).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A folder, or a file that is not there, is said as such.
    void restoreCommand_namesWhatIsNotABackupFile_data()
    {
        // Each row gives a path that is not a backup file and the phrase that must name it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("dossier") << "folder"
                                 << "est un dossier";
        QTest::newRow("absent") << "missing"
                                << "introuvable";
    }
    void restoreCommand_namesWhatIsNotABackupFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, said);
        if (m_engine != Engine::SQLite)
            QSKIP("the command is the same on both engines");
        QDir().mkpath(folder());
        // Either the backups folder itself or a backup name in it that does not exist.
        const QString given =
            what == QLatin1String("folder") ? folder() : folder() + QStringLiteral("/x.praxosav");
        // Set if the passphrase prompt runs. The command must reject the path before it asks for
        // anything.
        bool asked = false;
        backup::CommandContext c{m_url,
                                 QString(),
                                 m_home->practice(),
                                 source().settingsFile,
                                 [&](const QString &) {
                                     asked = true;
                                     return std::optional<QString>(passphrase);
                                 },
                                 [](const QString &) { return QString(); }};
        QString log;
        QTextStream out(&log);
        QCOMPARE(backup::runRestoreCommand(c, given, false, out), 1);
        // Flushing makes sure everything written to the stream has reached `log` before it is
        // searched.
        out.flush();
        QVERIFY2(log.contains(said) && log.contains(given), qPrintable(log));
        QVERIFY(!asked);
    }

    // The restore of the menu: a wrong passphrase and a "Non" change nothing; "Oui" keeps the current
    // practice in a backup first, then replaces it.
    void restoreFromMenu()
    {
        fillPractice();
        const backup::BackupOutcome b = backup::takeBackup(source(), options(folder()));
        QVERIFY2(b.verified, qPrintable(b.message));
        {
            data::Database db(data::DatabaseUrl::parse(m_url));
            data::Table who(db, patients::practiceTable(patients::tables::Donnees));
            who.open();
            // A fifth patient, file 9, added after the backup. This makes 4 patients, so a restore
            // visibly brings it down to 3.
            who.insert();
            who.setValue(QStringLiteral("Nom"), QStringLiteral("APRÈS"));
            who.setValue(QStringLiteral("Prénom"), QStringLiteral("Léa"));
            who.setValue(QStringLiteral("NomPrénom"), QStringLiteral("APRÈS Léa"));
            who.setValue(patients::FileNumber, 9.0);
            who.setValue(QStringLiteral("Année"), 1990.0);
            who.post();
        }
        const auto patientsNow = [&] {
            data::Database db(data::DatabaseUrl::parse(m_url));
            return countRows(db, patients::tables::Donnees);
        };
        QCOMPARE(patientsNow(), qint64(4));
        platform::ScriptedPrompter prompter;
        platform::FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        backup::MenuRestore restore(source(), prompter, clock);
        restore.setKdf(backup::KdfParams::quick());
        // The menu restore keeps its backup in "sauvegardes" inside the practice folder. The test
        // checks that folder for a kept copy.
        const QString before = m_home->practice() + QStringLiteral("/sauvegardes");

        prompter.queueSecret(QStringLiteral("une autre phrase de passe"));
        QVERIFY(!restore.run(b.file));
        // The two questions are the passphrase prompt and the refusal that follows it. No yes/no
        // confirmation is asked.
        QCOMPARE(prompter.asked().size(), 2); // the passphrase, then the refusal: no confirmation asked
        QVERIFY2(prompter.notices().value(0).contains(QStringLiteral("rien n'a été changé")),
                 qPrintable(prompter.notices().value(0)));

        prompter.clear();
        prompter.queueSecret(passphrase);
        prompter.queueNo();
        QVERIFY(!restore.run(b.file));
        QCOMPARE(prompter.asked().last().kind, QStringLiteral("yesno"));
        // The confirmation defaults to No, so pressing Enter leaves the practice as it is.
        QCOMPARE(prompter.asked().last().byDefault, platform::Answer::No); // Enter keeps the practice
        QCOMPARE(patientsNow(), qint64(4));
        // A declined restore keeps no copy: the folder does not exist or is empty.
        QVERIFY(!QDir(before).exists() || QDir(before).isEmpty());

        prompter.clear();
        prompter.queueSecret(passphrase);
        prompter.queueYes();
        QVERIFY2(restore.run(b.file), qPrintable(prompter.texts().join(u'\n')));
        // The restore brings back the backup's 3 patients, and exactly one "-avant-restauration"
        // copy is kept.
        QCOMPARE(patientsNow(), qint64(3));
        const QStringList kept = QDir(before).entryList({QStringLiteral("*-avant-restauration.praxosav")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(prompter.notices().last().contains(QStringLiteral("relancez")));
    }
};

// Checks `applyBackupChoices` with no database involved. A refused choice leaves the folder and
// the passphrase check as they were. An accepted one sets both. Either way, the passphrase that
// checks afterwards is the expected one.
class ChoicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passphraseAndFolderChoices_data()
    {
        QTest::addColumn<bool>("hadOne");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal"); // part of the French reason, empty when accepted
        QTest::addColumn<QString>("works");   // the passphrase that checks afterwards
        // The old passphrase is stored as the check in rows where `hadOne` is true. Rows that
        // expect nothing to change expect it to keep working.
        const QString old = QStringLiteral("ancienne phrase du cabinet");
        const QString fresh = QStringLiteral("nouvelle phrase du cabinet");
        // A first choice with no previous passphrase: both typings match, so it is accepted and
        // the new passphrase checks.
        QTest::newRow("first choice")
            << false << QString() << QString() << fresh << fresh << QString() << fresh;
        QTest::newRow("typed twice differently") << false << QString() << QString() << fresh << fresh + u'x'
                                                 << QStringLiteral("pas les mêmes") << QString();
        QTest::newRow("too short") << false << QString() << QString() << QStringLiteral("court")
                                   << QStringLiteral("court") << QStringLiteral("10 caractères") << QString();
        QTest::newRow("change with the current one")
            << true << QString() << old << fresh << fresh << QString() << fresh;
        // A wrong current passphrase refuses the change, so the old one must still check.
        QTest::newRow("change without the current one")
            << true << QString() << QStringLiteral("devinée au hasard") << fresh << fresh
            << QStringLiteral("actuelle n'est pas la bonne") << old;
        // Empty passphrase fields change only the folder, and the old passphrase still checks.
        QTest::newRow("folder only keeps the passphrase")
            << true << QStringLiteral("/media/cle/sauvegardes") << QString() << QString() << QString()
            << QString() << old;
        // A relative folder is refused with a message saying it must be given in full.
        QTest::newRow("relative folder") << true << QStringLiteral("sauvegardes") << QString() << QString()
                                         << QString() << QStringLiteral("en entier") << old;
    }
    void passphraseAndFolderChoices()
    {
        QFETCH(bool, hadOne);
        QFETCH(QString, folder);
        QFETCH(QString, current);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        QFETCH(QString, works);
        backup::BackupSettings s;
        // Starting from a known absolute folder lets a refusal be seen as leaving it unchanged.
        s.folder = QStringLiteral("/avant");
        if (hadOne)
            s.passphraseCheck = backup::passphraseCheckFor(QStringLiteral("ancienne phrase du cabinet"));
        const backup::BackupSettings before = s;
        // The returned text is the refusal reason, and it is empty when the choices are accepted.
        const QString why = backup::applyBackupChoices(s, folder, current, first, second);
        if (!refusal.isEmpty()) {
            QVERIFY2(why.contains(refusal), qPrintable(why));
            QCOMPARE(s.folder, before.folder);
            QCOMPARE(s.passphraseCheck, before.passphraseCheck);
        } else {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(s.folder, folder);
            // The new check must not contain the passphrase in the clear.
            QVERIFY(!s.passphraseCheck.contains(works));
        }
        if (!works.isEmpty())
            QVERIFY(backup::passphraseMatches(s.passphraseCheck, works));
    }
};

// Checks the rotation and naming of backups, the notice about old backups, the same-disk test, and
// the doctor-facing journal lines. None of these needs a database.
class RotationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsDailyWeeklyMonthly_data()
    {
        QTest::addColumn<int>("everyHours");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("kept");
        // One a day for two years: 7 days, then the 2 weeks and 11 months they do not already cover.
        QTest::newRow("quotidienne, deux ans") << 24 << 730 << 7 + 2 + 11;
        // Several a day: only the newest of each day counts; these 10 days lie in two weeks of one month.
        QTest::newRow("trois par jour, dix jours") << 8 << 10 << 7;
        // Days without a backup do not count: the 7 newest Wednesdays, then 10 more months.
        QTest::newRow("une par semaine, un an") << 24 * 7 << 365 << 7 + 10;
        // Two days give 2 backups, and both are within the seven days that are kept.
        QTest::newRow("deux jours seulement") << 24 << 2 << 2;
    }
    // Builds backups at a fixed interval back from a Wednesday 19:00. It checks the count rotation
    // keeps, that the newest survives, and that each of the last seven days keeps its newest
    // backup.
    void keepsDailyWeeklyMonthly()
    {
        QFETCH(int, everyHours);
        QFETCH(int, days);
        QFETCH(int, kept);
        // The clock: backups taken at fixed times, newest on Wednesday 18 June 2025.
        const QDateTime newest(QDate(2025, 6, 18), QTime(19, 0));
        QList<QDateTime> taken;
        QStringList files;
        // The loop steps back by `everyHours` while it stays within `days` days. For example, 24 h
        // over 730 days gives 730 backups, 8 h over 10 days gives 30, and 168 h over 365 days
        // gives 53.
        for (QDateTime t = newest; t > newest.addDays(-days); t = t.addSecs(-3600 * everyHours)) {
            taken << t;
            files << backup::backupFileName(t);
        }
        // `taken` and `files` are parallel lists, so the i-th time belongs to the i-th name.
        const QStringList removed = backup::backupsToRemove(taken, files);
        QCOMPARE(files.size() - removed.size(), kept);
        QVERIFY2(!removed.contains(backup::backupFileName(newest)), "the newest is always kept");
        // Each of the last 7 days with a backup keeps its newest.
        for (int d = 0; d < qMin(days, 7); ++d) {
            QDateTime newestOfDay;
            for (const QDateTime &t : taken)
                if (t.date() == newest.date().addDays(-d) && (!newestOfDay.isValid() || t > newestOfDay))
                    newestOfDay = t;
            if (newestOfDay.isValid())
                QVERIFY(!removed.contains(backup::backupFileName(newestOfDay)));
        }
    }

    // Each row gives the age of the last backup (-1: none), whether it was verified, how many days
    // ago the practice first started (-1: unknown), and whether a notice is expected.
    void oldBackups_areSaidAfterThreeDays_data()
    {
        QTest::addColumn<int>("hoursAgo"); // of the backup; -1: none in the folder
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("firstStartDaysAgo"); // -1: not known
        QTest::addColumn<bool>("told");
        QTest::newRow("hier") << 24 << true << 400 << false;
        // Exactly 72 hours is not told and 73 hours is. The notice starts only past three full
        // days.
        QTest::newRow("trois jours pile") << 72 << true << 400 << false;
        QTest::newRow("trois jours et une heure") << 73 << true << 400 << true;
        QTest::newRow("jamais, cabinet ouvert depuis trois jours") << -1 << false << 3 << false;
        // With no backup at all, the count runs from the first start: 3 days is not told, 4 days
        // is.
        QTest::newRow("jamais, cabinet ouvert depuis quatre jours") << -1 << false << 4 << true;
        QTest::newRow("jamais, deux mois") << -1 << false << 60 << true;
        QTest::newRow("jamais, premier jour inconnu") << -1 << false << -1 << false;
        QTest::newRow("jamais vérifiée, cabinet ancien") << 24 * 30 << false << 400 << true;
    }
    // Builds a backups folder with at most one record, then asks for the notice at a fixed time.
    // It checks whether a notice is given and what it says: how to take a backup, plus either the
    // last backup's date or the first start's date.
    void oldBackups_areSaidAfterThreeDays()
    {
        QFETCH(int, hoursAgo);
        QFETCH(bool, verified);
        QFETCH(int, firstStartDaysAgo);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QDateTime now(QDate(2025, 6, 18), QTime(19, 0));
        backup::BackupRecord r;
        const backup::BackupHistory history(dir.path());
        // An empty file with the backup's name is created along with its history record, so the
        // record points at a file that exists.
        if (hoursAgo >= 0) {
            r.when = now.addSecs(-3600 * hoursAgo);
            r.file = backup::backupFileName(r.when);
            r.verified = verified;
            QFile f(dir.filePath(r.file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(history.append(r));
        }
        // An unknown first start is passed as an invalid QDate.
        const QDate firstStart = firstStartDaysAgo < 0 ? QDate() : now.date().addDays(-firstStartDaysAgo);
        const QString notice = backup::oldBackupNotice(history, now, firstStart);
        QCOMPARE(!notice.isEmpty(), told);
        if (!told)
            return;
        // Either way the doctor reads how to take one from the window.
        QVERIFY2(notice.contains(QStringLiteral("« Paramètres » › « Sauvegarde... »")) &&
                     notice.contains(QStringLiteral("« Sauvegarder maintenant »")),
                 qPrintable(notice));
        if (verified)
            QVERIFY2(notice.contains(r.when.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(notice));
        else
            QVERIFY2(notice.contains(QStringLiteral("aucune sauvegarde vérifiée")) &&
                         notice.contains(firstStart.toString(QStringLiteral("dd/MM/yyyy"))),
                     qPrintable(notice));
    }

    // Checks `onSameDisk` for a folder not made yet, for the practice folder against itself, and
    // for a separate file system.
    void backupFolder_onThePracticeDisk_isSaid()
    {
        QTemporaryDir practice;
        // Not made yet: counted by its parent, the practice folder itself.
        QVERIFY(backup::onSameDisk(practice.filePath(QStringLiteral("sauvegardes/2026")), practice.path()));
        QVERIFY(backup::onSameDisk(practice.path(), practice.path()));
        // /proc is a file system of its own, never the practice's disk.
        QVERIFY(!backup::onSameDisk(QStringLiteral("/proc"), practice.path()));
    }

    // Each row is a journal entry and the five texts the doctor should read for it. Table file
    // names become labels and some field names are expanded. ISO dates read as day/month/year, and
    // an empty value reads "(vide)". Memos without values show their lengths, and an addition
    // shows "+" and its text, or its added length, such as 31 − 10 = 21 characters.
    void changeHistory_readsInTheDoctorsWords_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("valueBefore");
        QTest::addColumn<QString>("valueAfter");
        QTest::addColumn<int>("lengthBefore");
        QTest::addColumn<int>("lengthAfter");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("shown"); // action, table, field, before, after
        QTest::newRow("téléphone changé") << u"modification"_qs << u"donnees.db"_qs << u"Téléphone"_qs
                                          << u"0102030405"_qs << u"0607080910"_qs << 10 << 10 << QString()
                                          << QStringList{u"Modification"_qs, u"Identité"_qs, u"Téléphone"_qs,
                                                         u"0102030405"_qs, u"0607080910"_qs};
        QTest::newRow("date de grossesse")
            << u"modification"_qs << u"stat.DB"_qs << u"Début grossesse"_qs << QString() << u"2026-05-02"_qs
            << -1 << -1 << QString()
            << QStringList{u"Modification"_qs, u"Mesures et résultats"_qs, u"Début de grossesse"_qs,
                           u"(vide)"_qs, u"02/05/2026"_qs};
        QTest::newRow("mémo modifié: ses tailles")
            << u"modification"_qs << u"CONSULT.DB"_qs << u"Consultation"_qs << QString() << QString() << 120
            << 95 << QString()
            << QStringList{u"Modification"_qs, u"Consultation"_qs, u"Notes de consultation"_qs,
                           u"120 caractères"_qs, u"95 caractères"_qs};
        QTest::newRow("ajout: les premiers mots")
            << u"ajout"_qs << u"ANTE.DB"_qs << u"Antécédents médicaux"_qs << QString()
            << u"Appendicectomie 1998"_qs << 40 << 62 << QString()
            << QStringList{u"Ajout"_qs, u"Antécédents et bilans"_qs, u"Antécédents médicaux"_qs,
                           u"40 caractères"_qs, u"+ « Appendicectomie 1998 »"_qs};
        QTest::newRow("ajout d'avant: la taille ajoutée")
            << u"ajout"_qs << u"TTT.DB"_qs << u"Traitement général"_qs << QString() << QString() << 10 << 31
            << QString()
            << QStringList{u"Ajout"_qs, u"Traitements et vaccinations"_qs, u"Traitements"_qs,
                           u"10 caractères"_qs, u"+ 21 caractères"_qs};
        // A detail starting with the lab-filing marker turns the action into "lab results filed".
        // The detail itself is passed through unchanged.
        QTest::newRow("classement d'un compte rendu")
            << u"ajout"_qs << u"ANTE.DB"_qs << u"Bilans"_qs << QString() << u"16/12/2026 HB 13,5 g/dl"_qs << 0
            << 30 << data::journal::labFiling() + u" (LABO, prélèvement du 16/12/2026)"_qs
            << QStringList{u"Résultats de laboratoire classés"_qs, u"Antécédents et bilans"_qs, u"Bilans"_qs,
                           u"(vide)"_qs, u"+ « 16/12/2026 HB 13,5 g/dl »"_qs};
        // On a creation the "before" column stays empty, not "(vide)".
        QTest::newRow("création d'un dossier")
            << u"création"_qs << u"donnees.db"_qs << u"Nom"_qs << QString() << u"DUPONT"_qs << 0 << 6
            << QString() << QStringList{u"Création"_qs, u"Identité"_qs, u"Nom"_qs, QString(), u"DUPONT"_qs};
        // An unknown table keeps its file name as it is, and the action is only capitalised.
        QTest::newRow("table inconnue: telle quelle")
            << u"import"_qs << u"AUTRE.DB"_qs << QString() << QString() << QString() << -1 << -1
            << u"import"_qs << QStringList{u"Import"_qs, u"AUTRE.DB"_qs, QString(), QString(), QString()};
    }
    // Fills a JournalEntry from the row, then compares the five shown texts and the detail of the
    // resulting HistoryLine.
    void changeHistory_readsInTheDoctorsWords()
    {
        QFETCH(QString, action);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, valueBefore);
        QFETCH(QString, valueAfter);
        QFETCH(int, lengthBefore);
        QFETCH(int, lengthAfter);
        QFETCH(QString, detail);
        QFETCH(QStringList, shown);
        data::JournalEntry e;
        e.action = action;
        e.table = table;
        e.field = field;
        e.valueBefore = valueBefore;
        e.valueAfter = valueAfter;
        e.lengthBefore = lengthBefore;
        e.lengthAfter = lengthAfter;
        e.detail = detail;
        const backup::HistoryLine line = backup::historyLine(e);
        QCOMPARE((QStringList{line.action, line.table, line.field, line.before, line.after}), shown);
        QCOMPARE(line.detail, detail);
    }

    // The plain name carries the date and the time to the second, and `backupFileTime` reads the
    // same QDateTime back from it. A name with a suffix is not part of the rotation.
    void namesBeforeARestoreAreNeverRotated()
    {
        const QDateTime t(QDate(2025, 1, 2), QTime(8, 30, 5));
        QCOMPARE(backup::backupFileName(t), QStringLiteral("praxo-2025-01-02-083005.praxosav"));
        QVERIFY(backup::isRotatedBackupName(backup::backupFileName(t)));
        QVERIFY(
            !backup::isRotatedBackupName(backup::backupFileName(t, QStringLiteral("avant-restauration"))));
        QCOMPARE(backup::backupFileTime(backup::backupFileName(t)).value(), t);
    }
};

// Runs the start check on a database file in each state, with and without a previous opening and
// recorded backups. It checks that no state reads as a new practice except a truly first start,
// and that the check creates nothing.
class StartCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void practiceThatWillNotOpen_isNeverReplacedSilently_data()
    {
        // "foreign" is a readable SQLite file that holds none of the practice's tables.
        QTest::addColumn<QString>("database"); // "absent", "valid", "garbage", "empty-file"
        QTest::addColumn<bool>("openedBefore");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<int>("state");
        // Missing, never opened and no backups is the only absent case treated as a new practice.
        QTest::newRow("nouveau cabinet") << "absent" << false << false << int(backup::StartState::New);
        QTest::newRow("absente, déjà ouverte ici")
            << "absent" << true << false << int(backup::StartState::Missing);
        QTest::newRow("absente, sauvegardes présentes")
            << "absent" << false << true << int(backup::StartState::Missing);
        QTest::newRow("base lisible") << "valid" << true << true << int(backup::StartState::Ready);
        QTest::newRow("fichier qui n'est pas une base")
            << "garbage" << true << true << int(backup::StartState::Damaged);
        // An empty file on a first start, with no backups, is a new practice. Once the practice
        // has been opened here or has backups, the same empty file reads as damaged.
        QTest::newRow("fichier vide, premier démarrage")
            << "empty-file" << false << false << int(backup::StartState::New);
        // Emptied by a crash of the file system or a bad copy: the practice is gone, not new.
        QTest::newRow("fichier vidé, déjà ouvert ici")
            << "empty-file" << true << false << int(backup::StartState::Damaged);
        QTest::newRow("fichier vidé, sauvegardes présentes")
            << "empty-file" << false << true << int(backup::StartState::Damaged);
        QTest::newRow("base sans les tables du cabinet")
            << "foreign" << true << false << int(backup::StartState::Damaged);
    }
    void practiceThatWillNotOpen_isNeverReplacedSilently()
    {
        QFETCH(QString, database);
        QFETCH(bool, openedBefore);
        QFETCH(bool, withBackup);
        QFETCH(int, state);
        // A message filled in twice leaves "QString::arg: Argument missing" on the console.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QString::arg")));
        test::TemporaryHome home;
        // The database path sits directly in the home, and the backups folder beside it.
        const QString path = home.path() + QStringLiteral("/praxo.sqlite");
        const QString backups = home.path() + QStringLiteral("/sauvegardes");
        if (database == QLatin1String("valid")) {
            data::DatabaseUrl url;
            url.path = path;
            data::Database db(url);
            db.createSchema(patients::practiceTables());
        }
        if (database == QLatin1String("garbage"))
            writeFile(path, QByteArray(8192, '\x5a'));
        if (database == QLatin1String("empty-file"))
            writeFile(path, QByteArray());
        if (database == QLatin1String("foreign")) {
            data::DatabaseUrl url;
            url.path = path;
            data::Database db(url);
            // A real SQLite file with one unrelated table. It opens, but it is not a practice.
            db.exec(QStringLiteral("CREATE TABLE autre (x INTEGER)"));
        }
        // A one-byte file under a backup's name, plus a verified history record for it. The start
        // check then has a backup to point to.
        if (withBackup) {
            QDir().mkpath(backups);
            const QString name = backup::backupFileName(QDateTime(QDate(2025, 3, 14), QTime(18, 30)));
            writeFile(backups + QLatin1Char('/') + name, "x");
            backup::BackupRecord r;
            r.when = QDateTime(QDate(2025, 3, 14), QTime(18, 30));
            r.file = name;
            r.verified = true;
            QVERIFY(backup::BackupHistory(backups).append(r));
        }
        data::DatabaseUrl url;
        url.path = path;
        // The second argument is the last opened URL. It is empty when the practice was never
        // opened here.
        const backup::StartCheck c = backup::checkPracticeAtStart(
            url, openedBefore ? QStringLiteral("sqlite:") + path : QString(), backups);
        QCOMPARE(int(c.state), state);
        // When the file was absent, it must still be absent after the check.
        QVERIFY2(!QFileInfo::exists(path) || database != QLatin1String("absent"),
                 "the check creates nothing");
        // Missing and damaged messages must name the file and be in French. With a backup, they
        // must also give its date and time and the restore command.
        if (c.state == backup::StartState::Missing || c.state == backup::StartState::Damaged) {
            QVERIFY2(c.message.contains(path), qPrintable(c.message));
            QVERIFY2(!c.message.contains(QLatin1String("not a database")), "said in French");
            if (withBackup) {
                QVERIFY2(c.message.contains(QStringLiteral("14/03/2025 à 18:30")), qPrintable(c.message));
                QVERIFY2(c.message.contains(QStringLiteral("praxo32 --restore")), qPrintable(c.message));
            }
        }
    }
};

// A backup in a process of its own, for the test that kills it.
static int backupWorker(const QString &url, const QString &practice, const QString &folder)
{
    // Runs one backup with the shared passphrase and the quick derivation, and exits 0 only if it
    // verified. The settings file is left empty in the source.
    backup::BackupOptions o;
    o.folder = folder;
    o.passphrase = passphrase;
    o.kdf = backup::KdfParams::quick();
    // The clock is set 60 seconds ahead so this backup's name cannot be the name of the backup the
    // parent test took just before.
    o.now = QDateTime::currentDateTime().addSecs(60);
    const backup::BackupOutcome r =
        backup::takeBackup({data::DatabaseUrl::parse(url), QString(), practice, QString()}, o);
    return r.verified ? 0 : 1;
}

// A restore over a practice in a process of its own, for the test that kills it.
static int restoreWorker(const QString &url, const QString &practice, const QString &folder,
                         const QString &file)
{
    // Runs one replacing restore of `file` over the practice. It keeps the replaced practice in
    // `folder` first, and exits 0 only if the restore succeeded.
    backup::RestoreOptions o;
    o.passphrase = passphrase;
    o.replace = true;
    o.backupFolder = folder;
    o.kdf = backup::KdfParams::quick();
    // The clock is set 60 seconds ahead so the kept copy's name differs from the backup being
    // restored.
    o.now = QDateTime::currentDateTime().addSecs(60);
    return backup::restoreBackup(file, {data::DatabaseUrl::parse(url), QString(), practice, QString()}, o).ok
               ? 0
               : 1;
}

// Works either as a worker process for the kill tests or as the test runner. As the runner, it
// runs the three engine-free suites once and BackupTest once per engine.
int main(int argc, char **argv)
{
    // The application object is created before anything else. The tests use
    // QCoreApplication::applicationFilePath to start this same program as a worker.
    QCoreApplication app(argc, argv);
    // The worker modes are checked by exact argument count and first argument, so a test run never
    // becomes a worker by accident.
    if (argc == 6 && QByteArray(argv[1]) == "--restore-worker")
        return restoreWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    if (argc == 5 && QByteArray(argv[1]) == "--backup-worker")
        return backupWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    // Each QTest::qExec returns nonzero on failure. OR-ing the results makes any failing suite
    // give a nonzero exit status.
    int status = 0;
    {
        RotationTest r;
        status |= QTest::qExec(&r, argc, argv);
        StartCheckTest s;
        status |= QTest::qExec(&s, argc, argv);
        ChoicesTest c;
        status |= QTest::qExec(&c, argc, argv);
    }
    // BackupTest is run through `execOnBothEngines`, which builds it per engine. Its status is
    // OR-ed into the others.
    return status | test::execOnBothEngines<BackupTest>(argc, argv);
}

#include "tst_backup.moc"
