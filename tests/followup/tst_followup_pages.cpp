// The follow-up tabs offscreen on a real SQLite practice: vaccination clicks, results entry, pregnancy
// group, charts and their printing to a real PDF.
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "followup/ChartSeries.h"
#include "followup/FollowupTables.h"
#include "followup/Pregnancy.h"
#include "followup/VaccinationActs.h"
#include "followup/VaccinationCalendar.h"
#include "followup/Vaccinations.h"
#include "followup/ui/ChartBars.h"
#include "followup/ui/ChartPrinting.h"
#include "followup/ui/RecallListDialog.h"
#include "followup/ui/ResultsPage.h"
#include "followup/ui/StatisticsPage.h"
#include "followup/ui/VaccinationsPage.h"
#include "gui/TEnterEdit.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/PdfNaming.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;
using namespace praxo::followup::ui;

namespace {

// Waits up to 30 seconds. A tool that fails to start, times out or exits with a non-zero code
// yields the text "<program failed>", so the callers' contains() checks fail and show that text
// rather than stopping the run. Standard output is read as UTF-8.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test gets a new temporary home and SQLite database built in init and removed in cleanup, so
// no test sees another's records. The clock is fixed, and the scripted prompter records each
// question and notice and answers from its queue.
class FollowupPagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    std::unique_ptr<patients::PracticeTables> m_tables;
    // Overwritten in init to 01/03/2005 10:00. Tests move it with today().
    platform::FixedClock m_clock{QDateTime(QDate(2005, 3, 1), QTime(10, 0))};
    platform::ScriptedPrompter m_prompter;
    VaccinationCalendar m_calendar = VaccinationCalendar::builtIn();
    QString m_pdfPath;
    // Writes every chart to m_pdfPath whatever its title, so the tests using it expect exactly
    // that path.
    std::unique_ptr<PdfChartPrintTarget> m_pdf;

