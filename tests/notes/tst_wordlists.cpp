// Word lists on both engines: nearest-word positioning, the shared cursor's grid windows, picked words.
#include "NotesFixture.h"
#include "data/DataError.h"
#include "notes/CursorGridModel.h"
#include "notes/WordLists.h"

using namespace praxo;
using data::Engine;
using notes::CursorGridModel;

// Each instance is bound to one engine, and main runs the whole set of slots once per engine, so
// every test below has to pass on both.
class WordListsTest : public QObject
{
    Q_OBJECT

public:
    explicit WordListsTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Built in init and reset in cleanup, so each test starts from its own fixture and no rows
    // carry over from one test to the next.
    std::unique_ptr<test::NotesFixture> f;
    const QString Mots = QStringLiteral("Mots");

    // The positioning calls and the grids below all go through this lookup, and the shared-cursor
    // tests rely on each call giving back the same Table object.
    data::Table &motsmed() { return f->tables->table(QStringLiteral("MOTSMED.DB")); }
    // Reads column 0 of a grid row as text. Rows count from the top of the grid's window, not from
    // the start of the table.
    QString word(const CursorGridModel &m, int row) { return m.data(m.index(row, 0)).toString(); }
    QString currentWord(const CursorGridModel &m) { return word(m, m.currentRow()); }
    // Zero-padding makes text order match numeric order: n = 3 gives "mot 000", "mot 001", "mot
    // 002". The window tests rely on this to predict which word sits on each row.
    static QStringList numbered(int n)
    {
        QStringList words;
        for (int i = 0; i < n; ++i)
            words << QStringLiteral("mot %1").arg(i, 3, 10, QLatin1Char('0'));
        return words;
    }

private Q_SLOTS:
    // Skips every test when the fixture reports the engine unavailable. The message names the
    // variable that has to be set.
    void init()
    {
        if (!test::NotesFixture::available(m_engine))
            QSKIP("PRAXO_TEST_PG_URL is not set");
        f = std::make_unique<test::NotesFixture>(m_engine, QStringLiteral("tst_wordlists"));
    }
    void cleanup() { f.reset(); }

