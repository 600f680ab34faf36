// The notes widgets offscreen: pickers on shared cursors, the consultation tab, the archive viewer, the list
// editor.
#include "NotesFixture.h"
#include "notes/CursorGridModel.h"
#include "notes/ui/ConsultationPage.h"
#include "notes/ui/CursorGridView.h"
#include "notes/ui/HistoryPanel.h"
#include "notes/ui/Tacuitearch.h"
#include "notes/ui/Tbetablocants.h"
#include "notes/ui/WordPicker.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace praxo;
using namespace praxo::notes::ui;
using notes::Picker;

// Drives the notes widgets offscreen on an SQLite fixture: the word pickers of the history panel
// and the consultation page, the consultation buttons, measures and text search, the archive
// viewer dialog and the list editor. init seeds three word tables and two drug rows, opens every
// table, puts the four picker tables on their first row and adds patient 7, so every slot starts
// from the same data. Pickers built on the same table share its cursor, so a move in one grid is
// checked through the table and through the other picker. Written memos are read back from
// storage, and answers are queued on the prompter before the action that asks.
class NotesUiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::NotesFixture> f;

    // Looks up a table by file name in the fixture's open set; the widgets are built on the same
    // set, so a move in a grid shows here.
    data::Table &table(const QString &name) { return f->tables->table(name); }
    // Reads column 0 at the model's current row, the row the shared cursor is on, rather than the
    // view's selection.
    static QString gridWord(WordPicker *p)
    {
        const auto *m = p->gridModel();
        return m->data(m->index(m->currentRow(), 0)).toString();
    }
    // Clicks the item's centre in the viewport so the list's own click handling runs; a failed
    // QVERIFY ends only this helper, though QTest still records the failure.
    static void clickLetter(WordPicker *p, const QString &letter)
    {
        QListWidget *list = p->letters();
        QListWidgetItem *item = list->findItems(letter, Qt::MatchExactly).value(0);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // A single click makes the row current before the double click, as a user's first press would.
    static void doubleClickRow(CursorGridView *grid, int row)
    {
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // Waits until the window is exposed and active, since the focus checks in several slots need
    // an active window.
    static void showAndActivate(QWidget &w, QSize size = QSize(900, 700))
    {
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    QString consultation() { return f->stored(u"CONSULT"_qs, u"Consultation"_qs, 7); }

private Q_SLOTS:
    void init()
    {
        // The UI slots use SQLite only; each slot gets a new fixture and cleanup drops it.
        f = std::make_unique<test::NotesFixture>(data::Engine::SQLite, QStringLiteral("tst_notes_ui"));
        f->addWords(
            u"MOTSMED"_qs, u"Mots"_qs,
            {u"Appendicectomie"_qs, u"Asthme"_qs, u"Diabète"_qs, u"Eczéma"_qs, u"HTA"_qs, u"Zona"_qs});
        f->addWords(u"MOTIF"_qs, u"Motif"_qs, {u"Angine"_qs, u"Certificat"_qs, u"Fièvre"_qs, u"Toux"_qs});
        f->addWords(u"Examen"_qs, u"Laf"_qs, {u"Abdomen souple"_qs, u"Auscultation normale"_qs});
        {
            // Two drug rows are posted through a separate Table before openAll, so the opened drug
            // table starts with them.
            data::Table drugs(*f->db, patients::practiceTable(u"Praxo.DB"_qs));
            drugs.open();
            for (const auto &[marque, poso, classe] :
                 {std::tuple{u"Doliprane 1000"_qs, u"1 cp 3 fois par jour"_qs, u"antalgique"_qs},
                  std::tuple{u"Kardégic 75"_qs, u"1 sachet par jour"_qs, u"antiagrégant"_qs}}) {
                drugs.insert();
                drugs.setValue(u"Marque"_qs, marque);
                drugs.setValue(u"Posologie"_qs, poso);
                drugs.setValue(u"Classe"_qs, classe);
                drugs.post();
            }
        }
        f->tables->openAll();
        // Each picker table starts on its first row, so a grid shows its first word before any
        // move.
        for (const QString &t : {u"MOTSMED.DB"_qs, u"MOTIF.DB"_qs, u"Examen.DB"_qs, u"Praxo.DB"_qs})
            table(t).first();
        f->addPatient(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 7);
    }
    void cleanup() { f.reset(); }

    void pickers_carryTheirNamesHintsAndLetters()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        WordPicker *p = panel.surgicalPicker();
        QCOMPARE(p->letters()->objectName(), QStringLiteral("alphabrt3"));
        QCOMPARE(p->searchBox()->objectName(), QStringLiteral("Recherchechir"));
        QCOMPARE(p->grid()->objectName(), QStringLiteral("motchir"));
        QCOMPARE(p->grid()->toolTip(), QStringLiteral("Double Click pour valider"));
        // The letter list holds the 26 letters A to Z, in order.
        QCOMPARE(p->letters()->count(), 26);
        QCOMPARE(p->letters()->item(0)->text(), QStringLiteral("A"));
        QCOMPARE(p->letters()->item(25)->text(), QStringLiteral("Z"));
        QCOMPARE(p->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(panel.historyGroup()->title(), QStringLiteral("&Antécédents"));
        QCOMPARE(panel.historyPages()->tabText(0), QStringLiteral("&Médicaux"));
        QCOMPARE(panel.historyPages()->tabText(1), QStringLiteral("&Chirurgicaux"));
        QCOMPARE(panel.historyPages()->tabText(2), QStringLiteral("&Allergies Méd."));
        QCOMPARE(panel.treatmentGroup()->title(), QStringLiteral("Traitements Médicaux"));
        QCOMPARE(panel.treatmentPicker()->grid()->objectName(), QStringLiteral("tttmed"));
    }

    void letterClick_movesBothHistoryGrids()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        showAndActivate(panel);
        // Page 1 shows the surgical picker, so its letter list can be clicked.
        panel.historyPages()->setCurrentIndex(1);
        WordPicker *surgical = panel.surgicalPicker();
        clickLetter(surgical, u"D"_qs);
        // Both history pickers sit on MOTSMED, so the surgical click moves the table and the
        // illness grid with it.
        QCOMPARE(table(u"MOTSMED.DB"_qs).text(u"Mots"_qs), QStringLiteral("Diabète"));
        QCOMPARE(gridWord(surgical), QStringLiteral("Diabète"));
        QCOMPARE(gridWord(panel.illnessPicker()), QStringLiteral("Diabète"));
        // The view's current index must follow the model's row, not only the table cursor.
        QCOMPARE(panel.illnessPicker()->grid()->currentIndex().row(),
                 panel.illnessPicker()->gridModel()->currentRow());
        // The list keeps no selection and the keyboard goes on in the grid.
        QVERIFY(surgical->letters()->selectedItems().isEmpty());
        QVERIFY(surgical->grid()->hasFocus());
        // A letter after every word: the last one.
        clickLetter(surgical, u"Z"_qs);
        QCOMPARE(gridWord(panel.illnessPicker()), QStringLiteral("Zona"));
    }

    void letterList_keyboardMove_actsAsAClick()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        showAndActivate(panel);
        WordPicker *p = panel.illnessPicker();
        p->letters()->setFocus();
        // Row 3 of the A to Z list is D, and the first word from D is Diabète.
        p->letters()->setCurrentRow(3); // "D" through the keyboard
        QCOMPARE(gridWord(p), QStringLiteral("Diabète"));
        QVERIFY(p->letters()->selectedItems().isEmpty());
        QVERIFY(p->grid()->hasFocus());
    }

    void searchBox_positionsAndAnEmptyBoxMovesNothing()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        WordPicker *p = panel.illnessPicker();
        // The search matches word beginnings regardless of letter case: ec reaches Eczéma.
        QTest::keyClicks(p->searchBox(), u"ec"_qs);
        QCOMPARE(gridWord(p), QStringLiteral("Eczéma"));
        QTest::keyClick(p->searchBox(), Qt::Key_Backspace);
        QCOMPARE(gridWord(p), QStringLiteral("Eczéma")); // "e" also leads to Eczéma
        p->searchBox()->clear();
        QCOMPARE(gridWord(p), QStringLiteral("Eczéma"));
        // No word begins with zz; the cursor ends on Zona, the last word, and clearing the box
        // leaves it there.
        QTest::keyClicks(p->searchBox(), u"zz"_qs);
        QCOMPARE(gridWord(p), QStringLiteral("Zona"));
        p->searchBox()->clear();
        QCOMPARE(gridWord(p), QStringLiteral("Zona"));
    }

    void historyDoubleClick_addsTheWordAndEmptiesTheSearch()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        QWidget tabControl;
        panel.setTabControl(&tabControl);
        showAndActivate(panel);
        WordPicker *p = panel.illnessPicker();
        QTest::keyClicks(p->searchBox(), u"hta"_qs);
        // A double click adds the current word to the ANTE medical history memo with a CR LF; the
        // box shows it with an LF.
        doubleClickRow(p->grid(), p->gridModel()->currentRow());
        QCOMPARE(f->stored(u"ANTE"_qs, u"Antécédents médicaux"_qs, 7), QStringLiteral("HTA\r\n"));
        QCOMPARE(panel.med()->toPlainText(), QStringLiteral("HTA\n"));
        QVERIFY(p->searchBox()->text().isEmpty());
        // History entries put no date question.
        QVERIFY(f->prompter.asked().isEmpty());
        // Typed text and the treatment picker go to their own memos.
        QTest::keyClicks(panel.gen(), u"Ventoline"_qs);
        // The typed text is stored before the pick appends the drug table's current word,
        // Doliprane 1000 from its first row; as the text had no final break, the word follows a CR
        // LF and ends with none.
        panel.treatmentPicker()->pick();
        QCOMPARE(f->stored(u"TTT"_qs, u"Traitement général"_qs, 7),
                 QStringLiteral("Ventoline\r\nDoliprane 1000"));
    }

    void drugChoice_handsOnMarqueAndClasse_andWritesNothing()
    {
        // A picker built straight on the drug table, with no panel around it.
        WordPicker vaso(Picker::DrugChoice, table(u"Praxo.DB"_qs), f->prompter);
        showAndActivate(vaso);
        QCOMPARE(vaso.grid()->objectName(), QStringLiteral("Vaso"));
        QCOMPARE(vaso.grid()->toolTip(), QStringLiteral("Doubleclick"));
        QCOMPARE(vaso.letters()->objectName(), QStringLiteral("alphabet"));
        QCOMPARE(vaso.searchBox()->objectName(), QStringLiteral("recherche"));
        QCOMPARE(vaso.gridModel()->columnCount(), 2);
        // Column 1 is headed Posologie, and the header row is shown.
        QCOMPARE(vaso.gridModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Posologie"));
        QVERIFY(!vaso.grid()->horizontalHeader()->isHidden());
        QCOMPARE(vaso.grid()->columnWidth(0), 170);
        QCOMPARE(vaso.grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        // The chosen row reaches both the drugChosen signal and the handler, as marque then
        // classe.
        QSignalSpy chosen(&vaso, &WordPicker::drugChosen);
        QString edit6;
        QStringList erreur;
        vaso.setDrugHandler([&](const notes::DrugChoice &d) {
            edit6 = d.marque;
            erreur << d.classe;
        });
        QTest::keyClicks(vaso.searchBox(), u"kar"_qs);
        doubleClickRow(vaso.grid(), vaso.gridModel()->currentRow());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("Kardégic 75"));
        QCOMPARE(chosen[0][1].toString(), QStringLiteral("antiagrégant"));
        QCOMPARE(edit6, QStringLiteral("Kardégic 75"));
        QCOMPARE(erreur, QStringList{u"antiagrégant"_qs});
        // The search box is emptied after the choice, as after a history word.
        QVERIFY(vaso.searchBox()->text().isEmpty());
        // A drug choice writes neither CONSULT nor TTT for patient 7.
        QCOMPARE(f->recordCount(u"CONSULT"_qs, 7) + f->recordCount(u"TTT"_qs, 7), 0);
    }

    void grid_keysAndClicksMoveTheSharedCursor()
    {
        HistoryPanel panel(*f->tables, f->prompter, f->clock);
        showAndActivate(panel);
        CursorGridView *grid = panel.illnessPicker()->grid();
        clickLetter(panel.illnessPicker(), u"A"_qs);
        // After A the grid is on Appendicectomie; Down moves the shared cursor to Asthme.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(table(u"MOTSMED.DB"_qs).text(u"Mots"_qs), QStringLiteral("Asthme"));
        // Row 3 of Appendicectomie, Asthme, Diabète, Eczéma, HTA, Zona is Eczéma, and the surgical
        // grid on the same table follows.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(3, 0)).center());
        QCOMPARE(table(u"MOTSMED.DB"_qs).text(u"Mots"_qs), QStringLiteral("Eczéma"));
        QCOMPARE(gridWord(panel.surgicalPicker()), QStringLiteral("Eczéma"));
        // Ctrl+End goes to the last row, Zona.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(table(u"MOTSMED.DB"_qs).text(u"Mots"_qs), QStringLiteral("Zona"));
    }

    void consultationPicker_asksTheDate_andNonStillAddsTheWord()
    {
        // The page takes the archive viewer that its archive buttons open.
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        QCOMPARE(page.reasonPicker()->grid()->objectName(), QStringLiteral("Motif"));
        QCOMPARE(page.examinationPicker()->grid()->objectName(), QStringLiteral("laf"));
        QCOMPARE(page.reasonPicker()->grid()->toolTip(), QStringLiteral("Double Click"));
        QCOMPARE(page.reasonPicker()->searchLabel()->text(), QStringLiteral("Recherche"));
        QCOMPARE(page.reasonPicker()->searchLabel()->buddy(), page.reasonPicker()->searchBox());
        // One no is queued for the date question the double click puts; the word is written all
        // the same.
        f->prompter.queueNo();
        WordPicker *p = page.reasonPicker();
        QTest::keyClicks(p->searchBox(), u"fi"_qs);
        doubleClickRow(p->grid(), p->gridModel()->currentRow());
        QCOMPARE(f->prompter.asked().size(), 1);
        QCOMPARE(f->prompter.asked()[0].text, QStringLiteral("Date du jour?"));
        QCOMPARE(consultation(), QStringLiteral("Fièvre\r\n"));
        f->prompter.queueYes();
        // The yes adds the heading after Fièvre's final break, as a blank line, the date and a
        // blank line, then the examination word.
        page.examinationPicker()->pick();
        QCOMPARE(consultation(), QStringLiteral("Fièvre\r\n\r\n12/03/2005\r\n\r\nAbdomen souple\r\n"));
    }

    void consultationButtons_firstEntryOfTheDay()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        for (const auto &[name, hint] :
             {std::pair{u"IEButton14"_qs, u"Rien à signaler"_qs}, std::pair{u"IEButton15"_qs, u"Idem"_qs},
              std::pair{u"IEButton16"_qs, u"Archives"_qs}, std::pair{u"IEButton17"_qs, u"Ajout archives"_qs},
              std::pair{u"IEButton28"_qs, u"Recherche Texte"_qs}}) {
            // Each consultation button is found by object name and carries its hint.
            QVERIFY2(page.button(name), qPrintable(name));
            QCOMPARE(page.button(name)->toolTip(), hint);
        }
        f->prompter.queueYes();
        // IEButton14 writes Examen Normal after the heading that the queued yes adds to the empty
        // memo.
        QTest::mouseClick(page.button(u"IEButton14"_qs), Qt::LeftButton);
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Normal\r\n"));
        // The box shows the stored memo with LF breaks.
        QCOMPARE(page.consul()->toPlainText(), QStringLiteral("\n12/03/2005\n\nExamen Normal\n"));
        QVERIFY(page.consul()->hasFocus());
        // characterCount includes the document's closing paragraph separator, so count minus 1
        // puts the caret at the very end.
        QCOMPARE(page.consul()->textCursor().position(), page.consul()->document()->characterCount() - 1);
        // IEButton15 appends Examen Idem; the date line is there now, so the question count stays
        // at 1.
        QTest::mouseClick(page.button(u"IEButton15"_qs), Qt::LeftButton);
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nExamen Normal\r\nExamen Idem\r\n"));
        QCOMPARE(f->prompter.asked().size(), 1);
    }

    void memoClick_asksUntilTheDateIsThere()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        f->prompter.queueNo();
        // QTRY_COMPARE keeps processing events, so a question raised after the click returns is
        // still counted.
        QTest::mouseClick(page.consul()->viewport(), Qt::LeftButton);
        QTRY_COMPARE(f->prompter.asked().size(), 1);
        QCOMPARE(f->prompter.asked()[0].caption, QStringLiteral("Ajouter la Date"));
        // Either value is accepted: the no answer writes no heading.
        QVERIFY(consultation() == QStringLiteral("<aucun enregistrement>") || consultation().isEmpty());
        f->prompter.queueYes();
        QTest::mouseClick(page.consul()->viewport(), Qt::LeftButton);
        QTRY_COMPARE(f->prompter.asked().size(), 2);
        // The yes writes only the heading; the click adds nothing else.
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\n"));
        QTest::mouseClick(page.consul()->viewport(), Qt::LeftButton);
        // A short wait lets a late question arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(f->prompter.asked().size(), 2);
    }

    void typedText_isKeptBeforeTheEntry()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        page.consul()->setFocus();
        // A typed date line counts, so normalExamination puts no question; the typed text is
        // stored first, and Examen Normal follows a CR LF with no final break.
        QTest::keyClicks(page.consul(), u"12/03/2005"_qs);
        QTest::keyClick(page.consul(), Qt::Key_Return);
        QTest::keyClicks(page.consul(), u"toux depuis 3 jours"_qs);
        page.normalExamination();
        QCOMPARE(consultation(), QStringLiteral("12/03/2005\r\ntoux depuis 3 jours\r\nExamen Normal"));
        QVERIFY(f->prompter.asked().isEmpty());
    }

    void appointmentList_doubleClick()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        QListWidget *list = page.arevoir();
        // Seven entries; index 4 reads 3 mois.
        QCOMPARE(list->count(), 7);
        QCOMPARE(list->item(4)->text(), QStringLiteral("3 mois"));
        f->prompter.queueNo();
        page.appointmentChosen(); // nothing selected: nothing added, nothing asked
        QVERIFY(f->prompter.asked().isEmpty());
        const QPoint at = list->visualItemRect(list->item(4)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // The entry's text follows the fixed prefix with no space after the colon.
        QCOMPARE(consultation(), QStringLiteral("A revoir dans:3 mois\r\n"));
        // The selection is cleared once the entry is written.
        QVERIFY(list->selectedItems().isEmpty());
    }

    void measures_weightHeightAndPressure()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        QCOMPARE(page.mesures()->toolTip(), QStringLiteral("Click simple"));
        QRadioButton *poids = page.measureItem(notes::Measure::Weight);
        QCOMPARE(poids->text(), QStringLiteral("Poids (kg)"));
        QCOMPARE(page.measureItem(notes::Measure::Height)->text(), QStringLiteral("Taille (cm)"));
        // Empty box: nothing, the item stays chosen.
        QTest::mouseClick(poids, Qt::LeftButton);
        QVERIFY(poids->isChecked());
        QCOMPARE(f->recordCount(u"stat"_qs, 7), 0);
        QVERIFY(f->prompter.asked().isEmpty());
        f->prompter.queueYes();
        QTest::keyClicks(page.poids(), u"72"_qs);
        QTest::mouseClick(poids, Qt::LeftButton);
        // A stored value unchecks the item and empties its box.
        QVERIFY(!poids->isChecked());
        QVERIFY(page.poids()->text().isEmpty());
        QTest::keyClicks(page.poids(), u"71,5"_qs);
        QTest::mouseClick(poids, Qt::LeftButton);
        // Each stat entry is the date, a lone CR, the value and a lone CR; two weights give two
        // such pairs.
        QCOMPARE(f->stored(u"stat"_qs, u"Poids"_qs, 7), QStringLiteral("12/03/2005\r72\r12/03/2005\r71,5\r"));
        QTest::keyClicks(page.taille(), u"178"_qs);
        QTest::mouseClick(page.measureItem(notes::Measure::Height), Qt::LeftButton);
        // Blood pressure needs both values.
        QTest::keyClicks(page.max(), u"13"_qs);
        // Max alone stores nothing and keeps the item checked, as the empty weight box did.
        QTest::mouseClick(page.pressureItem(), Qt::LeftButton);
        QVERIFY(page.pressureItem()->isChecked());
        QTest::keyClicks(page.min(), u"8"_qs);
        QTest::mouseClick(page.pressureItem(), Qt::LeftButton);
        QVERIFY(!page.pressureItem()->isChecked());
        QVERIFY(page.max()->text().isEmpty() && page.min()->text().isEmpty());
        // One yes was queued, and the memo holds a single heading before all four measure lines,
        // in the order entered.
        QCOMPARE(consultation(), QStringLiteral("\r\n12/03/2005\r\n\r\nPoids= 72 Kg\r\nPoids= 71,5 Kg\r\n"
                                                "Taille= 178 cm\r\nTA=13/8\r\n"));
        QCOMPARE(f->stored(u"stat"_qs, u"Taille"_qs, 7), QStringLiteral("12/03/2005\r178\r"));
        QCOMPARE(f->stored(u"stat"_qs, u"Max"_qs, 7), QStringLiteral("12/03/2005\r13\r"));
        QCOMPARE(f->stored(u"stat"_qs, u"Min"_qs, 7), QStringLiteral("12/03/2005\r8\r"));
    }

    void archiving_fromTheTab()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        QTest::keyClicks(page.consul(), u"Angine"_qs);
        f->prompter.queueYes();
        // IEButton17, answered yes, moves the typed text to the ARCH memo and empties both the box
        // and the stored consultation memo.
        QTest::mouseClick(page.button(u"IEButton17"_qs), Qt::LeftButton);
        QCOMPARE(f->stored(u"ARCH"_qs, u"Consultation"_qs, 7), QStringLiteral("Angine"));
        QVERIFY(page.consul()->toPlainText().isEmpty());
        QCOMPARE(consultation(), QString());
        QTest::keyClicks(page.consul(), u"Toux"_qs);
        f->prompter.queueYes();
        page.addToArchives();
        // The second archive joins the texts with a CR LF, as Angine had no final break.
        QCOMPARE(f->stored(u"ARCH"_qs, u"Consultation"_qs, 7), QStringLiteral("Angine\r\nToux"));
    }

    void textSearch_findsLinesAfterTheCaret()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        data::Table &consult = f->tables->consult();
        consult.edit();
        consult.setValue(u"Consultation"_qs,
                         u"Toux grasse\r\n\r\n01/03/2005\r\nToux\r\nFièvre\r\ntoux sèche\r\n"_qs);
        consult.post();
        page.startTextSearch();
        QVERIFY(page.findDialog()->isVisible());
        QVERIFY(!page.findDialog()->isModal());
        QCOMPARE(page.consul()->textCursor().position(), 0);
        page.findDialog()->textBox()->setText(u"Toux"_qs);
        // Starts at the second line: the first, which holds the caret, is skipped.
        QTest::mouseClick(page.findDialog()->findNextButton(), Qt::LeftButton);
        QCOMPARE(page.consul()->textCursor().selectedText(), QStringLiteral("Toux"));
        QCOMPARE(page.caretLine(), 3);
        // The scroll bar moves to the found line, clamped to its maximum.
        QCOMPARE(page.consul()->verticalScrollBar()->value(),
                 qMin(3, page.consul()->verticalScrollBar()->maximum()));
        // Letter case respected: "toux sèche" is not found; nothing moves but the scroll to the top.
        page.findNext(u"Toux"_qs);
        QCOMPARE(page.caretLine(), 3);
        QCOMPARE(page.consul()->verticalScrollBar()->value(), 0);
        page.findNext(u"sèche"_qs);
        QCOMPARE(page.consul()->textCursor().selectedText(), QStringLiteral("toux sèche"));
        // The caret is left at the selection's start, not its end.
        QCOMPARE(page.consul()->textCursor().position(), page.consul()->textCursor().selectionStart());
    }

    void textSearch_countsWrappedLinesAsShown()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        // A window 500 wide makes the 40-word first line wrap over several shown lines.
        showAndActivate(page, QSize(500, 600));
        QString longLine;
        for (int i = 0; i < 40; ++i)
            longLine += QStringLiteral("mot%1 ").arg(i);
        data::Table &consult = f->tables->consult();
        consult.edit();
        consult.setValue(u"Consultation"_qs, longLine + u"\r\nfin\r\n"_qs);
        consult.post();
        // shownLines lists lines as wrapped on screen; caretLine counts in the same lines.
        const QStringList lines = page.shownLines();
        QVERIFY2(lines.size() > 3, "the long line is wrapped");
        page.startTextSearch();
        page.findNext(u"fin"_qs);
        // The caret line after the find is the index of fin among the shown lines, not its stored
        // line number 1.
        QCOMPARE(page.caretLine(), int(lines.indexOf(u"fin"_qs)));
        // A word on the wrapped part of the first line is after the caret's line too.
        page.consul()->moveCursor(QTextCursor::Start);
        page.findNext(u"mot39"_qs);
        QVERIFY(page.caretLine() > 0);
        QVERIFY(page.consul()->textCursor().selectedText().contains(u"mot39"_qs));
    }

    void viewer_newPatient_emptyTextAndOkCreatesTheRecord()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        // The viewer has its fixed size before any prepare.
        QCOMPARE(viewer.size(), QSize(205, 337));
        // File number 7 is passed as text, and the name is shown in nomprenom.
        viewer.prepare(notes::ArchiveText::Consultation, u"7"_qs, u"MARTIN Paul"_qs);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Archive Consultation"));
        QCOMPARE(viewer.nomprenom()->text(), QStringLiteral("MARTIN Paul"));
        QVERIFY(viewer.acuarch()->toPlainText().isEmpty());
        QVERIFY(viewer.fileNumberBox()->isHidden() && viewer.patientNameBox()->isHidden() &&
                viewer.dossier()->isHidden());
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
        // OK on an empty new patient still creates the ARCH record, accepts the dialog and closes
        // its table.
        QTest::mouseClick(viewer.okButton(), Qt::LeftButton);
        QVERIFY(!viewer.isVisible());
        QCOMPARE(viewer.result(), int(QDialog::Accepted));
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
        QVERIFY(!viewer.cursor().table().isOpen());
    }

    void viewer_pasteAndOk_isShownNextTime_andCopyTakesTheWholeText()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        QApplication::clipboard()->setText(u"Amoxicilline 1 g\nmatin et soir"_qs);
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        // The prescription kind titles the window Dernier Traitement.
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Dernier Traitement"));
        const auto actions = viewer.menuBar()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions[0]->text(), QStringLiteral("&Edition"));
        QCOMPARE(actions[0]->menu()->actions()[0]->text(), QStringLiteral("&Copier"));
        QCOMPARE(actions[0]->menu()->actions()[1]->text(), QStringLiteral("C&oller"));
        // The second Edition action pastes the clipboard into the memo box.
        actions[0]->menu()->actions()[1]->trigger();
        viewer.confirm();
        // The pasted LF is stored as CR LF.
        QCOMPARE(f->stored(u"ARCH"_qs, u"Prescription"_qs, 7),
                 QStringLiteral("Amoxicilline 1 g\r\nmatin et soir"));
        // The clipboard is cleared so the copy check below can only see the viewer's text.
        QApplication::clipboard()->clear();
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        QCOMPARE(viewer.acuarch()->toPlainText(), QStringLiteral("Amoxicilline 1 g\nmatin et soir"));
        // copyText takes the whole text with no selection made.
        viewer.copyText();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Amoxicilline 1 g\nmatin et soir"));
        viewer.confirm();
    }

    void viewer_bothButtonsShowTheSameRecord()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        viewer.prepare(notes::ArchiveText::Consultation, u"7"_qs, u"MARTIN Paul"_qs);
        viewer.nomprenom()->clear();
        QTest::keyClicks(viewer.nomprenom(), u"MARTIN Paul-Henri"_qs);
        viewer.confirm();
        // Consultation and prescription share one ARCH record per patient, so the name changed
        // under one shows under the other.
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        QCOMPARE(viewer.nomprenom()->text(), QStringLiteral("MARTIN Paul-Henri"));
        viewer.confirm();
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
    }

    void viewer_closeBox_storesNothingUntilTheNextActivation()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        viewer.prepare(notes::ArchiveText::Consultation, u"7"_qs, u"MARTIN Paul"_qs);
        viewer.confirm();
        viewer.prepare(notes::ArchiveText::Consultation, u"7"_qs, u"MARTIN Paul"_qs);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QTest::keyClicks(viewer.acuarch(), u"revu"_qs);
        viewer.reject(); // the close box
        // The close box stores nothing and leaves the table open with the typed text pending.
        QVERIFY(f->stored(u"ARCH"_qs, u"Consultation"_qs, 7).isEmpty());
        QVERIFY(viewer.cursor().table().isOpen());
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        // The next prepare stores the pending text before switching to the prescription.
        QCOMPARE(f->stored(u"ARCH"_qs, u"Consultation"_qs, 7), QStringLiteral("revu"));
        viewer.confirm();
    }

    void viewer_returningToTheWindow_runsTheActivationAgain()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        viewer.prepare(notes::ArchiveText::Consultation, u"7"_qs, u"MARTIN Paul"_qs);
        showAndActivate(viewer, viewer.size());
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 0);
        QTest::keyClicks(viewer.acuarch(), u"relu"_qs);
        QEvent activate(QEvent::WindowActivate);
        // A WindowActivate event stores the typed text and gives the OK button focus.
        QCoreApplication::sendEvent(&viewer, &activate);
        QCOMPARE(f->stored(u"ARCH"_qs, u"Consultation"_qs, 7), QStringLiteral("relu"));
        QCOMPARE(f->recordCount(u"ARCH"_qs, 7), 1);
        QVERIFY(viewer.okButton()->hasFocus());

        // Another workstation changes the name meanwhile: the failure is shown once, not again when the
        // message box gives the window back; the next return stores this workstation's name.
        viewer.nomprenom()->clear();
        QTest::keyClicks(viewer.nomprenom(), u"MARTIN Paul-Henri"_qs);
        {
            data::Table other(*f->db, patients::practiceTable(u"ARCH.DB"_qs));
            other.open();
            QVERIFY(other.locate(patients::FileNumber, 7));
            other.setValue(u"Nomprénom"_qs, u"MARTIN P."_qs);
            other.post();
        }
        // The first return meets the other workstation's newer name: one notice, and that name
        // stays stored.
        QCoreApplication::sendEvent(&viewer, &activate);
        QCOMPARE(f->prompter.notices().size(), 1);
        // The second return, like the one when the message box gives the window back, adds no
        // notice and stores nothing.
        QCoreApplication::sendEvent(&viewer, &activate);
        QCOMPARE(f->prompter.notices().size(), 1);
        QCOMPARE(f->stored(u"ARCH"_qs, u"Nomprénom"_qs, 7), QStringLiteral("MARTIN P."));
        // The third return stores this workstation's name without a new notice.
        QCoreApplication::sendEvent(&viewer, &activate);
        QCOMPARE(f->prompter.notices().size(), 1);
        QCOMPARE(f->stored(u"ARCH"_qs, u"Nomprénom"_qs, 7), QStringLiteral("MARTIN Paul-Henri"));
        viewer.reject();
    }

    void viewer_textChangedOnBothWorkstations_keepsBothAndSaysSo()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        QTest::keyClicks(viewer.acuarch(), u"Doliprane"_qs);
        viewer.confirm();
        viewer.prepare(notes::ArchiveText::Prescription, u"7"_qs, u"MARTIN Paul"_qs);
        viewer.acuarch()->selectAll();
        QTest::keyClicks(viewer.acuarch(), u"ici"_qs);
        {
            data::Table other(*f->db, patients::practiceTable(u"ARCH.DB"_qs));
            other.open();
            QVERIFY(other.locate(patients::FileNumber, 7));
            other.setValue(u"Prescription"_qs, u"ailleurs"_qs);
            other.post();
        }
        // Both texts changed: one notice, and the stored memo keeps the other workstation's text
        // first and this one's after it.
        viewer.confirm();
        QCOMPARE(f->prompter.notices().size(), 1);
        const QString stored = f->stored(u"ARCH"_qs, u"Prescription"_qs, 7);
        QVERIFY(stored.startsWith(u"ailleurs"_qs) && stored.endsWith(u"ici"_qs));
    }

    void viewer_fromTheConsultationTab_isModal()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        data::Table &arch = f->tables->arch();
        arch.edit();
        arch.setValue(u"Consultation"_qs, u"ancienne consultation"_qs);
        arch.post();
        QString shown;
        // The timer fires inside the modal loop the button starts; confirm ends that loop, without
        // which the click would not return.
        QTimer::singleShot(0, &viewer, [&] {
            shown = viewer.acuarch()->toPlainText();
            QVERIFY(viewer.isModal() || QApplication::activeModalWidget() == &viewer);
            viewer.confirm();
        });
        // IEButton16 opens the viewer on the stored consultation archive.
        QTest::mouseClick(page.button(u"IEButton16"_qs), Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("ancienne consultation"));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Archive Consultation"));
    }

    void viewer_colourFile_data()
    {
        QTest::addColumn<QString>("file");
        // applied is how many lines, from the top, take effect before the first missing or
        // non-numeric line.
        QTest::addColumn<int>("applied");
        QTest::newRow("three colours") << u"255\n65280\n16711680\n"_qs << 3;
        QTest::newRow("only two lines") << u"255\n65280\n"_qs << 2;
        QTest::newRow("not a number") << u"255\nvert\n16711680\n"_qs << 1;
    }
    void viewer_colourFile()
    {
        QFETCH(QString, file);
        QFETCH(int, applied);
        // The colour file is written in the config folder before the viewer is built, and the
        // checks follow construction directly.
        QFile ini(f->home->config() + u"/ocula.ini"_qs);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(file.toUtf8());
        ini.close();
        Tacuitearch viewer(*f->db, f->prompter);
        QCOMPARE(viewer.palette().color(QPalette::Window), QColor(255, 0, 0));
        if (applied >= 2)
            QCOMPARE(viewer.acuarch()->palette().color(QPalette::Base), QColor(0, 255, 0));
        else
            QVERIFY(viewer.acuarch()->palette().color(QPalette::Base) != QColor(0, 255, 0));
        if (applied >= 3)
            QCOMPARE(viewer.nomprenom()->palette().color(QPalette::Text), QColor(0, 0, 255));
        // A file that stops early gives one notice naming the first line not applied, line applied
        // plus 1.
        QCOMPARE(f->prompter.notices().size(), applied == 3 ? 0 : 1);
        if (applied < 3)
            QVERIFY(f->prompter.notices()[0].contains(QStringLiteral("ligne %1").arg(applied + 1)));
    }

    void listEditor_commands_data()
    {
        QTest::addColumn<notes::WordListEdit>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<QStringList>("columns");
        // The drug list gets the full 658 width at x 87; each word list gets 354 at x 237, with
        // one column.
        QTest::newRow("drugs") << notes::WordListEdit::Drugs << u"Liste des Médicaments"_qs << 658 << 87
                               << QStringList{u"Marque"_qs, u"Posologie"_qs, u"Classe"_qs};
        QTest::newRow("history") << notes::WordListEdit::HistoryWords << u"Antécédents"_qs << 354 << 237
                                 << QStringList{u"Mots"_qs};
        QTest::newRow("reasons") << notes::WordListEdit::Reasons << u"Motif"_qs << 354 << 237
                                 << QStringList{u"Motif"_qs};
        QTest::newRow("examination") << notes::WordListEdit::Examination << u"Examen"_qs << 354 << 237
                                     << QStringList{u"Laf"_qs};
    }
    void listEditor_commands()
    {
        QFETCH(notes::WordListEdit, command);
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(QStringList, columns);
        // Before any command the editor shows its own caption and size and the drug file.
        Tbetablocants editor(*f->db, f->prompter);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Bêtablocants"));
        QCOMPARE(editor.size(), QSize(658, 342));
        QCOMPARE(editor.tableFile(), QStringLiteral("Praxo.DB"));
        bool shown = false;
        // Runs inside the modal display that runListEditor starts; confirm ends it so the call
        // returns.
        QTimer::singleShot(0, &editor, [&] {
            shown = editor.isVisible();
            QCOMPARE(editor.windowTitle(), caption);
            QCOMPARE(editor.width(), width);
            QCOMPARE(editor.height(), 342);
            QCOMPARE(editor.x(), left);
            QStringList titles;
            for (int c = 0; c < editor.gridModel()->columnCount(); ++c)
                titles << editor.gridModel()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(titles, columns);
            editor.confirm();
        });
        runListEditor(editor, *f->tables, command);
        QVERIFY(shown);
        // The editor's table is closed once runListEditor returns.
        QVERIFY(!editor.table()->isOpen());
    }

    void listEditor_navigatorHints()
    {
        Tbetablocants editor(*f->db, f->prompter);
        const QStringList hints{u"Insertion"_qs, u"Supression"_qs, u"Edition"_qs, u"Validation"_qs,
                                u"Annulation"_qs};
        // Hints are checked in NavButton order, index 0 to 4.
        for (int i = 0; i < hints.size(); ++i)
            QCOMPARE(editor.navButton(Tbetablocants::NavButton(i))->toolTip(), hints[i]);
        QCOMPARE(editor.okButton()->objectName(), QStringLiteral("BitBtn1"));
        QCOMPARE(editor.grid()->objectName(), QStringLiteral("DBGrid1"));
    }

    void listEditor_changesShowInThePickers()
    {
        Tacuitearch viewer(*f->db, f->prompter);
        ConsultationPage page(*f->tables, f->prompter, f->clock, viewer);
        showAndActivate(page);
        WordPicker *reasons = page.reasonPicker();
        // t reaches Toux before the editor changes the list.
        QTest::keyClicks(reasons->searchBox(), u"t"_qs);
        QCOMPARE(gridWord(reasons), QStringLiteral("Toux"));
        Tbetablocants editor(*f->db, f->prompter);
        QTimer::singleShot(0, &editor, [&] {
            // Insert puts the table in insert state; the model writes column 0 of the new row and
            // Post stores it.
            editor.run(Tbetablocants::NavButton::Insert);
            QCOMPARE(editor.table()->state(), data::Table::State::Insert);
            auto *m = editor.gridModel();
            QVERIFY(m->setData(m->index(m->currentRow(), 0), u"Allergie saisonnière"_qs));
            editor.run(Tbetablocants::NavButton::Post);
            // A word changed and one deleted after the navigator's question.
            QVERIFY(editor.table()->locate(u"Motif"_qs, u"Certificat"_qs));
            QVERIFY(m->setData(m->index(m->currentRow(), 0), u"Certificat médical"_qs));
            // The rename is posted on the table directly, not through the navigator.
            editor.table()->post();
            QVERIFY(editor.table()->locate(u"Motif"_qs, u"Fièvre"_qs));
            // The yes answers the delete question checked after the editor closes.
            f->prompter.queueYes();
            editor.run(Tbetablocants::NavButton::Delete);
            editor.confirm();
        });
        runListEditor(editor, *f->tables, notes::WordListEdit::Reasons);
        QCOMPARE(f->prompter.asked().last().text, QStringLiteral("Supprimer l'enregistrement ?"));
        // The delete question defaults to No.
        QCOMPARE(f->prompter.asked().last().byDefault, platform::Answer::No);
        // Positioned on "a": the new word is the first.
        QCOMPARE(gridWord(reasons), QStringLiteral("Allergie saisonnière"));
        QStringList shown;
        for (int r = 0; r < reasons->gridModel()->rowCount(); ++r)
            shown << reasons->gridModel()->data(reasons->gridModel()->index(r, 0)).toString();
        // The picker shows the edited list: the new word, Certificat renamed, Fièvre gone.
        QCOMPARE(shown, (QStringList{u"Allergie saisonnière"_qs, u"Angine"_qs, u"Certificat médical"_qs,
                                     u"Toux"_qs}));
    }

    void listEditor_closeBox_dropsTheUnpostedChangeAtTheNextOpening()
    {
        Tbetablocants editor(*f->db, f->prompter);
        prepareListEditor(editor, notes::WordListEdit::HistoryWords);
        editor.run(Tbetablocants::NavButton::Insert);
        editor.table()->setValue(u"Mots"_qs, u"Jamais validé"_qs);
        // Reject with an insert never posted.
        editor.reject();
        prepareListEditor(editor, notes::WordListEdit::HistoryWords);
        // Preparing the same command again drops the unposted word.
        QVERIFY(!editor.table()->locate(u"Mots"_qs, u"Jamais validé"_qs));
        editor.confirm();
    }
};

int main(int argc, char **argv)
{
    // QApplication rather than QCoreApplication, since widgets and the clipboard are used.
    QApplication app(argc, argv);
    NotesUiTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_notes_ui.moc"
