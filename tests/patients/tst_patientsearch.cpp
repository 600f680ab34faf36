// The search grid on both engines: nearest match while typing, the window of rows around the cursor, OK's
// values.
#include "PatientFixture.h"

#include "patients/PatientSearch.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace praxo;
using data::Engine;
using patients::PatientSearch;

// Runs against the one engine given to its constructor; init skips the PostgreSQL run when no
// server URL is set, and every test builds its own PatientSearch on the practice database.
class PatientSearchTest : public QObject
{
    Q_OBJECT

public:
    explicit PatientSearchTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Rebuilt in init and released in cleanup, so each test function starts from a new practice
    // named tst_patientsearch with no patients.
    std::unique_ptr<test::Practice> p;

    // Forty patients "NOM00 Prénom" .. "NOM39 Prénom", numbered 100 .. 139 in reverse name order.
    void addForty()
    {
        // All forty inserts share one write transaction, committed before any test builds a
        // PatientSearch. Patient i gets number 139 − i and birth year 1900 + i, so NOM00 is 139
        // and NOM39 is 100.
        data::WriteTransaction tx(*p->db);
        for (int i = 0; i < 40; ++i)
            p->add(QStringLiteral("NOM%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Prénom"), 139 - i,
                   1900 + i);
        tx.commit();
    }

    // Column 1 is the "Nom et Prénom" column, as columnsAndRows checks.
    static QString name(PatientSearch &s, int row) { return s.index(row, 1).data().toString(); }
    static QString currentName(PatientSearch &s) { return name(s, s.currentRow()); }
    static QStringList names(PatientSearch &s)
    {
        QStringList out;
        for (int r = 0; r < s.rowCount(); ++r)
            out << name(s, r);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        p = std::make_unique<test::Practice>(m_engine, QStringLiteral("tst_patientsearch"));
    }
    void cleanup() { p.reset(); }

    // With no patient, searching and moving must leave the grid empty, the current row at -1 and
    // nothing chosen, rather than failing.
    void emptyPractice_hasNoRowAndNothingToChoose()
    {
        PatientSearch s(*p->db);
        s.activate();
        s.search(u"A"_qs);
        s.moveBy(3);
        s.moveToLast();
        QCOMPARE(s.rowCount(), 0);
        QCOMPARE(s.currentRow(), -1);
        QVERIFY(!s.chosen());
    }

