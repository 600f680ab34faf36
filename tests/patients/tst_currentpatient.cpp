// The open patient: the one rule, what the doctor typed read before it is posted, the notes appended both or
// neither.
#include "PatientFixture.h"

#include "data/DataError.h"
#include "patients/CurrentPatient.h"

#include <QSqlQuery>
#include <QtTest>

using namespace praxo;
using data::Engine;
using patients::FileNumber;

class CurrentPatientTest : public QObject
{
    Q_OBJECT

public:
    explicit CurrentPatientTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::Practice> p;

    patients::CurrentPatient &current() { return p->tables->currentPatient(); }

    // Reads straight from the database rather than through a Table's buffer, so it sees only what
    // was posted. It returns the first row's value, or a null QString when the table has no rows.
    QString storedText(const QString &table, const QString &field)
    {
        QSqlQuery q = p->db->query();
        q.exec(QStringLiteral("SELECT %1 FROM %2")
                   .arg(data::Database::quote(field), data::Database::quote(table)));
        return q.next() ? q.value(0).toString() : QString();
    }

private Q_SLOTS:
    void init()
    {
        // Without a PostgreSQL server configured, the PostgreSQL run skips each test instead of
        // failing it.
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        // A fresh practice for each test, dropped again in cleanup, so no test sees another's
        // records.
        p = std::make_unique<test::Practice>(m_engine, QStringLiteral("tst_currentpatient"));
    }
    void cleanup() { p.reset(); }

    // isOpen follows the identity cursor's file number. It is false with no record and false for a
    // just-inserted record with no number. It becomes true once a number is set, even before
    // posting. It is false again after cancel or remove.
    void isOpen_oneRuleForEveryCursorState()
    {
        patients::CurrentPatient &patient = current();
        QVERIFY(!patient.isOpen());
        QVERIFY_THROWS_EXCEPTION(data::DataError, patient.requireOpen());
        try {
            // Repeats the call only to read the message; if requireOpen did not throw, the check
            // above has already failed.
            patient.requireOpen();
        } catch (const data::DataError &e) {
            QCOMPARE(e.message(), patients::CurrentPatient::notOpenMessage());
        }
        QCOMPARE(patient.identity().nomPrenom, QString());

        // A record just started has no file number yet: what is written then would belong to nobody.
        p->ident().insert();
        QVERIFY(!patient.isOpen());
        p->ident().setValue(FileNumber, 7.0);
        QVERIFY(patient.isOpen());
        // requireOpen hands back the open file number as a double.
        QCOMPARE(patient.requireOpen(), 7.0);
        p->ident().cancel();
        QVERIFY(!patient.isOpen());

        p->add(QStringLiteral("MARTIN"), QStringLiteral("Élise"), 3);
        QVERIFY(patient.isOpen());
        QCOMPARE(patient.requireOpen(), 3.0);
        p->ident().remove();
        QVERIFY(!patient.isOpen());
    }

    void reads_takeWhatIsTypedBeforeItIsPosted()
    {
        p->add(QStringLiteral("MARTIN"), QStringLiteral("Élise"), 3, 1971);
        // Boxes bound as the windows bind them: a memo box writes into its record only when asked to.
        struct Typed
        {
            data::Table &table;
            QString field, text;
        };
        const QList<Typed> typed{
            {p->ident(), QStringLiteral("Adresse"), QStringLiteral("12 rue des Lilas\r\n33000 Bordeaux")},
            {p->tables->ante(), QStringLiteral("Allergies médicamenteuses"), QStringLiteral("pénicilline")},
            {p->tables->stat(), QStringLiteral("Clearance"), QStringLiteral("42")},
        };
        // Each table is put in edit mode. The typed text reaches its record only when that table
        // emits aboutToPost. The lambda copies the Typed entry, so it keeps the table reference
        // and both strings after the loop.
        for (const Typed &t : typed) {
            t.table.edit();
            connect(&t.table, &data::Table::aboutToPost, this, [t] { t.table.setValue(t.field, t.text); });
        }
        // These reads can only see the typed texts if reading makes the tables emit aboutToPost.
        // The year, posted as the number 1971, comes back as "1971", without decimals.
        QCOMPARE(current().identity().adresse, typed[0].text);
        QCOMPARE(current().identity().annee, QStringLiteral("1971"));
        QCOMPARE(current().allergies(), typed[1].text);
        QCOMPARE(current().measures().clearance, typed[2].text);
        // Read, not validated.
        QCOMPARE(storedText(patients::tables::Donnees, QStringLiteral("Adresse")), QString());
        // The reads leave the record in edit mode: nothing was posted.
        QVERIFY(p->ident().isEditing());
    }

    void appendToNotes_storesBothOrNeither()
    {
        // With no open patient the append throws and no consultation row is made.
        QVERIFY_THROWS_EXCEPTION(data::DataError,
                                 current().appendToNotes(QStringLiteral("a"), QStringLiteral("b")));
        QCOMPARE(p->count(patients::tables::Consult), 0);

        p->add(QStringLiteral("MARTIN"), QStringLiteral("Élise"), 3);
        // On empty notes each stored text is exactly the text appended, its leading carriage
        // return included.
        current().appendToNotes(QStringLiteral("\rDOLIPRANE"), QStringLiteral("\rDOLIPRANE 500"));
        QCOMPARE(storedText(patients::tables::Consult, QStringLiteral("Consultation")),
                 QStringLiteral("\rDOLIPRANE"));
        QCOMPARE(storedText(patients::tables::Ttt, QStringLiteral("Traitement général")),
                 QStringLiteral("\rDOLIPRANE 500"));

        // Another workstation deletes the treatment record: the consultation line is not stored alone.
        QSqlQuery q = p->db->query();
        // Removes the treatment rows behind the Table's back, as another station would.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(patients::tables::Ttt))));
        QVERIFY_THROWS_EXCEPTION(data::DataError, current().appendToNotes(QStringLiteral("\rAMOXICILLINE"),
                                                                          QStringLiteral("\rAMOX")));
        // Both the stored consultation and the consult cursor's own buffer keep the earlier text.
        // The failed append is undone in memory as well as in the database.
        QCOMPARE(storedText(patients::tables::Consult, QStringLiteral("Consultation")),
                 QStringLiteral("\rDOLIPRANE"));
        QCOMPARE(p->tables->consult().text(QStringLiteral("Consultation")), QStringLiteral("\rDOLIPRANE"));
    }
};

int main(int argc, char **argv)
{
    // A core application is enough: no widget is shown in these tests.
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<CurrentPatientTest>(argc, argv);
}

#include "tst_currentpatient.moc"
