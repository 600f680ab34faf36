// Several workstations on one database: concurrent new files and notes, one detail record per patient
// whoever creates it, copying a practice between engines, the encryption of a server's traffic, and the
// message when the server cannot be reached.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/Table.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

using namespace praxo;
using data::Engine;

namespace {

// One workstation: creates `files` patients, and after each adds a line to the notes of patient 1.
int workstation(const QString &url, const QString &name, int files)
{
    // This runs in a child process started with "--workstation". It opens the database on its own
    // connection, like a separate workstation.
    data::Database db(data::DatabaseUrl::parse(url));
    patients::PracticeTables tables(db);
    tables.openAll();
    QTextStream out(stdout);
    for (int i = 0; i < files; ++i) {
        data::Table &ident = tables.identity();
        ident.insert();
        // The file number comes from the shared counter in the Numero table. The parent checks
        // that no two processes ever receive the same value.
        const qint64 number =
            db.incrementCounter(patients::practiceTable(patients::tables::Numero), patients::FileNumber);
        ident.setValue(patients::FileNumber, double(number));
        ident.setValue(QStringLiteral("Nom"), name);
        ident.setValue(QStringLiteral("Prénom"), QString::number(i));
        ident.setValue(QStringLiteral("NomPrénom"), name + QLatin1Char(' ') + QString::number(i));
        ident.setValue(QStringLiteral("Année"), 1970);
        ident.post();
        // Each number is printed on its own line to stdout, where the parent collects it after the
        // child exits.
        out << number << '\n';
        // Patient 1 is located before the consultation memo is written, so the line goes to
        // patient 1's record. Exit code 3 reports that patient 1 was not found.
        if (!ident.locate(patients::FileNumber, 1))
            return 3;
        notes::appendNoteLine(tables.consult(), QStringLiteral("Consultation"),
                              QStringLiteral("%1 ligne %2").arg(name).arg(i));
    }
    return 0;
}

// One workstation shows patient `number`, who has no detail record yet, waits for "go" on its input, then
// runs the save steps and adds a line to a memo of each of the four tables the save steps create.
int detailsWorkstation(const QString &url, const QString &name, double number)
{
    try {
        data::Database db(data::DatabaseUrl::parse(url));
        patients::PracticeTables tables(db);
        tables.openAll();
        // Exit code 3 means the patient was not found or already had a consultation record. The
        // test needs every process to start from a patient with no record.
        if (!tables.identity().locate(patients::FileNumber, number) || tables.consult().hasRecord())
            return 3;
        QTextStream out(stdout);
        // "ready" is flushed at once so the parent can read it while this process blocks waiting
        // on stdin.
        out << "ready\n";
        out.flush();
        // Every process waits for "go", so their saves all start at about the same moment.
        if (QTextStream(stdin).readLine() != QLatin1String("go"))
            return 4;
        // The save steps create the detail records, and a line then goes into one memo of each of
        // the four tables they create.
        tables.saveNotesAndMeasures();
        notes::appendNoteLine(tables.consult(), QStringLiteral("Consultation"), name);
        notes::appendNoteLine(tables.ante(), QStringLiteral("Bilans"), name);
        notes::appendNoteLine(tables.ttt(), QStringLiteral("Vaccinations"), name);
        notes::appendNoteLine(tables.stat(), QStringLiteral("Poids"), name);
    } catch (const data::DataError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}

// One workstation's first start: the practice's tables are created if missing.
int firstStart(const QString &url)
{
    try {
        data::Database db(data::DatabaseUrl::parse(url));
        // Eight of these run at once on one empty database, so creating the schema must succeed
        // even when another process is creating the same tables.
        db.createSchema(patients::practiceTables());
        patients::PracticeTables tables(db);
        tables.openAll();
    } catch (const data::DataError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

class NetworkTest : public QObject
{
    Q_OBJECT

    Engine m_engine;
    // A fresh temporary home is made in init and reset in cleanup, so each test function's files
    // disappear when it ends.
    std::unique_ptr<test::TemporaryHome> m_home;
    QString m_url;

public:
    // The engine chooses which database each test function creates.
    explicit NetworkTest(Engine engine) : m_engine(engine) {}

private Q_SLOTS:
    void init()
    {
        // PostgreSQL runs need the admin URL from the environment, and without it every function
        // is skipped.
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        // Every test function starts from a new, empty database with the full practice schema.
        m_url = test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_network"));
        data::Database db(data::DatabaseUrl::parse(m_url));
        db.createSchema(patients::practiceTables());
        // Patient 1 exists before the workstations start, with a consultation record.
        patients::PracticeTables tables(db);
        tables.openAll();
        tables.identity().insert();
        // On a fresh database the counter gives 1. The later tests rely on this: they address
        // patient 1, and the copy test expects the next number to be 2.
        tables.identity().setValue(
            patients::FileNumber,
            double(db.incrementCounter(patients::practiceTable(patients::tables::Numero),
                                       patients::FileNumber)));
        tables.identity().setValue(QStringLiteral("Nom"), QStringLiteral("PREMIER"));
        tables.identity().setValue(QStringLiteral("Prénom"), QStringLiteral("Patient"));
        tables.identity().setValue(QStringLiteral("Année"), 1950);
        tables.identity().post();
        // This creates patient 1's consultation record before any workstation writes to it.
        tables.saveNotes();
    }
    void cleanup() { m_home.reset(); }

    void workstations_neverShareANumberNorLoseALine_data()
    {
        QTest::addColumn<int>("stations");
        QTest::newRow("two") << 2;
        QTest::newRow("eight") << 8;
    }
    void workstations_neverShareANumberNorLoseALine()
    {
        QFETCH(int, stations);
        // Each station is a child process of this same test binary, chosen by "--workstation" in
        // main, and each one creates 15 files.
        const int files = 15;
        QList<QProcess *> procs;
        for (int s = 0; s < stations; ++s) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--workstation"), m_url, QStringLiteral("POSTE%1").arg(s),
                      QString::number(files)});
            procs << p;
        }
        QSet<qint64> numbers;
        for (QProcess *p : procs) {
            // Every child has up to two minutes. When a child fails, its stderr becomes the
            // failure message.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (line.isEmpty())
                    continue;
                // A number seen twice fails the test and names the number.
                QVERIFY2(!numbers.contains(line.toLongLong()), line.constData());
                numbers.insert(line.toLongLong());
            }
        }
        // The count equals stations × files, so no number was skipped or handed out twice.
        QCOMPARE(numbers.size(), stations * files);
        data::Database db(data::DatabaseUrl::parse(m_url));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(QStringLiteral("SELECT \"Consultation\" FROM \"CONSULT\" WHERE \"N°Dossier\" = 1")));
        QVERIFY(q.next());
        const QString memo = q.value(0).toString();
        for (int s = 0; s < stations; ++s)
            for (int i = 0; i < files; ++i) {
                // Every line of every station must be in the memo, each ending with CRLF. No
                // concurrent append may overwrite another.
                const QString line = QStringLiteral("POSTE%1 ligne %2\r\n").arg(s).arg(i);
                QVERIFY2(memo.contains(line), qPrintable(line));
            }
        // There is only one CONSULT row for file 1, even though many processes appended to it.
        QVERIFY(!q.next()); // one consultation record for the patient, whoever wrote first
    }

    void detailRecords_startedByEightWorkstationsAtOnce_areOne()
    {
        {
            data::Database db(data::DatabaseUrl::parse(m_url));
            patients::PracticeTables tables(db);
            tables.openAll();
            tables.identity().insert();
            // Patient 2 is given its number directly, not through the counter, and it gets no
            // detail records.
            tables.identity().setValue(patients::FileNumber, 2.0);
            tables.identity().setValue(QStringLiteral("Nom"), QStringLiteral("SECOND"));
            tables.identity().setValue(QStringLiteral("Prénom"), QStringLiteral("Patient"));
            tables.identity().setValue(QStringLiteral("Année"), 1960);
            tables.identity().post();
        }
        const int stations = 8;
        QList<QProcess *> procs;
        for (int s = 0; s < stations; ++s) {
            auto *p = new QProcess(this);
            p->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--details"), m_url, QStringLiteral("POSTE%1").arg(s), QStringLiteral("2")});
            procs << p;
        }
        // Every workstation has seen that the patient has no record before any of them writes.
        for (QProcess *p : procs) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (QProcess *p : procs)
            p->write("go\n");
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        data::Database db(data::DatabaseUrl::parse(m_url));
        // These table and memo pairs match the four appends in detailsWorkstation.
        const QList<std::pair<QString, QString>> memos{
            {patients::tables::Consult, QStringLiteral("Consultation")},
            {patients::tables::Ante, QStringLiteral("Bilans")},
            {patients::tables::Ttt, QStringLiteral("Vaccinations")},
            {patients::tables::Stat, QStringLiteral("Poids")}};
        for (const auto &[table, field] : memos) {
            QSqlQuery q(db.connection());
            // Identifiers go through Database::quote because table and field names carry accents
            // and "°".
            QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE \"N°Dossier\" = 2")
                               .arg(data::Database::quote(field), data::Database::quote(table))));
            QVERIFY2(q.next(), qPrintable(table));
            const QString memo = q.value(0).toString();
            // Each table must hold exactly one row for file 2, and that row must contain the lines
            // of all eight stations.
            QVERIFY2(!q.next(), qPrintable(table + QStringLiteral(" holds two records for the patient")));
            for (int s = 0; s < stations; ++s)
                QVERIFY2(memo.contains(QStringLiteral("POSTE%1\r\n").arg(s)),
                         qPrintable(table + u' ' + memo));
        }
    }

    void copy_mergesARecordTheSourceHoldsTwice()
    {
        const QString target =
            test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_network_merged"));
        data::Database from(data::DatabaseUrl::parse(m_url));
        // A source from before: the consultation records of patient 1, written on two workstations.
        from.exec(QStringLiteral("DROP INDEX \"CONSULT_un_par_dossier\""));
        from.exec(QStringLiteral(
            "INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (1, 'poste A')"));
        from.exec(QStringLiteral(
            "INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (1, 'poste B')"));
        data::Database to(data::DatabaseUrl::parse(target));
        QString log;
        QTextStream out(&log);
        // The report says whether the copy went through and lists the merged records. The log
        // receives the French account of each merge.
        const auto report = data::copyDatabase(from, to, patients::practiceTables(), false, out);
        QVERIFY2(report.ok, qPrintable(report.message + u'\n' + log));
        QCOMPARE(report.merged.size(), 1);
        QVERIFY2(log.contains(QStringLiteral("CONSULT.DB, dossier 1 : 2 enregistrements réunis en un")),
                 qPrintable(log));
        QSqlQuery q(to.connection());
        QVERIFY(q.exec(QStringLiteral("SELECT \"Consultation\" FROM \"CONSULT\"")));
        QVERIFY(q.next());
        // The merged memo joins both rows' text in insertion order with CRLF between them and no
        // CRLF after the last.
        QCOMPARE(q.value(0).toString(), QStringLiteral("poste A\r\nposte B"));
        QVERIFY(!q.next());
    }

    void sslMode_dependsOnWhereTheServerIs_data()
    {
        // Loopback hosts resolve to an empty mode and other hosts to require. An authority file
        // raises the mode to verify-full, and an explicit mode is kept even on loopback.
        // "127.0.0.1.example.org" is a name, not a loopback address.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("mode");
        QTest::newRow("loopback address") << u"postgresql://praxo@127.0.0.1:5432/cabinet"_qs << QString();
        QTest::newRow("localhost") << u"postgresql://praxo@localhost/cabinet"_qs << QString();
        QTest::newRow("IPv6 loopback") << u"postgresql://praxo@[::1]:5432/cabinet"_qs << QString();
        QTest::newRow("a name that only looks local")
            << u"postgresql://praxo@127.0.0.1.example.org/cabinet"_qs << u"require"_qs;
        QTest::newRow("server of the practice")
            << u"postgresql://praxo@192.168.1.10:5432/cabinet"_qs << u"require"_qs;
        QTest::newRow("with its authority")
            << u"postgresql://praxo@serveur/cabinet?sslrootcert=/etc/ca.crt"_qs << u"verify-full"_qs;
        QTest::newRow("chosen by the practice")
            << u"postgresql://praxo@serveur/cabinet?sslmode=verify-ca"_qs << u"verify-ca"_qs;
        QTest::newRow("loopback, verified")
            << u"postgresql://praxo@127.0.0.1/cabinet?sslmode=verify-full"_qs << u"verify-full"_qs;
    }
    void sslMode_dependsOnWhereTheServerIs()
    {
        QFETCH(QString, url);
        QFETCH(QString, mode);
        const data::DatabaseUrl parsed = data::DatabaseUrl::parse(url);
        QCOMPARE(parsed.effectiveSslMode(), mode);
        // The alias keeps what the practice chose, a certificate path with a space included.
        data::DatabaseUrl withPath = parsed;
        withPath.sslRootCert = QStringLiteral("/home/cabinet/autorité du cabinet.crt");
        const data::DatabaseUrl back = data::DatabaseUrl::parse(withPath.toString());
        QCOMPARE(back.sslRootCert, withPath.sslRootCert);
        QCOMPARE(back.sslMode, parsed.sslMode);
        QCOMPARE(back.host, parsed.host);
    }

    void serverElsewhere_isReachedOnlyEncrypted()
    {
        if (m_engine != Engine::PostgreSQL)
            QSKIP("server only");
        // This computer's own name reaches the test server but does not say loopback: it stands for a server
        // elsewhere on the practice's network.
        data::DatabaseUrl url = data::DatabaseUrl::parse(test::postgresAdminUrl());
        // Connecting first with encryption disabled checks that the host name reaches the server
        // at all. If it does not, the test is skipped.
        url.host = QSysInfo::machineHostName();
        url.sslMode = QStringLiteral("disable");
        try {
            data::Database plain(url);
        } catch (const data::DataError &e) {
            QSKIP(qPrintable(QStringLiteral("the host name does not reach the test server: ") + e.message()));
        }
        // With the mode cleared, the automatic mode applies, which is require for a host that is
        // not loopback.
        url.sslMode.clear();
        const QString authority = qEnvironmentVariable("PRAXO_TEST_PG_CA");
        // The test treats a missing PRAXO_TEST_PG_CA as a server without TLS, and expects the
        // connection to be refused with a message naming sslmode=require.
        if (authority.isEmpty()) {
            // A server without TLS is refused rather than sent the records in clear.
            try {
                data::Database db(url);
                QFAIL("connected in clear");
            } catch (const data::DataError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("sslmode=require")), qPrintable(e.message()));
            }
            return;
        }
        // pg_stat_ssl reports whether this session's own connection is encrypted.
        auto encrypted = [](data::Database &db) {
            QSqlQuery q(db.connection());
            return q.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")) &&
                   q.next() && q.value(0).toBool();
        };
        {
            // Under require the connection is encrypted even though the certificate is not
            // checked.
            data::Database db(url);
            QVERIFY(encrypted(db));
        }
        url.sslRootCert = authority; // verify-full: the server's certificate names this host and is signed
        {
            data::Database db(url);
            QVERIFY(encrypted(db));
        }
        // The system bundle does not hold the test server's authority, so verify-full must refuse
        // the connection, and the message names the mode.
        url.sslRootCert = QStringLiteral("/etc/ssl/certs/ca-certificates.crt"); // public authorities only
        try {
            data::Database db(url);
            QFAIL("a certificate signed by another authority was accepted");
        } catch (const data::DataError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("verify-full")), qPrintable(e.message()));
        }
    }

    // Eight processes run the first start at once on an empty database. Each must exit with 0, and
    // every practice table must exist afterwards.
    void firstStart_ofEightWorkstationsAtOnceOnAnEmptyDatabase()
    {
        const QString empty =
            test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_network_empty"));
        QList<QProcess *> procs;
        for (int s = 0; s < 8; ++s) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-start"), empty});
            procs << p;
        }
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        data::Database db(data::DatabaseUrl::parse(empty));
        for (const data::TableDef &t : patients::practiceTables())
            QVERIFY2(db.hasTable(t.name), qPrintable(t.name));
    }

    void copy_toTheOtherEngineAndBack()
    {
        if (test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        // The copy always goes to the engine that is not under test.
        const Engine other = m_engine == Engine::SQLite ? Engine::PostgreSQL : Engine::SQLite;
        const QString target =
            test::freshDatabaseUrl(other, m_home->path(), QStringLiteral("tst_network_copy"));
        {
            data::Database from(data::DatabaseUrl::parse(m_url));
            patients::PracticeTables tables(from);
            tables.openAll();
            // The accented note checks that the text survives the change of engine.
            notes::appendNoteLine(tables.consult(), QStringLiteral("Consultation"),
                                  QStringLiteral("Été : fièvre à 39°"));
            data::Database to(data::DatabaseUrl::parse(target));
            QString log;
            QTextStream out(&log);
            const auto report = data::copyDatabase(from, to, patients::practiceTables(), false, out);
            QVERIFY2(report.ok, qPrintable(report.message));
            // A second copy into a practice that holds patients is refused.
            const auto again = data::copyDatabase(from, to, patients::practiceTables(), false, out);
            QVERIFY(!again.ok);
        }
        data::Database to(data::DatabaseUrl::parse(target));
        patients::PracticeTables copied(to);
        copied.openAll();
        // The composed name stays empty because init never set it.
        QCOMPARE(copied.identity().text(QStringLiteral("NomPrénom")),
                 QString()); // composed name was never set
        QCOMPARE(copied.identity().text(QStringLiteral("Nom")), QStringLiteral("PREMIER"));
        QCOMPARE(copied.consult().text(QStringLiteral("Consultation")),
                 QStringLiteral("Été : fièvre à 39°\r\n"));
        // The counter value is copied too, so the next file number in the target is 2.
        QCOMPARE(to.incrementCounter(patients::practiceTable(patients::tables::Numero), patients::FileNumber),
                 2);
    }

    void unreachableServer_isNamedInTheMessage()
    {
        if (m_engine != Engine::PostgreSQL)
            QSKIP("server only");
        try {
            // Nothing listens on port 1, so the connection fails, and the message must name the
            // host and port.
            data::Database db(
                data::DatabaseUrl::parse(QStringLiteral("postgresql://praxo@127.0.0.1:1/cabinet")));
            QFAIL("opened");
        } catch (const data::DataError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("127.0.0.1:1")), qPrintable(e.message()));
            QVERIFY(e.message().startsWith(QStringLiteral("Impossible d'ouvrir la base de données praxo")));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The argument count and the first argument choose a child mode before any test runs. atoi
    // gives 0 for text that is not a number, and that means no files are created.
    if (argc == 5 && QByteArray(argv[1]) == "--workstation")
        return workstation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    if (argc == 5 && QByteArray(argv[1]) == "--details")
        return detailsWorkstation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  atof(argv[4]));
    if (argc == 3 && QByteArray(argv[1]) == "--first-start")
        return firstStart(QString::fromLocal8Bit(argv[2]));
    // Without a child mode, NetworkTest runs through test::execOnBothEngines.
    return test::execOnBothEngines<NetworkTest>(argc, argv);
}

#include "tst_network.moc"
