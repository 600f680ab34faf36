// The notes line rule, the date-line test and the date heading question, on real tables of both engines.
#include "NotesFixture.h"
#include "notes/NoteMemo.h"

using namespace praxo;
using data::Engine;

// Checks the consultation memo rules on real tables of each engine: the CR LF box form test, how a
// line is appended, whether a memo holds a given date as a line of its own, and when the date
// heading is asked for and written. init builds a new fixture holding patient 7 for each slot and
// cleanup drops it, so no memo carries over between rows. The string functions are compared
// directly. The table calls are checked on what was stored for patient 7, with answers queued on
// the prompter before the call that asks and its recorded questions compared afterwards.
class NoteMemoTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed per instance and handed to every fixture that init builds, so one class
    // serves both engines from main.
    explicit NoteMemoTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::NotesFixture> f;
    // The memo field name, used both to write through the table and to read back what was stored.
    const QString Consultation = QStringLiteral("Consultation");

    data::Table &consult() { return f->tables->consult(); }
    // Reads the field from storage for file number 7, not from the table's record buffer; slots
    // that care compare the two separately through consult().text().
    QString storedConsultation() { return f->stored(QStringLiteral("CONSULT"), Consultation, 7); }
    void setStored(const QString &text)
    {
        // edit and post bracket the change so the text is really written, and later calls start
        // from a stored memo rather than an unposted buffer.
        consult().edit();
        consult().setValue(Consultation, text);
        consult().post();
    }

