// The acts table on real databases: added to an older practice, written by the tab's items and by the due
// list with the memo line in one write, read back with the memo's older lines, kept by a copy.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/Table.h"
#include "followup/DueItems.h"
#include "followup/FollowupTables.h"
#include "followup/VaccinationActs.h"
#include "followup/VaccinationCalendar.h"
#include "followup/Vaccinations.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;
using data::Engine;

// Checks the vaccination acts table on a fresh database for each test, on each engine that main
// runs it on; PostgreSQL tests are skipped when no admin URL is set. init builds a practice
// holding every table but the acts table, and each test then calls createSchema with the full
// list, which must add the missing table. Acts are written directly with insertAct, or through
// PracticeTables by recordDueItem and recordVaccination, which also append a line to the patient's
// vaccination memo; storedActs reads acts back by file number, and currentPatientFacts merges them
// with older memo lines. cleanup releases tables, database and temporary home in that order.
class VaccinationActsTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed for each instance; main builds one instance per engine.
    explicit VaccinationActsTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    std::unique_ptr<patients::PracticeTables> m_tables;
    // Fixed clock on 17/12/2026 at 10:00: the memo's date line and the reminder 16/01/2027 are
    // derived from it, as are the ages that decide what is due.
    platform::FixedClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(10, 0))};
    VaccinationCalendar m_calendar = VaccinationCalendar::builtIn();

    // Each test gets a new database inside the temporary home, for the engine under test.
    QString freshUrl(const QString &name) { return test::freshDatabaseUrl(m_engine, m_home->path(), name); }

    // The practice as it was before the acts table: every table but that one.
    void createOlderPractice(data::Database &db)
    {
        // Leaving out the acts table by name lets the tests check that a later createSchema adds
        // it.
        QList<data::TableDef> older;
        for (const data::TableDef &def : patients::practiceTables())
            if (def.name != patients::tables::Actes)
                older << def;
        db.createSchema(older);
    }

    void addPatient(double number, const QDate &birth, const QString &sexe)
    {
        // Adds one identity row, its birth date split into day, month and year columns; the file
        // number is a double, as memo() also locates it with 1.0.
        data::Table &id = m_tables->identity();
        id.insert();
        id.setValue(u"Nom"_qs, u"PETIT"_qs);
        id.setValue(u"Prénom"_qs, u"Zoé"_qs);
        id.setValue(u"NomPrénom"_qs, u"PETIT Zoé"_qs);
        id.setValue(patients::FileNumber, number);
        id.setValue(u"Jour"_qs, birth.day());
        id.setValue(u"Mois"_qs, birth.month());
        id.setValue(u"Année"_qs, birth.year());
        id.setValue(u"Sexe"_qs, sexe);
        id.post();
    }

    qint64 count(data::Database &db, const QString &sql)
    {
        // Gives the first column of the first row, or -1 when the query fails or returns no row,
        // so a failed count can never pass as an expected 0.
        QSqlQuery q = db.query();
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    QString memo()
    {
        // Opens a table object of its own on Ttt and reads the vaccination memo of file number 1;
        // an empty string when that patient has no row.
        data::Table t(*m_db, patients::practiceTable(patients::tables::Ttt));
        t.open();
        return t.locate(patients::FileNumber, 1.0) ? t.text(fields::Vaccinations) : QString();
    }

private Q_SLOTS:
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        // The built-in calendar must load, or the due-list test has no rules to apply.
        QVERIFY(!m_calendar.isEmpty());
        m_home = std::make_unique<test::TemporaryHome>();
        m_db =
            std::make_unique<data::Database>(data::DatabaseUrl::parse(freshUrl(u"tst_vaccinationacts"_qs)));
        createOlderPractice(*m_db);
    }
    void cleanup()
    {
        // The tables are built on the database, so they go first, and the database goes before its
        // home directory is removed.
        m_tables.reset();
        m_db.reset();
        m_home.reset();
    }

    void olderPractice_getsTheTableAtStart_andItsActsAreJournalled()
    {
        QVERIFY(!m_db->hasTable(patients::tables::Actes));
        // createSchema on the older practice must add the acts table it lacks.
        m_db->createSchema(patients::practiceTables());
        QVERIFY(m_db->hasTable(patients::tables::Actes));

        VaccinationAct act;
        act.date = QDate(2026, 12, 1);
        act.what = u"Hexavalent DTCaP-Hib-HepB"_qs;
        act.valences = splitValences(u"D;T;Ca;P;Hib;HepB"_qs);
        act.rule = u"HEXA"_qs;
        act.dose = 1;
        act.batch = u"AB1234"_qs;
        act.expiry = QDate(2027, 6, 30);
        act.route = u"IM"_qs;
        act.site = u"cuisse gauche"_qs;
        act.givenBy = u"Dr Martin"_qs;
        // A remark holding a semicolon and French quotes checks that such text is stored and read
        // back unchanged.
        act.remark = u"bien toléré; « pleurs »"_qs;
        insertAct(*m_db, 7, act);
        const QList<VaccinationAct> read = storedActs(*m_db, 7);
        QCOMPARE(read.size(), 1);
        const VaccinationAct &r = read.first();
        QCOMPARE(r.date, act.date);
        QCOMPARE(r.what, act.what);
        QCOMPARE(r.valences, act.valences);
        QCOMPARE(r.rule, act.rule);
        QCOMPARE(r.dose, 1);
        QCOMPARE(r.batch, act.batch);
        QCOMPARE(r.expiry, act.expiry);
        QCOMPARE(r.route, act.route);
        QCOMPARE(r.site, act.site);
        QCOMPARE(r.givenBy, act.givenBy);
        QCOMPARE(r.remark, act.remark);
        // Acts are kept per patient: file number 8 has none.
        QVERIFY(storedActs(*m_db, 8).isEmpty());
        // Writing the act must log at least one row for ACTES.DB in the JOURNAL table.
        QVERIFY(count(*m_db, u"SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Table\" = 'ACTES.DB'"_qs) > 0);
    }

    void tabItemsAndDueList_writeTheActAndTheMemoLine()
    {
        m_db->createSchema(patients::practiceTables());
        m_tables = std::make_unique<patients::PracticeTables>(*m_db);
        m_tables->openAll();
        // A two-month-old, with a vaccine recorded in the memo before the acts table.
        addPatient(1, QDate(2026, 10, 17), u"Feminin"_qs);
        m_tables->ttt().edit();
        // The older memo form: a CR LF, the date line, an empty line, then the vaccine line.
        m_tables->ttt().setValue(fields::Vaccinations, u"\r\n17/11/2026\r\n\r\nVaxigrip:1 injection"_qs);
        m_tables->ttt().post();

        // At two months old, two items are due, the hexavalent rule first.
        QList<DueItem> due = DueItems(m_calendar, m_clock).of(currentPatientFacts(*m_tables));
        QCOMPARE(due.size(), 2);
        QCOMPARE(due.first().rule->code, u"HEXA"_qs);
        // The batch number is passed with spaces around it and is stored trimmed as LOT-42.
        recordDueItem(*m_tables, due.first(), u" LOT-42 "_qs, m_clock);

        const VaccinationItem *tetavax = findVaccination(u"Tetavax", u"1 ère injection");
        QVERIFY(tetavax);
        // A tab item has no calendar rule; its act is stored with an empty rule and the single
        // valence t.
        recordVaccination(*m_tables, *tetavax, m_clock);

        // Both writes append under one date line for the clock's day: the due item's line gives
        // dose 1 of 3 and the batch, and the tab item's line adds a reminder one month on.
        QCOMPARE(memo(), u"\r\n17/11/2026\r\n\r\nVaxigrip:1 injection\r\n17/12/2026\r\n\r\n"
                         u"Hexavalent DTCaP-Hib-HepB : dose 1 sur 3, lot LOT-42\r\n"
                         u"Tetavax: 1 ère injection\r\nRappel le:16/01/2027\r\n"_qs);
        const QList<VaccinationAct> acts = storedActs(*m_db, 1);
        QCOMPARE(acts.size(), 2);
        QCOMPARE(acts.at(0).rule, u"HEXA"_qs);
        QCOMPARE(acts.at(0).dose, 1);
        QCOMPARE(acts.at(0).batch, u"LOT-42"_qs);
        QCOMPARE(acts.at(1).what, u"Tetavax: 1 ère injection"_qs);
        QCOMPARE(acts.at(1).valences, QStringList{u"t"_qs});
        QVERIFY(acts.at(1).rule.isEmpty());

        // The memo's line and the table's row of one act count once; the older line counts too.
        const PatientFacts facts = currentPatientFacts(*m_tables);
        // Three acts: the older Vaxigrip line plus the two recorded acts, each counted once
        // although it is both in the memo and in the table.
        QCOMPARE(facts.acts.size(), 3);
        due = DueItems(m_calendar, m_clock).of(facts);
        QCOMPARE(due.size(), 1);
        // With the first hexavalent dose given, only the pneumococcal rule remains due.
        QCOMPARE(due.first().rule->code, u"PNEUMO-NOURRISSON"_qs);
    }

    void noPatient_writesNeitherActNorLine()
    {
        m_db->createSchema(patients::practiceTables());
        m_tables = std::make_unique<patients::PracticeTables>(*m_db);
        m_tables->openAll();
        const VaccinationItem *mammo = findVaccination(u"mammo", u"Mammographie");
        // With no patient row, recordVaccination throws DataError and the acts table stays empty.
        QVERIFY_THROWS_EXCEPTION(data::DataError, recordVaccination(*m_tables, *mammo, m_clock));
        QCOMPARE(count(*m_db, u"SELECT COUNT(*) FROM \"ACTES\""_qs), 0);
    }

    void copy_keepsTheActs()
    {
        m_db->createSchema(patients::practiceTables());
        // Fields in declaration order: dose 0, batch X9, expiry 01/09/2026, with route, site,
        // giver and remark left empty.
        VaccinationAct act{QDate(2026, 3, 2), u"Grippe"_qs, {u"grippe"_qs}, u"GRIPPE"_qs, 0,        u"X9"_qs,
                           QDate(2026, 9, 1), QString(),    QString(),      QString(),    QString()};
        insertAct(*m_db, 3, act);
        data::Database to(data::DatabaseUrl::parse(freshUrl(u"tst_vaccinationacts_copy"_qs)));
        QString log;
        QTextStream out(&log);
        // copyDatabase copies the practice tables into a second fresh database, writing its log
        // into the string shown on failure.
        const data::CopyReport report = data::copyDatabase(*m_db, to, patients::practiceTables(), false, out);
        QVERIFY2(report.ok, qPrintable(report.message + log));
        const QList<VaccinationAct> copied = storedActs(to, 3);
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.first().batch, u"X9"_qs);
        QCOMPARE(copied.first().expiry, QDate(2026, 9, 1));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs the test class once per database engine.
    return test::execOnBothEngines<VaccinationActsTest>(argc, argv);
}

#include "tst_vaccinationacts.moc"
