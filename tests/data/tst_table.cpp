// The table layer on both engines: orders, moves, searches, posts, master-detail, the counter.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DuplicateRecords.h"
#include "data/Journal.h"
#include "data/MemoAppend.h"
#include "data/RecordPost.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace praxo;
using data::Engine;
using data::Table;

// Runs every test slot against the one engine given at construction. Each slot starts from an
// empty database that init builds and cleanup releases, so no test depends on data left by
// another.
class TableTest : public QObject
{
    Q_OBJECT

public:
    // main builds one instance per engine through execOnBothEngines. As a result, every
    // expectation below must hold on SQLite and on PostgreSQL alike.
    explicit TableTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Owns the temporary directory the database lives in. cleanup resets it only after m_db, so no
    // connection outlives its files.
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    // Kept so a test can open a second Database on the same data, standing for another
    // workstation. Child processes also receive it on their command line.
    QString m_url;

    // Shorthand for the practice schema's definition of the named table.
    const data::TableDef &def(const QString &name) { return patients::practiceTable(name); }

    // Inserts and posts one complete identity record. NomPrénom is built here as name, space,
    // first name, because the browse order and the searches below run on it. The year defaults so
    // that Année, a required field, is never left empty.
    void addPatient(Table &t, const QString &nom, const QString &prenom, double number, double year = 1960)
    {
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), prenom);
        t.setValue(QStringLiteral("NomPrénom"), nom + QLatin1Char(' ') + prenom);
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), year);
        // Several tests edit or read the record right after this call, so they rely on post
        // leaving the cursor on the record just stored.
        t.post();
    }

    // Collects NomPrénom of every record from first to last in the table's current order. An empty
    // table returns an empty list because first() finds no record. The do-while reads the current
    // record before advancing, and next() returning false ends the loop on the last one.
    QStringList walk(Table &t)
    {
        QStringList names;
        t.first();
        if (!t.hasRecord())
            return names;
        do
            names << t.text(QStringLiteral("NomPrénom"));
        while (t.next());
        return names;
    }