private Q_SLOTS:
    void init()
    {
        // When the engine is not available the slot is skipped before any fixture is built.
        if (!test::NotesFixture::available(m_engine))
            QSKIP("PRAXO_TEST_PG_URL is not set");
        f = std::make_unique<test::NotesFixture>(m_engine, QStringLiteral("tst_notememo"));
        // Patient 7 is the record that every read back and locate in this class uses.
        f->addPatient(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 7);
    }
    void cleanup() { f.reset(); }

    // The box form (every break a CR LF) is read four units at a time: breaks on either side of a group's
    // edge, and a single stray break in a long memo, must be told apart.
    void boxForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("boxForm");
        QTest::newRow("vide") << QString() << true;
        QTest::newRow("sans saut") << u"Examen normal"_qs << true;
        QTest::newRow("CR seul") << u"\r"_qs << false;
        QTest::newRow("LF seul") << u"\n"_qs << false;
        QTest::newRow("LF puis CR") << u"a\n\rb"_qs << false;
        QTest::newRow("CR final") << u"abcdefg\r"_qs << false;
        // Each position from 0 to 7 shifts the break across a four-unit group edge; at 3, for
        // instance, CR sits at index 3 and LF at index 4, in two different groups.
        for (int at = 0; at < 8; ++at) {
            QTest::addRow("CR LF à la position %d", at)
                << QString(at, u'x') + u"\r\n"_qs + u"yyyy"_qs << true;
            QTest::addRow("CR seul à la position %d", at) << QString(at, u'x') + u"\ryyyy"_qs << false;
            QTest::addRow("LF seul à la position %d", at) << QString(at, u'x') + u"\nyyyy"_qs << false;
        }
        // Each repetition is 38 units, so the memo is 1,140,000 units long with every break a CR
        // LF.
        const QString memo = u"12/03/2024\r\nToux depuis trois jours.\r\n"_qs.repeated(30000);
        QTest::newRow("mémo d'un mégaoctet") << memo << true;
        // One stray break after that long valid run must still turn the answer to false.
        QTest::newRow("un LF seul vers la fin") << memo + u"a\nb\r\n"_qs << false;
        QTest::newRow("un CR seul vers la fin") << memo + u"a\rb\r\n"_qs << false;
    }
    void boxForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, boxForm);
        QCOMPARE(notes::inBoxForm(text), boxForm);
    }

    void lineRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The rows trace the rule: empty text gives the line and CR LF; text ending with a break
        // gets the line and CR LF; text without one gets CR LF then the line with no break after
        // it, so X plus L gives X CR LF L.
        QTest::newRow("empty text") << QString() << u"L"_qs << u"L\r\n"_qs;
        QTest::newRow("text ending with a break") << u"X\r\n"_qs << u"L"_qs << u"X\r\nL\r\n"_qs;
        QTest::newRow("text without a break") << u"X"_qs << u"L"_qs << u"X\r\nL"_qs;
        QTest::newRow("empty line after text without a break") << u"X"_qs << QString() << u"X\r\n"_qs;
        QTest::newRow("empty line after a break") << u"X\r\n"_qs << QString() << u"X\r\n\r\n"_qs;
        // Lone CRs and LFs in the text, and a lone CR inside the line, are rewritten as CR LF;
        // text ending in a lone CR counts as ending with a break.
        QTest::newRow("single CR separators") << u"a\rb\r"_qs << u"c"_qs << u"a\r\nb\r\nc\r\n"_qs;
        QTest::newRow("line feeds") << u"a\nb"_qs << u"c"_qs << u"a\r\nb\r\nc"_qs;
        QTest::newRow("line holding a lone CR") << QString() << u"a\rb"_qs << u"a\r\nb\r\n"_qs;
    }
    void lineRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // withLineAdded works on strings only; appendNoteLine must give the same result once the
        // text is stored.
        QCOMPARE(notes::withLineAdded(text, line), expected);
        // The same through the table.
        setStored(text);
        notes::appendNoteLine(consult(), Consultation, line);
        QCOMPARE(storedConsultation(), expected);
    }

    void dateHeading_afterText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // After text with a final break the heading adds a blank line, the clock's date and a
        // blank line; after text without one, only the break that closes the last line comes
        // before the date.
        QTest::newRow("without a break") << u"X"_qs << u"X\r\n12/03/2005\r\n\r\n"_qs;
        QTest::newRow("with a break") << u"X\r\n"_qs << u"X\r\n\r\n12/03/2005\r\n\r\n"_qs;
    }
    void dateHeading_afterText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        setStored(text);
        notes::addDateHeading(consult(), Consultation, f->clock);
        QCOMPARE(storedConsultation(), expected);
    }

    void firstEntryOfDay_inEmptyMemo_answeredYes()
    {
        // No CONSULT record exists yet for patient 7; writing the heading creates it, as the count
        // of 1 below shows.
        QCOMPARE(f->recordCount(QStringLiteral("CONSULT"), 7), 0);
        f->prompter.queueYes();
        // true means a heading was written after the queued yes; in an empty memo it starts with
        // CR LF before the date line.
        QVERIFY(notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("Examen Normal"));
        QCOMPARE(storedConsultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Normal\r\n"));
        QCOMPARE(f->recordCount(QStringLiteral("CONSULT"), 7), 1);
        QCOMPARE(f->prompter.asked().size(), 1);
        // The question is recorded as a dialogue with this caption and text.
        QCOMPARE(f->prompter.asked()[0].kind, QStringLiteral("dialogue"));
        QCOMPARE(f->prompter.asked()[0].caption, QStringLiteral("Ajouter la Date"));
        QCOMPARE(f->prompter.asked()[0].text, QStringLiteral("Date du jour?"));
        // The memo now holds today's date: no more questions today.
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QCOMPARE(f->prompter.asked().size(), 1);
    }

    void answeredNo_addsNoHeading_andAsksAgainUntilTheDateIsThere()
    {
        // Two no answers for the two questions that follow; each no writes nothing, and as no date
        // line appears, the question keeps coming back.
        f->prompter.queueNo(2);
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("Examen Idem"));
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        // Only the appended line was stored: the no answers left no trace.
        QCOMPARE(storedConsultation(), QStringLiteral("Examen Idem\r\n"));
        QCOMPARE(f->prompter.asked().size(), 2);
        f->prompter.queueYes();
        // The third question, answered yes, adds the heading after the existing line; the next
        // call finds the date line and asks nothing, so the count stays at 3.
        QVERIFY(notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QCOMPARE(f->prompter.asked().size(), 3);
        QCOMPARE(storedConsultation(), QStringLiteral("Examen Idem\r\n\r\n12/03/2005\r\n\r\n"));
    }

    void nextDay_asksAgain()
    {
        f->prompter.queueYes(2);
        // The first yes only sets up a heading for the first day; its result is not checked.
        notes::askDateHeading(consult(), Consultation, f->prompter, f->clock);
        // One day later the memo holds only the previous day's date line, so the question comes
        // back and the second heading follows the first, which already ends with a break.
        f->clock.set(QDateTime(QDate(2005, 3, 13), QTime(8, 0)));
        QVERIFY(notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QCOMPARE(storedConsultation(), QStringLiteral("\r\n12/03/2005\r\n\r\n\r\n13/03/2005\r\n\r\n"));
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("held");
        // A date counts only as a whole line, split by CR LF or by lone CRs; text around it or a
        // trailing blank defeats it, while letter case is ignored.
        QTest::newRow("a line of its own") << u"a\r\n12/03/2005\r\nb"_qs << u"12/03/2005"_qs << true;
        QTest::newRow("last line without a break") << u"a\r\n12/03/2005"_qs << u"12/03/2005"_qs << true;
        QTest::newRow("first line") << u"12/03/2005\r\n"_qs << u"12/03/2005"_qs << true;
        QTest::newRow("single CR separators") << u"a\r12/03/2005\rb"_qs << u"12/03/2005"_qs << true;
        QTest::newRow("inside a longer line") << u"vu le 12/03/2005\r\n"_qs << u"12/03/2005"_qs << false;
        QTest::newRow("with a trailing blank") << u"12/03/2005 \r\n"_qs << u"12/03/2005"_qs << false;
        QTest::newRow("another day") << u"11/03/2005\r\n"_qs << u"12/03/2005"_qs << false;
        QTest::newRow("letter case ignored") << u"x\r\nMARDI 12 MARS\r\n"_qs << u"mardi 12 mars"_qs << true;
        QTest::newRow("empty memo") << QString() << u"12/03/2005"_qs << false;
    }
    void dateLine()
    {
        QFETCH(QString, memo);
        QFETCH(QString, date);
        QFETCH(bool, held);
        QCOMPARE(notes::holdsDateLine(memo, date), held);
    }

    void dateWrittenByHand_isNeverAskedAbout()
    {
        // A date written by hand as a line of its own counts like a heading, so no question is
        // put.
        setStored(QStringLiteral("ancien texte\r\n12/03/2005\r\nvu ce matin"));
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QVERIFY(f->prompter.asked().isEmpty());
    }

    void dateTypedInTheBox_countsBeforeItIsPosted()
    {
        // The value is left unposted in the edit buffer: askDateHeading must read the buffer, not
        // storage.
        consult().edit();
        consult().setValue(Consultation, QStringLiteral("12/03/2005"));
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        QVERIFY(f->prompter.asked().isEmpty());
    }

    void severalLines_sameAsOneByOne()
    {
        setStored(QStringLiteral("X"));
        // Empty strings become empty lines: X, then empty, a, empty, b traces to X CR LF, a CR LF,
        // CR LF, b CR LF, the same as four single appends.
        notes::appendNoteLines(consult(), Consultation, {QString(), u"a"_qs, QString(), u"b"_qs});
        const QString together = storedConsultation();
        setStored(QStringLiteral("X"));
        for (const QString &l : {QString(), u"a"_qs, QString(), u"b"_qs})
            notes::appendNoteLine(consult(), Consultation, l);
        QCOMPARE(storedConsultation(), together);
        QCOMPARE(together, QStringLiteral("X\r\na\r\n\r\nb\r\n"));
    }

    void append_keepsAnotherWorkstationsLine()
    {
        setStored(QStringLiteral("début\r\n"));
        {
            // A second Table on the same database posts a line while consult() still holds the
            // earlier buffer; the block closes it before this workstation appends.
            data::Table other(*f->db, patients::practiceTable(QStringLiteral("CONSULT.DB")));
            other.open();
            QVERIFY(other.locate(patients::FileNumber, 7));
            notes::appendNoteLine(other, Consultation, QStringLiteral("ailleurs"));
        }
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("Examen Normal"));
        // The append starts from the stored memo, so the other line is kept, and consult() ends up
        // showing the same text.
        QCOMPARE(storedConsultation(), QStringLiteral("début\r\nailleurs\r\nExamen Normal\r\n"));
        QCOMPARE(consult().text(Consultation), storedConsultation());
    }

    // Another workstation adds today's heading while this one's box still shows the text before it: the
    // heading is decided on the stored text, so the memo holds today's date once.
    void dateHeading_addedMeanwhileElsewhere_isNotDoubled_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("theirLines");
        QTest::addColumn<QString>("expected");
        const QString heading = u"\r\n12/03/2005\r\n\r\n"_qs;
        QTest::newRow("their heading")
            << u"début\r\n"_qs << QStringList() << u"début\r\n"_qs + heading + u"Examen Normal\r\n"_qs;
        QTest::newRow("their heading and a line")
            << u"début\r\n"_qs << QStringList{u"ailleurs"_qs}
            << u"début\r\n"_qs + heading + u"ailleurs\r\nExamen Normal\r\n"_qs;
        QTest::newRow("empty memo") << QString() << QStringList() << heading + u"Examen Normal\r\n"_qs;
        // A text with lone breaks is stored again whole: the heading is still tested on what is stored.
        QTest::newRow("lone breaks") << u"début\n"_qs << QStringList()
                                     << u"début\r\n"_qs + heading + u"Examen Normal\r\n"_qs;
    }
    void dateHeading_addedMeanwhileElsewhere_isNotDoubled()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, theirLines);
        QFETCH(QString, expected);
        // With an empty before, no record is stored, and the other workstation's heading creates
        // it.
        if (!before.isEmpty())
            setStored(before);
        {
            // A separate Database opened from the fixture's URL, so the heading is written through
            // another connection.
            data::Database db(data::DatabaseUrl::parse(f->url));
            data::Table ident(db, patients::practiceTable(QStringLiteral("DONNEES.DB")));
            data::Table other(db, patients::practiceTable(QStringLiteral("CONSULT.DB")));
            // The consultation table follows ident on FileNumber, so locating patient 7 in ident
            // positions it too.
            other.setMaster(&ident, patients::FileNumber);
            ident.open();
            other.open();
            QVERIFY(ident.locate(patients::FileNumber, 7));
            notes::addDateHeading(other, Consultation, f->clock);
            notes::appendNoteLines(other, Consultation, theirLines);
        }
        // A yes is queued: had the question been put, a second heading would be written and the
        // date would be counted twice below.
        f->prompter.queueYes();
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("Examen Normal"));
        QCOMPARE(storedConsultation(), expected);
        // The clock's date appears exactly once in what is stored.
        QCOMPARE(storedConsultation().count(f->today()), 1);
        QCOMPARE(consult().text(Consultation), expected);
        // Once the box shows the date, nothing is asked.
        QVERIFY(!notes::askDateHeading(consult(), Consultation, f->prompter, f->clock));
    }

    void append_storesTypedTextFirst()
    {
        setStored(QStringLiteral("début\r\n"));
        // Text typed after the last post without a final break, so the added line follows a CR LF
        // and ends with none.
        consult().setValue(Consultation, QStringLiteral("début\r\ntapé"));
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("Examen Normal"));
        QCOMPARE(storedConsultation(), QStringLiteral("début\r\ntapé\r\nExamen Normal"));
        // The append leaves the table out of edit mode.
        QCOMPARE(consult().state(), data::Table::State::Browse);
    }

    void eachPatient_getsHisOwnRecord()
    {
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("pour Paul"));
        // Adding patient 8 moves consult() to that patient's empty memo.
        f->addPatient(QStringLiteral("DURAND"), QStringLiteral("Marie"), 8);
        QVERIFY(consult().text(Consultation).isEmpty());
        notes::appendNoteLine(consult(), Consultation, QStringLiteral("pour Marie"));
        QCOMPARE(f->stored(QStringLiteral("CONSULT"), Consultation, 7), QStringLiteral("pour Paul\r\n"));
        QCOMPARE(f->stored(QStringLiteral("CONSULT"), Consultation, 8), QStringLiteral("pour Marie\r\n"));
    }
};

int main(int argc, char **argv)
{
    // A core application suffices, as these slots create no widgets.
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<NoteMemoTest>(argc, argv);
}

#include "tst_notememo.moc"
