// The patient as the print commands read him from the practice tables: sex, birth date and the latest
// weight and height of the follow-up series; a weight asked before printing is stored as that day's entry.
#include "../notes/NotesFixture.h"

#include "app/PracticeAdapters.h"
#include "notes/MeasurementSeries.h"

using namespace praxo;
using data::Engine;
using prescriptions::DatedMeasure;

// Each test function gets a new fixture holding one patient, so weights and identity fields
// written by one test never reach the next.
class PracticePatientTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed per instance; main hands this class to test::execOnBothEngines, and init
    // uses the engine both to decide whether to skip and to build the fixture.
    explicit PracticePatientTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Built in init and released in cleanup, so it is null between test functions.
    std::unique_ptr<test::NotesFixture> f;

    // Day, month and year are written as three separate strings, so a combination that is no
    // calendar date can still be stored; the incomplete-birth-date rows depend on that.
    void setBirth(const QString &jour, const QString &mois, const QString &annee, const QString &sexe)
    {
        data::Table &id = f->tables->identity();
        id.setValue(QStringLiteral("Jour"), jour);
        id.setValue(QStringLiteral("Mois"), mois);
        id.setValue(QStringLiteral("Année"), annee);
        id.setValue(QStringLiteral("Sexe"), sexe);
        // Posting before any PracticePatient is built from the tables, as every test here does, is
        // what makes these values visible to it.
        id.post();
    }

private Q_SLOTS:
    void init()
    {
        // Without a database for this engine, each test function is skipped rather than failed.
        if (!test::NotesFixture::available(m_engine))
            QSKIP("PRAXO_TEST_PG_URL is not set");
        f = std::make_unique<test::NotesFixture>(m_engine, QStringLiteral("tst_practicepatient"));
        // The 9 is the same patient number that recordWeight_storedAsThatDaysEntry passes to
        // f->stored to read back the raw series.
        f->addPatient(QStringLiteral("PETIT"), QStringLiteral("Zoé"), 9);
    }
    void cleanup() { f.reset(); }

    // A checked identity prints its birth names; any other prints the sort name the doctor sees.
    void nameOnPage_birthNamesOnceTheIdentityIsChecked_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("birthName");
        QTest::addColumn<QString>("printed");
        // A provisional identity prints the sort name even though a birth name is set.
        QTest::newRow("provisional") << QStringLiteral("Provisoire") << QStringLiteral("GRAND")
                                     << QStringLiteral("PETIT Zoé");
        QTest::newRow("validated") << QStringLiteral("Validée") << QStringLiteral("GRAND")
                                   << QStringLiteral("GRAND Zoé");
        // A validated identity with no birth name falls back to the sort name instead of printing
        // an empty name.
        QTest::newRow("validated, no birth name")
            << QStringLiteral("Validée") << QString() << QStringLiteral("PETIT Zoé");
    }
    void nameOnPage_birthNamesOnceTheIdentityIsChecked()
    {
        QFETCH(QString, status);
        QFETCH(QString, birthName);
        QFETCH(QString, printed);
        data::Table &id = f->tables->identity();
        // In the last row this writes a null string, which is what makes the fallback row differ
        // from the validated one.
        id.setValue(patients::fields::NomNaissance, birthName);
        id.setValue(patients::fields::PrenomsNaissance, QStringLiteral("Zoé Marie"));
        id.setValue(patients::fields::StatutIdentite, status);
        id.post();
        const app::PracticePatient patient(*f->tables);
        // The sort name stays the same in all three rows; only nameOnPage depends on the identity
        // status.
        QCOMPARE(patient.nomPrenom(), QStringLiteral("PETIT Zoé"));
        QCOMPARE(patient.nameOnPage(), printed);
    }

    void facts_fromIdentityAndSeries()
    {
        setBirth(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("2001"), QStringLiteral("Feminin"));
        // The later weight is appended first and the earlier one second, so facts must pick the
        // entry with the latest date, not the last one appended.
        notes::appendSeriesEntry(f->tables->stat(), QStringLiteral("Poids"), QDate(2005, 1, 20),
                                 QStringLiteral("15"));
        notes::appendSeriesEntry(f->tables->stat(), QStringLiteral("Poids"), QDate(2004, 6, 1),
                                 QStringLiteral("13"));
        notes::appendSeriesEntry(f->tables->stat(), QStringLiteral("Taille"), QDate(2005, 1, 20),
                                 QStringLiteral("101"));

        const app::PracticePatient patient(*f->tables);
        const prescriptions::PatientFacts facts = patient.facts();
        QCOMPARE(facts.sexe, QStringLiteral("Feminin"));
        QCOMPARE(facts.birth, QDate(2001, 1, 5));
        // The later-dated weight of 15 wins over 13, even though 13 was appended after it.
        QCOMPARE(facts.weight, (DatedMeasure{QDate(2005, 1, 20), QStringLiteral("15")}));
        QCOMPARE(facts.height, (DatedMeasure{QDate(2005, 1, 20), QStringLiteral("101")}));
    }

    void facts_incompleteBirthDateGivesNone_data()
    {
        QTest::addColumn<QString>("jour");
        QTest::addColumn<QString>("mois");
        QTest::addColumn<QString>("annee");
        QTest::newRow("no day") << QString() << QStringLiteral("3") << QStringLiteral("1948");
        // A two-digit year is expected to give no birth date: the year is not widened to four
        // digits.
        QTest::newRow("two-digit year")
            << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("48");
        // Day and month are each in range on their own, but the date does not exist, so birth must
        // come out invalid.
        QTest::newRow("31 February") << QStringLiteral("31") << QStringLiteral("2") << QStringLiteral("1990");
    }
    void facts_incompleteBirthDateGivesNone()
    {
        QFETCH(QString, jour);
        QFETCH(QString, mois);
        QFETCH(QString, annee);
        setBirth(jour, mois, annee, QStringLiteral("Masculin"));
        const app::PracticePatient patient(*f->tables);
        QVERIFY(!patient.facts().birth.isValid());
        // No series entry was written for this patient, so weight tests false as well.
        QVERIFY(!patient.facts().weight);
    }

    void recordWeight_storedAsThatDaysEntry()
    {
        setBirth(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("2001"), QStringLiteral("Feminin"));
        notes::appendSeriesEntry(f->tables->stat(), QStringLiteral("Poids"), QDate(2005, 1, 20),
                                 QStringLiteral("15"));
        app::PracticePatient patient(*f->tables);
        // The value is kept as text, decimal comma included; it is not converted to a number.
        patient.recordWeight(QDate(2005, 3, 12), QStringLiteral("16,5"));
        // The stored series is a run of date and value pairs, each part followed by a carriage
        // return, with the date as day/month/year; the new pair comes after the existing one.
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Poids"), 9),
                 QStringLiteral("20/01/2005\r15\r12/03/2005\r16,5\r"));
        // The same object reports the new weight right away, since its date is later than the
        // earlier entry's.
        QCOMPARE(patient.facts().weight, (DatedMeasure{QDate(2005, 3, 12), QStringLiteral("16,5")}));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The process exit code is whatever execOnBothEngines returns after running the class on each
    // engine.
    return test::execOnBothEngines<PracticePatientTest>(argc, argv);
}

#include "tst_practicepatient.moc"
