// Names that hold "%1" or "%2" (a file sent by a laboratory) are used as they are: a file name is filled in
// one pass, never by filling in what was filled in.
#include "TestEnvironment.h"
#include "followup/ResultInbox.h"
#include "followup/ResultSeries.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace praxo;
using namespace Qt::StringLiterals;

class NamesInMessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(u"QString::arg"_s)); }

    // A report file sent again under a name already put away gets a number; the name itself is kept.
    void archivedTwice_keepsItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second");
        QTest::newRow("ordinaire") << u"CR-NORD.hpr"_s << u"CR-NORD (2).hpr"_s;
        QTest::newRow("avec %1") << u"CR-%1.hpr"_s << u"CR-%1 (2).hpr"_s;
        QTest::newRow("avec %2 et %3") << u"labo %2%3.hpr"_s << u"labo %2%3 (2).hpr"_s;
    }
    void archivedTwice_keepsItsName()
    {
        QFETCH(QString, name);
        QFETCH(QString, second);
        test::TemporaryHome home;
        const QString url = test::freshDatabaseUrl(data::Engine::SQLite, home.path(), u"praxo"_s);
        data::Database db(data::DatabaseUrl::parse(url));
        db.createSchema(patients::practiceTables());
        const platform::FixedClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
        followup::ResultInbox inbox(db, clock, followup::ResultSeriesMap::builtIn());
        const QString folder = home.path() + u"/résultats"_s;
        QVERIFY(QDir().mkpath(folder + u"/archivés"_s));
        for (int sent = 0; sent < 2; ++sent) {
            QFile f(folder + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            followup::InboxFile file;
            file.path = f.fileName();
            file.name = name;
            QString error;
            QVERIFY2(inbox.archive(file, &error), qPrintable(error));
        }
        QCOMPARE(QDir(folder + u"/archivés"_s).entryList(QDir::Files, QDir::Name),
                 (QStringList{second, name}));
    }
};

QTEST_GUILESS_MAIN(NamesInMessagesTest)
#include "tst_namesinmessages.moc"
