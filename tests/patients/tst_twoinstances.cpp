// Two instances of the program on one practice make new files at the same time: no number is given twice.
#include "TestEnvironment.h"
#include "data/Database.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

using namespace praxo;
using data::Engine;

class TwoInstancesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        const int each = 25;
        const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/newfile_worker");
        {
            // The practice exists before its workstations start.
            data::Database db(data::DatabaseUrl::parse(url));
            db.createSchema(patients::practiceTables());
        }

        QList<QProcess *> instances;
        for (const QString &tag : {QStringLiteral("POSTEA"), QStringLiteral("POSTEB")}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(worker, {url, QString::number(each), tag});
            instances << p;
        }
        for (QProcess *p : instances) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (QProcess *p : instances)
            p->write("go\n");
        for (QProcess *p : instances)
            QVERIFY(p->waitForBytesWritten(10000));

        QSet<qint64> given;
        QList<QList<qint64>> byInstance;
        for (QProcess *p : instances) {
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
        QVERIFY2(*aMin < *bMax && *bMin < *aMax,
                 qPrintable(QStringLiteral("the two instances did not overlap: %1 / %2")
                                .arg(QString::number(*aMin) + u'-' + QString::number(*aMax),
                                     QString::number(*bMin) + u'-' + QString::number(*bMax))));
        // Every number from 1 on was given once, and each file is stored under the number it showed.
        QCOMPARE(given.size(), 2 * each);
        QCOMPARE(*std::max_element(given.begin(), given.end()), qint64(2 * each));
        data::Database db(data::DatabaseUrl::parse(url));
        QSqlQuery q = db.query();
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"N°Dossier\") FROM donnees")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * each);
        QCOMPARE(q.value(1).toInt(), 2 * each);
        QVERIFY(q.exec(QStringLiteral("SELECT \"N°Dossier\" FROM \"NUMERO\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * each);
        QVERIFY(!q.next());
        qDeleteAll(instances);
    }
};

QTEST_GUILESS_MAIN(TwoInstancesTest)
#include "tst_twoinstances.moc"
