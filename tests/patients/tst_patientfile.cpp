// The patient file commands on both engines: numbering, card import, moves, searches, validation, deletion.
#include "PatientFixture.h"

#include "data/DataError.h"
#include "data/Journal.h"

#include <QCoreApplication>

using namespace praxo;
using data::Engine;
using data::Table;
using patients::FileNumber;
using platform::Icon;

// Checks the patient file commands against a test::Practice fixture: new files and their
// numbering, card text import, moving between records, searches, validation, national identity
// status and deletion. main runs the whole class once per database engine. init builds a fresh
// Practice for each test, so tables and the number counter start empty, and cleanup drops it. The
// practice's prompter answers dialogs from a queue filled beforehand and records every question
// and notice. Its view records UI calls by name, in order, so tests check dialog texts and call
// sequences as well as table contents. The metatype declaration lets std::optional<QString> be a
// QTest data column in searchByNumber_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Five CRLF-ended lines. The first two give the name and first name after their colon, and the
// fifth gives the birth date from fixed character positions. Lines three and four are only filler,
// and the data rows build their variants from it with replace. cardImport expects the label and
// padding before each colon to be dropped, so the first line yields just the name.
const QString Card = QStringLiteral("Nom  : DUPONT\r\n"
                                    "Prénom  : Jean-Marc\r\n"
                                    "ligne trois\r\n"
                                    "ligne quatre\r\n"
                                    "Né(e) le   : 05/03/1961\r\n");

} // namespace

// One instance is made per engine by execOnBothEngines. Every test slot runs against the engine
// given to the constructor.
class PatientFileTest : public QObject
{
    Q_OBJECT

public:
    explicit PatientFileTest(Engine engine) : m_engine(engine) {}

private:
    // Fixed for the instance's life. init reads it to decide whether PostgreSQL tests must be
    // skipped.
    Engine m_engine;
    // Rebuilt by init before each test and reset by cleanup, so no test sees another's records,
    // counter or recorded prompts.
    std::unique_ptr<test::Practice> p;