    // Leaves the identity table on the posted record, so a following setBirth edits this patient.
    // recallList_sortsPrintsAndExports relies on that to date each patient in turn. The birth year
    // starts as 1970, and the sex is written only when one is given.
    void addPatient(double number, const QString &nom, const QString &sex = QString())
    {
        data::Table &id = m_tables->identity();
        id.insert();
        id.setValue(u"Nom"_qs, nom);
        id.setValue(u"Prénom"_qs, u"Anne"_qs);
        id.setValue(u"NomPrénom"_qs, nom + u" Anne"_qs);
        id.setValue(patients::FileNumber, number);
        id.setValue(u"Année"_qs, 1970);
        if (!sex.isEmpty())
            id.setValue(u"Sexe"_qs, sex);
        id.post();
    }
    void today(const QDate &date) { m_clock.set(QDateTime(date, QTime(10, 0))); }
    // Opens a separate Table on the same database, so it reads what was posted, not what a page
    // holds in memory. "<no record>" means patient 1 has no row in that table yet.
    QString storedText(const QString &table, const QString &field)
    {
        data::Table t(*m_db, patients::practiceTable(table));
        t.open();
        if (!t.locate(patients::FileNumber, 1.0))
            return u"<no record>"_qs;
        return t.text(field);
    }
    // Edits whichever identity record is current, so it must follow the addPatient call for that
    // patient, or init for patient 1.
    void setBirth(const QDate &birth, const QString &sex)
    {
        data::Table &id = m_tables->identity();
        id.edit();
        id.setValue(u"Jour"_qs, birth.day());
        id.setValue(u"Mois"_qs, birth.month());
        id.setValue(u"Année"_qs, birth.year());
        id.setValue(u"Sexe"_qs, sex);
        id.post();
    }
    // One "label | due" string per row of the due list, from columns 0 and 1.
    QStringList dueRows(const VaccinationsPage &page)
    {
        QStringList rows;
        for (int i = 0; i < page.dueList()->topLevelItemCount(); ++i)
            rows << page.dueList()->topLevelItem(i)->text(0) + u" | "_qs +
                        page.dueList()->topLevelItem(i)->text(1);
        return rows;
    }
    // Edits and posts the current stat record, so the page under test reads the series from the
    // database.
    void storeSeries(const QString &field, const QString &text)
    {
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(field, text);
        stat.post();
    }
    // Looks a button up by its shown caption and returns nullptr when none matches. A misspelt
    // caption therefore makes the test fail, either at a QVERIFY or at the click.
    QAbstractButton *item(QButtonGroup *group, const QString &caption)
    {
        for (QAbstractButton *b : group->buttons())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

private Q_SLOTS:
    // The order matters: the schema must exist before the tables open, and patient 1 is added
    // before any page is built so that pages find a current record. The prompter is cleared so no
    // queued answer leaks from a previous test.
    void init()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(
            test::freshDatabaseUrl(data::Engine::SQLite, m_home->path(), u"tst_followup_pages"_qs)));
        m_db->createSchema(patients::practiceTables());
        m_tables = std::make_unique<patients::PracticeTables>(*m_db);
        m_tables->openAll();
        addPatient(1, u"DURAND"_qs);
        today(QDate(2005, 3, 1));
        m_prompter.clear();
        m_pdfPath = m_home->path() + u"/tableau.pdf"_qs;
        m_pdf =
            std::make_unique<PdfChartPrintTarget>([this](const QString &, QString *) { return m_pdfPath; });
    }
    // Objects are released in reverse order of creation, the home folder last, so the database is
    // closed before its folder is deleted.
    void cleanup()
    {
        m_pdf.reset();
        m_tables.reset();
        m_db.reset();
        m_home.reset();
    }

    // --- "&Vaccinations"

    void vaccinations_itemWritesItsLinesAndIsClearedAfterEachClick()
    {
        // Each click writes the item's lines and unchecks the group, so clicking the same item
        // again writes it again. The date heading is written only before the first entry.
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        today(QDate(2005, 1, 1));
        QButtonGroup *tetavax = page.group(u"Tetavax"_qs);
        QVERIFY(tetavax);
        QAbstractButton *booster = item(tetavax, u"rappel 1 an"_qs);
        QVERIFY(booster);
        booster->click();
        QVERIFY(!tetavax->checkedButton());
        booster->click();
        QVERIFY(!tetavax->checkedButton());

        const QString entry = u"Tetavax: rappel 1 an\nProchain rappel le:30/12/2014\n"_qs;
        // The memo shows LF line breaks, while the stored field holds CR LF.
        QCOMPARE(page.memo()->toPlainText(), u"\n01/01/2005\n\n"_qs + entry + entry);
        QCOMPARE(storedText(u"TTT"_qs, fields::Vaccinations),
                 u"\r\n01/01/2005\r\n\r\nTetavax: rappel 1 an\r\nProchain rappel le:30/12/2014\r\n"
                 u"Tetavax: rappel 1 an\r\nProchain rappel le:30/12/2014\r\n"_qs);
        QVERIFY(m_prompter.asked().isEmpty()); // the heading is added without asking
    }

    void vaccinations_mammographyKeepsWhatWasTyped()
    {
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        page.show();
        page.memo()->setFocus();
        // Text typed before the click stays at the front, and the heading follows it on a new line
        // rather than after a blank one.
        QTest::keyClicks(page.memo(), u"BCG fait"_qs);
        QAbstractButton *mammo = item(page.group(u"mammo"_qs), u"Mammographie"_qs);
        QTest::mouseClick(mammo, Qt::LeftButton);
        QCOMPARE(storedText(u"TTT"_qs, fields::Vaccinations),
                 u"BCG fait\r\n01/03/2005\r\n\r\nMammographie\r\nà refaire le:31/12/2006\r\n"_qs);
        QVERIFY(!page.group(u"mammo"_qs)->checkedButton());
    }

    void vaccinations_clickInMemoAsksForTheDateOnce()
    {
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        page.show();
        // Answers "yes" to the date question. The second click must not ask again, because the
        // heading is already there.
        m_prompter.queueYes();
        QTest::mouseClick(page.memo()->viewport(), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), QStringList{u"Date du jour?"_qs});
        QCOMPARE(page.memo()->toPlainText(), u"\n01/03/2005\n\n"_qs);
        QTest::mouseClick(page.memo()->viewport(), Qt::LeftButton);
        QCOMPARE(m_prompter.asked().size(), 1);
    }

    void vaccinations_groupsAsDesigned()
    {
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        const QStringList captions{u"Pentacoq"_qs, u"Monovax"_qs, u"ROR Vax"_qs,
                                   u"Vaxigrip"_qs, u"Tetavax"_qs, u"Mammographies"_qs};
        QStringList seen;
        // Group boxes are found by object name in the order of vaccinationGroups, so the captions
        // check both the titles and their order.
        for (const VaccinationGroup &g : vaccinationGroups) {
            auto *box = page.findChild<QGroupBox *>(toQString(g.name));
            QVERIFY(box);
            QCOMPARE(box->toolTip(), u"Doubleclick"_qs);
            seen << box->title();
        }
        QCOMPARE(seen, captions);
        QCOMPARE(page.group(u"Pentacoq"_qs)->buttons().size(), 5);
    }

    void vaccinations_dueListOfATwoMonthOld_recordsADoseWithItsBatch()
    {
        // Born 17/10/2026 and checked on 17/12/2026, she is two months old, so both two-month
        // doses are due that day.
        today(QDate(2026, 12, 17));
        setBirth(QDate(2026, 10, 17), u"Feminin"_qs);
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        QTRY_COMPARE(dueRows(page), (QStringList{u"Hexavalent DTCaP-Hib-HepB, dose 1 | 17/12/2026"_qs,
                                                 u"Pneumocoque conjugué, dose 1 | 17/12/2026"_qs}));
        QCOMPARE(page.dueList()->topLevelItem(0)->text(2),
                 u"dose 1 sur 3, prévue à 2 mois ; âge : 2 mois"_qs);

        // Cancelled at the batch number: nothing is written.
        m_prompter.queueInput(std::nullopt);
        page.recordDueRow(0);
        QCOMPARE(storedText(u"TTT"_qs, fields::Vaccinations), u"<no record>"_qs);
        QCOMPARE(dueRows(page).size(), 2);

        m_prompter.queueInput(u"AB123"_qs);
        // Recording a dose writes the memo line, stores the act with its batch number and removes
        // the row. No notice is expected.
        page.recordDueRow(0);
        QVERIFY(m_prompter.texts().last().contains(u"Numéro de lot"_qs));
        QCOMPARE(storedText(u"TTT"_qs, fields::Vaccinations),
                 u"\r\n17/12/2026\r\n\r\nHexavalent DTCaP-Hib-HepB : dose 1 sur 3, lot AB123\r\n"_qs);
        QCOMPARE(storedActs(*m_db, 1).value(0).batch, u"AB123"_qs);
        QCOMPARE(dueRows(page), QStringList{u"Pneumocoque conjugué, dose 1 | 17/12/2026"_qs});
        QVERIFY(m_prompter.notices().isEmpty());
    }

    void vaccinations_dueListFollowsTheMemo_andMarksWhatIsLate()
    {
        // Born 01/03/1980 and checked on 15/06/2026, he is 46. The dTP booster has been due since
        // the 45th birthday, so the row says "(retard)".
        today(QDate(2026, 6, 15));
        setBirth(QDate(1980, 3, 1), u"Masculin"_qs);
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        QTRY_COMPARE(dueRows(page), QStringList{u"Rappel dTP | 01/03/2025 (retard)"_qs});
        // An older line typed in the memo counts once stored.
        page.memo()->setPlainText(u"\n01/02/2025\n\nTetavax: rappel 10 ans\n"_qs);
        // Text set in the memo counts only once the record is posted. The edit and post store it,
        // and QTRY waits for the list to refresh.
        m_tables->ttt().edit();
        m_tables->ttt().post();
        QTRY_VERIFY(dueRows(page).isEmpty());
    }

    void vaccinations_fitsTheFixedWindow()
    {
        // Each radio button must lie inside its box and be no shorter than its size hint, so no
        // caption is clipped. The due list must also keep a usable height of at least 80 pixels.
        VaccinationsPage page(*m_tables, m_prompter, m_clock, m_calendar);
        // The tab's room in the main window, which keeps a fixed size.
        page.resize(790, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY2(page.minimumSizeHint().height() <= 500,
                 qPrintable(QString::number(page.minimumSizeHint().height())));
        for (QGroupBox *box : page.findChildren<QGroupBox *>())
            for (QAbstractButton *radio : box->findChildren<QAbstractButton *>()) {
                const QRect shown = radio->geometry();
                QVERIFY2(box->contentsRect().contains(shown), qPrintable(radio->text()));
                QVERIFY2(shown.height() >= radio->sizeHint().height(), qPrintable(radio->text()));
            }
        QVERIFY(page.dueList()->height() >= 80);
    }

    // --- "Rappels dus..."

    void recallList_sortsPrintsAndExports()
    {
        // DURAND is born in 1950 and patient 2 in 2020. ALLAIN, born in 2000, gets acts stored
        // straight in the database that leave him nothing due, so he must not be listed.
        today(QDate(2026, 6, 15));
        setBirth(QDate(1950, 3, 1), u"Feminin"_qs); // DURAND: everything of her age overdue
        addPatient(2, u"=HYPERLINK(\"x\")"_qs, u"Masculin"_qs);
        setBirth(QDate(2020, 3, 1), u"Masculin"_qs); // ROR overdue only
        addPatient(3, u"ALLAIN"_qs, u"Masculin"_qs);
        setBirth(QDate(2000, 1, 1), u"Masculin"_qs);
        insertAct(*m_db, 3,
                  VaccinationAct{QDate(2013, 1, 1), u"HPV"_qs, {u"hpv"_qs}, {}, 0, {}, {}, {}, {}, {}, {}});
        insertAct(*m_db, 3,
                  VaccinationAct{QDate(2014, 1, 1), u"HPV"_qs, {u"hpv"_qs}, {}, 0, {}, {}, {}, {}, {}, {}});
        insertAct(*m_db, 3,
                  VaccinationAct{QDate(2024, 1, 1),
                                 u"dTcaP"_qs,
                                 splitValences(u"d;T;ca;P"_qs),
                                 {},
                                 0,
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {}});

        RecallListDialog dialog(*m_db, m_calendar, m_clock, m_prompter, *m_pdf, m_home->path());
        dialog.reload();
        QTableWidget *table = dialog.table();
        QSet<QString> names;
        for (int i = 0; i < table->rowCount(); ++i)
            names.insert(table->item(i, 0)->text());
        // The set checks who is listed regardless of order. The next check fixes which patient
        // comes first before any sorting.
        QCOMPARE(names, (QSet<QString>{u"DURAND Anne"_qs, u"=HYPERLINK(\"x\") Anne"_qs}));
        QCOMPARE(table->item(0, 0)->text(), u"=HYPERLINK(\"x\") Anne"_qs);
        // By due date, the oldest first.
        table->sortItems(3);
        QDate previous;
        for (int i = 0; i < table->rowCount(); ++i) {
            // The due column is parsed back to dates, so the check holds only if the order is by
            // date and not by the text dd/MM/yyyy.
            const QDate due = platform::parseShortDate(table->item(i, 3)->text());
            QVERIFY(!previous.isValid() || previous <= due);
            previous = due;
        }
        // By age: the younger first, then the older first.
        table->sortItems(1);
        QCOMPARE(table->item(0, 0)->text(), u"=HYPERLINK(\"x\") Anne"_qs);
        // Descending age puts the 76-year-old first, which is also the order the CSV export must
        // keep.
        table->sortItems(1, Qt::DescendingOrder);
        QCOMPARE(table->item(0, 0)->text(), u"DURAND Anne"_qs);

        const QString csv = m_home->path() + u"/rappels.csv"_qs;
        // The queued answer is the file name the export asks for.
        m_prompter.queueInput(csv);
        dialog.exportCsv();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with a UTF-8 byte order mark and uses CR LF line ends. It holds one line
        // per shown row plus the header.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_qs, Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), u"N° de dossier;Nom;Âge;À faire;Dû depuis;Pourquoi"_qs);
        QCOMPARE(lines.size(), table->rowCount() + 1);
        // Shown order, and a name that looks like a formula is never one.
        QVERIFY2(lines.at(1).startsWith(u"1;DURAND Anne;76 ans;"_qs), qPrintable(lines.at(1)));
        // The name that starts with "=" gets a leading apostrophe and is quoted with its inner
        // quotes doubled, so a spreadsheet shows it as text.
        QVERIFY(bytes.contains("2;\"'=HYPERLINK(\"\"x\"\") Anne\";6 ans;ROR"));
        QCOMPARE(m_prompter.notices().size(), 1);

        dialog.print();
        QCOMPARE(m_pdf->writtenFiles(), QStringList{m_pdfPath});
        // pdftotext -layout extracts the printed list as text, to check the title date, the names
        // and a due date.
        const QString text = runTool(u"pdftotext"_qs, {u"-layout"_qs, m_pdfPath, u"-"_qs});
        for (const QString &expected :
             {u"Rappels dus au 15/06/2026"_qs, u"DURAND Anne"_qs, u"ROR"_qs, u"01/03/2021"_qs})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_qs + text));
    }

    // --- "&Bilans et Mesures"

    void results_validatingOnlyHb()
    {
        // Clearance is stored beforehand to show that validating only Hb leaves other series
        // untouched.
        storeSeries(fields::Clearance, u"85"_qs);
        ResultsPage page(*m_tables, m_prompter, m_clock);
        page.resultBox(2)->setText(u"130"_qs);
        QCOMPARE(page.resultBox(2)->objectName(), u"HB"_qs);
        page.validateButton()->click();

        QCOMPARE(page.resultsMemo()->toPlainText(), u"\n01/03/2005\n\nHB:130 g/l\n"_qs);
        // A series is stored as date and value each followed by CR. The box is emptied after
        // validating.
        QCOMPARE(storedText(u"stat"_qs, u"Hb"_qs), u"01/03/2005\r130\r"_qs);
        QVERIFY(storedText(u"stat"_qs, u"GR"_qs).isEmpty());
        QCOMPARE(storedText(u"stat"_qs, fields::Clearance), u"85"_qs);
        QVERIFY(page.resultBox(2)->text().isEmpty());
        QVERIFY(m_prompter.asked().isEmpty());
    }

    void results_valueInAnotherUnit_isQuestioned()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        // Each box says its series' unit.
        QStringList units;
        for (const ResultBox &b : resultBoxes)
            units << page.findChild<QLabel *>(u"unite"_qs + toQString(b.box))->text();
        units << page.findChild<QLabel *>(u"unite"_qs + toQString(ClearanceBox))->text();
        QCOMPARE(units, (QStringList{u"M/mm3"_qs, u"/mm3"_qs, u"g/l"_qs, u"%"_qs, u"mm"_qs, u"%"_qs,
                                     u"g/l"_qs, u"g/l"_qs, u"ml/min"_qs}));

        // 13.5 in the Hb box, whose series is in g/l, is questioned as g/dl. A single question
        // covers both boxes, and with no answer queued the prompter answers "Non".
        page.resultBox(2)->setText(u"13.5"_qs);
        page.resultBox(6)->setText(u"1,05"_qs);
        page.validateButton()->click(); // no answer queued: "Non"
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked()[0].text,
                 u"Hb : 13.5 semble écrit en g/dl, alors que la série Hb est en g/l (habituellement de 50 à "
                 u"200 g/l).\n\nEnregistrer quand même ces valeurs telles quelles ?"_qs);
        // Nothing recorded: no record of measures made, no line in the memo.
        QCOMPARE(storedText(u"stat"_qs, u"Hb"_qs), u"<no record>"_qs);
        QVERIFY(page.resultsMemo()->toPlainText().isEmpty());
        QCOMPARE(page.resultBox(2)->text(), u"13.5"_qs); // to be corrected

        // After "yes" the same value is stored as typed.
        m_prompter.queueYes();
        page.validateButton()->click();
        QCOMPARE(storedText(u"stat"_qs, u"Hb"_qs), u"01/03/2005\r13.5\r"_qs);
    }

    void results_clickInMemoPutsTheCaretAfterTheHeading()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        m_prompter.queueYes();
        // Clicks near the top-left corner of an empty memo. The prompter must be asked once, and
        // the heading inserted.
        QTest::mouseClick(page.resultsMemo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(m_prompter.texts(), QStringList{u"Date du jour?"_qs});
        QTRY_COMPARE(page.resultsMemo()->toPlainText(), u"\n01/03/2005\n\n"_qs);
        // characterCount() includes the document's final paragraph separator, so count minus one
        // is the very end of the text.
        QCOMPARE(page.resultsMemo()->textCursor().position(),
                 page.resultsMemo()->document()->characterCount() - 1);
    }

    void results_enterWalksTheBoxesInOrder()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resultBox(0)->setFocus();
        QStringList walked{QApplication::focusWidget()->objectName()};
        // Eight presses of Return walk through all nine boxes in order, ending on clearance. Up
        // then steps back one box.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{u"GR"_qs, u"GB"_qs, u"HB"_qs, u"HBA1C"_qs, u"VS"_qs, u"TP"_qs,
                                      u"GLYC"_qs, u"CHOL"_qs, u"clearance"_qs}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"CHOL"_qs);
    }

    void results_weightAndHeightBoxesShowTheSeries()
    {
        storeSeries(fields::Poids, u"12/03/2005\r72\r02/06/2005\r70.5\r"_qs);
        storeSeries(fields::Taille, u"12/03/2005\r172\r"_qs);
        ResultsPage page(*m_tables, m_prompter, m_clock);
        // The CR separators of the stored series show as line breaks.
        QCOMPARE(page.weights()->toPlainText(), u"12/03/2005\n72\n02/06/2005\n70.5\n"_qs);
        QCOMPARE(page.heights()->toPlainText(), u"12/03/2005\n172\n"_qs);
    }

    void pregnancy_refreshShowsStartWeeksAndTerm_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("semaines");
        QTest::addColumn<QString>("terme");
        // On 01/03/2005, 50 days give 7 weeks, 3 days give 0 and 4 days give 1. The term falls 287
        // days after the start: 10/01/2005 gives 24/10/2005.
        QTest::newRow("50 days") << QDate(2005, 1, 10) << u"10/01/2005"_qs << u"7"_qs << u"24/10/2005"_qs;
        QTest::newRow("3 days") << QDate(2005, 2, 26) << u"26/02/2005"_qs << u"0"_qs << u"10/12/2005"_qs;
        QTest::newRow("4 days") << QDate(2005, 2, 25) << u"25/02/2005"_qs << u"1"_qs << u"09/12/2005"_qs;
        // With noPregnancyDate stored, all three boxes stay empty.
        QTest::newRow("day zero") << noPregnancyDate() << QString() << QString() << QString();
    }
    void pregnancy_refreshShowsStartWeeksAndTerm()
    {
        QFETCH(QDate, start);
        ResultsPage page(*m_tables, m_prompter, m_clock);
        data::Table &stat = m_tables->stat();
        stat.edit();
        stat.setValue(fields::PregnancyStart, start);
        stat.post();
        page.refreshPregnancy();
        QTEST(page.startBox()->text(), "debut");
        QTEST(page.weeksBox()->text(), "semaines");
        QTEST(page.termBox()->text(), "terme");
    }

    void pregnancy_typedDateIsStoredAndAnnulerEndsIt()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        QCOMPARE(page.datePicker()->date(), QDate(2005, 3, 1));
        page.datePicker()->setDate(QDate(2005, 1, 10));
        // Setting the picker stores the date at once, in ISO form, and refreshes the weeks and the
        // term.
        QCOMPARE(storedText(u"stat"_qs, fields::PregnancyStart), u"2005-01-10"_qs);
        QCOMPARE(page.weeksBox()->text(), u"7"_qs);
        QCOMPARE(page.termBox()->text(), u"24/10/2005"_qs);

        // Cancelling stores noPregnancyDate rather than a null date, and empties the three boxes.
        page.cancelPregnancyButton()->click();
        QCOMPARE(m_tables->stat().value(fields::PregnancyStart).toDate(), noPregnancyDate());
        QVERIFY(page.startBox()->text().isEmpty() && page.weeksBox()->text().isEmpty() &&
                page.termBox()->text().isEmpty());
    }

    void pregnancy_calendarChoiceIsStoredAndThePickerGoesBackToToday()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QDateEdit *picker = page.datePicker();
        QCalendarWidget *calendar = picker->calendarWidget();

        // Clicks 4 pixels from the picker's right edge to open its calendar popup.
        const auto openCalendar = [&] {
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
        };
        const auto key = [&](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

        // Moving through the calendar and leaving with Escape chooses nothing.
        openCalendar();
        QTRY_VERIFY(calendar->isVisible());
        key(Qt::Key_Left);
        // Left moves the calendar to 28/02/2005, and the picker shows it while the popup is open.
        QCOMPARE(picker->date(), QDate(2005, 2, 28)); // the box follows the calendar meanwhile
        key(Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        // Escape puts the picker back on today and stores nothing, so the field stays null.
        QTRY_COMPARE(picker->date(), QDate(2005, 3, 1));
        QVERIFY(m_tables->stat().value(fields::PregnancyStart).isNull());

        // Four days back, then Enter: stored, shown, and the picker shows today again.
        openCalendar();
        QTRY_VERIFY(calendar->isVisible());
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Left);
        // Four steps left from 01/03/2005 reach 25/02/2005. Enter stores that date, shows 1 week
        // and puts the picker back on today.
        key(Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QTRY_COMPARE(picker->date(), QDate(2005, 3, 1));
        QCOMPARE(storedText(u"stat"_qs, fields::PregnancyStart), u"2005-02-25"_qs);
        QCOMPARE(page.weeksBox()->text(), u"1"_qs);

        // Today itself, though the picker already shows it.
        openCalendar();
        QTRY_VERIFY(calendar->isVisible());
        // Enter on today stores it even though the picker's date does not change. 01/03/2005 plus
        // 287 days gives the term 13/12/2005.
        key(Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(storedText(u"stat"_qs, fields::PregnancyStart), u"2005-03-01"_qs);
        QCOMPARE(page.weeksBox()->text(), u"0"_qs);
        QCOMPARE(page.termBox()->text(), u"13/12/2005"_qs);
    }

    void pregnancy_tabChangeRulesForAnotherPatient()
    {
        ResultsPage page(*m_tables, m_prompter, m_clock);
        page.datePicker()->setDate(QDate(2005, 1, 10));
        // The new patient becomes the current identity record, but the page is not told.
        addPatient(2, u"MARTIN"_qs, u"Masculin"_qs);
        // The display waits for the next tab change.
        QCOMPARE(page.weeksBox()->text(), u"7"_qs);
        page.refreshPregnancy();
        // This mimics a tab change: refresh, then enable the group by the sex of the current
        // patient. For "Masculin" the group and the picker are disabled.
        page.setPregnancyEnabled(pregnancyGroupEnabled(m_tables->identity().text(u"Sexe"_qs)));
        QVERIFY(page.startBox()->text().isEmpty() && page.weeksBox()->text().isEmpty());
        QVERIFY(!page.pregnancyGroup()->isEnabled());
        QVERIFY(!page.datePicker()->isEnabled());
    }

    // --- "&Statistiques"

    void statistics_commaStopsTheWeightChart()
    {
        // The comma in "70,5" stops reading at that entry, with a notice. Only 72 and its date are
        // drawn, and the 69 that follows is dropped too.
        storeSeries(fields::Poids, u"12/03/2005\r72\r02/06/2005\r70,5\r03/07/2005\r69\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        item(page.group(u"choix1"_qs), u"Poids"_qs)->click();
        QCOMPARE(page.chart()->title(), u"Poids"_qs);
        QCOMPARE(m_prompter.notices(),
                 QStringList{u"'70,5' n'est pas une valeur en virgule flottante correcte"_qs});
        QCOMPARE(page.firstValues(), QList<qreal>{72});
        QCOMPARE(page.dateLabels(), QStringList{u"12/03/2005"_qs});
        QCOMPARE(page.shownDateLabels(), QStringList{u"12/03/2005"_qs});
        QVERIFY(!page.secondSeriesShown());
    }

    void statistics_bloodPressureShowsBothSeries()
    {
        storeSeries(fields::Max, u"01/03/2005\r13\r08/03/2005\r14\r"_qs);
        storeSeries(fields::Min, u"01/03/2005\r8\r08/03/2005\r9\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        item(page.group(u"Choix"_qs), u"GB"_qs)->click();
        // The first button of choix2 draws blood pressure: Max in blue, Min in red, two bars per
        // date, four in all.
        page.group(u"choix2"_qs)->buttons().constFirst()->click();

        QCOMPARE(page.chart()->title(), u"Tension Artérielle"_qs);
        QVERIFY(page.secondSeriesShown());
        QCOMPARE(page.firstValues(), (QList<qreal>{13, 14}));
        QCOMPARE(page.secondValues(), (QList<qreal>{8, 9}));
        QCOMPARE(page.bars()->series(0).colour, QColor(Qt::blue));
        QCOMPARE(page.bars()->series(1).colour, QColor(Qt::red));
        QCOMPARE(page.dateLabels(), (QStringList{u"01/03/2005"_qs, u"08/03/2005"_qs}));
        QCOMPARE(page.shownDateLabels(), page.dateLabels());
        QCOMPARE(page.markedBars(), 4);
        QVERIFY(!page.group(u"Choix"_qs)->checkedButton()); // the other groups are cleared
        QVERIFY(!page.chart()->legend()->isVisible());
        QCOMPARE(page.dateAxis()->titleText(), u"Dates"_qs);
        QVERIFY(m_prompter.notices().isEmpty());

        // Another choice hides the second series and draws afresh.
        storeSeries(u"GR"_qs, u"01/03/2005\r4.5\r"_qs);
        // Choosing from another group unchecks choix2 and hides the second series, so only the new
        // single series is drawn.
        item(page.group(u"Choix"_qs), u"GR"_qs)->click();
        QVERIFY(!page.secondSeriesShown());
        QVERIFY(!page.group(u"choix2"_qs)->checkedButton());
        QCOMPARE(page.chart()->title(), u"Globules rouges (M/mm3)"_qs);
        QCOMPARE(page.firstValues(), QList<qreal>{4.5});
        QVERIFY(page.secondValues().isEmpty());
        QCOMPARE(page.markedBars(), 1);

        // A title without a unit gains its series' own.
        storeSeries(u"Hb"_qs, u"01/03/2005\r121\r"_qs);
        // The title "Hémoglobine" gets the Hb series unit, giving "(g/l)".
        item(page.group(u"Choix"_qs), u"Hb"_qs)->click();
        QCOMPARE(page.chart()->title(), u"Hémoglobine (g/l)"_qs);
    }

    void statistics_barsArePaintedBlueThenRed()
    {
        storeSeries(fields::Max, u"01/03/2005\r13\r"_qs);
        storeSeries(fields::Min, u"01/03/2005\r8\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // processEvents lets the chart lay out and paint before its viewport is grabbed.
        page.group(u"choix2"_qs)->buttons().constFirst()->click();
        QCoreApplication::processEvents();

        // One category from -0.5 to 0.5: the blue bar stands left of its middle, the red one right of it,
        // both up to a third of the plot's height at least (8 and 13 on an axis up to 15 or 16).
        QChart *chart = page.chart();
        const QRectF plot = chart->plotArea();
        const QImage shot = page.chartView()->viewport()->grab().toImage();
        const auto pixel = [&](qreal category, qreal fromBottom) {
            // Maps a category and a fraction of the plot height to chart coordinates. For example,
            // category -0.2 and 0.3 give a point 0.3 of the plot width from the left and 0.3 of
            // its height from the bottom. The point is then mapped through the scene to viewport
            // pixels of the grabbed image.
            const QPointF inChart(plot.left() + (category + 0.5) * plot.width(),
                                  plot.bottom() - fromBottom * plot.height());
            return shot.pixelColor(page.chartView()->mapFromScene(chart->mapToScene(inChart)));
        };
        QCOMPARE(pixel(-0.2, 0.3), QColor(Qt::blue));
        QCOMPARE(pixel(0.2, 0.3), QColor(Qt::red));
        QCOMPARE(pixel(0.45, 0.3), QColor(Qt::white)); // the back wall beside the bars
    }

    void statistics_longSeriesShowsTheDatesAndMarksThatFit()
    {
        QString series;
        // 300 consecutive days from 01/01/2000, with values cycling from 60 to 66.
        for (int i = 0; i < 300; ++i)
            series += platform::shortDate(QDate(2000, 1, 1).addDays(i)) + u'\r' +
                      QString::number(60 + i % 7) + u'\r';
        storeSeries(fields::Poids, series);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        item(page.group(u"choix1"_qs), u"Poids"_qs)->click();
        QCoreApplication::processEvents();

        QCOMPARE(page.firstValues().size(), 300); // one bar per entry, whatever fits
        const QStringList shown = page.shownDateLabels();
        // Not every one of the 300 labels fits in 800 pixels. Fewer than all but more than five
        // are shown, and the first date always is.
        QVERIFY2(shown.size() > 5 && shown.size() < 300, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown.constFirst(), u"01/01/2000"_qs);
        QVERIFY(page.dateLabels().contains(shown.constLast()));
        QVERIFY(page.markedBars() > 5 && page.markedBars() < 300);

        // A wider window shows more of them.
        const qsizetype before = shown.size();
        // At 1600 pixels more labels fit. QTRY waits for the layout to follow the resize.
        page.resize(1600, 500);
        QCoreApplication::processEvents();
        QTRY_VERIFY(page.shownDateLabels().size() > before);
    }

    void statistics_emptySystolicDrawsNothing()
    {
        // With only Min stored there is no systolic series, so blood pressure draws no bar and no
        // label, and gives no notice.
        storeSeries(fields::Min, u"01/03/2005\r8\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        page.group(u"choix2"_qs)->buttons().constFirst()->click();
        QVERIFY(page.firstValues().isEmpty());
        QVERIFY(page.secondValues().isEmpty());
        QVERIFY(page.shownDateLabels().isEmpty());
        QCOMPARE(page.markedBars(), 0);
        QVERIFY(m_prompter.notices().isEmpty());
    }

    void statistics_twoMeasuresOnOneDayAreTwoBars()
    {
        // Two measures on 01/03/2005 give two bars, each with its own label, rather than being
        // merged.
        storeSeries(fields::Poids, u"01/03/2005\r72\r01/03/2005\r71.5\r02/03/2005\r71\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        item(page.group(u"choix1"_qs), u"Poids"_qs)->click();
        QCOMPARE(page.firstValues(), (QList<qreal>{72, 71.5, 71}));
        QCOMPARE(page.dateAxis()->count(), 3);
        QCOMPARE(page.shownDateLabels(), (QStringList{u"01/03/2005"_qs, u"01/03/2005"_qs, u"02/03/2005"_qs}));
    }

    void statistics_resetClearsBilansAndMesures()
    {
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        item(page.group(u"choix1"_qs), u"Taille"_qs)->click();
        QVERIFY(page.group(u"choix1"_qs)->checkedButton());
        page.resetChoices();
        QVERIFY(!page.group(u"choix1"_qs)->checkedButton());
        QVERIFY(!page.group(u"Choix"_qs)->checkedButton());
    }

    void statistics_printsTheChartAloneOnOnePdfPage()
    {
        storeSeries(fields::Max, u"01/03/2005\r13\r08/03/2005\r14\r"_qs);
        storeSeries(fields::Min, u"01/03/2005\r8\r08/03/2005\r9\r"_qs);
        StatisticsPage page(*m_tables, m_prompter, *m_pdf);
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.group(u"choix2"_qs)->buttons().constFirst()->click();
        const QSizeF shown = page.chart()->size();

        // The print must give one PDF of exactly one page, holding the chart's title, axis title,
        // dates and values.
        QTest::mouseClick(page.printButton(), Qt::LeftButton);
        QVERIFY(m_prompter.notices().isEmpty());
        QCOMPARE(m_pdf->writtenFiles(), QStringList{m_pdfPath});
        QVERIFY(runTool(u"pdfinfo"_qs, {m_pdfPath}).contains(QRegularExpression(u"Pages:\\s+1\\n"_qs)));
        const QString text = runTool(u"pdftotext"_qs, {u"-layout"_qs, m_pdfPath, u"-"_qs});
        for (const QString &expected : {u"Tension Artérielle"_qs, u"Dates"_qs, u"01/03/2005"_qs,
                                        u"08/03/2005"_qs, u"13"_qs, u"14"_qs, u"8"_qs, u"9"_qs})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_qs + text));
        // Only the chart: none of the tab's choices.
        QVERIFY(!text.contains(u"Mesures"_qs));
        // Printing must leave the chart at the size it had on screen.
        QCOMPARE(page.chart()->size(), shown);
    }

    void statistics_cancelledPrinterSetupPrintsNothing()
    {
        storeSeries(fields::Poids, u"01/03/2005\r72\r"_qs);
        DialogChartPrintTarget printer;
        bool toPdf = false;
        // The lambda is read at each print, so changing toPdf later sends the same page's print to
        // the PDF target.
        ChoosingChartPrintTarget target([&] { return toPdf; }, printer, *m_pdf);
        StatisticsPage page(*m_tables, m_prompter, target);
        item(page.group(u"choix1"_qs), u"Poids"_qs)->click();

        // The printer-setup dialog comes up; "Annuler" on it prints nothing.
        bool dialogShown = false;
        QTimer closer;
        // printChart blocks in the printer-setup dialog. The timer runs inside that modal loop and
        // rejects the dialog, as "Annuler" would.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialogShown = true;
                dialog->reject();
            }
        });
        closer.start(50);
        QVERIFY(!page.printChart());
        closer.stop();
        QVERIFY(dialogShown);
        QVERIFY(m_prompter.notices().isEmpty());
        QVERIFY(!QFile::exists(m_pdfPath));

        // With the print setting on PDF, the same button writes the file without any dialog.
        toPdf = true;
        QVERIFY(page.printChart());
        QCOMPARE(m_pdf->writtenFiles(), QStringList{m_pdfPath});
        QVERIFY(runTool(u"pdftotext"_qs, {m_pdfPath, u"-"_qs}).contains(u"Poids"_qs));
    }

    void statistics_pdfNeverOverwritesAnEarlierFile()
    {
        storeSeries(fields::Poids, u"01/03/2005\r72\r"_qs);
        const QString folder = m_home->path() + u"/pdf"_qs;
        QVERIFY(QDir().mkpath(folder));
        // Names each file through reserveChartPdfFile in the given folder. The slash in the
        // patient name comes out as an underscore in the expected name.
        PdfChartPrintTarget target([&](const QString &title, QString *error) {
            return prescriptions::reserveChartPdfFile(folder, u"DURAND/Paul"_qs, title, QDate(2005, 3, 1),
                                                      error);
        });
        StatisticsPage page(*m_tables, m_prompter, target);
        item(page.group(u"choix1"_qs), u"Poids"_qs)->click();

        const QString base = folder + u"/DURAND_Paul - Poids - 2005-03-01"_qs;
        QFile earlier(base + u".pdf"_qs);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("le tableau d'hier");
        earlier.close();
        // The file from before is kept: the two prints reserve " (2)" and then " (3)", and the old
        // content is read back unchanged.
        QVERIFY(page.printChart());
        QVERIFY(page.printChart());
        QCOMPARE(target.writtenFiles(), (QStringList{base + u" (2).pdf"_qs, base + u" (3).pdf"_qs}));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("le tableau d'hier"));
        for (const QString &file : target.writtenFiles())
            QVERIFY(runTool(u"pdftotext"_qs, {file, u"-"_qs}).contains(u"Poids"_qs));
        QVERIFY(m_prompter.notices().isEmpty());

        // A folder that went away is said, and nothing is written elsewhere.
        QVERIFY(QDir(folder).removeRecursively());
        // Once the folder is removed, printing fails with a notice naming the folder, and writes
        // no file.
        QVERIFY(!page.printChart());
        QCOMPARE(m_prompter.notices(), QStringList{u"Le dossier PDF « %1 » n'existe pas."_qs.arg(folder)});
    }

    void statistics_unwritablePdfIsReported()
    {
        // The path points into a folder that does not exist, so opening the PDF fails.
        PdfChartPrintTarget target([this](const QString &, QString *) {
            return m_home->path() + u"/missing-folder/tableau.pdf"_qs;
        });
        StatisticsPage page(*m_tables, m_prompter, target);
        QVERIFY(!page.printChart());
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().constFirst().startsWith(u"Impossible d'écrire le fichier PDF"_qs));
        QVERIFY(target.writtenFiles().isEmpty());
    }
};

// Builds a QApplication, which the page widgets need, unlike the GUI-less test of due items.
QTEST_MAIN(FollowupPagesTest)
#include "tst_followup_pages.moc"