private Q_SLOTS:
    // PostgreSQL runs are skipped when no admin URL is configured. Otherwise each slot gets a
    // fresh home, a fresh database URL tagged with this test's name, and the full schema before
    // its body runs.
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        m_url = test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_table"));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        m_db->createSchema(patients::practiceTables());
    }

    // The database is released before the temporary home, so its connection closes while its files
    // still exist.
    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    // Checks that every table and every field of the definitions exists under exactly its designed
    // name. Then it checks that a second createSchema on a filled database leaves the rows in
    // place.
    void schema_keepsDesignedNames()
    {
        for (const auto &t : patients::practiceTables()) {
            QVERIFY2(m_db->hasTable(t.name), qPrintable(t.name));
            const QSqlRecord rec = m_db->connection().record(t.name);
            for (const auto &f : t.fields)
                QVERIFY2(rec.indexOf(f.name) >= 0, qPrintable(t.name + u'.' + f.name));
        }
        // Creating the schema again keeps the data.
        Table t(*m_db, def(QStringLiteral("Donnees.DB")));
        t.open();
        addPatient(t, QStringLiteral("MARTIN"), QStringLiteral("Paul"), 1);
        m_db->createSchema(patients::practiceTables());
        // Re-reads the record so the comparison sees what is stored after the second schema pass,
        // not the buffer.
        t.refresh();
        QCOMPARE(t.text(QStringLiteral("Nom")), QStringLiteral("MARTIN"));
    }

    // The browse order compares names with case and accents folded. ÉLOI sorts before EMERY, and
    // "émile x" and "Emile y" compare equal on the name, so the text after it decides.
    void browseOrder_foldsCaseAndAccents()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        // A freshly opened table with no rows reports empty before any insert.
        QVERIFY(t.isEmpty());
        addPatient(t, QStringLiteral("ZOLA"), QStringLiteral("Emile"), 1);
        addPatient(t, QStringLiteral("émile"), QStringLiteral("x"), 2);
        addPatient(t, QStringLiteral("Emile"), QStringLiteral("y"), 3);
        addPatient(t, QStringLiteral("EMERY"), QStringLiteral("Anne"), 4);
        addPatient(t, QStringLiteral("ÉLOI"), QStringLiteral("Jean"), 5);
        QCOMPARE(walk(t), (QStringList{u"ÉLOI Jean"_qs, u"EMERY Anne"_qs, u"émile x"_qs, u"Emile y"_qs,
                                       u"ZOLA Emile"_qs}));
    }

    // The two records share every name field, so only the file number separates them. Number 3
    // comes first although it was posted second.
    void sameSortName_isOrderedByNameFirstNameNumber()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        addPatient(t, QStringLiteral("DUPONT"), QStringLiteral("Jean"), 9);
        addPatient(t, QStringLiteral("DUPONT"), QStringLiteral("Jean"), 3);
        t.first();
        QCOMPARE(t.value(patients::FileNumber).toDouble(), 3.0);
        QVERIFY(t.next());
        QCOMPARE(t.value(patients::FileNumber).toDouble(), 9.0);
        // A move past the last record returns false and the cursor stays on that record instead of
        // leaving it.
        QVERIFY(!t.next());
        QCOMPARE(t.value(patients::FileNumber).toDouble(), 9.0);
        t.first();
        // Likewise, prior() on the first record returns false and keeps the first record current.
        QVERIFY(!t.prior());
        QCOMPARE(t.value(patients::FileNumber).toDouble(), 3.0);
    }

    // Each row gives the typed text and the NomPrénom expected after findNearest over the four
    // patients posted below. The sorted names are DUPONT Jean, DURAND Marie, EMILE Zoé, MARTIN
    // Paul. "B" falls before all of them, "zzz" after all of them, and an empty search lands on
    // the first.
    void nearestAndExactSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix") << u"dur"_qs << u"DURAND Marie"_qs;
        QTest::newRow("accent ignored") << u"ÉMI"_qs << u"EMILE Zoé"_qs;
        QTest::newRow("between") << u"B"_qs << u"DUPONT Jean"_qs;
        QTest::newRow("after every name gives the last") << u"zzz"_qs << u"MARTIN Paul"_qs;
        QTest::newRow("empty gives the first") << QString() << u"DUPONT Jean"_qs;
    }
    void nearestAndExactSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        addPatient(t, QStringLiteral("MARTIN"), QStringLiteral("Paul"), 1);
        addPatient(t, QStringLiteral("DUPONT"), QStringLiteral("Jean"), 2);
        addPatient(t, QStringLiteral("DURAND"), QStringLiteral("Marie"), 3);
        addPatient(t, QStringLiteral("EMILE"), QStringLiteral("Zoé"), 4);
        // The order is narrowed to NomPrénom alone, so findNearest takes a single key value.
        t.setOrder({QStringLiteral("NomPrénom")});
        // Lands on the first record whose key is at or after the typed text, with case and accents
        // folded. When no key is that large, it lands on the last record.
        t.findNearest({typed});
        QCOMPARE(t.text(QStringLiteral("NomPrénom")), expected);
    }

    // A successful findKey or locate moves the cursor. A failed one returns false and leaves the
    // cursor where it was: the checks after the misses still read patient 2.
    void findKeyAndLocate_leaveCursorWhenMissing()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        addPatient(t, QStringLiteral("MARTIN"), QStringLiteral("Paul"), 1);
        addPatient(t, QStringLiteral("DUPONT"), QStringLiteral("Jean"), 2);
        // The key values follow the table's default order: sort name, name, first name, then file
        // number, as sameSortName_isOrderedByNameFirstNameNumber relies on.
        QVERIFY(t.findKey({u"DUPONT Jean"_qs, u"DUPONT"_qs, u"Jean"_qs, 2.0}));
        QCOMPARE(t.text(patients::FileNumber), QStringLiteral("2"));
        QVERIFY(!t.findKey({u"DUPONT Jean"_qs, u"DUPONT"_qs, u"Jean"_qs, 7.0}));
        QVERIFY(!t.locate(patients::FileNumber, 99));
        QCOMPARE(t.text(patients::FileNumber), QStringLiteral("2"));
        QVERIFY(t.locate(patients::FileNumber, 1));
        QCOMPARE(t.text(QStringLiteral("Nom")), QStringLiteral("MARTIN"));
    }

    // One row per required field. The test body leaves that field empty and fills the others.
    void post_refusesEmptyRequiredField_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("Nom") << u"Nom"_qs;
        QTest::newRow("Prénom") << u"Prénom"_qs;
        QTest::newRow("Année") << u"Année"_qs;
    }
    // post must throw DataError with the French message naming the empty field. The table must
    // stay in Insert, so what was typed is not lost.
    void post_refusesEmptyRequiredField()
    {
        QFETCH(QString, missing);
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        t.insert();
        t.setValue(patients::FileNumber, 1);
        // Année takes a number and the two names take text, so only the field named by the row is
        // empty.
        for (const QString &f : {u"Nom"_qs, u"Prénom"_qs, u"Année"_qs})
            if (f != missing)
                t.setValue(f, f == u"Année"_qs ? QVariant(1970) : QVariant(u"X"_qs));
        try {
            t.post();
            QFAIL("post accepted");
        } catch (const data::DataError &e) {
            QCOMPARE(e.message(), QStringLiteral("Le champ '%1' doit avoir une valeur").arg(missing));
        }
        QCOMPARE(t.state(), Table::State::Insert);
    }

    // A 13-character value is stored cut to the field's 10 characters. refresh makes the check
    // read the stored row rather than the buffer.
    void textField_isCutToItsSize()
    {
        Table t(*m_db, def(patients::tables::Am));
        t.open();
        t.insert();
        t.setValue(QStringLiteral("Type d'AM"), QStringLiteral("0123456789ABC"));
        t.post();
        t.refresh();
        QCOMPARE(t.text(QStringLiteral("Type d'AM")), QStringLiteral("0123456789"));
    }

    // Consult follows Donnees by file number. setMaster is called before both tables open. Patient
    // 10 gets a note through an edit that starts an insert, and moving the master posts it.
    void detail_followsMasterAndTakesItsNumber()
    {
        Table ident(*m_db, def(patients::tables::Donnees));
        Table consult(*m_db, def(patients::tables::Consult));
        consult.setMaster(&ident, patients::FileNumber);
        ident.open();
        consult.open();
        addPatient(ident, QStringLiteral("AAA"), QStringLiteral("Un"), 10);
        addPatient(ident, QStringLiteral("BBB"), QStringLiteral("Deux"), 20);
        ident.first();
        // No consultation exists yet for any patient, so the detail has no record to show.
        QVERIFY(!consult.hasRecord());
        consult.edit(); // no record yet: starts one with the patient's number
        QCOMPARE(consult.state(), Table::State::Insert);
        consult.setValue(QStringLiteral("Consultation"), QStringLiteral("note de Un"));
        ident.next(); // the pending detail is posted before the move
        // Patient 20 has no consultation, which shows that the posted note went to patient 10
        // alone.
        QVERIFY(!consult.hasRecord());
        ident.first();
        QVERIFY(consult.hasRecord());
        QCOMPARE(consult.text(patients::FileNumber), QStringLiteral("10"));
        QCOMPARE(consult.text(QStringLiteral("Consultation")), QStringLiteral("note de Un"));
    }

    // The archive follows when used: a move reads nothing of it, so what it holds when archiving asks for it
    // is the record as stored then, and a change pending here still goes with the patient being left.
    void detailFollowingWhenUsed_readsTheRecordOnlyWhenAskedFor()
    {
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table ident(*m_db, def(patients::tables::Donnees));
        Table arch(*m_db, def(patients::tables::Arch));
        // With WhenUsed, moving the master does not read the detail. catchUp brings the detail in
        // line with the master's current record on demand.
        arch.setMaster(&ident, patients::FileNumber, Table::Follow::WhenUsed);
        ident.open();
        arch.open();
        addPatient(ident, QStringLiteral("AAA"), QStringLiteral("Un"), 10);
        addPatient(ident, QStringLiteral("BBB"), QStringLiteral("Deux"), 20);
        QVERIFY(ident.locate(patients::FileNumber, 10));
        // catchUp comes before edit so the edit applies to patient 10. The other connection later
        // finds the posted record under number 10.
        arch.catchUp();
        arch.edit();
        arch.setValue(QStringLiteral("Nomprénom"), QStringLiteral("AAA Un"));
        QVERIFY(ident.locate(patients::FileNumber, 20)); // the pending record is posted for patient 10
        QVERIFY(!arch.hasRecord());

        // A second connection sees what was posted for patient 10. It then writes a record for
        // patient 20 after the master has already moved there.
        Table theirs(other, def(patients::tables::Arch));
        theirs.open();
        QVERIFY(theirs.locate(patients::FileNumber, 10));
        QCOMPARE(theirs.text(QStringLiteral("Nomprénom")), QStringLiteral("AAA Un"));
        theirs.insert();
        theirs.setValue(patients::FileNumber, 20);
        theirs.setValue(QStringLiteral("Nomprénom"), QStringLiteral("écrit après le déplacement"));
        theirs.post();

        QVERIFY(!arch.hasRecord()); // nothing read by the move
        arch.catchUp();
        QVERIFY(arch.hasRecord());
        QCOMPARE(arch.text(QStringLiteral("Nomprénom")), QStringLiteral("écrit après le déplacement"));
        // The first catchUp here already matched the master, so further calls keep the buffer. The
        // local change typed between them survives the last call.
        arch.catchUp(); // current already: the buffer stays as it is
        arch.setValue(QStringLiteral("Nomprénom"), QStringLiteral("modifié ici"));
        arch.catchUp();
        QCOMPARE(arch.text(QStringLiteral("Nomprénom")), QStringLiteral("modifié ici"));
    }

    // refreshThenNext and refreshThenPrior re-read the current record, then move from where it now
    // sorts. currentChanged is emitted only once per call, and the detail follows the final
    // record.
    void refreshThenMove_announcesOnceFromTheStoredRecord()
    {
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table ident(*m_db, def(patients::tables::Donnees));
        Table consult(*m_db, def(patients::tables::Consult));
        consult.setMaster(&ident, patients::FileNumber);
        ident.open();
        consult.open();
        addPatient(ident, QStringLiteral("A"), QStringLiteral("a"), 1);
        addPatient(ident, QStringLiteral("B"), QStringLiteral("b"), 2);
        addPatient(ident, QStringLiteral("C"), QStringLiteral("c"), 3);
        QVERIFY(ident.locate(patients::FileNumber, 3));
        consult.edit();
        consult.setValue(QStringLiteral("Consultation"), QStringLiteral("note de C"));
        consult.post();

        QVERIFY(ident.locate(patients::FileNumber, 2));
        QSignalSpy announced(&ident, &Table::currentChanged);
        // From B the move reaches C, whose consultation the detail then shows.
        QVERIFY(ident.refreshThenNext());
        QCOMPARE(announced.count(), 1);
        QCOMPARE(ident.text(QStringLiteral("Nom")), QStringLiteral("C"));
        QCOMPARE(consult.text(QStringLiteral("Consultation")), QStringLiteral("note de C"));

        // Another workstation renames the patient shown: the move starts from where that record now sorts.
        QVERIFY(ident.locate(patients::FileNumber, 1));
        Table theirs(other, def(patients::tables::Donnees));
        theirs.open();
        QVERIFY(theirs.locate(patients::FileNumber, 1));
        theirs.setValue(QStringLiteral("Nom"), QStringLiteral("D"));
        theirs.setValue(QStringLiteral("NomPrénom"), QStringLiteral("D a"));
        theirs.post();
        announced.clear();
        // Record 1 was renamed to "D a" on the other connection, so it now sorts last. The call
        // returns false but still shows the renamed record.
        QVERIFY(!ident.refreshThenNext()); // nothing after "D a": the renamed record is shown, announced once
        QCOMPARE(announced.count(), 1);
        QCOMPARE(ident.text(QStringLiteral("Nom")), QStringLiteral("D"));
        announced.clear();
        // Moving back from "D a" reaches C, and the detail follows C again.
        QVERIFY(ident.refreshThenPrior());
        QCOMPARE(announced.count(), 1);
        QCOMPARE(ident.text(QStringLiteral("Nom")), QStringLiteral("C"));
        QCOMPARE(consult.text(QStringLiteral("Consultation")), QStringLiteral("note de C"));
    }

    // Removing a record moves to the following one, or to the preceding one when the removed
    // record was last. Removing B shows C, removing C shows A, and removing A empties the table.
    void remove_movesToFollowingThenPreceding()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        addPatient(t, QStringLiteral("A"), QStringLiteral("a"), 1);
        addPatient(t, QStringLiteral("B"), QStringLiteral("b"), 2);
        addPatient(t, QStringLiteral("C"), QStringLiteral("c"), 3);
        QVERIFY(t.locate(patients::FileNumber, 2));
        t.remove();
        QCOMPARE(t.text(QStringLiteral("Nom")), QStringLiteral("C"));
        t.remove();
        QCOMPARE(t.text(QStringLiteral("Nom")), QStringLiteral("A"));
        t.remove();
        QVERIFY(t.isEmpty());
    }

    // Cancelling an insert returns to the record that was current before the insert, here A from
    // first(), not to B.
    void cancel_ofInsert_returnsToPreviousRecord()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        addPatient(t, QStringLiteral("A"), QStringLiteral("a"), 1);
        addPatient(t, QStringLiteral("B"), QStringLiteral("b"), 2);
        t.first();
        t.insert();
        t.setValue(QStringLiteral("Nom"), QStringLiteral("NEW"));
        t.cancel();
        QCOMPARE(t.text(QStringLiteral("Nom")), QStringLiteral("A"));
    }

    // On a fresh database the counter returns 1, and each call returns one more. A second Database
    // on the same URL continues the same sequence, so the count is kept in the database rather
    // than in the object.
    void counter_startsAtOneAndOnlyGrows()
    {
        const auto &numero = def(patients::tables::Numero);
        QCOMPARE(m_db->incrementCounter(numero, patients::FileNumber), 1);
        QCOMPARE(m_db->incrementCounter(numero, patients::FileNumber), 2);
        data::Database other(data::DatabaseUrl::parse(m_url));
        QCOMPARE(other.incrementCounter(numero, patients::FileNumber), 3);
        QCOMPARE(m_db->incrementCounter(numero, patients::FileNumber), 4);
    }

    // Four child processes draw 40 numbers each through countWorker. All 160 printed values must
    // be distinct and the largest must be 160. Since the counter starts at 1, that leaves exactly
    // 1 to 160, with none repeated or skipped.
    void counter_isAtomicAcrossProcesses()
    {
        const int workers = 4, each = 40;
        QList<QProcess *> procs;
        for (int i = 0; i < workers; ++i) {
            // Runs this same executable with --count, which main routes to countWorker. Parenting
            // to the test object frees the process with it.
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--count"), m_url, QString::number(each)});
            procs << p;
        }
        QSet<qint64> seen;
        for (QProcess *p : procs) {
            // Each worker gets up to 60 seconds, and a non-zero exit code fails the test before
            // its output is trusted.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
            // countWorker prints one number per line. The trailing empty piece after the last
            // newline is skipped.
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (line.isEmpty())
                    continue;
                const qint64 n = line.toLongLong();
                QVERIFY2(!seen.contains(n), qPrintable(QStringLiteral("number %1 given twice").arg(n)));
                seen.insert(n);
            }
        }
        QCOMPARE(seen.size(), workers * each);
        QCOMPARE(*std::max_element(seen.begin(), seen.end()), qint64(workers * each));
    }

    // A post whose changed field was changed elsewhere since it was read throws ConflictError
    // once. The table stays in Edit with the typed value, and a second post stores it. Changes to
    // different fields on the two sides are both kept.
    void post_doesNotOverwriteAnotherWorkstationsChange()
    {
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table mine(*m_db, def(patients::tables::Donnees));
        Table theirs(other, def(patients::tables::Donnees));
        mine.open();
        addPatient(mine, QStringLiteral("A"), QStringLiteral("a"), 1);
        theirs.open();
        // theirs opens on the only record and changes the same field before mine posts. theirs
        // then posts first.
        theirs.setValue(QStringLiteral("Profession"), QStringLiteral("boulanger"));
        mine.setValue(QStringLiteral("Profession"), QStringLiteral("plombier"));
        theirs.post();
        QVERIFY_THROWS_EXCEPTION(data::ConflictError, mine.post());
        QCOMPARE(mine.state(), Table::State::Edit); // the doctor's text is still there
        QCOMPARE(mine.text(QStringLiteral("Profession")), QStringLiteral("plombier"));
        mine.post(); // told once, validating again applies it
        theirs.refresh();
        QCOMPARE(theirs.text(QStringLiteral("Profession")), QStringLiteral("plombier"));
        // Posting again from mine raises no conflict, because mine's own last post is the stored
        // state. This resets Profession for the second half of the test.
        mine.setValue(QStringLiteral("Profession"), QStringLiteral("boulanger"));
        mine.post();
        // A change to another field is not a conflict.
        mine.refresh();
        theirs.refresh();
        theirs.setValue(QStringLiteral("Téléphone"), QStringLiteral("01-02-03-04-05"));
        mine.setValue(QStringLiteral("Profession"), QStringLiteral("plombier"));
        theirs.post();
        mine.post();
        theirs.refresh();
        QCOMPARE(theirs.text(QStringLiteral("Profession")), QStringLiteral("plombier"));
        QCOMPARE(theirs.text(QStringLiteral("Téléphone")), QStringLiteral("01-02-03-04-05"));
    }

    // Both sides start from "base\r\n". When both only appended, theirs' lines come first and
    // mine's after, with no notice. When mine no longer starts with the base, mine's text goes
    // after theirs under a French separator line, and the doctor is told.
    void memoEditedOnTwoWorkstations_keepsBothTexts_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("told");
        QTest::newRow("both appended")
            << u"base\r\nA\r\n"_qs << u"base\r\nB\r\n"_qs << u"base\r\nB\r\nA\r\n"_qs << false;
        QTest::newRow("mine rewritten")
            << u"tout autre\r\n"_qs << u"base\r\nB\r\n"_qs
            << u"base\r\nB\r\n----- Texte saisi sur ce poste pendant qu'un autre poste "
               u"modifiait ces notes -----\r\ntout autre\r\n"_qs
            << true;
    }
    // a creates the record and b reads it on another connection. b posts first, then a posts over
    // it. a's post merges instead of throwing, and any notice arrives through conflictNotice.
    void memoEditedOnTwoWorkstations_keepsBothTexts()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, expected);
        QFETCH(bool, told);
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table a(*m_db, def(patients::tables::Consult));
        a.open();
        a.insert();
        a.setValue(patients::FileNumber, 1);
        a.setValue(QStringLiteral("Consultation"), u"base\r\n"_qs);
        a.post();
        Table b(other, def(patients::tables::Consult));
        b.open();
        QString notice;
        // The lambda captures notice by reference. The connection is tied to a, which is destroyed
        // before notice at the end of the slot.
        connect(&a, &Table::conflictNotice, this, [&](const QString &m) { notice = m; });
        a.setValue(QStringLiteral("Consultation"), mine);
        b.setValue(QStringLiteral("Consultation"), theirs);
        b.post();
        a.post();
        b.refresh();
        QCOMPARE(b.text(QStringLiteral("Consultation")), expected);
        QCOMPARE(!notice.isEmpty(), told);
    }

    // The post over another workstation's change, as a value: what was written, what was merged and what was
    // refused, with the French text the doctor is given. Only the fields changed here are guarded: another
    // field changed there is no conflict at all. The identity record is read by both; "there" is
    // posted first, then "here" goes through the post unit.
    void recordPost_outcomeOverAnotherWorkstationsChange_data()
    {
        QTest::addColumn<QString>("hereField");
        QTest::addColumn<QString>("hereValue");
        QTest::addColumn<QString>("thereField"); // empty: nobody else wrote
        QTest::addColumn<QString>("thereValue");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("profession"); // stored afterwards
        QTest::addColumn<QString>("message");    // part of the refusal's text
        using O = data::PostResult::Outcome;
        const QString prof = u"Profession"_qs, tel = u"Téléphone"_qs;
        // Four rows: nobody else wrote, which is stored; another field changed there, also stored;
        // the same value written there, merged; and a different value there, refused. In the
        // refused row the other value stays stored and the message names the field.
        QTest::newRow("alone") << prof << u"plombier"_qs << QString() << QString() << int(O::Stored)
                               << u"plombier"_qs << QString();
        QTest::newRow("another field there") << prof << u"plombier"_qs << tel << u"01-02-03-04-05"_qs
                                             << int(O::Stored) << u"plombier"_qs << QString();
        QTest::newRow("same value there") << prof << u"plombier"_qs << prof << u"plombier"_qs
                                          << int(O::Merged) << u"plombier"_qs << QString();
        QTest::newRow("another value there")
            << prof << u"plombier"_qs << prof << u"boulanger"_qs << int(O::Refused) << u"boulanger"_qs
            << u"l'avez ouvert (Profession)"_qs;
    }
    void recordPost_outcomeOverAnotherWorkstationsChange()
    {
        QFETCH(QString, hereField);
        QFETCH(QString, hereValue);
        QFETCH(QString, thereField);
        QFETCH(QString, thereValue);
        QFETCH(int, outcome);
        QFETCH(QString, profession);
        QFETCH(QString, message);
        const data::TableDef &donnees = def(patients::tables::Donnees);
        Table t(*m_db, donnees);
        t.open();
        addPatient(t, QStringLiteral("A"), QStringLiteral("a"), 1);
        // The record id and the values as read form the original image that RecordPost compares
        // against what is stored at the time of writing.
        qint64 id = t.recordId();
        QVariantList original;
        for (const data::FieldDef &f : donnees.fields)
            original << t.value(f.name);
        // The other workstation's connection is scoped to this block, so it is closed before the
        // post unit runs.
        if (!thereField.isEmpty()) {
            data::Database other(data::DatabaseUrl::parse(m_url));
            Table there(other, donnees);
            there.open();
            there.setValue(thereField, thereValue);
            there.post();
        }
        QVariantList values = original;
        // changed marks the one field edited here. The test expects the post to set refused[field]
        // in this list when it refuses.
        QList<bool> changed(donnees.fields.size(), false), refused(donnees.fields.size(), false);
        const int field = donnees.indexOf(hereField);
        values[field] = hereValue;
        changed[field] = true;
        data::PostResult result;
        {
            // The write is committed only when the post was not refused.
            data::WriteTransaction tx(*m_db);
            result = data::RecordPost(*m_db, donnees, {id, values, original, changed, refused}).update();
            if (!result.refused())
                tx.commit();
        }
        QCOMPARE(int(result.outcome), outcome);
        // The message must contain the row's expected fragment, and it must be empty exactly when
        // the row expects no message.
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        QCOMPARE(result.message.isEmpty(), message.isEmpty());
        QCOMPARE(refused[field], result.refused());
        t.refresh();
        QCOMPARE(t.text(QStringLiteral("Profession")), profession);
    }

    // The memo append alone, without the cursor: the same cases as through the table, the stored text and
    // the journal row the engine leaves, and the value the buffer is to take.
    void memoAppend_choosesOnTheStoredText_data() { appendStoredText_choosesOnTheStoredText_data(); }
    // Calls MemoAppend directly with the record id, the field index and file number 3. The
    // callback receives the end of the stored text and returns what to add. Here it encodes the
    // two flags, so the stored result shows what the engine saw. The latest journal entry must be
    // an append carrying the added text's hash and the new length in characters.
    void memoAppend_choosesOnTheStoredText()
    {
        QFETCH(QString, known);
        QFETCH(QVariant, theirs);
        QFETCH(QString, line);
        QFETCH(QString, stored);
        const QString field = QStringLiteral("Consultation");
        const data::TableDef &consult = def(patients::tables::Consult);
        Table mine(*m_db, consult);
        mine.open();
        mine.insert();
        mine.setValue(patients::FileNumber, 3);
        mine.setValue(field, known);
        mine.post();
        if (theirs.isValid()) {
            data::Database other(data::DatabaseUrl::parse(m_url));
            Table t(other, consult);
            t.open();
            t.setValue(field, theirs);
            t.post();
        }
        const data::MemoAppend::Appended added =
            data::MemoAppend(*m_db, consult, mine.recordId(), consult.indexOf(field), 3.0)
                .append(
                    known,
                    [](const data::StoredTextEnd &end) {
                        // For example, "[1 0]" means the stored text ends at a line start and does
                        // not hold the given line.
                        return QStringLiteral("[%1 %2]").arg(int(end.atLineStart)).arg(int(end.holdsLine));
                    },
                    line);
        QVERIFY(added.after.has_value());
        QCOMPARE(added.after->toString(), stored);
        mine.refresh();
        QCOMPARE(mine.text(field), stored);
        // QList::value(0) yields a default entry when the journal returns nothing, so the checks
        // fail rather than crash.
        const data::JournalEntry e = m_db->journal().forFileNumber(3, 1).value(0);
        QCOMPARE(e.action, data::journal::append());
        QCOMPARE(e.hash, data::textHash(added.text));
        QCOMPARE(e.lengthAfter, data::characterCount(stored));
    }

    // updateStoredText applies the function to the text as stored, not to the table's buffer.
    // mine's second call therefore builds on theirs' line, and all three lines end up in order.
    void updateStoredText_appliesToTheStoredText()
    {
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table ident(*m_db, def(patients::tables::Donnees));
        ident.open();
        addPatient(ident, QStringLiteral("A"), QStringLiteral("a"), 1);
        Table mine(*m_db, def(patients::tables::Consult));
        mine.setMaster(&ident, patients::FileNumber);
        mine.open();
        // Patient 1 has no consultation yet. The resulting text starts with this first line.
        mine.updateStoredText(QStringLiteral("Consultation"),
                              [](const QString &s) { return s + u"un\r\n"_qs; });
        Table identOther(other, def(patients::tables::Donnees));
        Table theirs(other, def(patients::tables::Consult));
        theirs.setMaster(&identOther, patients::FileNumber);
        identOther.open();
        theirs.open();
        // Both read "un"; each appends against what is stored, so neither line is lost.
        theirs.updateStoredText(QStringLiteral("Consultation"),
                                [](const QString &s) { return s + u"deux\r\n"_qs; });
        mine.updateStoredText(QStringLiteral("Consultation"),
                              [](const QString &s) { return s + u"trois\r\n"_qs; });
        QCOMPARE(mine.text(QStringLiteral("Consultation")), QStringLiteral("un\r\ndeux\r\ntrois\r\n"));
    }

    // The engine decides what is added from the stored text's end, even when this workstation's buffer is
    // behind; the buffer ends up showing what is stored, and the journal holds the append alone.
    void appendStoredText_choosesOnTheStoredText_data()
    {
        QTest::addColumn<QString>("known");   // stored and read by this workstation
        QTest::addColumn<QVariant>("theirs"); // then written by another workstation (null: nothing)
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stored");
        const QVariant none;
        // An empty stored text counts as being at a line start and holds no line.
        QTest::newRow("empty") << QString() << none << QString() << u"[1 0]"_qs;
        // CR LF, a lone CR and a lone LF each count as a line end.
        QTest::newRow("CR LF end") << u"a\r\n"_qs << none << QString() << u"a\r\n[1 0]"_qs;
        QTest::newRow("lone CR end") << u"a\r"_qs << none << QString() << u"a\r[1 0]"_qs;
        QTest::newRow("lone LF end") << u"a\n"_qs << none << QString() << u"a\n[1 0]"_qs;
        // A text ending in an ordinary character, here one outside the Basic Multilingual Plane,
        // is not at a line start.
        QTest::newRow("no end") << u"é🙂"_qs << none << QString() << u"é🙂[0 0]"_qs;
        // What the other workstation stored decides the flags, not this workstation's older
        // buffer.
        QTest::newRow("their line without end")
            << u"a\r\n"_qs << QVariant(u"a\r\nb"_qs) << QString() << u"a\r\nb[0 0]"_qs;
        // Rewritten elsewhere to the same size: the box's end is not taken for the stored one.
        QTest::newRow("their end, same size")
            << u"ab"_qs << QVariant(u"a\n"_qs) << QString() << u"a\n[1 0]"_qs;
        // In SQL LIKE, _ and % are wildcards and backslash is a common escape. These rows check
        // that such characters are taken literally when the engine examines the stored end.
        QTest::newRow("their end, after a wildcard")
            << u"a_"_qs << QVariant(u"a\n"_qs) << QString() << u"a\n[1 0]"_qs;
        QTest::newRow("wildcard end") << u"50 %"_qs << none << QString() << u"50 %[0 0]"_qs;
        QTest::newRow("backslash end") << u"C:\\"_qs << none << QString() << u"C:\\[0 0]"_qs;
        // Another workstation's emptied text and its NULL are both treated as an empty text: at a
        // line start.
        QTest::newRow("their emptied text") << u"a"_qs << QVariant(u""_qs) << QString() << u"[1 0]"_qs;
        QTest::newRow("their NULL") << u"a"_qs << QVariant(QMetaType::fromType<QString>()) << QString()
                                    << u"[1 0]"_qs;
        // The line argument matches one whole line of the stored text, so holdsLine is set.
        QTest::newRow("line held") << u"x\r\n17/12/2026\r\nDTP\r\n"_qs << none << u"17/12/2026"_qs
                                   << u"x\r\n17/12/2026\r\nDTP\r\n[1 1]"_qs;
        // The held line is found across an LF separator and regardless of case.
        QTest::newRow("line held, LF and case")
            << u"Note\nabc"_qs << none << u"NOTE"_qs << u"Note\nabc[0 1]"_qs;
        // The same characters inside a longer line do not count as holding the line.
        QTest::newRow("line only inside a line")
            << u"x17/12/2026\r\n"_qs << none << u"17/12/2026"_qs << u"x17/12/2026\r\n[1 0]"_qs;
        // Another workstation added the line without ending it, so the line is held but the text
        // is not at a line start.
        QTest::newRow("their heading") << u"x\r\n"_qs << QVariant(u"x\r\n17/12/2026"_qs) << u"17/12/2026"_qs
                                       << u"x\r\n17/12/2026[0 1]"_qs;
    }
    // After the append, the buffer shows the stored text. valueChanged fires exactly once for the
    // field and the table is not left editing. A separate Table confirms the stored value, and the
    // journal entry's lengths differ by the added text's size.
    void appendStoredText_choosesOnTheStoredText()
    {
        QFETCH(QString, known);
        QFETCH(QVariant, theirs);
        QFETCH(QString, line);
        QFETCH(QString, stored);
        const QString field = QStringLiteral("Consultation");
        Table mine(*m_db, def(patients::tables::Consult));
        mine.open();
        mine.insert();
        mine.setValue(patients::FileNumber, 3);
        mine.setValue(field, known);
        mine.post();
        if (theirs.isValid()) {
            data::Database other(data::DatabaseUrl::parse(m_url));
            Table t(other, def(patients::tables::Consult));
            t.open();
            t.setValue(field, theirs);
            t.post();
        }
        int changes = 0;
        // Adds one for each valueChanged naming the memo field, since the bool converts to 0 or 1.
        connect(&mine, &Table::valueChanged, this, [&](const QString &f) { changes += f == field; });
        const QString added = mine.appendStoredText(
            field,
            [](const data::StoredTextEnd &end) {
                return QStringLiteral("[%1 %2]").arg(int(end.atLineStart)).arg(int(end.holdsLine));
            },
            line);
        QCOMPARE(mine.text(field), stored);
        QCOMPARE(changes, 1);
        QVERIFY(!mine.isEditing());
        Table check(*m_db, def(patients::tables::Consult));
        check.open();
        QCOMPARE(check.text(field), stored);
        const data::JournalEntry e = m_db->journal().forFileNumber(3, 1).value(0);
        QCOMPARE(e.action, data::journal::append());
        QCOMPARE(e.hash, data::textHash(added));
        QCOMPARE(e.lengthAfter, data::characterCount(stored));
        QCOMPARE(e.lengthBefore, data::characterCount(stored) - added.size());
    }

    // What the doctor typed and did not validate is stored first, under the usual rules, then the lines.
    void appendStoredText_storesTheTypedTextFirst_data()
    {
        // In "alone", the typed lines are stored and then "added" follows directly, because the
        // typed text ends at a line start. In "their lines too", theirs' line goes before mine. In
        // "both rewrote", theirs stays first, the separator and the typed text follow, and "added"
        // is preceded by a line break.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("told");
        QTest::newRow("alone") << u"a\r\nmine\r\n"_qs << QVariant() << u"a\r\nmine\r\nadded"_qs << false;
        QTest::newRow("their lines too") << u"a\r\nmine\r\n"_qs << QVariant(u"a\r\ntheirs\r\n"_qs)
                                         << u"a\r\ntheirs\r\nmine\r\nadded"_qs << false;
        QTest::newRow("both rewrote") << u"rewritten"_qs << QVariant(u"b"_qs)
                                      << u"b\r\n----- Texte saisi sur ce poste pendant qu'un autre poste "
                                         u"modifiait ces notes -----\r\nrewritten\r\nadded"_qs
                                      << true;
    }
    // The record is stored as "a\r\n". The typed value is set but not posted, and it must go
    // through the usual merge before the appended text is added.
    void appendStoredText_storesTheTypedTextFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, theirs);
        QFETCH(QString, stored);
        QFETCH(bool, told);
        const QString field = QStringLiteral("Consultation");
        Table mine(*m_db, def(patients::tables::Consult));
        mine.open();
        mine.insert();
        mine.setValue(patients::FileNumber, 3);
        mine.setValue(field, u"a\r\n"_qs);
        mine.post();
        QString notice;
        connect(&mine, &Table::conflictNotice, this, [&](const QString &m) { notice = m; });
        mine.setValue(field, typed);
        if (theirs.isValid()) {
            data::Database other(data::DatabaseUrl::parse(m_url));
            Table t(other, def(patients::tables::Consult));
            t.open();
            t.setValue(field, theirs);
            t.post();
        }
        // A line break is prepended when the stored text does not end at a line start.
        mine.appendStoredText(field, [](const data::StoredTextEnd &end) {
            return end.atLineStart ? u"added"_qs : u"\r\nadded"_qs;
        });
        QCOMPARE(mine.text(field), stored);
        QCOMPARE(!notice.isEmpty(), told);
        Table check(*m_db, def(patients::tables::Consult));
        check.open();
        QCOMPARE(check.text(field), stored);
    }

    // The other connection removes the record inside its own scope. Appending to the now missing
    // record then throws ConflictError.
    void appendStoredText_deletedRecordIsAConflict()
    {
        Table mine(*m_db, def(patients::tables::Consult));
        mine.open();
        mine.insert();
        mine.setValue(patients::FileNumber, 3);
        mine.post();
        {
            data::Database other(data::DatabaseUrl::parse(m_url));
            Table t(other, def(patients::tables::Consult));
            t.open();
            t.remove();
        }
        QVERIFY_THROWS_EXCEPTION(data::ConflictError,
                                 mine.appendStoredText(QStringLiteral("Consultation"),
                                                       [](const data::StoredTextEnd &) { return u"x"_qs; }));
    }

    // Two programs append to the same memo at once: every line is kept whole, once, and the journal's
    // appends follow one another without a gap.
    void appendStoredText_twoProcessesLoseNothing()
    {
        // Seeds file 1 with "début". Its 5 characters are where the journal chain checked below
        // must begin.
        Table consult(*m_db, def(patients::tables::Consult));
        consult.open();
        consult.insert();
        consult.setValue(patients::FileNumber, 1);
        consult.setValue(QStringLiteral("Consultation"), u"début"_qs);
        consult.post();
        const int each = 25;
        QList<QProcess *> procs;
        // Two child processes, tagged A and B, each append 25 lines through appendWorker at the
        // same time.
        for (const QString &tag : {u"A"_qs, u"B"_qs}) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--append"), m_url, tag, QString::number(each)});
            procs << p;
        }
        for (QProcess *p : procs) {
            // Each worker gets up to two minutes. A non-zero exit, including appendWorker's 2 for
            // a missing record, fails the test.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        consult.refresh();
        // Splitting on CR LF gives the seed first and an empty piece last, because every appended
        // line ends with CR LF. Each middle piece must be a tag followed by digits, and each must
        // appear once.
        const QStringList lines = consult.text(QStringLiteral("Consultation")).split(u"\r\n"_qs);
        QCOMPARE(lines.first(), u"début"_qs);
        QCOMPARE(lines.last(), QString());
        QSet<QString> seen;
        for (const QString &l : lines.mid(1, lines.size() - 2)) {
            QVERIFY2(QRegularExpression(u"^[AB]\\d+$"_qs).match(l).hasMatch(), qPrintable(l));
            QVERIFY2(!seen.contains(l), qPrintable(l));
            seen.insert(l);
        }
        QCOMPARE(seen.size(), 2 * each);
        QList<data::JournalEntry> appends;
        // Only append entries are kept. Sorted by starting length, each must begin where the
        // previous one ended, from 5 up to the final length, so the appends neither overlap nor
        // leave a gap.
        for (const data::JournalEntry &e : m_db->journal().forFileNumber(1))
            if (e.action == data::journal::append())
                appends << e;
        QCOMPARE(appends.size(), 2 * each);
        std::sort(appends.begin(), appends.end(),
                  [](const auto &a, const auto &b) { return a.lengthBefore < b.lengthBefore; });
        qint64 length = 5;
        for (const data::JournalEntry &e : appends) {
            QCOMPARE(e.lengthBefore, length);
            length = e.lengthAfter;
        }
        QCOMPARE(length, data::characterCount(consult.text(QStringLiteral("Consultation"))));
    }

    // Two workstations show a patient with no record in a per-patient table; each starts one and posts it.
    void detailStartedOnTwoWorkstations_isOneRecord_data()
    {
        // Each row gives a per-patient table and field, the other workstation's value, mine, the
        // expected stored value, and whether mine's post is refused. An invalid "mine" means this
        // side sets nothing. Texts are joined, with CR LF added when the first lacks a break. A
        // differing "Type d'AM" is refused, and the other side's value stays.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QVariant>("mine");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("refused");
        const QString a = u"ligne du poste A\r\n"_qs, b = u"ligne du poste B\r\n"_qs;
        QTest::newRow("CONSULT") << u"CONSULT"_qs << u"Consultation"_qs << QVariant(a) << QVariant(b)
                                 << QVariant(a + b) << false;
        QTest::newRow("ANTE") << u"ANTE"_qs << u"Allergies médicamenteuses"_qs << QVariant(a) << QVariant(b)
                              << QVariant(a + b) << false;
        QTest::newRow("TTT, no line break") << u"TTT"_qs << u"Vaccinations"_qs << QVariant(u"DTP"_qs)
                                            << QVariant(u"ROR"_qs) << QVariant(u"DTP\r\nROR"_qs) << false;
        QTest::newRow("stat series") << u"stat"_qs << u"Poids"_qs << QVariant(u"01/02/2025\r70\r"_qs)
                                     << QVariant(u"01/02/2025\r71\r"_qs)
                                     << QVariant(u"01/02/2025\r70\r01/02/2025\r71\r"_qs) << false;
        QTest::newRow("ARCH") << u"ARCH"_qs << u"Consultation"_qs << QVariant(a) << QVariant(b)
                              << QVariant(a + b) << false;
        QTest::newRow("am, same scheme") << u"am"_qs << u"Type d'AM"_qs << QVariant(u"ALD"_qs)
                                         << QVariant(u"ALD"_qs) << QVariant(u"ALD"_qs) << false;
        QTest::newRow("am, another scheme") << u"am"_qs << u"Type d'AM"_qs << QVariant(u"ALD"_qs)
                                            << QVariant(u"CMU"_qs) << QVariant(u"ALD"_qs) << true;
        QTest::newRow("stat, the save step only") << u"stat"_qs << u"Clearance"_qs << QVariant(u"60"_qs)
                                                  << QVariant() << QVariant(u"60"_qs) << false;
    }
    // Both workstations show patient 7, who has no detail yet. theirs starts a record and posts it
    // first, then mine starts one. The result must be a single row seen under the same id by both,
    // with mine back in Browse.
    void detailStartedOnTwoWorkstations_isOneRecord()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, theirs);
        QFETCH(QVariant, mine);
        QFETCH(QVariant, stored);
        QFETCH(bool, refused);
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table identMine(*m_db, def(patients::tables::Donnees)),
            identTheirs(other, def(patients::tables::Donnees));
        Table detailMine(*m_db, def(table)), detailTheirs(other, def(table));
        detailMine.setMaster(&identMine, patients::FileNumber);
        detailTheirs.setMaster(&identTheirs, patients::FileNumber);
        identMine.open();
        addPatient(identMine, QStringLiteral("A"), QStringLiteral("a"), 7);
        identTheirs.open();
        detailMine.open();
        detailTheirs.open();
        QVERIFY(!detailMine.hasRecord() && !detailTheirs.hasRecord());

        detailTheirs.edit();
        detailTheirs.setValue(field, theirs);
        detailTheirs.post();
        detailMine.edit();
        if (mine.isValid())
            detailMine.setValue(field, mine);
        // When refused, post throws, the typed value stays shown, and postOnLeaving drops it, so
        // the stored value remains.
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(data::ConflictError, detailMine.post());
            QCOMPARE(detailMine.text(field), mine.toString()); // the doctor's choice is still shown
            detailMine.postOnLeaving();                        // and dropped by a move
        } else {
            detailMine.post();
        }
        QSqlQuery q = m_db->query();
        // Counts rows for file 7 directly in SQL with the table name quoted, bypassing the table
        // layer.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"N°Dossier\" = 7")
                           .arg(data::Database::quote(table))));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(detailMine.text(field), stored.toString());
        QCOMPARE(detailMine.state(), Table::State::Browse);
        detailTheirs.refresh();
        QCOMPARE(detailTheirs.text(field), stored.toString());
        QCOMPARE(detailTheirs.recordId(), detailMine.recordId());
    }

    // mine changed two fields, and only Profession was also changed elsewhere. After the refused
    // post, a move drops only Profession and stores Téléphone. Dropping the value emits
    // valueChanged for Profession, and a later change to it is posted normally.
    void move_dropsOnlyTheValueRefusedAsChangedElsewhere()
    {
        data::Database other(data::DatabaseUrl::parse(m_url));
        Table mine(*m_db, def(patients::tables::Donnees));
        Table theirs(other, def(patients::tables::Donnees));
        mine.open();
        addPatient(mine, QStringLiteral("A"), QStringLiteral("a"), 1);
        addPatient(mine, QStringLiteral("B"), QStringLiteral("b"), 2);
        mine.first();
        theirs.open();
        theirs.setValue(QStringLiteral("Profession"), QStringLiteral("boulanger"));
        theirs.post();
        mine.setValue(QStringLiteral("Profession"), QStringLiteral("plombier"));
        mine.setValue(QStringLiteral("Téléphone"), QStringLiteral("01-02-03-04-05"));
        QVERIFY_THROWS_EXCEPTION(data::ConflictError, mine.post());
        QSignalSpy shown(&mine, &Table::valueChanged);
        QVERIFY(mine.next()); // the message said: moving away gives them up
        QVERIFY(shown.contains(QVariantList{QStringLiteral("Profession")}));
        QVERIFY(mine.prior());
        QCOMPARE(mine.text(QStringLiteral("Profession")), QStringLiteral("boulanger"));
        QCOMPARE(mine.text(QStringLiteral("Téléphone")),
                 QStringLiteral("01-02-03-04-05")); // not in conflict: posted
        // A later change of the same field is an ordinary one again.
        mine.setValue(QStringLiteral("Profession"), QStringLiteral("plombier"));
        QVERIFY(mine.next());
        theirs.refresh();
        QCOMPARE(theirs.text(QStringLiteral("Profession")), QStringLiteral("plombier"));
    }

    // The unique per-patient indexes are dropped so duplicate rows can be inserted as older data
    // would have them. createSchema must merge them, report one note per merged table and patient,
    // restore uniqueness, and report nothing on a second run.
    void schema_mergesAPatientsDuplicateRecordsBeforeMakingThemUnique()
    {
        const data::TableDef &consult = def(patients::tables::Consult);
        const data::TableDef &stat = def(patients::tables::Stat);
        // A practice from before: two workstations gave patient 5 two records.
        for (const QString &table : {consult.name, stat.name})
            m_db->exec(
                QStringLiteral("DROP INDEX %1").arg(data::Database::quote(table + u"_un_par_dossier"_qs)));
        auto raw = [&](const QString &sql) { m_db->exec(sql); };
        // CR LF is built with char() on SQLite and chr() on PostgreSQL, switched by a text
        // replace.
        raw(u"INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (5, 'vu le lundi' || char(13) || char(10))"_qs
                .replace(u"char("_qs, m_engine == Engine::PostgreSQL ? u"chr("_qs : u"char("_qs));
        raw(u"INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (6, 'seul')"_qs);
        raw(u"INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (5, 'vu le mardi')"_qs);
        raw(u"INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (5, '')"_qs);
        raw(u"INSERT INTO \"stat\" (\"N°Dossier\", \"Clearance\", \"Poids\") VALUES (5, '60', NULL)"_qs);
        raw(u"INSERT INTO \"stat\" (\"N°Dossier\", \"Clearance\", \"Poids\") VALUES (5, '45', 'x')"_qs);

        const QStringList merged = m_db->createSchema(patients::practiceTables());
        // One note for CONSULT, patient 5, and one for stat, patient 5. Patient 6 had a single row
        // and needs no merge.
        QCOMPARE(merged.size(), 2);
        QVERIFY2(merged[0].startsWith(u"CONSULT.DB, dossier 5 : 3 enregistrements réunis en un"_qs),
                 qPrintable(merged[0]));
        // For a single-valued field, the value from the row inserted first is kept and the other
        // is reported as discarded.
        QVERIFY2(merged[1].contains(u"« Clearance » : « 60 » gardé, « 45 » écarté"_qs),
                 qPrintable(merged[1]));

        Table ident(*m_db, def(patients::tables::Donnees));
        Table detail(*m_db, consult);
        detail.setMaster(&ident, patients::FileNumber);
        ident.open();
        addPatient(ident, QStringLiteral("A"), QStringLiteral("a"), 5);
        detail.open();
        // The merged memo holds the first visit line, the second appended after a line break, and
        // the empty third text dropped. Two rows remain: patient 5 and patient 6.
        QCOMPARE(detail.text(QStringLiteral("Consultation")), u"vu le lundi\r\nvu le mardi"_qs);
        QSqlQuery q = m_db->query();
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM \"CONSULT\""_qs) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        // From now on the database itself refuses a second record.
        QVERIFY_THROWS_EXCEPTION(data::DataError,
                                 raw(u"INSERT INTO \"CONSULT\" (\"N°Dossier\") VALUES (6)"_qs));
        QVERIFY(m_db->createSchema(patients::practiceTables()).isEmpty());
    }

    // Merging keeps the texts in their given order. It adds CR LF between texts that lack a final
    // break, joins CR-ended series as they are, and drops empty texts and texts already taken.
    void mergeRecords_keepsEveryTextInOrder_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("merged");
        QTest::newRow("lines") << QStringList{u"a\r\n"_qs, u"b\r\n"_qs} << u"a\r\nb\r\n"_qs;
        QTest::newRow("no final break") << QStringList{u"a"_qs, u"b"_qs} << u"a\r\nb"_qs;
        QTest::newRow("series end with CR") << QStringList{u"d\r1\r"_qs, u"d\r2\r"_qs} << u"d\r1\rd\r2\r"_qs;
        QTest::newRow("empty and repeated texts once")
            << QStringList{QString(), u"a\r\n"_qs, u""_qs, u"a\r\n"_qs, u"b"_qs} << u"a\r\nb"_qs;
    }
    // Each row is built as file number, an empty value and the text, and the merged text is read
    // back at index 2. Merging text alone must discard nothing, so no notes come back.
    void mergeRecords_keepsEveryTextInOrder()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, merged);
        const data::TableDef &ttt = def(patients::tables::Ttt);
        QList<QVariantList> rows;
        for (const QString &t : texts)
            rows << QVariantList{5.0, QString(), t};
        QStringList notes;
        QCOMPARE(data::mergeRecords(ttt, rows, &notes).value(2).toString(), merged);
        QVERIFY(notes.isEmpty());
    }

    // An early date written through stat must read back unchanged after refresh on both engines.
    void dates_roundTrip()
    {
        Table ident(*m_db, def(patients::tables::Donnees));
        ident.open();
        addPatient(ident, QStringLiteral("A"), QStringLiteral("a"), 1);
        Table stat(*m_db, def(patients::tables::Stat));
        stat.setMaster(&ident, patients::FileNumber);
        stat.open();
        stat.setValue(QStringLiteral("Début grossesse"), QDate(1899, 12, 30));
        stat.post();
        stat.refresh();
        QCOMPARE(stat.value(QStringLiteral("Début grossesse")).toDate(), QDate(1899, 12, 30));
    }
};

