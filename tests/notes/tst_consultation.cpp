// Consultation entries, measures, archiving and the archive viewer's record, on both engines.
#include "NotesFixture.h"
#include "data/DataError.h"
#include "notes/ArchiveCursor.h"
#include "notes/Consultation.h"

using namespace praxo;
using data::Engine;
using notes::ConsultationNotes;

// Runs once per engine through execOnBothEngines in main. init gives each slot a fresh fixture and
// cleanup drops it, so no record, queued answer or recorded question carries over from one slot to
// the next.
class ConsultationTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed per instance, so the same slots run against SQLite or PostgreSQL
    // depending on the instance main builds.
    explicit ConsultationTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Released after notes in cleanup, because notes is built on this fixture's tables, prompter
    // and clock.
    std::unique_ptr<test::NotesFixture> f;
    std::unique_ptr<ConsultationNotes> notes;

    // Reads patient 7's memo through a cursor of its own, so the comparison sees what was posted,
    // not what the shared cursor holds unposted. It yields "<aucun enregistrement>" when patient 7
    // has no CONSULT row.
    QString consultation(double number = 7) { return f->stored(u"CONSULT"_qs, u"Consultation"_qs, number); }
    QString archived(double number = 7) { return f->stored(u"ARCH"_qs, u"Consultation"_qs, number); }
    // A field of patient 7's stat record, where measures are kept as date/value series.
    QString series(const QString &field) { return f->stored(u"stat"_qs, field, 7); }
    // Edits the current CONSULT record through the shared cursor and posts it, giving a slot a
    // known memo before it calls the notes.
    void setConsultation(const QString &text)
    {
        data::Table &c = f->tables->consult();
        c.edit();
        c.setValue(u"Consultation"_qs, text);
        c.post();
    }

