// Two instances of the program on one practice: no number is given twice, a patient's detail records are
// created once whichever workstation comes first, and a value refused as changed elsewhere is not written by
// a move.
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

using namespace praxo;
using data::Engine;

namespace {

// One real praxo32 main window in a process of its own, driven by the commands of station_worker.
class Station
{
public:
    // The worker gets the practice URL as its only argument and the offscreen platform, so its
    // window runs without a display.
    explicit Station(const QString &url)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/station_worker"), {url});
    }
    // Closing the worker's input ends its commands. If it is still running after 20 seconds it is
    // killed, so the test cannot hang.
    ~Station()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }
    // Waits up to a minute for each chunk until a full line arrives. On silence it returns "no
    // answer: " followed by the worker's error output, which then shows in the failed comparison.
    QString readLine()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return QStringLiteral("no answer: ") +
                       QString::fromLocal8Bit(m_process.readAllStandardError());
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // The answer: "ok" and what the doctor was told, or the text asked for.
    QString send(const QString &command)
    {
        // One command per line and one answer per line. Each send waits for its answer, so
        // commands to two stations are strictly ordered by the test.
        m_process.write(command.toUtf8() + '\n');
        m_process.waitForBytesWritten(10000);
        return readLine();
    }

private:
    QProcess m_process;
};

QString storedText(const QString &url, const QString &table, const QString &field, double number)
{
    data::Database db(data::DatabaseUrl::parse(url));
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"N°Dossier\" = ?")
                  .arg(data::Database::quote(field), data::Database::quote(table)));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// A practice with one patient and nothing else: no detail record yet.
QString onePatientPractice(Engine engine, const QString &folder, const QString &name)
{
    // The patient is posted by hand, so the file-number counter is advanced once here to stay in
    // step with the one number already used.
    const QString url = test::freshDatabaseUrl(engine, folder, name);
    data::Database db(data::DatabaseUrl::parse(url));
    db.createSchema(patients::practiceTables());
    patients::PracticeTables tables(db);
    tables.openAll();
    data::Table &ident = tables.identity();
    ident.insert();
    ident.setValue(patients::FileNumber, 1.0);
    ident.setValue(QStringLiteral("Nom"), QStringLiteral("MARTIN"));
    ident.setValue(QStringLiteral("Prénom"), QStringLiteral("Paul"));
    ident.setValue(QStringLiteral("NomPrénom"), QStringLiteral("MARTIN Paul"));
    ident.setValue(QStringLiteral("Année"), 1950.0);
    ident.setValue(QStringLiteral("Profession"), QStringLiteral("retraité"));
    ident.post();
    db.incrementCounter(patients::practiceTable(patients::tables::Numero), patients::FileNumber);
    return url;
}

} // namespace

class TwoInstancesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test takes its engine from a data row and skips PostgreSQL when no server URL is set.
    void newFiles_atTheSameTime_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
    }
    void newFiles_atTheSameTime()
    {
        QFETCH(Engine, engine);
        if (engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        test::TemporaryHome home;
        const QString url =
            test::freshDatabaseUrl(engine, home.practice(), QStringLiteral("tst_twoinstances"));
        // Each of the two workers creates 25 new files, so 50 numbers are expected in all.
        const int each = 25;
        const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/newfile_worker");
        {
            // The practice exists before its workstations start.
            data::Database db(data::DatabaseUrl::parse(url));
            db.createSchema(patients::practiceTables());
        }

        QList<QProcess *> instances;
        // Two workers, each with its own tag on the command line, parented to the test object and
        // deleted at the end.
        for (const QString &tag : {QStringLiteral("POSTEA"), QStringLiteral("POSTEB")}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(worker, {url, QString::number(each), tag});
            instances << p;
        }
        // Every worker must print "ready" before either gets "go", so both begin numbering at
        // about the same moment.
        for (QProcess *p : instances) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (QProcess *p : instances)
            p->write("go\n");
        for (QProcess *p : instances)
            QVERIFY(p->waitForBytesWritten(10000));

        // given holds every number seen from both workers, to catch one given twice. byInstance
        // keeps each worker's own list for the overlap check.
        QSet<qint64> given;
        QList<QList<qint64>> byInstance;
        for (QProcess *p : instances) {
            // Each worker has up to four minutes, must exit with 0, and must print exactly one
            // number per line, 25 lines in all.
            QVERIFY(p->waitForFinished(240000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const QList<QByteArray> lines = p->readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(lines.size(), each);
            byInstance.append(QList<qint64>());
            for (const QByteArray &line : lines) {
                const qint64 n = line.toLongLong();
                QVERIFY2(n > 0, line.constData());
                QVERIFY2(!given.contains(n), qPrintable(QStringLiteral("number %1 given twice").arg(n)));
                given.insert(n);
                byInstance.last() << n;
            }
        }
        // The two really numbered at the same time: their numbers are interleaved, not two blocks.
        const auto [aMin, aMax] = std::minmax_element(byInstance[0].begin(), byInstance[0].end());
        const auto [bMin, bMax] = std::minmax_element(byInstance[1].begin(), byInstance[1].end());
        // The ranges overlap when each minimum is below the other's maximum. A 1–49 and B 2–50
        // pass, while A 1–25 and B 26–50 fail because 26 is not below 25.
        QVERIFY2(*aMin < *bMax && *bMin < *aMax,
                 qPrintable(QStringLiteral("the two instances did not overlap: %1 / %2")
                                .arg(QString::number(*aMin) + u'-' + QString::number(*aMax),
                                     QString::number(*bMin) + u'-' + QString::number(*bMax))));
        // Every number from 1 on was given once, and each file is stored under the number it showed.
        QCOMPARE(given.size(), 2 * each);
        // Fifty distinct positive numbers whose largest is 50 can only be 1 to 50, each given
        // once.
        QCOMPARE(*std::max_element(given.begin(), given.end()), qint64(2 * each));
        data::Database db(data::DatabaseUrl::parse(url));
        QSqlQuery q = db.query();
        // The identity table must hold fifty rows with fifty distinct file numbers, so each number
        // shown was stored exactly once.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"N°Dossier\") FROM donnees")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * each);
        QCOMPARE(q.value(1).toInt(), 2 * each);
        // The counter table has a single row, left at the last number given.
        QVERIFY(q.exec(QStringLiteral("SELECT \"N°Dossier\" FROM \"NUMERO\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * each);
        QVERIFY(!q.next());
        qDeleteAll(instances);
    }

    void detailRecords_startedOnBothWorkstations_areOne_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
    }
    void detailRecords_startedOnBothWorkstations_areOne()
    {
        QFETCH(Engine, engine);
        if (engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        test::TemporaryHome home;
        const QString url =
            onePatientPractice(engine, home.practice(), QStringLiteral("tst_twoinstances_details"));
        // Both show the patient, who has no consultation record yet, before either writes.
        Station a(url), b(url);
        QCOMPARE(a.readLine(), QStringLiteral("ready"));
        QCOMPARE(b.readLine(), QStringLiteral("ready"));
        // A switches to tab 1 and types a note ending in a newline, which the command protocol
        // spells as backslash-n, then presses PageDown.
        QCOMPARE(a.send(QStringLiteral("tab 1")), QStringLiteral("ok"));
        QCOMPARE(a.send(QStringLiteral("type consul note du poste A\\n")), QStringLiteral("ok"));
        QCOMPARE(a.send(QStringLiteral("key PageDown")), QStringLiteral("ok"));
        // B's tab change finds A's record and shows A's note; B's note goes after it.
        QCOMPARE(b.send(QStringLiteral("tab 1")), QStringLiteral("ok"));
        // B's window must show A's note, so B's tab found the record A created instead of making a
        // second one.
        QCOMPARE(b.send(QStringLiteral("text consul")), QStringLiteral("note du poste A\\n"));
        QCOMPARE(b.send(QStringLiteral("type consul note du poste B")), QStringLiteral("ok"));
        QCOMPARE(b.send(QStringLiteral("key PageDown")), QStringLiteral("ok"));
        // After A moves back, A's window shows both notes, with B's after A's.
        QCOMPARE(a.send(QStringLiteral("key PageUp")), QStringLiteral("ok"));
        QCOMPARE(a.send(QStringLiteral("text consul")), QStringLiteral("note du poste A\\nnote du poste B"));

        data::Database db(data::DatabaseUrl::parse(url));
        // Only the consultation table gets a record. The three others must stay empty for patient
        // 1, although both stations showed the patient.
        for (const QString &table : {patients::tables::Consult, patients::tables::Ante, patients::tables::Ttt,
                                     patients::tables::Stat}) {
            QSqlQuery q = db.query();
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"N°Dossier\" = 1")
                               .arg(data::Database::quote(table))));
            QVERIFY(q.next());
            // One record where both typed; none where nobody did (a look at the patient makes none).
            const int expected = table == patients::tables::Consult ? 1 : 0;
            QVERIFY2(q.value(0).toInt() == expected,
                     qPrintable(table + QStringLiteral(": %1 records").arg(q.value(0).toInt())));
        }
        // The stored text holds the line break as CR LF, while the stations answer with
        // backslash-n.
        QCOMPARE(storedText(url, patients::tables::Consult, QStringLiteral("Consultation"), 1),
                 QStringLiteral("note du poste A\r\nnote du poste B"));
    }

    void conflictGivenUp_isNotWrittenByAMove_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("stored");
        // "then" is the key B presses after the refusal, and "stored" is the profession expected
        // afterwards. A move drops B's refused edit, while F10 writes it.
        QTest::newRow("SQLite, moving on") << Engine::SQLite << u"PageDown"_qs << u"boulanger"_qs;
        QTest::newRow("SQLite, validating again") << Engine::SQLite << u"F10"_qs << u"plombier"_qs;
        QTest::newRow("PostgreSQL, moving on") << Engine::PostgreSQL << u"PageDown"_qs << u"boulanger"_qs;
        QTest::newRow("PostgreSQL, moving back") << Engine::PostgreSQL << u"PageUp"_qs << u"boulanger"_qs;
        QTest::newRow("PostgreSQL, validating again") << Engine::PostgreSQL << u"F10"_qs << u"plombier"_qs;
    }
    void conflictGivenUp_isNotWrittenByAMove()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, then);
        QFETCH(QString, stored);
        if (engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        test::TemporaryHome home;
        const QString url =
            onePatientPractice(engine, home.practice(), QStringLiteral("tst_twoinstances_conflict"));
        Station a(url), b(url);
        QCOMPARE(a.readLine(), QStringLiteral("ready"));
        QCOMPARE(b.readLine(), QStringLiteral("ready"));
        // The command's second space is typed into the field, so the word is appended to the
        // stored "retraité" and A's field becomes "retraité boulanger".
        QCOMPARE(a.send(QStringLiteral("type EditProfession  boulanger")), QStringLiteral("ok"));
        QCOMPARE(a.send(QStringLiteral("key F10")), QStringLiteral("ok Enregistrement Validé"));
        // B still holds the "retraité" it loaded, so its edit gives "retraité plombier", and its
        // F10 comes after A's save.
        QCOMPARE(b.send(QStringLiteral("type EditProfession  plombier")), QStringLiteral("ok"));
        const QString told = b.send(QStringLiteral("key F10"));
        QVERIFY2(told.contains(QStringLiteral("modifié sur un autre poste")) &&
                     told.contains(QStringLiteral("annulez-les en changeant de dossier")),
                 qPrintable(told));
        // B's refused save wrote nothing, so A's value stands.
        QCOMPARE(storedText(url, patients::tables::Donnees, QStringLiteral("Profession"), 1),
                 QStringLiteral("retraité boulanger"));

        // Whichever key was pressed, the reply must start with "ok" and carry no further conflict
        // message.
        const QString after = b.send(QStringLiteral("key ") + then);
        QVERIFY2(after.startsWith(QStringLiteral("ok")) && !after.contains(QStringLiteral("autre poste")),
                 qPrintable(after));
        QCOMPARE(storedText(url, patients::tables::Donnees, QStringLiteral("Profession"), 1),
                 QStringLiteral("retraité ") + stored);
        // The window shows what is stored.
        QCOMPARE(b.send(QStringLiteral("text EditProfession")), QStringLiteral("retraité ") + stored);
    }
};

QTEST_GUILESS_MAIN(TwoInstancesTest)
#include "tst_twoinstances.moc"