    // A plain new file filled in and validated, as the doctor makes one.
    double makePatient(const QString &nom, const QString &prenom, double year = 1970)
    {
        // The prompter answers from its queue, so the Yes for "Nouveau Dossier ?" must be queued
        // before newFile asks it.
        p->prompter.queueYes();
        p->file->newFile();
        p->ident().setValue(QStringLiteral("Nom"), nom);
        p->ident().setValue(QStringLiteral("Prénom"), prenom);
        // Setting Nom and Prénom does not update the sort name by itself (see
        // composeSortName_onlyWhenItDiffers), so it is composed explicitly before posting.
        p->file->composeSortName();
        p->ident().setValue(QStringLiteral("Année"), year);
        // Posts the record. With Nom, Prénom and Année all set, no DataError is expected.
        p->file->validate();
        // Returns the number newFile drew from the counter, which callers compare with the number
        // they expect.
        return p->currentNumber();
    }

private Q_SLOTS:
    // Without an admin URL there is no PostgreSQL server to test against, so the slot is skipped.
    // The file engine always runs.
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        p = std::make_unique<test::Practice>(m_engine, QStringLiteral("tst_patientfile"));
    }
    // Destroying the practice here keeps a failed test's state from reaching the next test's init.
    void cleanup() { p.reset(); }

    // On an empty practice the counter gives 1. The record stays in Insert, so Donnees still holds
    // no rows until something posts it.
    void newFile_takesNumbersFromTheCounterAndLeavesTheRecordUnposted()
    {
        p->prompter.queueYes();
        p->file->newFile();
        QCOMPARE(p->prompter.asked().size(), 1); // no card question without a card text
        QCOMPARE(p->prompter.asked()[0].text, QStringLiteral("Nouveau Dossier ?"));
        QCOMPARE(p->prompter.asked()[0].icon, Icon::Information);
        QCOMPARE(p->ident().state(), Table::State::Insert);
        QCOMPARE(p->currentNumber(), 1.0);
        QCOMPARE(p->count(patients::tables::Donnees), 0);
        // Records the UI steps of a plain new file: two tab calls, the prescription emptied, then
        // focus on the name field.
        QCOMPARE(p->view.calls,
                 (QStringList{u"tab"_qs, u"tab"_qs, u"clearPrescription"_qs, u"focusName"_qs}));

        // Nom, Prénom and Année are the fields posting requires (see validate), so the second
        // newFile can post this record without a DataError.
        p->ident().setValue(QStringLiteral("Nom"), QStringLiteral("MARTIN"));
        p->ident().setValue(QStringLiteral("Prénom"), QStringLiteral("Paul"));
        p->ident().setValue(QStringLiteral("Année"), 1950);
        p->prompter.queueYes();
        p->file->newFile(); // leaving the unposted file posts it
        // The first record is now posted with number 1, so the counter moves on to 2.
        QCOMPARE(p->currentNumber(), 2.0);
        QCOMPARE(p->count(patients::tables::Donnees), 1);
    }

    // A No to "Nouveau Dossier ?" must leave the current record, the counter table and the view
    // exactly as they were.
    void newFile_answeredNo_changesNothing()
    {
        p->add(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 5);
        p->prompter.queueNo();
        p->file->newFile();
        QCOMPARE(p->ident().state(), Table::State::Browse);
        QCOMPARE(p->currentNumber(), 5.0);
        // No row in Numero shows the counter was never touched, so no number was taken for the
        // refused file.
        QCOMPARE(p->count(patients::tables::Numero), 0);
        QVERIFY(p->view.calls.isEmpty());
    }

    // Numbers, once drawn, are never handed out again. The unposted number 1 and the posted,
    // deleted number 2 both stay used, so each new patient gets the next number.
    void abandonedOrDeletedFile_keepsItsNumberUsed()
    {
        p->prompter.queueYes();
        p->file->newFile();
        // deleteFile asks two confirmations, so two Yes answers are queued.
        p->prompter.queueYes(2);
        p->file->deleteFile(); // an unposted file is dropped, its number stays used
        QCOMPARE(p->count(patients::tables::Donnees), 0);
        QCOMPARE(makePatient(QStringLiteral("A"), QStringLiteral("a")), 2.0);
        p->prompter.queueYes(2);
        p->file->deleteFile();
        QCOMPARE(makePatient(QStringLiteral("B"), QStringLiteral("b")), 3.0);
    }

    // A counter behind the files must not give a patient's number, nor one a deleted patient's notes carry.
    void counterBehindTheFiles_skipsNumbersInUse_data()
    {
        // Each row plants a file number in one table. The new patient must get the number after it
        // even though the counter trails behind.
        QTest::addColumn<QString>("table");
        QTest::addColumn<double>("used");
        // A live patient whose number is above the counter.
        QTest::newRow("identity") << patients::tables::Donnees << 7.0;
        // Notes left behind with no identity row, so only the Consult table knows this number.
        QTest::newRow("notes of a deleted patient") << patients::tables::Consult << 12.0;
        QTest::newRow("scheme of a deleted patient") << patients::tables::Am << 30.0;
    }
    void counterBehindTheFiles_skipsNumbersInUse()
    {
        QFETCH(QString, table);
        QFETCH(double, used);
        // p->add writes records directly, so the counter stays behind them. ANCIEN at 3 is below
        // every planted number, which shows the highest number in use wins and not just any
        // existing one.
        p->add(QStringLiteral("ANCIEN"), QStringLiteral("Patient"), 3);
        if (table == patients::tables::Donnees) {
            p->add(QStringLiteral("AUTRE"), QStringLiteral("Patient"), used);
        } else {
            // For detail tables, only the file number column is filled, which stands for notes
            // whose patient is gone. Table and column names go through Database::quote, and the
            // number is bound.
            QSqlQuery q = p->db->query();
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                          .arg(data::Database::quote(table), data::Database::quote(FileNumber)));
            q.addBindValue(used);
            QVERIFY(q.exec());
        }
        // Worked example: a number of 30 in Am gives 31, then 32 for the next patient.
        QCOMPARE(makePatient(QStringLiteral("NOUVEAU"), QStringLiteral("Un")), used + 1);
        QCOMPARE(makePatient(QStringLiteral("NOUVEAU"), QStringLiteral("Deux")), used + 2);
    }

    void cardImport_data()
    {
        // clipboard is the text the view hands over as the card. takeCard is the answer to the
        // card question.
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("takeCard");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prenom");
        // The three birth fields joined by slashes, so "//" means none was read and "5//" means
        // only the day was read.
        QTest::addColumn<QString>("birth"); // Jour/Mois/Année
        QTest::addColumn<bool>("asksCard");
        QTest::addColumn<bool>("warns");
        // Empty when the card was taken, since the clipboard is then cleared. Otherwise the text
        // stays as it was.
        QTest::addColumn<QString>("clipboardAfter");
        // The last view call: the address field after an import, the name field on the plain path.
        QTest::addColumn<QString>("focus");

        QTest::newRow("card") << Card << true << u"DUPONT"_qs << u"Jean-Marc"_qs << u"5/3/1961"_qs << true
                              << false << QString() << u"focusAddress"_qs;
        // The same card with LF endings, expected to import exactly as the CRLF one.
        QString lf = Card;
        lf.replace(u"\r\n"_qs, u"\n"_qs);
        QTest::newRow("line feeds only") << lf << true << u"DUPONT"_qs << u"Jean-Marc"_qs << u"5/3/1961"_qs
                                         << true << false << QString() << u"focusAddress"_qs;
        // The question is still asked. Refusing imports nothing, keeps the clipboard and takes the
        // plain path.
        QTest::newRow("card refused") << Card << false << QString() << QString() << u"//"_qs << true << false
                                      << Card << u"focusName"_qs;
        // The first line does not start with "Nom", so the text is not taken for a card and no
        // question is asked.
        QTest::newRow("not a card") << u"Ordonnance\r\nNom : X\r\n"_qs << true << QString() << QString()
                                    << u"//"_qs << false << false << u"Ordonnance\r\nNom : X\r\n"_qs
                                    << u"focusName"_qs;
        // The "Nom" label is matched with its case, so a lower-case label is not a card.
        QTest::newRow("lower-case nom is not a card")
            << u"nom  : DUPONT\r\n"_qs << true << QString() << QString() << u"//"_qs << false << false
            << u"nom  : DUPONT\r\n"_qs << u"focusName"_qs;
        // Name and first name are read, but there is no fifth line, so the date stays empty and an
        // incomplete-card warning is shown.
        QTest::newRow("three lines") << u"Nom  : DUPONT\r\nPrénom  : Jean\r\nx"_qs << true << u"DUPONT"_qs
                                     << u"Jean"_qs << u"//"_qs << true << true << QString()
                                     << u"focusAddress"_qs;
        QTest::newRow("first line only") << u"Nom  : DUPONT"_qs << true << u"DUPONT"_qs << QString()
                                         << u"//"_qs << true << true << QString() << u"focusAddress"_qs;
        // Only the day digits stay readable. Month and year become letters, so only the day is
        // imported.
        QString letters = Card;
        letters.replace(u"05/03/1961"_qs, u"05/MA/19xx"_qs);
        QTest::newRow("letters in the date") << letters << true << u"DUPONT"_qs << u"Jean-Marc"_qs
                                             << u"5//"_qs << true << true << QString() << u"focusAddress"_qs;
        // The line ends one character into the month field, so the month and year positions are
        // not filled. Only the day is read.
        QString shortLine = Card;
        shortLine.replace(u"05/03/1961"_qs, u"05/0"_qs);
        QTest::newRow("date line cut short") << shortLine << true << u"DUPONT"_qs << u"Jean-Marc"_qs
                                             << u"5//"_qs << true << true << QString() << u"focusAddress"_qs;
    }
    void cardImport()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, takeCard);
        QFETCH(QString, nom);
        QFETCH(QString, prenom);
        QFETCH(QString, birth);
        QFETCH(bool, asksCard);
        QFETCH(bool, warns);
        QFETCH(QString, clipboardAfter);
        QFETCH(QString, focus);

        // An existing patient at 1 makes the new file number 2. The single Donnees row checked
        // below is this patient, since the new file is not posted.
        p->add(QStringLiteral("ANCIEN"), QStringLiteral("Patient"), 1);
        p->view.clipboard = clipboard;
        // The first Yes answers "Nouveau Dossier ?". The second answer is for the card question
        // and is left unused when the text is not a card.
        p->prompter.queueYes();
        if (takeCard)
            p->prompter.queueYes();
        else
            p->prompter.queueNo();
        p->file->newFile();

        // memo1 always holds the clipboard text, whether or not it was a card and whether or not
        // it was taken.
        QCOMPARE(p->file->memo1(), clipboard);
        const QStringList asked = p->prompter.texts();
        QCOMPARE(asked.contains(u"Voulez-vous récupérer les informations de la carte Vitale ?"_qs), asksCard);
        QCOMPARE(p->prompter.notices().size(), warns ? 1 : 0);
        if (warns) {
            QVERIFY(p->prompter.notices()[0].startsWith(u"Carte Vitale incomplète"_qs));
            // The incomplete-card warning is the last question asked and uses the warning icon.
            QCOMPARE(p->prompter.asked().last().icon, Icon::Warning);
        }
        // Whatever the card held, the file is a new, numbered, unposted record.
        QCOMPARE(p->ident().state(), Table::State::Insert);
        QCOMPARE(p->currentNumber(), 2.0);
        QCOMPARE(p->count(patients::tables::Donnees), 1);
        QCOMPARE(p->ident().text(QStringLiteral("Nom")), nom);
        QCOMPARE(p->ident().text(QStringLiteral("Prénom")), prenom);
        // The sort name is the name, a space, then the first name. It is checked only when a name
        // was imported.
        if (!nom.isEmpty())
            QCOMPARE(p->currentName(), nom + u' ' + prenom);
        // Joins the three birth fields the same way the data column is written.
        QCOMPARE(p->ident().text(QStringLiteral("Jour")) + u'/' + p->ident().text(QStringLiteral("Mois")) +
                     u'/' + p->ident().text(QStringLiteral("Année")),
                 birth);
        QCOMPARE(p->view.clipboard, clipboardAfter);
        QCOMPARE(p->view.calls.last(), focus);
        // The card path keeps the prescription; the plain path empties it.
        QCOMPARE(p->view.calls.contains(u"clearPrescription"_qs), focus == u"focusName"_qs);
    }

    void cardImport_thenNextNewFileIsPlain()
    {
        // Card is complete, so both the question and the import happen. Two Yes answers cover the
        // new file and the card.
        p->view.clipboard = Card;
        p->prompter.queueYes(2);
        p->file->newFile();
        p->ident().setValue(QStringLiteral("Année"), 1961); // what an incomplete card could not give
        // Clears the recorded questions so the next check sees only the second newFile's prompts.
        p->prompter.clear();
        p->prompter.queueYes();
        p->file->newFile();
        // Taking the card cleared the clipboard, so this new file asks only "Nouveau Dossier ?".
        QCOMPARE(p->prompter.texts(), QStringList{u"Nouveau Dossier ?"_qs});
        // Leaving the card's file posted it as 1, so the counter gives 2.
        QCOMPARE(p->currentNumber(), 2.0);
        QVERIFY(p->ident().text(QStringLiteral("Nom")).isEmpty());
        p->ident().cancel(); // back to the card's file, which leaving it has posted
        QCOMPARE(p->currentNumber(), 1.0);
        QCOMPARE(p->currentName(), u"DUPONT Jean-Marc"_qs);
    }

    // A card without a date line leaves Année empty, and posting requires Année.
    void incompleteCard_isNeverPosted()
    {
        p->add(QStringLiteral("ANCIEN"), QStringLiteral("Patient"), 1);
        // Only the two name lines, so the date and year are missing.
        p->view.clipboard = u"Nom  : DUPONT\r\nPrénom  : Jean\r\n"_qs;
        p->prompter.queueYes(2);
        p->file->newFile();
        // Moving away tries to post: the missing year is refused and the new file stays being edited.
        try {
            p->file->previous();
            QFAIL("an incomplete card file was posted");
        } catch (const data::DataError &e) {
            // The DataError from the failed post reaches the caller of previous; nothing catches
            // it inside.
            QCOMPARE(e.message(), u"Le champ 'Année' doit avoir une valeur"_qs);
        }
        QCOMPARE(p->ident().state(), Table::State::Insert);
        // The single row is ANCIEN. The card's file was not written.
        QCOMPARE(p->count(patients::tables::Donnees), 1);
    }

    void readCardText_positions_data()
    {
        QTest::addColumn<QString>("line5");
        QTest::addColumn<int>("jour");
        QTest::addColumn<int>("mois");
        QTest::addColumn<int>("annee");
        // Characters 14-15, 17-18 and 20-23 of the fifth line, whatever stands between them.
        QTest::newRow("slashes") << u"Né(e) le   : 05/03/1961"_qs << 5 << 3 << 1961;
        // Any characters may stand between and around the fixed positions; only the positions
        // count.
        QTest::newRow("other separators") << u"0123456789ABC31x12y2001 et la suite"_qs << 31 << 12 << 2001;
        // A space in front of a single digit still reads as that digit.
        QTest::newRow("space before a digit") << u"Né(e) le   :  5/ 3/1961"_qs << 5 << 3 << 1961;
        QTest::newRow("letters") << u"Né(e) le   : jj/mm/aaaa"_qs << -1 << -1 << -1;
        // Digits outside 0-9 in the day position leave the day unread, while month and year are
        // still read.
        QTest::newRow("foreign digits") << u"Né(e) le   : ٠٥/03/1961"_qs << -1 << 3 << 1961;
        // The fifth line is empty, so no position exists and nothing is read.
        QTest::newRow("empty") << QString() << -1 << -1 << -1;
    }
    void readCardText_positions()
    {
        QFETCH(QString, line5);
        QFETCH(int, jour);
        QFETCH(int, mois);
        QFETCH(int, annee);
        // Four fixed lines come before line5, so the tested text is always the fifth line.
        // readCardText is called directly, with no file or prompts involved.
        const patients::CardData card = patients::readCardText(u"Nom  : X\nPrénom  : Y\n3\n4\n"_qs + line5);
        // -1 stands for an absent optional, which no real day, month or year can equal.
        QCOMPARE(card.jour.value_or(-1), jour);
        QCOMPARE(card.mois.value_or(-1), mois);
        QCOMPARE(card.annee.value_or(-1), annee);
        // The problem list is empty exactly when all three parts were read, which the rows mark by
        // giving all three as positive.
        QCOMPARE(card.problems.isEmpty(), jour > 0 && mois > 0 && annee > 0);
    }

    void ageFor_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("age");
        // The second argument of ageFor is the reference year: 2025 minus 1961 gives 64.
        QTest::newRow("past") << u"1961"_qs << u"64"_qs;
        // Surrounding spaces are trimmed before the year is read.
        QTest::newRow("spaces") << u" 1961 "_qs << u"64"_qs;
        QTest::newRow("this year") << u"2025"_qs << u"0"_qs;
        // A year after the reference gives no age rather than a negative one.
        QTest::newRow("future") << u"2026"_qs << QString();
        QTest::newRow("not a number") << u"19a1"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("negative") << u"-4"_qs << QString();
    }
    // The reference year is passed in, so the results do not depend on the clock.
    void ageFor()
    {
        QFETCH(QString, year);
        QFETCH(QString, age);
        QCOMPARE(patients::ageFor(year, 2025), age);
    }

    // previous and next run the save steps for the patient being left, even when they cannot move
    // because they are at either end.
    void previousAndNext_runSaveStepsAndStopAtTheEnds()
    {
        p->add(QStringLiteral("A"), QStringLiteral("a"), 1);
        p->add(QStringLiteral("B"), QStringLiteral("b"), 2);
        p->ident().first();
        // Typing in the consultation table for patient 1 gives the save steps something to store.
        p->tables->consult().setValue(u"Consultation"_qs, u"Toux"_qs); // typed for A
        p->file->previous(); // first file: stays, but the save steps still ran
        QCOMPARE(p->currentNumber(), 1.0);
        // The save steps run at the first record too: focus on the tabs, a tab call, then the
        // prescription emptied.
        QCOMPARE(p->view.calls, (QStringList{u"focusTabs"_qs, u"tab"_qs, u"clearPrescription"_qs}));
        QCOMPARE(p->detailRecords(patients::tables::Consult, 1), 1);
        // Nothing typed in the others: no empty record is made for the patient merely looked at.
        for (const QString &t : {patients::tables::Ante, patients::tables::Stat, patients::tables::Ttt})
            QVERIFY2(p->detailRecords(t, 1) == 0, qPrintable(t));
        // Am gets no record for a patient only looked at, like the other detail tables.
        QCOMPARE(p->detailRecords(patients::tables::Am, 1), 0);

        p->file->next();
        QCOMPARE(p->currentNumber(), 2.0);
        QCOMPARE(p->detailRecords(patients::tables::Consult, 2), 0); // saved for the patient being left only
        p->view.calls.clear();
        p->tables->consult().setValue(u"Consultation"_qs, u"Fièvre"_qs); // typed for B
        // Save steps for patient 2 run here even though there is no record after it.
        p->file->next();                                                 // last file
        QCOMPARE(p->currentNumber(), 2.0);
        QCOMPARE(p->view.calls, (QStringList{u"focusTabs"_qs, u"tab"_qs, u"clearPrescription"_qs}));
        QCOMPARE(p->detailRecords(patients::tables::Consult, 2), 1);
        p->file->previous();
        QCOMPARE(p->currentNumber(), 1.0);
        // Records made once are not made again.
        QCOMPARE(p->detailRecords(patients::tables::Consult, 1), 1);
    }

    // With no records, both moves must neither fail nor create a record.
    void previousAndNext_onAnEmptyPractice_doNothing()
    {
        p->file->previous();
        p->file->next();
        QVERIFY(p->ident().isEmpty());
        QCOMPARE(p->count(patients::tables::Consult), 0);
    }

    // Edits in both the identity and the consultation are posted by the move, so they are read
    // back unchanged after returning.
    void moving_postsTheEditedRecord()
    {
        p->add(QStringLiteral("A"), QStringLiteral("a"), 1);
        p->add(QStringLiteral("B"), QStringLiteral("b"), 2);
        p->ident().first();
        p->ident().setValue(QStringLiteral("Profession"), QStringLiteral("boulanger"));
        p->tables->consult().setValue(QStringLiteral("Consultation"), QStringLiteral("note"));
        p->file->next();
        p->file->previous();
        QCOMPARE(p->ident().text(QStringLiteral("Profession")), u"boulanger"_qs);
        QCOMPARE(p->tables->consult().text(QStringLiteral("Consultation")), u"note"_qs);
    }

    void validate_data()
    {
        // empty names the one required field left blank. An empty value means all are filled.
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("message");
        // Success shows this notice. A blank field instead throws DataError with a message naming
        // the field.
        QTest::newRow("complete") << QString() << u"Enregistrement Validé"_qs;
        QTest::newRow("no name") << u"Nom"_qs << u"Le champ 'Nom' doit avoir une valeur"_qs;
        QTest::newRow("no first name") << u"Prénom"_qs << u"Le champ 'Prénom' doit avoir une valeur"_qs;
        QTest::newRow("no year") << u"Année"_qs << u"Le champ 'Année' doit avoir une valeur"_qs;
    }
    void validate()
    {
        QFETCH(QString, empty);
        QFETCH(QString, message);
        p->prompter.queueYes();
        p->file->newFile();
        // Fills every required field except the one named. Année gets a number, the others a text.
        for (const QString &f : {u"Nom"_qs, u"Prénom"_qs, u"Année"_qs})
            if (f != empty)
                p->ident().setValue(f, f == u"Année"_qs ? QVariant(1980) : QVariant(u"X"_qs));
        // Clears the calls made by newFile so the checks below see only validate's calls.
        p->view.calls.clear();
        QString shown;
        try {
            p->file->validate();
            // value(0) gives an empty string when there is no notice, so a missing success notice
            // fails the comparison.
            shown = p->prompter.notices().value(0);
        } catch (const data::DataError &e) {
            shown = e.message();
            QVERIFY(p->prompter.notices().isEmpty()); // "Enregistrement Validé" is not shown
        }
        QCOMPARE(shown, message);
        // A refused validation leaves the record in Insert and writes nothing. A successful one
        // posts it and returns to Browse.
        QCOMPARE(p->ident().state(), empty.isEmpty() ? Table::State::Browse : Table::State::Insert);
        QCOMPARE(p->count(patients::tables::Donnees), empty.isEmpty() ? 1 : 0);
        // validate starts with a tab call whether or not posting succeeds.
        QCOMPARE(p->view.calls.first(), u"tab"_qs);
        if (empty.isEmpty())
            QCOMPARE(p->view.calls, (QStringList{u"tab"_qs, u"focusTabs"_qs, u"tab"_qs}));
    }

    void validate_warnsOfADoubtfulSocialSecurityNumber_data()
    {
        QTest::addColumn<QString>("ss");
        QTest::addColumn<QString>("sexe");
        // A part of the expected warning text. An empty value means no warning is expected.
        QTest::addColumn<QString>("warning"); // part of the warning; empty: none
        QTest::newRow("right key") << u"1480375011001-43"_qs << u"Masculin"_qs << QString();
        QTest::newRow("Corsica") << u"269052A012345-37"_qs << u"Feminin"_qs << QString();
        // The warning quotes the key that was expected.
        QTest::newRow("wrong key") << u"1480375011001-12"_qs << u"Masculin"_qs << u"clé attendue : 43"_qs;
        QTest::newRow("swapped digits")
            << u"1840375011001-43"_qs << u"Masculin"_qs << u"clé attendue : 25"_qs;
        // A number starting with 2 typed for a man is flagged even though it is stored.
        QTest::newRow("woman's number")
            << u"2850699123123-15"_qs << u"Masculin"_qs << u"commence par 2 (femme)"_qs;
    }
    void validate_warnsOfADoubtfulSocialSecurityNumber()
    {
        QFETCH(QString, ss);
        QFETCH(QString, sexe);
        QFETCH(QString, warning);
        p->prompter.queueYes();
        p->file->newFile();
        p->ident().setValue(u"Nom"_qs, u"DUPONT"_qs);
        p->ident().setValue(u"Prénom"_qs, u"Jean"_qs);
        p->ident().setValue(u"Année"_qs, 1948);
        p->ident().setValue(u"Sexe"_qs, sexe);
        p->ident().setValue(u"SS"_qs, ss);
        // validate does not throw here: the number is a warning only, never a refusal.
        p->file->validate();
        // Never a refusal: the number is stored as typed, the doctor told first.
        QCOMPARE(p->count(patients::tables::Donnees, u"\"SS\" = '"_qs + ss + u"'"_qs), 1);
        const QStringList notices = p->prompter.notices();
        // The warning comes before "Enregistrement Validé", so the success notice is always last.
        QCOMPARE(notices.last(), u"Enregistrement Validé"_qs);
        if (warning.isEmpty()) {
            QCOMPARE(notices.size(), 1);
            return;
        }
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices[0].contains(warning), qPrintable(notices[0]));
        // The question before last is the warning, and it carries the warning icon.
        QCOMPARE(p->prompter.asked()[p->prompter.asked().size() - 2].icon, Icon::Warning);
        // Validated again unchanged, it says nothing more; a move does not either.
        p->file->validate();
        p->file->next();
        // Three notices: the warning, the first success and the second success. The unchanged
        // number is not warned about again, and the move adds no notice.
        QCOMPARE(p->prompter.notices().size(), 3);
    }

    void cardImport_readsAndChecksTheSocialSecurityNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("warns");
        // Spaces in the number are removed, and the last two digits are stored after a dash as the
        // key.
        QTest::newRow("right key, spaced")
            << u"N° : 1 48 03 75 011 001 43"_qs << u"1480375011001-43"_qs << false;
        QTest::newRow("wrong key") << u"N° : 1480375011001 12"_qs << u"1480375011001-12"_qs << true;
        // An "Immatriculation" label is read as well as "N°", and letters inside the number are
        // kept.
        QTest::newRow("Corsica") << u"Immatriculation : 2 69 05 2A 012 345 37"_qs << u"269052A012345-37"_qs
                                 << false;
        // A third line with no number leaves SS empty and shows no warning.
        QTest::newRow("no number") << u"ligne trois"_qs << QString() << false;
    }
    void cardImport_readsAndChecksTheSocialSecurityNumber()
    {
        QFETCH(QString, line);
        QFETCH(QString, stored);
        QFETCH(bool, warns);
        p->view.clipboard =
            u"Nom  : DUPONT\r\nPrénom  : Jean\r\n"_qs + line + u"\r\nx\r\nNé(e) le   : 05/03/1948\r\n"_qs;
        p->prompter.queueYes(2);
        p->file->newFile();
        QCOMPARE(p->ident().text(u"SS"_qs), stored);
        QCOMPARE(p->prompter.notices().size(), warns ? 1 : 0);
        if (warns)
            QVERIFY(p->prompter.notices()[0].contains(u"clé attendue : 43"_qs));
        // Told once: posting the imported number does not say it again.
        p->file->validate();
        // Validation adds only "Enregistrement Validé". A number already warned about at import is
        // not warned about again.
        QCOMPARE(p->prompter.notices().size(), warns ? 2 : 1);
    }

    void newFile_startsProvisional()
    {
        p->prompter.queueYes();
        p->file->newFile();
        // The status is checked both through the identity structure and through the text of the
        // stored field.
        QCOMPARE(p->tables->currentPatient().nationalIdentity().status, patients::IdentityStatus::Provisoire);
        QCOMPARE(p->ident().text(patients::fields::StatutIdentite), u"Provisoire"_qs);
    }

    void nationalIdentity_validatedThenATraitChanged_fallsBackToProvisional()
    {
        namespace f = patients::fields;
        // Patient 1 with a birth year. Day, month and sex are then set and posted so every trait
        // has a value.
        p->add(u"MARTIN"_qs, u"Mimi"_qs, 1, 1985);
        p->ident().setValue(f::Jour, 12);
        p->ident().setValue(f::Mois, 11);
        p->ident().setValue(f::Sexe, u"Feminin"_qs);
        p->ident().post();
        // A copy of the stored identity. The changes below are offered to takeNationalIdentity
        // rather than written to the table.
        patients::NationalIdentity id = p->tables->currentPatient().nationalIdentity();
        id.birthName = u"durand"_qs;
        id.birthFirstNames = u"Émilie  Anne"_qs;
        id.firstBirthFirstName = u"Émilie"_qs;
        id.birthplace = u"69123"_qs;
        id.status = patients::IdentityStatus::Validee;

        // No document seen: refused, nothing changed.
        const QString refusal = p->file->takeNationalIdentity(id);
        QVERIFY2(refusal.contains(u"pièce d'identité"_qs), qPrintable(refusal));
        QCOMPARE(p->count(patients::tables::Donnees, u"\"Statut de l'identité\" = 'Validée'"_qs), 0);
        // "Qualifiée" is never given by hand.
        id.document = u"Carte d'identité"_qs;
        id.status = patients::IdentityStatus::Qualifiee;
        QVERIFY(!p->file->takeNationalIdentity(id).isEmpty());

        id.status = patients::IdentityStatus::Validee;
        // Once accepted, the identity is posted (Browse). The query shows the birth name
        // upper-cased and the double space between first names reduced to one.
        QCOMPARE(p->file->takeNationalIdentity(id), QString());
        QCOMPARE(p->ident().state(), Table::State::Browse);
        QCOMPARE(p->count(patients::tables::Donnees, u"\"Statut de l'identité\" = 'Validée' AND "
                                                     u"\"Nom de naissance\" = 'DURAND' AND "
                                                     u"\"Prénoms de naissance\" = 'Émilie Anne'"_qs),
                 1);
        QVERIFY(p->prompter.notices().isEmpty());

        // The name used is no trait; the sex on the Identité tab is.
        p->ident().setValue(u"Profession"_qs, u"boulangère"_qs);
        QCOMPARE(p->ident().text(f::StatutIdentite), u"Validée"_qs);
        // Changing sex drops the status to Provisoire at once and empties the identity document
        // field, before anything is posted.
        p->ident().setValue(f::Sexe, u"Masculin"_qs);
        QCOMPARE(p->ident().text(f::StatutIdentite), u"Provisoire"_qs);
        QCOMPARE(p->ident().text(f::PieceIdentite), QString());
        // Changing it back does not make it validated again.
        p->ident().setValue(f::Sexe, u"Feminin"_qs);
        QCOMPARE(p->ident().text(f::StatutIdentite), u"Provisoire"_qs);
        // Told once it is stored, not while typing.
        QVERIFY(p->prompter.notices().isEmpty());
        // Two notices: the fall from Validée to Provisoire, then "Enregistrement Validé".
        p->file->validate();
        QCOMPARE(p->prompter.notices().size(), 2);
        QVERIFY(p->prompter.notices()[0].contains(u"« Validée » jusqu'ici, repasse en « Provisoire »"_qs));
        QCOMPARE(p->count(patients::tables::Donnees, u"\"Statut de l'identité\" = 'Provisoire'"_qs), 1);
        // The journal has the fall.
        bool journalled = false;
        // Journal entries for file 1 are searched for the status field going from Validée to
        // Provisoire.
        for (const data::JournalEntry &e : p->db->journal().forFileNumber(1))
            journalled |= e.field == f::StatutIdentite && e.valueBefore == u"Validée"_qs &&
                          e.valueAfter == u"Provisoire"_qs;
        QVERIFY(journalled);

        // A change cancelled says nothing and keeps the identity validated.
        QCOMPARE(p->file->takeNationalIdentity(id), QString());
        p->prompter.clear();
        // Année is a trait too, so editing it drops the status while the record is still being
        // edited.
        p->ident().setValue(f::Annee, 1986);
        QCOMPARE(p->ident().text(f::StatutIdentite), u"Provisoire"_qs);
        // Cancelling restores the edited fields, the status with them, and the fall is never
        // announced.
        p->ident().cancel();
        QCOMPARE(p->ident().text(f::StatutIdentite), u"Validée"_qs);
        QVERIFY(p->prompter.notices().isEmpty());

        // Validated again, then a trait changed in the dialog without validating anew: provisional.
        QCOMPARE(p->file->takeNationalIdentity(id), QString());
        id.birthplace = u"69124"_qs;
        // A trait changed in the dialog with the status set back to Provisoire is accepted, and
        // the document field is emptied.
        id.status = patients::IdentityStatus::Provisoire;
        QCOMPARE(p->file->takeNationalIdentity(id), QString());
        QCOMPARE(p->ident().text(f::PieceIdentite), QString());
        QCOMPARE(p->ident().text(f::LieuNaissance), u"69124"_qs);
    }

    void validate_onAnEmptyPractice_startsNoRecord()
    {
        // With no record at all, validate gives a notice pointing to F8 and does not start a new
        // record.
        p->file->validate();
        QCOMPARE(p->prompter.notices(),
                 QStringList{u"Aucun dossier à valider : créez d'abord un nouveau dossier (F8)."_qs});
        QCOMPARE(p->ident().state(), Table::State::Browse);
        // F8 still works afterwards.
        QCOMPARE(makePatient(QStringLiteral("A"), QStringLiteral("a")), 1.0);
    }

    // answers are queued in order. questions is how many the prompter must record. deleted says
    // whether the identity row goes.
    void delete_asksTwiceAndDeletesOnlyTheIdentity_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes, yes") << QList<bool>{true, true} << 2 << true;
        QTest::newRow("yes, no") << QList<bool>{true, false} << 2 << false;
        // A No to the first question ends it: the second question is never asked.
        QTest::newRow("no") << QList<bool>{false} << 1 << false;
    }
    void delete_asksTwiceAndDeletesOnlyTheIdentity()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(bool, deleted);
        // Each pass builds a new practice, since the first pass may already have deleted patient
        // 2. Both deleteFile and deleteFromMenu are covered.
        for (const bool menu : {false, true}) {
            p.reset();
            p = std::make_unique<test::Practice>(m_engine, QStringLiteral("tst_patientfile"));
            p->add(QStringLiteral("A"), QStringLiteral("a"), 1);
            p->add(QStringLiteral("B"), QStringLiteral("b"), 2);
            p->add(QStringLiteral("C"), QStringLiteral("c"), 3);
            QVERIFY(p->ident().locate(FileNumber, 2));
            p->tables->consult().setValue(u"Consultation"_qs, u"Toux"_qs);
            // Stores a consultation for patient 2 so the test can check it survives the identity's
            // deletion.
            p->tables->saveNotesAndMeasures();
            for (bool a : answers)
                a ? p->prompter.queueYes() : p->prompter.queueNo();
            p->view.calls.clear();
            menu ? p->file->deleteFromMenu() : p->file->deleteFile();

            QCOMPARE(p->prompter.asked().size(), questions);
            QCOMPARE(p->prompter.asked()[0].text,
                     u"Attention!!.Voulez-vous vraiment supprimer ce dossier?"_qs);
            // Every confirmation, the first and the second, uses the warning icon.
            for (const auto &a : p->prompter.asked())
                QCOMPARE(a.icon, Icon::Warning);
            if (questions == 2)
                QCOMPARE(p->prompter.asked()[1].text,
                         u"Attention!! La suppression est irrémédiable. Voulez-vous continuer?"_qs);
            QCOMPARE(p->count(patients::tables::Donnees), deleted ? 2 : 3);
            QCOMPARE(p->currentNumber(), deleted ? 3.0 : 2.0); // the following record becomes current
            // The consultation of patient 2 is still there, so deletion removes only the identity
            // row.
            QCOMPARE(p->detailRecords(patients::tables::Consult, 2), 1);
            QStringList steps;
            // The menu path makes no view calls. deleteFile adds a tab call when it deletes, then
            // runs the usual save-step sequence whether or not it deleted.
            if (!menu) {
                if (deleted)
                    steps << u"tab"_qs;
                steps << u"focusTabs"_qs << u"tab"_qs << u"clearPrescription"_qs;
            }
            QCOMPARE(p->view.calls, steps);
        }
    }

    void delete_lastRecord_makesThePrecedingCurrent()
    {
        p->add(QStringLiteral("A"), QStringLiteral("a"), 1);
        p->add(QStringLiteral("B"), QStringLiteral("b"), 2);
        // Starts on the last record, number 2, so no following record exists.
        p->ident().last();
        p->prompter.queueYes(2);
        p->file->deleteFile();
        QCOMPARE(p->currentNumber(), 1.0);
        p->prompter.queueYes(2);
        p->file->deleteFile();
        // Deleting the only record left leaves the identity table empty.
        QVERIFY(p->ident().isEmpty());
    }

    void searchByName_ordersByNameAloneWithoutSaving()
    {
        p->add(QStringLiteral("DURAND"), QStringLiteral("Marie"), 1);
        p->add(QStringLiteral("DUPONT"), QStringLiteral("Jean"), 2);
        p->add(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 3);
        p->add(QStringLiteral("DUPONT"), QStringLiteral("Jean"), 4);
        p->ident().first();
        // A lower-case "dur" finds the DURAND record, so the search ignores case.
        p->prompter.queueInput(u"dur"_qs);
        p->file->searchByName();
        QCOMPARE(p->prompter.asked()[0].caption, u"Nom du patient"_qs);
        QCOMPARE(p->prompter.asked()[0].text, u"tapez le nom"_qs);
        QCOMPARE(p->currentName(), u"DURAND Marie"_qs);
        // The search orders the table by the sort name alone.
        QCOMPARE(p->ident().order(), QStringList{u"NomPrénom"_qs});
        QCOMPARE(p->count(patients::tables::Consult), 0);
        // No consultation saved and no view calls: searching does not run the save steps.
        QVERIFY(p->view.calls.isEmpty());

        // Empty or cancelled: nothing.
        p->prompter.queueInput(QString());
        p->file->searchByName();
        p->prompter.queueInput(std::nullopt);
        p->file->searchByName();
        QCOMPARE(p->currentName(), u"DURAND Marie"_qs);

        // Next and previous follow the order by name alone until the search dialog orders it again.
        p->prompter.queueInput(u"DUPONT"_qs);
        p->file->searchByName();
        // The name order stays in force, so next goes to the other record with the same name.
        p->file->next();
        QCOMPARE(p->currentName(), u"DUPONT Jean"_qs);
        // goToChosen puts the browse order back and lands on the record with the given number, 4.
        p->file->goToChosen(u"DUPONT Jean"_qs, u"DUPONT"_qs, u"Jean"_qs, 4);
        QCOMPARE(p->ident().order(), patients::browseOrder());
        QCOMPARE(p->currentNumber(), 4.0);
    }

    void searchByNumber_data()
    {
        // nullopt stands for a cancelled dialog, which the metatype declaration makes usable as a
        // column.
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<double>("current");
        QTest::addColumn<QString>("notice");
        QTest::newRow("found") << std::optional<QString>(u"3"_qs) << 3.0 << QString();
        QTest::newRow("spaces") << std::optional<QString>(u" 3 "_qs) << 3.0 << QString();
        // An unknown number leaves the current record in place without a notice.
        QTest::newRow("missing") << std::optional<QString>(u"99"_qs) << 2.0 << QString();
        QTest::newRow("empty") << std::optional<QString>(QString()) << 2.0 << QString();
        QTest::newRow("cancelled") << std::optional<QString>() << 2.0 << QString();
        QTest::newRow("letters") << std::optional<QString>(u"douze"_qs) << 2.0
                                 << u"« douze » n'est pas un numéro de dossier : tapez un nombre entier."_qs;
        // Whole numbers only: a decimal is refused with the same notice as letters.
        QTest::newRow("decimal") << std::optional<QString>(u"2.5"_qs) << 2.0
                                 << u"« 2.5 » n'est pas un numéro de dossier : tapez un nombre entier."_qs;
    }
    void searchByNumber()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(double, current);
        QFETCH(QString, notice);
        p->add(QStringLiteral("A"), QStringLiteral("a"), 1);
        p->add(QStringLiteral("B"), QStringLiteral("b"), 2);
        p->add(QStringLiteral("C"), QStringLiteral("c"), 3);
        // Every row starts from patient 2, so "current" equal to 2 means the search did not move.
        QVERIFY(p->ident().locate(FileNumber, 2));
        p->prompter.queueInput(typed);
        p->file->searchByNumber();
        QCOMPARE(p->prompter.asked()[0].caption, u"Recherche par numéro de dossier"_qs);
        QCOMPARE(p->prompter.asked()[0].text, u"Taper un numéro"_qs);
        QCOMPARE(p->currentNumber(), current);
        QCOMPARE(p->prompter.notices(), notice.isEmpty() ? QStringList() : QStringList{notice});
        // Any busy indicator the search opened has been closed again, whatever the input.
        QCOMPARE(p->view.busyDepth, 0);
        QCOMPARE(p->count(patients::tables::Consult), 0);
    }

    void goToChosen_findsTheExactRecordAmongNamesakes()
    {
        // Two records with the same name and first name, numbered 9 and 3, so only the number can
        // tell them apart.
        p->add(QStringLiteral("DUPONT"), QStringLiteral("Jean"), 9);
        p->add(QStringLiteral("DUPONT"), QStringLiteral("Jean"), 3);
        p->add(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 1);
        QVERIFY(p->ident().locate(FileNumber, 1));
        // A value typed for patient 1 gives the save steps something to store before leaving.
        p->tables->stat().setValue(u"Clearance"_qs, u"85"_qs);
        // An order by name alone, which goToChosen must replace with the browse order.
        p->ident().setOrder({QStringLiteral("NomPrénom")});
        p->file->goToChosen(u"DUPONT Jean"_qs, u"DUPONT"_qs, u"Jean"_qs, 9);
        QCOMPARE(p->currentNumber(), 9.0);
        QCOMPARE(p->ident().order(), patients::browseOrder());
        QCOMPARE(p->detailRecords(patients::tables::Stat, 1), 1); // save steps for the patient left
        QCOMPARE(p->view.calls, (QStringList{u"focusTabs"_qs, u"tab"_qs, u"clearPrescription"_qs}));
        QCOMPARE(p->view.busyDepth, 0);
        // Browse order: the namesakes by number.
        p->file->previous();
        QCOMPARE(p->currentNumber(), 3.0);
    }

    void composeSortName_onlyWhenItDiffers()
    {
        p->add(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 1);
        // On an unchanged record composing the sort name does not put it into Edit.
        p->file->composeSortName();
        QCOMPARE(p->ident().state(), Table::State::Browse);
        p->ident().setValue(QStringLiteral("Nom"), QStringLiteral("MARTINEZ"));
        QCOMPARE(p->currentName(), u"MARTIN Paul"_qs); // not until "Prénom" is left
        // Now the sort name differs, so it is rewritten. The record goes into Edit but is not
        // posted.
        p->file->composeSortName();
        QCOMPARE(p->currentName(), u"MARTINEZ Paul"_qs);
        QCOMPARE(p->ident().state(), Table::State::Edit); // not posted here
        // Cancelling also undoes the recomposed sort name.
        p->ident().cancel();
        QCOMPARE(p->currentName(), u"MARTIN Paul"_qs);
    }
};

int main(int argc, char **argv)
{
    // The application object exists before any test runs, since the Qt classes used in the tests
    // expect one.
    QCoreApplication app(argc, argv);
    // Runs the test class on each engine. A PostgreSQL run is skipped test by test when its URL is
    // not set.
    return test::execOnBothEngines<PatientFileTest>(argc, argv);
}

#include "tst_patientfile.moc"