    // The expected word is the first one that does not sort before the text, with case and accents
    // folded. "f" falls between "Eczéma" and "HTA", so HTA is taken. "zz" sorts after every word,
    // so the last one, Varicelle, is kept.
    void position_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix") << u"ma"_qs << u"Maladie de Crohn"_qs;
        QTest::newRow("letter case ignored") << u"ASTH"_qs << u"asthme"_qs;
        QTest::newRow("accent ignored") << u"ecz"_qs << u"Eczéma"_qs;
        QTest::newRow("accented text") << u"Épi"_qs << u"épilepsie"_qs;
        QTest::newRow("between two words") << u"f"_qs << u"HTA"_qs;
        QTest::newRow("whole word") << u"HTA"_qs << u"HTA"_qs;
        QTest::newRow("one letter") << u"a"_qs << u"Appendicectomie"_qs;
        QTest::newRow("after every word") << u"zz"_qs << u"Varicelle"_qs;
    }
    void position()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The words are added out of order, so the result depends on sorted order and not on
        // insertion order.
        f->addWords(QStringLiteral("MOTSMED"), Mots,
                    {u"HTA"_qs, u"asthme"_qs, u"Eczéma"_qs, u"Maladie de Crohn"_qs, u"épilepsie"_qs,
                     u"Appendicectomie"_qs, u"Varicelle"_qs, u"Diabète"_qs});
        notes::positionWordList(motsmed(), Mots, text);
        QCOMPARE(motsmed().text(Mots), expected);
    }

    // No words were added, so positioning has to leave the table with no current record instead of
    // failing.
    void position_onEmptyList_leavesNoWord()
    {
        notes::positionWordList(motsmed(), Mots, QStringLiteral("a"));
        QVERIFY(!motsmed().hasRecord());
    }

    // The words come in through the fixture, not through motsmed(). The second lookup finds
    // "Rhinite" only if positioning sees rows added after the cursor last read the table.
    void position_seesWordsAddedThroughAnotherCursor()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, {u"Asthme"_qs, u"Zona"_qs});
        notes::positionWordList(motsmed(), Mots, QStringLiteral("a"));
        QCOMPARE(motsmed().text(Mots), QStringLiteral("Asthme"));
        f->addWords(QStringLiteral("MOTSMED"), Mots, {u"Rhinite"_qs});
        notes::positionWordList(motsmed(), Mots, QStringLiteral("r"));
        QCOMPARE(motsmed().text(Mots), QStringLiteral("Rhinite"));
    }

    // Both models wrap the same Table, so positioning that Table moves the current word in both
    // grids.
    void twoGridsOnOneCursor_showTheSameWord()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, numbered(100));
        CursorGridModel med(motsmed(), {{Mots, Mots}});
        CursorGridModel chir(motsmed(), {{Mots, Mots}});
        med.setWindowRows(10);
        chir.setWindowRows(10);
        // "mot 05" is a prefix, and the first word not before it is "mot 050". The window of ten
        // then runs from mot 050 to mot 059, which puts mot 059 on row 9.
        notes::positionWordList(motsmed(), Mots, QStringLiteral("mot 05"));
        QCOMPARE(currentWord(med), QStringLiteral("mot 050"));
        QCOMPARE(currentWord(chir), QStringLiteral("mot 050"));
        QCOMPARE(med.rowCount(), 10);
        QCOMPARE(word(med, 9), QStringLiteral("mot 059"));
        // A move in one grid shows in the other.
        med.moveCursorToRow(4);
        // Row 4 of the window that starts at mot 050 is mot 054. The move is made on the Table
        // itself, so the table's text and the other grid both follow it.
        QCOMPARE(motsmed().text(Mots), QStringLiteral("mot 054"));
        QCOMPARE(currentWord(chir), QStringLiteral("mot 054"));
    }

    // Within the window, the current row moves freely. A step that would leave the window scrolls
    // it by the overflow instead, and the current row stays on the edge.
    void window_scrollsWithTheCursor()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, numbered(100));
        CursorGridModel m(motsmed(), {{Mots, Mots}});
        m.setWindowRows(10);
        notes::positionWordList(motsmed(), Mots, QStringLiteral("mot 050"));
        m.moveCursor(9);
        QCOMPARE(m.currentRow(), 9);
        QCOMPARE(word(m, 0), QStringLiteral("mot 050"));
        m.moveCursor(1); // past the last row shown: one row of scrolling
        QCOMPARE(m.currentRow(), 9);
        QCOMPARE(word(m, 0), QStringLiteral("mot 051"));
        QCOMPARE(currentWord(m), QStringLiteral("mot 060"));
        // From row 9 (mot 060), nine steps back land on row 0, which is mot 051. One more step
        // scrolls the window back to mot 050.
        m.moveCursor(-9);
        QCOMPARE(m.currentRow(), 0);
        m.moveCursor(-1); // before the first row shown
        QCOMPARE(m.currentRow(), 0);
        QCOMPARE(currentWord(m), QStringLiteral("mot 050"));
        // A page step here moves nine words, not ten. The window 050..059 becomes 059..068: the
        // old last row becomes the first row, and the cursor stays on row 0.
        m.movePage(1);
        QCOMPARE(currentWord(m), QStringLiteral("mot 059"));
        QCOMPARE(m.currentRow(), 0);
        // The last word goes on the bottom row, so the window holds 090..099 and stays full.
        m.moveToLast();
        QCOMPARE(currentWord(m), QStringLiteral("mot 099"));
        QCOMPARE(m.currentRow(), 9);
        m.moveCursor(3); // nothing after the last word
        QCOMPARE(currentWord(m), QStringLiteral("mot 099"));
        m.moveToFirst();
        QCOMPARE(m.currentRow(), 0);
        QCOMPARE(currentWord(m), QStringLiteral("mot 000"));
        // Paging back from the first word stays on it, just as stepping forward from the last word
        // does.
        m.movePage(-1);
        QCOMPARE(currentWord(m), QStringLiteral("mot 000"));
    }

    void window_atTheEnd_showsTheWholeLastPage()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, numbered(30));
        CursorGridModel m(motsmed(), {{Mots, Mots}});
        m.setWindowRows(10);
        // With 30 words and ten rows, positioning past the end puts mot 029 on row 9. The window
        // is filled with 020..029 instead of starting at the last word.
        notes::positionWordList(motsmed(), Mots, QStringLiteral("zzz"));
        QCOMPARE(currentWord(m), QStringLiteral("mot 029"));
        QCOMPARE(m.currentRow(), 9);
        QCOMPARE(m.rowCount(), 10);
        // mot 025 is already inside 020..029, so the window does not move and only the current row
        // changes, to 5.
        notes::positionWordList(motsmed(), Mots, QStringLiteral("mot 025"));
        QCOMPARE(m.currentRow(), 5);
        QCOMPARE(word(m, 0), QStringLiteral("mot 020"));
        // Going to the first word and back to the last builds the end window the same way, still
        // full from mot 020.
        m.moveToFirst();
        m.moveToLast();
        QCOMPARE(m.rowCount(), 10);
        QCOMPARE(word(m, 0), QStringLiteral("mot 020"));
    }

    // The three spellings sort alike once case and accents are folded. Positioning on "emile"
    // therefore takes row 0, and their order among themselves is not checked. Picking row 2 has to
    // take that exact record, not the first of the equal words.
    void clickOnASameSortingWord_takesThatRecord()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, {u"Émile"_qs, u"emile"_qs, u"EMILE"_qs, u"Zona"_qs});
        CursorGridModel m(motsmed(), {{Mots, Mots}});
        notes::positionWordList(motsmed(), Mots, QStringLiteral("emile"));
        QCOMPARE(m.currentRow(), 0);
        const QString third = word(m, 2);
        m.moveCursorToRow(2);
        QCOMPARE(m.currentRow(), 2);
        QCOMPARE(motsmed().text(Mots), third);
    }

    void window_followsDeletionsAndTheClosedTable()
    {
        f->addWords(QStringLiteral("MOTSMED"), Mots, numbered(5));
        CursorGridModel m(motsmed(), {{Mots, Mots}});
        notes::positionWordList(motsmed(), Mots, QStringLiteral("mot 000"));
        {
            // A second Table on the same practice table removes a word behind the shared cursor's
            // back. The editor is closed at the end of the block.
            data::Table editor(*f->db, patients::practiceTable(QStringLiteral("MotsMed.db")));
            editor.open();
            editor.remove(); // "mot 000", the first row shown
        }
        // Positioning again makes the grid reread the table: four rows remain, starting from mot
        // 001.
        notes::positionWordList(motsmed(), Mots, QStringLiteral("mot 001"));
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(word(m, 0), QStringLiteral("mot 001"));
        // Once the table is closed, the grid shows no rows and reports -1 as its current row.
        motsmed().close();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.currentRow(), -1);
    }

    // Row 1 is Fièvre. The insert puts an empty record on the cursor's row and pushes Fièvre and
    // Toux down, so the grid shows four rows before anything is posted.
    void editableGrid_insertsWhereTheCursorWas()
    {
        f->addWords(QStringLiteral("MOTIF"), QStringLiteral("Motif"),
                    {u"Angine"_qs, u"Fièvre"_qs, u"Toux"_qs});
        data::Table editor(*f->db, patients::practiceTable(QStringLiteral("Motif.db")));
        editor.open();
        CursorGridModel m(editor, {{QStringLiteral("Motif"), QStringLiteral("Motif")}});
        m.setEditable(true);
        m.moveCursorToRow(1);
        editor.insert();
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(m.currentRow(), 1);
        QVERIFY(word(m, 1).isEmpty());
        QVERIFY(m.setData(m.index(1, 0), QStringLiteral("Bronchite")));
        QCOMPARE(word(m, 1), QStringLiteral("Bronchite"));
        // After the post there are still four rows, and the cursor stays on Bronchite, which also
        // sorts between Angine and Fièvre.
        editor.post();
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(currentWord(m), QStringLiteral("Bronchite"));
        // Editing another row moves the cursor there first.
        QVERIFY(m.setData(m.index(3, 0), QStringLiteral("Toux sèche")));
        // After the insert, row 3 is Toux. Editing it leaves the table in Edit state on that
        // record.
        QCOMPARE(editor.state(), data::Table::State::Edit);
        editor.post();
        // If the post had added a record instead of replacing the old one, "t" would still find
        // "Toux", which sorts before "Toux sèche".
        notes::positionWordList(editor, QStringLiteral("Motif"), QStringLiteral("t"));
        QCOMPARE(editor.text(QStringLiteral("Motif")), QStringLiteral("Toux sèche"));
    }

    // Each picker names the table and memo field its word lands in, and whether adding a word asks
    // a question. Only the two consultation pickers ask.
    void pickedWord_goesToItsMemo_data()
    {
        QTest::addColumn<notes::Picker>("picker");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asks");
        QTest::newRow("illness") << notes::Picker::IllnessHistory << u"ANTE"_qs << u"Antécédents médicaux"_qs
                                 << false;
        QTest::newRow("surgery") << notes::Picker::SurgicalHistory << u"ANTE"_qs
                                 << u"Antécédents chirugicaux"_qs << false;
        QTest::newRow("treatment") << notes::Picker::GeneralTreatment << u"TTT"_qs << u"Traitement général"_qs
                                   << false;
        QTest::newRow("reason") << notes::Picker::Reason << u"CONSULT"_qs << u"Consultation"_qs << true;
        QTest::newRow("examination") << notes::Picker::Examination << u"CONSULT"_qs << u"Consultation"_qs
                                     << true;
    }
    void pickedWord_goesToItsMemo()
    {
        QFETCH(notes::Picker, picker);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, asks);
        f->addPatient(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 7);
        // One No answer is queued. The asking pickers must ask once per word, two questions in
        // all, and both words still have to reach the memo.
        f->prompter.queueNo();
        notes::addPickedWord(*f->tables, picker, QStringLiteral("Asthme"), f->prompter, f->clock);
        notes::addPickedWord(*f->tables, picker, QStringLiteral("Toux"), f->prompter, f->clock);
        // Words are appended in the order picked, each followed by CRLF, to the record of patient
        // 7.
        QCOMPARE(f->stored(table, field, 7), QStringLiteral("Asthme\r\nToux\r\n"));
        QCOMPARE(f->prompter.asked().size(), asks ? 2 : 0);
    }

    void pickedWord_withoutPatient_isRefused()
    {
        // No patient was added, so addPickedWord has to throw DataError and leave ANTE without a
        // record.
        QVERIFY_THROWS_EXCEPTION(data::DataError,
                                 notes::addPickedWord(*f->tables, notes::Picker::IllnessHistory,
                                                      QStringLiteral("Asthme"), f->prompter, f->clock));
        QCOMPARE(f->recordCount(QStringLiteral("ANTE"), 0), 0);
    }

    void afterListEdit_positionsOnA()
    {
        f->addWords(QStringLiteral("MOTIF"), QStringLiteral("Motif"),
                    {u"Toux"_qs, u"Angine"_qs, u"&urgence"_qs});
        data::Table &motif = f->tables->table(QStringLiteral("MOTIF.DB"));
        // The list is left on Toux, so the check below shows that afterListEdit moves it back to
        // Angine instead of keeping the current word.
        notes::positionWordList(motif, QStringLiteral("Motif"), QStringLiteral("t"));
        notes::afterListEdit(*f->tables, notes::WordListEdit::Reasons);
        QCOMPARE(motif.text(QStringLiteral("Motif")), QStringLiteral("Angine"));
    }

    // For drugs, afterListEdit keeps the current brand but rereads its row, so a class written
    // through a second Table shows up in currentDrug.
    void afterDrugListEdit_keepsTheDrugButShowsItsChange()
    {
        data::Table &drugs = f->tables->table(QStringLiteral("Praxo.DB"));
        f->addWords(QStringLiteral("Praxo"), QStringLiteral("Marque"), {u"Doliprane"_qs, u"Kardégic"_qs});
        notes::positionWordList(drugs, QStringLiteral("Marque"), QStringLiteral("k"));
        {
            data::Table editor(*f->db, patients::practiceTable(QStringLiteral("Praxo.db")));
            editor.open();
            QVERIFY(editor.locate(QStringLiteral("Marque"), QStringLiteral("Kardégic")));
            editor.setValue(QStringLiteral("Classe"), QStringLiteral("antiagrégant"));
            editor.post();
        }
        notes::afterListEdit(*f->tables, notes::WordListEdit::Drugs);
        QCOMPARE(drugs.text(QStringLiteral("Marque")), QStringLiteral("Kardégic"));
        QCOMPARE(notes::currentDrug(drugs).classe, QStringLiteral("antiagrégant"));
    }
};

int main(int argc, char **argv)
{
    // The application object exists before any test runs. execOnBothEngines then runs
    // WordListsTest once for each engine and returns its result.
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<WordListsTest>(argc, argv);
}

#include "tst_wordlists.moc"
