// The follow-up writes on real databases: vaccination entries, pregnancy dates and results recording.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Table.h"
#include "followup/FollowupTables.h"
#include "followup/Pregnancy.h"
#include "followup/Results.h"
#include "followup/Vaccinations.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;
using data::Engine;

class FollowupRecordsTest : public QObject
{
    Q_OBJECT

public:
    explicit FollowupRecordsTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    std::unique_ptr<patients::PracticeTables> m_tables;
    // Every date in the expected texts comes from this clock, never from the system time; today()
    // moves it.
    platform::FixedClock m_clock{QDateTime(QDate(2005, 3, 1), QTime(10, 0))};

    // Inserts and posts an identity record, leaving the identity cursor on it. The follow-up
    // functions act on that record as the current patient, as pregnancy_followsTheCurrentPatient
    // shows.
    void addPatient(double number, const QString &nom)
    {
        data::Table &id = m_tables->identity();
        id.insert();
        id.setValue(u"Nom"_qs, nom);
        id.setValue(u"Prénom"_qs, u"Anne"_qs);
        id.setValue(u"NomPrénom"_qs, nom + u" Anne"_qs);
        id.setValue(patients::FileNumber, number);
        id.setValue(u"Année"_qs, 1970);
        id.post();
    }

    // What another cursor reads from the database for patient `number`.
    QVariant stored(const QString &table, const QString &field, double number = 1)
    {
        // A separate cursor reads what was committed, not the shared tables' buffered record. The
        // "<no record>" marker makes a missing row fail the comparison visibly instead of matching
        // an empty expected value.
        data::Table t(*m_db, patients::practiceTable(table));
        t.open();
        if (!t.locate(patients::FileNumber, number))
            return QVariant(u"<no record>"_qs);
        return t.value(field);
    }
    int recordCount(const QString &table)
    {
        QSqlQuery q = m_db->query();
        q.exec(u"SELECT COUNT(*) FROM "_qs + data::Database::quote(table));
        q.next();
        return q.value(0).toInt();
    }
    // The arguments go day, month, year, the reverse of QDate's order.
    void today(int day, int month, int year)
    {
        m_clock.set(QDateTime(QDate(year, month, day), QTime(10, 0)));
    }
    // qFatal stops the whole run, so a mistyped group or item name cannot pass as a silent null.
    const VaccinationItem &vaccine(std::u16string_view group, std::u16string_view item)
    {
        const VaccinationItem *v = findVaccination(group, item);
        if (!v)
            qFatal("unknown vaccination item");
        return *v;
    }

private Q_SLOTS:
    // Each test starts from a new temporary home and an empty database with the practice schema,
    // holding only patient 1 (DURAND). The clock is reset to 01/03/2005 because several tests move
    // it forward. On PostgreSQL the test is skipped unless an admin URL is configured.
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        const QString url = test::freshDatabaseUrl(m_engine, m_home->path(), u"tst_followup_records"_qs);
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(url));
        m_db->createSchema(patients::practiceTables());
        m_tables = std::make_unique<patients::PracticeTables>(*m_db);
        m_tables->openAll();
        addPatient(1, u"DURAND"_qs);
        today(1, 3, 2005);
    }
    // Released in reverse order of creation: the tables were built on *m_db, and the database URL
    // points inside the temporary home.
    void cleanup()
    {
        m_tables.reset();
        m_db.reset();
        m_home.reset();
    }

    // Only the first entry of a day gets the blank-line-framed date heading; the second entry that
    // day is appended under it. The Pentacoq reminder, 31/03/2005, is 30 days after 01/03/2005,
    // while Vaxigrip carries no reminder line.
    void vaccination_firstEntriesOfADayShareOneHeading()
    {
        recordVaccination(*m_tables, vaccine(u"Pentacoq", u"1 ère injection"), m_clock);
        recordVaccination(*m_tables, vaccine(u"Vaxigrip", u"1 injection"), m_clock);
        const QString day1 =
            u"\r\n01/03/2005\r\n\r\nPentacoq: 1 ère injection (3 mois)\r\nRappel le:31/03/2005\r\n"
            u"Vaxigrip:1 injection\r\n"_qs;
        QCOMPARE(stored(u"TTT"_qs, fields::Vaccinations).toString(), day1);
        // Checked both in the database and in the shared cursor, so recordVaccination must leave
        // its in-memory record in step with what it wrote.
        QCOMPARE(m_tables->ttt().text(fields::Vaccinations), day1);
        // The patient's TTT.DB record came into being with its file number.
        QCOMPARE(stored(u"TTT"_qs, patients::FileNumber).toDouble(), 1.0);

        // The same item twice in a row is written twice; the next day gets its own heading.
        today(1, 1, 2005 + 1);
        recordVaccination(*m_tables, vaccine(u"Tetavax", u"rappel 1 an"), m_clock);
        recordVaccination(*m_tables, vaccine(u"Tetavax", u"rappel 1 an"), m_clock);
        const QString entry = u"Tetavax: rappel 1 an\r\nProchain rappel le:30/12/2015\r\n"_qs;
        QCOMPARE(stored(u"TTT"_qs, fields::Vaccinations).toString(),
                 day1 + u"\r\n01/01/2006\r\n\r\n"_qs + entry + entry);
    }

    // The memo already ends with a line holding today's date, so recordVaccination adds no
    // heading. The entry follows after a single CRLF, and here it has no trailing break.
    void vaccination_handTypedDateLineMeansNoHeading()
    {
        data::Table &ttt = m_tables->ttt();
        ttt.edit();
        ttt.setValue(fields::Vaccinations, u"BCG\r\n01/03/2005"_qs);
        ttt.post();
        recordVaccination(*m_tables, vaccine(u"mammo", u"Mammographie"), m_clock);
        QCOMPARE(stored(u"TTT"_qs, fields::Vaccinations).toString(),
                 u"BCG\r\n01/03/2005\r\nMammographie\r\nà refaire le:31/12/2006"_qs);
    }

    // With no identity record there is no current patient. recordVaccination must throw DataError
    // rather than create an orphan TTT row, which the zero row count confirms.
    void vaccination_withoutPatientWritesNothing()
    {
        m_tables->identity().remove();
        QVERIFY(!m_tables->identity().hasRecord());
        QVERIFY(!m_tables->currentPatient().isOpen());
        QVERIFY_THROWS_EXCEPTION(data::DataError,
                                 recordVaccination(*m_tables, vaccine(u"Monovax", u"1 injection"), m_clock));
        QCOMPARE(recordCount(u"TTT"_qs), 0);
    }

    // The start of 10/01/2005 is 50 days before 01/03/2005, which is 7 whole weeks. The expected
    // term of 24/10/2005 is 287 days after the start.
    void pregnancy_startAndEnd()
    {
        QVERIFY(!isFollowed(storedPregnancyStart(*m_tables)));
        setPregnancyStart(*m_tables, QDate(2005, 1, 10));
        QCOMPARE(stored(u"stat"_qs, fields::PregnancyStart).toDate(), QDate(2005, 1, 10));
        QCOMPARE(stored(u"stat"_qs, patients::FileNumber).toDouble(), 1.0);
        const PregnancyDisplay shown = pregnancyDisplay(storedPregnancyStart(*m_tables), m_clock.today());
        QCOMPARE(shown.semaines, u"7"_qs);
        QCOMPARE(shown.terme, u"24/10/2005"_qs);

        // Ending writes the noPregnancyDate() marker rather than clearing the field, and the
        // display then shows no week count.
        endPregnancy(*m_tables);
        QCOMPARE(stored(u"stat"_qs, fields::PregnancyStart).toDate(), noPregnancyDate());
        QCOMPARE(storedPregnancyStart(*m_tables), noPregnancyDate());
        QVERIFY(pregnancyDisplay(storedPregnancyStart(*m_tables), m_clock.today()).semaines.isEmpty());
    }

    // Adding patient 2 moves the identity cursor, so the stat lookup follows it and finds no date.
    // Relocating patient 1 brings the stored date back.
    void pregnancy_followsTheCurrentPatient()
    {
        setPregnancyStart(*m_tables, QDate(2005, 2, 26));
        addPatient(2, u"MARTIN"_qs);
        QVERIFY(!storedPregnancyStart(*m_tables).isValid());
        QVERIFY(m_tables->identity().locate(patients::FileNumber, 1.0));
        QCOMPARE(storedPregnancyStart(*m_tables), QDate(2005, 2, 26));
    }

    void results_onlyHb()
    {
        // A clearance stored beforehand shows that an empty clearance box in TypedResults leaves
        // the field untouched.
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(fields::Clearance, u"85"_qs);
        stat.post();
        TypedResults typed;
        // Index 2 is the HB box, the third in resultBoxes order as the next test's expected memo
        // lists them.
        typed.values[2] = u"13.5"_qs;
        recordResults(*m_tables, typed, m_clock);

        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans).toString(), u"\r\n01/03/2005\r\n\r\nHB:13.5 g/l\r\n"_qs);
        // The stat series uses lone CR separators as date, CR, value, CR, while the ANTE memo uses
        // CRLF.
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs).toString(), u"01/03/2005\r13.5\r"_qs);
        for (const ResultBox &box : resultBoxes) {
            if (box.field == u"Hb")
                continue;
            QVERIFY2(stored(u"stat"_qs, toQString(box.field)).toString().isEmpty(),
                     qPrintable(toQString(box.field)));
        }
        QCOMPARE(stored(u"stat"_qs, fields::Clearance).toString(), u"85"_qs);
        QCOMPARE(stat.text(u"Hb"_qs), u"01/03/2005\r13.5\r"_qs);
    }

    // The eight boxes are written in resultBoxes order, each with its unit. The second day's comma
    // decimal "4,6" is stored verbatim, so values are not parsed.
    void results_everyBoxInOrderAndTheClearance()
    {
        TypedResults typed;
        typed.values = {u"4.5"_qs, u"7000"_qs, u"13"_qs,   u"6.1"_qs,
                        u"12"_qs,  u"100"_qs,  u"0.95"_qs, u"2.10"_qs};
        typed.clearance = u"123456789012"_qs;
        recordResults(*m_tables, typed, m_clock);
        today(2, 3, 2005);
        // Resetting typed also empties the clearance, which the final check relies on.
        typed = {};
        typed.values[0] = u"4,6"_qs;
        recordResults(*m_tables, typed, m_clock);

        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans).toString(),
                 u"\r\n01/03/2005\r\n\r\nGR:4.5 M/mm3\r\nGB:7000 /mm3\r\nHB:13 g/l\r\nHBA1c:6.1 %\r\nVs:12 à "
                 u"1 h\r\n"
                 u"TP:100\r\nGlyc.:0.95 g/l\r\nChol:2.10 g/l\r\n\r\n02/03/2005\r\n\r\nGR:4,6 M/mm3\r\n"_qs);
        QCOMPARE(stored(u"stat"_qs, u"GR"_qs).toString(), u"01/03/2005\r4.5\r02/03/2005\r4,6\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Glycémies"_qs).toString(), u"01/03/2005\r0.95\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Chol"_qs).toString(), u"01/03/2005\r2.10\r"_qs);
        // Kept to ten characters, and kept when a later validation leaves the box empty.
        QCOMPARE(stored(u"stat"_qs, fields::Clearance).toString(), u"1234567890"_qs);
    }

    // Unlike vaccinations, every validation writes its own heading, even a second one on the same
    // day or one with all boxes empty.
    void results_twiceOnTheSameDayGivesTwoHeadings()
    {
        recordResults(*m_tables, TypedResults{}, m_clock);
        TypedResults typed;
        typed.values[5] = u"35"_qs;
        recordResults(*m_tables, typed, m_clock);
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans).toString(),
                 u"\r\n01/03/2005\r\n\r\n\r\n01/03/2005\r\n\r\nTP:35\r\n"_qs);
        // The first validation, with every box empty, still made the measures record.
        QCOMPARE(stored(u"stat"_qs, patients::FileNumber).toDouble(), 1.0);
    }

    void results_keepAHandEditOfTheWeightBox()
    {
        // The stat edits are left unposted. The stored values afterwards show that recordResults
        // posts them together with its own changes.
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(fields::Poids, u"01/02/2005\r\n71\r\n"_qs);
        // A series edited by hand down to its last value, without the final break.
        stat.setValue(u"GR"_qs, u"01/02/2005\r\n4.1"_qs);
        TypedResults typed;
        typed.values[0] = u"4.4"_qs;
        recordResults(*m_tables, typed, m_clock);
        QCOMPARE(stored(u"stat"_qs, fields::Poids).toString(), u"01/02/2005\r\n71\r\n"_qs);
        // Because the hand-edited GR series ends without a break, a CR is inserted before the new
        // date/value pair. The untyped Poids box keeps its CRLF text unchanged.
        QCOMPARE(stored(u"stat"_qs, u"GR"_qs).toString(), u"01/02/2005\r\n4.1\r01/03/2005\r4.4\r"_qs);
    }

    // Deleting the ANTE row behind the open cursor makes recordResults fail part-way. The checks
    // then show no stat row was created, the cursor lost the Hb value and is out of edit state, so
    // the partial writes were rolled back.
    void results_failureWritesNothing()
    {
        // The results memo's record is deleted by another workstation after this one read it.
        data::Table &ante = m_tables->ante();
        ante.edit();
        ante.setValue(fields::Bilans, u"ancien"_qs);
        ante.post();
        m_db->exec(u"DELETE FROM "_qs + data::Database::quote(u"ANTE"_qs));

        TypedResults typed;
        typed.values[2] = u"13"_qs;
        typed.clearance = u"60"_qs;
        QVERIFY_THROWS_EXCEPTION(data::DataError, recordResults(*m_tables, typed, m_clock));
        QCOMPARE(recordCount(u"stat"_qs), 0);
        QVERIFY(m_tables->stat().text(u"Hb"_qs).isEmpty());
        QVERIFY(!m_tables->stat().isEditing());

        // Nothing is left half-done: the next validation works from a clean state.
        ante.refresh();
        recordResults(*m_tables, typed, m_clock);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs).toString(), u"01/03/2005\r13\r"_qs);
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans).toString(), u"\r\n01/03/2005\r\n\r\nHB:13 g/l\r\n"_qs);
    }
};

// execOnBothEngines builds one FollowupRecordsTest per database engine and runs the slots for
// each.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<FollowupRecordsTest>(argc, argv);
}

#include "tst_followup_records.moc"