    void columnsAndRows()
    {
        p->add(u"DUPONT"_qs, u"Jean"_qs, 12, 1961);
        // The birth date spreads over three columns titled "Date", "de" and "Naissance", which
        // hold the day, month and year. Day and month are set here on the patient just added.
        p->ident().setValue(u"Jour"_qs, 5);
        p->ident().setValue(u"Mois"_qs, 3);
        p->ident().post();
        PatientSearch s(*p->db);
        QStringList titles;
        for (int c = 0; c < s.columnCount(); ++c)
            titles << s.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
                 (QStringList{u"N°Dossier"_qs, u"Nom et Prénom"_qs, u"Date"_qs, u"de"_qs, u"Naissance"_qs}));
        QStringList row;
        for (int c = 0; c < s.columnCount(); ++c)
            row << s.index(0, c).data().toString();
        QCOMPARE(row, (QStringList{u"12"_qs, u"DUPONT Jean"_qs, u"5"_qs, u"3"_qs, u"1961"_qs}));
        // The name cell is shown but cannot be edited from the grid.
        QVERIFY(!(s.flags(s.index(0, 1)) & Qt::ItemIsEditable));
    }

    // Each row runs with a ten-row window over the forty patients. "row" is where the cursor
    // lands, which is 0 unless the match is among the last nine names.
    void typing_goesToTheNearestNameAndShowsItFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("row");
        QTest::newRow("exact") << u"NOM05 Prénom"_qs << u"NOM05 Prénom"_qs << 0;
        QTest::newRow("prefix, any case") << u"nom1"_qs << u"NOM10 Prénom"_qs << 0;
        QTest::newRow("before every name") << u"A"_qs << u"NOM00 Prénom"_qs << 0;
        // Near the end the window is filled with the names above, so the grid has no empty rows.
        QTest::newRow("near the end") << u"NOM35"_qs << u"NOM35 Prénom"_qs << 5;
        QTest::newRow("after every name") << u"Z"_qs << u"NOM39 Prénom"_qs << 9;
    }
    void typing_goesToTheNearestNameAndShowsItFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(int, row);
        addForty();
        PatientSearch s(*p->db);
        s.setWindowRows(10);
        // The spy is made after setWindowRows, so only the emissions caused by search are counted:
        // exactly one, carrying the new row.
        QSignalSpy moved(&s, &PatientSearch::currentRowChanged);
        s.search(typed);
        // Typing switches the cursor to name order, whatever order it had before.
        QCOMPARE(s.cursor().order(), QStringList{u"NomPrénom"_qs});
        QCOMPARE(s.rowCount(), 10);
        QCOMPARE(s.currentRow(), row);
        QCOMPARE(currentName(s), current);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.last().at(0).toInt(), row);
        QCOMPARE(s.chosen()->nomPrenom, current);
        // The top row is the match itself, or NOM30 when fewer than ten names follow it. For
        // "NOM35", mid(3, 2) gives 35 and qMin(35, 30) gives 30, so NOM30 is on top and NOM35 is
        // on row 5.
        QCOMPARE(
            name(s, 0),
            QStringLiteral("NOM%1 Prénom").arg(qMin(current.mid(3, 2).toInt(), 30), 2, 10, QLatin1Char('0')));
    }

    void typing_aBirthName_findsThePatientUnderTheNameUsed()
    {
        addForty();
        p->add(u"BLANC"_qs, u"Mimi"_qs, 200, 1970);
        // Only her birth name is Roux, so "rou" can find her through that field and not through
        // the name used.
        p->ident().setValue(patients::fields::NomNaissance, u"Roux"_qs);
        p->ident().post();
        PatientSearch s(*p->db);
        s.activate();
        s.search(u"rou"_qs);
        QCOMPARE(currentName(s), u"BLANC Mimi"_qs);
        QCOMPARE(s.chosen()->number, 200.0);
        // A name used that begins with the text comes first.
        s.search(u"nom3"_qs);
        QCOMPARE(currentName(s), u"NOM30 Prénom"_qs);
        // Neither: the nearest name used, as before (the last, all being before the text).
        s.search(u"ROUZ"_qs);
        QCOMPARE(currentName(s), u"NOM39 Prénom"_qs);
    }

    // An empty text is ignored: the cursor stays on the patient found by the previous search.
    void emptyText_doesNothing()
    {
        addForty();
        PatientSearch s(*p->db);
        s.search(u"NOM20"_qs);
        s.search(QString());
        QCOMPARE(currentName(s), u"NOM20 Prénom"_qs);
    }

    void moves_slideTheWindowWithTheCursor()
    {
        addForty();
        PatientSearch s(*p->db);
        s.setWindowRows(5);
        // Traced with five rows: NOM10 lands on row 0, and moving four keeps the window at
        // NOM10–NOM14. The next step shows NOM11–NOM15 with NOM15 on the last row.
        s.search(u"NOM10"_qs);
        s.moveBy(4);
        QCOMPARE(s.currentRow(), 4);
        QCOMPARE(name(s, 0), u"NOM10 Prénom"_qs);
        s.moveBy(1); // past the bottom row: the window slides, the record stays at the bottom
        QCOMPARE(s.currentRow(), 4);
        QCOMPARE(currentName(s), u"NOM15 Prénom"_qs);
        QCOMPARE(name(s, 0), u"NOM11 Prénom"_qs);
        s.moveBy(-4);
        QCOMPARE(s.currentRow(), 0);
        s.moveBy(-1); // past the top row
        QCOMPARE(s.currentRow(), 0);
        QCOMPARE(names(s), (QStringList{u"NOM10 Prénom"_qs, u"NOM11 Prénom"_qs, u"NOM12 Prénom"_qs,
                                        u"NOM13 Prénom"_qs, u"NOM14 Prénom"_qs}));
        // A page is the window height, five patients. From NOM10, one page forward reaches NOM15
        // and two pages back reach NOM05, which lands on row 0, so row 3 then holds NOM08.
        s.movePage(1);
        QCOMPARE(currentName(s), u"NOM15 Prénom"_qs);
        s.movePage(-2);
        QCOMPARE(currentName(s), u"NOM05 Prénom"_qs);
        s.moveToRow(3);
        QCOMPARE(currentName(s), u"NOM08 Prénom"_qs);
        // The database cursor follows the grid, so choosing a row also positions the record read
        // through cursor().
        QCOMPARE(s.cursor().text(u"NomPrénom"_qs), u"NOM08 Prénom"_qs);
        s.moveToLast();
        QCOMPARE(s.currentRow(), 4);
        QCOMPARE(currentName(s), u"NOM39 Prénom"_qs);
        QVERIFY(!s.hasRecordAfter());
        QVERIFY(s.hasRecordBefore());
        // Moves past either end stop on the first or last patient instead of wrapping around or
        // emptying the grid.
        s.moveBy(10); // nothing after the last
        QCOMPARE(currentName(s), u"NOM39 Prénom"_qs);
        s.moveToFirst();
        QCOMPARE(s.currentRow(), 0);
        QCOMPARE(currentName(s), u"NOM00 Prénom"_qs);
        QVERIFY(!s.hasRecordBefore());
        QVERIFY(s.hasRecordAfter());
        s.moveBy(-3);
        QCOMPARE(currentName(s), u"NOM00 Prénom"_qs);
    }

    void browseOrder_untilTheFirstKeystroke()
    {
        p->add(u"DUPONT"_qs, u"Jean"_qs, 9);
        p->add(u"DUPONT"_qs, u"Jean"_qs, 3);
        p->add(u"ALLAIN"_qs, u"Luc"_qs, 5);
        PatientSearch s(*p->db);
        // Before any search the cursor keeps browseOrder. The expected rows put ALLAIN first and
        // the two identical "DUPONT Jean" by number, 3 before 9.
        QCOMPARE(s.cursor().order(), patients::browseOrder());
        QStringList numbers;
        for (int r = 0; r < s.rowCount(); ++r)
            numbers << s.index(r, 0).data().toString();
        QCOMPARE(numbers, (QStringList{u"5"_qs, u"3"_qs, u"9"_qs}));
        // Row 2 is the second DUPONT, so chosen() must give its split name parts and the number 9.
        s.moveBy(2);
        const auto chosen = s.chosen();
        QVERIFY(chosen);
        QCOMPARE(chosen->nomPrenom, u"DUPONT Jean"_qs);
        QCOMPARE(chosen->nom, u"DUPONT"_qs);
        QCOMPARE(chosen->prenom, u"Jean"_qs);
        QCOMPARE(chosen->number, 9.0);
    }

    void activate_seesWhatAnotherWorkstationChanged()
    {
        p->add(u"BERNARD"_qs, u"Anne"_qs, 1);
        p->add(u"DUBOIS"_qs, u"Marc"_qs, 2);
        PatientSearch s(*p->db);
        s.search(u"DUBOIS"_qs);
        // A second connection, as another workstation would have, inserts CARON directly into the
        // identity table behind the open search.
        data::Database other(data::DatabaseUrl::parse(p->url));
        data::Table theirs(other, patients::practiceTable(patients::tables::Donnees));
        theirs.open();
        theirs.insert();
        theirs.setValue(u"Nom"_qs, u"CARON"_qs);
        theirs.setValue(u"Prénom"_qs, u"Léa"_qs);
        theirs.setValue(u"NomPrénom"_qs, u"CARON Léa"_qs);
        theirs.setValue(patients::FileNumber, 3);
        theirs.setValue(u"Année"_qs, 1990);
        theirs.post();
        // After activate, the grid shows the new row in its place between BERNARD and DUBOIS,
        // while the cursor stays on DUBOIS Marc.
        s.activate();
        QCOMPARE(names(s).mid(0, 3), (QStringList{u"BERNARD Anne"_qs, u"CARON Léa"_qs, u"DUBOIS Marc"_qs}));
        QCOMPARE(currentName(s), u"DUBOIS Marc"_qs);
        s.search(u"C"_qs);
        QCOMPARE(currentName(s), u"CARON Léa"_qs);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The application object exists before the tests run. The helper receives the test class,
    // whose constructor takes the engine to run on.
    return test::execOnBothEngines<PatientSearchTest>(argc, argv);
}

#include "tst_patientsearch.moc"