private Q_SLOTS:
    // Skips the slot when PostgreSQL is asked for but no admin URL is set. Otherwise it builds a
    // database whose clock reads 12/03/2005 9:30, with MARTIN Paul, number 7, as the current
    // patient.
    void init()
    {
        if (!test::NotesFixture::available(m_engine))
            QSKIP("PRAXO_TEST_PG_URL is not set");
        f = std::make_unique<test::NotesFixture>(m_engine, QStringLiteral("tst_consultation"));
        f->addPatient(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 7);
        // Built after the patient is added, since the notes work on the tables' current patient.
        notes = std::make_unique<ConsultationNotes>(*f->tables, f->prompter, f->clock);
    }
    void cleanup()
    {
        // notes refers into the fixture, so it must go before the fixture does.
        notes.reset();
        f.reset();
    }

    // The first entry in an empty memo asks once whether to add a heading. A yes writes a blank
    // line, the date 12/03/2005 and another blank line before the entry. The second entry finds
    // the memo already under today's date, so it gets no new heading and no second question, and
    // only one question is recorded.
    void firstEntryOfTheDay_inAnEmptyMemo()
    {
        f->prompter.queueYes();
        notes->normalExamination();
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Normal\r\n"));
        notes->sameExamination();
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Normal\r\nExamen Idem\r\n"));
        QCOMPARE(f->prompter.asked().size(), 1);
    }

    // Each row gives the entry kind, its one or two typed values and the memo line expected. The
    // "weight as typed" row checks that "70,5" keeps its comma.
    void entries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("line");
        QTest::newRow("appointment") << u"rv"_qs << u"3 mois"_qs << QString() << u"A revoir dans:3 mois"_qs;
        QTest::newRow("weight") << u"poids"_qs << u"72"_qs << QString() << u"Poids= 72 Kg"_qs;
        QTest::newRow("weight as typed") << u"poids"_qs << u"70,5"_qs << QString() << u"Poids= 70,5 Kg"_qs;
        QTest::newRow("height") << u"taille"_qs << u"178"_qs << QString() << u"Taille= 178 cm"_qs;
        QTest::newRow("blood pressure") << u"ta"_qs << u"13"_qs << u"8"_qs << u"TA=13/8"_qs;
    }
    void entries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, line);
        // The memo already starts with today's date, so no heading question comes and the line is
        // simply appended with CR LF.
        setConsultation(QStringLiteral("12/03/2005\r\n"));
        bool added = false;
        if (kind == u"rv")
            added = notes->appointment(first);
        if (kind == u"poids")
            added = notes->measure(notes::Measure::Weight, first);
        if (kind == u"taille")
            added = notes->measure(notes::Measure::Height, first);
        if (kind == u"ta")
            added = notes->bloodPressure(first, second);
        QVERIFY(added);
        QCOMPARE(consultation(), QStringLiteral("12/03/2005\r\n") + line + QStringLiteral("\r\n"));
        QVERIFY(f->prompter.asked().isEmpty());
        // An appointment touches only the memo, so no stat record may exist. Each measure also
        // goes into a stat series.
        if (kind == u"rv") {
            QCOMPARE(f->recordCount(u"stat"_qs, 7), 0);
            return;
        }
        // Series entries are a date and then a value, each ended by a lone CR, unlike the memo's
        // CR LF. For blood pressure the first value goes to Max and the second to Min: 13 and 8
        // give "12/03/2005\r13\r" and "12/03/2005\r8\r".
        const QString entry = QStringLiteral("12/03/2005\r") + first + QLatin1Char('\r');
        QCOMPARE(series(u"Poids"_qs), kind == u"poids" ? entry : QString());
        QCOMPARE(series(u"Taille"_qs), kind == u"taille" ? entry : QString());
        QCOMPARE(series(u"Max"_qs), kind == u"ta" ? entry : QString());
        QCOMPARE(series(u"Min"_qs), kind == u"ta" ? QStringLiteral("12/03/2005\r8\r") : QString());
    }

    // Any missing value, even just one of the two pressures, makes the call return false. It does
    // so before any question is asked and before any CONSULT or stat record is created.
    void missingValues_addNothing()
    {
        QVERIFY(!notes->measure(notes::Measure::Weight, QString()));
        QVERIFY(!notes->measure(notes::Measure::Height, QString()));
        QVERIFY(!notes->bloodPressure(u"13"_qs, QString()));
        QVERIFY(!notes->bloodPressure(QString(), u"8"_qs));
        QVERIFY(!notes->appointment(QString()));
        QVERIFY(f->prompter.asked().isEmpty());
        QCOMPARE(f->recordCount(u"CONSULT"_qs, 7), 0);
        QCOMPARE(f->recordCount(u"stat"_qs, 7), 0);
    }

    // Two "no" answers are queued, one for the measure and one for the explicit askHeading. A no
    // adds the line without a heading and is not remembered, so askHeading asks again and still
    // adds nothing.
    void answeredNo_addsTheEntryWithoutHeading_andAsksAgain()
    {
        f->prompter.queueNo(2);
        QVERIFY(notes->measure(notes::Measure::Weight, u"72"_qs));
        QCOMPARE(consultation(), QStringLiteral("Poids= 72 Kg\r\n"));
        notes->askHeading();
        QCOMPARE(f->prompter.asked().size(), 2);
        QCOMPARE(consultation(), QStringLiteral("Poids= 72 Kg\r\n"));
    }

    // Weighings on the same day are not merged. Both series entries and both memo lines are kept
    // in order, and "71.5" keeps its dot.
    void twoWeighings_sameDay_giveTwoEntries()
    {
        setConsultation(QStringLiteral("12/03/2005\r\n"));
        notes->measure(notes::Measure::Weight, u"72"_qs);
        notes->measure(notes::Measure::Weight, u"71.5"_qs);
        QCOMPARE(series(u"Poids"_qs), QStringLiteral("12/03/2005\r72\r12/03/2005\r71.5\r"));
        QCOMPARE(consultation(), QStringLiteral("12/03/2005\r\nPoids= 72 Kg\r\nPoids= 71.5 Kg\r\n"));
    }

    // Removing the only patient leaves the identity cursor empty and the current-patient cursor
    // closed. Entries then throw DataError, and no CONSULT row is made under number 0.
    void entryWithoutPatient_isRefused()
    {
        f->tables->identity().remove();
        QVERIFY(!f->tables->identity().hasRecord());
        QVERIFY(!f->tables->currentPatient().isOpen());
        QVERIFY_THROWS_EXCEPTION(data::DataError, notes->normalExamination());
        QVERIFY_THROWS_EXCEPTION(data::DataError, notes->measure(notes::Measure::Weight, u"72"_qs));
        QCOMPARE(f->recordCount(u"CONSULT"_qs, 0), 0);
    }

    // Each archive asks once. It empties the memo both in the stored record and in the shared
    // cursor. The second text is appended after the first in patient 7's single ARCH record, and
    // the question is a yes/no carrying the Information icon.
    void archivingTwice_keepsBothTextsInOrder()
    {
        setConsultation(QStringLiteral("\r\n01/03/2005\r\n\r\nAngine\r\n"));
        f->prompter.queueYes(2);
        QVERIFY(notes->archive());
        QCOMPARE(consultation(), QString());
        QCOMPARE(f->tables->consult().text(u"Consultation"_qs), QString());
        setConsultation(QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Idem\r\n"));
        QVERIFY(notes->archive());
        QCOMPARE(consultation(), QString());
        QCOMPARE(archived(),
                 QStringLiteral("\r\n01/03/2005\r\n\r\nAngine\r\n\r\n12/03/2005\r\n\r\nExamen Idem\r\n"));
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
        QCOMPARE(f->prompter.asked()[0].kind, QStringLiteral("yesno"));
        QCOMPARE(f->prompter.asked()[0].text,
                 QStringLiteral("Voulez-vous ajouter le champ consultation aux archives?"));
        QCOMPARE(f->prompter.asked()[0].icon, platform::Icon::Information);
    }

    // Patient 7 has no ARCH record beforehand. Archiving creates it with the file number and
    // copies the patient's full name into Nomprénom.
    void archiving_createsTheRecordWithNumberAndName()
    {
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
        setConsultation(QStringLiteral("Examen Normal"));
        f->prompter.queueYes();
        QVERIFY(notes->archive());
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
        QCOMPARE(archived(), QStringLiteral("Examen Normal"));
        QCOMPARE(f->stored(u"ARCH"_qs, u"Nomprénom"_qs, 7), QStringLiteral("MARTIN Paul"));
    }

    // Rows show how archivedWith joins the old archive text and the memo. CR LF is added only when
    // the old text is not empty and ends in no break. A lone CR counts as a break, and an empty
    // memo leaves the archive as it was.
    void archiving_afterTextWithoutBreak_startsANewLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("no break") << u"Angine"_qs << u"Toux\r\n"_qs << u"Angine\r\nToux\r\n"_qs;
        QTest::newRow("CR LF") << u"Angine\r\n"_qs << u"Toux\r\n"_qs << u"Angine\r\nToux\r\n"_qs;
        QTest::newRow("lone CR") << u"Angine\r"_qs << u"Toux"_qs << u"Angine\rToux"_qs;
        QTest::newRow("empty archive") << QString() << u"Toux"_qs << u"Toux"_qs;
        QTest::newRow("empty memo") << u"Angine"_qs << QString() << u"Angine"_qs;
    }
    void archiving_afterTextWithoutBreak_startsANewLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, after);
        // Checks the pure function first, then the same result reached through archive() and the
        // stored record.
        QCOMPARE(notes::archivedWith(before, text), after);
        // Seeds patient 7's archive text through the shared ARCH cursor before the memo is
        // archived.
        data::Table &arch = f->tables->arch();
        arch.edit();
        arch.setValue(u"Consultation"_qs, before);
        arch.post();
        setConsultation(text);
        f->prompter.queueYes();
        notes->archive();
        QCOMPARE(archived(), after);
    }

    // A "no" makes archive return false and leaves both the memo and the ARCH table untouched.
    void archiving_answeredNo_changesNothing()
    {
        setConsultation(QStringLiteral("Examen Normal\r\n"));
        f->prompter.queueNo();
        QVERIFY(!notes->archive());
        QCOMPARE(consultation(), QStringLiteral("Examen Normal\r\n"));
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
    }

    // The memo is posted with lone CRs, then a third line is set on the cursor without posting.
    // Archiving takes that unposted text and turns each single CR into CR LF.
    void archiving_takesTypedTextAndSingleBreaksInTheBoxForm()
    {
        setConsultation(QStringLiteral("ligne 1\rligne 2"));
        f->tables->consult().setValue(u"Consultation"_qs, QStringLiteral("ligne 1\rligne 2\rtapée"));
        f->prompter.queueYes();
        notes->archive();
        QCOMPARE(archived(), QStringLiteral("ligne 1\r\nligne 2\r\ntapée"));
        QCOMPARE(consultation(), QString());
    }

    void findNextLine_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("starts after the caret's line") << 0 << u"Toux"_qs << 2;
        QTest::newRow("the caret's own line is skipped") << 2 << u"Toux"_qs << 4;
        QTest::newRow("letter case respected") << 0 << u"toux"_qs << -1;
        QTest::newRow("substring") << 0 << u"ux s"_qs << 4;
        QTest::newRow("nothing after") << 4 << u"Toux"_qs << -1;
        QTest::newRow("empty text") << 0 << QString() << -1;
        QTest::newRow("first line only from before it") << -1 << u"Angine"_qs << 0;
    }
    void findNextLine()
    {
        QFETCH(int, caret);
        QFETCH(QString, text);
        QFETCH(int, found);
        const QStringList lines{u"Angine"_qs, QString(), u"Toux"_qs, u"12/03/2005"_qs, u"Toux sèche"_qs};
        QCOMPARE(notes::findNextLine(lines, caret, text), found);
    }

    // activate with a number that has no record puts the ARCH cursor in Insert, with the name
    // filled and the consultation empty. Nothing is written until confirm, which stores the row
    // and closes the table.
    void viewer_createsTheRecordOnOk()
    {
        notes::ArchiveCursor viewer(*f->db);
        viewer.open();
        viewer.activate(u"7"_qs, u"MARTIN Paul"_qs);
        QCOMPARE(viewer.table().state(), data::Table::State::Insert);
        QCOMPARE(viewer.table().text(u"Nomprénom"_qs), QStringLiteral("MARTIN Paul"));
        QVERIFY(viewer.table().text(u"Consultation"_qs).isEmpty());
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
        viewer.confirm();
        QVERIFY(!viewer.table().isOpen());
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
        QCOMPARE(f->stored(u"ARCH"_qs, u"Nomprénom"_qs, 7), QStringLiteral("MARTIN Paul"));
    }

    // A second patient's record is archived first. The viewer for number 12 must land on that
    // record, not on patient 7's, and a change confirmed there updates it without adding a second
    // row.
    void viewer_findsThePatientsRecordAmongOthers()
    {
        f->addPatient(u"DURAND"_qs, u"Marie"_qs, 12);
        setConsultation(u"Marie"_qs);
        f->prompter.queueYes();
        notes->archive();
        notes::ArchiveCursor viewer(*f->db);
        viewer.open();
        viewer.activate(u"12"_qs, u"DURAND Marie"_qs);
        QCOMPARE(viewer.table().text(u"Consultation"_qs), QStringLiteral("Marie"));
        viewer.table().setValue(u"Prescription"_qs, QStringLiteral("Doliprane"));
        viewer.confirm();
        QCOMPARE(f->stored(u"ARCH"_qs, u"Prescription"_qs, 12), QStringLiteral("Doliprane"));
        QCOMPARE(f->recordCount(u"ARCH"_qs, 12), 1);
    }

    // The first activate and confirm create the record. The second activation changes a field
    // without confirm, like closing by the close box. The change stays pending in the still-open
    // cursor, and the next activation stores it and leaves the cursor in Browse.
    void viewer_closedByItsCloseBox_storesThePendingChangeAtTheNextActivation()
    {
        notes::ArchiveCursor viewer(*f->db);
        viewer.open();
        viewer.activate(u"7"_qs, u"MARTIN Paul"_qs);
        viewer.confirm();
        viewer.open();
        viewer.activate(u"7"_qs, u"MARTIN Paul"_qs);
        viewer.table().setValue(u"Consultation"_qs, QStringLiteral("collé"));
        // Closed without OK: nothing stored yet, the table stays open.
        QVERIFY(archived().isEmpty());
        viewer.open();
        viewer.activate(u"7"_qs, u"MARTIN Paul"_qs);
        QCOMPARE(archived(), QStringLiteral("collé"));
        QCOMPARE(viewer.table().state(), data::Table::State::Browse);
    }

    // With no file number, activate and confirm create nothing. The raw count over the whole table
    // also rules out a row stored under any other number.
    void viewer_withoutFileNumber_createsNothing()
    {
        notes::ArchiveCursor viewer(*f->db);
        viewer.open();
        viewer.activate(QString(), QString());
        viewer.confirm();
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
        QSqlQuery q = f->db->query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"ARCH\""));
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

// The application object lives for the whole run, while execOnBothEngines runs the test class once
// per engine with the same arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<ConsultationTest>(argc, argv);
}

#include "tst_consultation.moc"