// The child side of --count. It uses its own Database on the URL and prints each counter value on
// its own line for the parent to read.
static int countWorker(const QString &url, int n)
{
    data::Database db(data::DatabaseUrl::parse(url));
    QTextStream out(stdout);
    for (int i = 0; i < n; ++i)
        out << db.incrementCounter(patients::practiceTable(patients::tables::Numero), patients::FileNumber)
            << '\n';
    return 0;
}

// The child side of --append. It returns 2 when file 1 has no consultation, which the parent sees
// as a failing exit code.
static int appendWorker(const QString &url, const QString &tag, int n)
{
    data::Database db(data::DatabaseUrl::parse(url));
    Table consult(db, patients::practiceTable(patients::tables::Consult));
    consult.open();
    if (!consult.locate(patients::FileNumber, 1))
        return 2;
    for (int i = 0; i < n; ++i) {
        const QString line = tag + QString::number(i);
        // The line is always ended with CR LF, and a break is prepended when the stored text does
        // not end at a line start. Each tag and number therefore stays a whole line in the
        // parent's split.
        consult.appendStoredText(QStringLiteral("Consultation"), [&](const data::StoredTextEnd &end) {
            return end.atLineStart ? line + u"\r\n"_qs : u"\r\n"_qs + line + u"\r\n"_qs;
        });
    }
    return 0;
}

// Worker modes are chosen only by an exact argument count and first argument. Any other command
// line runs the test class on both engines.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi yields 0 for a count that is not a number, so the worker then does nothing.
    if (argc == 5 && QByteArray(argv[1]) == "--append")
        return appendWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    if (argc == 4 && QByteArray(argv[1]) == "--count")
        return countWorker(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    return test::execOnBothEngines<TableTest>(argc, argv);
}

#include "tst_table.moc"
